/*
 * Tests whether enough stack remains for a call into Java code and, if not, makes the preallocated
 * StackOverflowError pending, so that reporting the failure allocates no new object.
 */
#include "runtime/excepts/StackOverflowHandling.h"

#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/thread/JavaCall.h"

namespace qkrn::excepts {

// 0x2000 + 0xC00 is 8192 + 3072 = 11264 bytes.
static_assert(StackOverflowHandling::CALL_RESERVE == 11264);

bool StackOverflowHandling::checkStackAt(jobject::ExecEnvLayout* ee,
                                         uint64_t frameAddress) noexcept {
  // Compared without wrapping: a frame within the reserve of address 0 fails.
  if (thread::JavaCall::stackAllows(ee, frameAddress, CALL_RESERVE)) return true;
  throwStackOverflowError(ee);
  return false;
}

void StackOverflowHandling::throwStackOverflowError(jobject::ExecEnvLayout* ee) noexcept {
  ee->exceptionObj = PreallocatedExceptions::stackOverflowError();
}

}  // namespace qkrn::excepts
