// Loading the run-time compiler and running one compilation.
#include "runtime/jit/JitDriver.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StackOverflowHandling.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/JitSettings.h"
#include "runtime/jit/mem/CompilerOutputHandlerImpl.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSFile.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::jit {

namespace {

using common::jit::CompileEntryError;
using common::jit::JavaExceptionPending;
using common::jit::JITCompiler;
using excepts::StandardExceptions;

using Factory = JITCompiler* (*)();

std::mutex libraryLock;
void* libraryHandle = nullptr;
Factory factory = nullptr;
// A function-local string: the kernel has no global constructors.
std::string& testLibraryPath() {
  static std::string path;
  return path;
}
std::atomic<int32_t> componentCounter{0};

// Messages of raised errors: the pending exception refers to the text until
// it is thrown, so each lives in per-thread storage.
thread_local std::string raisedMessage;
// The message of a failure's cause made from the compiler's own text.
thread_local std::string causeMessage;

void raiseInternalError(thread::ExecEnv* ee, std::string message) noexcept {
  raisedMessage = std::move(message);
  StandardExceptions::raiseNamed(ee, "java.lang.InternalError", raisedMessage.c_str());
}

// InternalError "JIT compiler failed to compile <class>" whose cause is
// `cause` (a Throwable reference; none: no cause).
void raiseCompileFailure(thread::ExecEnv* ee, const std::string& message, uint64_t cause) noexcept {
  raiseInternalError(ee, message);
  const uint64_t failure = StandardExceptions::pending(ee);
  if (failure != 0 && cause != 0 && excepts::ExceptionClasses::isThrowable(failure)) {
    memory::heapword::fieldU64(failure, excepts::ExceptionClasses::CAUSE_OFFSET) = cause;
  }
}

// An InternalError of the compiler's own failure text, as a cause.
uint64_t compilerFailureCause(thread::ExecEnv* ee, const std::string& text) noexcept {
  causeMessage = text;
  StandardExceptions::raiseNamed(ee, "java.lang.InternalError", causeMessage.c_str());
  const uint64_t cause = StandardExceptions::pending(ee);
  StandardExceptions::clearPending(ee);
  return cause;
}

}  // namespace

std::string JitDriver::libraryPath() {
  if (!testLibraryPath().empty()) return testLibraryPath();
  std::string path;
  if (const char* home = vmopts::VMOptions::runtimeDirectory()) path = home;
  path += "/vexrt/libqjit";
  if (const char* product = vmopts::VMOptions::productVersionText()) path += product;
  if (const char* code = vmopts::VMOptions::profileCode()) path += code;
  path += ".so";
  return path;
}

void JitDriver::setLibraryPathForTesting(const char* path) noexcept {
  std::lock_guard guard(libraryLock);
  testLibraryPath() = path == nullptr ? "" : path;
  if (libraryHandle != nullptr) os::DynamicLibs::unload(libraryHandle);
  libraryHandle = nullptr;
  factory = nullptr;
}

bool JitDriver::isLoaded() noexcept {
  std::lock_guard guard(libraryLock);
  return libraryHandle != nullptr;
}

bool JitDriver::loadLibrary(thread::ExecEnv* ee) noexcept {
  std::lock_guard guard(libraryLock);
  if (libraryHandle != nullptr || vmopts::VMOptions::singleComponent()) return true;
  const std::string path = libraryPath();
  util::BStringBuffer error;
  void* handle = os::DynamicLibs::load(path.c_str(), &error);
  if (handle == nullptr) {
    std::string text(error.chars() == nullptr ? "" : error.chars(),
                     static_cast<size_t>(error.getLen()));
    error.free();
    raiseInternalError(ee, "Unable to load JIT compiler library \"" + path + "\": " + text);
    return false;
  }
  error.free();
  libraryHandle = handle;
  return true;
}

JITCompiler* JitDriver::newCompiler(thread::ExecEnv* ee) noexcept {
  if (!loadLibrary(ee)) return nullptr;
  Factory make;
  {
    std::lock_guard guard(libraryLock);
    if (factory == nullptr) {
      // A single-component program carries the compiler in itself.
      factory = reinterpret_cast<Factory>(libraryHandle != nullptr
                                              ? os::DynamicLibs::findSymbol(libraryHandle, kFactory)
                                              : dlsym(RTLD_DEFAULT, kFactory));
    }
    make = factory;
  }
  if (make == nullptr) {
    raiseInternalError(ee, std::string("Unable to find JIT compiler class ") + kCompilerClass);
    return nullptr;
  }
  JITCompiler* compiler = nullptr;
  try {
    compiler = make();
  } catch (...) {
    compiler = nullptr;
  }
  if (compiler == nullptr) {
    raiseInternalError(ee, "Unable to create instance of JIT compiler");
    return nullptr;
  }
  return compiler;
}

void JitDriver::printTotals(const mem::CompilerOutputHandlerImpl* handler) noexcept {
  if (handler != nullptr) JitStatistics::logTotalMemory(handler->usedMemory());
  JitStatistics::printTotals();
}

std::string JitDriver::nextComponentName() {
  return "$jittomem" + std::to_string(componentCounter.fetch_add(1)) + ".so";
}

bincomps::ComponentDescriptor* JitDriver::runCompiler(
    thread::ExecEnv* ee, common::jit::ClassRef cls, const char* className, uint64_t arguments,
    common::jit::QStringRef outputName, common::jit::TypeInfoProvider& types,
    mem::CompilerOutputHandlerImpl& out) noexcept {
  // A compilation needs the compiler's reserve of stack below its deepest
  // level: a class first used deep in a recursion (or a deep chain of
  // static initialisers) that leaves less is a stack overflow of the
  // program, as it would be for any other call.
  // Measured as the compiler measures it, on the stack the system gave the
  // thread (a thread attached from outside may have more than the kernel
  // counts on).
  if (common::jit::systemStackLeftBelow(excepts::StackOverflowHandling::currentFrameAddress()) <=
      common::jit::COMPILER_STACK_RESERVE + common::jit::COMPILER_STACK_MARGIN) {
    excepts::StackOverflowHandling::throwStackOverflowError(ee);
    return nullptr;
  }
  if (!out.reset()) return nullptr;
  JITCompiler* compiler = newCompiler(ee);
  if (compiler == nullptr) {
    out.release();
    return nullptr;
  }
  const std::string failed = std::string("JIT compiler failed to compile ") + className;
  bool compiled = false;
  try {
    compiler->compile(JITCompiler::INTERFACE_VERSION, arguments, cls, out, types, outputName);
    compiled = true;
  } catch (const JavaExceptionPending& e) {
    // Out of memory and thread death pass unchanged; anything else becomes
    // the cause of the compiler's failure.
    if (e.kind() == JavaExceptionPending::Kind::OTHER || StandardExceptions::pending(ee) == 0)
      raiseCompileFailure(ee, failed, StandardExceptions::pending(ee));
  } catch (const CompileEntryError& e) {
    // The exception a callback left pending is the cause; without one, an
    // InternalError of the compiler's text.
    const uint64_t pending = StandardExceptions::pending(ee);
    raiseCompileFailure(ee, failed, pending != 0 ? pending : compilerFailureCause(ee, e.message()));
  } catch (const std::bad_alloc&) {
    StandardExceptions::throwOutOfMemoryError(ee);
  } catch (...) {
    raiseInternalError(ee, failed);
  }
  delete compiler;
  bincomps::ComponentDescriptor* cd = compiled ? out.finish() : nullptr;
  if (cd == nullptr) {
    out.release();
    return nullptr;
  }
  if (StandardExceptions::pending(ee) != 0) {
    out.release();
    return nullptr;
  }
  cd->loadedByJIT = 1;
  JitStatistics::logMemoryDelta(out.lastMemoryDelta());
  return cd;
}

// ---- Statistics ----------------------------------------------------------

namespace {

std::mutex statsLock;
bool logFlag = false;
int progressFd = -1;
int64_t startMillis = 0;
int64_t totalMillis = 0;
int32_t totalClassCount = 0;

int64_t nowMillis() noexcept {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

void jitLog(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
void jitLog(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  os::OSConsole::vfprintf(1, format, args);
  va_end(args);
}

}  // namespace

void JitStatistics::init() noexcept {
  std::lock_guard guard(statsLock);
  if (JitSettings::progressFile != nullptr && progressFd < 0)
    progressFd = os::OSFile::openOutputFile(JitSettings::progressFile, nullptr);
  logFlag = JitSettings::loud || JitSettings::showTotalTime || JitSettings::progressFile != nullptr;
}

bool JitStatistics::logging() noexcept {
  std::lock_guard guard(statsLock);
  return logFlag;
}

void JitStatistics::logCompile(const char* dottedName) noexcept {
  if (JitSettings::loud) jitLog("[JIT compiler] compile %s\n", dottedName);
  std::lock_guard guard(statsLock);
  startMillis = nowMillis();
}

void JitStatistics::logFinished(int32_t classes) noexcept {
  std::lock_guard guard(statsLock);
  int64_t elapsed = nowMillis() - startMillis;
  if (elapsed < 0) elapsed = 0;
  if (JitSettings::loud)
    jitLog("[JIT compiler] compilation finished in %dms, classes: %d\n", static_cast<int>(elapsed),
           static_cast<int>(classes));
  totalMillis += elapsed;
  totalClassCount += classes;
  if (progressFd >= 0) {
    const int32_t count = totalClassCount;
    if (pwrite(progressFd, &count, sizeof count, 0) == sizeof count) fsync(progressFd);
  }
}

void JitStatistics::logMemoryDelta(uint64_t bytes) noexcept {
  if (JitSettings::stat)
    jitLog("[JIT compiler] used mem delta: %zu bytes\n", static_cast<size_t>(bytes));
}

void JitStatistics::logTotalMemory(uint64_t bytes) noexcept {
  if (JitSettings::stat)
    jitLog("[JIT compiler] total used mem: %zu bytes\n", static_cast<size_t>(bytes));
}

void JitStatistics::printTotals() noexcept {
  std::lock_guard guard(statsLock);
  if (progressFd >= 0) {
    close(progressFd);
    progressFd = -1;
  }
  if (JitSettings::loud)
    jitLog("JITCompiler: total compilation time: %dms, classes: %d\n",
           static_cast<int>(static_cast<int32_t>(totalMillis)), static_cast<int>(totalClassCount));
  else if (JitSettings::showTotalTime)
    os::OSConsole::fprintf(1, "JITCompiler: total compilation time: %dms, classes: %d\n",
                           static_cast<int>(static_cast<int32_t>(totalMillis)),
                           static_cast<int>(totalClassCount));
}

int32_t JitStatistics::totalClasses() noexcept {
  std::lock_guard guard(statsLock);
  return totalClassCount;
}

void JitStatistics::resetForTesting() noexcept {
  std::lock_guard guard(statsLock);
  if (progressFd >= 0) close(progressFd);
  progressFd = -1;
  logFlag = false;
  startMillis = totalMillis = 0;
  totalClassCount = 0;
}

}  // namespace qkrn::jit
