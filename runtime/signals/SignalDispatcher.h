// TEMPORARY SEAM until the signal dispatcher lands: every raised Java signal
// takes the default action, which ends the process with exit status 3.
// Tests may observe each raise (number and calling thread) first.
#pragma once

namespace qkrn::signals {

struct SignalDispatcher {
  static constexpr int kDefaultActionExitStatus = 3;

  using Observer = void (*)(int number) noexcept;

  // Delivers a Java signal number: for now always the default action.
  static void raiseSignal(int number) noexcept;
  static void raiseSignal_gc_aware(int number) noexcept;

  // Tests only: called with the number before the action is taken.
  static void setObserver(Observer observer) noexcept;
};

}  // namespace qkrn::signals
