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

struct Init {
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
