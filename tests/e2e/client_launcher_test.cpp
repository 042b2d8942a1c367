// The sample client launcher as the installer sees it: its command lines recorded, its named
// objects while it runs, its end on the exit request and, install-only, by itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "common/group_file.h"
#include "common/harness.h"
#include "common/scratch_folder.h"

namespace quil::test {
namespace {

// The client started without waiting for it.
class RunningClient : public StartedProcess {
 public:
  // The quotes keep a program path with spaces together as the first word of the command line.
  RunningClient(const std::wstring& program, const std::wstring& arguments)
      : StartedProcess(L"\"" + program + L"\" " + arguments) {}
};

bool mutexExists(const std::wstring& name) {
  // Opening, not creating, keeps the probe from making the mutex it looks for. The handle is
  // closed at once, since an open one would keep the mutex alive after its owner ended.
  HANDLE h = ::OpenMutexW(READ_CONTROL, FALSE, name.c_str());
  if (h == nullptr) return false;
  ::CloseHandle(h);
  return true;
}

// Polls up to 100 times, 50 ms apart, so about 5 s before it gives up with null. FindWindowW also
// finds hidden windows, which the client's window is.
HWND waitForWindow(const std::wstring& className) {
  for (int i = 0; i < 100; ++i) {
    if (HWND w = ::FindWindowW(className.c_str(), nullptr)) return w;
    ::Sleep(50);
  }
  return nullptr;
}

class ClientLauncherTest : public ::testing::Test {
 protected:
  // Each test runs its own copy of the client in a scratch folder, so the group file and the
  // record of starts beside it are not shared between tests.
  void SetUp() override {
    client_ = folder_.file(L"QuillavonClient.exe");
    ASSERT_TRUE(::CopyFileW((environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonClient.exe").c_str(),
                            client_.c_str(), FALSE));
  }
  TempFolder folder_;
  std::wstring client_;
};

TEST_F(ClientLauncherTest, HoldsItsNamedObjectsAndEndsOnTheExitRequest) {
  RunningClient client(client_, L"-inv:installer");
  ASSERT_TRUE(client.started());
  HWND window = waitForWindow(L"QuillavonClientMainWindow");
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(::IsWindowVisible(window));
  EXPECT_TRUE(mutexExists(L"QuillavonClientRunning"));
  EXPECT_TRUE(mutexExists(L"QuillavonClientPid" + std::to_wstring(client.id())));

  // Another kind of message, or one with data, is not an exit request.
  COPYDATASTRUCT other{7, 0, nullptr};
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other), SMTO_ABORTIFHUNG,
                        5000, &result);
  char byte = 1;
  // Each of the two messages differs from the exit request {2, 0, nullptr} in one respect: the
  // first has the number 7, this one has the right number but carries a byte.
  COPYDATASTRUCT withData{2, 1, &byte};
  ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&withData),
                        SMTO_ABORTIFHUNG, 5000, &result);
  // A timeout is the wanted result here: the client is still running 300 ms after both messages.
  EXPECT_EQ(::WaitForSingleObject(client.handle(), 300), static_cast<DWORD>(WAIT_TIMEOUT));

  COPYDATASTRUCT exitRequest{2, 0, nullptr};
  ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&exitRequest),
                        SMTO_ABORTIFHUNG, 5000, &result);
  EXPECT_EQ(::WaitForSingleObject(client.handle(), 1000), WAIT_OBJECT_0);
  // Windows drops a named mutex with its last handle, so this is checked only after the process
  // has ended.
  EXPECT_FALSE(mutexExists(L"QuillavonClientRunning"));
}

// The group file as an installation writes it (with its byte-order mark), and one without the
// mark: both give the client the environment's named objects and window class.
TEST_F(ClientLauncherTest, EnvironmentNameFromTheGroupFile) {
  const std::wstring groupFile = folder_.file(L"quillauncher-global.txt");
  struct Case {
    const char* what;
    // A function, so that each file is written on its own turn of the loop, just before the client
    // that is to read it starts.
    std::function<bool()> write;
  };
  const Case cases[] = {
      {"written by the installer", [&] { return writeGeneratedFiles(folder_.path(), u"TEST"); }},
      {"without byte-order mark", [&] { return writeWholeFile(groupFile, "group:TEST\r\n"); }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.write()) << c.what;
    RunningClient client(client_, L"-inv:startmenu");
    ASSERT_TRUE(client.started());
    HWND window = waitForWindow(L"QuillavonClientMainWindowTEST");
    ASSERT_NE(window, nullptr) << c.what;
    EXPECT_TRUE(mutexExists(L"QuillavonClientRunningTEST")) << c.what;
    EXPECT_TRUE(mutexExists(L"QuillavonClientPidTEST" + std::to_wstring(client.id()))) << c.what;
    // The names without the suffix must be absent too: a client holding both sets would pass for
    // one of the release environment.
    EXPECT_FALSE(mutexExists(L"QuillavonClientRunning")) << c.what;
    EXPECT_FALSE(mutexExists(L"QuillavonClientPid" + std::to_wstring(client.id()))) << c.what;
    EXPECT_EQ(::FindWindowW(L"QuillavonClientMainWindow", nullptr), nullptr) << c.what;
    COPYDATASTRUCT exitRequest{2, 0, nullptr};
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&exitRequest),
                          SMTO_ABORTIFHUNG, 5000, &result);
    // The client must be gone before the next turn, or the next case could find this one's window
    // and mutexes and pass without its own client having made them.
    EXPECT_EQ(::WaitForSingleObject(client.handle(), 5000), WAIT_OBJECT_0) << c.what;
  }
}

TEST_F(ClientLauncherTest, InstallOnlyEndsByItselfAndEveryStartIsRecorded) {
  // The space in the last argument is left unquoted on purpose of the check below, which expects
  // the command line recorded as it was passed, not split into words and joined again.
  auto code = runProcess(
      L"\"" + client_ + L"\" -inv:installer -launcherwait -installonly -afterinstall:x y", 20000);
  ASSERT_TRUE(code.has_value()) << "an install-only client must end by itself";
  // A second start in the same folder: both lines are looked for afterwards, so a client that
  // overwrote its record instead of adding to it would fail.
  auto uninstall = runProcess(L"\"" + client_ + L"\" -uninstall -launchrunonce:false", 20000);
  ASSERT_TRUE(uninstall.has_value());
  std::string calls = readWholeFile(folder_.file(L"quillauncher-calls.txt"));
  // The line end is part of the text looked for, so nothing may follow the arguments on the
  // recorded line.
  EXPECT_NE(calls.find("-inv:installer -launcherwait -installonly -afterinstall:x y\r\n"),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("-uninstall -launchrunonce:false\r\n"), std::string::npos) << calls;
}

}  // namespace
}  // namespace quil::test
