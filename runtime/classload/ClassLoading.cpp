/*
 * Resolves names to classes and turns class-file bytes into registered ones, with the registry of
 * loaded classes as the meeting point. For a non-null loader, loadClass looks in the registry,
 * opens a guard record and calls the loader, whose code may come back into defineClass; askLoader
 * then checks the answer and records the asking loader as well when another one defined the class.
 * The null loader goes through the boot class path index, which defines through bootDefinition.
 * Locks nest one way: the loader's monitor or the boot lock first, the registry lock inside it.
 * Failures travel as a 0 result with the exception left pending in ee, so callers test the result
 * before going on.
 */
#include "runtime/classload/ClassLoading.h"

#include <cstring>

#include "runtime/classload/ArrayClassLoading.h"
#include "runtime/classload/ClassFileParsing.h"
#include "runtime/classload/ClassLoaderUpcalls.h"
#include "runtime/classload/ClassLoadingErrors.h"
#include "runtime/classload/ClassLoadingGuard.h"
#include "runtime/classload/ClassLoadingSettings.h"
#include "runtime/classload/ClassNames.h"
#include "runtime/classload/HostClasses.h"
#include "runtime/classload/KernelLockObject.h"
#include "runtime/classload/LoadedClassesRegistry.h"
#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::classload {

using bootclassload::BootClassDefinition;
using bootclassload::BootClassPathIndex;
using excepts::StandardExceptions;
using typedesc::classobj::ClassObject;

namespace {

constexpr const char* kClassNotFound = "java.lang.ClassNotFoundException";
constexpr const char* kNoClassDefFound = "java.lang.NoClassDefFoundError";

void raise(thread::ExecEnv* ee, const char* className, const char* message) noexcept {
  ClassLoadingErrors::raise(ee, className, message);
}

// Lookup and definition share one hold of the lock, so two threads cannot both miss the same name
// and both define it. The not-found error is raised after the unlock, and only when nothing is
// pending, so an earlier failure is not covered up.
uint64_t loadFromBootLoader(thread::ExecEnv* ee, const char* name, int32_t hash) noexcept {
  BootClassPathIndex::lock();
  uint64_t cls = SystemClassesRegistry::find(name, hash);
  if (cls == 0) cls = BootClassPathIndex::findAndDefineClass(ee, name);
  BootClassPathIndex::unlock();
  if (cls == 0 && StandardExceptions::pending(ee) == 0) {
    raise(ee, "java.lang.ClassNotFoundException", name);
  }
  return cls;
}

// Steps under the loader's monitor (when taken) and the guard record.
uint64_t askLoader(thread::ExecEnv* ee, uint64_t loader, const char* name, int32_t hash) noexcept {
  ClassLoaderUpcalls* up = ClassLoaderUpcalls::current;
  const uint64_t cls =
      up != nullptr && up->loadClass != nullptr ? up->loadClass(ee, loader, name) : 0;
  if (cls == 0) {
    // A loader may answer 0 without throwing; the exception is supplied here so that 0 still comes
    // with one pending.
    if (StandardExceptions::pending(ee) == 0) raise(ee, "java.lang.ClassNotFoundException", name);
    return 0;
  }
  void* body = ClassObject::fromReference(cls);
  // The loader is free to return any class, so the name is compared before the result is used:
  // asked for "p.A" and given "p.B", the request fails instead of binding the wrong class.
  if (std::strcmp(ClassObject::nameOf(body), name) != 0) {
    raise(ee, "java.lang.NoClassDefFoundError", "classloader returned class with invalid name");
    return 0;
  }
  if (ClassObject::getClassLoader(body) == loader) return cls;
  // Another loader defined it: this one becomes an initiating loader.
  MonitorScope scope(ee, LoadedClassesRegistry::lockRef());
  if (!scope.entered()) return 0;
  // Find and register stay under one hold of the registry lock, so no other thread can bind the
  // name for this loader in between. Example: loader A delegates "p.X" to loader B and gets B's
  // class. If A has no entry, the class is registered for A too, and A's next request ends at the
  // lookup in loadClass. The same class already there is accepted; a different one is a
  // LinkageError.
  const uint64_t known = LoadedClassesRegistry::find(ee, name, hash, loader);
  if (known == cls) return cls;
  if (known == 0) {
    return LoadedClassesRegistry::registerClass(ee, cls, hash, loader) ? cls : 0;
  }
  const char* loaderClass =
      up != nullptr && up->loaderClassName != nullptr ? up->loaderClassName(loader) : "?";
  util::BStringBuffer message;
  message.appendFormat(
      "loader (instance of %s): attempted duplicate class definition for name: \"%s\"", loaderClass,
      name);
  raise(ee, "java.lang.LinkageError", message.chars());
  message.free();
  return 0;
}

}  // namespace

// The hash is computed once and passed to both the lookup and the registration, which have to
// agree on it. Array names leave first, before any hash, lock or guard is involved.
uint64_t ClassLoading::loadClass(thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept {
  if (name[0] == '[') return ArrayClassLoading::loadArray(ee, loader, name);
  const int32_t hash = util::ModifiedUtf8::javaHashCode(name);
  if (loader == 0) return loadFromBootLoader(ee, name, hash);

  const bool serialised = !ClassLoadingGuard::isParallelCapable(loader);
  if (serialised && !thread::sync::Synchronization::enter(ee, loader)) {
    return 0;
  }
  // Looked up after the monitor is entered, so a class that another thread finished while this one
  // waited is found without calling the loader again.
  uint64_t cls = LoadedClassesRegistry::find(ee, name, hash, loader);
  if (cls == 0 && StandardExceptions::pending(ee) == 0) {
    // A loaded class in the answer is used as it is; a record means this thread must ask the
    // loader and then close the record, also when the loader fails. With neither, the result stays
    // 0.
    ClassLoadingGuard::Begin begin = ClassLoadingGuard::beginDefinition(ee, name, loader);
    if (begin.loadedClass != 0) {
      cls = begin.loadedClass;
    } else if (begin.record != nullptr) {
      cls = askLoader(ee, loader, name, hash);
      ClassLoadingGuard::endDefinition(ee, begin.record);
    }
  }
  // The exit is needed on success and failure alike, and the aside object must be built before it
  // and outlive it, because an exception may be pending at this point.
  if (serialised) {
    PendingAside aside(ee);
    thread::sync::Synchronization::exit(ee, loader);
  }
  return cls;
}

uint64_t ClassLoading::findLoadedClass(thread::ExecEnv* ee, uint64_t loader,
                                       const char* name) noexcept {
  if (name[0] == '[') return ArrayClassLoading::findLoadedArray(ee, loader, name);
  // Precompiled classes are absent: the registry is the whole answer.
  return LoadedClassesRegistry::find(ee, name, util::ModifiedUtf8::javaHashCode(name), loader);
}

// Works on both forms of a pending exception: the placeholder, known by class name and message,
// and a real object. Either way a ClassNotFoundException object is obtained first, the pending
// state is cleared, and the new error is built around that cause. For a missing "p.Base" the
// result is a NoClassDefFoundError with message "p.Base".
void ClassLoading::replaceClassNotFound(thread::ExecEnv* ee, const char* binarySuper) noexcept {
  const uint64_t pending = StandardExceptions::pending(ee);
  if (pending == 0) return;
  uint64_t cause = pending;
  if (pending == StandardExceptions::placeholder()) {
    // Raised by name: the cause is made as a real object with its message.
    const char* pendingClass = StandardExceptions::lastClassName;
    if (pendingClass == nullptr || std::strcmp(pendingClass, kClassNotFound) != 0) return;
    const char* message = StandardExceptions::lastMessage;
    StandardExceptions::clearPending(ee);
    // On this path the error carries no cause, since no exception object can be made yet.
    if (!StandardExceptions::canCreate(ee, excepts::ExceptionCode::NoClassDefFoundError)) {
      // The core-class bootstrap, before the classes are bound: by name too.
      ClassLoadingErrors::raise(ee, kNoClassDefFound, binarySuper);
      return;
    }
    cause = StandardExceptions::newStandardException(
        ee, excepts::ExceptionCode::ClassNotFoundException, message);
    if (cause == 0) return;  // its creation's failure stays pending
  } else if (!excepts::ExceptionClasses::isInstanceOf(
                 pending, static_cast<int32_t>(excepts::ExceptionCode::ClassNotFoundException))) {
    return;
  }
  StandardExceptions::clearPending(ee);
  const uint64_t error = ClassNames::noClassDefFoundError(ee, cause, binarySuper);
  if (error == 0) return;
  ClassLoadingErrors::raiseObject(ee, kNoClassDefFound, error, binarySuper);
}

// The placeholder is matched by exact class name, while a real object is tested with isInstanceOf,
// so subclasses count only in the second case.
bool ClassLoading::isNotFoundPending(thread::ExecEnv* ee) noexcept {
  const uint64_t pending = StandardExceptions::pending(ee);
  if (pending == 0) return false;
  if (pending == StandardExceptions::placeholder()) {
    const char* pendingClass = StandardExceptions::lastClassName;
    return pendingClass != nullptr && (std::strcmp(pendingClass, kClassNotFound) == 0 ||
                                       std::strcmp(pendingClass, kNoClassDefFound) == 0);
  }
  using excepts::ExceptionCode;
  return excepts::ExceptionClasses::isInstanceOf(
             pending, static_cast<int32_t>(ExceptionCode::ClassNotFoundException)) ||
         excepts::ExceptionClasses::isInstanceOf(
             pending, static_cast<int32_t>(ExceptionCode::NoClassDefFoundError));
}

uint64_t ClassLoading::loadSuperType(thread::ExecEnv* ee, uint64_t loader, const char* className,
                                     const char* superName) noexcept {
  util::BStringBuffer binaryClass;
  binaryClass.append(className);
  binaryClass.replaceChar('/', '.');
  // Catches only a class that names itself, such as "p/A" extending "p/A", reported as "p.A". A
  // longer cycle, "p/A" to "p/B" and back, passes this comparison.
  if (std::strcmp(className, superName) == 0) {
    raise(ee, "java.lang.ClassCircularityError", binaryClass.chars());
    binaryClass.free();
    return 0;
  }
  // The record stays open across the nested loadClass and is closed whether or not that succeeds.
  // A null record ends the load before the supertype is asked for.
  InProgressRecord* record = ClassLoadingGuard::beginSupertypeLoad(ee, binaryClass.chars(), loader);
  binaryClass.free();
  if (record == nullptr) return 0;
  util::BStringBuffer binarySuper;
  binarySuper.append(superName);
  binarySuper.replaceChar('/', '.');
  uint64_t cls = loadClass(ee, loader, binarySuper.chars());
  if (cls == 0) replaceClassNotFound(ee, binarySuper.chars());
  ClassLoadingGuard::endSupertypeLoad(ee, record);
  binarySuper.free();
  return cls;
}

// Walks from the system loader up its parents. With system loader S and parent E, both S and E
// answer true, and a loader created below S answers false. The null loader is excluded although
// the chain ends there. Without a parent operation only S itself matches.
bool ClassLoading::isSystemLoaderOrAncestor(uint64_t loader) noexcept {
  if (loader == 0) return false;
  ClassLoaderUpcalls* up = ClassLoaderUpcalls::current;
  for (uint64_t l = StandardClassLoaders::systemLoader; l != 0;
       l = up != nullptr && up->parent != nullptr ? up->parent(l) : 0) {
    if (l == loader) return true;
  }
  return false;
}

namespace {

// Rejects values outside 0 to 2, so the default branch in the switches that use this stands for
// mode 2 alone.
int32_t checkedMode() noexcept {
  const int32_t mode = ClassLoadingSettings::verificationMode;
  if (mode < 0 || mode > 2) QKRN_RUNTIME_ERROR("Unknown verification mode %d", mode);
  return mode;
}

// The monitor a definition holds: the loader's, or the boot class path's
// lock for the null loader.
struct DefinitionLock {
  DefinitionLock(thread::ExecEnv* ee, uint64_t loader, bool take) noexcept
      : ee_(ee), loader_(loader), taken_(take) {
    if (!taken_) return;
    if (loader_ == 0) {
      BootClassPathIndex::lock();
    } else {
      // Overwritten with the outcome, so the destructor leaves only a monitor that was really
      // entered.
      taken_ = thread::sync::Synchronization::enter(ee_, loader_);
    }
  }
  ~DefinitionLock() {
    if (!taken_) return;
    if (loader_ == 0) {
      BootClassPathIndex::unlock();
      return;
    }
    PendingAside aside(ee_);
    // Runs on every return path of defineClass, including those with an exception pending, hence
    // the aside object around the exit.
    thread::sync::Synchronization::exit(ee_, loader_);
  }
  // False when the loader's monitor was to be taken and could not be.
  bool held(bool wanted) const noexcept { return !wanted || loader_ == 0 || taken_; }

 private:
  thread::ExecEnv* ee_;
  uint64_t loader_;
  bool taken_;
};

// "Prohibited package name: " and the package of a binary name.
void raiseProhibited(thread::ExecEnv* ee, const char* name) noexcept {
  const char* lastDot = std::strrchr(name, '.');
  util::BStringBuffer text;
  text.append("Prohibited package name: ");
  text.append(name, lastDot != nullptr ? static_cast<size_t>(lastDot - name) : 0);
  raise(ee, "java.lang.SecurityException", text.chars());
  text.free();
}

// Frees a class object that was never registered, and the parser it holds.
void discardClass(ClassFileParsing* parsing, void* body) noexcept {
  void* parser = reinterpret_cast<void*>(ClassObject::getClassFileData(body));
  ClassObject::release(body);
  if (parser != nullptr) parsing->release(parser);
}

// Adapts defineClass to the boot class path's hook: null loader, no protection domain, no host
// class and no request for verification. In mode 0 such classes are therefore not verified; mode 1
// verifies them regardless.
uint64_t bootDefinition(thread::ExecEnv* ee, const char* className, const uint8_t* bytes,
                        int32_t length, bool trusted) noexcept {
  return ClassLoading::defineClass(ee, 0, className, bytes, length, 0, 0, false, trusted);
}

}  // namespace

// Mode 0 follows the request but exempts the null loader, mode 1 verifies everything, mode 2
// nothing.
bool ClassLoading::needsVerification(uint64_t loader, bool verifyRequested) noexcept {
  switch (checkedMode()) {
    case 0:
      return loader != 0 && verifyRequested;
    case 1:
      return true;
    default:
      return false;
  }
}

// In mode 0 this holds for the system loader and its ancestors but not for the null loader; modes
// 1 and 2 fix the answer for every loader.
bool ClassLoading::relaxedChecks(uint64_t loader) noexcept {
  switch (checkedMode()) {
    case 0:
      return loader != 0 && isSystemLoaderOrAncestor(loader);
    case 1:
      return false;
    default:
      return true;
  }
}

// Ownership moves in steps: the parser is released directly until a class object exists, then
// through discardClass together with that object, until registration makes the class findable. An
// anonymous class takes no definition lock and leaves before the package and duplicate checks.
uint64_t ClassLoading::defineClass(thread::ExecEnv* ee, uint64_t loader, const char* name,
                                   const uint8_t* bytes, int32_t length, uint64_t protectionDomain,
                                   uint64_t hostClass, bool verifyRequested,
                                   bool trusted) noexcept {
  ClassFileParsing* parsing = ClassFileParsing::current;
  if (parsing == nullptr || parsing->create == nullptr) {
    raise(ee, "java.lang.NoClassDefFoundError", name);
    return 0;
  }
  const bool anonymous = hostClass != 0;
  const bool serialised = !anonymous && !ClassLoadingGuard::isParallelCapable(loader);
  DefinitionLock definitionLock(ee, loader, serialised);
  if (!definitionLock.held(serialised)) return 0;

  util::BStringBuffer internalName;
  if (name != nullptr) {
    internalName.append(name);
    internalName.replaceChar('.', '/');
  }
  void* parser =
      parsing->create(ee, name != nullptr ? internalName.chars() : nullptr, bytes, length, loader,
                      relaxedChecks(loader), needsVerification(loader, verifyRequested), trusted);
  internalName.free();
  if (parser == nullptr) return 0;
  const uint64_t cls = parsing->createClassObject(ee, parser, loader, protectionDomain);
  if (cls == 0) {
    parsing->release(parser);
    return 0;
  }
  // From here the class object holds the parser: a class that fails is
  // unreachable and goes with it.
  void* body = ClassObject::fromReference(cls);
  if (!parsing->completeParse(ee, parser) ||
      (anonymous && !parsing->bindNamedEntries(ee, parser, hostClass))) {
    discardClass(parsing, body);
    return 0;
  }
  if (anonymous) {
    HostClasses::record(cls, hostClass);
    return cls;
  }

  // Taken from the class object, not from the name argument, which may be null.
  const char* className = ClassObject::nameOf(body);
  // The dot is part of the comparison, so "java.util.X" is refused for a non-null loader while
  // "javax.X" passes.
  if (loader != 0 && std::strncmp(className, "java.", 5) == 0) {
    raiseProhibited(ee, className);
    discardClass(parsing, body);
    return 0;
  }
  const int32_t hash = util::ModifiedUtf8::javaHashCode(className);
  // Declared after definitionLock, so it is released first. A parallel-capable loader holds no
  // monitor here, and this lock is then what keeps two threads from registering the same name: the
  // second finds the first one's entry and gets the LinkageError.
  MonitorScope registryLock(ee, LoadedClassesRegistry::lockRef());
  if (!registryLock.entered()) return 0;
  if (LoadedClassesRegistry::find(ee, className, hash, loader) != 0) {
    raise(ee, "java.lang.LinkageError", "duplicate class definition");
    discardClass(parsing, body);
    return 0;
  }
  if (!LoadedClassesRegistry::registerClass(ee, cls, hash, loader)) {
    discardClass(parsing, body);
    return 0;
  }
  return cls;
}

void ClassLoading::installBootDefinition() noexcept {
  BootClassDefinition::defineClass = &bootDefinition;
}

}  // namespace qkrn::classload
