// The kernel's answers to the run-time compiler's questions about classes.
//
// Two kinds of class take part in a compilation: classes with a type
// descriptor (compiled earlier), read from the descriptor and its
// reflection record; and classes being compiled, which have only their
// loading record (the class-file parser kept as the class object's
// class-file data). Operations on a CompiledType read the first kind;
// operations on a class object answer for both.
//
// A Java exception a query raises (out of memory while making a text, for
// example) stays pending on the thread and reaches the compiler as
// JavaExceptionPending. The object is used only inside a compilation, under
// the driver's lock; `getBytecode` records each class whose bytes the
// compiler reads in the compilation's session, by which the driver binds
// the produced descriptors.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/jit/CompilerInterface.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::classload::classfile {
class ClassFileParser;
}

namespace qkrn::jit {

// The classes whose class files one compilation read, by class-file id.
class JitCompileSession {
 public:
  // Records cls under id, replacing an earlier entry of that id.
  void put(int32_t id, uint64_t cls);
  // The class recorded under id, or 0.
  uint64_t get(int32_t id) const noexcept;
  size_t size() const noexcept { return entries_.size(); }

 private:
  std::vector<std::pair<int32_t, uint64_t>> entries_;
};

class TypeInfoProviderImpl final : public common::jit::TypeInfoProvider {
 public:
  using ClassRef = common::jit::ClassRef;
  using CompiledType = common::jit::CompiledType;
  using QStringRef = common::jit::QStringRef;
  using ByteArrayRef = common::jit::ByteArrayRef;

  constexpr TypeInfoProviderImpl() noexcept = default;

  CompiledType asCompiled(ClassRef cls) override;
  int32_t getAccessFlags(CompiledType type) override;
  int32_t getArrayDimensions(CompiledType type) override;
  CompiledType getArrayElementType(CompiledType type) override;
  ClassRef getClassObject(CompiledType type) override;
  QStringRef getComponentName(CompiledType type) override;
  int32_t getFieldModifiers(CompiledType type, int32_t i) override;
  QStringRef getFieldName(CompiledType type, int32_t i) override;
  int32_t getFieldOffset(CompiledType type, int32_t i) override;
  QStringRef getFieldSig(CompiledType type, int32_t i) override;
  CompiledType getFieldType(CompiledType type, int32_t i) override;
  int32_t getFieldsNum(CompiledType type) override;
  CompiledType getHostClass(CompiledType type) override;
  CompiledType getHostClassOf(ClassRef cls) override;
  int32_t getInheritanceLevel(CompiledType type) override;
  int32_t getInterfacesNum(CompiledType type) override;
  int32_t getMethodModifiers(CompiledType type, int32_t i) override;
  QStringRef getMethodName(CompiledType type, int32_t i) override;
  QStringRef getMethodParamSig(CompiledType type, int32_t i, int32_t j) override;
  CompiledType getMethodParamType(CompiledType type, int32_t i, int32_t j) override;
  QStringRef getMethodReturnSig(CompiledType type, int32_t i) override;
  CompiledType getMethodReturnType(CompiledType type, int32_t i) override;
  QStringRef getMethodSig(CompiledType type, int32_t i) override;
  int32_t getMethodVirtualNum(CompiledType type, int32_t i) override;
  int32_t getMethodsNum(CompiledType type) override;
  int32_t getModifiers(CompiledType type) override;
  int32_t getObjectSize(CompiledType type) override;
  CompiledType getSuperInterface(CompiledType type, int32_t i) override;
  CompiledType getSuperclass(CompiledType type) override;
  int32_t getTypeKind(CompiledType type) override;
  int32_t getVMTCapacity(CompiledType type) override;
  int32_t getVerificationErrorCode(CompiledType type) override;
  QStringRef getVerificationErrorMessage(CompiledType type) override;
  ByteArrayRef getBytecode(ClassRef cls) override;
  int32_t getBytecodeChecksum(ClassRef cls) override;
  int32_t getClassloaderID(ClassRef cls) override;
  int32_t getID(ClassRef cls) override;
  ClassRef getImport(ClassRef cls, std::string_view name) override;
  QStringRef getName(ClassRef cls) override;
  bool isCompiled(ClassRef cls) override;
  bool needVerify(ClassRef cls) override;
  bool isTrustedClass(ClassRef cls) override;
  bool ignoreClassFileVersion() override;

  // ---- The driver's operations and the reads behind the queries ----
  void setSession(JitCompileSession* session) noexcept { session_ = session; }
  JitCompileSession* session() const noexcept { return session_; }

  // Whether index i of the descriptor's methods is its static initializer
  // (the index one past the listed methods of a class that has one).
  static bool isStaticInitializerIndex(const typedesc::ClassOrInterfTypeDesc* td,
                                       int32_t i) noexcept;
  // The descriptor of a class object, or null.
  static typedesc::TypeDesc* typeDescOf(ClassRef cls) noexcept;
  // The loading record of a class not compiled yet, or null.
  static classload::classfile::ClassFileParser* classFileDataOf(ClassRef cls) noexcept;
  // The class-loader ID of a loader: 0 for the boot loader, 1 and 2 for the
  // extension and system loaders, 3 for any other.
  static int32_t classLoaderIdOf(uint64_t loader) noexcept;

 private:
  // A class a boot class being compiled names without binding it, loaded
  // by the boot loader; 0 for other loaders' classes or when it fails.
  static ClassRef bootImport(ClassRef cls, std::string_view name);

  JitCompileSession* session_ = nullptr;
};

}  // namespace qkrn::jit
