// The C++ bodies of the throw entries that compiled code calls through
// generated RTCALL thunks (RuntimeEntries.def): each creates its exception
// and leaves it pending (an exception raised while creating takes its
// place), and the thunk, which keeps every register but the result, forwards
// it to the landing pad of the compiled call. Message arguments are
// NUL-terminated modified-UTF-8 byte strings; a type descriptor or an object
// stands for its class name.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::excepts {

struct ThrowEntries {
  // The name Class.getName gives for a class or interface descriptor; null
  // for other kinds, whose names are not built by the kernel yet.
  static const char* className(const typedesc::TypeDesc* td) noexcept;
  // The same for an object's class.
  static const char* classNameOf(uint64_t object) noexcept;
  // Makes ClassCastException(the object's class name) pending.
  static void throwClassCastExceptionByObj(thread::ExecEnv* ee, uint64_t object) noexcept;
  // Allocates an instance of `td`, runs the constructor on it with the
  // argument (rdx) and makes it pending; an instance that is no Throwable
  // gives ClassCastException(its class name) instead.
  static void throwNew(thread::ExecEnv* ee, typedesc::ClassTypeDesc* td,
                       void (*constructor)() noexcept, uint64_t argument) noexcept;
  // The object to throw for VR_Throw's argument: the NullPointerException
  // for null, a ClassCastException for an object that is no Throwable (0
  // when creating either failed; its exception is then pending), else the
  // object.
  static uint64_t thrownObject(thread::ExecEnv* ee, uint64_t object) noexcept;
};

}  // namespace qkrn::excepts

extern "C" {
void VR_ThrowAbstractMethodError_body(qkrn::thread::ExecEnv* ee, const char* message) noexcept;
void VR_ThrowAbstractMethodError0_body(qkrn::thread::ExecEnv* ee) noexcept;
void VR_ThrowArrayIndexOutOfBoundsException_body(qkrn::thread::ExecEnv* ee) noexcept;
void VR_ThrowArrayStoreException_body(qkrn::thread::ExecEnv* ee) noexcept;
void VR_ThrowClassCastExceptionByName_body(qkrn::thread::ExecEnv* ee, const char* name) noexcept;
void VR_ThrowClassCastExceptionByObj_body(qkrn::thread::ExecEnv* ee, uint64_t object) noexcept;
void VRS_ThrowClassCastException_body(qkrn::thread::ExecEnv* ee,
                                      const qkrn::typedesc::TypeDesc* td) noexcept;
void VR_ThrowClassCircularityError_body(qkrn::thread::ExecEnv* ee, const char* message) noexcept;
void VR_ThrowClassFormatError_body(qkrn::thread::ExecEnv* ee, const char* message) noexcept;
void VR_ThrowIllegalAccessError_body(qkrn::thread::ExecEnv* ee, const char* message) noexcept;
void VR_ThrowIllegalAccessError0_body(qkrn::thread::ExecEnv* ee) noexcept;
void StandardExceptions_throwIllegalMonitorStateException_body(qkrn::thread::ExecEnv* ee) noexcept;
void VR_ThrowIncompatibleClassChangeError_body(qkrn::thread::ExecEnv* ee,
                                               const char* message) noexcept;
void VR_ThrowIncompatibleClassChangeError0_body(qkrn::thread::ExecEnv* ee) noexcept;
void VRS_ThrowInstantiationError_body(qkrn::thread::ExecEnv* ee,
                                      const qkrn::typedesc::TypeDesc* td) noexcept;
void VR_ThrowNegativeArraySizeException_body(qkrn::thread::ExecEnv* ee) noexcept;
void VR_ThrowNoClassDefFoundError_body(qkrn::thread::ExecEnv* ee, const char* message) noexcept;
void VR_ThrowNoSuchFieldError_body(qkrn::thread::ExecEnv* ee, const char* message) noexcept;
void VR_ThrowNoSuchMethodError_body(qkrn::thread::ExecEnv* ee, const char* message) noexcept;
void VR_ThrowUnsupportedClassVersionError_body(qkrn::thread::ExecEnv* ee,
                                               const char* message) noexcept;
void VR_ThrowVerifyError_body(qkrn::thread::ExecEnv* ee, const char* message) noexcept;
// ThrowPatterns: an instance of `td` built by its declared <init>()V (a
// class without one, or without member information, is thrown without
// running a constructor), or by the constructor compiled code passes, with a
// String or an int argument; an instance of a class that is no Throwable is
// not thrown: ClassCastException naming its class is.
void VR_ThrowNewThrowable1_body(qkrn::thread::ExecEnv* ee,
                                qkrn::typedesc::ClassTypeDesc* td) noexcept;
void VR_ThrowNewThrowableByString1_body(qkrn::thread::ExecEnv* ee,
                                        qkrn::typedesc::ClassTypeDesc* td,
                                        void (*constructor)() noexcept, uint64_t string) noexcept;
void VR_ThrowNewThrowableByInt1_body(qkrn::thread::ExecEnv* ee, qkrn::typedesc::ClassTypeDesc* td,
                                     void (*constructor)() noexcept, int32_t value) noexcept;
}
