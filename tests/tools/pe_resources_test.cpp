// The resource tree: written and read back with numbers, names, languages and empty data in
// the order Windows looks them up; a damaged tree is refused at the place it is damaged.
#include "tools/pe/pe_resources.h"

#include <gtest/gtest.h>

#include <string>

#include "support/errors.h"
#include "tests/tools/pe_fixture.h"

namespace quil::pe {
namespace {

using test::PeFixture;
using test::resource;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

pe::PeResource named(std::u16string type, pe::PeResourceKey name, std::uint16_t language,
                     std::string data) {
  return PeResource{PeResourceKey::text(std::move(type)), std::move(name), language, 0,
                    Bytes(data.begin(), data.end())};
}

TEST(PeResourcesTest, WritesAndReadsBackEveryKindOfKeyInLookupOrder) {
  PeFixture fixture;
  fixture.resources = {
      resource(pe::kResourceRcData, 10800, 0, "settings"),
      resource(pe::kResourceManifest, 1, 0, "<assembly/>"),
      resource(pe::kResourceIcon, 1, 0x0409, "us"),
      resource(pe::kResourceIcon, 1, 0, "neutral"),
      named(u"QUIL", pe::PeResourceKey::text(u"SECOND"), 0, ""),
      named(u"ABC", pe::PeResourceKey::number(5), 7, "odd-sized"),
      resource(pe::kResourceRcData, 10700, 0, std::string(1001, 'p')),
      resource(pe::kResourceManifest, 2, 0x0409, ""),  // empty, at the very end of the section
  };
  fixture.resources[1].codePage = 65001;
  std::vector<pe::PeResource> read = readResources(PeImage(fixture.build()));

  // Names before numbers, each directory ascending.
  std::vector<std::u16string> order;
  order.reserve(read.size());
  for (const pe::PeResource& r : read) {
    order.push_back(r.type.describe() + u"/" + r.name.describe() + u"/" +
                    pe::PeResourceKey::number(r.language).describe());
  }
  EXPECT_EQ(order, (std::vector<std::u16string>{u"\"ABC\"/5/7", u"\"QUIL\"/\"SECOND\"/0", u"3/1/0",
                                                u"3/1/1033", u"10/10700/0", u"10/10800/0",
                                                u"24/1/0", u"24/2/1033"}));
  EXPECT_EQ(text(read[0].data), "odd-sized");
  EXPECT_TRUE(read[1].data.empty());
  EXPECT_EQ(text(read[3].data), "us");
  EXPECT_EQ(read[4].data.size(), 1001u);
  EXPECT_EQ(read[6].codePage, 65001u);
  EXPECT_TRUE(read[7].data.empty());
  const pe::PeResource* found = findResource(read, pe::PeResourceKey::number(pe::kResourceRcData),
                                             pe::PeResourceKey::number(10800), 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(text(found->data), "settings");
  EXPECT_EQ(findResource(read, pe::PeResourceKey::number(pe::kResourceRcData),
                         pe::PeResourceKey::number(10800), 0x0409),
            nullptr);
}

TEST(PeResourcesTest, DataLiesEightByteAligned) {
  std::vector<pe::PeResource> resources = {resource(pe::kResourceRcData, 1, 0, "a"),
                                           resource(pe::kResourceRcData, 2, 0, "bcd")};
  Bytes section = writeResourceSection(resources, 0x3000);
  // The root with one type, the type with two names, two languages, then the data entries.
  std::uint32_t entries = (16 + 8) + (16 + 2 * 8) + 2 * (16 + 8);
  for (std::size_t i = 0; i < 2; ++i) {
    std::uint32_t address = pe::peRead32(section.data() + entries + 16 * i);
    ASSERT_LT(address - 0x3000, section.size());
    EXPECT_EQ(address % 8, 0u);
    EXPECT_EQ(section[address - 0x3000], i == 0 ? 'a' : 'b');
  }
  EXPECT_EQ(section.size() % 8, 0u);
}

TEST(PeResourcesTest, ATreeWithTheSameResourceTwiceIsNotWritten) {
  EXPECT_THROW(pe::writeResourceSection({resource(pe::kResourceRcData, 1, 0, "a"),
                                         resource(pe::kResourceRcData, 1, 0, "b")},
                                        0x2000),
               ArgumentError);
}

TEST(PeResourcesTest, AProgramWithoutResourcesHasNone) {
  PeFixture fixture;
  Bytes file = fixture.build();
  pe::PeImage image(file);
  std::uint32_t entry = image.dataDirectoryOffset(pe::kPeResourceDirectory);
  pe::peWrite32(file.data() + entry, 0);
  pe::peWrite32(file.data() + entry + 4, 0);
  EXPECT_TRUE(readResources(PeImage(file)).empty());
}

TEST(PeResourcesTest, DamagedTreesAreRefusedWhereTheyAreDamaged) {
  // Two types of one name and language each: the root (16 + 2 * 8 bytes) at 0, its entries at
  // 16 and 24; the name directories at 32 and 56 (entries at 48 and 72); the language
  // directories at 80 and 104 (entries at 96 and 120); the data entries at 128 and 144; the
  // data at 160 ("icon", then 4 zero bytes) and 168.
  PeFixture fixture;
  fixture.resources = {resource(pe::kResourceIcon, 1, 0, "icon"),
                       resource(pe::kResourceRcData, 10700, 0, "payload")};
  const Bytes good = fixture.build();
  const std::uint32_t tree = PeImage(good).sections()[1].rawOffset;
  ASSERT_EQ(readResources(PeImage(good)).size(), 2u);
  ASSERT_EQ(pe::peRead32(good.data() + tree + 128), 0x2000u + 160u);  // the layout above

  struct Case {
    const char* what;
    std::uint32_t offset;  // in the tree
    std::uint32_t value;
    const char* message;
  } cases[] = {
      {"a directory that contains itself", 20, 0x80000000u, "is referred to twice"},
      {"two types sharing a directory", 28, 0x80000000u | 32, "is referred to twice"},
      {"two languages sharing data", 124, 128, "data entry at 0x80 is referred to twice"},
      {"a directory outside the section", 20, 0x80000000u | 0x7FFF0, "outside the resource"},
      {"data where a directory belongs", 20, 128, "not three levels deep"},
      {"a directory where data belongs", 100, 0x80000000u | 32, "not three levels deep"},
      {"entries beyond the section", 14, 0x7FFF, "entries at 0x10 lies outside"},
      {"a name beyond the section", 16, 0x80000000u | 0x7FFF0, "a resource name at 0x7fff0"},
      {"a number above 16 bits", 16, 0x12345, "a resource number above 65535"},
      {"one key twice", 24, pe::kResourceIcon, "the resource key 3 appears twice"},
      {"a language given by name", 96, 0x80000000u | 164, "a resource language is a name"},
      {"data outside the sections", 128, 0x9000, "the data of resource 3/1/0"},
      {"data longer than its section", 132, 0x10000, "lies outside the file data"},
  };
  for (const Case& c : cases) {
    Bytes file = good;
    if (c.offset == 14) {  // the number of numbered entries, 16 bits
      pe::peWrite16(file.data() + tree + 14, static_cast<std::uint16_t>(c.value));
    } else {
      pe::peWrite32(file.data() + tree + c.offset, c.value);
    }
    std::string message = "<accepted>";
    try {
      readResources(PeImage(file));
    } catch (const FormatError& error) {
      message = error.what();
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
  }
}

}  // namespace
}  // namespace quil::pe
