/*
 * Checks how log settings get from XML into a running Logger. readFileLogSettings turns a file
 * element into plain values, chooseLogSinks decides from a variable and a switch which sinks are
 * on, and makeLogSettings builds the kind of element tree that applySettings takes in. The
 * applySettings tests use a real Logger; one of them also makes it the process's log target for a
 * while, because that is where a sink reports a failed opening.
 */
#include "logging/log_settings.h"

#include <gtest/gtest.h>

#include "logging/log_control.h"
#include "logging/log_record.h"
#include "logging/log_sink.h"
#include "logging/logger.h"
#include "support/message_codes.h"
#include "tests/common/log_fixtures.h"

namespace quil::logging {
namespace {

using test::CapturingTarget;
using test::LogFolder;

// A null element and one without attributes must give the same values. The limits of -1 are off,
// while 1000 files and 0x20000000 bytes, or 512 MiB, do apply.
TEST(ReadFileLogSettingsTest, DefaultsWithoutElementOrAttributes) {
  for (const XmlElementPtr& element : {XmlElementPtr(), XmlElement::make(u"file")}) {
    FileLogSettings settings = readFileLogSettings(element.get());
    EXPECT_FALSE(settings.enabled);
    EXPECT_EQ(settings.directory, u".\\");
    EXPECT_FALSE(settings.noDate);
    EXPECT_EQ(settings.rotationSize, 0x20000000);
    EXPECT_EQ(settings.rotationCount, -1);
    EXPECT_EQ(settings.maxTotalSize, -1);
    EXPECT_EQ(settings.maxTotalFiles, 1000);
    EXPECT_EQ(settings.maxLogLevel, 100);
  }
}

TEST(ReadFileLogSettingsTest, Attributes) {
  XmlElementPtr file = XmlElement::make(u"file");
  file->setAttribute(u"enabled", u"true");
  // Has no final backslash; reading adds one, so a file name can follow directly.
  file->setAttribute(u"logpath", u"C:\\logs");
  file->setAttribute(u"nodate", u"true");
  file->setAttribute(u"rotationsize", u"512m");
  file->setAttribute(u"rotationcount", u"3");
  // This is 8 GiB, more than 32 bits can hold, so it has to be read as a 64-bit number.
  file->setAttribute(u"maxtotalsize", u"8589934592");
  // Must stay 0 and not fall back to the default of 1000, since 0 is a limit of its own that keeps
  // no files.
  file->setAttribute(u"maxtotalfiles", u"0");
  file->setAttribute(u"maxloglevel", u"15");
  FileLogSettings settings = readFileLogSettings(file.get());
  EXPECT_TRUE(settings.enabled);
  EXPECT_EQ(settings.directory, u"C:\\logs\\");
  EXPECT_TRUE(settings.noDate);
  EXPECT_EQ(settings.rotationSize, 512LL * 1024 * 1024);
  EXPECT_EQ(settings.rotationCount, 3);
  EXPECT_EQ(settings.maxTotalSize, 8589934592LL);
  EXPECT_EQ(settings.maxTotalFiles, 0);
  EXPECT_EQ(settings.maxLogLevel, 15);
}

// Malformed integers and booleans are reported and keep the default; sizes keep it silently.
TEST(ReadFileLogSettingsTest, MalformedValuesKeepTheDefaults) {
  XmlElementPtr file = XmlElement::make(u"file");
  file->setAttribute(u"rotationcount", u"three");
  file->setAttribute(u"nodate", u"perhaps");
  file->setAttribute(u"rotationsize", u"big");
  file->setAttribute(u"maxtotalsize", u"");
  CapturingTarget target;
  FileLogSettings settings = readFileLogSettings(file.get());
  EXPECT_EQ(settings.rotationCount, -1);
  EXPECT_FALSE(settings.noDate);
  EXPECT_EQ(settings.rotationSize, 0x20000000);
  EXPECT_EQ(settings.maxTotalSize, -1);
  // One record is for rotationcount and one for nodate; the two sizes add none, even the empty
  // one.
  EXPECT_EQ(target.records.size(), 2u);
  for (const auto& record : target.records) EXPECT_EQ(severityOf(record.level), kLogWarning);
}

// Words are found anywhere in the variable, so logfileconsole turns on both file and console. The
// switch turns the file on whatever the variable says, and the crash handler stays on unless
// nohandler occurs.
TEST(ChooseLogSinksTest, VariableAndSwitch) {
  struct Case {
    std::optional<std::u16string> variable;
    bool logfile;
    bool file, console, handler;
  };
  const Case cases[] = {
      {std::nullopt, false, false, false, true},
      {std::nullopt, true, true, false, true},
      {u"", false, false, false, true},
      {u"file", false, true, false, true},
      {u"console", true, true, true, true},
      {u"console,nohandler", false, false, true, false},
      {u"logfileconsole", false, true, true, true},
      {u"FILE CONSOLE", false, false, false, true},  // case matters
      {u"nohandler", false, false, false, false},
  };
  for (const Case& c : cases) {
    LogSinkChoice choice = chooseLogSinks(c.variable, c.logfile);
    std::string what = c.variable ? std::string(c.variable->begin(), c.variable->end()) : "(unset)";
    EXPECT_EQ(choice.file, c.file) << what;
    EXPECT_EQ(choice.console, c.console) << what;
    EXPECT_EQ(choice.crashHandler, c.handler) << what;
  }
}

// A new logger is disabled and has no file sink, so finding it unchanged shows that neither call
// was acted on.
TEST(ApplySettingsTest, MissingRootOrLogChildChangesNothing) {
  Logger logger;
  logger.applySettings(nullptr);
  XmlElementPtr root = XmlElement::make(u"e");
  root->addChild(XmlElement::make(u"other"));
  logger.applySettings(root.get());
  EXPECT_FALSE(logger.enabled());
  EXPECT_EQ(logger.fileSink(), nullptr);
}

TEST(ApplySettingsTest, FileElementOpensTheFirstFile) {
  LogFolder folder;
  XmlElementPtr root = XmlElement::make(u"e");
  XmlElementPtr log = XmlElement::make(u"log");
  XmlElementPtr file = XmlElement::make(u"file");
  file->setAttribute(u"enabled", u"true");
  // The folder's path ends in a backslash, which is cut here because the next line adds its own.
  std::u16string directory = folder.path().substr(0, folder.path().size() - 1);
  file->setAttribute(u"logpath", directory + u"\\sub");
  file->setAttribute(u"nodate", u"true");
  // With no rotation and no date, the name has neither a letter nor a time in it, so the test can
  // read the file under a fixed name.
  file->setAttribute(u"rotationsize", u"0");
  log->addChild(file);
  root->addChild(log);
  Logger logger;
  logger.applySettings(root.get());
  EXPECT_TRUE(logger.enabled());
  EXPECT_TRUE(logger.fileOn());
  EXPECT_FALSE(logger.consoleOn());
  logger.log(u"hello", kLogInfo, u"t");
  // Writes out what is still buffered, so the read below sees the whole file.
  logger.close();
  std::string text = folder.read(u"sub\\log_NORMAL_setupwinnative.txt");
  EXPECT_NE(text.find("{%]lQO"), std::string::npos) << text;
  EXPECT_NE(text.find("hello"), std::string::npos) << text;
}

// Keeps the messages of the records it is given.
class RecordingSink : public LogSink {
 public:
  // Adds to both lists in each call, so the same index in messages and levels means the same
  // record.
  void write(const LogRecord& record) override {
    messages.emplace_back(record.message.text());
    levels.push_back(record.level);
  }
  std::vector<std::u16string> messages;
  std::vector<std::uint32_t> levels;
};

// A first log file that cannot be opened is reported on the console when that is on.
TEST(ApplySettingsTest, AFirstFileThatCannotBeOpenedIsReportedOnTheConsole) {
  LogFolder folder;
  // A plain file in the place of the parent folder makes it impossible to create logs below it.
  folder.makeFile(u"blocker", "a file where the log folder should be", 0);
  XmlElementPtr root = XmlElement::make(u"e");
  XmlElementPtr log = XmlElement::make(u"log");
  XmlElementPtr console = XmlElement::make(u"console");
  console->setAttribute(u"enabled", u"true");
  XmlElementPtr file = XmlElement::make(u"file");
  file->setAttribute(u"enabled", u"true");
  file->setAttribute(u"logpath", folder.path() + u"blocker\\logs");
  file->setAttribute(u"nodate", u"true");
  file->setAttribute(u"rotationsize", u"0");
  log->addChild(console);
  log->addChild(file);
  root->addChild(log);
  Logger logger;
  auto sink = std::make_unique<RecordingSink>();
  // The logger takes ownership on the next line; this pointer stays usable for as long as the
  // logger keeps the sink.
  RecordingSink* seen = sink.get();
  logger.setConsoleSink(std::move(sink));
  // The sinks report through the process's log target, which the installer's Logger is.
  LogTarget* previous = logTarget();
  setLogTarget(&logger);
  logger.applySettings(root.get());
  // Put back while the logger still exists, as the target is a raw pointer that would outlive it.
  setLogTarget(previous);
  const std::u16string report =
      msg::logFileNotOpened + folder.path() + u"blocker\\logs\\" +
      (std::u16string(u"log_NORMAL_setupwinnative.txt") + msg::logFileNotOpenedGoesOn);
  ASSERT_FALSE(seen->messages.empty());
  // The report can only arrive here if the console is turned on before the file is opened.
  EXPECT_EQ(seen->messages.front(), report);
  EXPECT_EQ(seen->levels.front(), kLogInfo);
  // The failed opening does not cut the work short: applying the settings still runs to its
  // closing message.
  EXPECT_EQ(seen->messages.back(), msg::logSettingsApplied);
  logger.close();
}

// The first argument is for the file and the second for the console. A sink that is off still gets
// its element, with enabled set to false.
TEST(MakeLogSettingsTest, ShapeThatConfigureApplies) {
  XmlElementPtr root = makeLogSettings(true, false);
  EXPECT_EQ(root->name(), u"e");
  XmlElementPtr log = root->firstChild(u"log");
  ASSERT_TRUE(log);
  EXPECT_EQ(log->firstChild(u"file")->getAttribute(u"enabled"), u"true");
  EXPECT_EQ(log->firstChild(u"console")->getAttribute(u"enabled"), u"false");
}

}  // namespace
}  // namespace quil::logging
