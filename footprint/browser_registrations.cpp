/*
 * Describes the registry tree of each browser integration as nested keys and flattens it into a
 * script of opens, values and ends. The script builders take paths and commands as optional
 * operands, because a removal needs only the key names. A removal builds its script without
 * operands, asks registrationIsMissing whether a key it would delete is there, and only then lets
 * removeRegistration delete from the leaves up. Both walks match ends to opens with a stack, so
 * they depend on the nesting that appendTree produces. The elevation policy and the pre-approval
 * are single keys and do without scripts.
 */
#include "footprint/browser_registrations.h"

#include <initializer_list>
#include <utility>

#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/shell_folders.h"
#include "win/system_error.h"

namespace quil::footprint {
namespace {

constexpr auto& kTagIds = msg::browserTag;
// The domain the product's browser plug-in is registered under.
constexpr char16_t kPluginVendorDomain[] = u"quillavon.example";
constexpr auto& kTagRemoval = msg::registrationRemovalTag;

// The COM ids of one environment's control.
struct ControlIds {
  std::u16string_view environmentName;
  std::u16string_view classId;
  std::u16string_view interfaceId;
  std::u16string_view typeLibId;  // also the application id
};

// The release has no row here, since its ids are the fallback below. The ids of a row refer to
// each other in the registry (the class and the interface both name the type library), so a row
// has to be changed as a whole.
constexpr ControlIds kControlIds[] = {
    {u"INT", u"5B0C2E71-3A94-4F6D-9E12-8C7A41D0B3F5", u"C2E8F1B3-0D4A-4B6C-9E7F-6A1D2C8B5E40",
     u"0A7D3E19-64B2-4C85-A3F6-2E91C7B5D804"},
    {u"TEST", u"6D2E4A83-5BC6-4E8F-A034-9E1B62F2C4A7", u"D3F902C4-1E5B-4C7D-8F80-7B2E3D9C6F51",
     u"1B8E4F2A-75C3-4D96-B407-3FA2D8C6E915"},
    {u"HEAD", u"7F4A6C95-7DE8-40A1-B256-AF3D84A4E6B9", u"E40A13D5-2F7B-4D8E-9091-8C3F4EAD7062",
     u"2C9F503B-86D4-4EA7-8518-40B3E9D7FA26"},
};
constexpr ControlIds kReleaseControlIds = {u"", u"81C6E0A7-9F0A-42C3-8478-B15FA6C608CB",
                                           u"F51B24E6-307D-4E9F-81A2-9D40F5BE8173",
                                           u"3DA0614C-97E5-4FB8-9629-51C4FAE80B37"};

// The ids for an environment name (compared exactly); an unknown name is logged and gets the
// release ids.
const ControlIds& controlIds(std::u16string_view environmentName) {
  for (const ControlIds& ids : kControlIds) {
    if (ids.environmentName == environmentName) return ids;
  }
  // The empty name stands for the release and takes the fallback without a log record.
  if (!environmentName.empty()) {
    log(msg::unknownEnvironmentUsesReleaseIds + std::u16string(environmentName), kLogError,
        kTagIds);
  }
  return kReleaseControlIds;
}

// The parts joined into one text.
std::u16string joined(std::initializer_list<std::u16string_view> parts) {
  std::u16string text;
  for (std::u16string_view part : parts) text.append(part);
  return text;
}

std::u16string braced(std::u16string_view id) { return joined({u"{", id, u"}"}); }

// Keeps a missing operand apart from an empty one: none stays none, while "" becomes a value with
// empty data.
std::optional<std::u16string> given(std::optional<std::u16string_view> operand) {
  if (!operand) return std::nullopt;
  return std::u16string(*operand);
}

// A registry tree as it is written down: a key with its values and subkeys. Scripts are made
// from these by listing each key's values, then its subkeys, then its end.
struct TreeValue {
  std::u16string name;
  std::optional<std::u16string> data;
};

struct TreeKey {
  std::u16string name;
  // Only kEndDelete or kEndKeep belongs here; appendTree copies it into the entry that closes the
  // key.
  ScriptStep end;
  std::vector<TreeValue> values;
  // A vector may be declared with the type that is still being defined, which lets the tree nest
  // to any depth.
  std::vector<TreeKey> subkeys;
};

constexpr ScriptStep kDelete = ScriptStep::kEndDelete;
constexpr ScriptStep kKeep = ScriptStep::kEndKeep;

// A key K with value V and subkey S becomes: open K, value V, open S, end of S, end of K. Because
// the end of a key follows all of its subkeys, a walk that deletes at the ends meets children
// before their parents, as Windows requires for deleting a key.
void appendTree(RegistrationScript& script, const TreeKey& key) {
  script.push_back({ScriptStep::kOpen, key.name, std::nullopt});
  for (const TreeValue& value : key.values) {
    script.push_back({ScriptStep::kValue, value.name, value.data});
  }
  for (const TreeKey& subkey : key.subkeys) appendTree(script, subkey);
  // An end carries no name; a walk knows from its own stack which key is being closed.
  script.push_back({key.end, std::u16string(), std::nullopt});
}

RegistrationScript scriptOf(const TreeKey& tree) {
  RegistrationScript script;
  appendTree(script, tree);
  return script;
}

// The standard proxy and stub of OLE Automation interfaces.
constexpr char16_t kAutomationProxyStub[] = u"{00020424-0000-0000-C000-000000000046}";

// A key entered by the walk of a removal: the key itself once opened (null while unopened), and
// the name it has below its parent (none for the root).
struct EnteredKey {
  win::RegistryKey key;
  std::optional<std::u16string> name;
};

std::u16string failureText(std::u16string_view code, std::u16string_view keyName,
                           const Error& error) {
  return std::u16string(code) + std::u16string(keyName) + msg::registrationKeyFailure +
         error.message();
}

}  // namespace

std::u16string controlClassId(std::u16string_view environmentName) {
  return std::u16string(controlIds(environmentName).classId);
}

std::u16string controlInterfaceId(std::u16string_view environmentName) {
  return std::u16string(controlIds(environmentName).interfaceId);
}

std::u16string controlTypeLibId(std::u16string_view environmentName) {
  return std::u16string(controlIds(environmentName).typeLibId);
}

// Goes through the id look-up, so an unknown environment name leads to the release control's key.
std::u16string preApprovalPath(std::u16string_view environmentName) {
  return u"Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\PreApproved\\" +
         braced(controlClassId(environmentName));
}

// The three ids are looked up separately, so an unknown environment name is logged three times.
// Its program ids still contain the unknown name, while the class, interface and type library ids
// are those of the release.
RegistrationScript controlScript(std::u16string_view environmentName,
                                 std::optional<std::u16string_view> dllPath, bool withDllAppId) {
  const std::u16string q(environmentName);
  const std::u16string classId = braced(controlClassId(environmentName));
  const std::u16string interfaceId = braced(controlInterfaceId(environmentName));
  const std::u16string typeLibId = braced(controlTypeLibId(environmentName));
  // For "TEST" this is "quillavonpluginTEST.client", and the versioned form below adds ".1". The
  // unversioned key points to the versioned one through CurVer, and the class names both.
  const std::u16string progId = u"quillavonplugin" + q + u".client";
  const std::u16string versionedProgId = progId + u".1";
  const std::optional<std::u16string> dll = given(dllPath);

  // The type library id serves as application id too, so the same braced text names a key under
  // TypeLib and another under AppID.
  std::vector<TreeKey> appIds = {{typeLibId, kDelete, {{u"", u"activex"}}, {}}};
  if (withDllAppId) appIds.push_back({u"activex.DLL", kDelete, {{u"AppID", typeLibId}}, {}});

  // Containers shared with other software (Software\Classes, Interface, TypeLib, CLSID, AppID) end
  // with kKeep, and the product's own keys end with kDelete. A new key needs the same choice: with
  // kDelete on a container, a removal would try to delete it.
  return scriptOf(
      {u"Software\\Classes",
       kKeep,
       {},
       {
           {u"Interface",
            kKeep,
            {},
            {{interfaceId,
              kDelete,
              {{u"", u"Iclient"}},
              {
                  {u"ProxyStubClsid", kDelete, {{u"", kAutomationProxyStub}}, {}},
                  {u"ProxyStubClsid32", kDelete, {{u"", kAutomationProxyStub}}, {}},
                  {u"TypeLib", kDelete, {{u"", typeLibId}, {u"Version", u"1.0"}}, {}},
              }}}},
           {u"TypeLib",
            kKeep,
            {},
            {{typeLibId,
              kDelete,
              {},
              {{u"1.0",
                kDelete,
                {{u"", u"quillavonplugin" + q}},
                {
                    {u"0", kDelete, {}, {{u"win32", kDelete, {{u"", dll}}, {}}}},
                    {u"FLAGS", kDelete, {{u"", u"0"}}, {}},
                    {u"HELPDIR", kDelete, {{u"", u""}}, {}},
                }}}}}},
           {progId,
            kDelete,
            {{u"", u"client Object"}},
            {
                {u"CLSID", kDelete, {{u"", classId}}, {}},
                {u"CurVer", kDelete, {{u"", versionedProgId}}, {}},
            }},
           {versionedProgId,
            kDelete,
            {{u"", u"client Object"}},
            {{u"CLSID", kDelete, {{u"", classId}}, {}}}},
           {u"CLSID",
            kKeep,
            {},
            {{classId,
              kDelete,
              {{u"", u"client Object"}, {u"AppID", typeLibId}},
              {
                  {u"ProgID", kDelete, {{u"", versionedProgId}}, {}},
                  {u"Programmable", kDelete, {}, {}},
                  {u"TypeLib", kDelete, {{u"", typeLibId}}, {}},
                  {u"VersionIndependentProgID", kDelete, {{u"", progId}}, {}},
                  {u"InprocServer32", kDelete, {{u"", dll}, {u"ThreadingModel", u"apartment"}}, {}},
              }}}},
           {u"AppID", kKeep, {}, std::move(appIds)},
       }});
}

RegistrationScript mozillaPluginScript(std::u16string_view environmentName,
                                       std::optional<std::u16string_view> dllPath) {
  const std::u16string q(environmentName);
  // For "TEST" the plug-in key is "@quillavon.example/Quillavon Streaming
  // ServicesTEST,version=1.0". Its slash is part of the name, since only a backslash separates
  // registry levels.
  return scriptOf(
      {u"Software\\MozillaPlugins",
       kKeep,
       {},
       {{joined({u"@", kPluginVendorDomain, u"/Quillavon Streaming Services", q, u",version=1.0"}),
         kDelete,
         {{u"Path", given(dllPath)}},
         {{u"MimeTypes",
           kDelete,
           {},
           {{u"application/x-quillavonplugin" + q + u"-client", kDelete, {}, {}}}}}}}});
}

RegistrationScript urlProtocolScript(std::u16string_view environmentName,
                                     std::optional<std::u16string_view> command) {
  const std::u16string q(environmentName);
  // Windows takes a class for a URL protocol by the presence of the "URL Protocol" value, even
  // though its data is empty, and starts the command held by shell\open\command.
  return scriptOf(
      {u"Software\\Classes",
       kKeep,
       {},
       {{u"QUILLAVON" + q,
         kDelete,
         {{u"", u"URL:QUILLAVON" + q + u" Protocol"}, {u"URL Protocol", u""}},
         {
             {u"DefaultIcon", kDelete, {}, {}},
             {u"shell",
              kDelete,
              {},
              {{u"open", kDelete, {}, {{u"command", kDelete, {{u"", given(command)}}, {}}}}}},
         }}}});
}

// Keys are deleted by name through their opened parent, so a key without subkeys in the script is
// never opened itself. For Software\Classes > CLSID > {id} > ProgID, the first three are opened
// one after another, ProgID is deleted through {id}, then {id} through CLSID, and the two shared
// keys are only closed.
void removeRegistration(const RegistrationScript& script, const win::RegistryKey& root) {
  // `current` stands for the key named `pending`; it is opened only when a subkey of it has to
  // be reached, so that a missing key turns its subtree into log lines only.
  win::RegistryKey current(root.get());
  // None only while `current` is the root, which has no name to open or delete.
  std::optional<std::u16string> pending;
  std::vector<EnteredKey> stack;
  for (const ScriptEntry& entry : script) {
    switch (entry.step) {
      case ScriptStep::kOpen:
        // Entering a subkey is what forces the key around it open. The first open finds an empty
        // stack and the root already in `current`, so nothing is opened then.
        if (current.isNull() && !stack.empty()) {
          const win::RegistryKey& parent = stack.back().key;
          try {
            // A parent that failed to open takes the same path as a failed open, so the log shows
            // every level that could not be reached.
            if (parent.isNull()) throw win::windowsIoError(ERROR_INVALID_HANDLE);
            // If this raises, `current` stays null and the walk goes on with it, keeping the stack
            // in step with the script. The next subkey of the same key tries the open again.
            current = openKey(parent, pending, win::kKeyDelete);
          } catch (const IoError& error) {
            log(failureText(msg::registrationKeyNotOpened, pending.value_or(u""), error), kLogInfo,
                kTagRemoval);
          }
        }
        stack.push_back({std::move(current), std::move(pending)});
        // The new key starts unopened; only its name is known until one of its subkeys is entered.
        current = win::RegistryKey();
        pending = entry.name;
        break;
      case ScriptStep::kValue:
        break;
      case ScriptStep::kEndDelete:
      case ScriptStep::kEndKeep: {
        if (stack.empty()) return;  // more ends than opens: nothing is left to leave
        { win::RegistryKey left = std::move(current); }  // closed before it may be deleted
        // The name is saved before `pending` takes over the parent's name, because the deletion
        // below needs the child's name together with the parent's handle.
        std::u16string child = pending.value_or(u"");
        current = std::move(stack.back().key);
        pending = std::move(stack.back().name);
        stack.pop_back();
        // A null parent could not be opened, so there is no handle to delete through and the child
        // is passed over.
        if (entry.step == ScriptStep::kEndDelete && !current.isNull()) {
          try {
            deleteKey(current, child);
          } catch (const IoError& error) {
            log(failureText(msg::registrationKeyNotDeleted, child, error), kLogInfo, kTagRemoval);
          }
        }
        break;
      }
    }
  }
}

bool registrationIsMissing(const RegistrationScript& script, const win::RegistryKey& root) {
  // How each opened key ends, found first: a shared key only tells whether what it holds can be
  // there.
  std::vector<ScriptStep> endOf(script.size(), ScriptStep::kEndKeep);
  // Holds the indexes of opens still waiting for their end. In the Mozilla script the opens are
  // entries 0, 1, 3 and 4 and the ends 5 to 8, so entry 5 settles the open at 4 and entry 8 the
  // shared key at 0.
  std::vector<std::size_t> opened;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i].step == ScriptStep::kOpen) {
      opened.push_back(i);
    } else if (script[i].step != ScriptStep::kValue && !opened.empty()) {
      endOf[opened.back()] = script[i].step;
      opened.pop_back();
    }
  }
  struct Level {
    // The full path from the root, since each key is tested from there and no handle is held
    // between tests.
    std::u16string path;
    bool missing;
  };
  std::vector<Level> levels;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const ScriptEntry& entry = script[i];
    if (entry.step == ScriptStep::kValue) continue;
    if (entry.step != ScriptStep::kOpen) {
      if (!levels.empty()) levels.pop_back();
      continue;
    }
    const bool parentMissing = !levels.empty() && levels.back().missing;
    std::u16string path = levels.empty() ? entry.name : levels.back().path + u"\\" + entry.name;
    // Below a missing key nothing can exist, so the registry is not asked again: with {id} absent,
    // its subkeys cost no calls.
    const bool missing = parentMissing || keyIsMissing(root, path);
    // One key to be deleted is enough to make the removal worthwhile. An existing shared key
    // proves nothing, and the search goes on below it.
    if (!missing && endOf[i] == ScriptStep::kEndDelete) return false;
    levels.push_back({std::move(path), missing});
  }
  return true;
}

namespace {

// The check comes first because removeRegistration would log a line for each key it fails to open
// or delete, even when the integration was never installed.
void removeRegistrationThere(const RegistrationScript& script, const win::RegistryKey& root) {
  if (!registrationIsMissing(script, root)) removeRegistration(script, root);
}

}  // namespace

// Values are skipped by both walks, so no library path is needed. The "activex.DLL" entry is asked
// for so that it is removed too if it was registered.
void removeControl(std::u16string_view environmentName, const win::RegistryKey& root) {
  removeRegistrationThere(controlScript(environmentName, std::nullopt, true), root);
}

void removeUrlProtocol(const win::RegistryKey& root, std::u16string_view environmentName) {
  removeRegistrationThere(urlProtocolScript(environmentName, std::nullopt), root);
}

void removeMozillaPlugin(std::u16string_view environmentName,
                         const RemoveFileFunction& removeFile) {
  removeMozillaPlugin(environmentName, mozillaPluginFolder(), removeFile);
}

// The files are handed over whether or not the registry entry was found, so leftovers of a
// half-removed plug-in still go. An unknown folder ends the work after the registry part.
void removeMozillaPlugin(std::u16string_view environmentName,
                         const std::optional<win::FilePath>& pluginFolder,
                         const RemoveFileFunction& removeFile) {
  removeRegistrationThere(mozillaPluginScript(environmentName, std::nullopt), HKEY_CURRENT_USER);
  if (!pluginFolder) return;
  // For "TEST" the files are "npquillavonTEST.dll" and "npquillavonTEST.xpt".
  const std::u16string base = u"npquillavon" + std::u16string(environmentName);
  removeFile(win::FilePath(*pluginFolder, base + u".dll"));
  removeFile(win::FilePath(*pluginFolder, base + u".xpt"));
}

// Has no handler of its own, unlike the pre-approval functions, so a caller that must go on after
// a failure has to catch it.
void removeElevationPolicy(const win::RegistryKey& root) {
  deleteKey(root, std::u16string_view(kElevationPolicyPath));
}

void addPreApproval(std::u16string_view environmentName) {
  addPreApproval(environmentName, HKEY_LOCAL_MACHINE);
}

void addPreApproval(std::u16string_view environmentName, const win::RegistryKey& machineRoot) {
  try {
    // The key gets no values: its presence under the control's class id is the whole entry.
    win::RegistryKey key =
        createKey(machineRoot, preApprovalPath(environmentName), 0, win::kKeyCreateSubKey);
    closeKey(key);
  } catch (const IoError& error) {
    log(msg::preApprovalNotWritten + error.message(), kLogWarning, kTagIds);
  }
}

void removePreApproval(std::u16string_view environmentName) {
  // Kept in a variable because the failure record names the same path as the deletion.
  const std::u16string path = preApprovalPath(environmentName);
  try {
    win::deleteKey(HKEY_LOCAL_MACHINE, path);
  } catch (const IoError& error) {
    log(failureText(msg::preApprovalKeyNotDeleted, path, error), kLogInfo, kTagIds);
  }
}

std::optional<win::FilePath> mozillaPluginFolder() {
  // An unknown folder is passed on as none instead of an empty path, which would turn
  // "Mozilla\Plugins" into a path relative to the current folder.
  std::optional<std::u16string> appData = win::shellFolderPath(win::kFolderAppData);
  if (!appData) return std::nullopt;
  return win::FilePath(win::FilePath(*appData), u"Mozilla\\Plugins");
}

}  // namespace quil::footprint
