/*
 * Writes a record as one line of log text, built in appendTo so that toString and Loggable users
 * agree.
 */
#include "licence/pre_acc_eula.h"

namespace quil::licence {

std::u16string PreAccEULA::toString() const {
  std::u16string text;
  appendTo(text);
  return text;
}

void PreAccEULA::appendTo(std::u16string& out) const {
  out += u"PreAccEULA[id:";
  out += id_;
  out += u",method:";
  out += method_;
  if (url_) {
    out += u",url:";
    out += *url_;
  }
  out += u"]";
}

}  // namespace quil::licence
