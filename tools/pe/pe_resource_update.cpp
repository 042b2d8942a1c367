#include "tools/pe/pe_resource_update.h"

#include <algorithm>
#include <cstddef>

#include "support/decimal_text.h"
#include "support/errors.h"

namespace quil::pe {
namespace {

std::uint64_t alignUp(std::uint64_t value, std::uint32_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

bool holds(const PeSection& section, std::uint32_t address) {
  return address >= section.virtualAddress && address - section.virtualAddress < section.span();
}

// The sections behind the resources must hold the base relocations only, and no relocation may
// patch anything inside them, since their addresses change.
void checkMovable(const PeImage& image, std::size_t resourceSection) {
  const std::vector<PeSection>& sections = image.sections();
  PeDataDirectory relocations = image.dataDirectory(kPeBaseRelocationDirectory);
  for (std::size_t i = resourceSection + 1; i < sections.size(); ++i) {
    const PeSection& section = sections[i];
    bool holdsRelocations = relocations.size != 0 && holds(section, relocations.address);
    if (!holdsRelocations ||
        (section.characteristics & (kPeSectionCode | kPeSectionExecute | kPeSectionWrite)) != 0) {
      throw FormatError(section.describe() +
                        u" follows the resources; only the base relocations may");
    }
    for (std::uint32_t d = 0; d < image.dataDirectoryCount(); ++d) {
      PeDataDirectory directory = image.dataDirectory(d);
      if (d == kPeBaseRelocationDirectory || d == kPeCertificateDirectory || directory.size == 0) {
        continue;
      }
      if (holds(section, directory.address)) {
        throw FormatError(section.describe() + u" behind the resources holds data directory " +
                          std::u16string(1, static_cast<char16_t>(u'0' + d % 10)));
      }
    }
  }
  if (relocations.size == 0) return;
  const std::uint32_t movedFrom = sections[resourceSection].virtualAddress;
  const std::uint8_t* blocks = image.at(relocations.address, relocations.size, u"the relocations");
  for (std::uint32_t at = 0; at + 8 <= relocations.size;) {
    std::uint32_t page = peRead32(blocks + at), blockSize = peRead32(blocks + at + 4);
    if (blockSize < 8 || blockSize > relocations.size - at) {
      throw FormatError(u"a relocation block has the bad size " + decimalText(blockSize));
    }
    if (page >= movedFrom) {
      throw FormatError(u"relocations patch the resources or the sections behind them");
    }
    at += blockSize;
  }
}

}  // namespace

Bytes replaceResources(const PeImage& image, const std::vector<PeResource>& resources) {
  const Bytes& old = image.bytes();
  const std::vector<PeSection>& sections = image.sections();
  PeDataDirectory resourceDirectory = image.dataDirectory(kPeResourceDirectory);
  std::size_t index = sections.size();
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (resourceDirectory.size != 0 && sections[i].virtualAddress == resourceDirectory.address) {
      index = i;
    }
  }
  if (index == sections.size()) {
    throw FormatError(u"the program has no resource section of its own to replace");
  }
  const PeSection& resourceSection = sections[index];
  if (resourceSection.rawSize == 0) throw FormatError(u"the resource section has no file data");
  checkMovable(image, index);
  for (std::size_t i = 0; i < index; ++i) {
    if (sections[i].rawSize != 0 &&
        sections[i].rawOffset + sections[i].rawSize > resourceSection.rawOffset) {
      throw FormatError(sections[i].describe() + u" lies behind the resources in the file");
    }
  }
  const std::uint32_t oldEnd = image.endOfSections();
  std::optional<PeCertificate> certificate = image.certificate();
  PeDataDirectory certificateDirectory = image.dataDirectory(kPeCertificateDirectory);
  if (certificate && certificateDirectory.address < oldEnd) {
    throw FormatError(u"the certificate table lies inside the sections");
  }

  const std::uint32_t fileAlignment = image.fileAlignment();
  const std::uint32_t sectionAlignment = image.sectionAlignment();
  Bytes tree = writeResourceSection(resources, resourceSection.virtualAddress);

  // The old file's bytes from an offset on (offsets are below 2 GB, checked when it was read).
  auto oldAt = [&old](std::uint64_t offset) {
    return old.begin() + static_cast<std::ptrdiff_t>(offset);
  };
  // Everything before the resource section's data stays as it is.
  Bytes file(old.begin(), oldAt(resourceSection.rawOffset));
  std::vector<PeSection> placed(sections.begin(), sections.end());
  PeSection& resourcesPlaced = placed[index];
  resourcesPlaced.virtualSize = static_cast<std::uint32_t>(tree.size());
  resourcesPlaced.rawSize = static_cast<std::uint32_t>(alignUp(tree.size(), fileAlignment));
  file.insert(file.end(), tree.begin(), tree.end());
  file.resize(resourcesPlaced.rawOffset + std::uint64_t{resourcesPlaced.rawSize}, 0);

  std::uint64_t nextAddress = alignUp(
      std::uint64_t{resourcesPlaced.virtualAddress} + resourcesPlaced.span(), sectionAlignment);
  std::int64_t relocationShift = 0;
  PeDataDirectory relocations = image.dataDirectory(kPeBaseRelocationDirectory);
  for (std::size_t i = index + 1; i < placed.size(); ++i) {
    const PeSection& was = sections[i];
    PeSection& now = placed[i];
    now.virtualAddress = static_cast<std::uint32_t>(nextAddress);
    if (holds(was, relocations.address)) {
      relocationShift = std::int64_t{now.virtualAddress} - was.virtualAddress;
    }
    if (was.rawSize != 0) {
      now.rawOffset = static_cast<std::uint32_t>(file.size());
      file.insert(file.end(), oldAt(was.rawOffset),
                  oldAt(std::uint64_t{was.rawOffset} + was.rawSize));
    }
    nextAddress = alignUp(nextAddress + now.span(), sectionAlignment);
  }
  if (nextAddress > 0xFFFFFFFFu || file.size() > 0x7FFFFFFFu) {
    throw ArgumentError(u"the program would exceed 2 GB");
  }

  // Bytes appended to the program, except the signature, come along.
  std::uint64_t appendedStart = file.size();
  std::uint64_t signatureStart = certificate ? certificateDirectory.address : old.size();
  std::uint64_t signatureEnd =
      certificate ? signatureStart + certificateDirectory.size : old.size();
  file.insert(file.end(), oldAt(oldEnd), oldAt(signatureStart));
  file.insert(file.end(), oldAt(signatureEnd), old.end());

  // The headers.
  std::uint8_t* fileHeader = file.data() + image.fileHeaderOffset();
  std::uint32_t symbols = peRead32(fileHeader + kPeSymbolTableField);
  if (symbols != 0) {
    if (symbols < oldEnd) throw FormatError(u"the symbol table lies inside the sections");
    peWrite32(fileHeader + kPeSymbolTableField,
              static_cast<std::uint32_t>(symbols - oldEnd + appendedStart));
  }
  for (std::size_t i = index; i < placed.size(); ++i) {
    std::uint8_t* entry = file.data() + image.sectionTableOffset() + i * kPeSectionEntrySize;
    peWrite32(entry + 8, placed[i].virtualSize);
    peWrite32(entry + 12, placed[i].virtualAddress);
    peWrite32(entry + 16, placed[i].rawSize);
    peWrite32(entry + 20, placed[i].rawOffset);
  }
  std::uint8_t* optional = file.data() + image.optionalHeaderOffset();
  if (resourceSection.characteristics & kPeSectionInitializedData) {
    std::uint32_t initialized = peRead32(optional + kPeInitializedDataField);
    peWrite32(optional + kPeInitializedDataField,
              initialized - resourceSection.rawSize + resourcesPlaced.rawSize);
  }
  std::uint64_t imageEnd = 0;
  for (const PeSection& section : placed) {
    imageEnd = std::max(imageEnd, alignUp(std::uint64_t{section.virtualAddress} + section.span(),
                                          sectionAlignment));
  }
  peWrite32(optional + kPeImageSizeField, static_cast<std::uint32_t>(imageEnd));
  std::uint8_t* resourceEntry = file.data() + image.dataDirectoryOffset(kPeResourceDirectory);
  peWrite32(resourceEntry + 4, static_cast<std::uint32_t>(tree.size()));
  if (relocations.size != 0 && relocationShift != 0) {
    std::uint8_t* relocationEntry =
        file.data() + image.dataDirectoryOffset(kPeBaseRelocationDirectory);
    peWrite32(relocationEntry, static_cast<std::uint32_t>(relocations.address + relocationShift));
  }
  if (image.dataDirectoryCount() > kPeCertificateDirectory) {
    std::uint8_t* certificateEntry =
        file.data() + image.dataDirectoryOffset(kPeCertificateDirectory);
    peWrite32(certificateEntry, 0);
    peWrite32(certificateEntry + 4, 0);
  }
  std::uint32_t checksumOffset = image.optionalHeaderOffset() + kPeChecksumField;
  peWrite32(file.data() + checksumOffset, peChecksum(file, checksumOffset));
  return file;
}

}  // namespace quil::pe
