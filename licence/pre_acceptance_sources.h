// Collects every claimed licence acceptance of a run, in the order the licence decision
// consults them: the command line, the settings' decisions by the product's managers, then
// Flash shared objects written by download pages. Nothing here decides or fails.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "licence/flash_cookie_scanner.h"
#include "licence/licence_switches.h"
#include "licence/pre_acc_eula.h"
#include "support/xml_element.h"

namespace quil::licence {

// The record of "eulaaccepted": method "installerapplet" with the page of "eulaacceptedurl"
// when "inv" is exactly "applet" (none at all when that page is missing), otherwise
// "installercmdline" without a page. None without "eulaaccepted".
std::optional<PreAccEULA> commandLinePreAcceptance(const LicenceSwitches& switches);

// The `hardcoded` children of the `preacceptedeula` element that the managers cleared
// (`thisHasBeenClearedByMangement` "true" in any case, with a `version`), in document order.
std::vector<PreAccEULA> hardcodedPreAcceptances(const XmlElement& preAcceptedElement);

// The `directory` of every `check` child of kind exactly "oph", in document order.
std::vector<std::u16string> flashCheckDirectories(const XmlElement& preAcceptedElement);

// Command line (skipped when `switches` is null), hard-coded entries, then the Flash records
// newest first (both skipped when `preAcceptedElement` is null). Duplicates stay.
std::vector<PreAccEULA> gatherPreAcceptances(const LicenceSwitches* switches, HANDLE userToken,
                                             const XmlElementPtr& preAcceptedElement);
// As above with another Flash scanner.
std::vector<PreAccEULA> gatherPreAcceptances(const LicenceSwitches* switches, HANDLE userToken,
                                             const XmlElementPtr& preAcceptedElement,
                                             const FlashCookieScanner& scanner);

}  // namespace quil::licence
