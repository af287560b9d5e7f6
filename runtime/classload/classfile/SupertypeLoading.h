// What the class-file parser asks of the class-loading road, so that the
// parser stays below the road: it loads its superclass and superinterfaces
// through `loadSuperType`, asks a loaded class whether it is an interface or
// final and for its name, and makes the checks of completeParse through the
// resolver hooks. Class objects are passed as their body addresses.
// LoadingRecords installs the road's answers; parser tests install their
// own; unset hooks answer as noted.
#pragma once

#include <cstdint>

#include "runtime/classload/classfile/ByteText.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload::classfile {

struct SupertypeLoading {
  // Loads the supertype superName (internal form) for className being
  // defined by loader; the class object, or null with the failure pending.
  // Unset: NoClassDefFoundError with the binary name.
  void* (*loadSuperType)(thread::ExecEnv* ee, uint64_t loader, ByteText className,
                         ByteText superName) noexcept = nullptr;
  // Unset: false.
  bool (*isInterface)(void* classObject) noexcept = nullptr;
  bool (*isFinal)(void* classObject) noexcept = nullptr;
  // Class.getName() of a class object, NUL-terminated. Unset: "".
  const char* (*nameOf)(void* classObject) noexcept = nullptr;
  // Resolver.isAccessible (referring, referred). Unset: true.
  bool (*isAccessible)(thread::ExecEnv* ee, void* referring, void* referred) noexcept = nullptr;
  // Resolver.checkOverrides (defined class, superclass, name, descriptor);
  // false with the failure pending. Unset: true.
  bool (*checkOverrides)(thread::ExecEnv* ee, void* definedClass, void* superclass, ByteText name,
                         ByteText descriptor) noexcept = nullptr;
  // Resolver.checkInheritedMethodConstraints, likewise. Unset: true.
  bool (*checkInheritedMethodConstraints)(thread::ExecEnv* ee, void* definedClass, void* interface,
                                          ByteText name, ByteText descriptor) noexcept = nullptr;
  // The class-file data (a ClassFileParser) of a class defined at run time,
  // or null. Unset: null.
  void* (*classFileDataOf)(void* classObject) noexcept = nullptr;

  static constinit inline SupertypeLoading* current = nullptr;
};

// The settings the parser reads; the option registry points `current` at
// its record ("vex.ignore.class.file.version", the configured version code).
struct ClassFileSettings {
  // "vex.ignore.class.file.version".
  bool ignoreClassFileVersion = false;
  // The configured Java version code.
  uint32_t javaVersionCode = 8091;

  static constinit inline ClassFileSettings* current = nullptr;
};

}  // namespace qkrn::classload::classfile
