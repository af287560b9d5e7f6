// Raising the standard exceptions from runtime code: the exception object is
// stored in the thread record's pending-exception slot and the caller
// returns 0; compiled code forwards it after the call.
//
// Until exception dispatch and the class library exist, the objects are the
// ones registered here (start-up preallocates OutOfMemoryError), and the
// last message is kept for tests.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct StandardExceptions {
  // Makes the preallocated OutOfMemoryError pending on the thread; before it
  // exists, the fatal "Not enough memory for JVM initialization".
  static void throwOutOfMemoryError(void* ee) noexcept;
  // Makes an exception with a message pending (the message is kept for tests).
  static void raise(void* ee, uint64_t exceptionRef, const char* message) noexcept;
  static uint64_t pending(void* ee) noexcept;
  static void clearPending(void* ee) noexcept;

  static constinit inline uint64_t preallocatedOutOfMemoryError = 0;
  static constinit inline const char* lastMessage = nullptr;
};

}  // namespace qkrn::excepts
