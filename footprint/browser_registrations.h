// The browser integrations of the product: the ActiveX control of Internet Explorer, the Mozilla
// plug-in, the URL protocol and the Internet Explorer entries. Other components write the
// registration trees; the installer describes each tree as a script and walks it to remove the
// tree again. The one entry it writes itself is the machine-wide pre-approval of the control.
// Every product-specific name ends with the environment name of the build.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/file_path.h"
#include "win/registry_key.h"

namespace quil::footprint {

// The ids of the control's COM class, interface and type library (the type library id is also
// the application id), without braces. Release ids for "" and for an unknown name; an unknown,
// non-empty name is logged at ERROR by each look-up.
std::u16string controlClassId(std::u16string_view environmentName);
std::u16string controlInterfaceId(std::u16string_view environmentName);
std::u16string controlTypeLibId(std::u16string_view environmentName);

// The Internet Explorer elevation-policy key of the product, below the installation root.
inline constexpr char16_t kElevationPolicyPath[] =
    u"Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy"
    u"\\{9E5C27B1-4A0D-4f3e-8B62-D17A05C94E38}";

// The key below HKEY_LOCAL_MACHINE that pre-approves the control for Internet Explorer.
std::u16string preApprovalPath(std::u16string_view environmentName);

// One step of a registration tree.
enum class ScriptStep {
  kOpen,       // enter the subkey `name` (may hold several levels separated by "\")
  kValue,      // a REG_SZ value `name` (empty: the default value) with `data`
  kEndDelete,  // leave the current key; a removal deletes it
  kEndKeep,    // leave the current key; a removal leaves it (a shared key)
};

struct ScriptEntry {
  ScriptStep step;
  std::u16string name;                 // key name for kOpen, value name for kValue
  std::optional<std::u16string> data;  // value data; none where the operand was not given
};

// A registry tree as a flat sequence of entries: each kOpen has one matching end, children come
// before their parent's end.
using RegistrationScript = std::vector<ScriptEntry>;

// The control's tree below a root ("Software\Classes\..."). `dllPath` none leaves the values
// that hold it without data.
RegistrationScript controlScript(std::u16string_view environmentName,
                                 std::optional<std::u16string_view> dllPath, bool withDllAppId);
// The Mozilla plug-in's tree below HKEY_CURRENT_USER ("Software\MozillaPlugins\...").
RegistrationScript mozillaPluginScript(std::u16string_view environmentName,
                                       std::optional<std::u16string_view> dllPath);
// The URL protocol's tree below a root ("Software\Classes\QUILLAVON...").
RegistrationScript urlProtocolScript(std::u16string_view environmentName,
                                     std::optional<std::u16string_view> command);

// Removes the tree of `script` below `root`, bottom-up, opening keys only with DELETE. Registry
// failures are logged and never raised; a key that still has subkeys the script does not list
// stays.
void removeRegistration(const RegistrationScript& script, const win::RegistryKey& root);

// True when nothing the script deletes is below `root`: the shared keys it keeps are opened, and
// each key it deletes whose shared parents exist, until one is found (few calls, no error and no
// record for what is not there). A key that cannot be opened for want of rights counts as there.
bool registrationIsMissing(const RegistrationScript& script, const win::RegistryKey& root);

// Removes the control's registration below `root`; nothing, and no record, when none is there.
void removeControl(std::u16string_view environmentName, const win::RegistryKey& root);

// Deletes one file of a removal run, logging it and scheduling what cannot go at once: the
// uninstallation passes `removal::removeFile` with its DeferredDeletions (a parameter, since
// the removal of installed files builds on this layer).
using RemoveFileFunction = std::function<void(const win::FilePath& file)>;

// The user's Mozilla plug-in folder ("Mozilla\Plugins" in the roaming Application Data); none
// when Windows cannot tell where that is.
std::optional<win::FilePath> mozillaPluginFolder();

// Removes the plug-in's registry entry below HKEY_CURRENT_USER (when it is there), then, when the
// plug-in folder is known, hands its ".dll" and then its ".xpt" file to `removeFile`.
void removeMozillaPlugin(std::u16string_view environmentName, const RemoveFileFunction& removeFile);
// The same with the plug-in folder given (none: no files are removed).
void removeMozillaPlugin(std::u16string_view environmentName,
                         const std::optional<win::FilePath>& pluginFolder,
                         const RemoveFileFunction& removeFile);

// Removes the URL protocol's registration below `root`; nothing, and no record, when none is
// there.
void removeUrlProtocol(const win::RegistryKey& root, std::u16string_view environmentName);

// Deletes the elevation-policy key below `root`; raises WindowsIoError (the caller logs it).
void removeElevationPolicy(const win::RegistryKey& root);

// Creates the pre-approval key below HKEY_LOCAL_MACHINE. A failure (typically access denied) is
// logged as a warning; the call returns normally.
void addPreApproval(std::u16string_view environmentName);
// The same below another root than HKEY_LOCAL_MACHINE.
void addPreApproval(std::u16string_view environmentName, const win::RegistryKey& machineRoot);

// Deletes the pre-approval key; a failure is logged and the call returns normally.
void removePreApproval(std::u16string_view environmentName);

}  // namespace quil::footprint
