// The browser registrations against Wine's real registry. The trees of the control and the URL
// protocol are planted below a test key that stands in for the installation root; the Mozilla
// plug-in (always below HKEY_CURRENT_USER) and the pre-approval (always below
// HKEY_LOCAL_MACHINE) use the real roots of the test prefix, with environment names that no
// other test installs.
#include "footprint/browser_registrations.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/message_codes.h"
#include "tests/common/log_recorder.h"
#include "tests/common/scratch_folder.h"
#include "win/shell_folders.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::footprint {
namespace {

using Listing = std::vector<std::u16string>;

// Each UTF-16 unit is cut to one byte, so only ASCII text comes out readable. That is enough for
// the key names and labels used here, and the result goes into failure messages and traces alone,
// never into a comparison.
std::string narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// An empty parent gives the bare name, so paths below the listed key begin with "Software" and not
// with "\Software". The expected listings rely on this.
std::u16string joinKey(const std::u16string& parent, std::u16string_view name) {
  return parent.empty() ? std::u16string(name) : parent + u"\\" + std::u16string(name);
}

// Deletes a key with everything below it; a missing key is fine.
void deleteTree(HKEY parent, const std::u16string& path) {
  HKEY key = nullptr;
  // A null or missing key ends the recursion here, and so does every other failure to open.
  // Callers get no sign of it, which lets fixtures call this before anything has been planted.
  if (::RegOpenKeyExW(parent, win::wide(path), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  std::vector<std::u16string> names;
  wchar_t name[256];
  // The names are gathered in a first pass and deleted in a second. Deleting while enumerating
  // would shift the indexes: with children A, B and C, removing A at index 0 moves B to 0, and
  // index 1 would then return C and skip B.
  for (DWORD i = 0;; ++i) {
    // The call overwrites the length with that of the name found, without its terminator, so the
    // full buffer size has to be set again in each round. A key name has at most 255 characters,
    // which with the terminator fills the buffer exactly.
    DWORD length = 256;
    if (::RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.push_back(win::fromWide(name, length));
  }
  // RegDeleteKeyW refuses a key that still has subkeys, so the children go first, each through the
  // still open handle of this key. The handle is closed before the key itself is deleted through
  // its parent.
  for (const std::u16string& child : names) deleteTree(key, child);
  ::RegCloseKey(key);
  ::RegDeleteKeyW(parent, win::wide(path));
}

// Opens the key or creates it with its missing levels, so planting several trees that share
// parents works in any order. The caller owns the handle and closes it. A failure is recorded as a
// test failure without stopping the test, and the handle returned is then null.
HKEY createKey(HKEY parent, const std::u16string& path) {
  HKEY key = nullptr;
  EXPECT_EQ(::RegCreateKeyExW(parent, win::wide(path), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
            ERROR_SUCCESS)
      << narrow(path);
  return key;
}

// The size is in bytes and includes the terminator: "1.0" is written as (3 + 1) * 2 = 8 bytes, and
// an empty text still as 2. An empty name sets the default value of the key.
void setText(HKEY key, const std::u16string& name, const std::u16string& data) {
  EXPECT_EQ(::RegSetValueExW(key, win::wide(name), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(win::wide(data)),
                             static_cast<DWORD>((data.size() + 1) * 2)),
            ERROR_SUCCESS);
}

// Creates a key below `parent` (with its missing levels), with one text value when a value name
// is given.
void plantKey(HKEY parent, const std::u16string& path,
              std::optional<std::u16string> valueName = std::nullopt,
              const std::u16string& data = u"") {
  HKEY key = createKey(parent, path);
  // No value name and an empty one differ: the first leaves the key without values, the second
  // sets its default value, which a listing shows as "path|=data".
  if (valueName) setText(key, *valueName, data);
  ::RegCloseKey(key);
}

// Any failure to open counts as absent, so a true result means that the key can be opened for
// reading.
bool keyExists(HKEY parent, const std::u16string& path) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(parent, win::wide(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

// Writes the keys and values of a script, as the component that registers the tree does.
void plant(HKEY root, const RegistrationScript& script) {
  // A stack of open keys follows the nesting of the script: an opening step creates its key below
  // the top one and pushes it, a value goes into the top one, and an end closes and pops it. The
  // root stays at the bottom; it belongs to the caller and a balanced script never closes it.
  std::vector<HKEY> open = {root};
  for (const ScriptEntry& entry : script) {
    switch (entry.step) {
      case ScriptStep::kOpen:
        open.push_back(createKey(open.back(), entry.name));
        break;
      case ScriptStep::kValue:
        // A value that the script gives no data for is written as empty text, so the value exists
        // all the same.
        setText(open.back(), entry.name, entry.data.value_or(u""));
        break;
      // The two ends differ only for a removal, where they tell a key to delete from a shared one
      // to keep. Planting treats them alike.
      case ScriptStep::kEndDelete:
      case ScriptStep::kEndKeep:
        ::RegCloseKey(open.back());
        open.pop_back();
        break;
    }
  }
  // Only the root may be left. More entries mean an opened key without its end, whose handle would
  // stay open.
  ASSERT_EQ(open.size(), 1u) << "unbalanced script";
}

// Every key below `key` as "path\" and every value as "path|name=data", sorted.
void list(HKEY key, const std::u16string& path, Listing& out) {
  // Value names can have 16383 characters, hence the large buffer, which the loop over the subkeys
  // uses again. Both buffers lie on the stack, 32768 + 4096 bytes for each level of the recursion,
  // which suits the shallow trees planted here.
  wchar_t name[16384];
  BYTE data[4096];
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = 16384;
    // Both lengths are in-and-out arguments and are set again for every value. The data of a value
    // has to fit into 4096 bytes, because any result other than success ends the loop.
    DWORD dataLength = sizeof(data);
    DWORD type = 0;
    if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataLength) !=
        ERROR_SUCCESS)
      break;
    // The length counts bytes and the stored terminator: "0" arrives as 4 bytes, thus two units,
    // and the last one is dropped below so that the line ends in "=0". The data is read as text
    // whatever its type, so trees listed here should hold text values only.
    std::u16string text(reinterpret_cast<const char16_t*>(data), dataLength / 2);
    if (!text.empty() && text.back() == 0) text.pop_back();
    std::u16string line = path + u"|";
    line += win::fromWide(name, nameLength);
    line += u"=";
    line += text;
    out.push_back(std::move(line));
  }
  for (DWORD i = 0;; ++i) {
    // Key names are limited to 255 characters, so 256 is enough here although the buffer is
    // larger.
    DWORD nameLength = 256;
    if (::RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    std::u16string child = joinKey(path, win::fromWide(name, nameLength));
    // The key gets a line of its own even when it has neither values nor subkeys. Without it, an
    // empty key left behind by a removal would not show in a comparison.
    out.push_back(child + u"\\");
    HKEY sub = nullptr;
    if (::RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
      list(sub, child, out);
      ::RegCloseKey(sub);
    }
  }
}

// The registry promises no order of enumeration, so the lines are sorted before anything compares
// them. The listed key itself gets no line, which makes the listings of two roots with different
// names comparable.
Listing listing(HKEY key) {
  Listing out;
  list(key, u"", out);
  std::sort(out.begin(), out.end());
  return out;
}

// Lets a test write its expected lines in the order of the tree. They must pass through here
// before being compared with a listing, which is sorted.
Listing sortedListing(Listing lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines of `actual` missing from `expected` ("+") and those of `expected` missing from
// `actual` ("-").
std::string difference(const Listing& actual, const Listing& expected) {
  // Looks only at whether a line occurs in the other listing, so the order plays no part. A line
  // for a changed value appears twice, once with "+" and its new data and once with "-" and the
  // old.
  std::string text;
  for (const std::u16string& line : actual) {
    if (!std::count(expected.begin(), expected.end(), line)) text += "+ " + narrow(line) + "\n";
  }
  for (const std::u16string& line : expected) {
    if (!std::count(actual.begin(), actual.end(), line)) text += "- " + narrow(line) + "\n";
  }
  return text;
}

std::string show(const Listing& lines) {
  std::string text;
  for (const std::u16string& line : lines) text += narrow(line) + "\n";
  return text;
}

// A fresh key below HKEY_CURRENT_USER\Software, removed with its content at the end.
class TestRoot {
 public:
  // The process id keeps test processes running at the same time apart, and the name keeps apart
  // the roots that one test holds together, such as "all" and "others". Two live roots with the
  // same name in one process would delete each other's content.
  explicit TestRoot(std::u16string_view name)
      : path_(u"Software\\QuilTest-" +
              win::fromWide(std::to_wstring(::GetCurrentProcessId()).c_str()) + u"-" +
              std::u16string(name)) {
    // Process ids are used again, so a run that ended early may have left a key with this very
    // name. Its content would otherwise appear in the listings.
    deleteTree(HKEY_CURRENT_USER, path_);
    key_ = createKey(HKEY_CURRENT_USER, path_);
  }
  // The handle is closed first: Windows keeps a deleted key in place, marked for deletion, until
  // its last handle is closed.
  ~TestRoot() {
    ::RegCloseKey(key_);
    deleteTree(HKEY_CURRENT_USER, path_);
  }
  // A copy would close the same handle a second time and delete the tree while the other object
  // still uses it.
  TestRoot(const TestRoot&) = delete;
  TestRoot& operator=(const TestRoot&) = delete;
  // The handle stays the property of this object. Callers may create and list below it but must
  // not close it.
  HKEY key() const { return key_; }

 private:
  std::u16string path_;
  HKEY key_ = nullptr;
};

// --- Class ids -------------------------------------------------------------------------------

struct IdCase {
  // The ids of this table are written without braces, as the look-up functions return them. Braces
  // appear only where an id becomes a key name or the data of a value.
  std::u16string environmentName;
  std::u16string classId;
  std::u16string interfaceId;
  std::u16string typeLibId;
  // Set for a name that is not one of the known environments. The empty name is known: it stands
  // for the release build and is not reported.
  bool logsUnknownName;
};

// The ids are literals and not taken from the functions under test, so a change to any of them
// fails here. An installation can only be found and removed again under the ids it was registered
// with.
const IdCase kIdCases[] = {
    {u"", u"81C6E0A7-9F0A-42C3-8478-B15FA6C608CB", u"F51B24E6-307D-4E9F-81A2-9D40F5BE8173",
     u"3DA0614C-97E5-4FB8-9629-51C4FAE80B37", false},
    {u"INT", u"5B0C2E71-3A94-4F6D-9E12-8C7A41D0B3F5", u"C2E8F1B3-0D4A-4B6C-9E7F-6A1D2C8B5E40",
     u"0A7D3E19-64B2-4C85-A3F6-2E91C7B5D804", false},
    {u"TEST", u"6D2E4A83-5BC6-4E8F-A034-9E1B62F2C4A7", u"D3F902C4-1E5B-4C7D-8F80-7B2E3D9C6F51",
     u"1B8E4F2A-75C3-4D96-B407-3FA2D8C6E915", false},
    {u"HEAD", u"7F4A6C95-7DE8-40A1-B256-AF3D84A4E6B9", u"E40A13D5-2F7B-4D8E-9091-8C3F4EAD7062",
     u"2C9F503B-86D4-4EA7-8518-40B3E9D7FA26", false},
    // Names are compared exactly: any other name gets the release ids and is reported.
    {u"test", u"81C6E0A7-9F0A-42C3-8478-B15FA6C608CB", u"F51B24E6-307D-4E9F-81A2-9D40F5BE8173",
     u"3DA0614C-97E5-4FB8-9629-51C4FAE80B37", true},
    {u"TEST ", u"81C6E0A7-9F0A-42C3-8478-B15FA6C608CB", u"F51B24E6-307D-4E9F-81A2-9D40F5BE8173",
     u"3DA0614C-97E5-4FB8-9629-51C4FAE80B37", true},
};

TEST(ControlIdsTest, EachEnvironmentHasItsIdsAndUnknownNamesAreReportedPerLookUp) {
  for (const IdCase& c : kIdCases) {
    SCOPED_TRACE(narrow(c.environmentName));
    // A new recorder for each case keeps the records of one name from being counted for the next.
    test::LogRecorder recorder;
    EXPECT_EQ(controlClassId(c.environmentName), c.classId);
    EXPECT_EQ(controlInterfaceId(c.environmentName), c.interfaceId);
    EXPECT_EQ(controlTypeLibId(c.environmentName), c.typeLibId);
    std::vector<test::RecordedLog> records = recorder.records();
    // There are three look-ups above and each reports an unknown name by itself, so "test" gives
    // three records with the same message, while "TEST" gives none.
    ASSERT_EQ(records.size(), c.logsUnknownName ? 3u : 0u);
    for (const test::RecordedLog& r : records) {
      EXPECT_EQ(r.message, msg::unknownEnvironmentUsesReleaseIds + c.environmentName);
      EXPECT_EQ(r.level, kLogError);
      EXPECT_EQ(r.tag, msg::browserTag);
    }
  }
}

TEST(ControlIdsTest, PreApprovalPathNamesTheClassOfTheEnvironment) {
  EXPECT_EQ(preApprovalPath(u"TEST"),
            u"Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\PreApproved\\"
            u"{6D2E4A83-5BC6-4E8F-A034-9E1B62F2C4A7}");
}

// --- The trees as the registering component writes them -------------------------------------

TEST(RegistrationScriptTest, ControlTreeOfTestEnvironment) {
  TestRoot root(u"control-tree");
  // The last argument asks for the application-id key of the DLL, activex.DLL, which closes the
  // expected list below.
  plant(root.key(), controlScript(u"TEST", u"C:\\q\\npx.dll", true));
  const std::u16string c = u"Software\\Classes\\";
  const std::u16string iface = c + u"Interface\\{D3F902C4-1E5B-4C7D-8F80-7B2E3D9C6F51}";
  const std::u16string typeLib = c + u"TypeLib\\{1B8E4F2A-75C3-4D96-B407-3FA2D8C6E915}";
  const std::u16string cls = c + u"CLSID\\{6D2E4A83-5BC6-4E8F-A034-9E1B62F2C4A7}";
  // The application id is the same as the type library id, so this text is expected both as the
  // data of TypeLib and AppID values and as the name of a key below AppID.
  const std::u16string tl = u"{1B8E4F2A-75C3-4D96-B407-3FA2D8C6E915}";
  const std::u16string clsId = u"{6D2E4A83-5BC6-4E8F-A034-9E1B62F2C4A7}";
  const std::u16string proxy = u"{00020424-0000-0000-C000-000000000046}";
  // A key that has a value, even an empty one, needs two lines. HELPDIR has an empty default value
  // and is listed as "HELPDIR\" and "HELPDIR|="; Programmable has no value at all and gets only
  // the first.
  Listing expected = {
      u"Software\\",
      u"Software\\Classes\\",
      c + u"Interface\\",
      iface + u"\\",
      iface + u"|=Iclient",
      iface + u"\\ProxyStubClsid\\",
      iface + u"\\ProxyStubClsid|=" + proxy,
      iface + u"\\ProxyStubClsid32\\",
      iface + u"\\ProxyStubClsid32|=" + proxy,
      iface + u"\\TypeLib\\",
      iface + u"\\TypeLib|=" + tl,
      iface + u"\\TypeLib|Version=1.0",
      c + u"TypeLib\\",
      typeLib + u"\\",
      typeLib + u"\\1.0\\",
      typeLib + u"\\1.0|=quillavonpluginTEST",
      typeLib + u"\\1.0\\0\\",
      typeLib + u"\\1.0\\0\\win32\\",
      typeLib + u"\\1.0\\0\\win32|=C:\\q\\npx.dll",
      typeLib + u"\\1.0\\FLAGS\\",
      typeLib + u"\\1.0\\FLAGS|=0",
      typeLib + u"\\1.0\\HELPDIR\\",
      typeLib + u"\\1.0\\HELPDIR|=",
      c + u"quillavonpluginTEST.client\\",
      c + u"quillavonpluginTEST.client|=client Object",
      c + u"quillavonpluginTEST.client\\CLSID\\",
      c + u"quillavonpluginTEST.client\\CLSID|=" + clsId,
      c + u"quillavonpluginTEST.client\\CurVer\\",
      c + u"quillavonpluginTEST.client\\CurVer|=quillavonpluginTEST.client.1",
      c + u"quillavonpluginTEST.client.1\\",
      c + u"quillavonpluginTEST.client.1|=client Object",
      c + u"quillavonpluginTEST.client.1\\CLSID\\",
      c + u"quillavonpluginTEST.client.1\\CLSID|=" + clsId,
      c + u"CLSID\\",
      cls + u"\\",
      cls + u"|=client Object",
      cls + u"|AppID=" + tl,
      cls + u"\\ProgID\\",
      cls + u"\\ProgID|=quillavonpluginTEST.client.1",
      cls + u"\\Programmable\\",
      cls + u"\\TypeLib\\",
      cls + u"\\TypeLib|=" + tl,
      cls + u"\\VersionIndependentProgID\\",
      cls + u"\\VersionIndependentProgID|=quillavonpluginTEST.client",
      cls + u"\\InprocServer32\\",
      cls + u"\\InprocServer32|=C:\\q\\npx.dll",
      cls + u"\\InprocServer32|ThreadingModel=apartment",
      c + u"AppID\\",
      c + u"AppID\\" + tl + u"\\",
      c + u"AppID\\" + tl + u"|=activex",
      c + u"AppID\\activex.DLL\\",
      c + u"AppID\\activex.DLL|AppID=" + tl,
  };
  // Compares the whole tree, so a key or value too many fails as well as a missing one.
  EXPECT_EQ(listing(root.key()), sortedListing(expected)) << show(listing(root.key()));
}

TEST(RegistrationScriptTest, ControlTreeWithoutDllAppIdHasNoActivexKey) {
  RegistrationScript script = controlScript(u"", std::nullopt, false);
  for (const ScriptEntry& entry : script) EXPECT_NE(entry.name, u"activex.DLL");
  // Shows that the script still holds the keys of the control. Without this check the loop above
  // would also pass on an empty script.
  EXPECT_TRUE(std::any_of(script.begin(), script.end(), [](const ScriptEntry& e) {
    return e.name == u"{3DA0614C-97E5-4FB8-9629-51C4FAE80B37}";
  }));
}

TEST(RegistrationScriptTest, UrlProtocolAndMozillaTreesOfReleaseBuild) {
  TestRoot root(u"other-trees");
  // The command is passed with its quotes and its "%1" and has to reach the registry unchanged, as
  // the default value of the command key.
  plant(root.key(), urlProtocolScript(u"", u"\"C:\\q\\launcher.exe\" \"%1\""));
  // Both trees go below one root. The second script opens the "Software" key that the first one
  // created, so the listing has it once.
  plant(root.key(), mozillaPluginScript(u"", u"C:\\q\\npquillavon.dll"));
  const std::u16string p = u"Software\\Classes\\QUILLAVON";
  // The registry divides paths at backslashes only. The slashes in this name and in the MIME type
  // below belong to the key names, so each of them is a single level.
  const std::u16string m =
      u"Software\\MozillaPlugins\\@quillavon.example/Quillavon Streaming Services,version=1.0";
  Listing expected = {
      u"Software\\",
      u"Software\\Classes\\",
      p + u"\\",
      p + u"|=URL:QUILLAVON Protocol",
      p + u"|URL Protocol=",
      p + u"\\DefaultIcon\\",
      p + u"\\shell\\",
      p + u"\\shell\\open\\",
      p + u"\\shell\\open\\command\\",
      p + u"\\shell\\open\\command|=\"C:\\q\\launcher.exe\" \"%1\"",
      u"Software\\MozillaPlugins\\",
      m + u"\\",
      m + u"|Path=C:\\q\\npquillavon.dll",
      m + u"\\MimeTypes\\",
      m + u"\\MimeTypes\\application/x-quillavonplugin-client\\",
  };
  EXPECT_EQ(listing(root.key()), sortedListing(expected)) << show(listing(root.key()));
}

TEST(RegistrationScriptTest, EnvironmentNameEndsEveryProductName) {
  // The scripts are built without a command or a path. Key names do not depend on either, which is
  // why the removals and the check for a missing registration can build the same scripts without
  // knowing what was registered.
  RegistrationScript url = urlProtocolScript(u"INT", std::nullopt);
  RegistrationScript mozilla = mozillaPluginScript(u"INT", std::nullopt);
  auto has = [](const RegistrationScript& s, std::u16string_view name) {
    return std::any_of(s.begin(), s.end(), [&](const ScriptEntry& e) { return e.name == name; });
  };
  EXPECT_TRUE(has(url, u"QUILLAVONINT"));
  // The environment name follows the product name and not the whole key name: it stands before
  // ",version=1.0" here and before "-client" in the MIME type.
  EXPECT_TRUE(has(mozilla, u"@quillavon.example/Quillavon Streaming ServicesINT,version=1.0"));
  EXPECT_TRUE(has(mozilla, u"application/x-quillavonpluginINT-client"));
}

// --- Removing the trees ----------------------------------------------------------------------

// Keys and values of other programs next to ours.
void plantNeighbours(HKEY root) {
  // Each shared key that the control uses gets a foreign key below it, so a removal that took a
  // shared key with its content would show up in the comparison.
  plantKey(root, u"Software\\Classes\\Other.Program", u"", u"other");
  plantKey(root, u"Software\\Classes\\CLSID\\{0A0B0C0D-0000-4000-8000-000000000001}\\ProgID", u"",
           u"Other.Program");
  plantKey(root, u"Software\\Classes\\Interface\\{0A0B0C0D-0000-4000-8000-000000000002}\\TypeLib");
  plantKey(root, u"Software\\Classes\\AppID\\other.exe", u"AppID", u"{x}");
  // The name begins with that of the release protocol. A removal that matched by prefix instead of
  // by the exact name would take it.
  plantKey(root, u"Software\\Classes\\QUILLAVONOTHER\\shell\\open\\command", u"", u"other");
  // A value on a shared key itself, to show that the keys that stay also keep their values.
  plantKey(root, u"Software\\Classes", u"kept", u"value");
}

struct Tree {
  const char* label;
  std::u16string environmentName;
  // Chooses both the script that plants the tree and the function that removes it.
  bool isControl;
};

const Tree kTrees[] = {
    {"control, release", u"", true},
    {"control, TEST", u"TEST", true},
    {"URL protocol, release", u"", false},
    {"URL protocol, TEST", u"TEST", false},
};

RegistrationScript plantedScript(const Tree& tree) {
  // Paths and commands are fixed because only equality counts: the same tree planted below two
  // roots has to give the same lines.
  return tree.isControl ? controlScript(tree.environmentName, u"C:\\q\\x.dll", true)
                        : urlProtocolScript(tree.environmentName, u"x.exe \"%1\"");
}

TEST(RemoveRegistrationTest, RemovesExactlyTheTreeOfOneEnvironment) {
  for (const Tree& removed : kTrees) {
    SCOPED_TRACE(removed.label);
    // After the removal the first root, which had all four trees, has to look like the second,
    // which never had the removed one. The expected state is thus planted and not written out, and
    // covers neighbours and other environments too.
    TestRoot all(u"all");
    TestRoot others(u"others");
    for (const Tree& tree : kTrees) {
      plant(all.key(), plantedScript(tree));
      // Compares addresses, which works because both loops go over the same array by reference.
      // With copies no tree would ever match, and the second root would get all four.
      if (&tree != &removed) plant(others.key(), plantedScript(tree));
    }
    plantNeighbours(all.key());
    plantNeighbours(others.key());
    // The application-id key of the DLL has the same name in every environment: removing any
    // environment's control removes it.
    if (removed.isControl) deleteTree(others.key(), u"Software\\Classes\\AppID\\activex.DLL");

    // Made after the planting, so it holds the records of the removal only. A tree that is there
    // in full has to go without any record.
    test::LogRecorder recorder;
    if (removed.isControl) {
      removeControl(removed.environmentName, all.key());
    } else {
      removeUrlProtocol(all.key(), removed.environmentName);
    }
    EXPECT_EQ(listing(all.key()), listing(others.key()))
        << difference(listing(all.key()), listing(others.key()));
    EXPECT_TRUE(recorder.withTag(msg::registrationRemovalTag).empty());
  }
}

TEST(RemoveRegistrationTest, SharedKeysStayWhenTheyAreEmpty) {
  {
    TestRoot root(u"shared-control");
    plant(root.key(), controlScript(u"", u"C:\\q\\x.dll", true));
    removeControl(u"", root.key());
    // These four containers belong to Windows and all programs. They stay even when nothing is
    // left in them, and so do their parents.
    EXPECT_EQ(listing(root.key()),
              sortedListing({u"Software\\", u"Software\\Classes\\", u"Software\\Classes\\AppID\\",
                             u"Software\\Classes\\CLSID\\", u"Software\\Classes\\Interface\\",
                             u"Software\\Classes\\TypeLib\\"}));
  }
  {
    TestRoot root(u"shared-url");
    plant(root.key(), urlProtocolScript(u"TEST", u"x.exe"));
    removeUrlProtocol(root.key(), u"TEST");
    EXPECT_EQ(listing(root.key()), sortedListing({u"Software\\", u"Software\\Classes\\"}));
  }
}

TEST(RemoveRegistrationTest, RemovesWhatExistsAndLogsEachKeyThatIsMissing) {
  TestRoot root(u"progid-only");
  const std::u16string c = u"Software\\Classes\\";
  // With the shared keys in place, an error in the records comes from a missing key of the control
  // and not from a missing parent.
  for (const char16_t* shared : {u"Interface", u"TypeLib", u"CLSID", u"AppID"}) {
    plantKey(root.key(), c + shared);
  }
  // One ProgID without its version is all that exists of the control. It is enough for the removal
  // to walk the whole tree instead of returning early, and being complete it adds no record of its
  // own.
  plantKey(root.key(), c + u"quillavonplugin.client\\CLSID", u"",
           u"{81C6E0A7-9F0A-42C3-8478-B15FA6C608CB}");
  plantKey(root.key(), c + u"quillavonplugin.client\\CurVer", u"", u"quillavonplugin.client.1");

  test::LogRecorder recorder;
  removeControl(u"", root.key());

  EXPECT_EQ(listing(root.key()),
            sortedListing({u"Software\\", u"Software\\Classes\\", u"Software\\Classes\\AppID\\",
                           u"Software\\Classes\\CLSID\\", u"Software\\Classes\\Interface\\",
                           u"Software\\Classes\\TypeLib\\"}));

  // Each key below a missing key is tried again, and fails at once with an invalid handle when
  // its parent could not be opened either.
  struct Expected {
    const char16_t* code;
    // The key that could not be opened or deleted. For a failed opening that is the parent of the
    // subkey the walk is after, which the remarks in the list name.
    std::u16string key;
    // 2 is ERROR_FILE_NOT_FOUND, a key missing below an open parent; 6 is ERROR_INVALID_HANDLE,
    // from trying below a parent that was not opened.
    DWORD error;
  };
  const std::u16string iface = u"{F51B24E6-307D-4E9F-81A2-9D40F5BE8173}";
  const std::u16string typeLib = u"{3DA0614C-97E5-4FB8-9629-51C4FAE80B37}";
  const std::u16string cls = u"{81C6E0A7-9F0A-42C3-8478-B15FA6C608CB}";
  // The order is that of the walk. The interface key shows the pattern: it is opened anew for each
  // of its three subkeys, giving three records, and a fourth tells that it could not be deleted.
  // The type library has five such openings and one deletion, the versioned ProgID one of each,
  // the class five and one, and the application ids two deletions: 4 + 6 + 2 + 6 + 2 = 20 records.
  const std::vector<Expected> expected = {
      {msg::registrationKeyNotOpened, iface, 2},  // ProxyStubClsid
      {msg::registrationKeyNotOpened, iface, 2},  // ProxyStubClsid32
      {msg::registrationKeyNotOpened, iface, 2},  // TypeLib
      {msg::registrationKeyNotDeleted, iface, 2},
      {msg::registrationKeyNotOpened, typeLib, 2},  // 1.0
      {msg::registrationKeyNotOpened, u"1.0", 6},   // 0
      {msg::registrationKeyNotOpened, u"0", 6},     // win32
      {msg::registrationKeyNotOpened, u"1.0", 6},   // FLAGS
      {msg::registrationKeyNotOpened, u"1.0", 6},   // HELPDIR
      {msg::registrationKeyNotDeleted, typeLib, 2},
      {msg::registrationKeyNotOpened, u"quillavonplugin.client.1", 2},
      {msg::registrationKeyNotDeleted, u"quillavonplugin.client.1", 2},
      {msg::registrationKeyNotOpened, cls, 2},  // ProgID
      {msg::registrationKeyNotOpened, cls, 2},  // Programmable
      {msg::registrationKeyNotOpened, cls, 2},  // TypeLib
      {msg::registrationKeyNotOpened, cls, 2},  // VersionIndependentProgID
      {msg::registrationKeyNotOpened, cls, 2},  // InprocServer32
      {msg::registrationKeyNotDeleted, cls, 2},
      {msg::registrationKeyNotDeleted, typeLib, 2},  // the application id
      {msg::registrationKeyNotDeleted, u"activex.DLL", 2},
  };
  std::vector<test::RecordedLog> records = recorder.records();
  // Stops the test on a different count, since the loop below reads the records by the index of
  // the expected ones.
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // The error text is asked from the system at run time, so the comparison does not depend on
    // the language of Windows.
    std::u16string error =
        windowsErrorMessage(expected[i].error, win::systemMessage(expected[i].error));
    EXPECT_EQ(records[i].message,
              expected[i].code + expected[i].key + msg::registrationKeyFailure + error)
        << narrow(records[i].message);
    EXPECT_EQ(records[i].level, kLogInfo);
    EXPECT_EQ(records[i].tag, msg::registrationRemovalTag);
  }
}

// A registration is missing only when none of the keys it deletes is there: each one alone
// (also the deepest of a tree, with its parents as another program's tree would leave them) is
// found, while the shared keys, the neighbours and another environment's tree are not ours.
TEST(RemoveRegistrationTest, ARegistrationIsMissingOnlyWithoutAnyKeyItDeletes) {
  const std::u16string c = u"Software\\Classes\\";
  const std::u16string cls = u"{81C6E0A7-9F0A-42C3-8478-B15FA6C608CB}";
  const std::u16string typeLib = u"{3DA0614C-97E5-4FB8-9629-51C4FAE80B37}";
  const std::u16string iface = u"{F51B24E6-307D-4E9F-81A2-9D40F5BE8173}";
  struct Case {
    const char* label;
    std::vector<std::u16string> keys;
    // The expected answers for the release control and the release protocol. Both are asked in
    // every case, so a key of one that was taken for the other's would fail.
    bool controlMissing;
    bool protocolMissing;
    bool withOthers = false;  // the neighbours and the TEST build's trees besides
  };
  // Planting a key also creates its missing parents: the server case leaves the class key too, and
  // the win32 case the levels "1.0" and "0" above it. The last case plants a key of the protocol
  // alone, so the control stays missing (true) and the protocol does not (false).
  const std::vector<Case> cases = {
      {"nothing", {}, true, true},
      {"only shared keys",
       {c + u"Interface", c + u"TypeLib", c + u"CLSID", c + u"AppID"},
       true,
       true},
      {"neighbours and the TEST build", {}, true, true, true},
      {"the class key", {c + u"CLSID\\" + cls}, false, true},
      {"the class key's server", {c + u"CLSID\\" + cls + u"\\InprocServer32"}, false, true},
      {"the interface", {c + u"Interface\\" + iface}, false, true},
      {"the type library's win32 key",
       {c + u"TypeLib\\" + typeLib + u"\\1.0\\0\\win32"},
       false,
       true},
      {"the versioned ProgID", {c + u"quillavonplugin.client.1"}, false, true},
      {"the ProgID", {c + u"quillavonplugin.client\\CurVer"}, false, true},
      {"the application id", {c + u"AppID\\" + typeLib}, false, true},
      {"the DLL's application id", {c + u"AppID\\activex.DLL"}, false, true},
      {"the protocol's command", {c + u"QUILLAVON\\shell\\open\\command"}, true, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    TestRoot root(u"missing");
    for (const std::u16string& key : test.keys) plantKey(root.key(), key);
    if (test.withOthers) {
      plantNeighbours(root.key());
      // Without the key activex.DLL, because its name is the same in every environment. Planted
      // with it, the TEST control would make the release control count as present, and the case
      // expects it to be missing.
      plant(root.key(), controlScript(u"TEST", u"C:\\q\\x.dll", false));
      plant(root.key(), urlProtocolScript(u"TEST", u"x.exe"));
    }
    // Asked with the DLL's application id included, so that key alone is enough to find the
    // control, as one of the cases expects.
    EXPECT_EQ(registrationIsMissing(controlScript(u"", std::nullopt, true), root.key()),
              test.controlMissing);
    EXPECT_EQ(registrationIsMissing(urlProtocolScript(u"", std::nullopt), root.key()),
              test.protocolMissing);
  }
}

// Removing registrations that are not there asks Windows a few questions and writes no record;
// one key of the tree there makes the whole walk with its records.
TEST(RemoveRegistrationTest, RemovingWhatIsNotThereWritesNoRecord) {
  TestRoot root(u"nothing");
  // A shared key, which does not count as part of the control, so the removal still finds nothing
  // of ours.
  plantKey(root.key(), u"Software\\Classes\\CLSID");
  test::LogRecorder recorder;
  removeControl(u"", root.key());
  removeUrlProtocol(root.key(), u"");
  EXPECT_TRUE(recorder.records().empty());

  // Creates the protocol key with one of its two subkeys. The key goes completely, and the missing
  // shell subtree is what leaves the records.
  plantKey(root.key(), u"Software\\Classes\\QUILLAVON\\DefaultIcon");
  removeUrlProtocol(root.key(), u"");
  EXPECT_FALSE(keyExists(root.key(), u"Software\\Classes\\QUILLAVON"));
  EXPECT_FALSE(
      recorder.withTag(msg::registrationRemovalTag).empty());  // the shell subtree was not there
}

TEST(RemoveRegistrationTest, KeyWithAnUnlistedSubkeyStaysAndTheRestGoes) {
  TestRoot root(u"extra-subkey");
  plant(root.key(), controlScript(u"", u"C:\\q\\x.dll", true));
  const std::u16string progId = u"Software\\Classes\\quillavonplugin.client";
  // Windows does not delete a key with subkeys, and the removal deletes only the names its script
  // lists. The ProgID key therefore stays with its default value and this subkey, while its listed
  // subkeys CLSID and CurVer go.
  plantKey(root.key(), progId + u"\\Extra", u"", u"added later");

  test::LogRecorder recorder;
  removeControl(u"", root.key());

  EXPECT_EQ(
      listing(root.key()),
      sortedListing({u"Software\\", u"Software\\Classes\\", u"Software\\Classes\\AppID\\",
                     u"Software\\Classes\\CLSID\\", u"Software\\Classes\\Interface\\",
                     u"Software\\Classes\\TypeLib\\", progId + u"\\", progId + u"|=client Object",
                     progId + u"\\Extra\\", progId + u"\\Extra|=added later"}))
      << show(listing(root.key()));
  std::vector<test::RecordedLog> records = recorder.withTag(msg::registrationRemovalTag);
  ASSERT_EQ(records.size(), 1u);
  // A search that may match only at position 0 is a test for the beginning. The message is fixed
  // up to the "[" that opens the error text; which error Windows gives is left open.
  EXPECT_EQ(
      records[0].message.rfind((std::u16string(msg::registrationKeyNotDeleted) +
                                u"quillavonplugin.client" + msg::registrationKeyFailure + u"["),
                               0),
      0u)
      << narrow(records[0].message);
}

TEST(RemoveRegistrationTest, MachineWideControlOfTheHeadBuild) {
  // HKEY_LOCAL_MACHINE as the root, as the uninstallation passes it after the user's own root.
  const RegistrationScript script = controlScript(u"HEAD", u"C:\\q\\x.dll", true);
  // Writes to the real machine-wide root, so the test needs the right to create keys there. The
  // names and ids of the HEAD build keep it away from the trees of the other tests.
  plant(HKEY_LOCAL_MACHINE, script);
  const std::u16string classKey =
      u"Software\\Classes\\CLSID\\{7F4A6C95-7DE8-40A1-B256-AF3D84A4E6B9}";
  ASSERT_TRUE(keyExists(HKEY_LOCAL_MACHINE, classKey + u"\\InprocServer32"));

  test::LogRecorder recorder;
  removeControl(u"HEAD", HKEY_LOCAL_MACHINE);

  for (const ScriptEntry& entry : script) {
    // Only the ProgID keys carry the environment in their names, and they lie directly below
    // Classes, so the path can be put together from the name. Keys named by an id are not caught
    // by this filter and are checked one by one after the loop.
    if (entry.step == ScriptStep::kOpen && entry.name.find(u"HEAD") != std::u16string::npos) {
      EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\" + entry.name))
          << narrow(entry.name);
    }
  }
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, classKey));
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE,
                         u"Software\\Classes\\Interface\\{E40A13D5-2F7B-4D8E-9091-8C3F4EAD7062}"));
  EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID"));
  EXPECT_TRUE(recorder.withTag(msg::registrationRemovalTag).empty());
  // The predefined root is still usable.
  EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, u"Software"));
}

TEST(RemoveRegistrationTest, MozillaPluginKeyGoesAndThePluginsKeyStays) {
  TestRoot root(u"mozilla");
  plant(root.key(), mozillaPluginScript(u"", u"C:\\q\\np.dll"));
  plant(root.key(), mozillaPluginScript(u"TEST", u"C:\\q\\npTEST.dll"));
  plantKey(root.key(), u"Software\\MozillaPlugins\\@other.example/Other,version=2\\MimeTypes");

  // Called with the script itself and without a path: the names of the keys are all that a removal
  // needs.
  removeRegistration(mozillaPluginScript(u"", std::nullopt), root.key());

  Listing left = listing(root.key());
  const std::u16string plugins = u"Software\\MozillaPlugins\\";
  EXPECT_TRUE(std::count(left.begin(), left.end(), plugins));
  EXPECT_TRUE(std::count(left.begin(), left.end(),
                         plugins + u"@other.example/Other,version=2\\MimeTypes\\"));
  EXPECT_TRUE(std::count(
      left.begin(), left.end(),
      plugins + u"@quillavon.example/Quillavon Streaming ServicesTEST,version=1.0\\MimeTypes\\"
                u"application/x-quillavonpluginTEST-client\\"));
  for (const std::u16string& line : left) {
    // The comma directly after "Services" makes this the release name. The entry of the TEST build
    // reads "ServicesTEST,version" and does not match.
    EXPECT_EQ(line.find(u"Quillavon Streaming Services,version=1.0"), std::u16string::npos)
        << narrow(line);
  }
}

// --- The Mozilla plug-in of the current user -------------------------------------------------

const std::u16string kMozillaIntKey =
    u"Software\\MozillaPlugins\\@quillavon.example/Quillavon Streaming ServicesINT,version=1.0";

// Plants the INT entry below the real HKEY_CURRENT_USER before each test.
class MozillaPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plant(HKEY_CURRENT_USER, mozillaPluginScript(u"INT", u"C:\\q\\npquillavonINT.dll"));
    ASSERT_TRUE(keyExists(HKEY_CURRENT_USER, kMozillaIntKey));
  }
  // Also runs after a failed test, so no entry stays behind. Only the key of this plug-in is
  // deleted; the MozillaPlugins key above may hold others.
  void TearDown() override { deleteTree(HKEY_CURRENT_USER, kMozillaIntKey); }

  // Records each file handed over and deletes it, as the uninstallation's removal does with a
  // file that nothing holds.
  std::vector<std::u16string> removed_;
  // The function returned keeps a pointer to the fixture and must not be used after the test. It
  // notes the path before deleting, so a file that does not exist is recorded as well.
  RemoveFileFunction recordRemoval() {
    return [this](const win::FilePath& file) {
      removed_.push_back(file.toString());
      ::DeleteFileW(win::wide(file.toString()));
    };
  }
};

TEST_F(MozillaPluginTest, RemovesTheEntryAndBothFilesOfThePluginFolder) {
  std::optional<win::FilePath> folder = mozillaPluginFolder();
  ASSERT_TRUE(folder);
  std::optional<std::u16string> appData = win::shellFolderPath(win::kFolderAppData);
  ASSERT_TRUE(appData);
  EXPECT_EQ(*folder, win::FilePath(win::FilePath(*appData), u"Mozilla\\Plugins"));

  // Read before the folder is created, so that the end of the test removes it only when the test
  // made it.
  const bool folderExisted = folder->isDirectory();
  ASSERT_TRUE(folder->makeDirectories());
  const win::FilePath dll(*folder, u"npquillavonINT.dll");
  const win::FilePath xpt(*folder, u"npquillavonINT.xpt");
  const win::FilePath other(*folder, u"npquillavon.dll");  // the release build's plug-in
  for (const win::FilePath& file : {dll, xpt, other}) {
    ASSERT_TRUE(test::writeWholeFile(std::wstring(win::wide(file.toString())), "x"));
  }

  // This form finds the plug-in folder by itself; the tests below pass the folder as an argument.
  removeMozillaPlugin(u"INT", recordRemoval());

  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kMozillaIntKey));
  EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, u"Software\\MozillaPlugins"));
  // The order counts too: the library is handed over before the type description.
  EXPECT_EQ(removed_, (std::vector<std::u16string>{dll.toString(), xpt.toString()}));
  EXPECT_FALSE(dll.exists());
  EXPECT_FALSE(xpt.exists());
  EXPECT_TRUE(other.exists());

  other.remove();
  if (!folderExisted) folder->remove();
}

TEST_F(MozillaPluginTest, FilesAreHandedOverAlsoWhenThePluginFolderIsMissing) {
  test::TempFolder scratch;
  // The scratch folder exists but nothing creates these two levels in it. Both paths are expected
  // all the same: whether a file is there is left to the function that receives it.
  const win::FilePath folder(win::FilePath(win::fromWide(scratch.path().c_str())),
                             u"Mozilla\\Plugins");
  removeMozillaPlugin(u"INT", folder, recordRemoval());
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kMozillaIntKey));
  EXPECT_EQ(removed_,
            (std::vector<std::u16string>{win::FilePath(folder, u"npquillavonINT.dll").toString(),
                                         win::FilePath(folder, u"npquillavonINT.xpt").toString()}));
}

TEST_F(MozillaPluginTest, WithoutApplicationDataOnlyTheEntryGoes) {
  // No folder means no paths to hand over, yet the registry entry has to go regardless.
  removeMozillaPlugin(u"INT", std::nullopt, recordRemoval());
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kMozillaIntKey));
  EXPECT_TRUE(removed_.empty());
}

// --- Internet Explorer entries ---------------------------------------------------------------

TEST(ElevationPolicyTest, DeletesOnlyThePolicyKeyAndRaisesWhenItIsMissing) {
  TestRoot root(u"policy");
  const std::u16string policies =
      u"Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
  plantKey(root.key(), policies + u"\\{9E5C27B1-4A0D-4f3e-8B62-D17A05C94E38}", u"Policy", u"3");
  plantKey(root.key(), policies + u"\\{0A0B0C0D-0000-4000-8000-000000000003}", u"Policy", u"3");

  removeElevationPolicy(root.key());

  EXPECT_FALSE(keyExists(root.key(), policies + u"\\{9E5C27B1-4A0D-4f3e-8B62-D17A05C94E38}"));
  EXPECT_TRUE(keyExists(root.key(), policies + u"\\{0A0B0C0D-0000-4000-8000-000000000003}"));
  // Unlike the removal of the trees, which logs a missing key and goes on, this one throws, so its
  // callers have to expect the exception. The first call deleted the key, which makes the second
  // fail with 2, file not found.
  try {
    removeElevationPolicy(root.key());
    // Reached only when the call above returns normally.
    ADD_FAILURE() << "no error for a missing key";
  } catch (const WindowsIoError& error) {
    EXPECT_EQ(error.code(), 2u);
  }
}

// The pre-approval of the HEAD build, which no other test installs.
class PreApprovalTest : public ::testing::Test {
 protected:
  // Clears what an earlier run may have left. The path is already set then, as a member with an
  // initializer.
  void SetUp() override { deleteTree(HKEY_LOCAL_MACHINE, path_); }
  void TearDown() override { deleteTree(HKEY_LOCAL_MACHINE, path_); }
  const std::u16string path_ = preApprovalPath(u"HEAD");
};

TEST_F(PreApprovalTest, WritesAnEmptyKeyForTheClassAndRemovesIt) {
  ASSERT_EQ(path_,
            u"Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\PreApproved\\"
            u"{7F4A6C95-7DE8-40A1-B256-AF3D84A4E6B9}");
  test::LogRecorder recorder;
  addPreApproval(u"HEAD");
  addPreApproval(u"HEAD");  // already there: no change
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, win::wide(path_), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // Starts at a number other than the expected 0, so a query that wrote nothing could not pass for
  // an empty key.
  DWORD subKeys = 99;
  DWORD values = 99;
  EXPECT_EQ(::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 0u);
  // The pre-approval is machine-wide only; the same path of the user stays free.
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, path_));

  removePreApproval(u"HEAD");
  EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, path_));
  EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE,
                        u"Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\PreApproved"));
  EXPECT_TRUE(recorder.records().empty());
}

TEST_F(PreApprovalTest, RemovingAMissingKeyIsLoggedAndReturns) {
  test::LogRecorder recorder;
  removePreApproval(u"HEAD");
  std::vector<test::RecordedLog> records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  // Here the message names the whole path, where the records of the tree removals name only the
  // last part.
  EXPECT_EQ(records[0].message, msg::preApprovalKeyNotDeleted + path_ +
                                    msg::registrationKeyFailure +
                                    windowsErrorMessage(2, win::systemMessage(2)));
  EXPECT_EQ(records[0].level, kLogInfo);
  EXPECT_EQ(records[0].tag, msg::browserTag);
}

TEST(PreApprovalFailureTest, RefusedKeyIsAWarningOnly) {
  // Below a volatile key Windows refuses the lasting key that the pre-approval asks for.
  TestRoot root(u"pre-approval");
  HKEY key = nullptr;
  // The option makes the parent volatile. Windows then answers the request for a lasting subkey
  // with ERROR_CHILD_MUST_BE_VOLATILE, which gives a sure failure that needs no change of access
  // rights.
  ASSERT_EQ(::RegCreateKeyExW(root.key(),
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\PreApproved", 0,
                              nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(key);

  test::LogRecorder recorder;
  // This form takes the root, so the refusal can be brought about below the test key. The call has
  // to return normally: a pre-approval that could not be written must not stop its caller.
  addPreApproval(u"HEAD", root.key());
  EXPECT_FALSE(keyExists(root.key(), preApprovalPath(u"HEAD")));
  std::vector<test::RecordedLog> records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message,
            msg::preApprovalNotWritten +
                windowsErrorMessage(ERROR_CHILD_MUST_BE_VOLATILE,
                                    win::systemMessage(ERROR_CHILD_MUST_BE_VOLATILE)));
  // A failed writing is a warning, while a failed removal, in the test above, is only information.
  EXPECT_EQ(records[0].level, kLogWarning);
  EXPECT_EQ(records[0].tag, msg::browserTag);
}

}  // namespace
}  // namespace quil::footprint
