/*
 * Reads a payload archive or a settings resource to its end and throws at the first thing that is
 * not acceptable. checkPayload returns what it saw of each entry. checkSettings decodes the
 * document, checks the names that become paths, and then runs parseSettings for the language ids
 * purely for its errors.
 */
#include "tools/quil-pack/resource_checks.h"

#include "payload/archive/payload_archive.h"
#include "payload/settings/localized_message.h"
#include "payload/settings/settings_content.h"
#include "support/errors.h"
#include "support/path_syntax.h"

namespace quil {
namespace {

void checkName(std::u16string_view role, std::u16string_view name) {
  // A value here is the reason for the refusal, worded to follow "but it"; no value means the name
  // is good.
  if (std::optional<std::u16string> fault = fileNameFault(name)) {
    throw FormatError(std::u16string(role) + u" \"" + std::u16string(name) +
                      u"\" becomes a path, but it " + *fault);
  }
}

}  // namespace

std::vector<PayloadRecord> checkPayload(const Bytes& bytes) {
  payload::archive::PayloadArchive archive = payload::archive::openArchive(bytes);
  std::vector<PayloadRecord> records;
  while (!archive.atEnd()) {
    payload::archive::PayloadEntry entry = archive.readEntry();
    payload::archive::checkPayloadEntryName(entry.name);
    records.push_back({entry.name, entry.time, entry.size});
    // Moves past the entry's bytes; without it the next readEntry would start inside them.
    archive.skipContents(entry);
  }
  return records;
}

payload::settings::SettingsDocument checkSettings(const Bytes& bytes) {
  QuilBuffer in(bytes);
  payload::settings::SettingsDocument d = payload::settings::readSettingsDocument(in);
  // The names first, each by its role; the installer's reader below refuses them too.
  checkName(u"the launcher name", d.launcherName);
  for (const std::u16string& name : d.extraFiles) checkName(u"the extra file", name);
  if (!d.environmentName.empty()) checkName(u"the environment name", d.environmentName);
  // The shortcut names are checked after the environment name has been put in, since the finished
  // text is what becomes the path.
  const std::vector<payload::settings::MessageArgument> environment{d.environmentName};
  for (const payload::settings::ShortcutNameRecord& names : d.shortcutNames) {
    checkName(u"the product name", payload::settings::formatQuietly(names.product, environment));
    checkName(u"the licence shortcut name",
              payload::settings::formatQuietly(names.licence, environment));
    checkName(u"the uninstall shortcut name",
              payload::settings::formatQuietly(names.uninstall, environment));
  }
  for (const payload::settings::LanguageBlock& block : d.languages) {
    // The ids are stored signed and the reader takes them unsigned: -1 is passed as 0xFFFF.
    for (std::int16_t id : block.ids)
      payload::settings::parseSettings(bytes, static_cast<std::uint16_t>(id));
  }
  // Without language blocks the loop above makes no call, so this one makes the reader see the
  // resource at least once.
  if (d.languages.empty()) payload::settings::parseSettings(bytes, 0x0409);
  return d;
}

}  // namespace quil
