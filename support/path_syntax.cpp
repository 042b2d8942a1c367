#include "support/path_syntax.h"

#include "support/ascii_case.h"

namespace quil {
namespace {

constexpr std::size_t kMaxNameLength = 255;

// Windows opens a device for these names whatever follows the first dot, and ignores spaces
// before that dot. The digits of COM and LPT include the superscripts Windows also accepts.
// Returns the device's name in capitals.
std::optional<std::u16string> deviceName(std::u16string_view name) {
  std::u16string_view stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  for (std::u16string_view device :
       {u"CON", u"PRN", u"AUX", u"NUL", u"CLOCK$", u"CONIN$", u"CONOUT$"}) {
    if (equalsIgnoringAsciiCase(stem, device)) return std::u16string(device);
  }
  if (stem.size() != 4) return std::nullopt;
  if (!equalsIgnoringAsciiCase(stem.substr(0, 3), u"COM") &&
      !equalsIgnoringAsciiCase(stem.substr(0, 3), u"LPT")) {
    return std::nullopt;
  }
  char16_t digit = stem[3];
  if ((digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
      digit == u'\u00B3') {
    std::u16string device;
    for (char16_t c : stem) device += asciiUpper(c);
    return device;
  }
  return std::nullopt;
}

std::u16string quotedCharacter(char16_t c) { return u"\"" + std::u16string(1, c) + u"\""; }

}  // namespace

void appendPathSegment(std::vector<std::u16string>& segments, std::u16string_view segment) {
  if (segment.empty() || segment == u".") return;
  // A ".." with nothing to remove is kept, even after a root prefix, since the prefix is not known
  // here.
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
    // Only one backslash goes in here; the other stays in `rest` and is added by the root step
    // below, so "\\srv\x" ends with the prefix "\\". This test precedes the change of "/", so
    // "//srv" is no UNC path.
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

bool isPlainFileName(std::u16string_view name) { return !fileNameFault(name); }

std::optional<std::u16string> fileNameFault(std::u16string_view name) {
  if (name.empty()) return u"is empty";
  if (name.size() > kMaxNameLength) return u"is longer than 255 characters";
  if (name == u"." || name == u"..") return u"names a folder, not a file";
  for (char16_t c : name) {
    if (c < 0x20) return u"holds a control character";
    if (c == u'\\' || c == u'/')
      return u"holds " + quotedCharacter(c) + u", which separates folders";
    if (c == u':') return u"holds \":\", which names a drive or a stream";
    if (std::u16string_view(u"<>\"|?*").find(c) != std::u16string_view::npos)
      return u"holds " + quotedCharacter(c) + u", which Windows refuses in names";
  }
  // Windows drops a final dot or space, so such a name would open another file.
  if (name.back() == u'.' || name.back() == u' ')
    return u"ends in a dot or a space, which Windows drops from names";
  if (std::optional<std::u16string> device = deviceName(name))
    return u"is the device name " + *device + u", which Windows opens instead of a file";
  return std::nullopt;
}

}  // namespace quil
