// A module's once-only start-up that consists of running the start-ups of
// other modules in a fixed order, then, for a module that has state of its
// own, its own step; a module whose own state is one attribute kind names
// the kind's variable instead, and the chain takes a new kind into it once. The once flag is set
// only after every step has returned; a step that fails leaves the chain to run again from its
// first step next time. A chain entered again while it runs (a cycle of modules) returns at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qjit::fe {

struct InitStep {
  const char* module;
  void (*init)();
};

class InitChain {
 public:
  template <size_t N>
  constexpr InitChain(const char* name, const InitStep (&steps)[N],
                      void (*own)() = nullptr) noexcept
      : name_(name), steps_(steps, N), own_(own) {}
  template <size_t N>
  constexpr InitChain(const char* name, const InitStep (&steps)[N], int8_t* ownKind) noexcept
      : name_(name), steps_(steps, N), ownKind_(ownKind) {}
  InitChain(const InitChain&) = delete;
  InitChain& operator=(const InitChain&) = delete;

  void run();
  bool done() const noexcept { return done_; }
  const char* name() const noexcept { return name_; }
  std::span<const InitStep> steps() const noexcept { return steps_; }

 private:
  const char* name_;
  std::span<const InitStep> steps_;
  void (*own_)() = nullptr;
  int8_t* ownKind_ = nullptr;
  bool done_ = false;
  bool running_ = false;
};

}  // namespace qjit::fe
