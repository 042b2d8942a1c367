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

PendingWithdrawal withdrawPendingRenames(
    const Bytes& data, const std::function<bool(const PendingRename&)>& withdraw) {
  const std::size_t units = data.size() / 2;
  auto unit = [&data](std::size_t i) {
    return static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  };
  // Each text as the units from its start up to its zero, or to the end of the data.
  struct Text {
    std::size_t start;
    std::size_t end;   // the position of its zero, or `units`
    std::size_t next;  // where the following text starts
  };
  std::vector<Text> texts;
  for (std::size_t start = 0; start < units;) {
    std::size_t end = start;
    while (end < units && unit(end) != u'\0') ++end;
    std::size_t next = end < units ? end + 1 : end;
    texts.push_back({start, end, next});
    start = next;
  }
  auto textAt = [&](const Text& text) {
    std::u16string out;
    out.reserve(text.end - text.start);
    for (std::size_t i = text.start; i < text.end; ++i) out += unit(i);
    return out;
  };
  PendingWithdrawal result;
  result.data.reserve(data.size());
  std::size_t copiedUpTo = 0;  // in units
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
    PendingRename rename{textAt(texts[i]), textAt(texts[i + 1])};
    if (!withdraw(rename)) continue;
    result.data.insert(result.data.end(),
                       data.begin() + static_cast<std::ptrdiff_t>(2 * copiedUpTo),
                       data.begin() + static_cast<std::ptrdiff_t>(2 * texts[i].start));
    copiedUpTo = texts[i + 1].next;
    result.withdrawn.push_back(std::move(rename));
  }
  result.data.insert(result.data.end(), data.begin() + static_cast<std::ptrdiff_t>(2 * copiedUpTo),
                     data.end());
  return result;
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
