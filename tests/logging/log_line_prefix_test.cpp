// The prefixes are the bytes a log file holds, so they hold raw message codes.
#include "logging/log_line_prefix.h"

#include <gtest/gtest.h>

#include <string>

#include "support/message_codes.h"

namespace quil::logging {
namespace {

MessageTextMap textsOf(const std::string& strings) {
  return MessageTextMap::parse(reinterpret_cast<const std::uint8_t*>(strings.data()),
                               strings.size(), u"test.strings");
}

// Every prefix a sink writes without texts splits back into its tag and context label.
TEST(LinePrefixTest, SplitsWhatItMade) {
  const std::u16string tags[] = {u"", u"pinit", msg::logPruningTag, u"abcdefghij"};
  const std::u16string contexts[] = {u"Main", u"defbr", u"", u"Worker-thread-12"};
  for (const std::u16string& tag : tags) {
    for (const std::u16string& context : contexts) {
      std::u16string prefix = linePrefix(nullptr, tag, context);
      std::optional<LinePrefixParts> parts = splitLinePrefix(prefix + u"text  ]  more");
      ASSERT_TRUE(parts) << std::string(tag.begin(), tag.end());
      EXPECT_EQ(parts->tag, tag);
      EXPECT_EQ(parts->context, context);
      EXPECT_EQ(parts->length, prefix.size());
    }
  }
}

TEST(LinePrefixTest, LinesWithoutAPrefix) {
  for (std::u16string_view line :
       {u"", u"plain text of a line", u"[pinit   ]  ", u"x[pinit     Main ]  "}) {
    EXPECT_FALSE(splitLinePrefix(line)) << std::string(line.begin(), line.end());
  }
}

// The padding counts the texts: a long tag text pushes the context label to the right.
TEST(LinePrefixTest, PaddedToTheTexts) {
  MessageTextMap texts = textsOf("\"{%]49I\" = \"logprune\";\n\"{%]xBn\" = \"product entries\";\n");
  EXPECT_EQ(linePrefix(nullptr, msg::logPruningTag, u"Main"), u"[{%]49I    Main ]  ");
  EXPECT_EQ(linePrefix(&texts, msg::logPruningTag, u"Main"), u"[logprune  Main ]  ");
  EXPECT_EQ(linePrefix(&texts, msg::registryEntriesTag, u"Main"), u"[product entriesMain]  ");
}

}  // namespace
}  // namespace quil::logging
