#include "runtime/bootstrap/Term.h"

#include <unistd.h>

#include "runtime/bootstrap/PlaceholderEntry.h"
#include "runtime/classload/bootclassload/BootClassPathIndex.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/errorhandling/report/FatalErrorHooks.h"
#include "runtime/excepts/FPU.h"
#include "runtime/jit/JitDriver.h"
#include "runtime/jni/calls/NativeCall.h"
#include "runtime/jni/jvm/JVMInterface.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCStatistics.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::bootstrap {

namespace {

using errorhandling::report::ErrorOutput;

constinit int storedExitStatus = 0;
// Taken by the first terminating thread and never released; recursive, so
// that the same thread failing inside an exit action comes back to it.
constinit os::CriticalSection terminationLock{};
constinit bool terminating = false;

void run(TermServices::Action action) noexcept {
  if (action != nullptr) action();
}

void run(TermServices::ManagedAction action, thread::ExecEnv* self) noexcept {
  if (action != nullptr) action(self);
}

// The native side of halt: {callback, status, flag}.
struct HaltCall {
  int status;
  bool fromSignalThread;
};

void haltCallback(void* argument) noexcept {
  const auto* call = static_cast<const HaltCall*>(argument);
  if (call->fromSignalThread) SystemDependentTerm::exitProcessFromSignalThread(call->status);
  Term::terminate(call->status);
}

static_assert(errorhandling::report::FatalErrorHooks::kDefaultExitStatus == kFatalErrorExitStatus);

// The fatal-error path's bindings: this termination, the floating-point
// unit's reset and the options of the crash report's contact line.
constexpr errorhandling::report::FatalErrorHooks kFatalErrorBindings = {
    &Term::exitOnError, &excepts::FPU::reset, &vmopts::VMOptions::runtimeErrorMessage,
    &vmopts::VMOptions::runtimeDirectoryGiven};

}  // namespace

void Term::installFatalErrorHooks() noexcept {
  errorhandling::report::FatalErrorHooks::install(&kFatalErrorBindings);
}

int Term::exitStatus() noexcept {
  return __atomic_load_n(&storedExitStatus, __ATOMIC_ACQUIRE);
}

void Term::setExitStatus(int status) noexcept {
  __atomic_store_n(&storedExitStatus, status, __ATOMIC_RELEASE);
}

void Term::exit() noexcept {
  terminate(exitStatus());
}

void Term::exitOnError() noexcept {
  terminate(kFatalErrorExitStatus);
}

void Term::exitOnSignal() noexcept {
  terminate(kSignalExitStatus);
}

void Term::terminate(int status) noexcept {
  terminationLock.enter();
  if (terminating) {
    ErrorOutput::print("Fatal Error: Crash during termination.");
  } else {
    terminating = true;
    runExitActions();
  }
  setExitStatus(status);
  SystemDependentTerm::exitProcess(status);
}

void Term::halt(thread::ExecEnv* self, int status, bool fromSignalThread) noexcept {
  HaltCall call{status, fromSignalThread};
  jni::NativeCallRecord record{&haltCallback, &call, 0};
  jni::NativeCall::invoke(self, &record);
  // The callback does not return.
  __builtin_unreachable();
}

void Term::shutdownJava(thread::ExecEnv* self) noexcept {
  thread::JavaCall::invoke(self, natives::JavaThreadObjects::binding.shutdown);
  // What the hooks leave pending ends here: the process is on its way out.
  self->exceptionObj = 0;
  releaseResources(self);
}

void Term::releaseResources(thread::ExecEnv* self) noexcept {
  run(services.writeTrialRunLog, self);
  // Closes the entries and removes the unpack directory.
  classload::bootclassload::BootClassPathIndex::shutdown();
  // "vex.jit.show.total.time", "vex.jit.loud".
  jit::JitDriver::printTotals();
  run(services.shutdownRemoteFileSystem, self);
}

void Term::runExitActions() noexcept {
  run(services.saveStartupMap);
  run(services.printVcfStatistics);
  run(services.writeComponentList);
  run(services.finishWorkingSetReport);
  // The collector's reports need its records: none before it starts.
  if (memory::gc::GC::isInitialized()) memory::gc::GCStatistics::printTotals();
  jni::jvm::JVMInterface::unloadVMLibraries();
  if (memory::gc::GC::isInitialized()) memory::gc::GC::printTimings();
}

void Term::atExit1() noexcept {
  placeholderEntry("atExit1");
}

void Term::atExit80() noexcept {
  placeholderEntry("atExit80");
}

void SystemDependentTerm::exitProcess(int status) noexcept {
  // The run's own temporary directory goes through descriptors, never
  // following a link planted in it or in its place.
  if (const char* own = vmopts::VMOptions::tempDirectory()) {
    if (!vmopts::VMOptions::removeTempDirectory()) {
      ErrorOutput::printf("Cannot remove the temporary directory %s\n", own);
    }
  }
  ::_exit(status);
}

void SystemDependentTerm::exitProcessFromSignalThread(int) noexcept {
  QKRN_RUNTIME_ERROR("%s",
                     "SystemDependentTerm.exitProcessFromSignalThread() should not be called on "
                     "Linux");
}

}  // namespace qkrn::bootstrap
