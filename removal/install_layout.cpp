#include "removal/install_layout.h"

#include <algorithm>

#include "footprint/product_record.h"
#include "payload/archive/module_names.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/quil_buffer.h"
#include "support/xml_reader.h"
#include "win/file_deletion.h"
#include "win/file_identity.h"
#include "win/file_stream.h"
#include "win/final_path.h"
#include "win/shell_folders.h"

namespace quil::removal {

std::u16string productName(std::u16string_view environmentName) {
  return footprint::productName(environmentName);
}

std::optional<win::FilePath> installDirectory(bool protectedModeInstall,
                                              const footprint::UserContext& userContext,
                                              std::u16string_view environmentName) {
  if (protectedModeInstall) {
    std::optional<std::u16string> lowFolder = win::knownFolderPath(
        win::kFolderIdLocalAppDataLow, win::kKnownFolderCreate, userContext.userToken);
    if (!lowFolder) throw IoError(u"Could not determine the LocalAppDataLow folder");
    return win::FilePath(*lowFolder);
  }
  std::optional<std::u16string> appData =
      win::shellFolderPath(win::kFolderAppData, userContext.userToken);
  if (!appData) return std::nullopt;
  return win::FilePath(win::FilePath(win::FilePath(*appData), u"Quillavon"),
                       productName(environmentName));
}

std::optional<win::FilePath> protectedModeDirectory(const footprint::UserContext& userContext) {
  try {
    std::optional<std::u16string> lowFolder =
        win::knownFolderPath(win::kFolderIdLocalAppDataLow, 0, userContext.userToken);
    if (lowFolder) return win::FilePath(*lowFolder);
  } catch (const IoError&) {
  }
  return std::nullopt;
}

namespace {

// A module description is a few kilobytes; a larger file of that name proves nothing.
constexpr std::int64_t kDescriptionLimit = 1 << 20;

// "kvt" of "KVT-1401100-0-module.xml".
std::u16string moduleName(std::u16string_view identifier) {
  return std::u16string(identifier.substr(0, identifier.find(u'-')));
}

bool isModuleElement(const win::FilePath& file) {
  try {
    win::FileInput in(file);
    QuilBuffer bytes = QuilBuffer::fromStream(in, in.available(), kDescriptionLimit);
    in.close();
    return XmlReader::parse(bytes, file.toString())->name() == u"module";
  } catch (const IoError&) {
  } catch (const FormatError&) {
  }
  return false;
}

}  // namespace

std::vector<std::u16string> payloadModuleNames(const std::vector<std::u16string>& payloadNames) {
  std::vector<std::u16string> names;
  for (const std::u16string& file : payloadNames) {
    if (!payload::archive::isModuleDescription(file)) continue;
    std::u16string name = moduleName(*payload::archive::moduleIdentifier(file));
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

bool holdsModuleDescription(const win::FilePath& folder,
                            const std::vector<std::u16string>& moduleNames) {
  if (moduleNames.empty()) return false;
  const std::optional<std::u16string> within = win::finalPathOf(folder);
  for (const std::u16string& name : folder.listNames()) {
    if (!payload::archive::isModuleDescription(name)) continue;
    if (std::find(moduleNames.begin(), moduleNames.end(),
                  moduleName(*payload::archive::moduleIdentifier(name))) == moduleNames.end()) {
      continue;
    }
    // A link proves nothing: Windows shows its own path as its final one, Wine the target's.
    win::FilePath file(folder, name);
    if (!file.isDirectory() && !win::isReparsePoint(file) && win::liesWithin(file, within) &&
        isModuleElement(file)) {
      return true;
    }
  }
  return false;
}

bool isInstallationFolder(const win::FilePath& folder,
                          const std::vector<std::u16string>& moduleNames,
                          const ProtectedFolders& protectedFolders,
                          const std::optional<win::FilePath>& protectedModeFolder) {
  // A path relative to the current folder names a different folder in every run.
  const bool driveRoot = folder.prefix().size() == 3 && folder.prefix()[1] == u':';
  const bool share = folder.prefix() == u"\\\\" && folder.segments().size() > 2;
  if (!driveRoot && !share) return false;
  if (!win::isRealFolder(folder)) return false;
  const bool protectedMode = protectedModeFolder && win::isSameFile(folder, *protectedModeFolder);
  if (!protectedMode && protectedFolders.covers(folder)) return false;
  return holdsModuleDescription(folder, moduleNames);
}

std::optional<win::FilePath> productTempFolder(const footprint::UserContext& userContext,
                                               std::u16string_view environmentName) {
  std::optional<std::u16string> localAppData =
      win::shellFolderPath(win::kFolderLocalAppData, userContext.userToken);
  if (!localAppData) return std::nullopt;
  win::FilePath product(win::FilePath(win::FilePath(*localAppData), u"Quillavon"),
                        productName(environmentName));
  return win::FilePath(product, u"Temp");
}

std::optional<win::FilePath> runInstallDirectory(
    const payload::settings::SettingsResource& settings, bool protectedModeInstall,
    const footprint::UserContext& userContext) {
  std::optional<win::FilePath> directory =
      installDirectory(protectedModeInstall, userContext, settings.environmentName);
  log(msg::settingsInstallDir + (directory ? inQuotes(directory->toString()) : u"none"), kLogInfo,
      u"pset");
  return directory;
}

}  // namespace quil::removal
