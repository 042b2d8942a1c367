#include "tools/pe/pe_resources.h"

#include <algorithm>
#include <set>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/hex_text.h"

namespace quil::pe {
namespace {

constexpr std::uint32_t kDirectorySize = 16;
constexpr std::uint32_t kEntrySize = 8;
constexpr std::uint32_t kDataEntrySize = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint32_t kDataAlignment = 8;

// Reads the tree of one resource section; offsets are counted from the tree's start.
class TreeReader {
 public:
  TreeReader(const PeImage& image, std::uint32_t address) : image_(image) {
    std::size_t index = *image.sectionAt(address);
    const PeSection& section = image.sections()[index];
    std::uint32_t inside = address - section.virtualAddress;
    std::uint32_t limit = std::min(section.rawSize, section.span());
    if (inside >= limit) {
      throw FormatError(u"the resource directory at " + prefixedHex(address) +
                        u" has no file data");
    }
    tree_ = image.bytes().data() + section.rawOffset + inside;
    size_ = limit - inside;
  }

  std::vector<PeResource> read() {
    std::vector<PeResource> resources;
    PeResource resource;
    readDirectory(0, 0, resource, resources);
    return resources;
  }

 private:
  const std::uint8_t* bytes(std::uint32_t offset, std::uint32_t count, std::u16string_view what) {
    if (offset > size_ || count > size_ - offset) {
      throw FormatError(std::u16string(what) + u" at " + prefixedHex(offset) +
                        u" lies outside the resource section");
    }
    return tree_ + offset;
  }

  PeResourceKey key(std::uint32_t field) {
    if ((field & kHighBit) == 0) {
      if (field > 0xFFFF)
        throw FormatError(u"a resource number above 65535: " + prefixedHex(field));
      return PeResourceKey::number(static_cast<std::uint16_t>(field));
    }
    std::uint32_t offset = field & ~kHighBit;
    std::uint16_t length = peRead16(bytes(offset, 2, u"a resource name"));
    const std::uint8_t* text = bytes(offset + 2, 2u * length, u"a resource name");
    std::u16string name;
    for (std::uint16_t i = 0; i < length; ++i)
      name += static_cast<char16_t>(peRead16(text + std::size_t{2} * i));
    return PeResourceKey::text(std::move(name));
  }

  // level 0: types, 1: names, 2: languages (whose entries are data).
  void readDirectory(std::uint32_t offset, int level, PeResource& path,
                     std::vector<PeResource>& out) {
    if (!directories_.insert(offset).second) {
      throw FormatError(u"the resource directory at " + prefixedHex(offset) +
                        u" is referred to twice");
    }
    const std::uint8_t* header = bytes(offset, kDirectorySize, u"a resource directory");
    std::uint32_t count = std::uint32_t{peRead16(header + 12)} + peRead16(header + 14);
    const std::uint8_t* entries =
        bytes(offset + kDirectorySize, count * kEntrySize, u"a resource directory's entries");
    std::set<PeResourceKey> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* entry = entries + std::size_t{i} * kEntrySize;
      PeResourceKey entryKey = key(peRead32(entry));
      if (!seen.insert(entryKey).second) {
        throw FormatError(u"the resource key " + entryKey.describe() +
                          u" appears twice in one directory");
      }
      std::uint32_t target = peRead32(entry + 4);
      bool isDirectory = (target & kHighBit) != 0;
      if (isDirectory != (level < 2)) {
        throw FormatError(u"the resource tree is not three levels deep at " + prefixedHex(offset));
      }
      if (level == 0) path.type = entryKey;
      if (level == 1) path.name = entryKey;
      if (level < 2) {
        readDirectory(target & ~kHighBit, level + 1, path, out);
        continue;
      }
      if (entryKey.named) throw FormatError(u"a resource language is a name, not a number");
      out.push_back(readData(target, path, entryKey.id));
    }
  }

  PeResource readData(std::uint32_t offset, const PeResource& path, std::uint16_t language) {
    if (!dataEntries_.insert(offset).second) {
      throw FormatError(u"the resource data entry at " + prefixedHex(offset) +
                        u" is referred to twice");
    }
    const std::uint8_t* entry = bytes(offset, kDataEntrySize, u"a resource data entry");
    std::uint32_t address = peRead32(entry), size = peRead32(entry + 4);
    std::u16string what = u"the data of resource " + path.type.describe() + u"/" +
                          path.name.describe() + u"/" + decimalText(language);
    PeResource resource{path.type, path.name, language, peRead32(entry + 8), {}};
    const std::uint8_t* data = image_.at(address, size, what);
    resource.data.assign(data, data + size);
    if (size != 0) resource.fileOffset = static_cast<std::uint32_t>(data - image_.bytes().data());
    return resource;
  }

  const PeImage& image_;
  const std::uint8_t* tree_ = nullptr;
  std::uint32_t size_ = 0;
  std::set<std::uint32_t> directories_, dataEntries_;
};

std::uint32_t alignUp(std::uint64_t value, std::uint32_t alignment) {
  std::uint64_t aligned = (value + alignment - 1) / alignment * alignment;
  if (aligned > 0x7FFFFFFFu) throw ArgumentError(u"the resources exceed 2 GB");
  return static_cast<std::uint32_t>(aligned);
}

struct NameNode {
  PeResourceKey key;
  std::vector<std::size_t> resources;  // indices, one per language
};
struct TypeNode {
  PeResourceKey key;
  std::vector<NameNode> names;
};

void writeDirectoryHeader(std::uint8_t* at, std::size_t named, std::size_t numbered) {
  peWrite16(at + 12, static_cast<std::uint16_t>(named));
  peWrite16(at + 14, static_cast<std::uint16_t>(numbered));
}

}  // namespace

std::strong_ordering operator<=>(const PeResourceKey& a, const PeResourceKey& b) {
  if (a.named != b.named)
    return a.named ? std::strong_ordering::less : std::strong_ordering::greater;
  if (a.named) return a.name <=> b.name;
  return a.id <=> b.id;
}

std::u16string PeResourceKey::describe() const {
  return named ? u"\"" + name + u"\"" : decimalText(id);
}

std::vector<PeResource> readResources(const PeImage& image) {
  PeDataDirectory directory = image.dataDirectory(kPeResourceDirectory);
  if (directory.address == 0 && directory.size == 0) return {};
  if (!image.sectionAt(directory.address)) {
    throw FormatError(u"the resource directory at " + prefixedHex(directory.address) +
                      u" lies in no section");
  }
  return TreeReader(image, directory.address).read();
}

Bytes writeResourceSection(std::vector<PeResource> resources, std::uint32_t sectionAddress) {
  std::stable_sort(resources.begin(), resources.end(),
                   [](const PeResource& a, const PeResource& b) {
                     if (a.type != b.type) return a.type < b.type;
                     if (a.name != b.name) return a.name < b.name;
                     return a.language < b.language;
                   });
  std::vector<TypeNode> types;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const PeResource& r = resources[i];
    if (types.empty() || types.back().key != r.type) types.push_back({r.type, {}});
    std::vector<NameNode>& names = types.back().names;
    if (names.empty() || names.back().key != r.name) names.push_back({r.name, {}});
    std::vector<std::size_t>& languages = names.back().resources;
    if (!languages.empty() && resources[languages.back()].language == r.language) {
      throw ArgumentError(u"the resource " + r.type.describe() + u"/" + r.name.describe() + u"/" +
                          decimalText(r.language) + u" is given twice");
    }
    languages.push_back(i);
  }

  // Layout: the directories level by level, the data entries, the names, the data.
  auto directorySize = [](std::size_t entries) {
    return kDirectorySize + kEntrySize * static_cast<std::uint64_t>(entries);
  };
  std::uint64_t end = directorySize(types.size());
  std::vector<std::uint32_t> typeDirectories, nameDirectories;
  for (const TypeNode& type : types) {
    typeDirectories.push_back(static_cast<std::uint32_t>(end));
    end += directorySize(type.names.size());
  }
  for (const TypeNode& type : types) {
    for (const NameNode& name : type.names) {
      nameDirectories.push_back(static_cast<std::uint32_t>(end));
      end += directorySize(name.resources.size());
    }
  }
  std::uint32_t dataEntries = alignUp(end, 4);
  end = dataEntries + std::uint64_t{kDataEntrySize} * resources.size();
  std::vector<std::uint32_t> keyStrings;  // per named key, in the order they are written below
  auto placeName = [&](const PeResourceKey& key) {
    if (!key.named) return;
    if (key.name.size() > 0xFFFF) throw ArgumentError(u"a resource name is too long");
    keyStrings.push_back(static_cast<std::uint32_t>(end));
    end += 2 + 2 * key.name.size();
  };
  for (const TypeNode& type : types) {
    placeName(type.key);
    for (const NameNode& name : type.names) placeName(name.key);
  }
  std::vector<std::uint32_t> dataOffsets;
  for (const PeResource& resource : resources) {
    end = alignUp(end, kDataAlignment);
    dataOffsets.push_back(static_cast<std::uint32_t>(end));
    end += resource.data.size();
  }
  end = alignUp(end, kDataAlignment);
  if (std::uint64_t{sectionAddress} + end > 0xFFFFFFFFu) {
    throw ArgumentError(u"the resources do not fit below 4 GB");
  }

  Bytes section(end, 0);
  std::uint8_t* out = section.data();
  std::size_t nextString = 0;
  auto entryKey = [&](const PeResourceKey& key) -> std::uint32_t {
    if (!key.named) return key.id;
    std::uint32_t offset = keyStrings[nextString++];
    peWrite16(out + offset, static_cast<std::uint16_t>(key.name.size()));
    for (std::size_t c = 0; c < key.name.size(); ++c) {
      peWrite16(out + offset + 2 + 2 * c, static_cast<std::uint16_t>(key.name[c]));
    }
    return kHighBit | offset;
  };
  auto namedCount = [](const auto& nodes) {
    return static_cast<std::size_t>(
        std::count_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.key.named; }));
  };

  writeDirectoryHeader(out, namedCount(types), types.size() - namedCount(types));
  std::size_t nameIndex = 0;
  for (std::size_t t = 0; t < types.size(); ++t) {
    std::uint8_t* typeEntry = out + kDirectorySize + t * kEntrySize;
    peWrite32(typeEntry, entryKey(types[t].key));
    peWrite32(typeEntry + 4, kHighBit | typeDirectories[t]);
    const std::vector<NameNode>& names = types[t].names;
    std::uint8_t* nameDirectory = out + typeDirectories[t];
    writeDirectoryHeader(nameDirectory, namedCount(names), names.size() - namedCount(names));
    for (std::size_t n = 0; n < names.size(); ++n, ++nameIndex) {
      std::uint8_t* nameEntry = nameDirectory + kDirectorySize + n * kEntrySize;
      peWrite32(nameEntry, entryKey(names[n].key));
      peWrite32(nameEntry + 4, kHighBit | nameDirectories[nameIndex]);
      std::uint8_t* languageDirectory = out + nameDirectories[nameIndex];
      writeDirectoryHeader(languageDirectory, 0, names[n].resources.size());
      for (std::size_t l = 0; l < names[n].resources.size(); ++l) {
        std::size_t index = names[n].resources[l];
        const PeResource& resource = resources[index];
        std::uint32_t dataEntry = dataEntries + static_cast<std::uint32_t>(index) * kDataEntrySize;
        std::uint8_t* languageEntry = languageDirectory + kDirectorySize + l * kEntrySize;
        peWrite32(languageEntry, resource.language);
        peWrite32(languageEntry + 4, dataEntry);
        peWrite32(out + dataEntry, sectionAddress + dataOffsets[index]);
        peWrite32(out + dataEntry + 4, static_cast<std::uint32_t>(resource.data.size()));
        peWrite32(out + dataEntry + 8, resource.codePage);
        std::copy(resource.data.begin(), resource.data.end(), out + dataOffsets[index]);
      }
    }
  }
  return section;
}

const PeResource* findResource(const std::vector<PeResource>& resources, const PeResourceKey& type,
                               const PeResourceKey& name, std::uint16_t language) {
  for (const PeResource& resource : resources) {
    if (resource.type == type && resource.name == name && resource.language == language) {
      return &resource;
    }
  }
  return nullptr;
}

}  // namespace quil::pe
