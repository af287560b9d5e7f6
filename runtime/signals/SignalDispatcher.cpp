/*
 * Reports a raised signal to an optional observer, then ends the process through Term.
 */
#include "runtime/signals/SignalDispatcher.h"

#include <atomic>

#include "runtime/bootstrap/Term.h"
#include "runtime/memory/gc/sections/GCSafe.h"

namespace qkrn::signals {

namespace {

constinit std::atomic<SignalDispatcher::Observer> observer{nullptr};

}  // namespace

void SignalDispatcher::raiseSignal(int number) noexcept {
  // The acquire load pairs with the release store in setObserver, so whatever was written before
  // installing the observer is visible to it here.
  if (Observer o = observer.load(std::memory_order_acquire); o != nullptr) o(number);
  bootstrap::Term::exitOnSignal();
}

void SignalDispatcher::raiseSignal_gc_aware(int number) noexcept {
  memory::gc::sections::runGCSafe([&] { raiseSignal(number); });
}

void SignalDispatcher::setObserver(Observer o) noexcept {
  observer.store(o, std::memory_order_release);
}

}  // namespace qkrn::signals
