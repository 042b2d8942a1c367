// What the command line tells the licence code: the licence switches of the run, each read once
// from the parsed switches by the flow. A switch given without a value has the empty text.
#pragma once

#include <optional>
#include <string>

namespace quil::licence {

struct LicenceSwitches {
  // "eulaaccepted": the licence the invoker states was accepted.
  std::optional<std::u16string> eulaAccepted = std::nullopt;
  // "inv": who invoked the installer.
  std::optional<std::u16string> invoker = std::nullopt;
  // "eulaacceptedurl": the page on which the applet obtained the acceptance.
  std::optional<std::u16string> eulaAcceptedUrl = std::nullopt;
  // "accepteulaalways" given, with any value: the default licence counts as accepted.
  bool acceptEulaAlways = false;
  // Every switch of the run as the log shows it: "{name:value, ...}" in name order, a switch
  // without value by its bare name.
  std::u16string loggedText = u"{}";

  bool operator==(const LicenceSwitches&) const = default;
};

}  // namespace quil::licence
