#include "tools/pe/pe_image.h"

#include <algorithm>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/hex_text.h"

namespace quil::pe {
namespace {

constexpr std::uint32_t kDosHeaderSize = 64;
constexpr std::uint32_t kDosNewHeaderField = 60;
constexpr std::uint32_t kFileHeaderSize = 20;
constexpr std::uint16_t kPe32Magic = 0x010B;
constexpr std::uint16_t kPe32PlusMagic = 0x020B;
constexpr std::uint32_t kMaxSections = 96;
constexpr std::uint32_t kMaxDataDirectories = 16;

std::u16string number(std::uint64_t value) { return decimalText(static_cast<std::int64_t>(value)); }

bool isPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

PeImage::PeImage(Bytes file) : file_(std::move(file)) {
  const std::uint64_t length = file_.size();
  const std::uint8_t* data = file_.data();
  auto need = [&](std::uint64_t offset, std::uint64_t size, std::u16string_view what) {
    if (offset + size > length) {
      throw FormatError(u"truncated: " + std::u16string(what) + u" needs bytes up to " +
                        number(offset + size) + u", the file has " + number(length));
    }
  };
  if (length < 2 || data[0] != 'M' || data[1] != 'Z') {
    throw FormatError(u"not a Windows program: no \"MZ\" at the start");
  }
  need(0, kDosHeaderSize, u"the DOS header");
  fileHeader_ = peRead32(data + kDosNewHeaderField);
  need(fileHeader_, 4, u"the PE signature");
  if (data[fileHeader_] != 'P' || data[fileHeader_ + 1] != 'E' || data[fileHeader_ + 2] != 0 ||
      data[fileHeader_ + 3] != 0) {
    throw FormatError(u"not a Windows program: no \"PE\" signature at " + prefixedHex(fileHeader_));
  }
  fileHeader_ += 4;
  need(fileHeader_, kFileHeaderSize, u"the file header");
  const std::uint8_t* header = data + fileHeader_;
  machine_ = peRead16(header);
  std::uint32_t sectionCount = peRead16(header + 2);
  std::uint32_t optionalSize = peRead16(header + 16);
  optionalHeader_ = fileHeader_ + kFileHeaderSize;
  need(optionalHeader_, 2, u"the optional header");
  std::uint16_t magic = peRead16(data + optionalHeader_);
  if (magic == kPe32PlusMagic) {
    throw FormatError(u"not a 32-bit Windows program: the optional header is PE32+ (64-bit)");
  }
  if (magic != kPe32Magic) {
    throw FormatError(u"not a Windows program: unknown optional header magic " +
                      prefixedHex(magic));
  }
  if (optionalSize < kPeDataDirectoriesField) {
    throw FormatError(u"the optional header is too short: " + number(optionalSize) + u" bytes");
  }
  need(optionalHeader_, optionalSize, u"the optional header");
  const std::uint8_t* optional = data + optionalHeader_;
  sectionAlignment_ = peRead32(optional + 32);
  fileAlignment_ = peRead32(optional + 36);
  std::uint32_t headersSize = peRead32(optional + 60);
  subsystem_ = peRead16(optional + 68);
  directoryCount_ = peRead32(optional + 92);
  if (!isPowerOfTwo(fileAlignment_) || !isPowerOfTwo(sectionAlignment_) ||
      fileAlignment_ > sectionAlignment_) {
    throw FormatError(u"bad alignments: file " + prefixedHex(fileAlignment_) + u", sections " +
                      prefixedHex(sectionAlignment_));
  }
  if (directoryCount_ > kMaxDataDirectories ||
      kPeDataDirectoriesField + 8 * directoryCount_ > optionalSize) {
    throw FormatError(u"the optional header cannot hold its " + number(directoryCount_) +
                      u" data directories");
  }
  if (sectionCount > kMaxSections) {
    throw FormatError(u"too many sections: " + number(sectionCount));
  }
  sectionTable_ = optionalHeader_ + optionalSize;
  std::uint64_t tableEnd = sectionTable_ + std::uint64_t{kPeSectionEntrySize} * sectionCount;
  need(sectionTable_, tableEnd - sectionTable_, u"the section table");
  if (tableEnd > headersSize) {
    throw FormatError(u"the section table ends at " + number(tableEnd) +
                      u", after the headers' size " + number(headersSize));
  }

  std::uint64_t previousEnd = 0;
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    const std::uint8_t* entry = data + sectionTable_ + std::size_t{i} * kPeSectionEntrySize;
    PeSection section;
    for (int c = 0; c < 8 && entry[c] != 0; ++c) section.name += static_cast<char>(entry[c]);
    section.virtualSize = peRead32(entry + 8);
    section.virtualAddress = peRead32(entry + 12);
    section.rawSize = peRead32(entry + 16);
    section.rawOffset = peRead32(entry + 20);
    section.characteristics = peRead32(entry + 36);
    if (section.rawSize != 0) {
      need(section.rawOffset, section.rawSize, section.describe() + u"'s data");
      if (section.rawOffset < headersSize) {
        throw FormatError(section.describe() + u"'s data lies inside the headers");
      }
    }
    if (section.virtualAddress < previousEnd || section.virtualAddress < headersSize) {
      throw FormatError(section.describe() + u" at " + prefixedHex(section.virtualAddress) +
                        u" overlaps the headers or the section before it");
    }
    std::uint64_t span = section.span();
    previousEnd = (section.virtualAddress + span + sectionAlignment_ - 1) &
                  ~std::uint64_t{sectionAlignment_ - 1};
    if (previousEnd > 0xFFFFFFFFu) throw FormatError(section.describe() + u" ends beyond 4 GB");
    sections_.push_back(std::move(section));
  }
  // No byte of the file belongs to two sections: a section whose data lies on another's would
  // read as both.
  std::vector<const PeSection*> byOffset;
  for (const PeSection& section : sections_) {
    if (section.rawSize != 0) byOffset.push_back(&section);
  }
  std::stable_sort(byOffset.begin(), byOffset.end(), [](const PeSection* a, const PeSection* b) {
    return a->rawOffset < b->rawOffset;
  });
  auto fileRange = [](std::uint64_t start, std::uint64_t size) {
    return prefixedHex(start) + u" to " + prefixedHex(start + size);
  };
  for (std::size_t i = 1; i < byOffset.size(); ++i) {
    const PeSection& before = *byOffset[i - 1];
    const PeSection& section = *byOffset[i];
    if (std::uint64_t{before.rawOffset} + before.rawSize > section.rawOffset) {
      throw FormatError(section.describe() + u"'s file data (" +
                        fileRange(section.rawOffset, section.rawSize) + u") overlaps " +
                        before.describe() + u"'s (" + fileRange(before.rawOffset, before.rawSize) +
                        u")");
    }
  }

  PeDataDirectory signature = dataDirectory(kPeCertificateDirectory);
  if (signature.size != 0) {
    need(signature.address, signature.size, u"the certificate table");
    if (signature.size < 8) throw FormatError(u"the certificate table has no room for its header");
    for (const PeSection& section : sections_) {
      if (section.rawSize != 0 &&
          signature.address < std::uint64_t{section.rawOffset} + section.rawSize &&
          section.rawOffset < std::uint64_t{signature.address} + signature.size) {
        throw FormatError(u"the certificate table (" +
                          fileRange(signature.address, signature.size) + u") overlaps " +
                          section.describe() + u"'s file data (" +
                          fileRange(section.rawOffset, section.rawSize) + u")");
      }
    }
    PeCertificate certificate;
    certificate.offset = signature.address;
    certificate.length = peRead32(data + signature.address);
    certificate.revision = peRead16(data + signature.address + 4);
    certificate.type = peRead16(data + signature.address + 6);
    if (certificate.length < 8 || certificate.length > signature.size) {
      throw FormatError(u"the certificate table's entry has the bad length " +
                        number(certificate.length));
    }
    certificate_ = certificate;
  }
}

PeDataDirectory PeImage::dataDirectory(std::uint32_t index) const {
  if (index >= directoryCount_) return {};
  const std::uint8_t* entry = file_.data() + dataDirectoryOffset(index);
  return PeDataDirectory{peRead32(entry), peRead32(entry + 4)};
}

std::uint32_t PeImage::dataDirectoryOffset(std::uint32_t index) const {
  return optionalHeader_ + kPeDataDirectoriesField + 8 * index;
}

std::optional<std::size_t> PeImage::sectionAt(std::uint32_t address) const {
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const PeSection& section = sections_[i];
    if (address >= section.virtualAddress && address - section.virtualAddress < section.span()) {
      return i;
    }
  }
  return std::nullopt;
}

const std::uint8_t* PeImage::at(std::uint32_t address, std::uint32_t size,
                                std::u16string_view what) const {
  for (const PeSection& section : sections_) {
    if (address < section.virtualAddress) continue;
    // Empty data may also sit at the very end of a section.
    std::uint64_t inside = address - section.virtualAddress;
    std::uint64_t limit = std::min(section.rawSize, section.span());
    if (inside + size <= limit && (inside < limit || size == 0)) {
      return size == 0 ? file_.data() : file_.data() + section.rawOffset + inside;
    }
  }
  throw FormatError(std::u16string(what) + u" (" + number(size) + u" bytes at " +
                    prefixedHex(address) + u") lies outside the file data of the sections");
}

std::uint32_t PeImage::endOfSections() const {
  std::uint32_t end = 0;
  for (const PeSection& section : sections_) {
    if (section.rawSize != 0) end = std::max(end, section.rawOffset + section.rawSize);
  }
  if (end == 0) end = peRead32(file_.data() + optionalHeader_ + 60);
  return end;
}

std::uint32_t peChecksum(const Bytes& file, std::uint32_t checksumOffset) {
  auto byte = [&](std::size_t i) -> std::uint32_t {
    if (i >= file.size() || (i >= checksumOffset && i - checksumOffset < 4)) return 0;
    return file[i];
  };
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < file.size(); i += 2) {
    sum += byte(i) | (byte(i + 1) << 8);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + file.size());
}

}  // namespace quil::pe
