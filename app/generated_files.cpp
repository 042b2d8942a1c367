#include "app/generated_files.h"

#include <string>

#include "payload/archive/payload_archive.h"
#include "support/text_codecs.h"

namespace quil::app {

QuilBuffer generatedArchive(std::u16string_view licenceText, std::u16string_view environmentName) {
  QuilBuffer archive(0);
  payload::archive::appendEntry(archive, payload::archive::kLicenceFileName,
                                payload::archive::kNoPayloadTime, encodeUtf8(licenceText));
  if (!environmentName.empty()) {
    std::u16string group = u"\uFEFFgroup:" + std::u16string(environmentName) + u"\r\n";
    payload::archive::appendEntry(archive, payload::archive::kGroupFileName,
                                  payload::archive::kNoPayloadTime, encodeUtf8(group));
  }
  return archive;
}

}  // namespace quil::app
