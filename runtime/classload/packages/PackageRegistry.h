// The package registry: one package descriptor for every package of the boot
// class loader that the system knows (the packages of precompiled classes of
// the boot loader and those the boot class path defined from jars), in the
// 64-bucket table that java.lang.Package's natives read. For precompiled
// classes of other loaders the same descriptors define the package in that
// loader once, through the class library's ClassLoader.definePackage.
//
// Names are in internal form everywhere: slashes and a trailing slash
// (java/lang/). The first descriptor registered for a name stays the
// registry's; descriptors are never removed, and those made at run time live
// in never-freed memory.
#pragma once

#include <cstdint>

#include "runtime/classload/packages/PackageHashTable.h"
#include "runtime/typedesc/JavaPackageDesc.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::classload::packages {

struct PackageRegistry {
  // The start-up step. The table is static and starts empty; descriptors
  // that start-up registered before this step stay.
  static void init() noexcept;
  // Lets type preparation register the packages of precompiled classes
  // (registerClassPackage) and of core classes (registerCoreClassPackage).
  static void installHooks() noexcept;
  // Tests: an empty table again.
  static void resetForTesting() noexcept;
  static PackageHashTable* table() noexcept;
  // The recursive registry lock, taken inside a GC-safe region.
  static void lockGcAware() noexcept;
  static void unlockGcAware() noexcept;

  // A precompiled class that has a package descriptor got its class object:
  // prepares the descriptor, then boot registration for the boot loader, or
  // definePackage in the class's own loader.
  static void registerClassPackage(typedesc::ClassOrInterfTypeDesc* td) noexcept;
  // The same boot registration for a core class at start-up (plain lock,
  // the loader is not looked at).
  static void registerCoreClassPackage(typedesc::ClassOrInterfTypeDesc* td) noexcept;
  // Boot registration of a prepared descriptor (plain lock).
  static void registerDescriptor(typedesc::JavaPackageDesc* desc) noexcept;
  // The boot class path defined a class (a reference) from an entry whose
  // archive is jarPath (null for a directory): registers its package with
  // that path unless the package is known already. Out of memory is fatal.
  static void registerJarPackage(uint64_t classObject, const char* jarPath) noexcept;
  // Defines the descriptor's package in the class's loader once per loader;
  // false with the exception of ClassLoader.definePackage pending.
  static bool definePackage(thread::ExecEnv* ee, uint64_t classObject,
                            typedesc::JavaPackageDesc* desc) noexcept;

  // The dotted name of an internal one (java/lang/ gives java.lang); 0 with
  // OutOfMemoryError pending.
  static uint64_t toJavaPackageName(thread::ExecEnv* ee, const char* internalName) noexcept;
  // Appends the package of a dotted class name in internal form ("a.b.C"
  // gives "a/b/"); false, with nothing appended, for a name without a dot.
  static bool packageNameOf(const char* dottedClassName, util::BStringBuffer* out) noexcept;

  // Boot registration itself, for tests: true when the descriptor was put
  // into the table, false when it was registered already or lost to an
  // earlier descriptor of its name.
  static bool registerAsSystem(typedesc::JavaPackageDesc* desc, bool gcAware) noexcept;
  // The descriptor registered for an internal name, or null (takes the
  // lock).
  static typedesc::JavaPackageDesc* find(const char* internalName) noexcept;

  // Where run-time descriptors come from: never-freed memory (the heap's
  // forever pages); tests without a heap install the C allocator.
  using AllocateFn = void* (*)(uint64_t size) noexcept;
  static constinit inline AllocateFn allocateDescriptor = nullptr;
};

}  // namespace qkrn::classload::packages
