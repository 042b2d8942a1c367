// The bytes of in-memory dialog templates: the header and its font block, the item records on
// 4-byte boundaries, ordinals and texts; and the system's own reading of them.
#include "ui/dialog_template.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "win/wide_text.h"

namespace quil::ui {
namespace {

// Walks template bytes the way the system reads them.
class TemplateReader {
 public:
  // Only a reference is kept, so the bytes must outlive the reader.
  explicit TemplateReader(const Bytes& bytes) : bytes_(bytes) {}

  // Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. All wider reads and the texts go
  // through here.
  std::uint16_t word() {
    EXPECT_LE(at_ + 2, bytes_.size());
    auto v = static_cast<std::uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return v;
  }
  // A coordinate or a size: a word read as a signed number.
  std::int16_t signedWord() { return static_cast<std::int16_t>(word()); }
  std::uint32_t dword() {
    // The low word is read in a statement of its own because the operands of `|` have no fixed
    // order, and the halves could otherwise be swapped.
    std::uint32_t low = word();
    return low | static_cast<std::uint32_t>(word()) << 16;
  }
  std::uint8_t byte() { return bytes_[at_++]; }
  // The closing zero is consumed but not returned, so an empty text still moves the offset by 2.
  std::u16string text() {
    std::u16string t;
    while (char16_t c = word()) t += c;
    return t;
  }
  // A text, or "#" and the number of an ordinal.
  std::u16string textOrOrdinal() {
    // A first word of 0xFFFF marks an ordinal, and the number follows it: FF FF 82 00 gives
    // "#130". Otherwise nothing is consumed here, and `text` starts at the same offset.
    if (at_ + 2 <= bytes_.size() && bytes_[at_] == 0xFF && bytes_[at_ + 1] == 0xFF) {
      word();
      std::u16string ordinal = decimalText(word());
      ordinal.insert(ordinal.begin(), u'#');
      return ordinal;
    }
    return text();
  }
  std::size_t offset() const { return at_; }
  // Rounds up to the next multiple of 4, counted from the start of the template: 38 becomes 40,
  // and 40 stays 40.
  void alignToFour() { at_ = (at_ + 3) & ~std::size_t{3}; }

 private:
  const Bytes& bytes_;
  std::size_t at_ = 0;
};

// One item record as read. `offset` is where the record begins, after the padding before it.
struct ReadItem {
  std::size_t offset;
  std::uint32_t helpId, extendedStyle, style;
  std::int16_t x, y, cx, cy;
  std::int32_t id;
  std::u16string windowClass, title;
  Bytes extra;
};

// The whole template as read. The font members keep their defaults when `hasFont` is false, and
// `end` is the offset after the last field, before any closing padding.
struct ReadTemplate {
  std::uint16_t version, signature, count;
  std::uint32_t helpId, extendedStyle, style;
  std::int16_t x, y, cx, cy;
  std::u16string menu, windowClass, title;
  bool hasFont = false;
  std::uint16_t pointSize = 0, weight = 0;
  std::uint8_t italic = 0, charset = 0;
  std::u16string face;
  std::vector<ReadItem> items;
  std::size_t end = 0;
};

// The format has no field offsets, so the reads must follow the order of the bytes exactly; one
// field skipped or swapped shifts all that come after it.
ReadTemplate readTemplate(const Bytes& bytes) {
  TemplateReader r(bytes);
  ReadTemplate t;
  t.version = r.word();
  t.signature = r.word();
  t.helpId = r.dword();
  t.extendedStyle = r.dword();
  t.style = r.dword();
  t.count = r.word();
  t.x = r.signedWord(), t.y = r.signedWord(), t.cx = r.signedWord(), t.cy = r.signedWord();
  t.menu = r.text();
  t.windowClass = r.text();
  t.title = r.text();
  // The style alone tells whether a font block follows. 0x90CD00C8 contains DS_SETFONT (0x40);
  // without that bit, the items come straight after the title.
  if (t.style & DS_SETFONT) {
    t.hasFont = true;
    t.pointSize = r.word();
    t.weight = r.word();
    t.italic = r.byte();
    t.charset = r.byte();
    t.face = r.text();
  }
  for (int i = 0; i < t.count; ++i) {
    // The padding is skipped before each record, the first included, since a title, a font name or
    // extra data may end at any offset.
    r.alignToFour();
    ReadItem item;
    item.offset = r.offset();
    item.helpId = r.dword();
    item.extendedStyle = r.dword();
    item.style = r.dword();
    item.x = r.signedWord(), item.y = r.signedWord(), item.cx = r.signedWord(),
    item.cy = r.signedWord();
    item.id = static_cast<std::int32_t>(r.dword());
    item.windowClass = r.textOrOrdinal();
    item.title = r.textOrOrdinal();
    // The count is in bytes and may be odd; the alignment at the top of the loop makes up for it.
    std::uint16_t extra = r.word();
    for (int k = 0; k < extra; ++k) item.extra.push_back(r.byte());
    t.items.push_back(item);
  }
  t.end = r.offset();
  return t;
}

TEST(DialogTemplateTest, HeaderOfTheLicenceStyleCarriesTheFont) {
  DialogTemplate dialog(u"Terms of Use", 0x90CD00C8);
  dialog.extendedStyle = WS_EX_TOPMOST;
  Bytes bytes = dialog.build();
  ReadTemplate t = readTemplate(bytes);
  EXPECT_EQ(t.version, 1);
  EXPECT_EQ(t.signature, 0xFFFF);
  EXPECT_EQ(t.helpId, 0u);
  EXPECT_EQ(t.extendedStyle, 8u);
  EXPECT_EQ(t.style, 0x90CD00C8u);
  EXPECT_EQ(t.count, 0);
  // Values joined with `|` give 0 only if every one of them is 0.
  EXPECT_EQ(t.x | t.y | t.cx | t.cy, 0);
  EXPECT_EQ(t.menu, u"");
  EXPECT_EQ(t.windowClass, u"");
  EXPECT_EQ(t.title, u"Terms of Use");
  ASSERT_TRUE(t.hasFont);
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.weight, 0);
  EXPECT_EQ(t.italic, 0);
  EXPECT_EQ(t.charset, DEFAULT_CHARSET);
  EXPECT_EQ(t.face, u"MS Shell Dlg");
  // Header 26 bytes, two empty texts 4, title 26, font block 6 + 26 = 88, a multiple of 4.
  EXPECT_EQ(bytes.size(), 88u);
  EXPECT_EQ(t.end, 88u);
}

TEST(DialogTemplateTest, WithoutSetFontTheHeaderEndsAfterTheTitle) {
  // Title "abc": 26 + 4 + 8 = 38 bytes, padded to 40.
  Bytes bytes = DialogTemplate(u"abc", WS_POPUP | WS_CAPTION).build();
  // Stops the test on a wrong size, because the padding bytes are read by index below.
  ASSERT_EQ(bytes.size(), 40u);
  EXPECT_FALSE(readTemplate(bytes).hasFont);
  EXPECT_EQ(bytes[38], 0);
  EXPECT_EQ(bytes[39], 0);
  // DS_FIXEDSYS alone does not make the system look for a font, so no font block is written.
  Bytes fixedSys = DialogTemplate(u"abc", WS_POPUP | DS_FIXEDSYS).build();
  EXPECT_EQ(fixedSys.size(), 40u);
}

TEST(DialogTemplateTest, EveryItemStartsOnAFourByteBoundary) {
  // Titles of every length modulo 4 before and between the items, with and without the font.
  for (std::uint32_t style : {0x90CD00C8u, static_cast<std::uint32_t>(WS_POPUP)}) {
    // Without a font, these titles end the header at 32, 34, 36 and 38, so that both aligned and
    // unaligned ends occur. The font block adds 32 bytes and leaves the remainders as they are.
    for (std::u16string title : {u"", u"a", u"ab", u"abc"}) {
      DialogTemplate dialog(title, style);
      dialog.add(textLabel(10, u"x"));
      dialog.add(pushButton(15, u"&Decline"));
      dialog.add(defaultPushButton(14, u"Acc"));
      dialog.add(richEdit(13, 0x00A10804));
      Bytes bytes = dialog.build();
      ReadTemplate t = readTemplate(bytes);
      ASSERT_EQ(t.items.size(), 4u);
      for (const ReadItem& item : t.items)
        EXPECT_EQ(item.offset % 4, 0u) << "title " << title.size();
      EXPECT_EQ(bytes.size() % 4, 0u);
      // Only the padding up to the next multiple of 4 may follow the last item.
      EXPECT_EQ(bytes.size(), (t.end + 3) & ~std::size_t{3});
    }
  }
}

TEST(DialogTemplateTest, ItemRecordsOfTheFactories) {
  DialogTemplate dialog(u"T", 0x90CD00C8);
  dialog.add(richEdit(13, 0x00A10804));
  dialog.add(textLabel(10, u"Please review"));
  dialog.add(pushButton(15, u"&Decline"));
  dialog.add(defaultPushButton(14, u"&Accept"));
  ReadTemplate t = readTemplate(dialog.build());
  ASSERT_EQ(t.count, 4);
  // Rows stand in the order in which the items were added. The styles show what the factory adds:
  // 0x00A10804 passed to `richEdit` comes back with WS_CHILD and WS_VISIBLE (0x50000000) as
  // 0x50A10804.
  struct Expected {
    std::int32_t id;
    std::u16string windowClass, title;
    std::uint32_t style;
  };
  const Expected expected[] = {
      {13, u"RichEdit20A", u"", 0x50A10804},
      {10, u"#130", u"Please review", 0x50000020},  // STATIC
      {15, u"#128", u"&Decline", 0x50010000},       // BUTTON
      {14, u"#128", u"&Accept", 0x50010001},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const ReadItem& item = t.items[i];
    EXPECT_EQ(item.id, expected[i].id);
    EXPECT_EQ(item.windowClass, expected[i].windowClass) << i;
    EXPECT_EQ(item.title, expected[i].title) << i;
    EXPECT_EQ(item.style, expected[i].style) << i;
    EXPECT_EQ(item.helpId | item.extendedStyle, 0u);
    EXPECT_EQ(item.x | item.y | item.cx | item.cy, 0);
    EXPECT_TRUE(item.extra.empty());
  }
}

TEST(DialogTemplateTest, OrdinalTitlesAndExtraData) {
  DialogTemplate dialog(u"", WS_POPUP);
  DialogItem item = pushButton(7, u"");
  item.title = std::uint16_t{0x1234};
  // Three bytes make the record end off a boundary: it starts at 32 and takes 24 + 4 + 4 + 2 + 3 =
  // 37 bytes, up to 69, so the next one must start at 72.
  item.extraData = Bytes{1, 2, 3};
  dialog.add(item);
  dialog.add(textLabel(8, u"after"));
  Bytes bytes = dialog.build();
  ReadTemplate t = readTemplate(bytes);
  ASSERT_EQ(t.items.size(), 2u);
  // The ordinal title: 0xFFFF then the number, little-endian.
  std::size_t titleAt = t.items[0].offset + 24 + 4;
  // `titleAt` skips the 24 bytes of fixed fields and the 4 bytes of the class ordinal.
  EXPECT_EQ(bytes[titleAt], 0xFF);
  EXPECT_EQ(bytes[titleAt + 1], 0xFF);
  EXPECT_EQ(bytes[titleAt + 2], 0x34);
  EXPECT_EQ(bytes[titleAt + 3], 0x12);
  EXPECT_EQ(t.items[0].extra, (Bytes{1, 2, 3}));
  EXPECT_EQ(t.items[1].title, u"after");
  EXPECT_EQ(t.items[1].offset % 4, 0u);
}

TEST(DialogTemplateTest, NonLatinTextsAreUtf16) {
  DialogTemplate dialog(u"\u4F7F\u7528\u6761\u6B3E", 0x90CD00C8);
  dialog.add(defaultPushButton(14, u"\u63A5\u53D7(&A)"));
  ReadTemplate t = readTemplate(dialog.build());
  EXPECT_EQ(t.title, u"\u4F7F\u7528\u6761\u6B3E");
  // `at` throws if the item is missing, which fails the test instead of reading beyond the list.
  EXPECT_EQ(t.items.at(0).title, u"\u63A5\u53D7(&A)");
}

// The zeroed buffer yields an empty text if the call fails; a name of more than 63 units would be
// cut.
std::u16string className(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return win::fromWide(name);
}

std::u16string windowText(HWND window) {
  wchar_t text[128] = {};
  ::GetWindowTextW(window, text, 128);
  return win::fromWide(text);
}

// FALSE leaves every message to the system's default dialog handling.
INT_PTR CALLBACK quietProcedure(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The system itself reads the bytes: every control exists with its class, text and style.
TEST(DialogTemplateTest, TheSystemMakesTheDialogFromTheBytes) {
  // Loading the library registers the class RichEdit20A. Without it the system could not create
  // that control, and making the dialog would fail.
  ASSERT_TRUE(::LoadLibraryW(L"Riched20.dll"));
  // One style with a font block and two without. The first is 0x90CD00C8 less WS_VISIBLE
  // (0x10000000), so that no window appears during the test.
  for (std::uint32_t style : {0x80CD00C8u, static_cast<std::uint32_t>(WS_POPUP | WS_CAPTION),
                              static_cast<std::uint32_t>(WS_POPUP | DS_FIXEDSYS)}) {
    DialogTemplate dialog(u"Odd", style);  // not visible: no WS_VISIBLE
    dialog.add(richEdit(13, 0x00A10804));
    dialog.add(textLabel(10, u"Please review"));
    dialog.add(pushButton(15, u"&Decline"));
    dialog.add(defaultPushButton(14, u"&Accept"));
    Bytes bytes = dialog.build();
    // `bytes` is a named variable because the system reads the template through a bare pointer
    // during this call.
    HWND window = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                               reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                               nullptr, &quietProcedure, 0);
    ASSERT_NE(window, nullptr) << "style " << std::hex << style << " error " << ::GetLastError();
    EXPECT_EQ(windowText(window), u"Odd");
    // Classes are compared by the names the system reports, so the ordinals 130 and 128 of the
    // template appear here as Static and Button.
    struct Expected {
      int id;
      std::u16string windowClass, text;
      LONG style;
    };
    // The rich edit takes WS_BORDER off its style and draws the border itself.
    const Expected expected[] = {{13, u"RichEdit20A", u"", 0x50210804},
                                 {10, u"Static", u"Please review", 0x50000020},
                                 {15, u"Button", u"&Decline", 0x50010000},
                                 {14, u"Button", u"&Accept", 0x50010001}};
    for (const Expected& e : expected) {
      HWND control = ::GetDlgItem(window, e.id);
      ASSERT_NE(control, nullptr) << e.id;
      EXPECT_EQ(className(control), e.windowClass);
      EXPECT_EQ(windowText(control), e.text);
      // Only the expected bits must be set, since a control may add others to its style. For the
      // rich edit, 0x50A10804 less WS_BORDER (0x00800000) leaves 0x50210804.
      EXPECT_EQ(::GetWindowLongW(control, GWL_STYLE) & e.style, e.style) << e.id;
    }
    ::DestroyWindow(window);
  }
}

}  // namespace
}  // namespace quil::ui
