// The build's content folder read by the resource builder's source reader, and the reader's
// errors for broken copies of it.
#include "payload/settings/settings_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "payload/archive/payload_archive.h"
#include "payload/archive/payload_source.h"
#include "payload/settings/product_addresses.h"
#include "payload/settings/settings_content.h"
#include "payload/settings/text_keys.h"
#include "support/errors.h"
#include "support/text_codecs.h"
#include "tests/common/printable_text.h"

namespace quil::payload::settings {
namespace {

namespace fs = std::filesystem;

// QUIL_SOURCE names the source folder. Without it the tests look below the current directory, so
// they then have to be started from the source folder.
fs::path contentFolder() {
  const char* source = std::getenv("QUIL_SOURCE");
  return fs::path(source ? source : ".") / "content";
}

using quil::test::narrow;

// The pointer leads into the block and is valid only while the block lives unchanged. A missing
// key gives null, so callers assert before they dereference.
const std::u16string* textOf(const LanguageBlock& block, std::u16string_view key) {
  for (const auto& [k, text] : block.texts) {
    if (k == key) return &text;
  }
  return nullptr;
}

// The placeholders of a text in order of appearance ("%1", "%2").
std::vector<std::string> placeholders(const std::u16string& text) {
  // Collects each "%" with the character behind it. The search goes on two characters later, so
  // "%%" counts as one entry and its second sign does not start another; a "%" at the very end is
  // left out.
  std::vector<std::string> out;
  for (std::size_t at = text.find(u'%'); at != std::u16string::npos && at + 1 < text.size();
       at = text.find(u'%', at + 2)) {
    std::string placeholder(2, '%');
    placeholder[1] = static_cast<char>(text[at + 1]);
    out.push_back(placeholder);
  }
  // Sorting lets a translation use the placeholders in another order: "%2: %1" compares equal to
  // "%1: %2", while a missing or repeated one still shows up as a difference.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ShippedContentTest, SettingsLanguagesAndLicences) {
  SettingsDocument d = readSettingsSource(contentFolder());
  EXPECT_EQ(d.environmentName, u"");
  EXPECT_EQ(d.launcherName, u"QuillavonClient.exe");
  EXPECT_FALSE(d.afterInstall);
  EXPECT_EQ(d.defaultLanguage, u"en");
  EXPECT_FALSE(d.customIcons);
  EXPECT_FALSE(d.noticeAfterUninstall);
  EXPECT_FALSE(d.startMenuShortcuts);
  EXPECT_EQ(d.recordTemplate, u"<config/>");
  EXPECT_EQ(d.extraFiles, std::vector<std::u16string>{u"KZRstreaming.exe"});
  // At this stage the element is still plain text, so it is searched as a string; parseSettings
  // later turns it into an element that can be walked.
  ASSERT_TRUE(d.preAcceptedElement);
  EXPECT_NE(d.preAcceptedElement->find(u"kind=oph"), std::u16string::npos)
      << narrow(*d.preAcceptedElement);
  EXPECT_NE(d.preAcceptedElement->find(u".example"), std::u16string::npos);

  // The order matters, not just the content: at equal scores the earlier block wins, so "zhs" has
  // to stand before "en", which lists 0x0804 as well. The tests below also rely on "en" being at
  // index 10.
  const std::vector<std::pair<std::u16string, std::u16string>> order = {
      {u"zhs", u"zhs"}, {u"zht", u"zht"}, {u"sl", u"en"}, {u"pt", u"pt"}, {u"da", u"en"},
      {u"tr", u"tr"},   {u"de", u"de"},   {u"nb", u"en"}, {u"pl", u"en"}, {u"ko", u"ko"},
      {u"en", u"en"},   {u"nl", u"en"},   {u"es", u"es"}};
  ASSERT_EQ(d.languages.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(d.languages[i].code, order[i].first);
    EXPECT_EQ(d.languages[i].licenceCode, order[i].second);
  }
  EXPECT_EQ(d.languages[1].ids, (std::vector<std::int16_t>{0x0404, 0x0C04, 0x1404}));
  EXPECT_EQ(d.languages[10].ids, (std::vector<std::int16_t>{0x0409, 0x0804, 0x1004}));

  std::vector<std::u16string> licenceIds;
  for (const LicenceRecord& l : d.licences) {
    licenceIds.push_back(l.licenceId);
    // Six characters are enough to recognise the start of an RTF text.
    EXPECT_EQ(l.text.substr(0, 6), u"{\\rtf1");
    // An identifier is seven digits, a dot and the language code, so the code starts at index 8:
    // "1406130.en" gives "en".
    EXPECT_EQ(l.licenceId.substr(8), l.languageCode);
  }
  EXPECT_EQ(licenceIds, (std::vector<std::u16string>{u"1004130.zhs", u"1004130.pt", u"1004130.zht",
                                                     u"1203140.tr", u"1404110.de", u"0810240.ko",
                                                     u"1406130.en", u"1004130.es"}));
  // One set of shortcut names for each language.
  EXPECT_EQ(d.shortcutNames.size(), d.languages.size());
}

TEST(ShippedContentTest, EnglishTextsAndTranslationsKeepPlaceholdersAndMnemonics) {
  SettingsDocument d = readSettingsSource(contentFolder());
  // The index holds only for the language order checked in the test above.
  const LanguageBlock& en = d.languages[10];
  const std::pair<std::u16string_view, std::u16string_view> english[] = {
      {u"AlreadyInstalling",
       u"Farview HD\u2122 App is beeing installed or uninstalled by another program"},
      {u"ErrorDuringInstallation", u"An error occured during installation: %1"},
      {u"ErrorLocatingAppDataDirectoy", u"Could not determine folder to install in."},
      {u"ErrorWritingFile", u"Could not write file %1: %2"},
      {u"EulaAcceptButton", u"&Accept"},
      {u"EulaRejectButton", u"&Decline"},
      {u"EulaTitle", u"Terms of Use%1"},
      {u"StartMenuUninstall", u"Uninstall Farview HD\u2122 App"},
  };
  for (const auto& [key, text] : english) {
    ASSERT_TRUE(textOf(en, key));
    EXPECT_EQ(*textOf(en, key), text);
  }
  // The source text holds the marker $(supportPage), which the source reader replaces with the
  // address constant. The check at the end of the loop makes sure that no translation keeps the
  // marker.
  EXPECT_EQ(*textOf(en, u"InstallStandard"),
            u"This installation method is not supported. Please use a standard installer from " +
                std::u16string(kSupportPageAddress));
  for (const LanguageBlock& block : d.languages) {
    SCOPED_TRACE(narrow(block.code));
    // With the right number of texts here and each key found below, a block can hold neither an
    // unknown key nor the same key twice.
    EXPECT_EQ(block.texts.size(), kTextKeys.size());
    for (std::u16string_view key : kTextKeys) {
      const std::u16string* text = textOf(block, key);
      ASSERT_TRUE(text) << narrow(key);
      // A translation that lost "%1" would drop a file name or an error from the message shown,
      // and one with an additional placeholder would have no value for it.
      EXPECT_EQ(placeholders(*text), placeholders(*textOf(en, key))) << narrow(key);
      if (key == u"EulaAcceptButton" || key == u"EulaRejectButton") {
        // In a Windows dialog the "&" marks the access key of a button, so each of the two labels
        // needs exactly one.
        EXPECT_EQ(std::count(text->begin(), text->end(), u'&'), 1) << narrow(key);
      }
      // The caption and the product name may be the same in all languages. Any other text equal to
      // the English one is taken for a forgotten translation.
      if (block.code != u"en" && key != u"InstallDialogCaption" && key != u"ProductName") {
        EXPECT_NE(*text, *textOf(en, key)) << narrow(key) << " is not translated";
      }
    }
    EXPECT_EQ(textOf(block, u"InstallStandard")->find(u"$(supportPage)"), std::u16string::npos);
  }
}

TEST(ShippedContentTest, BuilderOutputReadsBackForEveryLanguage) {
  SettingsDocument d = readSettingsSource(contentFolder());
  // The same bytes are parsed again for each language, as one resource serves all users.
  Bytes bytes = writeSettingsDocument(d);
  for (const LanguageBlock& block : d.languages) {
    // The first identifier of a block must lead to that very block. A block added with a first
    // identifier that an earlier block lists would lose the tie and fail here.
    SettingsContent s = parseSettings(bytes, static_cast<std::uint16_t>(block.ids[0]));
    EXPECT_EQ(s.language, block.code);
    EXPECT_EQ(s.texts.size(), kTextKeys.size());
    // Ties the licence shown to the licence code of the chosen language, using the code at index 8
    // of the identifier.
    EXPECT_EQ(s.eulaDialog.licenceId.substr(8), s.licenceCode);
    EXPECT_EQ(s.launcherName, u"QuillavonClient.exe");
    EXPECT_EQ(s.recordTemplate->toCompactString(), u"<config/>");
    ASSERT_TRUE(s.preAcceptedElement);
    EXPECT_EQ(s.preAcceptedElement->children(u"check").size(), 1u);
    EXPECT_EQ(s.extraFiles, std::vector<std::u16string>{u"KZRstreaming.exe"});
  }
  SettingsContent english = parseSettings(bytes, 0x0409);
  // The environment name is empty, so "Terms of Use%1" loses its placeholder and gains nothing.
  EXPECT_EQ(english.eulaDialog.title, u"Terms of Use");
  EXPECT_EQ(english.eulaDialog.licenceId, u"1406130.en");
  SettingsContent danish = parseSettings(bytes, 0x0406);
  // Danish has no licence of its own and shows the English one under a Danish title.
  EXPECT_EQ(danish.eulaDialog.licenceId, u"1406130.en");
  EXPECT_EQ(danish.eulaDialog.title, u"Brugsbetingelser");
}

// A copy of the content folder in which one file is replaced.
class BrokenContent : public ::testing::Test {
 protected:
  // A test may call this again in its middle to get an unbroken copy back, since the old folder is
  // removed first.
  void SetUp() override {
    // The fixture's address in the name gives fixtures that live at the same time in one process a
    // folder each.
    folder_ = fs::temp_directory_path() /
              ("quil-content-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    // A run that was cut short may have left a folder of the same name, and copying onto existing
    // files would fail.
    fs::remove_all(folder_);
    fs::copy(contentFolder(), folder_, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Replaces the first occurrence of `from`, which may be part of a line or include its line end.
  // If it is not found, the assertion leaves only this helper: the failure is recorded and the
  // calling test goes on.
  void replaceLine(const std::string& file, const std::string& from, const std::string& to) {
    // Binary mode keeps line ends and invalid bytes exactly as they are, here and when writing
    // back.
    std::ifstream in(folder_ / file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    // The temporary stream is closed at the end of the statement, so the next read sees the new
    // text.
    std::ofstream(folder_ / file, std::ios::binary | std::ios::trunc) << text;
  }

  // The line number of the first line of `file` that contains `text`.
  int lineOf(const std::string& file, const std::string& text) {
    std::ifstream in(folder_ / file, std::ios::binary);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      if (line.find(text) != std::string::npos) return n;
    }
    // No message holds a position such as "build.ini:-1", so a text that is not found makes the
    // test fail and does not pass unnoticed.
    return -1;
  }

  // "file:line" of the first line of `file` that contains `text`.
  std::string position(const std::string& file, const std::string& text) {
    std::string out = file;
    out.append(":").append(std::to_string(lineOf(file, text)));
    return out;
  }

  // Reads the broken copy and returns the error's text. Without an error it returns words that
  // none of the expected messages contain, so the caller's search fails. Exceptions of other types
  // pass through to the test framework.
  std::string errorOf() {
    try {
      readSettingsSource(folder_);
    } catch (const Error& error) {
      return error.what();
    }
    return "no error";
  }

  fs::path folder_;
};

TEST_F(BrokenContent, ExtraFileWithFolderPart) {
  replaceLine("build.ini", "extraFile = KZRstreaming.exe", "extraFile = ..\\KZRstreaming.exe");
  std::string error = errorOf();
  // The position is looked up in the changed copy after the replacement, so the test does not
  // depend on where the setting stands in the file.
  EXPECT_NE(error.find(position("build.ini", "extraFile")), std::string::npos) << error;
  EXPECT_NE(
      error.find("the extra file \"..\\KZRstreaming.exe\" holds \"\\\", which separates folders"),
      std::string::npos)
      << error;
}

// The environment name ends the names of the installation folder and the launcher: each name
// that cannot end a file name is refused with what is wrong with it.
TEST_F(BrokenContent, EnvironmentNamesThatCannotEndAFileName) {
  // One case for each reason of refusal. "con" shows that device names are recognised in small
  // letters too, and the message gives the device as CON.
  const std::pair<const char*, const char*> cases[] = {
      {"HE.", "the environment name \"HE.\" ends in a dot or a space"},
      {".", "the environment name \".\" names a folder, not a file"},
      {"a*b", R"(the environment name "a*b" holds "*", which Windows refuses in names)"},
      {"con", "the environment name \"con\" is the device name CON"},
      {"a/b", R"(the environment name "a/b" holds "/", which separates folders)"},
  };
  // Holds what the setting looks like at the moment, because the cases change the same file one
  // after the other. Searching for "environmentName =" each time would leave the previous name
  // behind: the second case would read "environmentName = . HE.".
  std::string line = "environmentName =";
  for (const auto& [name, message] : cases) {
    std::string replaced = std::string("environmentName = ") + name;
    replaceLine("build.ini", line, replaced);
    line = replaced;
    std::string error = errorOf();
    // Position and message are searched for as one string, so the message must follow its position
    // directly.
    EXPECT_NE(error.find(position("build.ini", "environmentName") + ": " + message),
              std::string::npos)
        << name << ": " << error;
  }
}

TEST_F(BrokenContent, LanguageWithoutLicence) {
  // Taking the line end away too leaves no blank line behind.
  replaceLine("licences.txt", "1404110.de\n", "");
  std::string error = errorOf();
  // The error points at the language that asks for the licence, not at the list from which the
  // licence is gone.
  EXPECT_NE(error.find(position("languages.txt", "de      de")), std::string::npos) << error;
  EXPECT_NE(error.find("licence code de"), std::string::npos) << error;
}

TEST_F(BrokenContent, TextThatIsNotUtf8) {
  // 0xC3 starts a two-byte UTF-8 sequence and needs a byte from 0x80 to 0xBF after it; "z" is
  // none. The escape ends before the "z" because that is no hexadecimal digit.
  replaceLine("texts/de.txt", "Lizenz", "Lizen\xC3z");
  std::string error = errorOf();
  // The broken word belongs to the text of this key, and the key itself is untouched, so it can be
  // used to find the line.
  EXPECT_NE(error.find(position("texts/de.txt", "StartMenuLicense")), std::string::npos) << error;
  EXPECT_NE(error.find("not valid UTF-8"), std::string::npos) << error;
}

TEST_F(BrokenContent, MissingTextKeyUnknownSettingAndMalformedXml) {
  replaceLine("texts/nl.txt", "StartMenuLicense = Licentie\n", "");
  EXPECT_NE(errorOf().find("text key StartMenuLicense is missing"), std::string::npos) << errorOf();
  // StartMenuLicense is still missing at this point, so the unknown key has to be reported ahead
  // of the missing one.
  replaceLine("texts/nl.txt", "ProductName", "ProductNaam");
  EXPECT_NE(errorOf().find("unknown text key ProductNaam"), std::string::npos) << errorOf();
  // Restores the copy, as the errors left in nl.txt could otherwise be reported in place of the
  // one tested next.
  SetUp();
  replaceLine("build.ini", "customIcons = false", "customIcons = maybe");
  EXPECT_NE(errorOf().find(position("build.ini", "customIcons")), std::string::npos) << errorOf();
  SetUp();
  replaceLine("preacceptedeula.xml", "</preacceptedeula>", "");
  EXPECT_NE(errorOf().find("preacceptedeula.xml:"), std::string::npos) << errorOf();
}

TEST(PayloadSourceTest, SamplePayloadFolderRecordsNamesTimesAndContents) {
  fs::path payload = contentFolder() / "payload";
  Bytes bytes = archive::writePayloadArchive({payload});
  archive::PayloadArchive archive = archive::openArchive(bytes);
  std::vector<std::u16string> names;
  // Entries are read one after the other: the contents of each have to be skipped before the next
  // entry can be read.
  while (!archive.atEnd()) {
    archive::PayloadEntry entry = archive.readEntry();
    // An entry's name is the bare file name, so it can be looked up directly in the folder it came
    // from.
    fs::path file = payload / narrow(entry.name);
    EXPECT_EQ(static_cast<std::uintmax_t>(entry.size), fs::file_size(file));
    names.push_back(entry.name);
    archive.skipContents(entry);
  }
  // The module's description first, then the files in name order.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], u"kvt-1401100-0-module.xml");
  // The check starts at the second name, because the description comes first whatever its place in
  // the order would be.
  EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), u"kvt-1401100-0-marker.txt"), names.end());
}

// An installation cut short after any record leaves the description by which the next removal
// finds the module's files written so far: each description comes before its module's files.
TEST(PayloadSourceTest, ModuleDescriptionsComeBeforeTheirFiles) {
  // The folder name is fixed, so a leftover from an earlier run is removed before the files are
  // made.
  fs::path folder = fs::temp_directory_path() / "quil-payload-module-order";
  fs::remove_all(folder);
  fs::create_directories(folder / "files");
  // The names cover a module with files sorting before and after its description, a module whose
  // description differs in letter case, one without a description, and a file that belongs to no
  // module.
  for (const char* name : {"b.txt", "kvt-1-0-a.dll", "kvt-1-0-module.xml", "kvt-1-0-z.dll",
                           "mod-2-1-lib.dll", "MOD-2-1-Module.xml", "abc-1-0-x.dll"}) {
    std::ofstream(folder / "files" / name) << name;
  }
  std::ofstream(folder / "Launcher.exe") << "MZ";
  archive::PayloadArchive archive = archive::openArchive(
      archive::writePayloadArchive({folder / "files", folder / "Launcher.exe"}));
  std::vector<std::u16string> names;
  while (!archive.atEnd()) {
    archive::PayloadEntry entry = archive.readEntry();
    names.push_back(entry.name);
    archive.skipContents(entry);
  }
  // By name kvt-1-0-a.dll would come before kvt-1-0-module.xml, but the description is moved ahead
  // of it. Capital letters sort before small ones, which puts MOD-2-1-Module.xml in front.
  // Launcher.exe is last although "L" sorts before "M": names are ordered within one given source,
  // and the sources keep their order.
  EXPECT_EQ(names, (std::vector<std::u16string>{
                       u"MOD-2-1-Module.xml", u"abc-1-0-x.dll", u"b.txt", u"kvt-1-0-module.xml",
                       u"kvt-1-0-a.dll", u"kvt-1-0-z.dll", u"mod-2-1-lib.dll", u"Launcher.exe"}));
  fs::remove_all(folder);
}

TEST(PayloadSourceTest, TimesToTheMillisecond) {
#ifdef _WIN32
  GTEST_SKIP() << "the resource builder runs on the build host; mingw's file times keep seconds";
#endif
  fs::path folder = fs::temp_directory_path() / "quil-payload-times";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "a.txt") << "abc";
  // The last three digits are the point: a time cut to whole seconds would come back as
  // 1389343846000.
  const std::int64_t millis = 1389343846123;
  // last_write_time works with the file clock, whose epoch need not be that of the system clock,
  // so the Unix time is converted first.
  fs::last_write_time(
      folder / "a.txt",
      std::chrono::file_clock::from_sys(
          std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(millis))));
  Bytes bytes = archive::writePayloadArchive({folder});
  archive::PayloadArchive archive = archive::openArchive(bytes);
  archive::PayloadEntry entry = archive.readEntry();
  EXPECT_EQ(entry.name, u"a.txt");
  EXPECT_EQ(entry.time, millis);
  EXPECT_EQ(entry.size, 3);
  fs::remove_all(folder);
}

TEST(PayloadSourceTest, GivenTimesReplaceTheFilesOwn) {
  fs::path folder = fs::temp_directory_path() / "quil-payload-given-times";
  fs::remove_all(folder);
  fs::create_directories(folder / "files");
  std::ofstream(folder / "files" / "a.txt") << "a";
  std::ofstream(folder / "files" / "b.txt") << "b";
  // The list writes A.TXT for the file a.txt, so names must match without regard to letter case.
  // The "#" line is a comment, and b.txt is not listed, which is allowed.
  std::ofstream(folder / "times.txt") << "# times\nA.TXT = 1389343846000\n";
  archive::PayloadArchive archive =
      archive::openArchive(archive::writePayloadArchive({folder / "files"}, folder / "times.txt"));
  // a.txt is the first entry by name order, so one read is enough.
  EXPECT_EQ(archive.readEntry().time, 1389343846000);

  // Rewrites the list of times and builds the archive again; only a FormatError is turned into
  // text.
  auto errorOf = [&](const std::string& times) -> std::string {
    std::ofstream(folder / "times.txt", std::ios::trunc) << times;
    try {
      archive::writePayloadArchive({folder / "files"}, folder / "times.txt");
    } catch (const FormatError& error) {
      return error.what();
    }
    return "no error";
  };
  // The blank line counts, so c.txt stands on the third line. A time for a file that is not there
  // is an error, which catches mistyped names.
  EXPECT_NE(errorOf("a.txt = 1\n\nc.txt = 2\n").find("times.txt:3: c.txt is not in the payload"),
            std::string::npos);
  // Digits followed by anything else are refused as a whole and not read as 1.
  EXPECT_NE(errorOf("a.txt = 1s\n").find("times.txt:1: \"1s\" is not a time"), std::string::npos);
  fs::remove_all(folder);
}

TEST(PayloadSourceTest, FolderInsidePayloadAndDuplicateNamesAreRefused) {
  fs::path folder = fs::temp_directory_path() / "quil-payload-source";
  fs::remove_all(folder);
  fs::create_directories(folder / "a" / "sub");
  std::ofstream(folder / "a" / "x.txt") << "x";
  // The folder holds a subfolder beside x.txt, and that alone must make the call fail.
  EXPECT_THROW(archive::writePayloadArchive({folder / "a"}), FormatError);
  fs::create_directories(folder / "b");
  std::ofstream(folder / "b" / "X.TXT") << "y";
  // The files are given one by one, so the subfolder plays no part here. The names differ only in
  // letter case, and in a Windows folder the second would normally replace the first.
  EXPECT_THROW(archive::writePayloadArchive({folder / "a" / "x.txt", folder / "b" / "X.TXT"}),
               FormatError);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace quil::payload::settings
