// Raising the standard exceptions from runtime code: the exception object is
// stored in the thread record's pending-exception slot and the caller
// returns 0; compiled code forwards it after the call.
//
// Until exception dispatch and the class library exist, the objects are the
// ones registered here (start-up preallocates OutOfMemoryError); an
// exception of a class with no registered object gets a shared permanent
// placeholder. The class name and message of the last raise are kept for
// tests.
#pragma once

#include <cstdint>

namespace qkrn::excepts {

struct StandardExceptions {
  // Makes the preallocated OutOfMemoryError pending on the thread; before it
  // exists, the fatal "Not enough memory for JVM initialization".
  static void throwOutOfMemoryError(void* ee) noexcept;
  static void throwNegativeArraySizeException(void* ee) noexcept;
  // Makes an exception of a class pending, with a message.
  static void raiseNamed(void* ee, const char* className, const char* message) noexcept;
  // Makes an exception object pending (the message is kept for tests).
  static void raise(void* ee, uint64_t exceptionRef, const char* message) noexcept;
  static uint64_t pending(void* ee) noexcept;
  static void clearPending(void* ee) noexcept;
  // The reference that stands for an exception of a class with no object.
  static uint64_t placeholder() noexcept;

  static constinit inline uint64_t preallocatedOutOfMemoryError = 0;
  static constinit inline const char* lastMessage = nullptr;
  static constinit inline const char* lastClassName = nullptr;
};

}  // namespace qkrn::excepts
