// The baseline generators' reads of the class file's constant pool: one
// context per class under compilation, its constants by index with their tag
// checked, and the Code attribute of a method of the class file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/ParsedAttribute.h"

namespace qjit::rts {
class OperandValue;
}

namespace qjit::baseline {

// What a constant-pool entry stands for: a class (or array) type or a
// member.
struct CPItem {
  fe::IRType* type = nullptr;
  fe::JMember* member = nullptr;
};

// One per class under compilation. What a resolved entry or a link-error
// entry is, is left to the generator: each generator's context overrides the
// seven operations, whose bodies here only raise an internal error.
class BaselineCPContext {
 public:
  using Entry = const void*;
  // Entry states.
  static constexpr int32_t kPending = 0;  // known to the compiler, not loaded
  static constexpr int32_t kLinkError = 1;
  static constexpr int32_t kLoaded = 2;  // loaded by the kernel

  virtual ~BaselineCPContext() = default;
  // An entry that stands for a failed link: a standard-exception number and
  // a message.
  virtual Entry linkError(int32_t cpIndex, int8_t kind, const std::string& text);
  // A class or member whose class the kernel has already loaded.
  virtual Entry resolvedEntry(int32_t cpIndex, CPItem item);
  // A member reference whose class entry is a link error.
  virtual Entry classErrorEntry(int32_t cpIndex, Entry classEntry);
  // A class or member the compiler knows but the kernel has not loaded.
  virtual Entry pendingEntry(CPItem item);
  virtual int32_t entryState(Entry entry);
  virtual fe::IRType* entryClass(Entry entry);
  virtual fe::JMember* entryMember(Entry entry);

  fe::JClass* cls = nullptr;
  const u::ClassFileRecord* classFile = nullptr;
  // One slot per constant-pool index for the entries the layer keeps.
  std::vector<Entry> cache;
};

struct AbstractBaseline {
  // The class must hold its parsed class file.
  static void initContext(BaselineCPContext& ctx, fe::JClass* cls);
  static const u::ClassFileRecord& classFileOfContext(const BaselineCPContext& ctx) {
    return *ctx.classFile;
  }
  static fe::JClass* classOfContext(const BaselineCPContext& ctx) { return ctx.cls; }

  // Any tag; an index outside the pool is an index failure.
  static int32_t tagOf(const BaselineCPContext& ctx, int32_t i);
  static int32_t index1(const BaselineCPContext& ctx, int32_t i);
  static int32_t index2(const BaselineCPContext& ctx, int32_t i);
  // Each checks its tag (1, 3, 4, 5, 6): another is an internal error.
  static fe::Name utf8Text(const BaselineCPContext& ctx, int32_t i);
  static int32_t intConstant(const BaselineCPContext& ctx, int32_t i);
  static float floatConstant(const BaselineCPContext& ctx, int32_t i);
  static int64_t longConstant(const BaselineCPContext& ctx, int32_t i);
  static double doubleConstant(const BaselineCPContext& ctx, int32_t i);

  // The index of String entry i's text in the class's string-literal table.
  static int32_t stringLiteralIndex(const BaselineCPContext& ctx, int32_t i);

  // Link resolution. Invoke kinds: 0 static, 1 virtual, 2 interface,
  // 3 special. A reference that cannot be linked gives the context's
  // link-error entry (2 NoSuchFieldError, 3 NoSuchMethodError,
  // 4 IncompatibleClassChangeError, 11 AbstractMethodError,
  // 13 IllegalAccessError); entries of classes the kernel loaded are made
  // anew on every request, the others are kept in the context's cache.
  static constexpr int32_t kInvokeStatic = 0, kInvokeVirtual = 1, kInvokeInterface = 2,
                           kInvokeSpecial = 3;
  // The type Class entry i designates, its class completed.
  static fe::IRType* classOfRef(BaselineCPContext& ctx, int32_t i);
  static fe::IRType* methodRefClass(BaselineCPContext& ctx, int32_t i);
  // The operand value of Class entry i (a catch type): the type's reference
  // in the installed reference cache. Another tag is an internal error.
  static rts::OperandValue* constantValue(BaselineCPContext& ctx, int32_t i);
  static BaselineCPContext::Entry resolveClass(BaselineCPContext& ctx, int32_t i);
  static BaselineCPContext::Entry resolveFieldRef(BaselineCPContext& ctx, int32_t i, bool isStatic,
                                                  bool isPut);
  static BaselineCPContext::Entry resolveMethodRef(BaselineCPContext& ctx, int32_t i,
                                                   int32_t invokeKind);
  // For Methodref or InterfaceMethodref i: the signature-polymorphic kind
  // of the referenced method (1 invoke, 2 invokeExact, 3 invokeBasic,
  // 4 linkToVirtual, 5 linkToStatic, 6 linkToSpecial, 7 linkToInterface)
  // when its class is java/lang/invoke/MethodHandle and "SinceJava7" is on;
  // 0 otherwise and for a referenced array type.
  static int32_t polymorphicKindOf(BaselineCPContext& ctx, int32_t i);
  // The constant-pool cache records that method-handle constants,
  // method-type constants, invoke/invokeExact calls and invokedynamic call
  // sites are reached through. Each checks its entry (MethodHandle over a
  // member reference, MethodType, a Methodref of polymorphic kind 1 or 2,
  // InvokeDynamic); the records themselves are not made yet, so each then
  // fails as a feature not implemented.
  static fe::IRObject* methodHandleCache(BaselineCPContext& ctx, int32_t i);
  static fe::IRObject* methodTypeCache(BaselineCPContext& ctx, int32_t i);
  static fe::IRObject* invokeHandleCache(BaselineCPContext& ctx, int32_t i);
  static fe::IRObject* invokeDynamicCache(BaselineCPContext& ctx, int32_t i);
  // Whether access checks run for references of the context class: always,
  // but for the reflection accessor classes (subclasses of
  // sun/reflect/MagicAccessorImpl).
  static bool accessChecks(fe::JClass* context);

  // The index in the class file's method table of the entry whose name and
  // descriptor the class maps to `method`; none is an internal error.
  static int32_t classFileMethodIndex(const BaselineCPContext& ctx, fe::JMethod* method);

  // The Code attribute of method m of the class file (m is its index in the
  // method table), or none.
  static const u::ParsedCode* findAttribute(const BaselineCPContext& ctx, int32_t m);
  // The same as the native compiler receives it.
  static CodeAttribute codeAttributeOf(const u::ParsedCode& code);
};

}  // namespace qjit::baseline
