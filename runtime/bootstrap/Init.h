// Core initialisation state that other modules consult.
#pragma once

#include <cstdint>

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

  // TEMPORARY SEAM until the core classes are compiled at start-up: the
  // steps that need compiled Java classes (the core-class bootstrap:
  // compiling Object, String and the other core classes, the layout check,
  // the core class objects, the main thread, the Java-level initialisation
  // and the main method) run through this hook, called on the starting
  // thread after the core initialisation. Unset, the start entry reports
  // that they are not built and fails.
  using CoreClassBootstrap = bool (*)() noexcept;
  static void setCoreClassBootstrap(CoreClassBootstrap bootstrap) noexcept;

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
  static bool initJava0(void* ee) noexcept;

  // True once core initialisation has begun.
  static bool isStarted() noexcept;
  static void setStarted(bool started) noexcept;

  static EntryPointKind entryPointKind() noexcept;
  static void setEntryPointKind(EntryPointKind kind) noexcept;
};

}  // namespace qkrn::bootstrap
