// The PE reader on a small program made in memory, on that program cut short or damaged at the
// places the reader checks, and on the built installer when it is there.
#include "tools/pe/pe_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/errors.h"
#include "tests/tools/pe_fixture.h"

namespace quil::pe {
namespace {

using test::PeFixture;

std::string failureOf(const Bytes& file) {
  try {
    pe::PeImage image(file);
  } catch (const FormatError& error) {
    return error.what();
  }
  return "<accepted>";
}

Bytes sample() {
  PeFixture fixture;
  fixture.resources = {test::resource(pe::kResourceRcData, 10700, 0, "payload")};
  return fixture.build();
}

TEST(PeImageTest, ReadsHeadersSectionsAndDirectories) {
  pe::PeImage image(sample());
  EXPECT_EQ(image.machine(), pe::kPeMachineI386);
  EXPECT_EQ(image.subsystem(), pe::kPeSubsystemGui);
  EXPECT_EQ(image.fileAlignment(), 0x200u);
  EXPECT_EQ(image.sectionAlignment(), 0x1000u);
  ASSERT_EQ(image.sections().size(), 3u);
  EXPECT_EQ(image.sections()[1].name, ".rsrc");
  EXPECT_EQ(image.sections()[1].virtualAddress, 0x2000u);
  EXPECT_EQ(image.sections()[1].rawOffset, 0x400u);
  EXPECT_EQ(image.dataDirectory(pe::kPeResourceDirectory).address, 0x2000u);
  EXPECT_EQ(image.dataDirectory(pe::kPeBaseRelocationDirectory).size, 12u);
  EXPECT_EQ(image.dataDirectory(16).size, 0u);  // beyond the directories: none
  EXPECT_EQ(image.sectionAt(0x2004), 1u);
  EXPECT_FALSE(image.sectionAt(0x500).has_value());  // the headers
  EXPECT_EQ(image.endOfSections(), image.bytes().size());
  EXPECT_FALSE(image.certificate().has_value());
  // The code page's fixups, read through the section table.
  EXPECT_EQ(peRead32(image.at(image.dataDirectory(kPeBaseRelocationDirectory).address, 4, u"r")),
            0x1000u);
  EXPECT_THROW(image.at(0x1000, 0x201, u"beyond the code's file data"), FormatError);
}

TEST(PeImageTest, EveryShorterFileIsRefused) {
  Bytes file = sample();
  for (std::size_t length = 0; length < file.size(); length += 13) {
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_NE(failureOf(cut), "<accepted>") << length;
  }
  EXPECT_NE(failureOf(Bytes(file.begin(), file.end() - 1)).find("truncated: section \".reloc\""),
            std::string::npos);
}

TEST(PeImageTest, DamagedHeadersAreRefusedWithTheReason) {
  const Bytes good = sample();
  const std::uint32_t pe = pe::peRead32(good.data() + 60);
  const std::uint32_t optional = pe + 24, table = optional + 224;
  struct Case {
    const char* what;
    std::uint32_t offset;
    std::uint32_t value;
    int width;
    const char* message;
  } cases[] = {
      {"no MZ", 0, 'Z', 1, "no \"MZ\" at the start"},
      {"PE header beyond the file", 60, 0x7FFFFFF0, 4, "truncated: the PE signature"},
      {"no PE signature", pe, 'N', 1, "no \"PE\" signature at 0x80"},
      {"a 64-bit program", optional, 0x020B, 2, "PE32+ (64-bit)"},
      {"unknown magic", optional, 0x0107, 2, "unknown optional header magic 0x107"},
      {"file alignment not a power of two", optional + 36, 0x300, 4, "bad alignments"},
      {"file alignment above the sections'", optional + 36, 0x2000, 4, "bad alignments"},
      {"too many directories", optional + 92, 17, 4, "cannot hold its 17 data directories"},
      {"too many sections", pe + 6, 97, 2, "too many sections: 97"},
      {"section table past the headers", optional + 60, 0x100, 4, "after the headers' size 256"},
      {"section data beyond the file", table + 40 + 20, 0x7FFF0000, 4,
       "truncated: section \".rsrc\"'s data"},
      {"sections out of order", table + 40 + 12, 0x800, 4, "overlaps the headers or the section"},
      {"certificate beyond the file", optional + 96 + 32, 0x100000, 4, "the certificate table"},
      {"relocations on the resources' file data", table + 80 + 20, 0x400, 4,
       "section \".reloc\"'s file data (0x400 to 0x600) overlaps section \".rsrc\"'s (0x400 to "
       "0x600)"},
      {"resources on the code's file data", table + 40 + 20, 0x200, 4,
       "section \".rsrc\"'s file data (0x200 to 0x400) overlaps section \".text\"'s (0x200 to "
       "0x400)"},
      {"certificate on the sections", optional + 96 + 32, 0x400, 4,
       "the certificate table (0x400 to 0x440) overlaps section \".rsrc\"'s file data"},
  };
  for (const Case& c : cases) {
    Bytes file = good;
    if (c.width == 1) file[c.offset] = static_cast<std::uint8_t>(c.value);
    if (c.width == 2) pe::peWrite16(file.data() + c.offset, static_cast<std::uint16_t>(c.value));
    if (c.width == 4) pe::peWrite32(file.data() + c.offset, c.value);
    if (c.offset == optional + 96 + 32) pe::peWrite32(file.data() + c.offset + 4, 64);
    EXPECT_NE(failureOf(file).find(c.message), std::string::npos)
        << c.what << ": " << failureOf(file);
  }
}

TEST(PeImageTest, FindsTheSignatureAppendedToTheProgram) {
  Bytes file = PeFixture::withSignature(sample(), 0x40);
  pe::PeImage image(file);
  ASSERT_TRUE(image.certificate().has_value());
  EXPECT_EQ(image.certificate()->type, 2);
  EXPECT_EQ(image.certificate()->revision, 0x0200);
  EXPECT_EQ(image.certificate()->length, 0x40u);
  EXPECT_EQ(image.certificate()->offset, sample().size());

  pe::peWrite32(file.data() + image.certificate()->offset, 0x41);  // longer than its table
  EXPECT_NE(failureOf(file).find("bad length 65"), std::string::npos);
}

TEST(PeImageTest, ChecksumSkipsItsFieldAndAddsTheLength) {
  // Words 0x0201 and 0xFFFF (carried round to 0x0201), the field at 4 counted as zero, then
  // 0x0000 and the odd last byte 0x05: 0x0206, plus the 11 bytes of the file.
  Bytes bytes = {0x01, 0x02, 0xFF, 0xFF, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x00, 0x05};
  EXPECT_EQ(pe::peChecksum(bytes, 4), 0x0206u + 11u);
}

// The linker's checksum of the built installer is ours too.
TEST(PeImageTest, ChecksumAgreesWithTheLinkerOnTheBuiltInstaller) {
  const char* source = std::getenv("QUIL_SOURCE");
  std::filesystem::path installer =
      std::filesystem::path(source ? source : ".") / "out" / "win" / "QuillavonSetup.exe";
  if (!std::filesystem::exists(installer)) GTEST_SKIP() << "no built installer";
  std::ifstream in(installer, std::ios::binary);
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pe::PeImage image(file);
  std::uint32_t field = image.optionalHeaderOffset() + pe::kPeChecksumField;
  EXPECT_EQ(pe::peChecksum(file, field), pe::peRead32(file.data() + field));
}

}  // namespace
}  // namespace quil::pe
