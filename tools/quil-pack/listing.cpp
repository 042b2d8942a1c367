#include "tools/quil-pack/listing.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "payload/archive/payload_archive.h"
#include "payload/settings/settings_format.h"
#include "support/errors.h"
#include "support/text_codecs.h"
#include "tools/quil-pack/resource_checks.h"

namespace quil {
namespace {

std::string utf8(std::u16string_view text) {
  Bytes bytes = encodeUtf8(text);
  return std::string(bytes.begin(), bytes.end());
}

// The quotes make empty texts and spaces at the ends visible.
std::string quoted(std::u16string_view text) { return "\"" + utf8(text) + "\""; }

// "yyyy-MM-dd HH:mm:ss.SSS UTC", or "none" for -1.
std::string timeText(std::int64_t millis) {
  if (millis == payload::archive::kNoPayloadTime) return "none";
  std::int64_t seconds = millis / 1000, rest = millis % 1000;
  if (rest < 0) seconds -= 1, rest += 1000;
  auto t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (!gmtime_r(&t, &utc)) return std::to_string(millis);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d UTC", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(rest));
  return text;
}

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

void printPayload(const std::vector<PayloadRecord>& records, std::size_t size, std::ostream& out) {
  std::int64_t total = 0;
  for (const PayloadRecord& record : records) {
    // The stored number stands beside the readable time, so the exact value can be seen even where
    // the text says "none".
    out << utf8(record.name) << "\t" << record.size << "\t" << record.time << "\t"
        << timeText(record.time) << "\n";
    // Adds up the contents alone, while `size` covers the whole archive. With no records the total
    // is 0.
    total += record.size;
  }
  out << records.size() << " records, " << total << " content bytes, " << size << " bytes in all\n";
}

void printSettings(const payload::settings::SettingsDocument& d, std::size_t size,
                   std::ostream& out) {
  out << "environmentName: " << quoted(d.environmentName) << "\n";
  out << "launcherName: " << quoted(d.launcherName) << "\n";
  out << "afterInstall: " << (d.afterInstall ? quoted(*d.afterInstall) : "none") << "\n";
  out << "defaultLanguage: " << quoted(d.defaultLanguage) << "\n";
  out << "customIcons: " << boolText(d.customIcons) << "\n";
  out << "noticeAfterUninstall: " << boolText(d.noticeAfterUninstall) << "\n";
  out << "reserved: " << boolText(d.reserved) << "\n";
  out << "recordTemplate: " << utf8(d.recordTemplate) << "\n";
  out << "startMenuShortcuts: " << boolText(d.startMenuShortcuts) << "\n";
  out << "languages: " << d.languages.size() << "\n";
  for (const payload::settings::LanguageBlock& block : d.languages) {
    out << "  " << utf8(block.code) << " licence " << utf8(block.licenceCode) << " ids";
    for (std::int16_t id : block.ids) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%04X",
                    static_cast<unsigned>(static_cast<std::uint16_t>(id)));
      out << " " << hex;
    }
    out << " texts " << block.texts.size() << "\n";
    for (const auto& [key, text] : block.texts)
      out << "    " << utf8(key) << " = " << utf8(text) << "\n";
  }
  out << "licences: " << d.licences.size() << "\n";
  for (const payload::settings::LicenceRecord& licence : d.licences) {
    out << "  " << utf8(licence.licenceId) << " language " << utf8(licence.languageCode) << " "
        << encodeUtf8(licence.text).size() << " bytes\n";
  }
  out << "preAcceptedElement: " << (d.preAcceptedElement ? utf8(*d.preAcceptedElement) : "none")
      << "\n";
  out << "shortcutNames: " << d.shortcutNames.size() << "\n";
  for (const payload::settings::ShortcutNameRecord& names : d.shortcutNames) {
    out << "  " << quoted(names.product) << " " << quoted(names.licence) << " "
        << quoted(names.uninstall) << "\n";
  }
  out << "extraFiles: " << d.extraFiles.size() << "\n";
  for (const std::u16string& name : d.extraFiles) out << "  " << quoted(name) << "\n";
  out << size << " bytes in all\n";
}

int listPayload(const Bytes& bytes, std::u16string_view name, std::ostream& out,
                std::ostream& errors) {
  try {
    printPayload(checkPayload(bytes), bytes.size(), out);
    return 0;
  } catch (const Error& error) {
    errors << "quil-pack: " << utf8(name) << ": " << error.what() << "\n";
    return 1;
  }
}

int listSettings(const Bytes& bytes, std::u16string_view name, std::ostream& out,
                 std::ostream& errors) {
  try {
    printSettings(checkSettings(bytes), bytes.size(), out);
    return 0;
  } catch (const Error& error) {
    errors << "quil-pack: " << utf8(name) << ": " << error.what() << "\n";
    return 1;
  }
}

}  // namespace quil
