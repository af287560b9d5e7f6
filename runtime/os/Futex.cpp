/*
 * Wraps the process-private futex calls; the kernel compares the word with expected as part of
 * going to sleep, so a change made just before the sleep is noticed instead of slept through.
 */
#include "runtime/os/Futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/os/OSFailure.h"

namespace qkrn::os::Futex {

void wait(std::uint32_t* word, std::uint32_t expected, const char* module, int line) noexcept {
  if (::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0) != 0 &&
      errno != EAGAIN && errno != EINTR) {
    OSFailure::reportErrno("futex() failed", module, line);
  }
}

int wake(std::uint32_t* word, int count) noexcept {
  const long woken = ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
  return woken < 0 ? 0 : static_cast<int>(woken);
}

}  // namespace qkrn::os::Futex
