/*
 * Checks how FilePath turns text into a normal form, joins and compares paths, and asks Windows
 * about the files they name. The parsing, joining and containment tests are tables of texts that
 * need no files. The others work on real files in a scratch folder, and those about relative paths
 * also make a scratch folder the current one. Failures of the file operations are expected as
 * false, zero or an empty list, not as exceptions.
 */
#include "win/file_path.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <unordered_set>

#include "support/text_codecs.h"
#include "tests/win/scratch_folder.h"
#include "win/file_stream.h"

namespace quil::win {
namespace {

using test::CurrentFolder;
using test::TempFolderPath;

// UTF-8 lets a failed comparison print readable text.
std::string narrow(std::u16string_view text) { return encodeUtf8String(text); }

// One text with its normal form, its prefix (the drive, root or UNC start) and its parent, where
// nullopt means that there is none.
struct ParseCase {
  std::u16string_view text;
  std::u16string_view expected;
  std::u16string_view prefix;
  std::optional<std::u16string_view> parent;
};

TEST(FilePathTest, ParsingAndParentTable) {
  // In the first row slashes turn into backslashes, "." vanishes, ".." takes "y" with it and the
  // drive letter becomes a capital, which leaves "C:\x\z". In the second row the first inner ".."
  // cancels "a"; the next finds only a ".." before it, which it cannot cancel, so both stay:
  // "..\..\b".
  const ParseCase cases[] = {
      {u"c:/x/./y/../z", u"C:\\x\\z", u"C:\\", u"C:\\x"},
      {u"..\\a\\..\\..\\b", u"..\\..\\b", u"", std::nullopt},
      {u"\\\\server\\share\\f", u"\\\\server\\share\\f", u"\\\\", u"\\\\server\\share"},
      {u"", u".", u"", std::nullopt},
      {u".", u".", u"", std::nullopt},
      {u"C:\\x", u"C:\\x", u"C:\\", u"C:\\"},
      {u"C:\\", u"C:\\", u"C:\\", std::nullopt},
      {u"..\\x", u"..\\x", u"", std::nullopt},
      {u"x", u"x", u"", u"."},
      {u"c:", u"C:", u"C:", std::nullopt},
      {u"d:rel\\y", u"D:rel\\y", u"D:", u"D:rel"},
      {u"\\root\\a", u"\\root\\a", u"\\", u"\\root"},
      {u"\\", u"\\", u"\\", std::nullopt},
      {u"a//b\\\\\\c\\", u"a\\b\\c", u"", u"a\\b"},
      {u"./..", u"..", u"", std::nullopt},
      {u"a\\..", u".", u"", std::nullopt},
      {u"a\\..\\..", u"..", u"", std::nullopt},
      {u"a/b/../../../c", u"..\\c", u"", std::nullopt},
      // Only backslashes start a UNC path; forward slashes give the root of the current drive.
      {u"//server/share", u"\\server\\share", u"\\", u"\\server"},
      {u"\\\\", u"\\\\", u"\\\\", std::nullopt},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    FilePath path(c.text);
    EXPECT_EQ(narrow(path.toString()), narrow(c.expected));
    EXPECT_EQ(narrow(path.prefix()), narrow(c.prefix));
    // Doubled and trailing separators must leave no empty segment behind, and a separator must not
    // end up inside one.
    for (const std::u16string& segment : path.segments()) {
      EXPECT_FALSE(segment.empty());
      EXPECT_NE(segment, u".");
      EXPECT_EQ(segment.find(u'\\'), std::u16string::npos);
    }
    std::optional<FilePath> parent = path.parent();
    // Stops here on a mismatch, because the lines below dereference the expected parent.
    ASSERT_EQ(parent.has_value(), c.parent.has_value());
    EXPECT_EQ(path.parentText().has_value(), c.parent.has_value());
    if (parent) {
      EXPECT_EQ(narrow(parent->toString()), narrow(*c.parent));
      EXPECT_EQ(narrow(*path.parentText()), narrow(*c.parent));
    }
    // The text form parses back to the same path.
    EXPECT_EQ(narrow(FilePath(path.toString()).toString()), narrow(path.toString()));
  }
}

TEST(FilePathTest, UncSegments) {
  FilePath path(u"\\\\server\\share\\f");
  // Server and share are ordinary segments; the prefix of a UNC path is just its two backslashes.
  EXPECT_EQ(path.segments(), (std::vector<std::u16string>{u"server", u"share", u"f"}));
  EXPECT_EQ(path.name(), u"f");
  // A drive root has no segments, so its name is empty.
  EXPECT_EQ(FilePath(u"C:\\").name(), u"");
}

// A nullopt parent means joining onto nothing, which is tested apart from an empty parent text.
struct JoinCase {
  std::optional<std::u16string_view> parent;
  std::u16string_view child;
  std::u16string_view expected;
};

TEST(FilePathTest, JoiningTable) {
  // A child does not replace an existing parent: "D:\x" joined to "C:\base" loses its drive and
  // gives "C:\base\x". Without a parent the child keeps its own prefix, so "d:/x" gives "D:\x". A
  // ".." that would climb above a drive root stays in the text, as in "C:\..\x".
  const JoinCase cases[] = {
      {u"C:\\base", u"..\\other", u"C:\\other"},
      {u"C:\\base", u"D:\\x", u"C:\\base\\x"},
      {u"C:\\base", u"\\\\srv\\sh", u"C:\\base\\srv\\sh"},
      {u"C:\\base", u"", u"C:\\base"},
      {u"C:\\base", u".\\a/./b", u"C:\\base\\a\\b"},
      {u"C:\\", u"..\\x", u"C:\\..\\x"},
      {u"a", u"..\\..\\b", u"..\\b"},
      {u"..", u"..\\b", u"..\\..\\b"},
      {u"\\\\srv\\sh", u"f", u"\\\\srv\\sh\\f"},
      {u"", u"x", u"x"},
      {std::nullopt, u"x\\y", u"x\\y"},
      {std::nullopt, u"d:/x", u"D:\\x"},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(narrow(c.parent.value_or(u"(none)")) + " + " + narrow(c.child));
    EXPECT_EQ(narrow(FilePath(c.parent, c.child).toString()), narrow(c.expected));
    // Joining onto an already parsed parent must give the same as joining onto its text.
    if (c.parent) {
      EXPECT_EQ(narrow(FilePath(FilePath(*c.parent), c.child).toString()), narrow(c.expected));
    }
  }
}

TEST(FilePathTest, JoinsOntoAnOptionalFolderText) {
  std::optional<std::u16string> folder = u"C:\\Users\\me\\AppData";
  EXPECT_EQ(FilePath(folder, u"Quillavon").toString(), u"C:\\Users\\me\\AppData\\Quillavon");
  std::optional<std::u16string> none;
  // An empty optional is no error: the name alone becomes a relative path.
  EXPECT_EQ(FilePath(none, u"Quillavon").toString(), u"Quillavon");
}

TEST(FilePathTest, ComparesWithoutCase) {
  FilePath a(u"C:\\Dir\\File.TXT");
  FilePath b(u"c:/dir/file.txt");
  EXPECT_EQ(a, b);
  // Equal paths must hash alike, or the set lookup below would miss b.
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_NE(a, FilePath(u"c:\\dir\\file.tx"));
  EXPECT_NE(a, FilePath(u"c:\\dir\\file.txt\\x"));
  // Case is ignored outside ASCII too, here for a Latin and a Cyrillic letter.
  EXPECT_EQ(FilePath(u"\u00C4rger\\\u0416"), FilePath(u"\u00E4RGER\\\u0436"));
  std::unordered_set<FilePath> set{a};
  EXPECT_EQ(set.count(b), 1u);
  EXPECT_TRUE(equalsIgnoreCase(u"Quil.LNK", u"quil.lnk"));
  EXPECT_FALSE(equalsIgnoreCase(u"quil", u"quil "));
}

TEST(FilePathTest, FullPath) {
  TempFolderPath scratch;
  // A long folder name makes both Windows calls outgrow the first buffer.
  FilePath deep(scratch.path(), u"a-folder-name-well-beyond-fifteen-characters");
  ASSERT_TRUE(deep.makeDirectories());
  // Declared after scratch and therefore destroyed before it, which matters because Windows does
  // not remove a folder that is a process's current one.
  CurrentFolder current(deep);
  const std::u16string& here = deep.toString();
  EXPECT_TRUE(equalsIgnoreCase(FilePath().fullPath(), here)) << narrow(FilePath().fullPath());
  // Nothing was made at sub\f.txt, so a full path does not depend on the file being there.
  EXPECT_TRUE(equalsIgnoreCase(FilePath(u"sub\\f.txt").fullPath(), here + u"\\sub\\f.txt"));
  EXPECT_TRUE(equalsIgnoreCase(FilePath(u"..").fullPath(), scratch.path().toString()));
  // Drive roots and UNC paths are already absolute: their text form is the answer.
  EXPECT_EQ(FilePath(u"c:\\x\\..\\y").fullPath(), u"C:\\y");
  EXPECT_EQ(FilePath(u"\\\\server\\share\\f").fullPath(), u"\\\\server\\share\\f");
}

TEST(FilePathTest, QueriesOnFilesAndFolders) {
  TempFolderPath scratch;
  FilePath file = scratch.file(u"data.bin", std::string(1234, 'x'));
  EXPECT_TRUE(file.exists());
  EXPECT_FALSE(file.isDirectory());
  EXPECT_EQ(file.length(), 1234);
  EXPECT_TRUE(scratch.path().isDirectory());

  FilePath missing = scratch / u"missing\\deeper";
  EXPECT_FALSE(missing.exists());
  EXPECT_FALSE(missing.isDirectory());
  // A length or time of 0 does not by itself mean a missing file, since an empty file has length 0
  // as well; isMissing tells them apart.
  EXPECT_EQ(missing.length(), 0);
  EXPECT_EQ(missing.lastModified(), 0);
  EXPECT_FALSE(missing.setLastModified(1000));
  EXPECT_FALSE(missing.remove());
  // Missing is what Windows does not find, the name itself or a folder on its way.
  EXPECT_TRUE(missing.isMissing());
  EXPECT_TRUE((scratch / u"missing.bin").isMissing());
  EXPECT_FALSE(file.isMissing());
  EXPECT_FALSE(scratch.path().isMissing());

  // Paths without components and with a short prefix exist without asking Windows.
  for (std::u16string_view text : {u"", u"\\", u"C:", u"q:"}) {
    EXPECT_TRUE(FilePath(text).exists()) << narrow(text);
    EXPECT_FALSE(FilePath(text).isMissing()) << narrow(text);
  }
  // With components after the drive the answer does come from Windows.
  EXPECT_FALSE(FilePath(u"Q:\\surely\\not\\here").exists());
}

TEST(FilePathTest, LastModifiedRoundTripToTheMillisecond) {
  TempFolderPath scratch;
  FilePath file = scratch.file(u"t.txt", "t");
  // The values 1 and 999 lie within the first second after 1970, and two others end in 250 and 123
  // milliseconds, so rounding to whole seconds would show.
  for (std::int64_t millis : {std::int64_t{1425284130250}, std::int64_t{1}, std::int64_t{999},
                              std::int64_t{4102444800123}}) {
    ASSERT_TRUE(file.setLastModified(millis));
    EXPECT_EQ(file.lastModified(), millis);
  }
  // Times no file time can hold change nothing, instead of wrapping round to another time.
  const std::int64_t kept = file.lastModified();
  // A file time counts 100 ns steps from 1601, 10000 to a millisecond, and 1601 lies
  // 11644473600000 ms before 1970. The second value, 910692730085478, becomes 922337203685478 with
  // that offset added, and times 10000 it just exceeds INT64_MAX. The third lies one millisecond
  // before 1601.
  for (std::int64_t millis :
       {INT64_MAX, INT64_MAX / 10000 - 11644473600000 + 1, -11644473600001LL, INT64_MIN}) {
    EXPECT_FALSE(file.setLastModified(millis)) << millis;
    EXPECT_EQ(file.lastModified(), kept) << millis;
  }
}

TEST(FilePathTest, MakeDirectoriesCreatesEachLevel) {
  TempFolderPath scratch;
  CurrentFolder current(scratch.path());
  // The path is relative, so the folders appear under scratch, the current folder.
  EXPECT_TRUE(FilePath(u"a\\b\\c").makeDirectories());
  EXPECT_TRUE((scratch / u"a").isDirectory());
  EXPECT_TRUE((scratch / u"a\\b").isDirectory());
  EXPECT_TRUE((scratch / u"a\\b\\c").isDirectory());
  // Existing folders are fine, absolute paths too.
  EXPECT_TRUE(FilePath(u"a\\b").makeDirectories());
  EXPECT_TRUE((scratch / u"x\\y").makeDirectories());
  EXPECT_TRUE((scratch / u"x\\y").isDirectory());
}

TEST(FilePathTest, MakeDirectoriesFailsOnAFileInTheWay) {
  TempFolderPath scratch;
  FilePath file = scratch.file(u"f", "in the way");
  EXPECT_FALSE((scratch / u"f\\g\\h").makeDirectories());
  // Something already at the path counts as success when it is a folder, not when it is a file.
  EXPECT_FALSE((scratch / u"f").makeDirectories());
  EXPECT_FALSE(file.isDirectory());
  // "in the way" has 10 bytes, so the file was neither replaced nor cut short.
  EXPECT_EQ(file.length(), 10);
  EXPECT_FALSE((scratch / u"f\\g").exists());
}

TEST(FilePathTest, MakeDirectoryAndRemove) {
  TempFolderPath scratch;
  FilePath folder = scratch / u"one";
  EXPECT_TRUE(folder.makeDirectory());
  // Unlike makeDirectories, this reports false for a folder that already exists.
  EXPECT_FALSE(folder.makeDirectory());
  FilePath inner = scratch.file(u"one\\inner.txt", "x");
  EXPECT_FALSE(folder.remove());  // not empty
  // The file has to go first, as Windows removes a folder only when it is empty.
  EXPECT_TRUE(inner.remove());
  EXPECT_FALSE(inner.exists());
  EXPECT_TRUE(folder.remove());
  EXPECT_FALSE(folder.exists());
}

TEST(FilePathTest, ListNames) {
  TempFolderPath scratch;
  // A missing folder and an empty one both give an empty list, so a caller cannot tell them apart
  // here.
  EXPECT_TRUE((scratch / u"missing").listNames().empty());
  EXPECT_TRUE(scratch.path().listNames().empty());
  scratch.file(u"b.txt", "");
  scratch.file(u"A.log", "");
  (scratch / u"sub").makeDirectory();
  std::vector<std::u16string> names = scratch.path().listNames();
  // The order of a listing depends on the file system, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"A.log", u"b.txt", u"sub"}));

  FilePath seenFolder;
  // The filter gets the folder and the bare name and keeps the names for which it returns true.
  std::vector<std::u16string> logs =
      scratch.path().listNames([&](const FilePath& folder, std::u16string_view name) {
        seenFolder = folder;
        return name.ends_with(u".log");
      });
  EXPECT_EQ(logs, std::vector<std::u16string>{u"A.log"});
  EXPECT_EQ(seenFolder, scratch.path());

  std::vector<FilePath> files = scratch.path().listFiles();
  // Subfolders count too: "sub" is listed beside the two files.
  ASSERT_EQ(files.size(), 3u);
  for (const FilePath& f : files) {
    EXPECT_EQ(*f.parent(), scratch.path());
    EXPECT_TRUE(f.exists());
  }
}

// Names outside ASCII and the basic plane reach Windows and come back unchanged.
TEST(FilePathTest, UnicodeNames) {
  TempFolderPath scratch;
  // The last character before ".txt" lies beyond the basic plane and takes two UTF-16 units, which
  // must stay together.
  const std::u16string name = u"\u00DCn\u00EFcode \u65E5\u672C \U0001F600.txt";
  FilePath file(scratch.path(), name);
  {
    FileOutput out(file, false);
    out.write(Bytes{1, 2, 3});
    out.close();
  }
  EXPECT_TRUE(file.exists());
  EXPECT_EQ(file.length(), 3);
  EXPECT_EQ(scratch.path().listNames(), std::vector<std::u16string>{name});
  // File names are matched without regard to case, also for the accented capital at the start.
  EXPECT_TRUE(FilePath(scratch.path(), lowerCase(name)).exists());
  EXPECT_TRUE(file.remove());
}

TEST(FilePathTest, ListNamesOfTheCurrentFolder) {
  TempFolderPath scratch;
  scratch.file(u"only.txt", "");
  CurrentFolder current(scratch.path());
  EXPECT_EQ(FilePath().listNames(), std::vector<std::u16string>{u"only.txt"});
  // The parent of a single relative name is ".", so this lists the current folder as well.
  EXPECT_EQ(FilePath(u"x").parent()->listNames(), std::vector<std::u16string>{u"only.txt"});
}

}  // namespace
}  // namespace quil::win

namespace quil::win {
namespace {

TEST(FilePathInsideTest, BelowTheFolderOnlyWithoutRegardToCase) {
  struct Case {
    const char16_t* path;
    const char16_t* folder;
    bool inside;
  };
  // "QuillavonX" begins with the text of the folder's name but is another component, so its file
  // is not inside. The folder is not inside itself, and a UNC path is not below a drive root.
  const Case cases[] = {
      {u"C:\\Data\\Quillavon\\QuillavonClient.exe", u"C:\\Data\\Quillavon", true},
      {u"c:\\data\\QUILLAVON\\sub\\x.exe", u"C:\\Data\\Quillavon", true},
      {u"C:\\Data\\Quillavon", u"C:\\Data\\Quillavon", false},
      {u"C:\\Data\\QuillavonX\\a.exe", u"C:\\Data\\Quillavon", false},
      {u"D:\\Data\\Quillavon\\a.exe", u"C:\\Data\\Quillavon", false},
      {u"C:\\Data\\a.exe", u"C:\\Data\\Quillavon", false},
      {u"\\\\server\\share\\a.exe", u"C:\\", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilePath(c.path).isInside(FilePath(c.folder)), c.inside)
        << std::string(std::u16string_view(c.path).begin(), std::u16string_view(c.path).end());
  }
}

}  // namespace
}  // namespace quil::win
