#include "app/installation_flow.h"

#include "support/errors.h"

namespace quil {

std::uint32_t runInstallationFlow(const SwitchMap&, const RunMode&, RunContext&) {
  throw IllegalStateError(u"This build has no installation steps");
}

}  // namespace quil
