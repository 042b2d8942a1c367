#include "support/attribute_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_target.h"
#include "support/message_codes.h"

namespace quil {
namespace {

// Keeps the records logged while it is installed, with the kind of a logged error.
class Records : public LogTarget {
 public:
  struct Record {
    std::u16string message, description, tag;
    std::uint32_t level;
    int errorType;
  };
  // The earlier target is remembered before this one takes its place, and the destructor puts it
  // back. Nested instances must therefore be destroyed in reverse order, as local variables are.
  Records() : previous_(logTarget()) { setLogTarget(this); }
  ~Records() override { setLogTarget(previous_); }

  void log(const LogValue& message, OptionalText description, std::uint32_t level,
           OptionalText tag) override {
    Record r{
        {}, std::u16string(description.value_or(u"")), std::u16string(tag.value_or(u"")), level, 0};
    // An error carries its own message and type number. Other values supply only their text, and
    // errorType then stays 0.
    if (message.kind() == LogValue::Kind::kError) {
      r.message = message.error()->message();
      r.errorType = message.error()->typeNumber();
    } else {
      r.message = message.text();
    }
    all.push_back(std::move(r));
  }

  std::vector<Record> all;

 private:
  LogTarget* previous_;
};

// The values of nodate, maxtotalfiles and maxtotalsize are malformed on purpose. 512Mi is well
// formed and means 512 × 1,048,576 = 536870912.
XmlElementPtr fileSettings() {
  XmlElementPtr file = XmlElement::make(u"file");
  file->setAttribute(u"enabled", u"true");
  file->setAttribute(u"nodate", u"yes");
  file->setAttribute(u"rotationcount", u"5");
  file->setAttribute(u"maxtotalfiles", u"5x");
  file->setAttribute(u"rotationsize", u"512Mi");
  file->setAttribute(u"maxtotalsize", u"lots");
  return file;
}

TEST(AttributeValuesTest, WellFormedValuesAreParsed) {
  Records records;
  XmlElementPtr file = fileSettings();
  EXPECT_TRUE(booleanAttribute(file, u"enabled", false));
  EXPECT_EQ(intAttribute(file, u"rotationcount", -1), 5);
  EXPECT_EQ(longAttribute(file, u"rotationsize", 0x20000000), 536870912);
  EXPECT_TRUE(records.all.empty());
}

TEST(AttributeValuesTest, MissingElementOrAttributeGivesTheFallbackQuietly) {
  Records records;
  XmlElementPtr file = fileSettings();
  const XmlElement* none = nullptr;
  EXPECT_EQ(intAttribute(none, u"rotationcount", 7), 7);
  EXPECT_TRUE(booleanAttribute(none, u"enabled", true));
  EXPECT_EQ(longAttribute(none, u"rotationsize", 9), 9);
  EXPECT_EQ(intAttribute(file, u"maxloglevel", 100), 100);
  EXPECT_FALSE(booleanAttribute(file, u"console", false));
  EXPECT_EQ(longAttribute(file, u"missing", -1), -1);
  EXPECT_TRUE(records.all.empty());
}

TEST(AttributeValuesTest, MalformedIntegersAndBooleansAreLoggedAsWarnings) {
  Records records;
  XmlElementPtr file = fileSettings();
  EXPECT_EQ(intAttribute(file, u"maxtotalfiles", 1000), 1000);
  EXPECT_FALSE(booleanAttribute(file, u"nodate", false));
  ASSERT_EQ(records.all.size(), 2u);

  const Records::Record& number = records.all[0];
  EXPECT_EQ(number.level, kLogWarningMarked);
  EXPECT_EQ(number.description,
            (std::u16string(msg::malformedAttributeReplaced) + u"maxtotalfiles"));
  EXPECT_EQ(number.tag, msg::attributeTag);
  EXPECT_EQ(number.message, u"Bad integer '5x': 'x' is not a valid digit");
  EXPECT_EQ(number.errorType, FormatError(u"").typeNumber());

  const Records::Record& flag = records.all[1];
  EXPECT_EQ(flag.description, (std::u16string(msg::malformedAttributeReplaced) + u"nodate"));
  EXPECT_EQ(flag.message, u"Boolean value must be 'true' or 'false', not the string 'yes'");
  EXPECT_EQ(flag.level, 138u);
}

TEST(AttributeValuesTest, MalformedLongsGiveTheFallbackWithoutARecord) {
  Records records;
  XmlElementPtr file = fileSettings();
  // The caller gets -1 and nothing in the log tells it that "lots" was refused.
  EXPECT_EQ(longAttribute(file, u"maxtotalsize", -1), -1);
  EXPECT_TRUE(records.all.empty());
}

}  // namespace
}  // namespace quil
