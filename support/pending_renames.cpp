/*
 * Splits the registry text of pending renames into pairs, joins pairs back into such text, and
 * turns single entries into ordinary paths.
 */
#include "support/pending_renames.h"

namespace quil {

std::vector<PendingRename> parsePendingRenames(std::u16string_view value) {
  std::vector<std::u16string_view> texts;
  while (!value.empty()) {
    std::size_t end = value.find(u'\0');
    if (end == std::u16string_view::npos) end = value.size();
    texts.push_back(value.substr(0, end));
    // A last text without a zero has no terminator to skip.
    value.remove_prefix(end == value.size() ? end : end + 1);
  }
  std::vector<PendingRename> renames;
  // "a", "b" and the closing empty text give one pair; the unpaired third is dropped.
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
    renames.push_back({std::u16string(texts[i]), std::u16string(texts[i + 1])});
  return renames;
}

std::u16string formatPendingRenames(const std::vector<PendingRename>& renames) {
  std::u16string value;
  for (const PendingRename& rename : renames) {
    value += rename.source;
    value += u'\0';
    value += rename.target;
    value += u'\0';
  }
  value += u'\0';
  return value;
}

std::u16string pendingRenamePath(std::u16string_view text) {
  if (!text.empty() && text.front() == u'!') text.remove_prefix(1);
  constexpr std::u16string_view kNtPrefix = u"\\??\\";
  if (text.substr(0, kNtPrefix.size()) != kNtPrefix) return std::u16string(text);
  text.remove_prefix(kNtPrefix.size());
  constexpr std::u16string_view kUnc = u"UNC\\";
  // A bare "UNC\" without a server is not treated as a network path. Mixed case is not recognised.
  if (text.size() > kUnc.size() &&
      (text.substr(0, kUnc.size()) == kUnc || text.substr(0, kUnc.size()) == u"unc\\")) {
    return u"\\\\" + std::u16string(text.substr(kUnc.size()));
  }
  return std::u16string(text);
}

}  // namespace quil
