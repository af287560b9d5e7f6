// Making compiled descriptors live: patching (relocation and binding, once),
// registration, preparation with class objects and class loaders, and the
// start-up steps of the type descriptors.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::typedesc {

// How a descriptor is prepared.
enum class PrepareMode : uint32_t {
  PatchOnly = 0,
  StandardLoader = 1,  // boot or standard class loader
  MaybeCustom = 2,     // may belong to a custom class loader
  NoClassObject = 3,   // the class object exists already
};

// The outcome of a preparation at run time.
enum class PrepareResult : uint32_t {
  Done = 0,
  // The interface counter is exhausted; the caller raises InternalError
  // with `kTooManyInterfacesMessage`.
  TooManyInterfaces = 1,
};

inline constexpr const char* kTooManyInterfacesMessage =
    "Number of loaded interfaces exceeds 65535.";

struct TypeDescOptions {
  // "vex.remove.import.jumps.from.vmt" and "...from.ivmt" (default false).
  bool removeImportJumpsFromVmt = false;
  bool removeImportJumpsFromIvmt = false;
  // The kernel's meta-logging switch.
  bool metaLogging = false;
  static constinit inline TypeDescOptions* current = nullptr;
};

struct TypeDescPreparation {
  static void patch(ClassOrInterfTypeDesc* td) noexcept;
  static void patch_gc_aware(ClassOrInterfTypeDesc* td) noexcept;
  // Registers a patched descriptor: code segments, static roots, interface
  // number. At run time an exhausted interface counter fails the call; at
  // start-up (`startUp`) it is fatal.
  static PrepareResult registerTypeDesc(ClassOrInterfTypeDesc* td, bool startUp) noexcept;

  // Takes the class-objects lock and prepares with the mode.
  static PrepareResult ensureClassObject(ClassOrInterfTypeDesc* td, PrepareMode mode) noexcept;
  // The start-up form: plain lock, no mode.
  static void ensureClassObjectLocked(ClassOrInterfTypeDesc* td) noexcept;

  static void initClassObjectsLock() noexcept;
  // The class-objects lock, for readers of what preparation changes.
  static void lockClassObjects() noexcept;
  static void unlockClassObjects() noexcept;
  // The interface counter (interfaces numbered so far).
  static uint32_t interfaceCount() noexcept;
  static void setInterfaceCount(uint32_t n) noexcept;
};

// Start-up steps, in the order the core initialisation runs them.
struct TypeDescs {
  static void checkCompatibility() noexcept;
  static int initPrimitiveTypes() noexcept;
  static void createCoreClassObjects() noexcept;
  static void markReady() noexcept;
  // Takes the next run-time class number (the previous counter value).
  static uint32_t waitUntilReady() noexcept;
};

}  // namespace qkrn::typedesc

// Runtime entry called by compiled code before a managed call into a class.
extern "C" void VR_PrepareType(qkrn::typedesc::ClassOrInterfTypeDesc* td) noexcept;
