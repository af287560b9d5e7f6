// One class's compilation: the serial lock, the compilation's session, the
// arguments record, and the binding of the produced classes to their class
// objects.
#include <cstdio>
#include <cstring>
#include <new>

#include "runtime/classload/ClassFileParsing.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/LoadingRecords.h"
#include "runtime/classload/QString.h"
#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/CompilerValueClasses.h"
#include "runtime/jit/JitDriver.h"
#include "runtime/jit/JitSettings.h"
#include "runtime/jit/TypeInfoProviderImpl.h"
#include "runtime/jit/mem/CompilerOutputHandlerImpl.h"
#include "runtime/jit/mem/JitMemory.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDescs.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::jit {

namespace {

using common::jit::BuiltInFields;
using common::jit::CompilerArguments;
using common::jit::JavaExceptionPending;
using excepts::StandardExceptions;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::TypeDesc;
using typedesc::classobj::ClassObject;

// Held for the whole of a compilation, so compilations are serial.
constinit os::CriticalSection driverLock;
// Set while a compilation runs (under driverLock): the output handler and
// the session are the running compilation's.
constinit bool compiling = false;
// Shared by all compilations; compileLocked points it at its own session for one run and clears it
// afterwards.
constinit TypeInfoProviderImpl typeQueriesObject;
// Null until handler() first needs it, then kept for the later compilations.
constinit mem::CompilerOutputHandlerImpl* outputHandler = nullptr;
// When set, it takes precedence over outputHandler, both for compiling and for the memory total.
constinit mem::CompilerOutputHandlerImpl* testOutputHandler = nullptr;
// The arguments record; a direct global reference once made.
constinit uint64_t argumentsRecord = 0;
// True once the address of argumentsRecord is registered, so that a repeated fillArguments
// replaces the value without registering the slot twice.
constinit bool argumentsRooted = false;

// The messages of the errors raised here, kept until they are thrown.
thread_local char raisedText[512];

// The format must take exactly one string. Text beyond 511 characters is cut off, and a further
// error on the same thread overwrites the buffer.
void raiseInternalError(thread::ExecEnv* ee, const char* format, const char* detail) noexcept {
  std::snprintf(raisedText, sizeof raisedText, format, detail);
  StandardExceptions::raiseNamed(ee, "java.lang.InternalError", raisedText);
}

// Accepts null, so pendingKind can pass on whatever ancestorAt answers. Names are compared in
// their dotted form.
bool isNamed(const ClassTypeDesc* td, const char* name) noexcept {
  return td != nullptr && std::strcmp(td->nameText(), name) == 0;
}

// The byte offset of an instance field of a boot class compiled earlier, or
// -1 when the class or the field is not there.
int32_t builtInOffset(thread::ExecEnv* ee, const char* className, const char* field,
                      const char* signature) noexcept {
  const uint64_t cls = classload::ClassLoading::findLoadedClass(ee, 0, className);
  if (cls == 0) {
    // A missing class is an ordinary answer here, so no exception from the lookup may stay pending
    // and later be taken for a compilation failure.
    StandardExceptions::clearPending(ee);
    return -1;
  }
  const TypeDesc* td = ClassObject::typeDescOf(ClassObject::fromReference(cls));
  // Without a descriptor there is no field layout to ask, so the class counts as absent.
  if (td == nullptr || !td->isClassOrInterface()) return -1;
  const auto* c = reinterpret_cast<const ClassOrInterfTypeDesc*>(td);
  const int32_t i = typedesc::Members::findField(c, field, signature);
  return i < 0 ? -1 : typedesc::Members::fieldOffset(c, static_cast<uint32_t>(i));
}

// The Java generation of a version code: 6 gives 1, 7 gives 2, 8 gives 3.
int32_t javaGeneration(uint32_t code) noexcept {
  // The division drops the update number: 8091 / 1000 is 8, which gives 3. Codes outside 6000 to
  // 8999 give 0, and fillArguments then skips the field lookups.
  switch (code / 1000) {
    case 6:
      return 1;
    case 7:
      return 2;
    case 8:
      return 3;
    default:
      return 0;
  }
}

// Answers the test handler if one is set, else the lasting one, made on first use. On null an
// OutOfMemoryError has been raised, and since outputHandler is still null the next call tries
// again.
mem::CompilerOutputHandlerImpl* handler(thread::ExecEnv* ee) noexcept {
  if (testOutputHandler != nullptr) return testOutputHandler;
  if (outputHandler == nullptr) {
    if (!mem::JitMemory::reserve()) {
      StandardExceptions::throwOutOfMemoryError(ee);
      return nullptr;
    }
    outputHandler = new (std::nothrow) mem::CompilerOutputHandlerImpl();
    if (outputHandler == nullptr) StandardExceptions::throwOutOfMemoryError(ee);
  }
  return outputHandler;
}

// The compilation of a class without a descriptor, under the lock; the
// number of classes bound, or -1 with the failure pending.
int32_t compileLocked(thread::ExecEnv* ee, void* body, const char* className) noexcept {
  // The handler, arguments, output name and constant texts are all obtained before the session is
  // attached, so these early returns have nothing to undo.
  mem::CompilerOutputHandlerImpl* out = handler(ee);
  if (out == nullptr) return -1;
  // The record is normally made once and reused; zero means that no fillArguments call has
  // succeeded yet.
  if (JitDriver::arguments() == 0 && !JitDriver::fillArguments(ee)) return -1;
  const std::string componentName = JitDriver::nextComponentName();
  const uint64_t outputName = common::QString::fromBytes(
      ee, componentName.data(), static_cast<int32_t>(componentName.size()));
  if (outputName == 0) return -1;
  if (!common::jit::TypeInfoProviderConstants::init(ee)) return -1;
  JitCompileSession session;
  typeQueriesObject.setSession(&session);
  int32_t bound = -1;
  bincomps::ComponentDescriptor* cd =
      JitDriver::runCompiler(ee, jobject::JavaObj::toReference(body), className,
                             JitDriver::arguments(), outputName, typeQueriesObject, *out);
  if (cd != nullptr) {
    // Binding reads the finished component, so the release comes after it, and it happens even if
    // binding fails. When runCompiler answers null it has already released the handler itself.
    bound = JitDriver::bindCompiledClasses(ee, cd, session);
    out->release();
  }
  // The session lives in this stack frame; without this the shared type queries would keep a
  // dangling pointer after the return.
  typeQueriesObject.setSession(nullptr);
  return bound;
}

}  // namespace

bool JitDriver::init(thread::ExecEnv* ee) noexcept {
  JitStatistics::init();
  return common::jit::TypeInfoProviderConstants::init(ee);
}

// Classifies by class name along the superclass chain, so subclasses count too. With nothing
// pending the answer is OTHER.
JavaExceptionPending::Kind JitDriver::pendingKind(thread::ExecEnv* ee) noexcept {
  const uint64_t pending = StandardExceptions::pending(ee);
  if (pending == 0) return JavaExceptionPending::Kind::OTHER;
  const auto* td =
      reinterpret_cast<const TypeDesc*>(jobject::JavaObj::headerOfReference(pending)->typeDesc);
  if (td == nullptr || !td->isClass()) return JavaExceptionPending::Kind::OTHER;
  const auto* c = reinterpret_cast<const ClassTypeDesc*>(td);
  ClassTypeDesc* object = typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object);
  // Walks from the class's own level down to 1. At level 5, for example, it compares the class
  // itself, then its ancestors at levels 4, 3, 2 and 1.
  for (uint32_t level = c->level; level > 0; --level) {
    const ClassTypeDesc* a = level == c->level ? c : c->ancestorAt(level, object);
    if (isNamed(a, "java.lang.OutOfMemoryError")) return JavaExceptionPending::Kind::OUT_OF_MEMORY;
    if (isNamed(a, "java.lang.ThreadDeath")) return JavaExceptionPending::Kind::THREAD_DEATH;
  }
  return JavaExceptionPending::Kind::OTHER;
}

bool JitDriver::fillArguments(thread::ExecEnv* ee) noexcept {
  const uint32_t code = vmopts::VMOptions::javaVersionCode();
  // An offset of -1 tells the compiler's record that the field is not available.
  int32_t offsets[BuiltInFields::COUNT] = {-1, -1, -1};
  // The java.lang.invoke package came with Java 7. The three fields form a chain: a handle's form,
  // that form's vmentry, and that member's entryPoint.
  if (javaGeneration(code) >= 2) {
    offsets[0] =
        builtInOffset(ee, "java.lang.invoke.MethodHandle", "form", "Ljava/lang/invoke/LambdaForm;");
    offsets[1] = builtInOffset(ee, "java.lang.invoke.LambdaForm", "vmentry",
                               "Ljava/lang/invoke/MemberName;");
    offsets[2] = builtInOffset(ee, "java.lang.invoke.MemberName", "entryPoint", "J");
  }
  uint64_t interfaceClass = classload::ClassLoading::findLoadedClass(
      ee, 0, "com.corvantis.vex.runtime.compilerinterface.CompilerInterface");
  // The record is made even without the interface class; it then carries 0 in its place, and a
  // later fillArguments can supply the class.
  if (interfaceClass == 0) StandardExceptions::clearPending(ee);
  // The version record's text is "1.%d.0_%02d" of the code (8091:
  // 1.8.0_91).
  const uint64_t args = CompilerArguments::createForKernel(
      ee, vmopts::VMOptions::jreVersionString(),
      JitSettings::compilerOptions != nullptr ? JitSettings::compilerOptions : "",
      JitSettings::verifyMode, false, false, interfaceClass, offsets);
  if (args == 0) return false;
  if (!argumentsRooted) {
    if (!jobject::strings::DirectGlobalReferenceManager::add_gc_aware(&argumentsRecord)) {
      StandardExceptions::throwOutOfMemoryError(ee);
      return false;
    }
    argumentsRooted = true;
  }
  // Pairs with the acquire load in arguments(): a thread that sees the new reference also sees the
  // contents written before it.
  __atomic_store_n(&argumentsRecord, args, __ATOMIC_RELEASE);
  return true;
}

uint64_t JitDriver::arguments() noexcept {
  return __atomic_load_n(&argumentsRecord, __ATOMIC_ACQUIRE);
}

TypeInfoProviderImpl& JitDriver::typeQueries() noexcept {
  return typeQueriesObject;
}

void JitDriver::printTotals() noexcept {
  printTotals(testOutputHandler != nullptr ? testOutputHandler : outputHandler);
}

void JitDriver::setOutputHandlerForTesting(mem::CompilerOutputHandlerImpl* h) noexcept {
  testOutputHandler = h;
}

// Links each descriptor with its class object in both directions, finding the class object by
// class ID. It stops at the first class that fails.
int32_t JitDriver::bindCompiledClasses(thread::ExecEnv* ee, bincomps::ComponentDescriptor* cd,
                                       const JitCompileSession& session) noexcept {
  cd->loadedByJIT = 1;
  int32_t bound = 0;
  typedesc::TypeDescIterator classes(cd);
  while (ClassOrInterfTypeDesc* td = classes.next()) {
    const uint64_t cls = session.get(static_cast<int32_t>(td->classID));
    if (cls == 0) {
      raiseInternalError(ee, "JIT compiler produced class %s of no class file it read",
                         td->nameText());
      return -1;
    }
    void* body = ClassObject::fromReference(cls);
    classload::classfile::ClassFileParser* record = classload::LoadingRecords::recordOf(cls);
    // The loader is taken over from the loading record now, because the record is released further
    // down.
    if (ClassObject::blockOf(body)->classLoaderKnown == 0 && record != nullptr) {
      ClassObject::setClassLoader(body, record->loader());
    }
    // The preparation below runs with this link already in place. The opposite link, from class
    // object to descriptor, waits until preparation has succeeded, because compileClass takes a
    // non-null descriptor as a finished class.
    td->asTypeDesc()->classObject = cls;
    if (typedesc::TypeDescPreparation::ensureClassObject(
            td, typedesc::PrepareMode::NoClassObject) != typedesc::PrepareResult::Done) {
      StandardExceptions::raiseNamed(ee, "java.lang.InternalError",
                                     typedesc::kTooManyInterfacesMessage);
      return -1;
    }
    // Asked while the loading state is still attached, then set again once the descriptor is
    // stored, so the mark carries over.
    const bool trusted = classload::LoadingRecords::isTrustedClass(cls);
    ClassObject::blockOf(body)->typeDesc = reinterpret_cast<uint64_t>(td);
    if (trusted) ClassObject::setTrustedMark(body);
    // From now on the descriptor describes the class: the loading record goes.
    ClassObject::clearClassFileData(body);
    // The pointer was fetched before the class file data was cleared, so the record can still be
    // handed to the release hook. Classes without a record skip this.
    if (record != nullptr) {
      if (classload::ClassFileParsing* parsing = classload::ClassFileParsing::current;
          parsing != nullptr && parsing->release != nullptr) {
        parsing->release(record);
      }
    }
    ++bound;
  }
  return bound;
}

TypeDesc* JitDriver::compileClass(thread::ExecEnv* ee, void* body) noexcept {
  // A class that already has its descriptor is answered without taking the lock.
  if (TypeDesc* td = ClassObject::typeDescOf(body)) return td;
  // Waiting in the GC-safe state keeps a blocked thread from holding up a collection for as long
  // as another thread compiles.
  memory::gc::sections::runGCSafe([] { driverLock.enter(); });
  // Another thread may have compiled the class while this one waited.
  TypeDesc* td = ClassObject::typeDescOf(body);
  if (td == nullptr) {
    const char* name = ClassObject::nameOf(body);
    if (compilerStandInForTesting != nullptr) {
      td = compilerStandInForTesting(ee, body);
    } else if (compiling) {
      // The output handler and the session belong to the running
      // compilation: a class needed from inside it cannot be compiled now.
      raiseInternalError(ee, "JIT compiler: %s is needed during another compilation", name);
    } else {
      // Read and written only under driverLock, so a plain bool is enough.
      compiling = true;
      // Read once, so the start and finish calls stay paired even if the flag changes during the
      // compilation.
      const bool logging = JitStatistics::logging();
      if (logging) JitStatistics::logCompile(name);
      const int32_t bound = compileLocked(ee, body, name);
      // A failed compilation adds no classes to the totals, though its time still counts.
      if (logging) JitStatistics::logFinished(bound < 0 ? 0 : bound);
      compiling = false;
      // Success is judged by this class having a descriptor, not by the number of classes bound.
      td = ClassObject::typeDescOf(body);
      // An exception already pending describes the failure better and is kept.
      if (td == nullptr && StandardExceptions::pending(ee) == 0) {
        StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoClassDefFoundError, name);
      }
    }
  }
  // Every path after enter() comes through here; a new early return would have to leave the lock
  // itself.
  driverLock.leave();
  return td;
}

}  // namespace qkrn::jit
