#include "support/xml_reader.h"

#include <gtest/gtest.h>

#include "support/text_codecs.h"
#include "tests/common/printable_text.h"

namespace quil {
namespace {

using quil::test::narrow;
std::u16string wide(std::string_view text) { return decodeUtf8(text); }

// A FormatError passes through to the caller, which has to catch it if the markup may be bad.
std::string compact(std::string_view xml) {
  return narrow(XmlReader::parse(wide(xml))->toCompactString());
}

// The message of the read's error, or "no error".
std::string errorOf(std::u16string_view xml) {
  // Only FormatError counts as a result; another exception type escapes and fails the test.
  try {
    XmlReader::parse(xml);
  } catch (const FormatError& e) {
    return narrow(e.message());
  }
  return "no error";
}
// Markup in plain char literals lands here and is decoded first, while u"" literals go to the
// overload above.
std::string errorOf(std::string_view xml) { return errorOf(wide(xml)); }

// The compact form closes elements with </> and leaves simple attribute values unquoted. A blank
// then stands before />, because a slash can belong to an unquoted value: b=x/y> reads as the
// value x/y.
struct ParseCase {
  std::string xml;
  std::string compact;
};

TEST(XmlReaderTest, Dialect) {
  const ParseCase cases[] = {
      {"<a/>", "<a/>"},
      {"<a>x</>", "<a>x</>"},
      {"<a><b>x</></a>", "<a><b>x</></>"},
      {"<a></a >", "<a/>"},
      {"<a> <b/> </a>", "<a><b/></>"},
      {"<a>t <b/> </a>", "<a>t <b/> </>"},
      {"<a>\n  <b>\n    <c/>\n  </b>\n</a>", "<a><b><c/></></>"},
      // Whitespace is kept from the first real text on, and children inherit that state.
      {"<a> <b/>t <c> <d/> </c> </a>", "<a><b/>t <c> <d/> </> </>"},
      {"<a>&#32;<b/> </a>", "<a> <b/> </>"},
      {"<a>&lt;&gt;&amp;&apos;&quot;</a>", "<a>&lt;&gt;&amp;'\"</>"},
      {"<a>&#65;&#x42;&#x1f600;&#x1F600;</a>", "<a>AB\U0001F600\U0001F600</>"},
      {"<a>&#x41;&#0065;</a>", "<a>AA</>"},
      {"<a><!-- a - comment --></a>", "<a/>"},
      {"<!-- before --><a/><!-- after -->", "<a/>"},
      {"<a><![CDATA[]]></a>", "<a></>"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>\n", "<a/>"},
      {"<?xml version='1.0'?><a/>", "<a/>"},
      {"<a # a comment\n b='1' # another\n/>", "<a b=1 />"},
      {"<a <!-- c --> b='1'/>", "<a b=1 />"},
      {"<a\n b\n =\n '1'/>", "<a b=1 />"},
      {"<a b=x.y c=2 />", "<a b=x.y c=2 />"},
      {"<a b=x>t</a>", "<a b=x>t</>"},
      {"<a b=x/y>t</a>", "<a b=\"x/y\">t</>"},
      {"<a b='1'c='2'/>", "<a b=1 c=2 />"},
      {R"(<a b="it's" c='say "x"'/>)", R"(<a b="it's" c='say "x"'/>)"},
      {"<a b='&lt;&amp;'/>", "<a b=\"&lt;&amp;\"/>"},
      {"<a b=\"#x\"/>", "<a b=\"#x\"/>"},
      {"<\u00e9l\u00e9ment x:y-z.w='1'/>", "<\u00e9l\u00e9ment x:y-z.w=1 />"},
      {"<\U00020000/>", "<\U00020000/>"},
      {"<!DOCTYPE a [<!ENTITY e '<b/>'>]><a>&e;</a>", "<a><b/></>"},
      {"<!DOCTYPE a [\n # comment\n <!-- c -->\n <!ENTITY e 'x&amp;y'>\n]>\n<a>&e;</a>",
       "<a>x&amp;y</>"},
      {"<!DOCTYPE a [<!ENTITY i 'in'><!ENTITY o '[&i;]'>]><a>&o;&o;</a>", "<a>[in][in]</>"},
      {"<!DOCTYPE a [<!ENTITY a '&b;'><!ENTITY b '&c;'><!ENTITY c 'xy'>]><a>&a;&a;</a>",
       "<a>xyxy</>"},
      {"<!DOCTYPE a [<!ENTITY e \"one\"><!ENTITY e 'two'>]><a>&e;</a>", "<a>one</>"},
      {"<!DOCTYPE a [<!ENTITY lt 'no'>]><a>&lt;</a>", "<a>&lt;</>"},
      {"<!DOCTYPE a [<!ENTITY e 'x<b>y</b>z'>]><a>&e;</a>", "<a>x<b>y</>z</>"},
      {"<!DOCTYPE a [<!ENTITY s '<'>]><a>&s;</a>", "<a>&lt;</>"},
      {"<!DOCTYPE a [<!ENTITY e ''>]><a>x&e;y</a>", "<a>xy</>"},
  };
  for (const ParseCase& c : cases) {
    std::string what;
    try {
      what = compact(c.xml);
    } catch (const FormatError& e) {
      what = "error " + std::string(e.what());
    }
    EXPECT_EQ(what, c.compact) << c.xml;
  }
}

TEST(XmlReaderTest, CdataIsALiteralTextNode) {
  // The section ends at the first ]]> and nothing inside it is decoded. In ]]]]> the first two
  // brackets are therefore content, and &amp; stays as five characters. The section is not merged
  // with the text around it, which makes three children.
  XmlElementPtr a = XmlReader::parse(u"<a>x<![CDATA[<b>&amp;]]]]>y</a>");
  ASSERT_EQ(a->children().size(), 3u);
  EXPECT_EQ(narrow(*a->children()[0]->text()), "x");
  EXPECT_EQ(narrow(*a->children()[1]->text()), "<b>&amp;]]");
  EXPECT_EQ(narrow(*a->children()[2]->text()), "y");
  // Whitespace-only CDATA is kept: it is a node of its own, not pending text.
  XmlElementPtr b = XmlReader::parse(u"<b> <![CDATA[ ]]> </b>");
  // The ordinary blanks on both sides are dropped, which leaves the section as the only child.
  ASSERT_EQ(b->children().size(), 1u);
  EXPECT_EQ(narrow(*b->children()[0]->text()), " ");
}

TEST(XmlReaderTest, ProcessingInstructionNode) {
  XmlElementPtr a = XmlReader::parse(u"<a><?style   href='x' ? y  ?></a>");
  ASSERT_EQ(a->children().size(), 1u);
  const XmlElement& pi = *a->children()[0];
  EXPECT_TRUE(pi.isProcessingInstruction());
  EXPECT_EQ(narrow(pi.name()), "?style");
  // The blanks after the target and before the closing ?> are trimmed, and a question mark without
  // a following > does not end the instruction.
  EXPECT_EQ(narrow(pi.getAttribute(u"data", u"")), "href='x' ? y");
}

TEST(XmlReaderTest, AttributeWhitespaceRules) {
  // The entity nl holds a literal line feed, and tabs holds a literal tab followed by a reference
  // to one. The unquoted value of bare accepts references too, and the blank before /> ends it.
  XmlElementPtr a = XmlReader::parse(
      wide("<!DOCTYPE a [<!ENTITY nl '\n'><!ENTITY tabs '\t&#9;'>]>"
           "<a lit='x\ty\r\nz\rw' refs='&#9;&#10;&#13;' ent='&nl;' text='[&tabs;]' bare=&#9;x />"));
  // In lit the pair \r\n yields one space, not two, because line breaks are unified before they
  // are replaced.
  struct Case {
    std::u16string_view name;
    std::string value;
  } cases[] = {
      {u"lit", "x y z w"},  // literal tab and line breaks become spaces
      {u"refs", "\t\n\r"},  // character references keep their character
      {u"ent", " "},        // so does not a one-character entity
      {u"text", "[ \t]"},   // a text entity is expanded: its tab is literal, its reference not
      {u"bare", "\tx"},
  };
  for (const Case& c : cases) {
    // The default "missing" sets a lost attribute apart from one with a wrong value.
    EXPECT_EQ(narrow(a->getAttribute(c.name, u"missing")), c.value) << narrow(c.name);
  }
}

TEST(XmlReaderTest, EntitiesInAttributes) {
  // &o; expands to [&i;] and then to [ab]. The double quotes inside q do not end the value of y,
  // although y itself is delimited by double quotes.
  XmlElementPtr a = XmlReader::parse(
      u"<!DOCTYPE a [<!ENTITY i 'ab'><!ENTITY o '[&i;]'><!ENTITY q 'say \"hi\" &amp; go'>]>"
      u"<a x='&o;' y=\"&q;\" z=&o; />");
  EXPECT_EQ(narrow(a->getAttribute(u"x", u"")), "[ab]");
  EXPECT_EQ(narrow(a->getAttribute(u"y", u"")), "say \"hi\" & go");
  EXPECT_EQ(narrow(a->getAttribute(u"z", u"")), "[ab]");
  // A < that comes out of an entity is refused just like one written in the value itself.
  EXPECT_EQ(errorOf("<!DOCTYPE a [<!ENTITY e 'a<b'>]><a x='&e;'/>"),
            "Unspecified XML stream:1: < must be escaped as &lt; in attribute strings");
}

TEST(XmlReaderTest, AttributesKeepDocumentOrder) {
  XmlElementPtr a = XmlReader::parse(u"<a z='1' y='2' x='3'/>");
  ASSERT_EQ(a->attributes().size(), 3u);
  EXPECT_EQ(narrow(a->attributes()[0].name.text()), "z");
  EXPECT_EQ(narrow(a->attributes()[2].name.text()), "x");
  EXPECT_TRUE(a->nameId() == XmlName(u"a"));
  EXPECT_TRUE(a->attributes()[1].name == XmlName(u"y"));
}

TEST(XmlReaderTest, LineBreaksAreNormalised) {
  XmlElementPtr a = XmlReader::parse(u"<a>x\r\ny\rz\n\r\n</a>");
  // After z come \n and \r\n, two breaks and not three, so the text ends in two line feeds.
  EXPECT_EQ(narrow(*a->children()[0]->text()), "x\ny\nz\n\n");
  // Each form counts as one line.
  EXPECT_EQ(errorOf(u"<a>\r\n\r\r\n\n</b>"), "Unspecified XML stream:5: Expected </a>, not </b>");
}

TEST(XmlReaderTest, Positions) {
  XmlElementPtr a = XmlReader::parse(u"<a>\n <b/>\n text\n<!-- x\n -->\n<c\n/></a>");
  ASSERT_TRUE(a->position().has_value());
  EXPECT_EQ(narrow(a->position()->text()), "Unspecified XML stream:1");
  ASSERT_EQ(a->children().size(), 3u);
  EXPECT_EQ(a->children()[0]->position()->line, 2);
  EXPECT_EQ(a->children()[1]->position()->line, 2);  // the text after <b/> starts on its line
  EXPECT_EQ(a->children()[2]->position()->line, 6);

  struct Case {
    std::string xml;
    std::string error;
  } cases[] = {
      {"<a>\n\n<b>\n</c>", "Unspecified XML stream:4: Expected </b>, not </c>"},
      {"<a\nb='1'\nb='2'/>", "Unspecified XML stream:3: \nb attribute multiply defined"},
      {"\n\n<a/>\n<b/>\n", "Unspecified XML stream:3: XML file has 2 elements"},
      {"\n\n", "Unspecified XML stream:3: XML file has 0 elements"},
      {"\n\ntext\n<a/>", "Unspecified XML stream:1: XML file has 2 elements"},
      {"<a>\n\n", "Unspecified XML stream:3: EOF with missing </a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.xml), c.error) << c.xml;
}

TEST(XmlReaderTest, EveryMessage) {
  // Messages are compared letter for letter, so rewording one in the reader means changing its row
  // here. Top-level text and processing instructions count as elements in the "XML file has"
  // messages. The reference 99999999999 does not fit 32 bits and has to be refused rather than
  // wrap round to a valid character. Bad references are quoted as they were written.
  struct Case {
    std::string xml;
    std::string message;
  } cases[] = {
      {"<a b='1' b='2'/>", "\nb attribute multiply defined"},
      {"<a/><b/>", "XML file has 2 elements"},
      {"", "XML file has 0 elements"},
      {"just text", "XML file has 1 elements"},
      {"<?pi x?>", "XML file has 1 elements"},
      {"<?pi x?><a/>", "XML file has 2 elements"},
      {"< a/>", "An XML name was expected here"},
      {"<a>&;</a>", "An XML name was expected here"},
      {"<a>&#;</a>", "Expected 'x' after &#"},
      {"<a>&#X43;</a>", "Expected 'x' after &#"},
      {"<a>&#12</a>", "Expected ';' after &#xxx"},
      {"<a>&#x4g;</a>", "Expected ';' after &#xxx"},
      {"<a>&#x110000;</a>", "Invalid character reference &#x110000;"},
      {"<a>&#99999999999;</a>", "Invalid character reference &#99999999999;"},
      {"<a>&#x;</a>", "Invalid character reference &#x;"},
      {"<a>&nope;</a>", "Unknown entity reference &nope;"},
      {"<a>&lt</a>", "Expected ';' after &lt"},
      {"<a><!- x --></a>", "Expected '-' after <!-"},
      {"<a><!-- x -- y --></a>", "Expected '>' after <!--...--"},
      {"<a><!-- x", "XML comment does not termintate until EOF"},
      {"<a><![FOO[x]]></a>", "<![FOO[...]]> sections are not supported"},
      {"<a><![CDATA x]]></a>", "Expected '[' after <![CDATA"},
      {"<a><![CDATA[x]]", "CDATA does not termintate until EOF"},
      {"<!DOCTYPE a SYSTEM 'x.dtd'><a/>", "External entities are not supported"},
      {"<!DOCTYPE a><a/>", "External entities are not supported"},
      {"<!DOCTYPE a [<!ENTITY e SYSTEM 'x'>]><a/>", "External entities are not supported"},
      {"<!DOCTYPE a [<!ENTITY e 'x'> x ]><a/>", "Expected ']' after internal DTD fragment"},
      {"<!DOCTYPE a [] x><a/>", "Expected '>' after <!DOCTYPE..."},
      {"<!DOCTYPE a [<!ENTITY e 'x' junk>]><a/>", "Expected '>' after <!ENTITY..."},
      {"<!DOCTYPE a [<!ENTITY e 'x>]><a/>", "'-delimited string does not termintate until EOF"},
      {"<!DOCTYPE a [<!ATTLIST a>]><a/>", "<!ATTLIST...> is not supported."},
      {"<!DOCTYPE a [<x>]><a/>", "Expected '!' after <"},
      {"<!DOCTYPE a [<!-x>]><a/>", "Expected '-' after <!-"},
      {"<!DOCTYPE a [", "Internal DTD fragment does not termintate until EOF"},
      {"<!ELEMENT a><a/>", "<!ELEMENT...> cannot be parsed"},
      {"<a><!DOCTYPE a []></a>", "<!DOCTYPE...> not allowed inside element"},
      {"<a><!ELEMENT x></a>", "<!ELEMENT...> not allowed inside element"},
      {"<?xml version='1'><a/>", "Expected '?' after <?xml..."},
      {"<?xml version='1'?<a/>", "Expected '>' after <?xml...?"},
      {"<a><?pi x", "Processing instruction does not termintate until EOF"},
      {"<a></b>", "Expected </a>, not </b>"},
      {"</a>", "Expected EOF, not </a>"},
      {"<a/></>", "Expected EOF, not </>"},
      {"<a></a x>", "Expected '>' after </a"},
      {"<a b/>", "Expected '=' after b"},
      {"<a b=>", "String expected"},
      {"<a b==c/>", "String expected"},
      {"<a b='x", "'-delimited string does not termintate until EOF"},
      {"<a b=\"x", "\"-delimited string does not termintate until EOF"},
      {"<a b='<'/>", "< must be escaped as &lt; in attribute strings"},
      {"<a b='1'", "Expected '>' after <a..."},
      {"<a/ >", "Expected '>' after <a..."},
      {"<a b='1' 'c'>", "Expected '>' after <a..."},
      {"<a>", "EOF with missing </a>"},
      {"<a><b></a>", "Expected </b>, not </a>"},
      {"<a <b/>", "Expected '!' after <...<"},
      {"<a <!x>", "Expected '-' after <!"},
      {"<!DOCTYPE a [<!ENTITY e 'x&e;'>]><a>&e;</a>", "Recursive entity reference &e;"},
      {"<!DOCTYPE a [<!ENTITY e '&f;'><!ENTITY f 'y&e;'>]><a b='&e;'/>",
       "Recursive entity reference &e;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(c.xml), "Unspecified XML stream:1: " + c.message) << c.xml;
  }
}

TEST(XmlReaderTest, EntityExpansionIsLimited) {
  // Ten levels of ten references each would expand to 10^10 characters.
  std::string doc = "<!DOCTYPE a [<!ENTITY e0 'xxxxxxxxxx'>";
  // Each entity is ten references to the one before: e1 is ten times &e0;, that is 100 characters.
  // The document itself stays tiny, since every level adds only one short declaration.
  for (int i = 1; i <= 10; ++i) {
    doc += "<!ENTITY e";
    doc += std::to_string(i);
    doc += " '";
    for (int j = 0; j < 10; ++j) {
      doc += "&e";
      doc += std::to_string(i - 1);
      doc += ";";
    }
    doc += "'>";
  }
  doc += "]><a>&e10;</a>";
  // The reader has to stop during the expansion, since building the whole text first would use up
  // the memory. The limit is 8 * 1024 * 1024, and a single e6 with its 10000000 characters already
  // passes it.
  EXPECT_EQ(errorOf(doc),
            "Unspecified XML stream:1: Entity references expand to more than 8388608 characters");
  // Moderate use stays well below the limit.
  std::string fine = "<!DOCTYPE a [<!ENTITY e 'text'>]><a>";
  for (int i = 0; i < 1000; ++i) fine += "&e;";
  fine += "</a>";
  // The 1000 expansions of four characters end up in one text node, hence 4000.
  EXPECT_EQ(XmlReader::parse(wide(fine))->children()[0]->text()->size(), 4000u);
}

TEST(XmlReaderTest, NestingDepthIsLimited) {
  // Builds a chain of elements, each the only child of the one before; </> closes whichever is
  // innermost.
  auto nested = [](int depth) {
    std::u16string doc;
    for (int i = 0; i < depth; ++i) doc += u"<e>";
    for (int i = 0; i < depth; ++i) doc += u"</>";
    return doc;
  };
  XmlElementPtr deepest = XmlReader::parse(nested(kXmlMaxDepth));
  // Starts at 1 because the root is itself a level, so a document of exactly kXmlMaxDepth levels
  // is still accepted.
  int depth = 1;
  for (XmlElementPtr e = deepest; !e->children().empty(); e = e->children()[0]) ++depth;
  EXPECT_EQ(depth, kXmlMaxDepth);
  // Writing must cope with the deepest tree that the reader lets through.
  EXPECT_FALSE(deepest->toString().empty());
  EXPECT_EQ(errorOf(nested(kXmlMaxDepth + 1)),
            "Unspecified XML stream:1: XML elements are nested deeper than 1000 levels");
  // Far deeper input fails the same way, without exhausting the stack.
  EXPECT_EQ(errorOf(nested(200000)),
            "Unspecified XML stream:1: XML elements are nested deeper than 1000 levels");
}

TEST(XmlReaderTest, LongPositionGoesOnItsOwnLine) {
  // With this name the position is over 120 characters long, so the message follows on a new line
  // instead of after a blank.
  std::u16string longName(120, u'n');
  QuilBuffer bytes(encodeUtf8(u"<a>"));
  try {
    XmlReader::parse(bytes, longName);
    // Reached only if parse returns normally; without it, a missing error would let the test pass.
    FAIL() << "no error";
  } catch (const FormatError& e) {
    EXPECT_EQ(narrow(e.message()), narrow(longName) + ":1:\nEOF with missing </a>");
  }
}

TEST(XmlReaderTest, BytesWithSourceName) {
  QuilBuffer ok(encodeUtf8(u"<a b='\u00e9'>\u20ac</a>"));
  XmlElementPtr a = XmlReader::parse(ok, u"C:\\settings\\module.xml");
  EXPECT_EQ(narrow(a->toCompactString()), "<a b=\"\u00e9\">\u20ac</>");
  EXPECT_EQ(narrow(a->position()->text()), "C:\\settings\\module.xml:1");
  // Parsing takes the bytes out of the buffer, so a caller cannot parse the same buffer twice.
  EXPECT_TRUE(ok.isEmpty());

  struct Case {
    Bytes bytes;
    std::optional<std::u16string_view> source;
    std::string error;
  } cases[] = {
      {{'<', 'a', '>', '\n', 0xFF, '<', '/', 'a', '>'},
       u"f.xml",
       "f.xml:2: Illegal UTF-8 start 255"},
      {{'<', 'a', '/', '>', '<', 'b', '/', '>'},
       std::nullopt,
       "Unspecified XML stream:1: XML file has 2 elements"},
      {{0xFE, 0x00}, u"bom", "bom:1: Unrecognized byte-order mark"},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh buffer, as parsing empties it.
    QuilBuffer buffer(c.bytes);
    std::string what = "no error";
    try {
      XmlReader::parse(buffer, c.source);
    } catch (const FormatError& e) {
      what = narrow(e.message());
    }
    EXPECT_EQ(what, c.error);
  }
}

TEST(XmlReaderTest, BytesInOtherEncodings) {
  // UTF-16LE puts the low byte first, so 0xAC, 0x20 is U+20AC. Without a byte-order mark, the zero
  // byte after < has to be enough to recognise the encoding.
  struct Case {
    Bytes bytes;
    std::string compact;
  } cases[] = {
      // UTF-16LE with a byte-order mark, and without one.
      {{0xFF, 0xFE, '<', 0, 'a', 0, '>', 0, 0xAC, 0x20, '<', 0, '/', 0, '>', 0}, "<a>\u20ac</>"},
      {{'<', 0, 'a', 0, '/', 0, '>', 0}, "<a/>"},
      // UTF-8 with a byte-order mark.
      {{0xEF, 0xBB, 0xBF, '<', 'a', '/', '>'}, "<a/>"},
  };
  for (const Case& c : cases) {
    QuilBuffer buffer(c.bytes);
    EXPECT_EQ(narrow(XmlReader::parse(buffer, std::nullopt)->toCompactString()), c.compact);
  }
}

TEST(XmlReaderTest, DeclarationSwitchesTheEncoding) {
  // In ISO-8859-1 the bytes E9 and FC are whole characters, U+00E9 and U+00FC. Read as UTF-8 they
  // would be broken sequences, so the switch must happen before the reader decodes past the
  // declaration.
  std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>\n<a b='\xE9'>\xFC</a>";
  QuilBuffer bytes(Bytes(latin1.begin(), latin1.end()));
  EXPECT_EQ(narrow(XmlReader::parse(bytes, u"x")->toCompactString()), "<a b=\"\u00e9\">\u00fc</>");

  // In text the declaration's encoding means nothing.
  EXPECT_EQ(compact("<?xml version='1.0' encoding='ISO-8859-1'?><a>\u00e9</a>"), "<a>\u00e9</>");

  // A byte-order mark fixes UTF-8: the declaration is ignored.
  std::string utf8 = "\xEF\xBB\xBF<?xml encoding='ISO-8859-1'?><a>\xC3\xA9</a>";
  // Were the declaration followed here, the bytes C3 A9 would turn into two characters instead of
  // one.
  QuilBuffer already(Bytes(utf8.begin(), utf8.end()));
  EXPECT_EQ(narrow(XmlReader::parse(already, u"x")->toCompactString()), "<a>\u00e9</>");

  std::string unknown = "<?xml encoding='EBCDIC-XX'?><a/>";
  QuilBuffer bad(Bytes(unknown.begin(), unknown.end()));
  std::string what = "no error";
  try {
    XmlReader::parse(bad, u"x");
  } catch (const FormatError& e) {
    what = narrow(e.message());
  }
  // For an unknown encoding the message is just its name, after the usual position.
  EXPECT_EQ(what, "x:1: EBCDIC-XX");
}

TEST(XmlReaderTest, WrittenTreesReadBack) {
  auto root = XmlElement::make(u"root");
  root->setAttribute(u"plain", u"value");
  root->setAttribute(u"quotes", u"a\"b'c");
  // The reader turns literal tabs and line breaks in attributes into spaces, so the writer has to
  // emit them as references for this value to survive.
  root->setAttribute(u"specials", u"<&>\n\t\r end");
  root->setAttribute(u"unicode", u"\u00e9\u20ac\U0001F600\u00a0");
  root->setAttribute(u"empty", u"");
  auto child = XmlElement::make(u"child");
  // A literal \r\n would come back as \n alone, so the writer must protect the carriage return
  // here as well.
  child->addChild(XmlElement::makeText(u"text <with> & \"specials\"\r\n\u00a0\u2028 "));
  root->addChild(child);
  root->addChild(XmlElement::make(u"empty"));
  // The options change layout, escaping and quoting, but none of them may change the tree that is
  // read back.
  for (std::uint32_t options :
       std::initializer_list<std::uint32_t>{0u, kXmlCompact, kXmlAsciiOnly, kXmlCrLf,
                                            kXmlNoEmptyTags | 1u, kXmlNoIndent | kXmlBareValues}) {
    std::u16string written;
    root->write(written, options);
    XmlElementPtr back = XmlReader::parse(written);
    // Both trees are written with the same default options, so only their content can differ, not
    // the layout under test. Indentation added between the children of root disappears on reading,
    // because root has no text of its own and blank text before real text is dropped.
    EXPECT_EQ(narrow(back->toString()), narrow(root->toString()))
        << "options " << options << ": " << narrow(written);
  }
}

}  // namespace
}  // namespace quil
