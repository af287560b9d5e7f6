// The optional out-parameter through which non-fatal operations of the
// operating-system layer hand the error number of a failed call back to
// their caller; operations take a pointer that may be null.
#pragma once

#include <cerrno>
#include <cstdint>

namespace qkrn::os {

struct OSErrorInfo {
  std::int32_t code = 0;

  // Values of the class library's IOStatus.
  static constexpr std::int32_t kUnavailable = -2;
  static constexpr std::int32_t kInterrupted = -3;
  static constexpr std::int32_t kThrown = -5;

  void init() noexcept { code = 0; }
  std::int32_t get() const noexcept { return code; }
  // Stores the code when info is not null.
  static void set(OSErrorInfo* info, std::int32_t value) noexcept {
    if (info != nullptr) info->code = value;
  }
  bool isOutOfMemory() const noexcept { return code == ENOMEM; }
  std::int32_t toIOStatus() const noexcept {
    if (code == EAGAIN) return kUnavailable;
    if (code == EINTR) return kInterrupted;
    return kThrown;
  }
};

static_assert(sizeof(OSErrorInfo) == 4);

// Code that may run in the middle of another operation (diagnostic output
// from a thread in any state) keeps errno unchanged for the interrupted code.
struct OSErrno {
  static std::int32_t save() noexcept { return errno; }
  static void restore(std::int32_t saved) noexcept { errno = saved; }
  static void clear() noexcept { errno = 0; }
};

}  // namespace qkrn::os
