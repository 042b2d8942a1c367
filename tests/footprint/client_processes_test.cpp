#include "footprint/client_processes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>

#include "support/decimal_text.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "tests/common/harness.h"
#include "tests/common/log_recorder.h"
#include "tests/common/scratch_folder.h"
#include "tests/win/process_helpers.h"
#include "win/processes.h"
#include "win/synchronisation.h"
#include "win/threads/monotonic_clock.h"
#include "win/wide_text.h"

namespace quil::footprint {
namespace {

constexpr std::u16string_view kTag = msg::clientTag;

// An environment name no other test process uses, so that no other test's client is touched.
std::u16string testEnvironment(std::u16string_view base) {
  return u"T" + std::u16string(base) + decimalText(::GetCurrentProcessId());
}

// The messages logged with the client-stopping tag, in order.
std::vector<std::u16string> messages(const quil::test::LogRecorder& log) {
  std::vector<std::u16string> found;
  for (const auto& record : log.withTag(kTag)) found.push_back(record.message);
  return found;
}

bool logged(const quil::test::LogRecorder& log, std::u16string_view message) {
  std::vector<std::u16string> all = messages(log);
  return std::find(all.begin(), all.end(), message) != all.end();
}

// The folder of this test program, which the mutex-holding stand-ins run from.
std::vector<win::FilePath> thisProgramsFolder() {
  return {*win::FilePath(win::moduleFileName()).parent()};
}

bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 200; ++i) {
    if (condition()) return true;
    ::Sleep(50);
  }
  return false;
}

TEST(ClientProcessesTest, NamesEndWithTheEnvironment) {
  struct Case {
    std::u16string environment, installer, running, pid, window;
  };
  const Case cases[] = {
      {u"", u"QuillavonClientUninstall", u"QuillavonClientRunning", u"QuillavonClientPid4242",
       u"QuillavonClientMainWindow"},
      {u"INT", u"QuillavonClientUninstallINT", u"QuillavonClientRunningINT",
       u"QuillavonClientPidINT4242", u"QuillavonClientMainWindowINT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(installerMutexName(c.environment), c.installer);
    EXPECT_EQ(clientRunningMutexName(c.environment), c.running);
    EXPECT_EQ(clientProcessMutexName(c.environment, 4242), c.pid);
    EXPECT_EQ(clientWindowClass(c.environment), c.window);
  }
}

TEST(ClientProcessesTest, OneInstallerPerEnvironment) {
  quil::test::LogRecorder log;
  const std::u16string environment = testEnvironment(u"Lock");
  win::ScopedHandle first = acquireInstallerMutex(environment);
  ASSERT_TRUE(first);
  EXPECT_TRUE(win::mutexExists(installerMutexName(environment)));
  EXPECT_TRUE(log.withTag(kTag).empty());

  EXPECT_FALSE(acquireInstallerMutex(environment));
  ASSERT_EQ(log.withTag(kTag).size(), 1u);
  EXPECT_EQ(
      log.withTag(kTag)[0].message,
      msg::anotherInstallerAtWork + installerMutexName(environment) + msg::mutexAlreadyExists);
  EXPECT_EQ(log.withTag(kTag)[0].level, static_cast<std::uint32_t>(kLogInfo));
  // The refused attempt does not keep the lock alive.
  win::ScopedHandle other = acquireInstallerMutex(environment + u"X");
  EXPECT_TRUE(other);
  first.reset();
  EXPECT_FALSE(win::mutexExists(installerMutexName(environment)));
  EXPECT_TRUE(acquireInstallerMutex(environment));
}

TEST(ClientProcessesTest, InstallerInAnotherProcessGetsNoLock) {
  const std::u16string environment = testEnvironment(u"Cross");
  auto otherInstaller = [](const std::u16string& name) {
    return quil::test::runProcess(
        std::wstring(win::wide(win::test::helperCommandLine(u"AcquireInstallerMutex", name))),
        20000);
  };
  EXPECT_EQ(otherInstaller(environment), 10u);
  win::ScopedHandle held = acquireInstallerMutex(environment);
  ASSERT_TRUE(held);
  EXPECT_EQ(otherInstaller(environment), 20u);
  EXPECT_EQ(otherInstaller(environment + u"X"), 10u);
  held.reset();
  EXPECT_EQ(otherInstaller(environment), 10u);
}

TEST(ClientProcessesTest, NoClientReturnsAtOnce) {
  quil::test::LogRecorder log;
  const std::int64_t start = win::threads::now();
  stopClient(testEnvironment(u"None"), {});
  EXPECT_LT(win::threads::now() - start, 1000);
  EXPECT_EQ(messages(log), std::vector<std::u16string>{msg::noClientRunning});
}

// The sample client, copied beside a group file that gives it the environment name: UTF-8 with
// the byte-order mark, "group:", the name and CR LF, as an installation writes it.
class SampleClient {
 public:
  explicit SampleClient(const std::u16string& environment) {
    const std::wstring program = folder_.file(L"QuillavonClient.exe");
    EXPECT_TRUE(::CopyFileW(
        (quil::test::environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonClient.exe").c_str(),
        program.c_str(), FALSE));
    EXPECT_TRUE(
        quil::test::writeWholeFile(folder_.file(L"quillauncher-global.txt"),
                                   "\xEF\xBB\xBFgroup:" + encodeUtf8String(environment) + "\r\n"));
    handles_ = std::move(*win::launchProcess(std::nullopt, quoteProgram(program), nullptr,
                                             std::nullopt, false, true));
  }
  ~SampleClient() {
    if (win::exitCode(process()) == STILL_ACTIVE) win::terminateProcess(process(), 1);
  }
  HANDLE process() const { return handles_.process.get(); }
  win::FilePath folder() const { return win::FilePath(win::fromWide(folder_.path().c_str())); }

 private:
  static std::u16string quoteProgram(const std::wstring& program) {
    return u"\"" + win::fromWide(program.c_str()) + u"\"";
  }
  quil::test::TempFolder folder_;
  win::ProcessHandles handles_;
};

TEST(ClientProcessesTest, ClientThatExitsOnTheFirstRequest) {
  const std::u16string environment = testEnvironment(u"Client");
  SampleClient client(environment);
  ASSERT_TRUE(eventually([&] {
    return ::FindWindowW(win::wide(clientWindowClass(environment)), nullptr) != nullptr;
  }));
  ASSERT_TRUE(win::mutexExists(clientRunningMutexName(environment)));

  quil::test::LogRecorder log;
  const std::int64_t start = win::threads::now();
  stopClient(environment, {client.folder()});
  const std::int64_t spent = win::threads::now() - start;
  EXPECT_LT(spent, 3000);
  EXPECT_EQ(win::waitOne(client.process(), 5000), static_cast<std::uint32_t>(WAIT_OBJECT_0));
  EXPECT_EQ(win::exitCode(client.process()), 0u);

  std::vector<std::u16string> all = messages(log);
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[0], msg::lookingForClientWindow);
  EXPECT_EQ(all[1].rfind(msg::foundClientWindow, 0), 0u);
  EXPECT_EQ(all[1].substr(all[1].size() - 6), msg::askingClientToExit);
  EXPECT_EQ(all[2], msg::waitingForClientToExit);
  EXPECT_EQ(all.back(), msg::noClientRunning);
  EXPECT_FALSE(logged(log, msg::terminatingLeftClientProcesses)) << "nothing was terminated";
}

// A stand-in that carries the client's mutexes but has no window.
class MutexHolder {
 public:
  explicit MutexHolder(const std::u16string& environment) {
    handles_ = std::move(*win::launchProcess(
        std::nullopt, win::test::helperCommandLine(u"HoldClientMutexes", environment), nullptr,
        std::nullopt, false, true));
    id_ = ::GetProcessId(handles_.process.get());
    EXPECT_TRUE(
        eventually([&] { return win::mutexExists(clientProcessMutexName(environment, id_)); }));
  }
  ~MutexHolder() {
    if (win::exitCode(process()) == STILL_ACTIVE) win::terminateProcess(process(), 1);
  }
  HANDLE process() const { return handles_.process.get(); }
  std::uint32_t id() const { return id_; }

 private:
  win::ProcessHandles handles_;
  std::uint32_t id_ = 0;
};

TEST(ClientProcessesTest, ClientWithoutWindowIsTerminatedAfterTheDeadline) {
  const std::u16string environment = testEnvironment(u"NoWindow");
  MutexHolder holder(environment);
  quil::test::LogRecorder log;
  const std::int64_t start = win::threads::now();
  stopClient(environment, thisProgramsFolder(), 1000);
  const std::int64_t spent = win::threads::now() - start;
  // One pass looks for the window 20 times, 200 ms apart.
  EXPECT_GE(spent, 4000);
  EXPECT_LT(spent, 15000);
  // stopClient waited for the terminated process.
  EXPECT_EQ(win::waitOne(holder.process(), 0), static_cast<std::uint32_t>(WAIT_OBJECT_0));
  EXPECT_EQ(win::exitCode(holder.process()), 0u);
  std::vector<std::u16string> all = messages(log);
  const std::vector<std::u16string> tail{msg::terminatingLeftClientProcesses,
                                         msg::terminatingClientProcess + decimalText(holder.id())};
  ASSERT_GE(all.size(), 4u);
  EXPECT_EQ(all[0], msg::lookingForClientWindow);
  EXPECT_EQ(all[1], msg::waitingForClientToExit) << "no window was found";
  EXPECT_EQ(std::vector<std::u16string>(all.end() - 2, all.end()), tail);
}

TEST(ClientProcessesTest, OwnProcessIsNeverTerminated) {
  const std::u16string environment = testEnvironment(u"Own");
  win::ScopedHandle running =
      win::createMutex(clientRunningMutexName(environment), nullptr, nullptr, false, false);
  win::ScopedHandle own = win::createMutex(
      clientProcessMutexName(environment, win::currentProcessId()), nullptr, nullptr, false, false);
  {
    // A deadline already reached: straight to the termination.
    quil::test::LogRecorder log;
    stopClient(environment, thisProgramsFolder(), 0);
    EXPECT_EQ(messages(log), (std::vector<std::u16string>{msg::terminatingLeftClientProcesses,
                                                          msg::noClientProcessTerminated}));
  }
  MutexHolder holder(environment);
  quil::test::LogRecorder log;
  stopClient(environment, thisProgramsFolder(), 0);
  EXPECT_EQ(messages(log), (std::vector<std::u16string>{
                               msg::terminatingLeftClientProcesses,
                               msg::terminatingClientProcess + decimalText(holder.id())}));
  EXPECT_EQ(win::waitOne(holder.process(), 0), static_cast<std::uint32_t>(WAIT_OBJECT_0));
}

// A process that carries a client's process mutex but runs a program from elsewhere (any
// program of the session can make such a mutex) is not ended.
TEST(ClientProcessesTest, ProcessOutsideTheClientFoldersIsLeftRunning) {
  const std::u16string environment = testEnvironment(u"Foreign");
  win::ScopedHandle running =
      win::createMutex(clientRunningMutexName(environment), nullptr, nullptr, false, false);
  MutexHolder holder(environment);
  quil::test::TempFolder elsewhere;
  quil::test::LogRecorder log;
  stopClient(environment, {win::FilePath(win::fromWide(elsewhere.path().c_str()))}, 0);
  EXPECT_EQ(win::waitOne(holder.process(), 200), static_cast<std::uint32_t>(WAIT_TIMEOUT));
  std::vector<std::u16string> all = messages(log);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1], msg::terminatingClientProcess + decimalText(holder.id()));
  EXPECT_EQ(all[2].rfind(msg::notEndingProcess + decimalText(holder.id()) +
                             msg::processRunsOutsideInstallation,
                         0),
            0u)
      << "warned";
  EXPECT_NE(win::lowerCase(all[2]).find(u"footprint_tests.exe"), std::u16string::npos)
      << "names the program";
  EXPECT_EQ(all[3], msg::noClientProcessTerminated);
  EXPECT_EQ(log.withTag(kTag)[2].level, static_cast<std::uint32_t>(kLogWarning));
}

}  // namespace
}  // namespace quil::footprint
