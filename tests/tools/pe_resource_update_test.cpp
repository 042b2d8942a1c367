// Replacing a program's resources: the resource section grows or shrinks, the relocations move
// behind it at the image's own alignments, everything before it stays byte for byte, and the
// headers, the checksum and a signature follow. Programs that cannot be rewritten soundly are
// refused.
#include "tools/pe/pe_resource_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/errors.h"
#include "tests/tools/pe_fixture.h"

namespace quil::pe {
namespace {

using test::PeFixture;
using test::resource;

std::vector<pe::PeResource> installerResources(std::size_t payloadSize) {
  return {resource(pe::kResourceManifest, 1, 0, "<assembly/>"),
          resource(pe::kResourceIcon, 1, 0, "icon"),
          resource(pe::kResourceRcData, 10700, 0, std::string(payloadSize, 'p')),
          resource(pe::kResourceRcData, 10800, 0, "settings")};
}

std::uint32_t field(const Bytes& file, const pe::PeImage& image, std::uint32_t offset) {
  return pe::peRead32(file.data() + image.optionalHeaderOffset() + offset);
}

void expectResources(const pe::PeImage& image, const std::vector<pe::PeResource>& expected) {
  std::vector<pe::PeResource> read = readResources(image);
  ASSERT_EQ(read.size(), expected.size());
  for (const pe::PeResource& r : expected) {
    const pe::PeResource* found = findResource(read, r.type, r.name, r.language);
    ASSERT_NE(found, nullptr) << std::string(r.name.describe().begin(), r.name.describe().end());
    EXPECT_EQ(found->data, r.data);
  }
}

// The rewritten program is what the fixture builder makes of the new resources, for growing
// and shrinking payloads at the linker's alignment and at page alignment.
TEST(PeResourceUpdateTest, MovesTheRelocationsAtTheImageAlignments) {
  for (std::uint32_t alignment : {0x200u, 0x1000u}) {
    for (std::size_t newSize : {std::size_t{0x5321}, std::size_t{3}}) {
      PeFixture before;
      before.fileAlignment = alignment;
      before.resources = installerResources(0x900);
      before.appended = Bytes{'T', 'A', 'I', 'L'};
      Bytes old = before.build();
      pe::PeImage oldImage(old);

      std::vector<pe::PeResource> resources = installerResources(newSize);
      Bytes rewritten = replaceResources(oldImage, resources);
      PeFixture after = before;
      after.resources = resources;
      EXPECT_EQ(rewritten, after.build()) << alignment << " " << newSize;

      pe::PeImage image(rewritten);
      expectResources(image, resources);
      const pe::PeSection& relocations = image.sections()[2];
      EXPECT_EQ(relocations.rawOffset % alignment, 0u);
      EXPECT_EQ(relocations.virtualAddress % 0x1000, 0u);
      EXPECT_EQ(image.dataDirectory(pe::kPeBaseRelocationDirectory).address,
                relocations.virtualAddress);
      EXPECT_EQ(std::string(image.at(relocations.virtualAddress, 12, u"r"),
                            image.at(relocations.virtualAddress, 12, u"r") + 12),
                std::string(oldImage.at(oldImage.sections()[2].virtualAddress, 12, u"r"),
                            oldImage.at(oldImage.sections()[2].virtualAddress, 12, u"r") + 12));
      EXPECT_EQ(field(rewritten, image, pe::kPeImageSizeField),
                relocations.virtualAddress + 0x1000);
      std::int64_t grown =
          std::int64_t{image.sections()[1].rawSize} - oldImage.sections()[1].rawSize;
      EXPECT_EQ(std::int64_t{field(rewritten, image, pe::kPeInitializedDataField)},
                field(old, oldImage, pe::kPeInitializedDataField) + grown);
      std::uint32_t checksum = image.optionalHeaderOffset() + pe::kPeChecksumField;
      EXPECT_EQ(pe::peRead32(rewritten.data() + checksum), pe::peChecksum(rewritten, checksum));
      // The code before the resources is untouched, the appended bytes are kept.
      const pe::PeSection& code = oldImage.sections()[0];
      EXPECT_TRUE(std::equal(old.begin() + code.rawOffset,
                             old.begin() + code.rawOffset + code.rawSize,
                             rewritten.begin() + code.rawOffset));
      EXPECT_EQ(std::string(rewritten.end() - 4, rewritten.end()), "TAIL");
    }
  }
}

TEST(PeResourceUpdateTest, DropsTheSignatureThatNoLongerMatches) {
  PeFixture fixture;
  fixture.resources = installerResources(100);
  Bytes unsigned_ = fixture.build();
  Bytes signed_ = PeFixture::withSignature(unsigned_, 0x100);
  Bytes rewritten = replaceResources(PeImage(signed_), fixture.resources);
  EXPECT_EQ(rewritten, unsigned_);
  EXPECT_FALSE(PeImage(rewritten).certificate().has_value());
}

TEST(PeResourceUpdateTest, TheSymbolTableMovesWithTheAppendedBytes) {
  PeFixture fixture;
  fixture.resources = installerResources(10);
  fixture.appended = Bytes(18, 0x55);
  Bytes file = fixture.build();
  pe::PeImage image(file);
  std::uint32_t symbols = image.fileHeaderOffset() + pe::kPeSymbolTableField;
  pe::peWrite32(file.data() + symbols, image.endOfSections());
  Bytes rewritten = replaceResources(PeImage(file), installerResources(0x3000));
  pe::PeImage after(rewritten);
  EXPECT_EQ(pe::peRead32(rewritten.data() + symbols), after.endOfSections());
  EXPECT_EQ(rewritten.size(), after.endOfSections() + 18);
}

TEST(PeResourceUpdateTest, RefusesProgramsItCannotRewriteSoundly) {
  auto failure = [](const Bytes& file) -> std::string {
    try {
      replaceResources(PeImage(file), installerResources(1));
    } catch (const FormatError& error) {
      return error.what();
    }
    return "<rewritten>";
  };
  PeFixture late;
  late.resources = installerResources(1);
  late.sectionBehindResources = true;
  EXPECT_NE(failure(late.build()).find("section \".late\" follows the resources"),
            std::string::npos);

  PeFixture plain;
  plain.resources = installerResources(1);
  Bytes file = plain.build();
  pe::PeImage image(file);
  // A fixup inside the resources would be patched at the old address.
  Bytes patched = file;
  std::uint32_t block = image.sections()[2].rawOffset;
  pe::peWrite32(patched.data() + block, PeFixture::kResourceAddress);
  EXPECT_NE(failure(patched).find("relocations patch the resources"), std::string::npos);
  // The resource tree must start a section of its own.
  Bytes inside = file;
  peWrite32(inside.data() + image.dataDirectoryOffset(kPeResourceDirectory),
            PeFixture::kResourceAddress + 8);
  EXPECT_NE(failure(inside).find("no resource section of its own"), std::string::npos);
}

TEST(PeResourceUpdateTest, AProgramWithoutRelocationsGrowsItsLastSection) {
  PeFixture fixture;
  fixture.relocations = false;
  fixture.resources = installerResources(1);
  Bytes rewritten = replaceResources(PeImage(fixture.build()), installerResources(0x2345));
  PeFixture after = fixture;
  after.resources = installerResources(0x2345);
  EXPECT_EQ(rewritten, after.build());
}

}  // namespace
}  // namespace quil::pe
