/*
 * Turns process arguments into a map from switch names to values and renders that map as log text;
 * the map's transparent comparator lets look-ups take a string view without building a string.
 */
#include "app/switch_map.h"

namespace quil::app {

std::optional<std::u16string> SwitchMap::get(std::u16string_view name) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

bool SwitchMap::has(std::u16string_view name) const {
  return entries_.find(name) != entries_.end();
}

void SwitchMap::set(std::u16string name, std::u16string value) {
  entries_.insert_or_assign(std::move(name), std::move(value));
}

SwitchMap parseSwitches(const std::vector<std::u16string>& arguments) {
  SwitchMap map;
  for (const std::u16string& argument : arguments) {
    if (argument.empty() || argument[0] != u'-') continue;
    std::size_t colon = argument.find(u':');
    if (colon == std::u16string::npos) {
      map.set(argument.substr(1), u"");
    } else {
      // "-dir:C:\Temp" has its first colon at index 4, so the name is the three characters from
      // index 1, "dir", and the value keeps its own colon, "C:\Temp".
      map.set(argument.substr(1, colon - 1), argument.substr(colon + 1));
    }
  }
  return map;
}

std::u16string switchesText(const SwitchMap& switches) {
  std::u16string text = u"{";
  for (const auto& [name, value] : switches.entries()) {
    // Size 1 means only the opening brace so far, so no separator.
    if (text.size() > 1) text += u", ";
    text += name;
    if (!value.empty()) text += u":" + value;
  }
  return text + u"}";
}

}  // namespace quil::app
