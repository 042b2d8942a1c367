/*
 * Builds the generated files in memory as an archive, so that the installation writes them through
 * the same path as the payload.
 */
#include "app/generated_files.h"

#include <string>

#include "resources/archive/payload_archive.h"
#include "support/text_codecs.h"

namespace quil {

QuilBuffer generatedArchive(std::u16string_view licenceText, std::u16string_view environmentName) {
  QuilBuffer archive(0);
  appendEntry(archive, kLicenceFileName, kNoPayloadTime, encodeUtf8(licenceText));
  if (!environmentName.empty()) {
    // The leading U+FEFF becomes the bytes EF BB BF in UTF-8.
    std::u16string group = u"\uFEFFgroup:" + std::u16string(environmentName) + u"\r\n";
    appendEntry(archive, kGroupFileName, kNoPayloadTime, encodeUtf8(group));
  }
  return archive;
}

}  // namespace quil
