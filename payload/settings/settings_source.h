// The readable source description of a build's settings resource, as kept in the content folder:
//   build.ini          "name = value" settings, the XML files and the extra file names
//   languages.txt      code, licence code and language identifiers of each language, in order
//   texts/<code>.txt   "Key = text" lines of each language ("$(supportPage)" is the support page)
//   licences.txt       licence ids in order; each text is licences/<id>.rtf
// Every mistake is a FormatError naming the file and the line.
#pragma once

#include <filesystem>

#include "payload/settings/settings_format.h"

namespace quil::payload::settings {

SettingsDocument readSettingsSource(const std::filesystem::path& folder);

}  // namespace quil::payload::settings
