#include "support/log_target.h"

#include <atomic>

namespace quil {
namespace {
std::atomic<LogTarget*> gTarget{nullptr};
}  // namespace

LogTarget* logTarget() { return gTarget.load(std::memory_order_acquire); }
void setLogTarget(LogTarget* target) { gTarget.store(target, std::memory_order_release); }

void check(bool condition, const LogValue& message) {
  if (!condition) logError(message, u"{%]TMD", u"{%]eN+");
}

void failCheckNotNull(std::u16string_view message) {
  AssertionError error{std::u16string(message)};
  logError(error, u"{%]TMD", u"{%]eN+");
  throw error;
}

}  // namespace quil
