// The parsed command line: switch names (without "-") to value texts.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil::app {

class SwitchMap {
 public:
  // The value of a switch; none when it was not given, the empty text when given without value.
  std::optional<std::u16string> get(std::u16string_view name) const;
  bool has(std::u16string_view name) const;
  void set(std::u16string name, std::u16string value);
  // All switches, ordered by name (the map itself has no order).
  const std::map<std::u16string, std::u16string, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::u16string, std::u16string, std::less<>> entries_;
};

// Arguments are the process arguments without the program path. Never fails: arguments without
// a leading "-" are ignored, the name runs to the first ":", the last occurrence of a name wins.
SwitchMap parseSwitches(const std::vector<std::u16string>& arguments);

// The switches as the log shows them: "{name:value, ...}" in name order, a switch without value
// by its bare name.
std::u16string switchesText(const SwitchMap& switches);

}  // namespace quil::app
