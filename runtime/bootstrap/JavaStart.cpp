#include "runtime/bootstrap/JavaStart.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "runtime/bootstrap/CoreClassBootstrap.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/bootstrap/JavaCalls.h"
#include "runtime/bootstrap/PlaceholderEntry.h"
#include "runtime/bootstrap/Term.h"
#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/os/OSTime.h"
#include "runtime/os/SignalDispatcher.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"

namespace qkrn::bootstrap {

namespace {

using errorhandling::report::ErrorOutput;
using thread::ExecEnv;
using typedesc::ClassOrInterfTypeDesc;

constinit std::atomic<uint64_t> javaStartTime{0};

constexpr uint16_t kPublic = 0x0001;
constexpr uint16_t kStatic = 0x0008;

// Prints the pending exception as an uncaught one of the current thread,
// then the message; the start then fails.
bool reportInit(ExecEnv* ee, const char* message) noexcept {
  const uint64_t pending = ee->exceptionObj;
  if (pending != 0) {
    ee->exceptionObj = 0;
    MainMethodLauncher::reportLaunchError(ee, pending, nullptr);
  }
  Init::checkInitException(message);
  return false;
}

// Calls a static method of a boot-loader class; a missing class or method
// leaves its failure pending.
void callStatic(ExecEnv* ee, const char* className, const char* name,
                const char* descriptor) noexcept {
  ClassOrInterfTypeDesc* td = JavaCalls::bootClass(ee, className);
  if (td == nullptr) return;
  if (!classload::ClassInitialization::ensureInitialized(ee, td)) return;
  const uint64_t code = JavaCalls::findMethod(td, name, descriptor);
  if (code == 0) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoSuchMethodError, name);
    return;
  }
  JavaCalls::call(ee, code, nullptr, 0);
}

bool javaStep0(ExecEnv* ee) noexcept {
  // Finalizers run through our classes' finalize, on a Finalizer thread
  // with its Java thread object: set before the thread starts.
  JavaCalls::installFinalizers();
  JavaCalls::installMemoryUsage();
  // The collector's reference processing reaches our java.lang.ref before
  // the first collection can run (the next step makes collections
  // effective).
  if (!JavaCalls::startReferenceHandling(ee)) return false;
  // Java signal handlers (the class library's own, installed by
  // initializeSystemClass, among them) get their dispatcher thread.
  JavaCalls::installSignalDispatcher();
  if (!Init::initJava0(ee)) return false;
  // The finalizer thread, the virtual file system (started with the class
  // road) and then the class library's own system start.
  callStatic(ee, "java.lang.System", "initializeSystemClass", "()V");
  return ee->exceptionObj == 0;
}

bool javaStep1(ExecEnv* ee) noexcept {
  JavaCalls::installLoaderUpcalls();
  // The standard class loaders: the system loader is remembered for the
  // main class.
  ClassOrInterfTypeDesc* loader = JavaCalls::bootClass(ee, "java.lang.ClassLoader");
  if (loader == nullptr || !classload::ClassInitialization::ensureInitialized(ee, loader))
    return false;
  const uint64_t code =
      JavaCalls::findMethod(loader, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
  if (code == 0) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoSuchMethodError,
                                           "getSystemClassLoader");
    return false;
  }
  const uint64_t system = JavaCalls::call(ee, code, nullptr, 0);
  if (ee->exceptionObj != 0) return false;
  classload::StandardClassLoaders::systemLoader = system;
  // The signal dispatcher's thread (already running when a Java handler
  // was installed) and, when a trigger file is named, the file watcher.
  signals::SignalDispatcher::startThread();
  if (signals::SignalThreads::isFileWatcherNeeded()) signals::SignalThreads::startFileWatcher();
  return ee->exceptionObj == 0;
}

bool javaStep2(ExecEnv* ee) noexcept {
  (void)ee;
  if (vmopts::VMOptionsParser::javaAgents() != nullptr) {
    ErrorOutput::print("Error initializing instrumentation: check -javaagent option");
    return false;
  }
  return true;
}

}  // namespace

void Init::checkInitException(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  ErrorOutput::vprintf(format, args);
  va_end(args);
}

uint64_t Init::javaStartTime() noexcept {
  return bootstrap::javaStartTime.load(std::memory_order_acquire);
}

bool Init::initJava(ExecEnv* ee) noexcept {
  bootstrap::javaStartTime.store(os::OSTime::nanoTime(), std::memory_order_release);
  if (!memory::gc::GCSettings::current.disable) memory::gc::GC::allowCollections(true);
  // The "java" library was loaded with the thread classes: the main
  // thread's Thread constructor already calls natives.
  // The zip library was bound with the class road (the core-class
  // bootstrap), which found the boot class path's archives through it.
  if (!javaStep0(ee)) return reportInit(ee, "Exception occurred during initialization");
  if (!javaStep1(ee)) return reportInit(ee, "Unable to create system threads");
  if (vmopts::VMOptions::checkJava()) ApplicationEntries::checkJava(ee);
  if (!javaStep2(ee)) {
    return ee->exceptionObj == 0 ? false
                                 : reportInit(ee, "Exception occurred during initialization");
  }
  return true;
}

void MainMethodLauncher::reportLaunchError(ExecEnv* ee, uint64_t exception,
                                           const char* message) noexcept {
  if (exception != 0) {
    // The class library prints "Exception in thread ..." and the trace
    // through the thread's uncaught-exception dispatch.
    const uint64_t thread = ee->getThreadObject();
    if (thread != 0 && natives::JavaThreadObjects::binding.dispatchUncaughtException != nullptr) {
      thread::JavaThread::dispatchUncaughtException(ee, thread, exception);
      ee->exceptionObj = 0;
    } else {
      util::BStringBuffer text;
      ee->exceptionObj = exception;
      CoreClassBootstrap::describePending(ee, &text);
      ErrorOutput::printf("Exception in thread \"main\" %s", text.chars());
      text.free();
    }
  }
  if (message != nullptr) ErrorOutput::print(message);
  Term::setExitStatus(1);
}

uint64_t CommandLine::toJavaArgs(ExecEnv* ee) noexcept {
  const int32_t n = CommandLine::getArgCount();
  auto* string = typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::String);
  const uint64_t array = memory::jalloc::Allocator::newArrayOf(ee, string->asTypeDesc(), n);
  if (array == 0) return 0;
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t s = vmopts::VMOptions::platformString(ee, CommandLine::getArg(i));
    if (s == 0) return 0;
    auto* elements = reinterpret_cast<uint64_t*>(
        jobject::Ref(array).bodyAs<jobject::JavaArray>()->firstElement());
    elements[i] = s;
  }
  return array;
}

ClassOrInterfTypeDesc* MainMethodLauncher::loadClass(ExecEnv* ee, const char* configured,
                                                     uint64_t* classObject,
                                                     bool* notFound) noexcept {
  util::BStringBuffer name;
  name.append(configured);
  name.replaceChar('/', '.');
  const uint64_t cls = classload::ClassLoading::loadClass(
      ee, classload::StandardClassLoaders::systemLoader, name.chars());
  name.free();
  using typedesc::classobj::ClassObject;
  typedesc::TypeDesc* td =
      cls == 0 ? nullptr : ClassObject::ensureCompiled(ee, ClassObject::fromReference(cls));
  if (td != nullptr && !td->isClassOrInterface()) td = nullptr;
  auto* type = reinterpret_cast<ClassOrInterfTypeDesc*>(td);
  if (type != nullptr) classload::ClassInitialization::ensureInitialized(ee, type);
  if (ee->exceptionObj != 0 || type == nullptr) {
    if (notFound != nullptr) {
      *notFound =
          cls == 0 && (ee->exceptionObj == 0 || classload::ClassLoading::isNotFoundPending(ee));
    }
    classload::ClassLoading::replaceClassNotFound(ee, configured);
    return nullptr;
  }
  *classObject = cls;
  return type;
}

void MainMethodLauncher::runMain(ExecEnv* ee) noexcept {
  if (vmopts::VMOptionsParser::versionOnly()) return;
  const char* configured = vmopts::VMOptions::launcherMainClass();
  if (configured == nullptr || configured[0] == '\0') {
    reportLaunchError(ee, 0, "Main class not specified.");
    return;
  }
  uint64_t cls = 0;
  bool notFound = false;
  ClassOrInterfTypeDesc* type = loadClass(ee, configured, &cls, &notFound);
  if (type == nullptr) {
    const uint64_t failure = ee->exceptionObj;
    ee->exceptionObj = 0;
    // A class that was found but could not be defined, linked, compiled or
    // initialised is reported by its error alone, as java reports it.
    if (!notFound && failure != 0) {
      reportLaunchError(ee, failure, nullptr);
      return;
    }
    util::BStringBuffer message;
    message.appendFormat("Could not find the main class: %s", configured);
    reportLaunchError(ee, failure, message.chars());
    message.free();
    return;
  }
  uint16_t modifiers = 0;
  const uint64_t code =
      type->asTypeDesc()->isClass()
          ? JavaCalls::findMethod(type, "main", "([Ljava/lang/String;)V", &modifiers)
          : 0;
  if (code == 0 || (modifiers & kStatic) == 0) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoSuchMethodError, "main");
    const uint64_t failure = ee->exceptionObj;
    ee->exceptionObj = 0;
    reportLaunchError(ee, failure, "Main method not found.");
    return;
  }
  if ((modifiers & kPublic) == 0) {
    reportLaunchError(ee, 0, "Main method not public.");
    return;
  }
  const uint64_t args = CommandLine::toJavaArgs(ee);
  if (args != 0) JavaCalls::call(ee, code, &args, 1);
  if (const uint64_t escaped = ee->exceptionObj; escaped != 0) {
    ee->exceptionObj = 0;
    thread::JavaThread::dispatchUncaughtException(ee, ee->getThreadObject(), escaped);
    ee->exceptionObj = 0;
    Term::setExitStatus(1);
  }
}

void ApplicationEntries::checkJava(void*) noexcept {
  placeholderEntry("CheckJava");
}

}  // namespace qkrn::bootstrap
