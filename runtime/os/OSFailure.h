// Failed operating-system calls. A call the kernel cannot do without ends
// the process with "Unexpected OS failure: <call>: <strerror> (errno <n>)"
// at the module and line of the call. Calls of the POSIX thread family report
// the number they return, the others errno:
//
//   int rc = pthread_sigmask(SIG_BLOCK, &set, nullptr);
//   if (rc != 0) QKRN_OS_FAILURE(rc, "pthread_sigmask() failed");
//   if (sigaltstack(&stack, nullptr) != 0) QKRN_OS_FAILURE_ERRNO("sigaltstack() failed");
#pragma once

#include "runtime/errorhandling/ModulePath.h"
#include "runtime/os/OSErrorInfo.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::os {

struct OSFailure {
  [[noreturn]] static void report(int code, const char* callText, const char* module,
                                  int line) noexcept;
  [[noreturn]] static void reportErrno(const char* callText, const char* module, int line) noexcept;
  // Empties the buffer and fills it with the C library's text for the error
  // number held in info.
  static void describeErrno(const OSErrorInfo* info, util::BStringBuffer* text) noexcept;
  static void describeErrno_gc_aware(const OSErrorInfo* info, util::BStringBuffer* text) noexcept;
};

}  // namespace qkrn::os

#define QKRN_OS_FAILURE(code, callText) \
  ::qkrn::os::OSFailure::report(code, callText, QKRN_MODULE_PATH, __LINE__)
#define QKRN_OS_FAILURE_ERRNO(callText) \
  ::qkrn::os::OSFailure::reportErrno(callText, QKRN_MODULE_PATH, __LINE__)
