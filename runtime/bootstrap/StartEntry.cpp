// The start entry of an executable (VR_EntryPoint), the entry that hands
// over its start-up options (VRS_SetStartupOptions), and the core
// initialisation's steps in their fixed order.
#include <atomic>

#include "runtime/bincomps/ClassToDllMapping.h"
#include "runtime/bincomps/Loader.h"
#include "runtime/bootstrap/CoreClassBootstrap.h"
#include "runtime/bootstrap/EclipseMainMethodLauncher.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/bootstrap/JavaStart.h"
#include "runtime/bootstrap/StartEntry.h"
#include "runtime/bootstrap/Term.h"
#include "runtime/bootstrap/splash/JavaSplash.h"
#include "runtime/classload/LoadedClassesRegistry.h"
#include "runtime/classload/constraints/CLConstraintRegistry.h"
#include "runtime/classload/packages/PackageRegistry.h"
#include "runtime/common/OnceFlag.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/excepts/FPU.h"
#include "runtime/excepts/HardwareFaults.h"
#include "runtime/filesys/EmbeddedFileSystem.h"
#include "runtime/jit/mem/JitMemory.h"
#include "runtime/jni/jvm/JVMInterface.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CPUInfo.h"
#include "runtime/os/LibraryLinkFarm.h"
#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSFile.h"
#include "runtime/os/OSSignalHandler.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/OSTime.h"
#include "runtime/os/OSVersion.h"
#include "runtime/os/PosixClock.h"
#include "runtime/os/SignalDispatcher.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/MainThread.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"

namespace qkrn::bootstrap {

namespace {

using errorhandling::report::ErrorOutput;

struct CommandLineState {
  std::int32_t count;
  char** vector;
};
constinit CommandLineState commandLine{};
constinit std::atomic<StartStepTrace> stepTrace{nullptr};
constinit common::OnceFlag runtimeSteps;

struct Step {
  int number;
  const char* name;
  bool (*run)() noexcept;
};

template <void (*F)() noexcept>
bool always() noexcept {
  F();
  return true;
}

bool markStarted() noexcept {
  Init::setStarted(true);
  return true;
}

bool checkCpu() noexcept {
  if (os::CPUInfo::isSupported()) return true;
  ErrorOutput::print(
      "Fatal error: current CPU type is not supported.\n"
      "This application requires at least Pentium-class processor.\n");
  return false;
}

// The virtual machine's shim library (its JVM_Initialize takes the JVMI
// table) and the class library's "java" library with its strict sine,
// cosine and tangent; the exit actions close both.
bool loadVMLibraries() noexcept {
  return jni::jvm::JVMInterface::loadVMLibraries();
}

// The handlers of hardware faults, with the resumer of managed code's faults.
void installHardwareFaultHandlers() noexcept {
  excepts::HardwareFaults::installResumer();
  os::OSExceptionHandler::installAll();
}

// The thread layer, and with it the GC-safe regions of the layers below the
// memory manager: from here on a thread can have a record to mark safe.
bool startThreadLayer() noexcept {
  memory::gc::sections::GCSafe::installHooks();
  return os::OSThread::initThreading();
}

// The soft limit of open files up to the hard one, unless
// "vex.max.fd.limit" is off.
void raiseOpenFilesLimit() noexcept {
  if (vmopts::VMOptions::maxFdLimit()) os::OSFile::raiseOpenFilesLimit();
}

// The map's ".dlls" log, written at exit when "vex.log.dlls" asks for it.
void writeUsedDllsIfLogged() noexcept {
  if (vmopts::ClassLoaderOptions::logDlls()) bincomps::ClassToDllMapping::writeUsedDlls();
}

// The map's tables, and its ".dlls" log among the exit actions.
bool initClassToDllMapping() noexcept {
  Term::services.writeComponentList = &writeUsedDllsIfLogged;
  return bincomps::ClassToDllMapping::init(&filesys::EmbeddedFileSystem::mountComponent);
}

bool reserveJitMemory() noexcept {
  return jit::mem::JitMemory::isReserved() || jit::mem::JitMemory::reserve();
}

// The steps in their fixed order. The object model's, allocator's and
// string pool's steps run as Init::initCore, in their own fixed order; the
// steps whose owners are not built yet (the JNI tables, the global
// references, the start-up accelerator) join at their numbers when they
// land.
constexpr Step kSteps[] = {
    {1, "started flag", &markStarted},
    {2, "hardware-exception handlers", &always<&installHardwareFaultHandlers>},
    {3, "break-signal handler thread", &always<&os::OSSignalHandler::start>},
    {6, "processor detection", &always<&os::CPUInfo::ensureDetected>},
    {7, "floating-point unit", &always<&excepts::FPU::resetAll>},
    {8, "supported processor", &checkCpu},
    {9, "kernel and C library versions", &os::OSVersion::checkMinimum},
    {10, "pre-closed file descriptor", &always<&os::OSFile::initPreCloseFd>},
    {11, "page size", &always<&os::VirtualMemory::init>},
    {14, "loader-constraint registry", &classload::constraints::CLConstraintRegistry::init},
    {15, "system classes registry", &classload::SystemClassesRegistry::init},
    {16, "runtime directory", &vmopts::VMOptions::findRuntimeDirectory},
    {17, "property table", &vmopts::VMOptions::init},
    {19, "thread-local storage", &os::ThreadLocalStorage::init},
    {20, "processor clocks", &always<&os::OSTime::initCpuClock>},
    {21, "thread layer", &startThreadLayer},
    {22, "timed-wait clock", &always<&os::PosixClock::ensureInit>},
    {24, "class-to-library map tables", &initClassToDllMapping},
    {25, "system properties and options", &vmopts::VMOptions::initProperties},
    {26, "open-files limit", &always<&raiseOpenFilesLimit>},
    {27, "run-time code memory", &reserveJitMemory},
    {28, "allocator, heap and string pool", &Init::initCore},
    {46, "registered components prepared", &bincomps::Loader::prepareAllComponents},
    {50, "class-to-library map", &bincomps::ClassToDllMapping::loadTable},
    {51, "package registry", &always<&classload::packages::PackageRegistry::init>},
    {53, "signal dispatcher", &signals::SignalDispatcher::init},
    {54, "Java thread layer", &always<&thread::JavaThread::initThreading>},
    {55, "library link farm", &always<&os::LibraryLinkFarm::create>},
    {56, "virtual-machine libraries", &loadVMLibraries},
};

static_assert(signals::SignalDispatcher::kDefaultActionExitStatus == kSignalExitStatus);

// A Java signal's default action and the signal-file watcher's halt end the
// process through termination. Installed before the first step: the
// break-signal thread (step 3) can deliver a signal from then on.
void installSignalTermination() noexcept {
  signals::SignalTermination::exit = [](int status) noexcept { Term::terminate(status); };
  signals::SignalTermination::halt = [](thread::ExecEnv* self, int status) noexcept {
    Term::halt(self, status, false);
  };
}

bool runSteps() noexcept {
  // A fatal error from here on ends through termination.
  Term::installFatalErrorHooks();
  installSignalTermination();
  for (const Step& step : kSteps) {
    Init::traceStep(step.number, step.name);
    if (!step.run()) return false;
  }
  return true;
}

}  // namespace

void CommandLine::init(int argc, char** argv) noexcept {
  commandLine.count = argc > 1 ? argc - 1 : 0;
  commandLine.vector = argc > 1 ? argv + 1 : nullptr;
}
std::int32_t CommandLine::getArgCount() noexcept {
  return commandLine.count;
}
const char* CommandLine::getArg(std::int32_t index) noexcept {
  return index >= 0 && index < commandLine.count ? commandLine.vector[index] : nullptr;
}

bool Init::initRuntime() noexcept {
  return runtimeSteps.run([](void*) noexcept { return runSteps(); }, nullptr);
}

void Init::setStepTrace(StartStepTrace trace) noexcept {
  stepTrace.store(trace, std::memory_order_release);
}

void Init::traceStep(int number, const char* name) noexcept {
  if (StartStepTrace trace = stepTrace.load(std::memory_order_acquire)) trace(number, name);
}

}  // namespace qkrn::bootstrap

// ---- Runtime entries ------------------------------------------------------------

extern "C" {

// VR_EntryPoint: never returns; every path ends through Term.
[[noreturn]] void qkrn_VR_EntryPoint(std::int32_t kind, std::int32_t argc, char** argv) noexcept {
  using namespace qkrn;
  using bootstrap::Init;
  using bootstrap::Term;
  memory::gc::GC::allowCollections(false);
  Init::setEntryPointKind(static_cast<bootstrap::EntryPointKind>(kind));
  bootstrap::CommandLine::init(argc, argv);
  if (!Init::initRuntime()) Term::exitOnError();
  // A service is declared by the multi-application start-up options or by
  // the executable's NTService record.
  using vmopts::VMOptions;
  const bool service = VMOptions::multiApplication()
                           ? VMOptions::ntService()
                           : VMOptions::ntService() || VMOptions::serviceName() != nullptr;
  if (service) {
    errorhandling::report::ErrorOutput::print(
        "Windows service entry point should not be called on *nix systems");
    Term::exitOnError();
  }
  // The main thread's record, the core classes compiled on it, then its
  // attachment (the thread groups and its Thread object).
  thread::ExecEnv* ee = thread::MainThread::createRecord();
  if (!bootstrap::CoreClassBootstrap::run(ee)) Term::exitOnError();
  int stackMarker = 0;
  if (!thread::MainThread::attach(ee, reinterpret_cast<std::uint64_t>(&stackMarker))) {
    Term::exitOnError();
  }
  if (!Init::initJava(ee)) Term::exitOnError();
  if (bootstrap::splash::JavaSplash::hasSplash()) bootstrap::splash::JavaSplash::showSplash(ee);
  // An Eclipse RCP executable launches its application through the RCP
  // launcher (which ends the process except with -version).
  if (static_cast<bootstrap::EntryPointKind>(kind) ==
      bootstrap::EntryPointKind::kEclipseRcpExecutable) {
    bootstrap::EclipseMainMethodLauncher::eclipseLauncherRun(ee);
  } else {
    bootstrap::MainMethodLauncher::runMain(ee);
  }
  thread::JavaThread::detachCurrentThread(ee, false, true);
  Term::exit();
}

void qkrn_VRS_SetStartupOptions(const char* const* vector, const char* mainClass,
                                bool multiApplication, bool service,
                                const char* serviceName) noexcept {
  qkrn::vmopts::VMOptions::setStartupOptions(vector, mainClass, multiApplication, service,
                                             serviceName);
}
}
