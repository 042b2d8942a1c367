// A small PE32 program made in memory for the tests of the PE reader and the resource rewrite:
// a code section, the resource section and the base relocations, laid out as the linker does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pe/pe_image.h"
#include "tools/pe/pe_resources.h"

namespace quil::pe::test {

struct PeFixture {
  std::uint32_t fileAlignment = 0x200;
  std::uint32_t sectionAlignment = 0x1000;
  std::vector<pe::PeResource> resources;
  bool relocations = true;
  // A section placed behind the resources (and the relocations), such as a linker could add.
  bool sectionBehindResources = false;
  Bytes appended;  // bytes after the last section, such as a signature or a symbol table

  static constexpr std::uint32_t kTextAddress = 0x1000;
  static constexpr std::uint32_t kResourceAddress = 0x2000;

  static std::uint32_t alignUp(std::uint32_t value, std::uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
  }

  struct Section {
    std::string name;
    std::uint32_t address;
    Bytes data;  // its file data before padding
    std::uint32_t characteristics;
  };

  // The relocation block of the code page: two 32-bit fixups and one padding entry.
  static Bytes relocationBlock(std::uint32_t page) {
    Bytes block(12, 0);
    pe::peWrite32(block.data(), page);
    pe::peWrite32(block.data() + 4, 12);
    pe::peWrite16(block.data() + 8, 0x3010);
    pe::peWrite16(block.data() + 10, 0x3020);
    return block;
  }

  Bytes build() const {
    std::vector<Section> sections;
    Bytes code(0x40, 0x90);
    code.back() = 0xC3;
    sections.push_back({".text", kTextAddress, code, 0x60000020});
    Bytes tree = writeResourceSection(resources, kResourceAddress);
    sections.push_back({".rsrc", kResourceAddress, tree, 0xC0000040});
    std::uint32_t next =
        alignUp(kResourceAddress + static_cast<std::uint32_t>(tree.size()), sectionAlignment);
    std::uint32_t relocationAddress = 0;
    if (relocations) {
      relocationAddress = next;
      sections.push_back({".reloc", next, relocationBlock(kTextAddress), 0x42000040});
      next += sectionAlignment;
    }
    if (sectionBehindResources) sections.push_back({".late", next, Bytes(16, 7), 0xC0000040});

    const std::uint32_t peOffset = 0x80;
    const std::uint32_t optional = peOffset + 24;
    const std::uint32_t table = optional + 224;
    const std::uint32_t headers =
        alignUp(table + 40 * static_cast<std::uint32_t>(sections.size()), fileAlignment);
    Bytes file(headers, 0);
    file[0] = 'M';
    file[1] = 'Z';
    pe::peWrite32(file.data() + 60, peOffset);
    file[peOffset] = 'P';
    file[peOffset + 1] = 'E';
    std::uint8_t* header = file.data() + peOffset + 4;
    peWrite16(header, kPeMachineI386);
    pe::peWrite16(header + 2, static_cast<std::uint16_t>(sections.size()));
    pe::peWrite16(header + 16, 224);
    pe::peWrite16(header + 18, 0x0102);
    std::uint8_t* o = file.data() + optional;
    pe::peWrite16(o, 0x010B);
    pe::peWrite32(o + 16, kTextAddress);
    pe::peWrite32(o + 28, 0x400000);
    pe::peWrite32(o + 32, sectionAlignment);
    pe::peWrite32(o + 36, fileAlignment);
    pe::peWrite16(o + 40, 4);
    pe::peWrite16(o + 48, 4);
    pe::peWrite32(o + 60, headers);
    peWrite16(o + 68, kPeSubsystemGui);
    pe::peWrite32(o + 72, 0x100000);
    pe::peWrite32(o + 76, 0x1000);
    pe::peWrite32(o + 92, 16);

    std::uint32_t imageEnd = 0, initialized = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
      const Section& s = sections[i];
      std::uint32_t rawSize = alignUp(static_cast<std::uint32_t>(s.data.size()), fileAlignment);
      auto rawOffset = static_cast<std::uint32_t>(file.size());
      file.insert(file.end(), s.data.begin(), s.data.end());
      file.resize(rawOffset + rawSize, 0);
      std::uint8_t* entry = file.data() + table + 40 * i;
      for (std::size_t c = 0; c < s.name.size(); ++c)
        entry[c] = static_cast<std::uint8_t>(s.name[c]);
      pe::peWrite32(entry + 8, static_cast<std::uint32_t>(s.data.size()));
      pe::peWrite32(entry + 12, s.address);
      pe::peWrite32(entry + 16, rawSize);
      pe::peWrite32(entry + 20, rawOffset);
      pe::peWrite32(entry + 36, s.characteristics);
      imageEnd = alignUp(s.address + static_cast<std::uint32_t>(s.data.size()), sectionAlignment);
      if (s.characteristics & pe::kPeSectionInitializedData) initialized += rawSize;
    }
    o = file.data() + optional;
    pe::peWrite32(o + 8, initialized);
    peWrite32(o + kPeImageSizeField, imageEnd);
    std::uint8_t* directories = o + 96;  // 8 bytes each: address and size
    peWrite32(directories + std::size_t{8} * kPeResourceDirectory, kResourceAddress);
    peWrite32(directories + std::size_t{8} * kPeResourceDirectory + 4,
              static_cast<std::uint32_t>(tree.size()));
    if (relocations) {
      peWrite32(directories + std::size_t{8} * kPeBaseRelocationDirectory, relocationAddress);
      peWrite32(directories + std::size_t{8} * kPeBaseRelocationDirectory + 4, 12);
    }
    file.insert(file.end(), appended.begin(), appended.end());
    peWrite32(file.data() + optional + kPeChecksumField,
              peChecksum(file, optional + kPeChecksumField));
    return file;
  }

  // Appends a WIN_CERTIFICATE of `size` bytes (a multiple of 8) and points the certificate
  // directory at it, as a signing tool does.
  static Bytes withSignature(Bytes file, std::uint32_t size) {
    std::uint32_t offset = alignUp(static_cast<std::uint32_t>(file.size()), 8);
    file.resize(offset + size, 0);
    pe::peWrite32(file.data() + offset, size);
    pe::peWrite16(file.data() + offset + 4, 0x0200);
    pe::peWrite16(file.data() + offset + 6, 2);
    std::uint32_t directory =
        pe::peRead32(file.data() + 60) + 24 + 96 + 8 * pe::kPeCertificateDirectory;
    pe::peWrite32(file.data() + directory, offset);
    pe::peWrite32(file.data() + directory + 4, size);
    return file;
  }
};

inline pe::PeResource resource(std::uint16_t type, std::uint16_t name, std::uint16_t language,
                               std::string data) {
  return PeResource{PeResourceKey::number(type), PeResourceKey::number(name), language, 0,
                    Bytes(data.begin(), data.end())};
}

}  // namespace quil::pe::test
