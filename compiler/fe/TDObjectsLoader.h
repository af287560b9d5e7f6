// Classes the kernel already holds compiled, made from its type information
// instead of a class file: the class record with its flags, access, depth,
// object size and kernel id at once; the superclass, interfaces, component
// name, members and host class on first use, through the loader's
// completer. In in-memory compilation the class's descriptor, static fields
// and method code are named by the kernel's symbols.
#pragma once

#include <cstdint>

#include "compiler/fe/JClass.h"
#include "compiler/u/TypeInfoCalls.h"
#include "runtime/jit/CompilerInterface.h"

namespace qjit::fe_TD {

// The parts a kernel class has pending when it is made: everything but the
// header, object bits, numbering, reference list, class attributes and
// parts 13 and 15.
inline constexpr uint32_t kPendingParts = 0xffff56e9u;

class TDClassCompleter final : public fe::ClassCompleter {
 public:
  void complete(fe::JClass* cls, uint32_t mask) override;
  void declareMethodsNamed(fe::JClass* cls, const fe::Name& name) override;
  void declareRemainingMethods(fe::JClass* cls) override;
};

struct TDObjectsLoader {
  // Kernel modifier bits read here.
  static constexpr uint32_t kDeprecated = 0x40;
  static constexpr uint32_t kCustomClassLoader = 0x2000000;
  static constexpr uint32_t kVerifyError = 0x400000;
  static constexpr uint32_t kClassDefError = 0x800000;

  static void init();
  static bool initialised();
  // The class of a kernel class object that the kernel reports compiled.
  static fe::JClass* loadClass(const u::ClassHandle* classObject, const fe::Name& name);
  static qkrn::common::jit::CompiledType compiledTypeOf(fe::JClass* cls);
  static void checkClass(fe::JClass* cls);
  static void loadSuperclass(fe::JClass* cls, qkrn::common::jit::CompiledType ct);
  static void loadInterfaces(fe::JClass* cls, qkrn::common::jit::CompiledType ct);
  static void loadComponentName(fe::JClass* cls, qkrn::common::jit::CompiledType ct);
  static void loadMembers(fe::JClass* cls, qkrn::common::jit::CompiledType ct);
  static void loadHostClass(fe::JClass* cls, qkrn::common::jit::CompiledType ct);
  // The standard exception a kernel verification-error code throws.
  static int8_t exceptionOfCode(int32_t code);
  static TDClassCompleter& completer();
};

}  // namespace qjit::fe_TD
