// TEMPORARY SEAM until the signal dispatcher lands: every raised Java signal
// takes the default action: termination with exit status 3.
// Tests may observe each raise (number and calling thread) first.
#pragma once

#include "runtime/bootstrap/Term.h"

namespace qkrn::signals {

struct SignalDispatcher {
  static constexpr int kDefaultActionExitStatus = bootstrap::kSignalExitStatus;

  using Observer = void (*)(int number) noexcept;

  // Delivers a Java signal number: for now always the default action.
  static void raiseSignal(int number) noexcept;
  static void raiseSignal_gc_aware(int number) noexcept;

  // Tests only: called with the number before the action is taken.
  static void setObserver(Observer observer) noexcept;
};

}  // namespace qkrn::signals
