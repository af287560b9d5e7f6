#include "runtime/classload/resolve/AbsentTypes.h"

#include <cstdio>
#include <cstring>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassLoadingErrors.h"
#include "runtime/classload/resolve/BCInstrResolver.h"
#include "runtime/classload/resolve/Resolver.h"
#include "runtime/common/AtomicOps.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/ExceptionCode.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::classload::resolve {

using excepts::ExceptionClasses;
using excepts::ExceptionCode;
using excepts::StandardExceptions;
using typedesc::AbsentTypeDesc;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::TypeDesc;
using typedesc::classobj::ClassObject;

namespace {

// The class name of the pending exception, or null.
const char* pendingClassName(thread::ExecEnv* ee) noexcept {
  const uint64_t pending = StandardExceptions::pending(ee);
  if (pending == 0) return nullptr;
  if (pending == StandardExceptions::placeholder()) return StandardExceptions::lastClassName;
  typedesc::ClassTypeDesc* cls = typechecks::TypeChecks::classOf(pending);
  return cls != nullptr ? cls->nameText() : nullptr;
}

// The LinkageError classes a failed resolution records (the codes from
// LinkageError to VerifyError): the class's lasting name, else null. A
// replay makes a new error of the recorded class with the absent class's
// name as message and the first error as cause.
const char* linkageErrorRecord(const char* className) noexcept {
  if (className == nullptr) return nullptr;
  const int32_t code = ExceptionClasses::codeOf(className);
  if (code < static_cast<int32_t>(ExceptionCode::LinkageError) ||
      code > static_cast<int32_t>(ExceptionCode::VerifyError)) {
    return nullptr;
  }
  return ExceptionClasses::lookup(code)->name;
}

// What `loadingError` points at: the first error (a root of the collector
// for the life of the process, 0 when it was raised without an object) and
// its class's name. Recorded once per descriptor and never freed: a failed
// descriptor stays failed.
struct LoadingErrorRecord {
  uint64_t error;
  const char* className;
};

const LoadingErrorRecord* loadingErrorOf(const AbsentTypeDesc* atd) noexcept {
  return reinterpret_cast<const LoadingErrorRecord*>(
      __atomic_load_n(&atd->loadingError, __ATOMIC_ACQUIRE));
}

// Records the pending error when its class is a LinkageError: the first
// record of the descriptor stays, a later one is dropped.
void recordLoadingError(thread::ExecEnv* ee, AbsentTypeDesc* atd) noexcept {
  const char* className = linkageErrorRecord(pendingClassName(ee));
  if (className == nullptr) return;
  const uint64_t pending = StandardExceptions::pending(ee);
  auto* record = static_cast<LoadingErrorRecord*>(
      memory::rtalloc::RuntimeAllocator::checkedInstance.allocate(sizeof(LoadingErrorRecord)));
  if (record == nullptr) return;  // unrecorded: the next use resolves again
  record->error = pending != StandardExceptions::placeholder() ? pending : 0;
  record->className = className;
  uint64_t expected = 0;
  if (!__atomic_compare_exchange_n(&atd->loadingError, &expected,
                                   reinterpret_cast<uint64_t>(record), false, __ATOMIC_ACQ_REL,
                                   __ATOMIC_ACQUIRE)) {
    memory::rtalloc::RuntimeAllocator::checkedInstance.release(record);
    return;
  }
  common::AtomicOps::fence();
  // The error stays pending on this thread until the slot is a root, so the
  // collector keeps it throughout.
  if (record->error != 0) {
    jobject::strings::DirectGlobalReferenceManager::add_gc_aware(&record->error);
  }
}

// Fails again with a fresh error of the recorded class naming the absent
// class, whose cause is the first error.
void replayLoadingError(thread::ExecEnv* ee, const AbsentTypeDesc* atd,
                        const LoadingErrorRecord* record) noexcept {
  util::BStringBuffer name;
  AbsentTypes::appendName(atd, &name);
  const int32_t code = excepts::ExceptionClasses::codeOf(record->className);
  if (record->error == 0 || code < 0) {
    ClassLoadingErrors::raise(ee, record->className, name.chars());
  } else if (const uint64_t error = StandardExceptions::newStandardException(
                 ee, static_cast<excepts::ExceptionCode>(code), name.chars())) {
    memory::heapword::fieldU64(error, excepts::ExceptionClasses::CAUSE_OFFSET) = record->error;
    ClassLoadingErrors::raiseObject(ee, record->className, error, name.chars());
  }
  name.free();
}

// Publishes one 8-byte cell: readers see the old or the new value, and a
// full fence makes the store visible to other processors before going on.
void publish(void* cell, uint64_t value) noexcept {
  __atomic_store_n(static_cast<uint64_t*>(cell), value, __ATOMIC_RELEASE);
  common::AtomicOps::fence();
}

const typedesc::AbsentTypeMetaInfo* metaOf(const AbsentTypeDesc* atd) noexcept {
  return reinterpret_cast<const typedesc::AbsentTypeMetaInfo*>(atd->metaInfo);
}

const bincomps::ComponentDescriptor* componentOf(const AbsentTypeDesc* atd) noexcept {
  const auto* user = reinterpret_cast<const ClassOrInterfTypeDesc*>(atd->currentClass);
  return reinterpret_cast<const bincomps::ComponentDescriptor*>(user->compDesc);
}

// Entry i of a member array of the absent-type metadata.
const uint8_t* memberArray(const AbsentTypeDesc* atd, uint16_t offset) noexcept {
  return typedesc::RelOffset16::target(metaOf(atd), static_cast<int16_t>(offset));
}

uint32_t memberRef(const AbsentTypeDesc* atd, uint16_t offset, uint32_t i) noexcept {
  uint32_t ref = 0;
  if (const uint8_t* a = memberArray(atd, offset)) std::memcpy(&ref, a + 4 * uint64_t{i}, 4);
  return ref;
}

uint8_t memberTag(const AbsentTypeDesc* atd, uint32_t i) noexcept {
  const uint8_t* a = memberArray(atd, metaOf(atd)->memberTags);
  return a != nullptr ? a[i] : 0xff;
}

bool isInitialized(const ClassOrInterfTypeDesc* td) noexcept {
  return __atomic_load_n(&td->initialized, __ATOMIC_ACQUIRE) != 0;
}

// Usage-list recording has no implementation in this system: the calls are
// kept so that the flags follow the same rules.
bool usageListOn() noexcept {
  const AbsentTypesSettings* s = AbsentTypesSettings::current;
  return s != nullptr && s->usageList != nullptr && s->usageList[0] != '\0';
}

// The types table's absent part holds both absent classes and arrays of
// them (an array named only in a signature, a field type or a handler):
// each is resolved by its own tag.
TypeDesc* resolveHook(AbsentTypeDesc* atd) noexcept {
  return AbsentTypes::resolveType(thread::ExecEnv::current(), reinterpret_cast<TypeDesc*>(atd));
}

}  // namespace

void AbsentTypes::appendName(const AbsentTypeDesc* atd, util::BStringBuffer* out) noexcept {
  out->appendStringRef(componentOf(atd), atd->name);
}

ClassOrInterfTypeDesc* AbsentTypes::usingClass(const AbsentTypeDesc* atd) noexcept {
  const auto* current = reinterpret_cast<const ClassOrInterfTypeDesc*>(atd->currentClass);
  TypeDesc* t = typedesc::TypesTable::typeAtNoResolve(
      reinterpret_cast<uint64_t*>(current->typesTable), atd->fromClass);
  return t != nullptr && t->isClassOrInterface() ? reinterpret_cast<ClassOrInterfTypeDesc*>(t)
                                                 : nullptr;
}

const char* AbsentTypes::loadingErrorClass(const AbsentTypeDesc* atd) noexcept {
  const LoadingErrorRecord* record = loadingErrorOf(atd);
  return record != nullptr ? record->className : nullptr;
}

uint64_t AbsentTypes::loadingError(const AbsentTypeDesc* atd) noexcept {
  const LoadingErrorRecord* record = loadingErrorOf(atd);
  return record != nullptr ? record->error : 0;
}

// Not inlined into its callers: its name buffer lives only while it runs.
[[gnu::noinline]] TypeDesc* AbsentTypes::resolve(thread::ExecEnv* ee,
                                                 AbsentTypeDesc* atd) noexcept {
  util::BStringBuffer name;
  appendName(atd, &name);
  ClassOrInterfTypeDesc* user = usingClass(atd);
  uint64_t loader = 0;
  if (user != nullptr && user->classObject != 0) {
    loader = ClassObject::getClassLoader(ClassObject::fromReference(user->classObject));
  }
  TypeDesc* td = nullptr;
  const uint64_t cls = ClassLoading::loadClass(ee, loader, name.chars());
  if (cls == 0) {
    ClassLoading::replaceClassNotFound(ee, name.chars());
  } else {
    td = ClassObject::ensureCompiled(ee, ClassObject::fromReference(cls));
  }
  if (td != nullptr && atd->shouldNotBeInterface != 0 && td->isInterface()) {
    // The code was compiled against a class: a class turned interface is a
    // class change of the program, not an inconsistency of the kernel.
    util::BStringBuffer text;
    text.appendFormat("Incompatible change: class %s becomes interface", name.chars());
    ClassLoadingErrors::raise(ee, "java.lang.IncompatibleClassChangeError", text.chars());
    text.free();
    td = nullptr;
  }
  if (td != nullptr && td->isClassOrInterface() && usageListOn() &&
      !AbsentTypesSettings::current->disableReflStubUsage &&
      ClassObject::getClassLoader(ClassObject::fromReference(cls)) == loader) {
    atd->logUsages = 1;
    atd->logNewInstance = 1;
  }
  name.free();
  return td;
}

TypeDesc* AbsentTypes::resolveAbsent(thread::ExecEnv* ee, AbsentTypeDesc* atd) noexcept {
  // A descriptor another thread published answers first, even after a
  // failure of this one.
  if (uint64_t done = __atomic_load_n(&atd->resolvedTypeDesc, __ATOMIC_ACQUIRE)) {
    return reinterpret_cast<TypeDesc*>(done);
  }
  if (const LoadingErrorRecord* record = loadingErrorOf(atd)) {
    replayLoadingError(ee, atd, record);
    return nullptr;
  }
  TypeDesc* td = resolve(ee, atd);
  if (td != nullptr && td->isClassOrInterface()) {
    ClassOrInterfTypeDesc* user = usingClass(atd);
    if (user != nullptr && user->classObject != 0 &&
        !Resolver::checkAccess(ee, user->classObject, td->classObject)) {
      td = nullptr;
    }
  }
  if (td == nullptr) {
    recordLoadingError(ee, atd);
    return nullptr;
  }
  publish(&atd->resolvedTypeDesc, reinterpret_cast<uint64_t>(td));
  return td;
}

TypeDesc* AbsentTypes::resolvedTypeDesc(thread::ExecEnv* ee, AbsentTypeDesc* atd) noexcept {
  return resolveAbsent(ee, atd);
}

TypeDesc* AbsentTypes::resolveType(thread::ExecEnv* ee, TypeDesc* td) noexcept {
  if (td->isAbsent()) return resolveAbsent(ee, reinterpret_cast<AbsentTypeDesc*>(td));
  if (!td->isAbsentArray()) return td;
  const auto* array = reinterpret_cast<const typedesc::AbsentArrayTypeDesc*>(td);
  TypeDesc* elem = reinterpret_cast<TypeDesc*>(array->elemType);
  if (elem->isAbsent()) elem = resolveAbsent(ee, reinterpret_cast<AbsentTypeDesc*>(elem));
  if (elem == nullptr) return nullptr;
  typedesc::ArrayTypeDesc* resolved =
      typedesc::ArrayTypeRegistry::getArrayTypeDesc(elem, array->dimNum);
  if (resolved == nullptr && StandardExceptions::pending(ee) == 0) {
    StandardExceptions::throwOutOfMemoryError(ee);
  }
  return reinterpret_cast<TypeDesc*>(resolved);
}

namespace {

// Finds member i of the resolved type td. Its own frame holds the member's
// name and descriptor texts (1 KB buffers each), so that they are gone
// before the owner's initialisation runs: a chain of static initialisers
// nests one resolution per level, and each level's frames stay small.
[[gnu::noinline]] ResolvedMember* lookUpMember(thread::ExecEnv* ee, AbsentTypeDesc* atd, uint32_t i,
                                               TypeDesc* td, ResolvedMember* m) noexcept {
  const uint8_t rawTag = memberTag(atd, i);
  const int32_t tag = rawTag & 0x7f;
  util::BStringBuffer name, descriptor;
  name.appendStringRef(componentOf(atd), memberRef(atd, metaOf(atd)->memberNames, i));
  descriptor.appendStringRef(componentOf(atd), memberRef(atd, metaOf(atd)->memberSignatures, i));
  if (AbsentTypesSettings::current != nullptr && AbsentTypesSettings::current->printResolution) {
    util::BStringBuffer className;
    AbsentTypes::appendName(atd, &className);
    std::fprintf(stdout, "Resolving %s.%s %s\n", className.chars(), name.chars(),
                 descriptor.chars());
    std::fflush(stdout);
    className.free();
  }
  if (tag >= AbsentTypes::COMPANION_TAG) {
    QKRN_RUNTIME_ERROR("Unexpected absent member tag %d", tag);
  }
  const int32_t kind = BCInstrResolver::kindOfAbsentTag(tag);
  ClassOrInterfTypeDesc* user = AbsentTypes::usingClass(atd);
  ResolvedMember* found = BCInstrResolver::resolve(
      ee, m, kind, (rawTag & AbsentTypes::INTERFACE_MEMBER) != 0, td->classObject,
      user != nullptr ? user->classObject : 0, name.chars(), descriptor.chars());
  name.free();
  descriptor.free();
  return found;
}

}  // namespace

int64_t AbsentTypes::resolveMemberValue(thread::ExecEnv* ee, AbsentTypeDesc* atd,
                                        uint32_t i) noexcept {
  TypeDesc* td = resolveAbsent(ee, atd);
  if (td == nullptr) return UNRESOLVED;
  const int32_t tag = memberTag(atd, i) & 0x7f;
  ResolvedMember m;
  if (lookUpMember(ee, atd, i, td, &m) == nullptr) return UNRESOLVED;
  const int32_t kind = BCInstrResolver::kindOfAbsentTag(tag);
  ClassOrInterfTypeDesc* owner = m.ownerDesc();
  const bool isStatic = tag == 2 || tag == 6 || tag == 7;
  if (isStatic && !isInitialized(owner) && !ClassInitialization::ensureInitialized(ee, owner)) {
    return UNRESOLVED;
  }
  int64_t value;
  if (tag <= 3) {
    value = static_cast<int64_t>(BCInstrResolver::methodEntry(ee, kind, owner, m.index));
    if (value == 0 && StandardExceptions::pending(ee) != 0) return UNRESOLVED;
  } else {
    const uint32_t index = static_cast<uint32_t>(m.index);
    if (i + 1 < metaOf(atd)->memberNum && (memberTag(atd, i + 1) & 0x7f) == COMPANION_TAG) {
      const bool flag = (typedesc::Members::fieldModifiers(owner, index) & 0x8000) != 0;
      publish(&atd->members[i + 1], flag ? 1 : 0);
    }
    const uint32_t offset = static_cast<uint32_t>(typedesc::Members::fieldOffset(owner, index));
    value = tag <= 5 ? static_cast<int64_t>(offset)
                     : static_cast<int64_t>(owner->sfBundle + uint64_t{offset});
  }
  // A static member of a class whose initialisation this thread is still
  // running is answered without being kept: other threads must wait for
  // the initialisation, so they resolve again.
  if (!isStatic || isInitialized(owner)) publish(&atd->members[i], static_cast<uint64_t>(value));
  return value;
}

int64_t AbsentTypes::memberValue(thread::ExecEnv* ee, AbsentTypeDesc* atd, uint32_t i) noexcept {
  const int64_t kept = __atomic_load_n(&atd->members[i], __ATOMIC_ACQUIRE);
  return kept != UNRESOLVED ? kept : resolveMemberValue(ee, atd, i);
}

void AbsentTypes::install() noexcept {
  if (typedesc::ClassLoadingServices* s = typedesc::ClassLoadingServices::current) {
    s->resolveAbsent = &resolveHook;
  }
}

}  // namespace qkrn::classload::resolve
