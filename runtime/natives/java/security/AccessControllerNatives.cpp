/*
 * Runs privileged actions and captures the protection domains on the calling thread's stack. The
 * doPrivileged variants differ only in interface name and context; runPrivileged does the work,
 * keeping a PrivilegedFrame pushed while the action runs. getStackAccessControlContext meets that
 * frame when it walks the stack, takes the caller's type and the context from it and goes no
 * further. The pushed frame is thus the link between the two halves, and push and pop have to stay
 * paired around the call.
 */
#include "runtime/natives/java/security/AccessControllerNatives.h"

#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/LibraryObjects.h"
#include "runtime/excepts/CallStackWalker.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/stacktrace/CallStackUtils.h"
#include "runtime/jni/MemberLookup.h"
#include "runtime/jni/calls/JNIMetaCall.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/lang/ThreadObjects.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::natives::security {

namespace {

using excepts::CallStackEntry;
using excepts::CallStackWalker;
using excepts::ExceptionCode;
using excepts::StandardExceptions;
using excepts::stacktrace::CallStackUtils;

bool isInstanceOfCode(uint64_t object, ExceptionCode code) noexcept {
  return excepts::ExceptionClasses::isInstanceOf(object, static_cast<int32_t>(code));
}

// The pending exception of `run`, wrapped in a PrivilegedActionException
// when it is a checked one.
void wrapChecked(thread::ExecEnv* env) noexcept {
  const uint64_t thrown = env->exceptionObj;
  // Only checked exceptions go on: an IOException is wrapped, while an IllegalStateException (a
  // RuntimeException) and an OutOfMemoryError (no Exception at all) stay pending as they are.
  if (!isInstanceOfCode(thrown, ExceptionCode::Exception) ||
      isInstanceOfCode(thrown, ExceptionCode::RuntimeException)) {
    return;
  }
  // The slot is cleared before more code runs, because the check after the constructor call reads
  // the same slot and would take the old exception for a failure of the constructor. `thrown`
  // keeps the reference meanwhile.
  env->exceptionObj = 0;
  typedesc::ClassTypeDesc* wrapper =
      classload::LibraryObjects::bootClass(env, "java.security.PrivilegedActionException");
  if (wrapper == nullptr) return;
  auto* constructor = reinterpret_cast<thread::JavaCall::Method>(
      classload::LibraryObjects::findMethod(wrapper, "<init>", "(Ljava/lang/Exception;)V"));
  const uint64_t object = memory::jalloc::Allocator::newInstance(env, wrapper);
  if (object == 0) return;
  // newInstance only allocates, so the constructor has to be called here; it receives the original
  // exception, which the wrapper then carries.
  thread::JavaCall::invoke(env, constructor, object, thrown);
  // If the constructor itself throws, its exception stays pending and the unfinished wrapper is
  // dropped.
  if (env->exceptionObj != 0) return;
  StandardExceptions::raise(env, object, nullptr);
}

uint64_t runPrivileged(thread::ExecEnv* env, uint64_t action, uint64_t context,
                       const char* interfaceName) noexcept {
  if (action == 0) {
    StandardExceptions::throwCode(env, ExceptionCode::NullPointerException);
    return 0;
  }
  const uint64_t iface = classload::ClassLoading::loadClass(env, 0, interfaceName);
  if (iface == 0) return 0;
  // `run` is looked up on the interface, not on the action's class; the VIRTUAL call below then
  // selects the action's own implementation.
  jni::JNIMethodDesc* run =
      jni::MemberLookup::getMethodID(env, typedesc::classobj::ClassObject::fromReference(iface),
                                     "run", "()Ljava/lang/Object;", false);
  if (run == nullptr) return 0;
  // Depth 0 is the doPrivileged native's own frame, 1 its caller.
  typedesc::TypeDesc* caller = CallStackUtils::getCallerClassTD(env, 1);
  // The record lives in this C++ frame while the thread refers to it, so no return may be placed
  // between the push and the pop.
  jobject::PrivilegedFrame record{jobject::Ref(context).bodyAddress(),
                                  reinterpret_cast<uint64_t>(caller), nullptr};
  env->pushPrivilegedFrame(&record);
  uint64_t result = 0;
  jni::JNIMetaCall::call0(&result, env, run, jni::CallKind::VIRTUAL, action, jni::ArgsKind::JVALUES,
                          nullptr, nullptr);
  // An exception from `run` is left in env and the call returns normally, so the pop is reached
  // either way. It comes before wrapChecked so that the Java constructor called there runs outside
  // the privileged frame.
  env->popPrivilegedFrame(&record);
  if (env->exceptionObj != 0) {
    wrapChecked(env);
    return 0;
  }
  return result;
}

uint64_t protectionDomainOf(const typedesc::TypeDesc* td) noexcept {
  const uint64_t cls = CallStackUtils::classObjectOf(td);
  // Types without a class object, like classes without a domain (those of the boot loader, as a
  // rule), answer 0 and add nothing to the walk.
  if (cls == 0) return 0;
  return typedesc::classobj::ClassObject::getProtectionDomain(
      typedesc::classobj::ClassObject::fromReference(cls));
}

// One pass over the shown frames: the domains (stored when `out` is given),
// their count, and what the first privileged frame says.
struct DomainWalk {
  // With `privileged` set, a privilegedContext of 0 means that the action was started without a
  // context; with it unset, the walk met no privileged frame.
  int32_t count = 0;
  bool privileged = false;
  uint64_t privilegedContext = 0;

  void run(thread::ExecEnv* env, uint64_t* out) noexcept {
    CallStackWalker walker;
    CallStackWalker::init(env, CallStackWalker::SKIP_REFLECTIVE | CallStackWalker::SKIP_RUNTIME,
                          &walker);
    CallStackEntry entry;
    uint64_t last = 0;
    while (walker.next(&entry)) {
      const typedesc::TypeDesc* type = entry.type;
      if (entry.privilegedFrame != nullptr) {
        // The recorded caller stands in for the frame's own type, so the domain counted here is
        // that of the code which called doPrivileged.
        type = reinterpret_cast<const typedesc::TypeDesc*>(entry.privilegedFrame->callerType);
        privileged = true;
        privilegedContext = entry.privilegedFrame->contextReference();
      }
      const uint64_t domain = protectionDomainOf(type);
      // Only neighbouring repeats are merged: domains A, A, B, A give A, B, A and a count of 3.
      // `last` is unchanged by frames without a domain, so A, none, A gives a single A.
      if (domain != 0 && domain != last) {
        // The filling pass does no bounds check; the array has to hold as many entries as the
        // counting pass found.
        if (out != nullptr) out[count] = domain;
        ++count;
        last = domain;
      }
      // The break follows the counting, so the privileged caller's domain is included and older
      // frames are not. With an action in domain A, its caller in B and older frames in C, the
      // result is A, B.
      if (entry.privilegedFrame != nullptr) break;
    }
  }
};

}  // namespace

uint64_t AccessControllerNatives::getInheritedAccessControlContext(thread::ExecEnv* env) noexcept {
  return lang::ThreadObjects::getInheritedAccessControlContext(env->getThreadObject());
}

uint64_t AccessControllerNatives::doPrivileged(thread::ExecEnv* env, uint64_t action) noexcept {
  // Context 0 still pushes a privileged frame; it ends the stack walk in the same way but supplies
  // no further context.
  return runPrivileged(env, action, 0, "java.security.PrivilegedAction");
}

uint64_t AccessControllerNatives::doPrivilegedWithContext(thread::ExecEnv* env, uint64_t action,
                                                          uint64_t context) noexcept {
  return runPrivileged(env, action, context, "java.security.PrivilegedAction");
}

uint64_t AccessControllerNatives::doPrivilegedException(thread::ExecEnv* env,
                                                        uint64_t action) noexcept {
  return runPrivileged(env, action, 0, "java.security.PrivilegedExceptionAction");
}

uint64_t AccessControllerNatives::doPrivilegedExceptionWithContext(thread::ExecEnv* env,
                                                                   uint64_t action,
                                                                   uint64_t context) noexcept {
  return runPrivileged(env, action, context, "java.security.PrivilegedExceptionAction");
}

uint64_t AccessControllerNatives::getStackAccessControlContext(thread::ExecEnv* env) noexcept {
  // Two walks of the thread's own stack: the first counts, the second fills.
  DomainWalk counted;
  counted.run(env, nullptr);
  // Null tells the class library that only system code runs up to a privileged frame without a
  // context. With no domains and no privileged frame an object is still made, with isPrivileged
  // false, so that the two cases can be told apart.
  if (counted.count == 0 && counted.privileged && counted.privilegedContext == 0) return 0;
  typedesc::ClassTypeDesc* contextClass =
      classload::LibraryObjects::bootClass(env, "java.security.AccessControlContext");
  if (contextClass == nullptr) return 0;
  // Without domains the field gets null, not an empty array.
  uint64_t domains = 0;
  if (counted.count > 0) {
    typedesc::ClassTypeDesc* domainClass =
        classload::LibraryObjects::bootClass(env, "java.security.ProtectionDomain");
    if (domainClass == nullptr) return 0;
    domains = memory::jalloc::Allocator::newArray(env, domainClass->asTypeDesc(), counted.count);
    if (domains == 0) return 0;
    // Both passes see the same Java frames, because the thread walks its own stack and those below
    // this native cannot return in between. That is why the count fits the second walk.
    DomainWalk filled;
    filled.run(env, reinterpret_cast<uint64_t*>(
                        static_cast<jobject::JavaArray*>(
                            static_cast<void*>(jobject::JavaObj::fromReference(domains)))
                            ->firstElement()));
  }
  const uint64_t context = memory::jalloc::Allocator::newInstance(env, contextClass);
  if (context == 0) return 0;
  // No constructor runs on the new context, so its state is written straight into the fields.
  const int32_t domainsAt = classload::LibraryObjects::instanceFieldOffset(
      contextClass, "context", "[Ljava/security/ProtectionDomain;");
  const int32_t privilegedAt =
      classload::LibraryObjects::instanceFieldOffset(contextClass, "isPrivileged", "Z");
  const int32_t privilegedContextAt = classload::LibraryObjects::instanceFieldOffset(
      contextClass, "privilegedContext", "Ljava/security/AccessControlContext;");
  // All three offsets are checked before the first write, since a negative one would put the store
  // outside the field area.
  if (domainsAt < 0 || privilegedAt < 0 || privilegedContextAt < 0) {
    StandardExceptions::throwCode(env, ExceptionCode::InternalError,
                                  "java.security.AccessControlContext lacks its kernel fields");
    return 0;
  }
  *classload::LibraryObjects::field<uint64_t>(context, domainsAt) = domains;
  *classload::LibraryObjects::field<uint8_t>(context, privilegedAt) = counted.privileged ? 1 : 0;
  *classload::LibraryObjects::field<uint64_t>(context, privilegedContextAt) =
      counted.privilegedContext;
  return context;
}

}  // namespace qkrn::natives::security
