#include "support/path_syntax.h"

namespace quil {

void appendPathSegment(std::vector<std::u16string>& segments, std::u16string_view segment) {
  if (segment.empty() || segment == u".") return;
  if (segment == u".." && !segments.empty() && segments.back() != u"..") {
    segments.pop_back();
    return;
  }
  segments.emplace_back(segment);
}

PathSyntax parsePathSyntax(std::u16string_view text) {
  PathSyntax path;
  std::u16string_view rest = text;
  if (text.size() >= 2 && text[1] == u':') {
    path.prefix.assign(text.substr(0, 2));
    rest = text.substr(2);
  } else if (text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\') {
    path.prefix.assign(1, u'\\');
    rest = text.substr(1);
  }
  std::u16string body(rest);
  for (char16_t& c : body) {
    if (c == u'/') c = u'\\';
  }
  std::u16string_view view = body;
  if (!view.empty() && view.front() == u'\\') {
    path.prefix.push_back(u'\\');
    view.remove_prefix(1);
  }
  while (!view.empty()) {
    std::size_t end = view.find(u'\\');
    appendPathSegment(path.segments, view.substr(0, end));
    if (end == std::u16string_view::npos) break;
    view.remove_prefix(end + 1);
  }
  return path;
}

std::u16string pathText(std::u16string_view prefix, const std::vector<std::u16string>& segments) {
  std::u16string text(prefix);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) text.push_back(u'\\');
    text += segments[i];
  }
  if (text.empty()) text.push_back(u'.');
  return text;
}

}  // namespace quil
