// Exception forwarding: a method that cannot handle a pending exception
// leaves its frame and returns to the landing pad that its caller's site
// table names for the call, instead of the ordinary return point.
//
// The machine-level entries (ExceptionHandling.S):
//   VR_ForwardException      jumped to with rsp = the frame base of the frame
//                            to leave; loads the x87 control word 0x023F,
//                            rewrites the frame's return address to the
//                            caller's landing pad (when the caller is
//                            compiled Java code) and leaves the frame.
//   ExceptionHandling_forwardException0 (ee rcx, frameBase rdx)
//                            the rewrite itself; keeps every general
//                            register and every xmm register.
//   ExceptionHandling_throw0 pushes a frame header of its own (a segment of
//                            no class) and forwards: called, from its
//                            caller's frame; jumped to, from the frame whose
//                            return address is on top of the stack.
//   VR_ThrowNullPointerException, VR_ThrowArithmeticException,
//   StandardExceptions_throwStackOverflowError,
//   StandardExceptions_throwOutOfMemoryError,
//   StandardExceptions_throwIllegalArgumentException,
//   StandardExceptions_throwInstantiationException,
//   StandardExceptions_throwWithMessage
//                            the same for the exceptions they name.
//   VR_BaselineCatch (table rcx, handler stack pointer rdx)
//                            the landing pad of a baseline-compiled method:
//                            enters the handler its exception table names
//                            or forwards (see BaselineExceptionTable.h).
//   VR_Throw (exception rcx) makes the exception pending (null: the
//                            NullPointerException; an object that is no
//                            Throwable: ClassCastException) and forwards it to the
//                            landing pad of its compiled caller's call, with
//                            every register as the caller left it.
#pragma once

#include <cstdint>

#include "runtime/excepts/FrameWalk.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::excepts {
struct BaselineExceptionTable;
}

namespace qkrn::thread {
struct ExecEnv;
}

extern "C" {
void VR_ForwardException() noexcept;
void VR_BaselineCatch() noexcept;
void ExceptionHandling_forwardException0() noexcept;
void ExceptionHandling_throw0() noexcept;
void VR_Throw() noexcept;
void VR_ThrowNullPointerException() noexcept;
void VR_ThrowArithmeticException() noexcept;
// Its source (System V): the ArithmeticException of a division by zero.
uint64_t ExceptionHandling_divisionByZero(qkrn::thread::ExecEnv* ee) noexcept;
// Register-preserving throw entries of the preallocated errors.
void StandardExceptions_throwStackOverflowError() noexcept;
void StandardExceptions_throwOutOfMemoryError() noexcept;
// Register-preserving throw entries of a new IllegalArgumentException and a
// new InstantiationException, and their source (System V): a new exception
// of the code's class, or the exception creating it raised.
void StandardExceptions_throwIllegalArgumentException() noexcept;
void StandardExceptions_throwInstantiationException() noexcept;
uint64_t ExceptionHandling_standardException(qkrn::thread::ExecEnv* ee, int32_t code) noexcept;
// Register-preserving throw entry of the definition error recorded for a
// class (type descriptor in rcx): its errorCode() and the message its
// errorMessageRef() names in the class's component. Its source (System V)
// answers the exception.
void StandardExceptions_throwWithMessage() noexcept;
uint64_t ExceptionHandling_definitionError(
    qkrn::thread::ExecEnv* ee, const qkrn::typedesc::ClassOrInterfTypeDesc* td) noexcept;
// Their sources (System V): the preallocated StackOverflowError, and the
// preallocated OutOfMemoryError (fatal "Not enough memory for JVM
// initialization" before it exists).
uint64_t ExceptionHandling_preallocatedStackOverflowError() noexcept;
uint64_t ExceptionHandling_preallocatedOutOfMemoryError() noexcept;
// The body of ExceptionHandling_forwardException0 (System V).
void ExceptionHandling_forwardBody(qkrn::jobject::ExecEnvLayout* ee,
                                   qkrn::excepts::FrameHeader* frame) noexcept;
// The NullPointerException of VR_ThrowNullPointerException and of a null
// read (System V): a new one with stack traces on, else the preallocated one.
uint64_t ExceptionHandling_nullArgument(qkrn::thread::ExecEnv* ee) noexcept;
// What VR_Throw throws for its argument (System V): the NullPointerException
// for null, ClassCastException for an object that is no Throwable, else the
// object.
uint64_t ExceptionHandling_thrownObject(qkrn::thread::ExecEnv* ee, uint64_t object) noexcept;
// The body of VR_BaselineCatch (System V): takes the pending exception and
// its site from the thread record and searches `table`; answers the handler
// to enter (the exception in context->exception), or 0 with the exception
// to forward pending again.
uint64_t VR_BaselineCatch_body(qkrn::thread::ExecEnv* ee,
                               const qkrn::excepts::BaselineExceptionTable* table,
                               uint64_t* context) noexcept;
}

namespace qkrn::excepts {

struct ExceptionHandling {
  // Rewrites the return address of the frame at `frame` to its caller's
  // landing pad for that call and records the call site as `exceptionIP`;
  // nothing changes when the caller is not compiled Java code. A call site
  // that no site of the caller covers is fatal.
  static void forwardException0(jobject::ExecEnvLayout* ee, FrameHeader* frame) noexcept {
    ExceptionHandling_forwardBody(ee, frame);
  }
};

}  // namespace qkrn::excepts
