// A module's once-only start-up that consists of running the start-ups of
// other modules in a fixed order. The once flag is set only after every step
// has returned; a step that fails leaves the chain to run again from its
// first step next time. A chain entered again while it runs (a cycle of
// modules) returns at once.
//
// A step may name a module that has no start-up yet: such a step is a named
// seam, skipped until its module binds its initialisation there.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace qjit::fe {

struct InitStep {
  const char* module;
  void (*init)();  // none while the module is not built
};

class InitChain {
 public:
  template <size_t N>
  constexpr InitChain(const char* name, const InitStep (&steps)[N]) noexcept
      : name_(name), steps_(steps, N) {}
  InitChain(const InitChain&) = delete;
  InitChain& operator=(const InitChain&) = delete;

  void run();
  bool done() const noexcept { return done_; }
  const char* name() const noexcept { return name_; }
  std::span<const InitStep> steps() const noexcept { return steps_; }
  // The modules of the chain that have no start-up yet, in chain order.
  std::vector<const char*> pendingModules() const;

 private:
  const char* name_;
  std::span<const InitStep> steps_;
  bool done_ = false;
  bool running_ = false;
};

}  // namespace qjit::fe
