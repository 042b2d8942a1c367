/*
 * Runs the file operations, the byte streams, the text writer and the temporary file helpers
 * against real files and pipes. The streams take a path or a ready handle, move bytes through it
 * and report the end of input as -1. The text writer encodes UTF-16 as UTF-8 and gathers small
 * pieces in a buffer, so file lengths show when text really goes out. Errors from Windows are
 * expected as WindowsIoError with its code, while closed streams and full disks give a plain
 * IoError with a fixed message.
 */
#include "win/file_stream.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/errors.h"
#include "support/text_codecs.h"
#include "tests/win/scratch_folder.h"
#include "win/file_operations.h"
#include "win/temp_files.h"
#include "win/text_file_writer.h"

namespace quil::win {
namespace {

using test::readWholeFile;
using test::TempFolderPath;

// Copies the characters one to one as bytes, without any encoding step.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(FileOperationsTest, DeleteMoveAndRemove) {
  TempFolderPath scratch;
  FilePath a = scratch.file(u"a.txt", "A");
  FilePath b = scratch.file(u"b.txt", "B");
  // The flag lets a.txt take the place of the existing b.txt; the next test shows the refusal
  // without it.
  moveFile(a.toString(), b.toString(), kMoveReplaceExisting);
  EXPECT_FALSE(a.exists());
  EXPECT_EQ(readWholeFile(b), "A");
  deleteFile(b.toString());
  EXPECT_FALSE(b.exists());
  FilePath folder = scratch / u"empty";
  ASSERT_TRUE(folder.makeDirectory());
  removeDirectory(folder.toString());
  EXPECT_FALSE(folder.exists());
  // No name: nothing happens.
  deleteFile(std::nullopt);
  removeDirectory(std::nullopt);
  moveFile(std::nullopt, b.toString(), 0);
}

TEST(FileOperationsTest, FailuresCarryTheWindowsCode) {
  TempFolderPath scratch;
  FilePath missing = scratch / u"missing.txt";
  try {
    deleteFile(missing.toString());
    // FAIL leaves the test by returning, not by throwing, so the handler below cannot swallow it.
    FAIL() << "no error";
  } catch (const WindowsIoError& e) {
    EXPECT_EQ(e.code(), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    // The message starts with the code in brackets, 2 for a file not found; more than those four
    // characters means that a description follows.
    EXPECT_EQ(e.message().rfind(u"[2] ", 0), 0u);
    EXPECT_GT(e.message().size(), 4u);
  }
  EXPECT_THROW(removeDirectory(missing.toString()), WindowsIoError);
  FilePath a = scratch.file(u"a.txt", "A");
  FilePath b = scratch.file(u"b.txt", "B");
  // Without MOVEFILE_REPLACE_EXISTING an existing target stays.
  try {
    moveFile(a.toString(), b.toString(), 0);
    FAIL() << "no error";
  } catch (const WindowsIoError& e) {
    EXPECT_EQ(e.code(), static_cast<std::uint32_t>(ERROR_ALREADY_EXISTS));
  }
  EXPECT_EQ(readWholeFile(b), "B");
}

TEST(FileStreamTest, OpenModes) {
  TempFolderPath scratch;
  FilePath file = scratch.file(u"f.txt", "0123456789");
  EXPECT_TRUE(openFile(file.toString(), 'I').valid());
  EXPECT_TRUE(openFile(file.toString(), 'R').valid());
  // 'W' and 'A' create a file that is missing, whereas 'I' fails on one, as the end of this test
  // shows.
  EXPECT_TRUE(openFile((scratch / u"new-w").toString(), 'W').valid());
  EXPECT_TRUE((scratch / u"new-w").exists());
  EXPECT_TRUE(openFile((scratch / u"new-a").toString(), 'A').valid());
  EXPECT_TRUE((scratch / u"new-a").exists());
  // Streams share reading and writing with each other.
  ScopedHandle reading = openFile(file.toString(), 'I');
  EXPECT_TRUE(openFile(file.toString(), 'W').valid());
  // Modes are case-sensitive: 'i' is refused although 'I' is accepted. The refusal carries a
  // Windows code and the path, like a failed open.
  for (char mode : {'x', 'i', '\0'}) {
    try {
      openFile(file.toString(), mode);
      FAIL() << "mode " << mode;
    } catch (const WindowsIoError& e) {
      EXPECT_EQ(e.code(), static_cast<std::uint32_t>(ERROR_INVALID_ACCESS));
      EXPECT_EQ(e.path(), file.toString());
    }
  }
  try {
    openFile((scratch / u"missing").toString(), 'I');
    FAIL() << "no error";
  } catch (const WindowsIoError& e) {
    EXPECT_EQ(e.code(), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(e.path(), (scratch / u"missing").toString());
  }
}

TEST(FileStreamTest, OutputTruncatesOrAppends) {
  TempFolderPath scratch;
  FilePath file = scratch.file(u"out.bin", "old contents that are long");
  {
    FileOutput out(file, false);
    out.write(bytesOf("new"));
    out.close();
  }
  EXPECT_EQ(readWholeFile(file), "new");
  {
    FileOutput out(file, true);
    const std::uint8_t bytes[] = {'x', 'y', 'z', 'w'};
    // Offset 1 and count 2 pick "yz" from "xyzw", so the file becomes "newyz"; the write of zero
    // bytes after it adds nothing.
    out.write(bytes, 1, 2);
    out.write(bytes, 0, 0);
    out.flush();
  }  // closed by the owner
  EXPECT_EQ(readWholeFile(file), "newyz");
  // Appending to a file that does not exist creates it.
  FileOutput fresh(scratch / u"created.bin", true);
  fresh.write(bytesOf("c"));
  fresh.close();
  EXPECT_EQ(readWholeFile(scratch / u"created.bin"), "c");
}

TEST(FileStreamTest, InputReadsToTheEnd) {
  TempFolderPath scratch;
  // The literal is split because a hex escape takes in every hex digit that follows, and "abcdef"
  // consists of them. The length is given so that the string has exactly 8 bytes.
  FilePath file = scratch.file(u"in.bin", std::string("\x01\xFF"
                                                      "abcdef",
                                                      8));
  FileInput in(file);
  EXPECT_EQ(in.name(), file.toString());
  EXPECT_EQ(in.available(), 8);
  EXPECT_EQ(in.readByte(), 1);
  // The byte 0xFF must come back as 255, not as -1, which stands for the end.
  EXPECT_EQ(in.readByte(), 255);
  EXPECT_EQ(in.available(), 6);
  std::uint8_t buffer[10] = {};
  // A count of zero or less reads nothing and returns 0, which keeps it apart from the end.
  EXPECT_EQ(in.read(buffer, 2, 0), 0);
  EXPECT_EQ(in.read(buffer, 2, -5), 0);
  EXPECT_EQ(in.read(buffer, 2, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 2), 4), "abcd");
  // Six bytes were left and four are taken, so a request for 10 gets the last two, and the next
  // one gets -1.
  EXPECT_EQ(in.read(buffer, 0, 10), 2);
  EXPECT_EQ(in.available(), 0);
  EXPECT_EQ(in.read(buffer, 0, 10), -1);
  EXPECT_EQ(in.readByte(), -1);
  // As a ByteStream, the end is 0.
  ByteStream& stream = in;
  EXPECT_EQ(stream.read(buffer, 10), 0);
}

// A sparse file of 5 GiB: its length needs both size words, and what is left to read is more
// than a read may ask for at once.
TEST(FileStreamTest, LengthBeyond4GiBAndAvailableAtMost1GiB) {
  TempFolderPath scratch;
  FilePath file = scratch / u"large.bin";
  // That is 5368709127 bytes, or 1 in the high word and 0x40000007 in the low one; a length taken
  // from the low word alone would be 1073741831.
  constexpr std::int64_t kSize = (std::int64_t{5} << 30) + 7;
  {
    ScopedHandle handle = openFile(file.toString(), 'W');
    LARGE_INTEGER end;
    end.QuadPart = kSize;
    // Moving the pointer and setting the end there gives the file its length without writing 5
    // GiB.
    ASSERT_TRUE(::SetFilePointerEx(handle.get(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(::SetEndOfFile(handle.get()));
  }
  EXPECT_EQ(file.length(), kSize);
  FileInput in(file);
  EXPECT_EQ(in.available(), 0x40000000);
  // Preset to a value other than zero, so that the check below proves the read stored a byte.
  std::uint8_t byte = 0xAA;
  EXPECT_EQ(in.read(&byte, 0, 1), 1);
  EXPECT_EQ(byte, 0);
  // One byte less is left, yet still far more than 1 GiB, so the answer stays at its limit.
  EXPECT_EQ(in.available(), 0x40000000);
  // Closed first, so that this handle does not stand in the way of the deletion.
  in.close();
  EXPECT_TRUE(file.remove());
}

TEST(FileStreamTest, InputFromAPipeEndsWhenTheWriterCloses) {
  test::Pipe pipe;
  ASSERT_TRUE(pipe.readEnd.valid());
  FileInput in(std::move(pipe.readEnd), u"pipe");
  // The write end moves into a handle of its own, so that resetting it below closes the pipe for
  // the reader.
  ScopedHandle writer = std::move(pipe.writeEnd);
  // An empty pipe whose writer is still open has 0 bytes available; the call neither waits nor
  // fails.
  EXPECT_EQ(in.available(), 0);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(writer.get(), "hello", 5, &written, nullptr));
  EXPECT_EQ(in.available(), 5);
  std::uint8_t buffer[8];
  // The read returns the 5 bytes that are there and does not wait for all 8.
  EXPECT_EQ(in.read(buffer, 0, 8), 5);
  writer.reset();
  EXPECT_EQ(in.available(), 0);
  // The closed write end counts as the end of the data, not as an error.
  EXPECT_EQ(in.read(buffer, 0, 8), -1);
}

TEST(FileStreamTest, ClosedStreamsSayWhichIsClosed) {
  TempFolderPath scratch;
  FilePath file = scratch.file(u"c.bin", "abc");
  FileInput in(file);
  in.close();
  in.close();  // closes once
  EXPECT_FALSE(in.isOpen());
  std::uint8_t buffer[4];
  // The plus turns each lambda into a plain function pointer; without it the two would have
  // different types and could not share one list.
  for (auto action : {+[](FileInput& s) { s.readByte(); }, +[](FileInput& s) { s.available(); }}) {
    try {
      action(in);
      FAIL() << "no error";
    } catch (const WindowsIoError&) {
      // The handler for WindowsIoError comes first, because the one for IoError would otherwise
      // take such an error too and hide the wrong kind.
      FAIL() << "wrong kind";
    } catch (const IoError& e) {
      EXPECT_EQ(e.message(), file.toString() + u": is closed");
    }
  }
  EXPECT_THROW(in.read(buffer, 0, 4), IoError);
  FileOutput out(scratch / u"o.bin", false);
  out.close();
  out.flush();  // nothing to flush
  try {
    out.write(bytesOf("x"));
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.message(), (scratch / u"o.bin").toString() + u": is closed");
  }
}

// Writing where there is no room ("Z:\dev\full" is the host's full device under Wine) says so
// once, with the bytes written; the reporting message adds the file's name.
TEST(FileStreamTest, AFullDiskSaysSoWithTheBytesWritten) {
  FileOutput out(std::u16string(u"Z:\\dev\\full"), false);
  try {
    out.write(bytesOf("abc"));
    FAIL() << "no error";
  } catch (const WindowsIoError& e) {
    FAIL() << "wrong kind: " << encodeUtf8String(e.message());
  } catch (const IoError& e) {
    EXPECT_EQ(e.message(), u"the disk is full (wrote 0 of 3 bytes)");
  }
}

// A write larger than one piece reaches the file whole and in order, also from an offset and
// with a last piece shorter than the others; a full disk counts the bytes of the whole write.
TEST(FileStreamTest, LargeWritesGoInPiecesAndCountAsOne) {
  TempFolderPath scratch;
  // 200929 bytes in all, which is the total the full-disk message below must name.
  Bytes bytes(3 * 65536 + 4321);
  // The term i * 7 alone repeats every 256 bytes, so blocks of 65536 would look the same and a
  // swap would go unseen. Adding i / 251 shifts them: byte 0 is 0, and byte 65536 is 261 modulo
  // 256, which is 5.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  FilePath file = scratch / u"large.bin";
  FileOutput out(file, false);
  // Skipping 5 bytes leaves 200924, that is 3 times 65536 and 4316 more, so the total is no
  // multiple of 65536.
  out.write(bytes.data(), 5, static_cast<std::int32_t>(bytes.size() - 5));
  out.close();
  EXPECT_EQ(readWholeFile(file), std::string(bytes.begin() + 5, bytes.end()));

  FileOutput full(std::u16string(u"Z:\\dev\\full"), false);
  try {
    full.write(bytes);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(e.message(), u"the disk is full (wrote 0 of 200929 bytes)");
  }
}

TEST(FileStreamTest, ReadFailureCarriesTheName) {
  test::Pipe pipe;
  ASSERT_TRUE(pipe.writeEnd.valid());
  // The write end of a pipe refuses reads with a real Windows error.
  FileInput wrongEnd(std::move(pipe.writeEnd), u"write end");
  std::uint8_t buffer[4];
  try {
    wrongEnd.read(buffer, 0, 4);
    FAIL() << "no error";
  } catch (const WindowsIoError& e) {
    EXPECT_EQ(e.path(), u"write end");
    EXPECT_NE(e.code(), 0u);
    // A broken pipe is how Windows reports that the writer has gone, which reads as the end; this
    // failure must be a different one.
    EXPECT_NE(e.code(), static_cast<std::uint32_t>(ERROR_BROKEN_PIPE));
  }
}

TEST(TextFileWriterTest, WritesUtf8WithoutMark) {
  TempFolderPath scratch;
  FilePath file = scratch / u"log.txt";
  TextFileWriter writer(file, false);
  writer.write(u"a\u00E9\u20AC\U0001F600\r\n");
  writer.write(std::u16string(1, u'\xD800'));  // a lone surrogate keeps its own 3-byte form
  writer.close();
  // The first four characters take one, two, three and four bytes, the line end passes through
  // unchanged, and the lone surrogate 0xD800 becomes ED A0 80.
  EXPECT_EQ(readWholeFile(file), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n\xED\xA0\x80");
}

TEST(TextFileWriterTest, BuffersSmallTextAndKeepsOrderAroundLargeText) {
  TempFolderPath scratch;
  FilePath file = scratch / u"big.txt";
  TextFileWriter writer(file, false);
  writer.write(u"first ");
  EXPECT_EQ(file.length(), 0);  // still in the buffer
  const std::u16string big(TextFileWriter::kBufferSize, u'b');
  // Text as long as the whole buffer goes straight to the file, but the waiting "first " has to go
  // out before it to keep the order.
  writer.write(big);
  EXPECT_EQ(file.length(), 6 + TextFileWriter::kBufferSize);
  const std::u16string almost(TextFileWriter::kBufferSize - 1, u'c');
  // One character short of the buffer size, so it fits into the emptied buffer and the file does
  // not grow.
  writer.write(almost);
  EXPECT_EQ(file.length(), 6 + TextFileWriter::kBufferSize);
  writer.write(u"dd");  // does not fit: the buffer goes out first
  // With "dd" the buffer would hold one character too many, so its old contents are written and
  // "dd" waits until the flush adds its 2 bytes.
  EXPECT_EQ(file.length(), 6 + 2 * TextFileWriter::kBufferSize - 1);
  writer.flush();
  EXPECT_EQ(file.length(), 6 + 2 * TextFileWriter::kBufferSize + 1);
  writer.close();
  std::string expected = "first " + std::string(TextFileWriter::kBufferSize, 'b') +
                         std::string(TextFileWriter::kBufferSize - 1, 'c') + "dd";
  EXPECT_EQ(readWholeFile(file), expected);
}

// The writer is a temporary that is dropped at the end of its statement without close, so its
// destructor has to write out the buffered text.
TEST(TextFileWriterTest, AppendsAndFlushesWhenDropped) {
  TempFolderPath scratch;
  FilePath file = scratch.file(u"a.txt", "old\n");
  { TextFileWriter(file, true).write(u"new\n"); }
  EXPECT_EQ(readWholeFile(file), "old\nnew\n");
}

TEST(TextFileWriterTest, ClosedWriterRefuses) {
  TempFolderPath scratch;
  TextFileWriter writer(scratch / u"c.txt", false);
  writer.close();
  writer.close();
  // Here flush refuses after closing as well, unlike the flush of a closed FileOutput, which does
  // nothing.
  for (auto action :
       {+[](TextFileWriter& w) { w.write(u"x"); }, +[](TextFileWriter& w) { w.flush(); }}) {
    try {
      action(writer);
      FAIL() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.message(), u"Writer closed");
    }
  }
}

TEST(TempFilesTest, TempDirectoryEndsWithABackslash) {
  std::u16string folder = tempDirectory();
  ASSERT_FALSE(folder.empty());
  // Because of the closing backslash a file name can be appended directly.
  EXPECT_EQ(folder.back(), u'\\');
  EXPECT_TRUE(FilePath(folder).isDirectory());
}

TEST(TempFilesTest, TempFileNameLeavesAnEmptyFile) {
  TempFolderPath scratch;
  std::optional<std::u16string> name = tempFileName(scratch.path().toString(), u"qui", 0);
  ASSERT_TRUE(name);
  FilePath file(*name);
  EXPECT_EQ(*file.parent(), scratch.path());
  EXPECT_TRUE(file.name().starts_with(u"qui"));
  EXPECT_TRUE(file.name().ends_with(u".TMP") || file.name().ends_with(u".tmp"));
  EXPECT_TRUE(file.exists());
  EXPECT_FALSE(file.isDirectory());
  EXPECT_EQ(file.length(), 0);
  // The first file still exists, so the second call must come up with another name.
  std::optional<std::u16string> second = tempFileName(scratch.path().toString(), u"qui", 0);
  ASSERT_TRUE(second);
  EXPECT_NE(FilePath(*second), file);

  // Without a folder or a prefix there is simply no name, whereas a folder that does not exist is
  // an error from Windows.
  EXPECT_FALSE(tempFileName(std::nullopt, u"qui", 0));
  EXPECT_FALSE(tempFileName(scratch.path().toString(), std::nullopt, 0));
  EXPECT_THROW(tempFileName((scratch / u"missing").toString(), u"qui", 0), WindowsIoError);
}

}  // namespace
}  // namespace quil::win
