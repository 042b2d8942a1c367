// A 32-bit Windows program file (PE32) read on any platform: the headers, the section table, the
// data directories and the certificate table that a signature appends. The build engineers'
// tools look inside an installer with it and rewrite its resources; nothing here loads or runs
// the program. Every inconsistency is a FormatError that says what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/quil_buffer.h"

namespace quil::pe {

// The image format's values, read and written without Windows headers; their names in winnt.h
// stand beside them. Indices into the data directories:
inline constexpr std::uint32_t kPeResourceDirectory = 2;        // IMAGE_DIRECTORY_ENTRY_RESOURCE
inline constexpr std::uint32_t kPeCertificateDirectory = 4;     // IMAGE_DIRECTORY_ENTRY_SECURITY
inline constexpr std::uint32_t kPeBaseRelocationDirectory = 5;  // IMAGE_DIRECTORY_ENTRY_BASERELOC

inline constexpr std::uint16_t kPeMachineI386 = 0x014C;  // IMAGE_FILE_MACHINE_I386
inline constexpr std::uint16_t kPeSubsystemGui = 2;      // IMAGE_SUBSYSTEM_WINDOWS_GUI
inline constexpr std::uint16_t kPeSubsystemConsole = 3;  // IMAGE_SUBSYSTEM_WINDOWS_CUI

// Section flags that matter to the resource rewrite: IMAGE_SCN_CNT_CODE,
// IMAGE_SCN_CNT_INITIALIZED_DATA, IMAGE_SCN_MEM_EXECUTE and IMAGE_SCN_MEM_WRITE.
inline constexpr std::uint32_t kPeSectionCode = 0x00000020;
inline constexpr std::uint32_t kPeSectionInitializedData = 0x00000040;
inline constexpr std::uint32_t kPeSectionExecute = 0x20000000;
inline constexpr std::uint32_t kPeSectionWrite = 0x80000000;

// Offsets of the fields the rewrite changes, from the start of the optional header (PE32).
inline constexpr std::uint32_t kPeInitializedDataField = 8;
inline constexpr std::uint32_t kPeImageSizeField = 56;
inline constexpr std::uint32_t kPeChecksumField = 64;
inline constexpr std::uint32_t kPeDataDirectoriesField = 96;
// From the start of the file header: where the COFF symbol table lies, if anywhere.
inline constexpr std::uint32_t kPeSymbolTableField = 8;
inline constexpr std::uint32_t kPeSectionEntrySize = 40;

struct PeSection {
  std::string name;  // up to 8 bytes as stored, without the zeros that pad it
  std::uint32_t virtualSize = 0;
  std::uint32_t virtualAddress = 0;
  std::uint32_t rawSize = 0;    // bytes of file data, a multiple of the file alignment
  std::uint32_t rawOffset = 0;  // where the file data starts
  std::uint32_t characteristics = 0;

  // Bytes the section occupies in memory before alignment.
  std::uint32_t span() const { return virtualSize != 0 ? virtualSize : rawSize; }
  // "section \".rsrc\"", for messages.
  std::u16string describe() const {
    return u"section \"" + std::u16string(name.begin(), name.end()) + u"\"";
  }
};

struct PeDataDirectory {
  std::uint32_t address = 0;  // an address in memory; for the certificate table a file offset
  std::uint32_t size = 0;
};

// The certificate table a signature appends (WIN_CERTIFICATE).
struct PeCertificate {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::uint16_t revision = 0;
  std::uint16_t type = 0;  // 2: PKCS #7 signed data (Authenticode)
};

class PeImage {
 public:
  // Reads and checks: the DOS header and its pointer to "PE\0\0", a PE32 optional header with
  // power-of-two alignments, a section table inside the headers, sections in ascending address
  // order that do not overlap, every section's file data inside the file and on no other
  // section's, and a certificate table inside the file and on no section's data.
  explicit PeImage(Bytes file);

  const Bytes& bytes() const { return file_; }
  std::uint16_t machine() const { return machine_; }
  std::uint16_t subsystem() const { return subsystem_; }
  std::uint32_t fileAlignment() const { return fileAlignment_; }
  std::uint32_t sectionAlignment() const { return sectionAlignment_; }
  std::uint32_t fileHeaderOffset() const { return fileHeader_; }
  std::uint32_t optionalHeaderOffset() const { return optionalHeader_; }
  std::uint32_t sectionTableOffset() const { return sectionTable_; }
  const std::vector<PeSection>& sections() const { return sections_; }

  // The directory, or zeros when the header has fewer directories.
  PeDataDirectory dataDirectory(std::uint32_t index) const;
  std::uint32_t dataDirectoryCount() const { return directoryCount_; }
  // File offset of the directory's entry in the optional header.
  std::uint32_t dataDirectoryOffset(std::uint32_t index) const;

  // Index of the section whose memory holds `address`, or none.
  std::optional<std::size_t> sectionAt(std::uint32_t address) const;
  // The `size` bytes at `address`; they must lie in one section's file data (FormatError
  // otherwise, naming `what`).
  const std::uint8_t* at(std::uint32_t address, std::uint32_t size, std::u16string_view what) const;
  // The end of the last section's file data: where bytes appended to the program start.
  std::uint32_t endOfSections() const;

  std::optional<PeCertificate> certificate() const { return certificate_; }

 private:
  Bytes file_;
  std::uint16_t machine_ = 0;
  std::uint16_t subsystem_ = 0;
  std::uint32_t fileAlignment_ = 0;
  std::uint32_t sectionAlignment_ = 0;
  std::uint32_t fileHeader_ = 0;
  std::uint32_t optionalHeader_ = 0;
  std::uint32_t sectionTable_ = 0;
  std::uint32_t directoryCount_ = 0;
  std::vector<PeSection> sections_;
  std::optional<PeCertificate> certificate_;
};

// The image checksum of the optional header: the file summed as 16-bit little-endian words with
// end-around carry, the checksum field counted as zero, plus the file's length.
std::uint32_t peChecksum(const Bytes& file, std::uint32_t checksumOffset);

// Little-endian fields of PE files. `at` must have `width` bytes.
inline std::uint16_t peRead16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t peRead32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
inline void peWrite16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void peWrite32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace quil::pe
