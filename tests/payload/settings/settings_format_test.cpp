/*
 * Checks the byte format of the settings from both sides: what writeSettingsDocument writes,
 * readSettingsDocument must read back unchanged, and damaged bytes must end in a FormatError. The
 * damage is done by hand at computed offsets, so these tests rely on the layout: a four-byte
 * big-endian header length, the header, then the language count and the language blocks. A change
 * to that layout means the offsets here have to be worked out again.
 */
#include "payload/settings/settings_format.h"

#include <gtest/gtest.h>

#include "support/errors.h"
#include "tests/payload/settings/settings_fixture.h"

namespace quil::payload::settings {
namespace {

using testing::makeSettings;

// Compares field by field, turning the records into tuples, which bring their own equality. A
// field added to SettingsDocument has to be added here as well, or a round trip that loses it
// would still pass.
bool sameDocument(const SettingsDocument& a, const SettingsDocument& b) {
  auto blocks = [](const SettingsDocument& d) {
    std::vector<std::tuple<std::u16string, std::u16string, std::vector<std::int16_t>,
                           std::vector<std::pair<std::u16string, std::u16string>>>>
        out;
    for (const LanguageBlock& l : d.languages)
      out.emplace_back(l.code, l.licenceCode, l.ids, l.texts);
    return out;
  };
  auto licences = [](const SettingsDocument& d) {
    std::vector<std::tuple<std::u16string, std::u16string, std::u16string>> out;
    for (const LicenceRecord& l : d.licences) out.emplace_back(l.languageCode, l.licenceId, l.text);
    return out;
  };
  auto shortcuts = [](const SettingsDocument& d) {
    std::vector<std::tuple<std::u16string, std::u16string, std::u16string>> out;
    for (const ShortcutNameRecord& s : d.shortcutNames)
      out.emplace_back(s.product, s.licence, s.uninstall);
    return out;
  };
  return a.environmentName == b.environmentName && a.launcherName == b.launcherName &&
         a.afterInstall == b.afterInstall && a.defaultLanguage == b.defaultLanguage &&
         a.customIcons == b.customIcons && a.noticeAfterUninstall == b.noticeAfterUninstall &&
         a.reserved == b.reserved && a.recordTemplate == b.recordTemplate &&
         a.startMenuShortcuts == b.startMenuShortcuts && blocks(a) == blocks(b) &&
         licences(a) == licences(b) && a.preAcceptedElement == b.preAcceptedElement &&
         shortcuts(a) == shortcuts(b) && a.extraFiles == b.extraFiles;
}

// Gives the flags and texts values that differ from an empty document, with non-ASCII characters
// in several texts and one empty uninstall name. The identifier -1 is 0xFFFF, which shows that the
// sign survives the two bytes.
SettingsDocument everyFieldSet() {
  SettingsDocument d = makeSettings({{u"de", u"de", {0x0407}}, {u"en", u"en", {0x0409, -1}}});
  d.environmentName = u"TEST";
  d.afterInstall = u"play:\u00e9";
  d.customIcons = true;
  d.noticeAfterUninstall = true;
  d.reserved = true;
  d.recordTemplate = u"<config a=\"1\"/>";
  d.startMenuShortcuts = true;
  d.licences.push_back({u"de", u"1404110.de", u"{\\rtf1 \u00fcber}"});
  d.shortcutNames.push_back({u"Farview HD\u2122 App", u"License", u""});
  d.extraFiles.emplace_back(u"other.exe");
  return d;
}

TEST(SettingsFormatTest, EveryFieldRoundTrips) {
  // The default document covers the other extreme: empty lists and fields nobody has set.
  for (const SettingsDocument& d : {everyFieldSet(), SettingsDocument()}) {
    QuilBuffer bytes(writeSettingsDocument(d));
    SettingsDocument back = readSettingsDocument(bytes);
    EXPECT_TRUE(sameDocument(d, back));
    // The reader must use up exactly what the writer produced; leftover bytes would mean the two
    // disagree about the layout.
    EXPECT_TRUE(bytes.isEmpty());
  }
}

TEST(SettingsFormatTest, HeaderIsReadFromItsOwnLengthAndExtraHeaderBytesAreIgnored) {
  SettingsDocument d = everyFieldSet();
  Bytes bytes = writeSettingsDocument(d);
  // header: length, "TEST", launcher name, true + after-install value, ...
  EXPECT_EQ((Bytes(bytes.begin() + 4, bytes.begin() + 12)),
            (Bytes{0, 0, 0, 4, 'T', 'E', 'S', 'T'}));
  std::int32_t length = (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
  // Two unread bytes at the end of the header: the later fields must still be found.
  Bytes padded(bytes.begin(), bytes.begin() + 4 + length);
  padded.push_back(0x55);
  padded.push_back(0x66);
  padded.insert(padded.end(), bytes.begin() + 4 + length, bytes.end());
  length += 2;
  // Only the outer two of the four length bytes are rewritten. That is enough as long as adding 2
  // does not carry out of the lowest byte, so the header's low length byte must be at most 0xFD
  // beforehand.
  padded[0] = static_cast<std::uint8_t>(length >> 24);
  padded[3] = static_cast<std::uint8_t>(length);
  QuilBuffer in(padded);
  // Equality of the languages, licences and later lists shows that reading went on behind the
  // padded header, not behind the last header field known to the reader.
  EXPECT_TRUE(sameDocument(readSettingsDocument(in), d));
}

TEST(SettingsFormatTest, EveryTruncationIsAFormatError) {
  const Bytes bytes = writeSettingsDocument(everyFieldSet());
  // Runs from the empty input up to one byte short of the whole, so each field is cut at each
  // possible place. The full length is left out because it is valid.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    QuilBuffer in(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_THROW(readSettingsDocument(in), FormatError) << "prefix of " << n << " bytes";
  }
}

TEST(SettingsFormatTest, BadLengthsAndCountsAreFormatErrors) {
  const Bytes good = writeSettingsDocument(makeSettings({{u"en", u"en", {0x0409}}}));
  // Takes the low two bytes of the length, which holds for headers under 65536 bytes.
  std::int32_t header = (good[2] << 8) | good[3];
  // Overwrites bytes in a copy without changing its size, so the offsets stay valid and each case
  // has a single wrong number.
  auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> value) {
    Bytes b = good;
    std::copy(value.begin(), value.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  // The language count follows the four length bytes and the header itself.
  std::size_t languageCount = 4 + header;
  // Skips the four-byte language count and the two strings "en" and "en", each a four-byte length
  // and two characters: 4 + 6 + 6 = 16 bytes further on. The identifier count there has only two
  // bytes.
  const std::size_t idCount = languageCount + 4 + (4 + 2) + (4 + 2);
  struct Case {
    const char* what;
    Bytes bytes;
    std::u16string message;
  };
  // Counts are signed and big-endian: FF FF FF F0 is -16, 10 00 00 00 is 268435456, and the two
  // bytes 80 00 are -32768. Counts that are too large must be refused just like negative ones.
  const Case cases[] = {
      {"negative header length", patched(0, {0x80, 0, 0, 0}),
       u"QuilBuffer cannot read negative bytes in readBytes(-2147483648)."},
      {"header beyond the data", patched(0, {0x7F, 0, 0, 0}), u"QuilBuffer not large enough ("},
      {"negative environment name", patched(4, {0xFF, 0xFF, 0xFF, 0xFF}),
       u"readString in Quilbuffer: -1 < 0"},
      {"negative language count", patched(languageCount, {0xFF, 0xFF, 0xFF, 0xF0}),
       u"Settings resource: language count -16 with "},
      {"language count beyond the data", patched(languageCount, {0x10, 0, 0, 0}),
       u"Settings resource: language count 268435456 with "},
      {"negative id count", patched(idCount, {0x80, 0}), u"Cannot read -32768 shorts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QuilBuffer in(c.bytes);
    try {
      readSettingsDocument(in);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& error) {
      // The messages may go on with details after the given text, so just the beginning is
      // compared.
      EXPECT_EQ(error.message().substr(0, c.message.size()), c.message);
    }
  }
}

TEST(SettingsFormatTest, XmlFieldWithoutZeroByteIsAFormatError) {
  SettingsDocument d;
  d.recordTemplate = u"<config/>";
  d.startMenuShortcuts = true;  // so that no 0 byte follows the template in the header
  Bytes bytes = writeSettingsDocument(d);
  // The header ends with the template's 0 byte and the start-menu flag: drop the 0 byte.
  std::int32_t length = bytes[3];
  // 4 + length is the first byte behind the header, one before it is the flag, and two before it
  // is the 0 byte to remove.
  bytes.erase(bytes.begin() + 4 + length - 2);
  // The length has to shrink with the header. Otherwise the header would take in the first byte of
  // the language count, which is 0 in this empty document and would pass for the missing
  // terminator.
  bytes[3] = static_cast<std::uint8_t>(length - 1);
  QuilBuffer in(bytes);
  try {
    readSettingsDocument(in);
    ADD_FAILURE() << "no error";
  } catch (const FormatError& error) {
    // 26 is the length of the expected text; what follows it is not compared.
    EXPECT_EQ(error.message().substr(0, 26), u"Did not find 0 terminator.");
  }
}

}  // namespace
}  // namespace quil::payload::settings
