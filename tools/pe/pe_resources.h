// The resources of a Windows program file: the three-level tree of the resource section (type,
// name, language) read into a flat list, and a list written back as a resource section. The
// build engineers' tools read an installer's resources with it and put new ones into a copy.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "support/quil_buffer.h"
#include "tools/pe/pe_image.h"

namespace quil::pe {

// Resource types (RT_ICON, RT_RCDATA, RT_GROUP_ICON and RT_MANIFEST of winuser.h).
inline constexpr std::uint16_t kResourceIcon = 3;
inline constexpr std::uint16_t kResourceRcData = 10;
inline constexpr std::uint16_t kResourceGroupIcon = 14;
inline constexpr std::uint16_t kResourceManifest = 24;

// A resource's type or name: a number, or a name.
struct PeResourceKey {
  bool named = false;
  std::uint16_t id = 0;  // when not named
  std::u16string name;   // when named

  static PeResourceKey number(std::uint16_t id) { return PeResourceKey{false, id, {}}; }
  static PeResourceKey text(std::u16string name) { return PeResourceKey{true, 0, std::move(name)}; }
  // The order of a directory: names first (by their UTF-16 code units), then numbers.
  friend std::strong_ordering operator<=>(const PeResourceKey& a, const PeResourceKey& b);
  friend bool operator==(const PeResourceKey& a, const PeResourceKey& b) = default;
  // "10700", or the name in quotes.
  std::u16string describe() const;
};

struct PeResource {
  PeResourceKey type;
  PeResourceKey name;
  std::uint16_t language = 0;
  std::uint32_t codePage = 0;
  Bytes data;
  // Where the data lies in the program file it was read from (0 for a resource made anew).
  std::uint32_t fileOffset = 0;
};

// Every resource of the image in tree order, each with the file offset of its data; none when it
// has no resource directory. A tree
// that leaves its section, refers to one directory twice, is deeper or shallower than three
// levels or holds one key twice in a directory is a FormatError.
std::vector<PeResource> readResources(const PeImage& image);

// The resource section for `resources` when it is placed at `sectionAddress`: the directories
// in tree order, then the data entries, the names and the data, each datum 8-byte aligned.
// Two resources with the same type, name and language are an ArgumentError.
Bytes writeResourceSection(std::vector<PeResource> resources, std::uint32_t sectionAddress);

// The resource of that type, name and language, or null.
const PeResource* findResource(const std::vector<PeResource>& resources, const PeResourceKey& type,
                               const PeResourceKey& name, std::uint16_t language);

}  // namespace quil::pe
