/*
 * Makes a new installer image by exchanging the data of two resources in an existing one.
 * packageInstaller turns the content folder into settings and payload bytes, passes both through
 * the resource checks, puts them into a copy of the base's resource list and has the image
 * rewritten. The settings come first because their launcherName decides whether the separate
 * launcher joins the payload and what the payload must hold. The result is parsed again and
 * compared before it is returned.
 */
#include "tools/quil-pack/package.h"

#include <vector>

#include "payload/archive/payload_source.h"
#include "payload/settings/settings_source.h"
#include "payload/source_files.h"
#include "support/errors.h"
#include "tools/pe/pe_resource_update.h"
#include "tools/quil-pack/installer_file.h"
#include "tools/quil-pack/resource_checks.h"

namespace quil {
namespace {

namespace fs = std::filesystem;

// Compares by the archive code's key for a name, not by the raw characters, so that a match here
// means what it means to that code.
bool sameName(std::u16string_view a, std::u16string_view b) {
  return payload::archive::payloadNameKey(std::u16string(a)) ==
         payload::archive::payloadNameKey(std::u16string(b));
}

// All three parts must match: the same type and number under a language other than 0 is a
// different resource and keeps its data.
bool isResource(const pe::PeResource& resource, std::uint16_t id) {
  return resource.type == pe::PeResourceKey::number(pe::kResourceRcData) &&
         resource.name == pe::PeResourceKey::number(id) && resource.language == 0;
}

bool folderHolds(const fs::path& folder, std::u16string_view name) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (sameName(payload::pathText(entry.path().filename()), name)) return true;
  }
  return false;
}

// What `make` refuses about the built installer, with the installer's name.
template <typename Make>
auto aboutBase(std::u16string_view baseName, Make make) {
  // Only a FormatError gets the name put before it; other errors pass through unchanged.
  try {
    return make();
  } catch (const FormatError& error) {
    throw FormatError(std::u16string(baseName) + u": " + error.message());
  }
}

}  // namespace

Bytes packageInstaller(const Bytes& base, std::u16string_view baseName, const fs::path& content,
                       const std::optional<fs::path>& launcher) {
  InstallerFile installer = aboutBase(baseName, [&] { return InstallerFile(base); });

  Bytes settings = writeSettingsDocument(payload::settings::readSettingsSource(content));
  payload::settings::SettingsDocument document = checkSettings(settings);

  fs::path payloadFolder = content / "payload";
  if (!fs::is_directory(payloadFolder)) {
    throw FormatError(payload::pathText(payloadFolder) + u": the payload folder is missing");
  }
  std::vector<fs::path> inputs{payloadFolder};
  // A launcher already in the folder wins over the argument. An argument of another name is left
  // out without an error here; the check of the finished payload decides whether a launcher is
  // missing.
  if (launcher && !folderHolds(payloadFolder, document.launcherName) &&
      sameName(payload::pathText(launcher->filename()), document.launcherName)) {
    inputs.push_back(*launcher);
  }
  std::optional<fs::path> times;
  if (fs::exists(content / "payload-times.txt")) times = content / "payload-times.txt";
  Bytes payload = payload::archive::writePayloadArchive(inputs, times);
  bool hasLauncher = false;
  // Reads back the archive just written, so a bad entry name is refused here too, before the image
  // is touched.
  for (const PayloadRecord& record : checkPayload(payload)) {
    hasLauncher = hasLauncher || sameName(record.name, document.launcherName);
  }
  if (!hasLauncher) {
    throw FormatError(payload::pathText(content / "build.ini") +
                      u": the payload holds no launcher " + document.launcherName +
                      u" (launcherName)");
  }

  std::vector<pe::PeResource> resources = installer.resources;
  // Exchanges data in entries that exist already and adds none, so type, name, language and order
  // stay those of the base.
  for (pe::PeResource& resource : resources) {
    if (isResource(resource, kPayloadResource)) resource.data = payload;
    if (isResource(resource, kSettingsResource)) resource.data = settings;
  }
  Bytes packaged =
      aboutBase(baseName, [&] { return replaceResources(installer.image, resources); });

  // What the installer will find: the new resources, and every other one as it was.
  InstallerFile written(packaged);
  // The count catches a resource too many, the lookups below one that is lost or changed; neither
  // would be enough alone.
  bool same = written.resources.size() == resources.size();
  for (const pe::PeResource& resource : resources) {
    const pe::PeResource* found =
        findResource(written.resources, resource.type, resource.name, resource.language);
    same = same && found != nullptr && found->data == resource.data;
  }
  if (!same) {
    throw IllegalStateError(std::u16string(baseName) +
                            u": the installer packaged from it reads back other resources");
  }
  return packaged;
}

}  // namespace quil
