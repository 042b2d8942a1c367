/*
 * Turns the parsed switches and the settings' XML element into acceptance records.
 * gatherPreAcceptances drives the rest: it takes the command line's record, appends those of the
 * hard-coded entries, and hands the directories read from the check entries to the Flash scanner,
 * whose records go last. An entry that lacks what a record needs is logged and left out, and the
 * loop goes on with the next. The functions share no state and pass everything by argument and
 * result.
 */
#include "licence/pre_acceptance_sources.h"

#include "footprint/switch_names.h"
#include "support/decimal_text.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/file_path.h"

namespace quil::licence {

namespace {

constexpr std::u16string_view kTag = u"peula";

void info(const std::u16string& message) { log(message, kLogInfo, kTag); }

}  // namespace

std::optional<PreAccEULA> commandLinePreAcceptance(const LicenceSwitches& switches) {
  // Logged before the first test, so the log shows the switches even when they claim no
  // acceptance.
  info(msg::commandLineSwitches + switches.loggedText);
  if (!switches.eulaAccepted) return std::nullopt;
  const std::u16string& id = *switches.eulaAccepted;
  // Any other invoker text, a different case included, falls through to the command-line record
  // below, which drops a page even if one was given.
  if (switches.invoker == footprint::kInvokerApplet) {
    // Returning nothing here keeps an applet's claim without its page from being recorded as a
    // command-line acceptance.
    if (!switches.eulaAcceptedUrl) {
      info(msg::appletAcceptanceWithoutPageIgnored + id);
      return std::nullopt;
    }
    PreAccEULA record(id, kMethodApplet, switches.eulaAcceptedUrl);
    info(msg::commandLinePreAcceptance + record.toString());
    return record;
  }
  PreAccEULA record(id, kMethodCmdLine, std::nullopt);
  info(msg::commandLinePreAcceptance + record.toString());
  return record;
}

std::vector<PreAccEULA> hardcodedPreAcceptances(const XmlElement& preAcceptedElement) {
  std::vector<XmlElementPtr> entries = preAcceptedElement.children(u"hardcoded");
  info(msg::hardCodedLicenceEntries + decimalText(static_cast<std::int64_t>(entries.size())));
  std::vector<PreAccEULA> records;
  for (const XmlElementPtr& entry : entries) {
    // The attribute's name is spelt as the shipped settings spell it.
    std::u16string cleared = entry->getAttribute(u"thisHasBeenClearedByMangement", u"false");
    // A missing attribute reads as "false", so an entry needs an explicit clearance: "TRUE"
    // passes, "yes" or "1" does not.
    if (!win::equalsIgnoreCase(cleared, u"true")) {
      info(msg::hardCodedEntryNotClearedSkipped + entry->toCompactString());
      continue;
    }
    std::optional<std::u16string_view> version = entry->getAttribute(u"version");
    if (!version) {
      info(msg::hardCodedEntryWithoutVersionSkipped + entry->toCompactString());
      continue;
    }
    info(msg::hardCodedAcceptanceOfVersion + std::u16string(*version));
    // The version serves as the record's identifier, so it must equal an identifier of the licence
    // table to be of use.
    records.emplace_back(std::u16string(*version), kMethodHardcoded, std::nullopt);
  }
  return records;
}

std::vector<std::u16string> flashCheckDirectories(const XmlElement& preAcceptedElement) {
  std::vector<XmlElementPtr> checks = preAcceptedElement.children(u"check");
  info(msg::flashCheckEntries + decimalText(static_cast<std::int64_t>(checks.size())));
  std::vector<std::u16string> directories;
  for (const XmlElementPtr& check : checks) {
    // Checks of another kind are passed over without a log line, unlike those that only lack a
    // directory.
    if (check->getAttribute(u"kind", u"") != u"oph") continue;
    std::optional<std::u16string_view> directory = check->getAttribute(u"directory");
    if (!directory) {
      info(msg::flashCheckWithoutDirectorySkipped + check->toCompactString());
      continue;
    }
    directories.emplace_back(*directory);
  }
  return directories;
}

std::vector<PreAccEULA> gatherPreAcceptances(const LicenceSwitches* switches, HANDLE userToken,
                                             const XmlElementPtr& preAcceptedElement) {
  // The temporary scanner lives until this call has returned, so the reference to it stays valid
  // throughout.
  return gatherPreAcceptances(switches, userToken, preAcceptedElement, FlashCookieScanner());
}

std::vector<PreAccEULA> gatherPreAcceptances(const LicenceSwitches* switches, HANDLE userToken,
                                             const XmlElementPtr& preAcceptedElement,
                                             const FlashCookieScanner& scanner) {
  std::vector<PreAccEULA> records;
  if (switches) {
    if (std::optional<PreAccEULA> record = commandLinePreAcceptance(*switches)) {
      records.push_back(std::move(*record));
    }
  }
  // Leaves before the scanner runs, so the user token goes unused without the element.
  if (!preAcceptedElement) return records;
  std::vector<PreAccEULA> hardcoded = hardcodedPreAcceptances(*preAcceptedElement);
  records.insert(records.end(), hardcoded.begin(), hardcoded.end());
  std::vector<PreAccEULA> flash =
      scanner.scan(flashCheckDirectories(*preAcceptedElement), userToken);
  records.insert(records.end(), flash.begin(), flash.end());
  return records;
}

}  // namespace quil::licence
