/*
 * Keeps one process-wide pointer to the hook table in force, starting at built-in defaults so that
 * a lookup works before any install.
 */
#include "runtime/errorhandling/report/FatalErrorHooks.h"

#include <atomic>
#include <cstdlib>

namespace qkrn::errorhandling::report {

namespace {

void exitAtOnce() noexcept {
  std::_Exit(FatalErrorHooks::kDefaultExitStatus);
}
void leaveTheUnit() noexcept {}
const char* noMessage() noexcept {
  return nullptr;
}
bool noDirectory() noexcept {
  return false;
}

constexpr FatalErrorHooks kDefaults = {exitAtOnce, leaveTheUnit, noMessage, noDirectory};

constinit std::atomic<const FatalErrorHooks*> installed{&kDefaults};

}  // namespace

const FatalErrorHooks& FatalErrorHooks::current() noexcept {
  return *installed.load(std::memory_order_acquire);
}

// The release store pairs with the acquire load in current(). Just the pointer is kept, so the
// table must outlive its use.
void FatalErrorHooks::install(const FatalErrorHooks* hooks) noexcept {
  installed.store(hooks != nullptr ? hooks : &kDefaults, std::memory_order_release);
}

}  // namespace qkrn::errorhandling::report
