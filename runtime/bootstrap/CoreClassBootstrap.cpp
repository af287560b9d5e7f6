#include "runtime/bootstrap/CoreClassBootstrap.h"

#include <cstring>
#include <iterator>

#include "runtime/bootstrap/CoreLayoutCheck.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/bootstrap/JavaCalls.h"
#include "runtime/bootstrap/ReflectiveFrames.h"
#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassLoadingGuard.h"
#include "runtime/classload/LoadedClassesRegistry.h"
#include "runtime/classload/LoadingRecords.h"
#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/classload/nativelibs/NativeLibrariesLoading.h"
#include "runtime/classload/packages/PackageRegistry.h"
#include "runtime/classload/resolve/AbsentTypes.h"
#include "runtime/common/OnceFlag.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/jit/JitDriver.h"
#include "runtime/jit/mem/JitOutputTables.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/MainThread.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/zip/ZipLibrary.h"

namespace qkrn::bootstrap {

namespace {

using errorhandling::report::ErrorOutput;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::CoreClass;
using typedesc::CoreTypeDescs;
using typedesc::classobj::ClassObject;

constexpr CoreClass kNone = CoreClass::Count;

// Step 2's order: what each class's compilation needs is compiled before it
// (Object first; String before any literal is placed; Class before class
// objects can carry their class; Throwable before an exception can be
// made).
constexpr CoreClassBootstrap::CoreClassEntry kCoreClasses[] = {
    {"java.lang.Object", CoreClass::Object, false},
    {"java.lang.String", CoreClass::String, false},
    {"java.lang.Class", CoreClass::Class, false},
    {"java.lang.Thread", kNone, false},
    {"java.lang.ThreadGroup", kNone, false},
    {"java.lang.Throwable", CoreClass::Throwable, false},
    {"java.lang.OutOfMemoryError", CoreClass::OutOfMemoryError, false},
    {"java.lang.NegativeArraySizeException", kNone, false},
    {"java.lang.StackOverflowError", kNone, false},
    {"java.lang.NullPointerException", kNone, false},
    {"java.lang.ArrayIndexOutOfBoundsException", kNone, false},
    {"java.lang.ref.Reference", CoreClass::Reference, false},
    {"java.lang.ref.SoftReference", CoreClass::SoftReference, false},
    {"java.lang.ref.WeakReference", CoreClass::WeakReference, false},
    {"java.lang.ref.PhantomReference", CoreClass::PhantomReference, false},
    {"java.lang.Cloneable", CoreClass::Cloneable, false},
    {"java.io.Serializable", CoreClass::Serializable, false},
    {"com.corvantis.vex.runtime.compilerinterface.CompilerInterface", CoreClass::CompilerInterface,
     false},
    {"com.corvantis.vex.runtime.jni.NativeCall", CoreClass::NativeCall, true},
    {"java.lang.reflect.Field", CoreClass::Field, true},
    {"java.lang.reflect.Method", CoreClass::Method, true},
    {"java.lang.reflect.Constructor", CoreClass::Constructor, true},
    {"java.lang.reflect.InvocationTargetException", CoreClass::InvocationTargetException, true},
    {"java.lang.Void", CoreClass::Void, false},
    {"java.lang.Byte", CoreClass::Byte, false},
    {"java.lang.Boolean", CoreClass::Boolean, false},
    {"java.lang.Character", CoreClass::Character, false},
    {"java.lang.Short", CoreClass::Short, false},
    {"java.lang.Integer", CoreClass::Integer, false},
    {"java.lang.Long", CoreClass::Long, false},
    {"java.lang.Float", CoreClass::Float, false},
    {"java.lang.Double", CoreClass::Double, false},
};

constinit common::OnceFlag bootstrapSteps;
// Whether Throwable's message and cause are where the kernel reads them,
// and whether every core layout (String's among them) is checked.
constinit bool throwableChecked = false;
constinit bool layoutChecked = false;

constexpr const char* kCompilerInterface =
    "com.corvantis.vex.runtime.compilerinterface.CompilerInterface";

// Class objects made before java.lang.Class was compiled carry no class in
// their header: they get it now.
void giveClassObjectsTheirClass() noexcept {
  ClassOrInterfTypeDesc* cls = CoreTypeDescs::get(CoreClass::Class);
  for (uint32_t i = 0; i < typedesc::classobj::ClassObjectRegistry::count(); ++i) {
    void* body = typedesc::classobj::ClassObjectRegistry::at(i);
    if (body == nullptr) continue;
    jobject::HeapObj* header = &ClassObject::blockOf(body)->header;
    if (header->typeDesc == 0) jobject::HeapObj::formatPermanent(header, cls);
  }
}

const char* nameOfCode(int32_t code) noexcept {
  return code < 0 ? "java.lang.Throwable" : excepts::ExceptionClasses::lookup(code)->name;
}

// Compiles the class of our library that names a group of loaded classes,
// so that its one compilation takes them in. Quiet: whatever it leaves
// uncompiled is compiled alone afterwards, where a failure is reported.
void compileNamedClasses(thread::ExecEnv* ee, const char* namer) noexcept {
  const uint64_t names = classload::ClassLoading::loadClass(ee, 0, namer);
  if (names != 0) ClassObject::ensureCompiled(ee, ClassObject::fromReference(names));
  excepts::StandardExceptions::clearPending(ee);
}

// The class of our library that names the standard exceptions.
constexpr const char* kStartupExceptionClasses =
    "com.corvantis.vex.runtime.excepts.StartupExceptionClasses";

// Loads the standard exceptions without compiling them, then compiles the
// class that names them all: that one compilation takes them in, reading
// the classes they share once rather than once per exception. Quiet:
// whatever it leaves uncompiled is compiled alone afterwards, where a
// failure is reported.
void compileTogether(thread::ExecEnv* ee) noexcept {
  for (int32_t code = -1; code < excepts::kExceptionCodeCount; ++code) {
    if (classload::ClassLoading::loadClass(ee, 0, nameOfCode(code)) == 0)
      excepts::StandardExceptions::clearPending(ee);
  }
  compileNamedClasses(ee, kStartupExceptionClasses);
}

// The class of our library that names the core classes compiled after
// java.lang.Class.
constexpr const char* kStartupCoreClasses =
    "com.corvantis.vex.runtime.bootstrap.StartupCoreClasses";

// Loads the core classes after the given entry without compiling them (the
// compiler-interface class aside: every compilation names it, loaded), then
// compiles the class that names them all: one compilation takes them in and
// reads what they share once. Quiet: each is still compiled, registered and
// checked in its turn, alone when this left it uncompiled, so a failure is
// reported for its class.
void compileCoreClassesTogether(thread::ExecEnv* ee, const CoreClassBootstrap::CoreClassEntry* from,
                                const CoreClassBootstrap::CoreClassEntry* end) noexcept {
  for (const CoreClassBootstrap::CoreClassEntry* entry = from; entry != end; ++entry) {
    if (std::strcmp(entry->name, kCompilerInterface) == 0) continue;
    if (classload::ClassLoading::loadClass(ee, 0, entry->name) == 0)
      excepts::StandardExceptions::clearPending(ee);
  }
  // Nested classes of these that every start uses (the Reference Handler's
  // thread, the boxing cache): their users take them in.
  for (const char* name : {"java.lang.ref.Reference$ReferenceHandler", "java.lang.Integer$Cache"}) {
    if (classload::ClassLoading::loadClass(ee, 0, name) == 0)
      excepts::StandardExceptions::clearPending(ee);
  }
  compileNamedClasses(ee, kStartupCoreClasses);
}

// The library classes every start runs, in two groups compiled one after
// the other (one compilation holds all its classes' working memory until it
// ends, so the two halves keep the peak lower than one): the Java-level
// initialisation's and the main class loader's. Each group's class names the
// first classes of its list; the others, nested and package-private ones,
// are taken in through their users. (Those whose users are core classes,
// compiled already, are compiled on first use.)
struct StartGroup {
  const char* namer;
  const char* const* classes;
  size_t count;
};

constexpr const char* kSystemClasses[] = {
    "sun.reflect.NativeMethodAccessorImpl",
    "sun.reflect.NativeConstructorAccessorImpl",
    "java.lang.StackTraceElement",
    "java.lang.Math",
    "java.lang.System",
    "java.util.Properties",
    "java.io.FileInputStream",
    "java.io.FileDescriptor",
    "java.io.FileOutputStream",
    "java.io.BufferedInputStream",
    "java.io.BufferedOutputStream",
    "java.io.PrintStream",
    "sun.misc.Signal",
    "java.lang.Shutdown",
    "java.util.Hashtable$Entry",
    "java.nio.charset.Charset",
    "sun.nio.cs.StandardCharsets",
    "sun.nio.cs.US_ASCII",
    "sun.nio.cs.ISO_8859_1",
    "sun.nio.cs.UTF_8",
    "java.lang.StringCoding",
    "sun.nio.cs.UTF_8$Encoder",
    "sun.nio.cs.UTF_8$Decoder",
    "java.nio.charset.CodingErrorAction",
    "java.nio.charset.CoderResult",
    "java.nio.HeapByteBuffer",
    "java.nio.HeapCharBuffer",
    "java.lang.Terminator",
    "java.lang.Terminator$1",
    "sun.misc.NativeSignalHandler",
    "java.io.FileInputStream$1",
    "sun.misc.SharedSecrets",
    "sun.misc.JavaLangAccess",
};

constexpr const char* kLauncherClasses[] = {
    "java.lang.ClassLoader",
    "sun.misc.Launcher",
    "java.util.ArrayList",
    "java.io.File",
    "java.lang.StringBuilder",
    "java.net.URL",
    "sun.misc.ParseUtil",
    "java.util.HashMap",
    "sun.misc.URLClassPath",
    "java.io.ByteArrayOutputStream",
    "java.security.CodeSource",
    "java.security.ProtectionDomain",
    "sun.misc.Launcher$AppClassLoader",
    "java.util.ArrayList$Itr",
    "sun.misc.URLClassPath$Loader",
    "sun.misc.URLClassPath$DirectoryLoader",
    "sun.misc.URLClassPath$FileResource",
    "java.util.HashMap$Node",
    "java.io.UnixFileSystem",
};

constexpr StartGroup kStartGroups[] = {
    {"com.corvantis.vex.runtime.bootstrap.StartupSystemClasses", kSystemClasses,
     std::size(kSystemClasses)},
    {"com.corvantis.vex.runtime.bootstrap.StartupLauncherClasses", kLauncherClasses,
     std::size(kLauncherClasses)},
};

// Loads each group's classes, then compiles the class that names them: one
// compilation per group in place of one per class. Quiet: a class left out
// is compiled on its first use, as any other.
bool compileLibraryClassesOfTheStart(thread::ExecEnv* ee) noexcept {
  Init::traceStep(0, "library classes of the start");
  for (const StartGroup& group : kStartGroups) {
    for (size_t i = 0; i < group.count; ++i) {
      if (classload::ClassLoading::loadClass(ee, 0, group.classes[i]) == 0)
        excepts::StandardExceptions::clearPending(ee);
    }
    compileNamedClasses(ee, group.namer);
  }
  return true;
}

// Hands a compiled class to the kernel's raises with its constructors.
void bindLibraryClass(int32_t code, ClassOrInterfTypeDesc* td) noexcept {
  if (!td->asTypeDesc()->isClass()) return;
  using Constructor = excepts::ExceptionClasses::Constructor;
  auto constructor = [td](const char* descriptor) noexcept {
    // Constructors are not inherited: only the class's own count.
    const int32_t i = typedesc::Members::findDeclaredMethod(td, "<init>", descriptor);
    return i < 0 ? nullptr
                 : reinterpret_cast<Constructor>(td->methodCodeAddress(static_cast<uint32_t>(i)));
  };
  excepts::ExceptionClasses::bindLibraryClass(
      code, static_cast<typedesc::ClassTypeDesc*>(td), constructor("()V"),
      constructor("(Ljava/lang/String;)V"), constructor("(Ljava/lang/Throwable;)V"));
}

bool runAll(thread::ExecEnv* ee) noexcept {
  return CoreClassBootstrap::startClassRoad(ee) && CoreClassBootstrap::compileCoreClasses(ee) &&
         CoreClassBootstrap::completeCoreSteps(ee) &&
         CoreClassBootstrap::bindExceptionClasses(ee) && compileLibraryClassesOfTheStart(ee) &&
         ReflectiveFrames::record(ee) && CoreClassBootstrap::createMainThreadObjects(ee);
}

}  // namespace

const CoreClassBootstrap::CoreClassEntry* CoreClassBootstrap::coreClasses(
    uint32_t* count) noexcept {
  *count = sizeof kCoreClasses / sizeof kCoreClasses[0];
  return kCoreClasses;
}

bool CoreClassBootstrap::run(thread::ExecEnv* ee) noexcept {
  return bootstrapSteps.run(
      [](void* e) noexcept { return runAll(static_cast<thread::ExecEnv*>(e)); }, ee);
}

bool CoreClassBootstrap::startClassRoad(thread::ExecEnv* ee) noexcept {
  Init::traceStep(0, "class road");
  // The built-in descriptors no class file describes (the primitive types,
  // the array marker) are the kernel's own and complete before any class is
  // compiled: the compiler names field and array types through them. Step
  // 36 completes them again with their wrapper classes.
  typedesc::ClassTypeDesc* noWrappers[typedesc::builtin::PrimTypeCode::COUNT] = {};
  typedesc::builtin::BuiltinTypeDescs::initPrimitiveDescriptors(noWrappers);
  typedesc::builtin::BuiltinTypeDescs::initArrayTD();
  if (typedesc::classobj::ClassObjectRegistry::capacity() == 0 &&
      typedesc::classobj::ClassObjectRegistry::init() == 0) {
    return false;
  }
  if (!classload::LoadedClassesRegistry::init(ee)) {
    ErrorOutput::print("Unable to create the registry of loaded classes");
    return false;
  }
  classload::ClassLoadingGuard::init();
  classload::LoadingRecords::install();
  classload::packages::PackageRegistry::installHooks();
  // Types a class was compiled without resolve through its loader on first
  // use, wherever the kernel meets them (types tables, class objects).
  classload::resolve::AbsentTypes::install();
  classload::ClassLoading::installBootDefinition();
  using classload::bootclassload::BootClassPathOptions;
  if (!zip::ZipLibrary::isInitialized()) {
    zip::ZipLibrary::init(BootClassPathOptions::nativeLibraryDirectory != nullptr
                              ? BootClassPathOptions::nativeLibraryDirectory
                              : ".");
  }
  classload::bootclassload::BootClassPathIndex::initialize();
  if (!filesys::vfs::VirtualFileSystem::init(ee)) {
    ErrorOutput::print("Unable to create the virtual file system");
    return false;
  }
  return true;
}

void CoreClassBootstrap::describePending(thread::ExecEnv* ee, util::BStringBuffer* out) noexcept {
  const uint64_t pending = excepts::StandardExceptions::pending(ee);
  excepts::StandardExceptions::clearPending(ee);
  if (pending == 0) {
    out->append("no reason given");
    return;
  }
  // A raise before the core classes can hold it is told by the placeholder
  // with the class and message the kernel kept.
  if (pending == excepts::StandardExceptions::placeholder()) {
    const char* name = excepts::StandardExceptions::lastClassName;
    const char* message = excepts::StandardExceptions::lastMessage;
    out->append(name != nullptr ? name : "an exception");
    if (message != nullptr) {
      out->append(": ");
      out->append(message);
    }
    return;
  }
  // A real exception: its class and its causes' classes. Its message String
  // is read only once the layouts of String and Throwable are checked;
  // before, the kernel's record of the last raise gives the message of the
  // outermost exception when it names the same class.
  uint64_t e = pending;
  int depth = 0;
  for (; e != 0 && depth < 4; ++depth) {
    const auto* td = reinterpret_cast<const typedesc::TypeDesc*>(
        jobject::JavaObj::headerOfReference(e)->typeDesc);
    if (depth > 0) out->append(" (cause ");
    if (td == nullptr || !td->isClassOrInterface()) {
      out->append("an exception");
      ++depth;
      break;
    }
    const char* name = reinterpret_cast<const typedesc::ElemTypeDesc*>(td)->nameText();
    out->append(name);
    if (layoutChecked) {
      if (const uint64_t message = excepts::ExceptionClasses::message(e); message != 0) {
        out->append(": ");
        out->appendJavaString(message);
      }
    } else if (depth == 0 && excepts::StandardExceptions::lastMessage != nullptr &&
               excepts::StandardExceptions::lastClassName != nullptr &&
               std::strcmp(excepts::StandardExceptions::lastClassName, name) == 0) {
      out->append(": ");
      out->append(excepts::StandardExceptions::lastMessage);
    }
    if (!throwableChecked) {
      ++depth;
      break;
    }
    const uint64_t cause = memory::heapword::fieldU64(e, excepts::ExceptionClasses::CAUSE_OFFSET);
    e = cause == e ? 0 : cause;
  }
  for (int open = 1; open < depth; ++open) out->append(")");
}

ClassOrInterfTypeDesc* CoreClassBootstrap::compileBootClass(thread::ExecEnv* ee,
                                                            const char* name) noexcept {
  const uint64_t cls = classload::ClassLoading::loadClass(ee, 0, name);
  typedesc::TypeDesc* td =
      cls == 0 ? nullptr : ClassObject::ensureCompiled(ee, ClassObject::fromReference(cls));
  if (td != nullptr && td->isClassOrInterface())
    return reinterpret_cast<ClassOrInterfTypeDesc*>(td);
  util::BStringBuffer reason;
  describePending(ee, &reason);
  ErrorOutput::printf("Core class %s cannot be compiled: %s", name, reason.chars());
  reason.free();
  return nullptr;
}

bool CoreClassBootstrap::compileCoreClasses(thread::ExecEnv* ee) noexcept {
  // Every compilation names the compiler-interface class (the kernel's
  // runtime entries) in its arguments: it is loaded, not yet compiled, first.
  // java.lang.Object is loaded first (every class's superclass): a failure
  // there names it.
  if (classload::ClassLoading::loadClass(ee, 0, kCoreClasses[0].name) == 0) {
    util::BStringBuffer reason;
    describePending(ee, &reason);
    ErrorOutput::printf("Core class %s cannot be compiled: %s", kCoreClasses[0].name,
                        reason.chars());
    reason.free();
    return false;
  }
  Init::traceStep(0, "compiler arguments");
  // The compiler's statistics count the core classes too: their settings
  // are read before the first compilation.
  jit::JitStatistics::init();
  if (classload::ClassLoading::loadClass(ee, 0, kCompilerInterface) == 0 ||
      !jit::JitDriver::fillArguments(ee)) {
    util::BStringBuffer reason;
    describePending(ee, &reason);
    ErrorOutput::printf("The run-time compiler's arguments cannot be made: %s", reason.chars());
    reason.free();
    return false;
  }
  for (const CoreClassEntry& entry : kCoreClasses) {
    Init::traceStep(0, entry.name);
    if (entry.optional && classload::ClassLoading::loadClass(ee, 0, entry.name) == 0) {
      // Our class library does not have it (yet): nothing names it.
      excepts::StandardExceptions::clearPending(ee);
      continue;
    }
    ClassOrInterfTypeDesc* td = compileBootClass(ee, entry.name);
    if (td == nullptr) return false;
    if (entry.slot != kNone) CoreTypeDescs::registerCore(entry.slot, td);
    if (entry.slot == CoreClass::Class) {
      giveClassObjectsTheirClass();
      compileCoreClassesTogether(ee, &entry + 1, std::end(kCoreClasses));
    }
    if (entry.slot == CoreClass::Throwable) {
      // Failures are read through Throwable's message and cause from here
      // on: their layout is checked first.
      CoreLayoutCheck::checkKernelFields("java.lang.Throwable");
      throwableChecked = true;
    }
    // String is initialised here, outside any compilation: the next
    // compilations make Strings, whose first allocation would run String's
    // initializer inside them, and a class that initializer first uses (its
    // comparator) cannot be compiled during another compilation.
    if (entry.slot == CoreClass::String &&
        !classload::ClassInitialization::ensureInitialized(ee, td)) {
      util::BStringBuffer reason;
      describePending(ee, &reason);
      ErrorOutput::printf("Core class %s cannot be initialised: %s", entry.name, reason.chars());
      reason.free();
      return false;
    }
    if (entry.slot == CoreClass::String && !jit::mem::FixupsTable::applyDeferredStrings(ee)) {
      util::BStringBuffer reason;
      describePending(ee, &reason);
      ErrorOutput::printf("String literals of the core classes cannot be made: %s", reason.chars());
      reason.free();
      return false;
    }
  }
  return true;
}

bool CoreClassBootstrap::completeCoreSteps(thread::ExecEnv* ee) noexcept {
  // The object model's steps that read the core classes: the descriptors'
  // compatibility (which also completes the primitive descriptors the field
  // signatures name), then the core class objects.
  Init::traceStep(36, "type-descriptor compatibility");
  Init::traceStep(57, "core class objects");
  if (!Init::initCoreClasses()) return false;
  CoreLayoutCheck::checkKernelFields();
  layoutChecked = true;
  if (!jit::JitDriver::init(ee) || !jit::JitDriver::fillArguments(ee)) {
    util::BStringBuffer reason;
    describePending(ee, &reason);
    ErrorOutput::printf("The run-time compiler's arguments cannot be made: %s", reason.chars());
    reason.free();
    return false;
  }
  return true;
}

bool CoreClassBootstrap::bindExceptionClasses(thread::ExecEnv* ee) noexcept {
  Init::traceStep(0, "exception classes");
  compileTogether(ee);
  // Every standard exception is bound here: a raise after start-up may come
  // where no class can be compiled (inside a compilation, or with the class
  // road's locks held), so none waits for its first raise.
  for (int32_t code = -1; code < excepts::kExceptionCodeCount; ++code) {
    ClassOrInterfTypeDesc* td = compileBootClass(ee, nameOfCode(code));
    if (td == nullptr) return false;
    bindLibraryClass(code, td);
  }
  JavaCalls::installNamedExceptions();
  return true;
}

bool CoreClassBootstrap::createMainThreadObjects(thread::ExecEnv* ee) noexcept {
  Init::traceStep(0, "thread classes");
  if (!JavaCalls::bindThreadLayer(ee)) return false;
  // The "java" library holds the natives' adapters: the main thread's
  // Thread and ThreadGroup constructors already call natives.
  Init::traceStep(0, "java library");
  classload::nativelibs::NativeLibrariesLoading::loadJavaDLL(ee);
  return true;
}

}  // namespace qkrn::bootstrap
