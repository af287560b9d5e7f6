#include "runtime/classload/ClassLinking.h"

#include <cstdio>
#include <cstring>

#include "runtime/classload/KernelLockObject.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/os/Event.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/thread/sync/WaitNotify.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::classload {

using excepts::StandardExceptions;
using thread::ExecEnv;
using thread::sync::Synchronization;
using thread::sync::WaitNotify;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::TypeDesc;
namespace mods = typedesc::mods;

namespace {

constexpr uint32_t kInitFailed = 0x8000000;

uint64_t* typesTableOf(ClassOrInterfTypeDesc* td) noexcept {
  return reinterpret_cast<uint64_t*>(td->typesTable);
}

// Entry `index` of the class's types table; an absent entry is resolved
// through its absent descriptor without writing the result back.
TypeDesc* typeEntry(ClassOrInterfTypeDesc* td, uint16_t index) noexcept {
  uint64_t* table = typesTableOf(td);
  TypeDesc* t = typedesc::TypesTable::typeAtNoResolve(table, index);
  if (t == nullptr || !t->isAbsent()) return t;
  auto* services = typedesc::ClassLoadingServices::current;
  if (services == nullptr || services->resolveAbsent == nullptr) return nullptr;
  return services->resolveAbsent(reinterpret_cast<typedesc::AbsentTypeDesc*>(t));
}

// Whether `sub` is assignable to the class `super` (the supertypes of the
// link-time checks that are not interfaces): the class display, and
// java.lang.Object for everything.
bool isSubclass(TypeDesc* sub, TypeDesc* super) noexcept {
  if (sub == super) return true;
  auto* superClass = reinterpret_cast<ClassTypeDesc*>(super);
  if (!super->isClass()) return false;
  if (superClass->level == 0) return true;
  if (!sub->isClass()) return false;
  return reinterpret_cast<ClassTypeDesc*>(sub)->hasSuperclass(superClass);
}

// The record of the last raise (StandardExceptions::lastMessage) keeps the
// address of the message it was given: a copy of a recorded error's message
// stays here, on the raising thread, until its next recorded error.
thread_local char raisedErrorText[512];

// Raises the error the class carries: the compiler's for a class it refused
// (ClassFormatError, NoClassDefFoundError, VerifyError and the others), or
// the VerifyError of a failed link-time check, with its message read from
// the class's component.
void throwRecordedError(ExecEnv* ee, ClassOrInterfTypeDesc* td) noexcept {
  util::BStringBuffer text;
  text.appendStringRef(reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc),
                       td->errorMessageRef());
  StandardExceptions::throwCode(ee, static_cast<excepts::ExceptionCode>(td->errorCode()),
                                text.chars());
  if (StandardExceptions::lastMessage == text.chars()) {
    std::snprintf(raisedErrorText, sizeof raisedErrorText, "%s", text.chars());
    StandardExceptions::lastMessage = raisedErrorText;
  }
  text.free();
}

// Holds the class object's monitor; the pending exception, if any, is kept
// aside while it is taken and left.
class ClassMonitor {
 public:
  ClassMonitor(ExecEnv* ee, uint64_t ref) noexcept : ee_(ee), ref_(ref) { enter(); }
  ~ClassMonitor() { leave(); }
  void enter() noexcept {
    if (held_) return;
    PendingAside aside(ee_);
    held_ = Synchronization::enter(ee_, ref_);
  }
  void leave() noexcept {
    if (!held_) return;
    PendingAside aside(ee_);
    Synchronization::exit(ee_, ref_);
    held_ = false;
  }
  // Waits for a notification without being interruptible: an interrupt that
  // arrives meanwhile is kept and given back by restoreInterrupt.
  void waitUninterruptibly() noexcept {
    WaitNotify::wait(ee_, ref_, 0, true);
    if (__atomic_exchange_n(&ee_->interrupted, uint8_t{0}, __ATOMIC_ACQ_REL) != 0) {
      interrupted_ = true;
      os::Event::reset(ee_->interruptEvent);
    }
  }
  void restoreInterrupt() noexcept {
    if (!interrupted_) return;
    __atomic_store_n(&ee_->interrupted, uint8_t{1}, __ATOMIC_RELEASE);
    os::Event::set(ee_->interruptEvent);
    interrupted_ = false;
  }

 private:
  ExecEnv* ee_;
  uint64_t ref_;
  bool held_ = false;
  bool interrupted_ = false;
};

// Whether the pending exception is a java.lang.Error: by its class's
// superclass chain, or, for the exceptions' stand-in objects that have no
// class yet, by the raised class name.
bool pendingIsError(ExecEnv* ee) noexcept {
  const uint64_t ref = ee->exceptionObj;
  auto* td = ref == StandardExceptions::placeholder()
                 ? nullptr
                 : reinterpret_cast<TypeDesc*>(jobject::JavaObj::headerOfReference(ref)->typeDesc);
  if (td != nullptr && td->isClass()) {
    for (auto* c = reinterpret_cast<ClassTypeDesc*>(td); c != nullptr;
         c = ClassLinking::superclassOf(c)) {
      if (std::strcmp(c->nameText(), "java.lang.Error") == 0) return true;
      if (c->level == 0) break;
    }
    return false;
  }
  const char* name = StandardExceptions::lastClassName;
  if (name == nullptr) return false;
  const size_t n = std::strlen(name);
  return n >= 5 && std::strcmp(name + n - 5, "Error") == 0;
}

}  // namespace

// ---- ClassLinking ----

ClassTypeDesc* ClassLinking::superclassOf(ClassOrInterfTypeDesc* td) noexcept {
  if (!td->asTypeDesc()->isClass()) return nullptr;
  auto* c = reinterpret_cast<ClassTypeDesc*>(td);
  return c->superclass(typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object));
}

uint32_t ClassLinking::directSuperInterfaceCount(const ClassOrInterfTypeDesc* td) noexcept {
  const auto* meta = typedesc::Members::metaOf(td);
  return meta == nullptr ? 0 : meta->directSuperInterfsNum;
}

ClassOrInterfTypeDesc* ClassLinking::directSuperInterface(ClassOrInterfTypeDesc* td,
                                                          uint32_t i) noexcept {
  const auto* meta = typedesc::Members::metaOf(td);
  const uint8_t* array = typedesc::RelOffset16::target(meta, meta->directSuperInterfs);
  if (array == nullptr) return nullptr;
  uint16_t index;
  std::memcpy(&index, array + 2 * i, sizeof index);
  return reinterpret_cast<ClassOrInterfTypeDesc*>(typeEntry(td, index));
}

bool ClassLinking::checkImports(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td,
                                const LinkCheck* record) noexcept {
  TypeDesc* super = typeEntry(td, record->supertypeIndex);
  if (super == nullptr) return false;
  if (super->isInterface()) return true;
  TypeDesc* sub = typeEntry(td, record->subtypeIndex);
  if (sub == nullptr) {
    // The value's class cannot be loaded (our library may lack a class the
    // code names only where it never runs): no object of it can reach the
    // code the check guards, and code that makes one meets the missing class.
    StandardExceptions::clearPending(ee);
    return true;
  }
  if (isSubclass(sub, super)) return true;
  // The check's message is a reference of the class's own component, as the
  // compiler's recorded errors are.
  td->setVerifyError(record->message);
  throwRecordedError(ee, td);
  return false;
}

bool ClassLinking::link(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td) noexcept {
  if (td->hasModifier(mods::VERIFIED)) return true;
  if (td->hasModifier(mods::VERIFY_ERROR)) {
    throwRecordedError(ee, td);
    return false;
  }
  if (ClassTypeDesc* super = superclassOf(td)) {
    if (!link(ee, super)) return false;
  }
  for (uint32_t i = 0; i < directSuperInterfaceCount(td); ++i) {
    ClassOrInterfTypeDesc* s = directSuperInterface(td, i);
    if (s == nullptr || !link(ee, s)) return false;
  }
  if (td->verifyChecks != 0) {
    const auto* record =
        reinterpret_cast<const LinkCheck*>(reinterpret_cast<const char*>(td) + td->verifyChecks);
    for (; record->subtypeIndex != 0; ++record) {
      if (!checkImports(ee, td, record)) return false;
    }
  }
  td->setVerified();
  return true;
}

bool ClassLinking::ensureLinked(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td) noexcept {
  return td->hasModifier(mods::VERIFIED) || link(ee, td);
}

// ---- ClassInitialization ----

void ClassInitialization::markFailed(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td) noexcept {
  auto* self = ee;
  ClassMonitor monitor(self, td->classObject);
  td->setModifier(kInitFailed);
  td->initAndErrorData.clinitEE = 0;
  WaitNotify::notify(self, td->classObject, true);
}

// Initialises the superinterfaces of `td` that declare default methods, each
// interface's own superinterfaces before it, in the order of the interface
// lists. A failure leaves the failed interface marked and the caller (the
// class being initialised) to mark itself: the interfaces passed through
// ran no initialiser of their own and stay usable.
bool ClassInitialization::initDefaultSuperinterfaces(thread::ExecEnv* ee,
                                                     ClassOrInterfTypeDesc* td) noexcept {
  for (uint32_t i = 0; i < ClassLinking::directSuperInterfaceCount(td); ++i) {
    ClassOrInterfTypeDesc* s = ClassLinking::directSuperInterface(td, i);
    if (s == nullptr) return false;
    if (s->hasModifier(mods::SUPERINTERFS_HAVE_DEFAULTS) && !initDefaultSuperinterfaces(ee, s)) {
      return false;
    }
    if (s->hasModifier(mods::HAS_DEFAULTS) && s->initialized == 0 && !initClass(ee, s)) {
      return false;
    }
  }
  return true;
}

bool ClassInitialization::initClass(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td) noexcept {
  auto* self = ee;
  if (!td->isPrepared()) {
    QKRN_RUNTIME_ERROR("Trying to initialize %s before preparation", td->nameText());
  }
  if (!td->hasModifier(mods::VERIFIED) && !ClassLinking::link(ee, td)) return false;
  {
    ClassMonitor monitor(self, td->classObject);
    while (td->initAndErrorData.clinitEE != 0) {
      if (td->initAndErrorData.clinitEE == reinterpret_cast<uint64_t>(self)) {
        monitor.restoreInterrupt();
        return true;  // a recursive request of the initialising thread
      }
      monitor.waitUninterruptibly();
    }
    monitor.restoreInterrupt();
    if (td->initialized != 0) return true;
    if (td->hasModifier(kInitFailed)) {
      StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoClassDefFoundError,
                                    td->nameText());
      return false;
    }
    td->initAndErrorData.clinitEE = reinterpret_cast<uint64_t>(self);
  }
  if (ClassTypeDesc* super = ClassLinking::superclassOf(td)) {
    if (super->initialized == 0 && !initClass(ee, super)) {
      markFailed(ee, td);
      return false;
    }
  }
  // Superinterfaces with default methods go first for a class only: an
  // interface's initialisation leaves its superinterfaces alone, as a
  // class's leaves its interfaces without default methods.
  if (!td->asTypeDesc()->isInterface() && td->hasModifier(mods::SUPERINTERFS_HAVE_DEFAULTS) &&
      !initDefaultSuperinterfaces(ee, td)) {
    markFailed(ee, td);
    return false;
  }
  if (td->initAndErrorData.clinit != 0) {
    thread::JavaCall::invoke(
        self, reinterpret_cast<thread::JavaCall::Method>(td->initAndErrorData.clinit));
    if (self->exceptionObj != 0) {
      const bool isError = pendingIsError(self);
      markFailed(ee, td);
      if (!isError) {
        // The initialiser's exception becomes the error's cause.
        const uint64_t thrown = self->exceptionObj;
        StandardExceptions::clearPending(ee);
        StandardExceptions::throwWithCause(ee, excepts::ExceptionCode::ExceptionInInitializerError,
                                           thrown);
      }
      return false;
    }
  }
  ClassMonitor monitor(self, td->classObject);
  td->initialized = 1;
  td->initAndErrorData.clinitEE = 0;
  if (td->asTypeDesc()->isClass()) reinterpret_cast<ClassTypeDesc*>(td)->setObjTypeInfoBit0();
  WaitNotify::notify(self, td->classObject, true);
  return true;
}

bool ClassInitialization::ensureInitialized(thread::ExecEnv* ee,
                                            ClassOrInterfTypeDesc* td) noexcept {
  return td->initialized != 0 || initClass(ee, td);
}

}  // namespace qkrn::classload

void Q2J_INIT_CLASS(qkrn::thread::ExecEnv* ee, qkrn::typedesc::ClassOrInterfTypeDesc* td) noexcept {
  qkrn::classload::ClassInitialization::initClass(ee, td);
}

void VRS_Activate_body(qkrn::thread::ExecEnv* ee, qkrn::typedesc::ClassOrInterfTypeDesc* td,
                       int32_t /*activationCode*/) noexcept {
  qkrn::classload::ClassLinking::ensureLinked(ee, td);
  qkrn::memory::gc::GCPoints::poll(ee);
}
