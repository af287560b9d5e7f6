// The compiler's one door to the kernel's class-level type queries.
//
// Seam: until the compiler driver binds this to the kernel's
// TypeInfoProvider, a provider is installed by whoever runs the compiler (the
// tests install fakes). Every call without a provider is an internal error.
#pragma once

#include <cstdint>

#include "compiler/fe/Name.h"

namespace qjit::u {

// The kernel's handle of a class (its class object); opaque to the compiler.
struct ClassHandle;

class TypeInfoProviderView {
 public:
  virtual int32_t getBytecodeChecksum(const ClassHandle* cls) = 0;
  virtual int32_t getClassloaderID(const ClassHandle* cls) = 0;
  virtual int32_t getID(const ClassHandle* cls) = 0;
  virtual fe::Name getName(const ClassHandle* cls) = 0;
  virtual bool isCompiled(const ClassHandle* cls) = 0;
  virtual bool needVerify(const ClassHandle* cls) = 0;

 protected:
  ~TypeInfoProviderView() = default;
};

struct TypeInfoCalls {
  static void install(TypeInfoProviderView* provider) noexcept;
  static TypeInfoProviderView* installed() noexcept;
  static int32_t getBytecodeChecksum(const ClassHandle* cls);
  static int32_t getClassloaderID(const ClassHandle* cls);
  static int32_t getID(const ClassHandle* cls);
  static fe::Name getName(const ClassHandle* cls);
  static bool isCompiled(const ClassHandle* cls);
  static bool needVerify(const ClassHandle* cls);
};

}  // namespace qjit::u
