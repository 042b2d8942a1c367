#include "app/installation_scope.h"

#include "removal/pending_deletions.h"
#include "support/log_target.h"
#include "support/message_codes.h"

namespace quil::app {
namespace {

constexpr std::u16string_view kTag = u"pflw";

}  // namespace

void handOverDeferred(removal::DeferredDeletions& deferred, const std::vector<win::FilePath>& kept,
                      payload::InstallJournal* journal) {
  log(msg::handingOverForRestart, kLogInfo, kTag);
  removal::scheduleDeferred(deferred, kept, journal);
}

InstallationScope::~InstallationScope() {
  if (committed_) return;
  journal_.undo();
  try {
    handOverDeferred(deferred_);
  } catch (...) {
    // Only the failure that ended the installation is reported; the entries of the removal that
    // did not reach Windows are left, as after any refusal to schedule them.
  }
}

void InstallationScope::commit(const std::vector<win::FilePath>& folders) {
  std::vector<win::FilePath> kept = journal_.paths();
  kept.insert(kept.end(), folders.begin(), folders.end());
  handOverDeferred(deferred_, kept, &journal_);
  removal::withdrawPendingDeletions(kept, &journal_);
  journal_.commit();
  committed_ = true;
}

}  // namespace quil::app
