// A type-information provider outside the kernel: every operation fails with
// "type information: <operation> not served" (std::logic_error) unless a
// subclass answers it.
#pragma once

#include <stdexcept>
#include <string>

#include "runtime/jit/CompilerInterface.h"

namespace qvm::aot {

// Gives every type-information operation listed here a body that throws, so that a subclass
// overrides just the ones its requests need. An operation nobody answers then stops the request
// with its own name in the message, instead of handing the compiler a made-up value. The class
// holds no state, and its operations may be called in any order. Each one passes its name as a
// literal to fail, so a renamed operation needs its string changed too.
class ProviderBase : public qkrn::common::jit::TypeInfoProvider {
 public:
  using ClassRef = qkrn::common::jit::ClassRef;
  using CompiledType = qkrn::common::jit::CompiledType;
  using QStringRef = qkrn::common::jit::QStringRef;
  using ByteArrayRef = qkrn::common::jit::ByteArrayRef;

  // Virtual, so that a subclass deleted through a ProviderBase pointer is destroyed whole.
  virtual ~ProviderBase() = default;

  // No return statement is needed in these bodies because fail is declared noreturn. The override
  // keyword makes the build fail if a signature here no longer matches the interface.
  CompiledType asCompiled(ClassRef) override { fail("asCompiled"); }
  // A default such as 0 would read as a real answer, a type with no flags set, so the numeric
  // queries throw as well.
  int32_t getAccessFlags(CompiledType) override { fail("getAccessFlags"); }
  int32_t getArrayDimensions(CompiledType) override { fail("getArrayDimensions"); }
  CompiledType getArrayElementType(CompiledType) override { fail("getArrayElementType"); }
  ClassRef getClassObject(CompiledType) override { fail("getClassObject"); }
  QStringRef getComponentName(CompiledType) override { fail("getComponentName"); }
  int32_t getFieldModifiers(CompiledType, int32_t) override { fail("getFieldModifiers"); }
  QStringRef getFieldName(CompiledType, int32_t) override { fail("getFieldName"); }
  int32_t getFieldOffset(CompiledType, int32_t) override { fail("getFieldOffset"); }
  QStringRef getFieldSig(CompiledType, int32_t) override { fail("getFieldSig"); }
  CompiledType getFieldType(CompiledType, int32_t) override { fail("getFieldType"); }
  int32_t getFieldsNum(CompiledType) override { fail("getFieldsNum"); }
  CompiledType getHostClass(CompiledType) override { fail("getHostClass"); }
  CompiledType getHostClassOf(ClassRef) override { fail("getHostClassOf"); }
  int32_t getInheritanceLevel(CompiledType) override { fail("getInheritanceLevel"); }
  int32_t getInterfacesNum(CompiledType) override { fail("getInterfacesNum"); }
  int32_t getMethodModifiers(CompiledType, int32_t) override { fail("getMethodModifiers"); }
  QStringRef getMethodName(CompiledType, int32_t) override { fail("getMethodName"); }
  QStringRef getMethodParamSig(CompiledType, int32_t, int32_t) override {
    fail("getMethodParamSig");
  }
  CompiledType getMethodParamType(CompiledType, int32_t, int32_t) override {
    fail("getMethodParamType");
  }
  QStringRef getMethodReturnSig(CompiledType, int32_t) override { fail("getMethodReturnSig"); }
  CompiledType getMethodReturnType(CompiledType, int32_t) override { fail("getMethodReturnType"); }
  QStringRef getMethodSig(CompiledType, int32_t) override { fail("getMethodSig"); }
  int32_t getMethodVirtualNum(CompiledType, int32_t) override { fail("getMethodVirtualNum"); }
  int32_t getMethodsNum(CompiledType) override { fail("getMethodsNum"); }
  int32_t getModifiers(CompiledType) override { fail("getModifiers"); }
  int32_t getObjectSize(CompiledType) override { fail("getObjectSize"); }
  CompiledType getSuperInterface(CompiledType, int32_t) override { fail("getSuperInterface"); }
  CompiledType getSuperclass(CompiledType) override { fail("getSuperclass"); }
  int32_t getTypeKind(CompiledType) override { fail("getTypeKind"); }
  int32_t getVMTCapacity(CompiledType) override { fail("getVMTCapacity"); }
  int32_t getVerificationErrorCode(CompiledType) override { fail("getVerificationErrorCode"); }
  QStringRef getVerificationErrorMessage(CompiledType) override {
    fail("getVerificationErrorMessage");
  }
  // From here on the operations that take a class take a ClassRef, not a CompiledType. A subclass
  // that answers only one of the two groups still throws for the other.
  ByteArrayRef getBytecode(ClassRef) override { fail("getBytecode"); }
  int32_t getBytecodeChecksum(ClassRef) override { fail("getBytecodeChecksum"); }
  int32_t getClassloaderID(ClassRef) override { fail("getClassloaderID"); }
  int32_t getID(ClassRef) override { fail("getID"); }
  ClassRef getImport(ClassRef, std::string_view) override { fail("getImport"); }
  QStringRef getName(ClassRef) override { fail("getName"); }
  // The yes-or-no queries have no value for "not known": false would already be an answer the
  // compiler could act on.
  bool isCompiled(ClassRef) override { fail("isCompiled"); }
  bool needVerify(ClassRef) override { fail("needVerify"); }
  bool isTrustedClass(ClassRef) override { fail("isTrustedClass"); }
  bool ignoreClassFileVersion() override { fail("ignoreClassFileVersion"); }

 protected:
  // Protected, so that a subclass can refuse in the same words a case it does not cover. For
  // "getID" the text is "type information: getID not served". It is static and uses no object
  // state.
  [[noreturn]] static void fail(const char* operation) {
    throw std::logic_error(std::string("type information: ") + operation + " not served");
  }
};

}  // namespace qvm::aot
