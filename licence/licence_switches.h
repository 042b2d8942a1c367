// The command-line switches the licence code reads, as a plain map of switch name (without "-")
// to value text: a switch given without a value maps to the empty text. The flow passes
// `SwitchMap::entries()`.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quil::licence {

using SwitchValues = std::map<std::u16string, std::u16string, std::less<>>;

inline constexpr std::u16string_view kSwitchEulaAccepted = u"eulaaccepted";
inline constexpr std::u16string_view kSwitchInvoker = u"inv";
inline constexpr std::u16string_view kSwitchEulaAcceptedUrl = u"eulaacceptedurl";
inline constexpr std::u16string_view kSwitchAcceptEulaAlways = u"accepteulaalways";
inline constexpr std::u16string_view kSwitchSilent = u"silent";
// The only value of "inv" that matters here (compared exactly).
inline constexpr std::u16string_view kInvokerApplet = u"applet";

}  // namespace quil::licence
