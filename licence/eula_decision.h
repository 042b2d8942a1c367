// Which licence the user has accepted, and how: decided before anything on the machine is
// changed, from the pre-acceptances, the "accepteulaalways" switch or the licence dialog, and
// stored with the product record of an installation.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "licence/licence_switches.h"
#include "licence/pre_acc_eula.h"
#include "payload/settings/settings_content.h"
#include "support/log_target.h"
#include "support/xml_element.h"

namespace quil::licence {

struct EulaDecision {
  std::u16string id;      // a key of the licence table
  std::u16string method;  // one of the kMethod... texts
  std::optional<std::u16string> url;
  std::u16string text;  // the accepted licence, RTF

  // The id, method and url as a PreAccEULA writes them (the text is left out).
  std::u16string toString() const;
};

// The outcome of `decideEarly`.
struct EarlyDecision {
  std::optional<EulaDecision> decision;  // none: not decided yet
  // A silent run without any acceptance: the run ends with exit code 3020 (no licence
  // acceptance) before anything is changed.
  bool noAcceptance = false;
};

using LicenceTable = std::map<std::u16string, std::u16string>;  // licence id to RTF text

// The first pre-acceptance whose id the licence table carries (unknown ids are passed over),
// else the default licence with "installeralways" when that switch is given, else nothing; in
// a `silent` run nothing means `noAcceptance`.
EarlyDecision decideEarly(const LicenceSwitches& switches, bool silent,
                          const std::vector<PreAccEULA>& preAcceptances,
                          const LicenceTable& licenceTable,
                          const payload::settings::EulaDialog& defaultLicence);

// Runs the licence dialog with the default licence (`runDialog` returns true when the user
// accepted). None when the user declined or closed it: the run ends with exit code 3020.
std::optional<EulaDecision> confirmByDialog(
    const payload::settings::EulaDialog& defaultLicence,
    const std::function<bool(const payload::settings::EulaDialog&)>& runDialog);

// Sets "EulaAccepted" "true", "EulaId", "EulaMethod" and, only when the decision has a page,
// "EulaFromUrl" on the product record, in that order; a stale "EulaFromUrl" is removed.
void recordAcceptance(const EulaDecision& decision, XmlElement& registryRecord);

}  // namespace quil::licence
