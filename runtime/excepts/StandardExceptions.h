// The virtual machine's own exceptions: an ExceptionCode names the class,
// `create` makes the instance (its constructor run through JavaCall), and the
// raise operations make it pending in the thread record's exceptionObj, which
// the caller's thunk or entry then forwards (compiled code) or the runtime
// caller tests and returns 0.
//
// Creation can itself raise (out of memory while allocating); the pending
// exception then takes the place of the one being created, and the answer
// is 0.
//
// The by-name raise (`raiseNamed`) serves the classes the runtime raises
// that have no code (java.io.FileNotFoundException): once start-up has
// installed `namedExceptionFactory`, an instance of the class library's
// class; before that (or when the class cannot be had) a shared permanent
// placeholder, with the class name and message of the last raise kept,
// which the core-class bootstrap reports ("Core class X cannot be
// compiled: ..."). A name that has a code is raised through `throwCode`.
#pragma once

#include <cstdint>
#include <source_location>

#include "runtime/excepts/ExceptionCode.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::excepts {

struct StandardExceptions {
  // ---- Creation ----
  // A new instance of the code's class through its no-argument constructor
  // (SyncFailedException, which has none, gets the empty String as its
  // message). Code 21 (abstract) and codes outside 0-49 are fatal, and so
  // is a creation before start-up has bound the code's class (during the
  // core-class bootstrap, before Throwable): the message names the class
  // and the asker (`asker`, the caller's place by default).
  static uint64_t create(thread::ExecEnv* ee, ExceptionCode code,
                         std::source_location asker = std::source_location::current()) noexcept;
  // With a message String; a null or empty message falls back to `create`.
  // ThreadDeath with a message is fatal.
  static uint64_t createWithMessage(
      thread::ExecEnv* ee, ExceptionCode code, uint64_t message,
      std::source_location asker = std::source_location::current()) noexcept;
  // With a NUL-terminated modified-UTF-8 message (null or empty: `create`).
  static uint64_t newStandardException(
      thread::ExecEnv* ee, ExceptionCode code, const char* message,
      std::source_location asker = std::source_location::current()) noexcept;
  // Whether an instance of the code's class, with a message, can be made on
  // the thread now: its class and String are bound and the record holds
  // objects. `throwCode` raises the placeholder where it cannot.
  static bool canCreate(thread::ExecEnv* ee, ExceptionCode code) noexcept;

  // ---- Raising ----
  // Creates the exception (with the message, when given) and makes it
  // pending; a failed creation leaves its own exception pending instead. On
  // a record that cannot hold objects (never set up as a thread's: the
  // scratch record of a native thread running a kernel callback, which only
  // tells failure), and before start-up has bound the code's class (the
  // core-class bootstrap), the by-name placeholder is pending instead, its
  // class name and a copy of its message kept in lastClassName and
  // lastMessage.
  static void throwCode(thread::ExecEnv* ee, ExceptionCode code,
                        const char* message = nullptr) noexcept;
  // Makes the code's exception pending with `cause` (a reference, not null)
  // as the cause its getCause answers: through the class's (Throwable)
  // constructor when it has one (ExceptionInInitializerError keeps it as
  // its `exception`), else made without arguments with the cause stored.
  // A failed creation leaves its own exception pending instead.
  static void throwWithCause(thread::ExecEnv* ee, ExceptionCode code, uint64_t cause) noexcept;
  // For runtime code that holds no Java frame: creates the exception and
  // makes it pending unless another exception already is, which then stays
  // (the placeholder where `throwCode` raises it).
  static void raiseFromRuntime(thread::ExecEnv* ee, ExceptionCode code) noexcept;
  // The NullPointerException or ArrayIndexOutOfBoundsException the virtual
  // machine raises: a new one when stack traces are on, else the shared
  // preallocated one (not pending; 0 with the creation's exception pending
  // when creation failed).
  static uint64_t vmException(
      thread::ExecEnv* ee, ExceptionCode code,
      std::source_location asker = std::source_location::current()) noexcept;

  // Makes the preallocated OutOfMemoryError pending on the thread; before it
  // exists, the fatal "Not enough memory for JVM initialization".
  static void throwOutOfMemoryError(thread::ExecEnv* ee) noexcept;
  // The preallocated NegativeArraySizeException; before the preallocated
  // exceptions exist, the by-name raise.
  static void throwNegativeArraySizeException(thread::ExecEnv* ee) noexcept;
  // Makes an exception of a class pending, with a message, by name: a real
  // object through `throwCode` when the class has a code, else one made by
  // the factory, else the placeholder (see above).
  static void raiseNamed(thread::ExecEnv* ee, const char* className, const char* message) noexcept;
  // Makes an instance of the named (dotted) class with the message; 0 when
  // it cannot (whatever it raised is discarded by the caller).
  using NamedExceptionFactory = uint64_t (*)(thread::ExecEnv* ee, const char* className,
                                             const char* message) noexcept;
  static constinit inline NamedExceptionFactory namedExceptionFactory = nullptr;
  // Makes an exception object pending (the message is kept for tests).
  static void raise(thread::ExecEnv* ee, uint64_t exceptionRef, const char* message) noexcept;
  static uint64_t pending(thread::ExecEnv* ee) noexcept;
  static void clearPending(thread::ExecEnv* ee) noexcept;
  // The reference that stands for an exception raised by name.
  static uint64_t placeholder() noexcept;

  // The preallocated OutOfMemoryError (PreallocatedExceptions::init makes
  // it; allocation tests set a stand-in).
  static constinit inline uint64_t preallocatedOutOfMemoryError = 0;
  static constinit inline const char* lastMessage = nullptr;
  static constinit inline const char* lastClassName = nullptr;
};

}  // namespace qkrn::excepts
