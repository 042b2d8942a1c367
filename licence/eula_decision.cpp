#include "licence/eula_decision.h"

#include "support/log_target.h"
#include "support/message_codes.h"

namespace quil::licence {

namespace {

constexpr std::u16string_view kTag = u"peula";

void info(const std::u16string& message) { log(message, kLogInfo, kTag); }

std::u16string listText(const std::vector<PreAccEULA>& preAcceptances) {
  std::u16string text = u"[";
  for (const PreAccEULA& record : preAcceptances) {
    if (text.size() > 1) text += u", ";
    record.appendTo(text);
  }
  return text + u"]";
}

std::u16string idsText(const LicenceTable& licenceTable) {
  std::u16string text = u"[";
  for (const auto& entry : licenceTable) {
    if (text.size() > 1) text += u", ";
    text += entry.first;
  }
  return text + u"]";
}

EulaDecision defaultDecision(const payload::settings::EulaDialog& defaultLicence,
                             std::u16string_view method) {
  return EulaDecision{defaultLicence.licenceId, std::u16string(method), std::nullopt,
                      defaultLicence.licenceText};
}

}  // namespace

std::u16string EulaDecision::toString() const { return PreAccEULA(id, method, url).toString(); }

EarlyDecision decideEarly(const LicenceSwitches& switches, bool silent,
                          const std::vector<PreAccEULA>& preAcceptances,
                          const LicenceTable& licenceTable,
                          const payload::settings::EulaDialog& defaultLicence) {
  info(msg::licencePreAcceptances + listText(preAcceptances) + msg::knownLicenceIds +
       idsText(licenceTable));
  for (const PreAccEULA& record : preAcceptances) {
    auto licence = licenceTable.find(record.id());
    if (licence == licenceTable.end()) continue;
    EulaDecision decision{record.id(), record.method(), record.url(), licence->second};
    info(msg::licenceDecision + decision.toString());
    return EarlyDecision{std::move(decision), false};
  }
  if (switches.acceptEulaAlways) {
    EulaDecision decision = defaultDecision(defaultLicence, kMethodAlways);
    info(msg::licenceAcceptedAlways + decision.toString());
    return EarlyDecision{std::move(decision), false};
  }
  info(msg::noLicenceAcceptanceKnown + listText(preAcceptances) + msg::knownLicenceIds +
       idsText(licenceTable));
  if (silent) {
    info(msg::silentRunWithoutAcceptanceEnds);
    return EarlyDecision{std::nullopt, true};
  }
  return EarlyDecision{};
}

std::optional<EulaDecision> confirmByDialog(
    const payload::settings::EulaDialog& defaultLicence,
    const std::function<bool(const payload::settings::EulaDialog&)>& runDialog) {
  info(msg::showingLicenceDialog + defaultLicence.licenceId);
  if (!runDialog(defaultLicence)) {
    info(msg::licenceDialogDeclined + defaultLicence.licenceId);
    return std::nullopt;
  }
  EulaDecision decision = defaultDecision(defaultLicence, kMethodWindow);
  info(msg::licenceAcceptedInDialog + decision.toString());
  return decision;
}

void recordAcceptance(const EulaDecision& decision, XmlElement& registryRecord) {
  registryRecord.setAttribute(u"EulaAccepted", u"true");
  registryRecord.setAttribute(u"EulaId", decision.id);
  registryRecord.setAttribute(u"EulaMethod", decision.method);
  if (decision.url) {
    registryRecord.setAttribute(u"EulaFromUrl", *decision.url);
  } else {
    // The record may already hold a URL from an earlier acceptance, which would otherwise stay
    // beside the new id and method.
    registryRecord.removeAttribute(u"EulaFromUrl");
  }
}

}  // namespace quil::licence
