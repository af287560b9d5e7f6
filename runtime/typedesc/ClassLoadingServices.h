// What the type descriptors ask of class loading: resolving types that were
// absent at compile time, the standard class loaders, and the registries of
// precompiled classes, packages and system classes.
//
// Class loading fills these hooks when it starts; until it does, each answers
// the neutral value noted beside it, and tests install their own.
#pragma once

#include <cstdint>

#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::typedesc {

struct ClassLoadingServices {
  // The real descriptor of an absent type (an absent class, or an absent
  // array whose tag says so), or null when resolution failed (the failure
  // is then pending on the thread). Unset: null.
  TypeDesc* (*resolveAbsent)(AbsentTypeDesc* absent) noexcept = nullptr;
  // The remembered standard loader for ID 1 or 2 (a reference). Unset: 0.
  uint64_t (*standardLoader)(uint32_t classloaderID) noexcept = nullptr;
  // The loader a custom class-loader ID maps to. Unset: 0.
  uint64_t (*loaderOfId)(uint32_t classloaderID) noexcept = nullptr;
  // Records a prepared precompiled class with its standard loader.
  void (*registerPrecompiled)(ClassOrInterfTypeDesc* td) noexcept = nullptr;
  // The protection domain of a class with a non-zero class-loader ID. Unset: 0.
  uint64_t (*protectionDomainOf)(ClassOrInterfTypeDesc* td) noexcept = nullptr;
  // Registers a class object of the boot loader; false when memory runs out.
  // Unset: true.
  bool (*addSystemClass)(void* classObject, int32_t nameHash) noexcept = nullptr;
  // Records the package of a prepared class (run time and start-up forms).
  void (*registerClassPackage)(ClassOrInterfTypeDesc* td) noexcept = nullptr;
  void (*lookupClassPackage)(ClassOrInterfTypeDesc* td) noexcept = nullptr;

  // Appends the dotted class name of a loading record, and stores a class
  // object's reference in the record (class loading's LoadingRecords fills
  // both). Unset: no name, nothing stored.
  void (*appendDefinedClassName)(uint64_t loadingRecord,
                                 util::BStringBuffer* buffer) noexcept = nullptr;
  void (*setRecordClassObject)(uint64_t loadingRecord, uint64_t classObject) noexcept = nullptr;

  static constinit inline ClassLoadingServices* current = nullptr;
};

}  // namespace qkrn::typedesc
