// A name of this product that carries the environment name of the build (empty for the release
// build; "INT", "TEST", ... for internal builds), appended without separator, so that builds of
// different environments live side by side.
#pragma once

#include <string>
#include <string_view>

namespace quil::payload::settings {

// "QuillavonClient" + environment name + ".exe": the launcher of the environment that a removal
// deletes by its name, and by which a folder is known to hold an installation.
inline std::u16string environmentLauncherName(std::u16string_view environmentName) {
  return u"QuillavonClient" + std::u16string(environmentName) + u".exe";
}

}  // namespace quil::payload::settings
