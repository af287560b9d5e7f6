/*
 * Turns the throw requests of compiled code into a pending exception on the thread record. Most
 * entry bodies pass a fixed code and an optional message to StandardExceptions::throwCode, first
 * reducing a descriptor or object to its class name where one is given. The three VR_ThrowNew
 * bodies meet in throwNew, which builds an instance of a class chosen by the caller. The bodies
 * return nothing, so the outcome is read from the thread record, where a failed creation has left
 * its own exception instead. thrownObject differs: it hands its object back without making it
 * pending.
 */
#include "runtime/excepts/ThrowEntries.h"

#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/typedesc/MetaInfo.h"

namespace qkrn::excepts {

namespace {

using C = ExceptionCode;

}  // namespace

// Null is a valid answer, not an error: passed on as the message, it makes throwCode create the
// exception without one. An array descriptor, for example, gives an exception that names no class.
const char* ThrowEntries::className(const typedesc::TypeDesc* td) noexcept {
  if (td == nullptr || !td->isClassOrInterface()) return nullptr;
  return reinterpret_cast<const typedesc::ElemTypeDesc*>(td)->nameText();
}

const char* ThrowEntries::classNameOf(uint64_t object) noexcept {
  // Must come before the header is read, since a null reference has no header to take the
  // descriptor from.
  if (object == 0) return nullptr;
  return className(reinterpret_cast<const typedesc::TypeDesc*>(
      jobject::JavaObj::headerOfReference(object)->typeDesc));
}

void ThrowEntries::throwClassCastExceptionByObj(thread::ExecEnv* ee, uint64_t object) noexcept {
  StandardExceptions::throwCode(ee, C::ClassCastException, classNameOf(object));
}

// Ends with exactly one of these pending: the new object, the ClassCastException for a class that
// is no Throwable, or whatever allocation or the constructor raised.
void ThrowEntries::throwNew(thread::ExecEnv* ee, typedesc::ClassTypeDesc* td,
                            void (*constructor)() noexcept, uint64_t argument) noexcept {
  // Remembered so that an exception raised by the constructor can be told from one that was
  // pending on entry.
  const uint64_t before = StandardExceptions::pending(ee);
  const uint64_t object = memory::jalloc::Allocator::newInstance(ee, td);
  if (object == 0) return;
  // The test needs an instance, so it follows the allocation; it precedes the constructor so that
  // no constructor runs for an object that will not be thrown.
  if (!ExceptionClasses::isThrowable(object)) {
    ThrowEntries::throwClassCastExceptionByObj(ee, object);
    return;
  }
  thread::JavaCall::invoke(ee, constructor, object, argument);
  // A changed slot means the constructor raised an exception of its own; that one stays pending
  // and the half-built object is dropped.
  if (StandardExceptions::pending(ee) != before) return;
  StandardExceptions::raise(ee, object, nullptr);
}

// Leaves a valid Throwable untouched, whatever its class, and does not store its answer in the
// thread record. The caller must handle 0, which means that the replacement could not be created
// and another exception is pending.
uint64_t ThrowEntries::thrownObject(thread::ExecEnv* ee, uint64_t object) noexcept {
  if (object != 0 && ExceptionClasses::isThrowable(object)) return object;
  // Only null goes through vmException, so it may give the shared preallocated object when stack
  // traces are off; the ClassCastException is newly created each time because its message depends
  // on the object.
  const uint64_t exception = object == 0
                                 ? StandardExceptions::vmException(ee, C::NullPointerException)
                                 : StandardExceptions::newStandardException(
                                       ee, C::ClassCastException, classNameOf(object));
  return exception;
}

}  // namespace qkrn::excepts

using qkrn::excepts::ExceptionCode;
using qkrn::excepts::StandardExceptions;
using qkrn::excepts::ThrowEntries;

// The message goes on as it is; null or empty text gives an exception made by the no-argument
// constructor.
extern "C" void VR_ThrowAbstractMethodError_body(qkrn::thread::ExecEnv* ee,
                                                 const char* message) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::AbstractMethodError, message);
}

extern "C" void VR_ThrowAbstractMethodError0_body(qkrn::thread::ExecEnv* ee) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::AbstractMethodError);
}

extern "C" void VR_ThrowArrayIndexOutOfBoundsException_body(qkrn::thread::ExecEnv* ee) noexcept {
  // vmException only answers the object, so it has to be made pending here. With stack traces off
  // this may be the shared preallocated one, and no index is recorded in its message.
  const uint64_t exception =
      StandardExceptions::vmException(ee, ExceptionCode::ArrayIndexOutOfBoundsException);
  // On 0 the exception raised by the failed creation is already pending and must not be
  // overwritten with null.
  if (exception != 0) StandardExceptions::raise(ee, exception, nullptr);
}

extern "C" void VR_ThrowArrayStoreException_body(qkrn::thread::ExecEnv* ee) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::ArrayStoreException);
}

// The name itself becomes the exception's message, with no further text around it.
extern "C" void VR_ThrowClassCastExceptionByName_body(qkrn::thread::ExecEnv* ee,
                                                      const char* name) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::ClassCastException, name);
}

extern "C" void VR_ThrowClassCastExceptionByObj_body(qkrn::thread::ExecEnv* ee,
                                                     uint64_t object) noexcept {
  ThrowEntries::throwClassCastExceptionByObj(ee, object);
}

extern "C" void VRS_ThrowClassCastException_body(qkrn::thread::ExecEnv* ee,
                                                 const qkrn::typedesc::TypeDesc* td) noexcept {
  // The descriptor's class name is the whole message; a null descriptor or one that is neither
  // class nor interface gives no message.
  StandardExceptions::throwCode(ee, ExceptionCode::ClassCastException, ThrowEntries::className(td));
}

extern "C" void VR_ThrowClassCircularityError_body(qkrn::thread::ExecEnv* ee,
                                                   const char* message) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::ClassCircularityError, message);
}

extern "C" void VR_ThrowClassFormatError_body(qkrn::thread::ExecEnv* ee,
                                              const char* message) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::ClassFormatError, message);
}

extern "C" void VR_ThrowIllegalAccessError_body(qkrn::thread::ExecEnv* ee,
                                                const char* message) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::IllegalAccessError, message);
}

extern "C" void VR_ThrowIllegalAccessError0_body(qkrn::thread::ExecEnv* ee) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::IllegalAccessError);
}

extern "C" void StandardExceptions_throwIllegalMonitorStateException_body(
    qkrn::thread::ExecEnv* ee) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::IllegalMonitorStateException);
}

extern "C" void VR_ThrowIncompatibleClassChangeError_body(qkrn::thread::ExecEnv* ee,
                                                          const char* message) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::IncompatibleClassChangeError, message);
}

extern "C" void VR_ThrowIncompatibleClassChangeError0_body(qkrn::thread::ExecEnv* ee) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::IncompatibleClassChangeError);
}

extern "C" void VRS_ThrowInstantiationError_body(qkrn::thread::ExecEnv* ee,
                                                 const qkrn::typedesc::TypeDesc* td) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::InstantiationError, ThrowEntries::className(td));
}

extern "C" void VR_ThrowNegativeArraySizeException_body(qkrn::thread::ExecEnv* ee) noexcept {
  // Prefers the preallocated object, so that in the usual case nothing is allocated; it goes
  // through throwCode only before that object exists.
  StandardExceptions::throwNegativeArraySizeException(ee);
}

extern "C" void VR_ThrowNoClassDefFoundError_body(qkrn::thread::ExecEnv* ee,
                                                  const char* message) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::NoClassDefFoundError, message);
}

extern "C" void VR_ThrowNoSuchFieldError_body(qkrn::thread::ExecEnv* ee,
                                              const char* message) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::NoSuchFieldError, message);
}

extern "C" void VR_ThrowNoSuchMethodError_body(qkrn::thread::ExecEnv* ee,
                                               const char* message) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::NoSuchMethodError, message);
}

extern "C" void VR_ThrowUnsupportedClassVersionError_body(qkrn::thread::ExecEnv* ee,
                                                          const char* message) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::UnsupportedClassVersionError, message);
}

extern "C" void VR_ThrowVerifyError_body(qkrn::thread::ExecEnv* ee, const char* message) noexcept {
  StandardExceptions::throwCode(ee, ExceptionCode::VerifyError, message);
}

extern "C" void VR_ThrowNewThrowable1_body(qkrn::thread::ExecEnv* ee,
                                           qkrn::typedesc::ClassTypeDesc* td) noexcept {
  // Stays null when the class has no member information or declares no <init>()V; throwNew is
  // still called, so the class is checked and the object raised all the same.
  void (*constructor)() noexcept = nullptr;
  // Checked first because the search for a declared method depends on the class's member
  // information.
  if (td->metaInfo != 0) {
    // Only methods declared by the class itself count, as constructors are not inherited; a
    // negative index means that none was found.
    const int32_t i = qkrn::typedesc::Members::findDeclaredMethod(td, "<init>", "()V");
    if (i >= 0) {
      constructor =
          reinterpret_cast<void (*)() noexcept>(td->methodCodeAddress(static_cast<uint32_t>(i)));
    }
  }
  // The constructor takes no parameter, so the argument is just a filler.
  ThrowEntries::throwNew(ee, td, constructor, 0);
}

// The constructor comes from the compiled caller and is not looked up here, so it must belong to
// `td` and take the one String.
extern "C" void VR_ThrowNewThrowableByString1_body(qkrn::thread::ExecEnv* ee,
                                                   qkrn::typedesc::ClassTypeDesc* td,
                                                   void (*constructor)() noexcept,
                                                   uint64_t string) noexcept {
  ThrowEntries::throwNew(ee, td, constructor, string);
}

extern "C" void VR_ThrowNewThrowableByInt1_body(qkrn::thread::ExecEnv* ee,
                                                qkrn::typedesc::ClassTypeDesc* td,
                                                void (*constructor)() noexcept,
                                                int32_t value) noexcept {
  // The int travels sign-extended in its argument register.
  ThrowEntries::throwNew(ee, td, constructor, static_cast<uint64_t>(static_cast<int64_t>(value)));
}
