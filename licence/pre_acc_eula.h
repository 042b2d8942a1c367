// One claimed acceptance of a licence, made before the installer's own licence dialog: by the
// program or web page that started the installer, by the product's managers, or by a web page
// through a Flash shared object. The licence decision takes the first one it can use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/log_target.h"

namespace quil::licence {

// How an acceptance was obtained; stored verbatim in the product record.
inline constexpr std::u16string_view kMethodCmdLine = u"installercmdline";
inline constexpr std::u16string_view kMethodApplet = u"installerapplet";
inline constexpr std::u16string_view kMethodHardcoded = u"installerhardcoded";
inline constexpr std::u16string_view kMethodFlashCookie = u"installerflashcookie";
inline constexpr std::u16string_view kMethodAlways = u"installeralways";
inline constexpr std::u16string_view kMethodWindow = u"installerwindow";

class PreAccEULA : public Loggable {
 public:
  PreAccEULA(std::u16string id, std::u16string_view method, std::optional<std::u16string> url)
      : id_(std::move(id)), method_(method), url_(std::move(url)) {}

  // The licence identifier, compared exactly with the identifiers of the licence table.
  const std::u16string& id() const { return id_; }
  const std::u16string& method() const { return method_; }
  // The page on which the licence was accepted; none for the command line and the settings.
  const std::optional<std::u16string>& url() const { return url_; }

  // "PreAccEULA[id:" + id + ",method:" + method [+ ",url:" + url] + "]"
  std::u16string toString() const;
  void appendTo(std::u16string& out) const override;

  friend bool operator==(const PreAccEULA& a, const PreAccEULA& b) {
    return a.id_ == b.id_ && a.method_ == b.method_ && a.url_ == b.url_;
  }

 private:
  std::u16string id_;
  std::u16string method_;
  std::optional<std::u16string> url_;
};

}  // namespace quil::licence
