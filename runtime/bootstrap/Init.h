// Core initialisation state that other modules consult.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::bootstrap {

// How the runtime was entered.
enum class EntryPointKind : std::uint32_t {
  kUnknown = 0,
  kInvocationInterface = 1,
  kExecutable = 2,
  kEclipseRcpExecutable = 3,
  kExecutableWithSplash = 5,
};

// The program arguments handed to the start entry, the program name
// dropped.
struct CommandLine {
  static void init(int argc, char** argv) noexcept;
  static std::int32_t getArgCount() noexcept;
  static const char* getArg(std::int32_t index) noexcept;
  // The application's String[]: one element per argument, decoded from the
  // platform encoding; 0 with the exception pending.
  static std::uint64_t toJavaArgs(thread::ExecEnv* ee) noexcept;
};

// One step of the core initialisation as the step trace reports it: its
// number in the fixed order and its name.
using StartStepTrace = void (*)(int number, const char* name) noexcept;

struct Init {
  // The core initialisation: every start-up step in its fixed order, once
  // per process (a second call answers the first call's result).
  static bool initRuntime() noexcept;
  // Test hook: called before each step of initRuntime with its number and
  // name (null: none).
  static void setStepTrace(StartStepTrace trace) noexcept;

  // Reports a step to the step trace (number 0: a step of the core-class
  // bootstrap, named by what it compiles or does).
  static void traceStep(int number, const char* name) noexcept;

  // The Java-level start on the main thread `ee` (attached, with the core
  // classes compiled): collections allowed unless vex.gc.disable, the "java"
  // library, initJava0 with java.lang.System's own start, the standard class
  // loaders, CheckJava when vex.check.java is set, the agents. A failure
  // prints the pending exception and its message; false.
  static bool initJava(thread::ExecEnv* ee) noexcept;
  // Prints the formatted text and a newline on standard error.
  static void checkInitException(const char* format, ...) noexcept
      __attribute__((format(printf, 1, 2)));
  // The monotonic clock in nanoseconds when the Java-level start began.
  static uint64_t javaStartTime() noexcept;

  // The core initialisation's steps of the allocator and the string pool, in
  // their fixed order: native allocator hooks, the safepoint trap scheme,
  // the memory manager, the out-of-memory log, the block-page supply, the
  // LARGE engine, the forever area, the string pool. Runs once; a failing
  // step prints its report and makes every call answer false.
  static bool initCore() noexcept;
  // The object model's steps that read the core classes' descriptors, once
  // the class road has registered them (the classes are compiled at run
  // time, so this is the earliest point): the consistency check, the
  // class-object heap and registry, the primitive descriptors' class
  // objects, the array registry, the class-objects lock and the core class
  // objects, in this order; then the type system is marked ready. Runs once.
  static bool initCoreClasses() noexcept;
  // The first Java-level step, on the starting thread `ee` once the core
  // steps and the core classes are in place: creates the preallocated
  // exceptions before any Java code can raise one that needs them. The
  // finalizer and collector threads, the collector's booted mark, the
  // virtual file system and the class library's system initialisation
  // follow here as they arrive. False with the failure's exception pending;
  // runs its steps once.
  static bool initJava0(thread::ExecEnv* ee) noexcept;

  // True once core initialisation has begun.
  static bool isStarted() noexcept;
  static void setStarted(bool started) noexcept;

  static EntryPointKind entryPointKind() noexcept;
  static void setEntryPointKind(EntryPointKind kind) noexcept;
};

}  // namespace qkrn::bootstrap
