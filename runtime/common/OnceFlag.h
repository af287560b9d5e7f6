// A guard that runs a piece of work once per process and keeps its boolean
// result: {u32 spin lock word; u8 done; u8 result}. The first caller that
// finds the work not done and wins the lock word runs it; callers that lose
// sleep 10 ms between tries; every later caller takes the stored result.
// Constant-initialised, so it guards work that runs before constructors.
#pragma once

#include <cstdint>

namespace qkrn::common {

struct OnceFlag {
  std::uint32_t lock = 0;
  std::uint8_t done = 0;
  std::uint8_t result = 0;

  using Work = bool (*)(void* context) noexcept;

  // Runs work(context) unless it has run; returns its result either way.
  bool run(Work work, void* context) noexcept;

  // The same for a callable returning bool.
  template <typename F>
  bool run(F&& f) noexcept {
    return run([](void* c) noexcept { return (*static_cast<F*>(c))(); }, &f);
  }

  bool isDone() const noexcept;
};
static_assert(sizeof(OnceFlag) == 8);

}  // namespace qkrn::common
