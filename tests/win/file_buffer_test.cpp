// A strings file's lines as they lie on the disk hold raw message codes.
#include "win/file_buffer.h"

#include <gtest/gtest.h>

#include "support/errors.h"
#include "tests/win/scratch_folder.h"
#include "win/file_stream.h"

namespace quil::win {
namespace {

using test::TempFolderPath;

TEST(FileBufferTest, ReadsWholeFilesUpToTheLimit) {
  TempFolderPath scratch;
  std::string big(300000, '\0');
  // Each block of 256 bytes is the previous one with 1 added to every byte (byte 0 is 0, byte 256
  // is 1), so a neighbouring block lost or read twice shows up.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 256);
  struct Case {
    std::string contents;
    std::int64_t limit;
    std::size_t expected;
  };
  const Case cases[] = {
      {"", 1000, 0},
      {"a\r\nb", 1000, 4},
      {std::string(256, 'x'), 1 << 20, 256},
      {big, 1 << 20, big.size()},
      {big, 1000, 1000},
      {big, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    std::u16string name(1, u'f');
    // Gives each case its own file, fa to ff.
    name.push_back(static_cast<char16_t>(u'a' + n++));
    FilePath file = scratch.file(name, c.contents);
    // The limit cuts off without an error: 300000 bytes with a limit of 1000 yield the first 1000.
    QuilBuffer buffer = readFileBuffer(file, c.limit);
    Bytes bytes = buffer.readAll();
    ASSERT_EQ(bytes.size(), c.expected);
    // Compared as a bool, so a mismatch does not print the whole contents.
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == c.contents.substr(0, c.expected));
    // The file was closed: it can be deleted at once.
    EXPECT_TRUE(file.remove());
  }
}

TEST(FileBufferTest, LinesOfAFile) {
  TempFolderPath scratch;
  FilePath file = scratch.file(u"s.strings", "\"{%]abc\" = \"one\";\r\n\"{%]def\" = \"two\";\n");
  QuilBuffer buffer = readFileBuffer(file, 1 << 20);
  EXPECT_EQ(buffer.readLine(), u"\"{%]abc\" = \"one\";");
  EXPECT_EQ(buffer.readLine(), u"\"{%]def\" = \"two\";");
  // Both kinds of line end are consumed, and the last one leaves no empty line behind.
  EXPECT_TRUE(buffer.isEmpty());
}

TEST(FileBufferTest, MissingFileRaisesWithItsPath) {
  TempFolderPath scratch;
  FilePath missing = scratch / u"missing.txt";
  try {
    readFileBuffer(missing, 100);
    FAIL() << "no error";
  } catch (const WindowsIoError& e) {
    EXPECT_EQ(e.path(), missing.toString());
    // Windows reports 2, file not found, because the folder exists and only the file is missing.
    EXPECT_EQ(e.code(), 2u);
  }
}

// A pipe reports nothing waiting once it is drained; fill must still learn of the end through
// read returning 0 when the writer is gone.
TEST(FileBufferTest, FillFromAPipeStopsWhenTheWriterCloses) {
  test::Pipe pipe;
  ASSERT_TRUE(pipe.readEnd.valid());
  FileInput input(std::move(pipe.readEnd), u"pipe");
  {
    // Closes the write end at the end of this block. Were it still open, fill could wait forever
    // for more data; the six bytes already written stay readable.
    ScopedHandle writer = std::move(pipe.writeEnd);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(writer.get(), "abcdef", 6, &written, nullptr));
  }
  QuilBuffer buffer(4);
  EXPECT_EQ(buffer.fill(input, 100), 6);
  Bytes bytes = buffer.readAll();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcdef");
  // Asking again after the end gives 0 and does not raise an error.
  EXPECT_EQ(buffer.fill(input, 100), 0);
}

}  // namespace
}  // namespace quil::win
