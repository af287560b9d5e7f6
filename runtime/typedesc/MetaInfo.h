// Reflection metadata: the compact record next to each class block that
// names, types and places the class's fields and methods.
//
// Arrays in it are reached through 16-bit relative offsets; an array at an
// odd address is wide (32-bit elements, starting one byte lower), one at an
// even address narrow (16-bit elements).
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::typedesc {

struct MetaInfo {
  static constexpr int32_t UNREFLECTED_FIELD_OFFS = decl::MetaInfo::UNREFLECTED_FIELD_OFFS_VAL;

  uint32_t exceptionSites;
  uint32_t inlineList;
  uint32_t codeSource;
  int16_t innerClassInfo;
  uint16_t fieldNum;
  int16_t fieldOffs;
  int16_t fieldNames;
  int16_t fieldModifiers;
  int16_t fieldTypes;
  uint16_t methodNum;
  int16_t methodNames;
  int16_t methodRawVirtNums;
  int16_t methodStackParamSizes;
  int16_t methodModifiers;
  int16_t methodParamNums;
  int16_t methodParamTypes;
  int16_t methodRetTypes;
  int16_t methodThrowsNums;
  int16_t methodThrowsTypes;
  int16_t methodParameters;
  int16_t genericSignatures;
  int16_t annotations;
  uint16_t majorCFVersion;
  uint16_t minorCFVersion;
  uint16_t directSuperInterfsNum;
  int16_t directSuperInterfs;
  uint16_t superInterfsNum;
  int16_t superInterfs;
  uint16_t padding;
};
QVM_DECL_ASSERT_LAYOUT(MetaInfo)

struct ClassMetaInfo : MetaInfo {
  int16_t interfaceMethodTablesOffsets;
};
QVM_DECL_ASSERT_LAYOUT(ClassMetaInfo)

struct InterfMetaInfo : MetaInfo {
  uint32_t interfaceVMTLength;
};
QVM_DECL_ASSERT_LAYOUT(InterfMetaInfo)

struct EnclosedClassInfo {
  uint16_t clazz;
  uint16_t accFlags;
};
QVM_DECL_ASSERT_LAYOUT(EnclosedClassInfo)

// A class's nesting record (reached from MetaInfo::innerClassInfo): the
// declaring class's types-table index (0: none, as for top-level, local and
// anonymous classes), the enclosing-method record, and the member classes
// as {types-table index, access flags} entries. Offsets are relative to the
// MetaInfo.
struct InnerClassInfo {
  uint16_t outer;
  int16_t enclosingMethod;
  uint16_t count;
  int16_t entries;
};
static_assert(sizeof(InnerClassInfo) == 8);

// A local or anonymous class's enclosing method, unaligned: the enclosing
// class's types-table index, then the method's name and descriptor as
// member-name references (EMPTY when the class sits in an initialiser).
struct EnclosingMethodInfo {
  uint16_t clazz;
  uint32_t name;
  uint32_t descriptor;
};

struct AbsentTypeMetaInfo {
  uint16_t memberNum;
  uint16_t memberNames;
  uint16_t memberSignatures;
  uint16_t memberTags;
};
QVM_DECL_ASSERT_LAYOUT(AbsentTypeMetaInfo)

// 16-bit relative offsets and the narrow/wide arrays they lead to.
struct RelOffset16 {
  // The target of offset f of the record at `record`, or null for none: f > 0
  // is record + f; f < 0 names the s32 at record + f that holds the offset.
  static const uint8_t* target(const void* record, int16_t f) noexcept;
  // Element i of the array at `array` (wide when the address is odd); narrow
  // elements are sign-extended when `signedNarrow`.
  static int64_t element(const uint8_t* array, uint32_t i, bool signedNarrow = false) noexcept;
};

// Operations on a class's or interface's metadata.
struct Members {
  static const MetaInfo* metaOf(const ClassOrInterfTypeDesc* td) noexcept {
    return reinterpret_cast<const MetaInfo*>(td->metaInfo);
  }

  // ---- Fields ----
  static uint32_t fieldNum(const ClassOrInterfTypeDesc* td) noexcept;
  static bool isReflected(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  // The field's offset; a field without reflection data is fatal.
  static int32_t fieldOffset(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static uint32_t fieldName(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static uint16_t fieldModifiers(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static uint16_t fieldTypeIndex(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static void appendFieldSignature(const ClassOrInterfTypeDesc* td, uint32_t i,
                                   util::BStringBuffer* buffer) noexcept;
  // The index of the field with this name and type signature, or -1.
  static int32_t findField(const ClassOrInterfTypeDesc* td, const char* name,
                           const char* signature) noexcept;
  // The offset of a field the kernel relies on; a missing one is fatal.
  static int32_t builtInFieldOffset(const ClassOrInterfTypeDesc* td, const char* name,
                                    const char* signature) noexcept;

  // The room of a field-name buffer, the terminating NUL included.
  static constexpr uint32_t kFieldNameBufferSize = 1024;
  // The name of the instance field at `offset` (from the lock word) of an
  // object of class `td`: the field is looked for in the most distant class
  // of td's superclass chain (td included) whose instance size still exceeds
  // the offset, among its non-static reflected fields. Copies the name with
  // a NUL into `buffer` (kFieldNameBufferSize bytes) and answers true; false
  // when no field matches or the name does not fit.
  static bool instanceFieldNameAt(const ClassTypeDesc* td, int32_t offset, char* buffer) noexcept;
  // The name (StringRef) of the static reflected field whose slot lies at
  // `address`, or 0.
  static uint32_t staticFieldNameAt(const ClassOrInterfTypeDesc* td, uint64_t address) noexcept;
  // The index in the class's local string pool of the literal that
  // initialises static field i (its slot is the field offset / 8); a field
  // without an initialiser is fatal.
  static uint16_t staticFieldStringIndex(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  // The String constant of static field i, under the class-objects lock:
  // before the class is prepared (neither PREPARED nor JIT_TO_MEM) its local
  // pool holds literal numbers and the String comes from the component's
  // literal pool; after, the pool entry is the String itself. An entry that
  // is no java.lang.String raises ClassCastException on `ee` and answers 0;
  // a literal that cannot be made answers 0 with its exception pending.
  static uint64_t staticFieldStringConstant(thread::ExecEnv* ee, const ClassOrInterfTypeDesc* td,
                                            uint32_t i) noexcept;

  // ---- Methods ----
  static uint32_t methodNum(const ClassOrInterfTypeDesc* td) noexcept;
  static uint32_t methodName(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static int32_t getMethodVirtNum(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static bool isVirtualMethod(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static uint16_t methodModifiers(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static uint32_t paramNum(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  // Whether the class keeps MethodParameters data, and method i's records
  // (8 bytes each: the name's StringRef, 0 for an invalid constant, and the
  // access flags; the first flags 0xFFFFFFFF for a count that did not match
  // the descriptor), null for a method without them.
  static bool hasMethodParameters(const ClassOrInterfTypeDesc* td) noexcept;
  static const uint8_t* methodParameterRecords(const ClassOrInterfTypeDesc* td,
                                               uint32_t i) noexcept;
  static uint16_t paramTypeIndex(const ClassOrInterfTypeDesc* td, uint32_t i, uint32_t k) noexcept;
  static uint16_t returnTypeIndex(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static uint32_t throwsNum(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static uint16_t throwsTypeIndex(const ClassOrInterfTypeDesc* td, uint32_t i, uint32_t k) noexcept;
  // Size of the stack-passed arguments in bytes.
  static uint32_t stackParamSize(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  static void appendMethodSignature(const ClassOrInterfTypeDesc* td, uint32_t i,
                                    util::BStringBuffer* buffer) noexcept;
  static bool checkMethodSignature(const ClassOrInterfTypeDesc* td, uint32_t i,
                                   const char* descriptor) noexcept;
  // The method with this name and descriptor, or -1.
  static int32_t findDeclaredMethod(const ClassOrInterfTypeDesc* td, const char* name,
                                    const char* descriptor) noexcept;
  static int32_t findDeclaredMethod_gc_aware(const ClassOrInterfTypeDesc* td, const char* name,
                                             const char* descriptor) noexcept {
    return findDeclaredMethod(td, name, descriptor);
  }

  // ---- Nesting ----
  // The class's nesting record, or null when it has none.
  static const InnerClassInfo* innerClassInfo(const ClassOrInterfTypeDesc* td) noexcept;
  // The types-table index of the declaring class, 0 for none.
  static uint16_t declaringClassIndex(const ClassOrInterfTypeDesc* td) noexcept;
  static uint32_t memberClassNum(const ClassOrInterfTypeDesc* td) noexcept;
  static EnclosedClassInfo memberClass(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  // The enclosing method of a local or anonymous class; false when the
  // class has none.
  static bool enclosingMethod(const ClassOrInterfTypeDesc* td, EnclosingMethodInfo* out) noexcept;

  // ---- Generic signatures ----
  // The member-name reference of the generic signature at a table index: 0
  // the class, 1 + i field i, 1 + fieldNum + i method i; EMPTY when the class
  // records none there.
  static uint32_t genericSignature(const ClassOrInterfTypeDesc* td, uint32_t index) noexcept;
  static uint32_t fieldGenericSignature(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
    return genericSignature(td, 1 + i);
  }
  static uint32_t methodGenericSignature(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
    return genericSignature(td, 1 + fieldNum(td) + i);
  }

  // ---- Types ----
  // The signature of the owner's types-table entry (absent entries as absent
  // descriptors, unresolved).
  static void appendTypeSignature(const ClassOrInterfTypeDesc* owner, uint16_t index,
                                  util::BStringBuffer* buffer) noexcept;
  // 'B'..'Z' for a primitive, '[' for an array, 'L' otherwise.
  static char elementTypeLetter(const ClassOrInterfTypeDesc* owner, uint16_t index) noexcept;
  static uint32_t superInterfaceNum(const ClassOrInterfTypeDesc* td) noexcept;
  static uint16_t superInterfaceIndex(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept;
  // The method table of the i-th superinterface of a class.
  static uint64_t* superInterfaceTable(const ClassTypeDesc* td, uint32_t i) noexcept;
};

// JVM type signatures of descriptors.
struct Signatures {
  static void appendSignature(const TypeDesc* td, util::BStringBuffer* buffer) noexcept;
  static void appendSignature_gc_aware(const TypeDesc* td, util::BStringBuffer* buffer) noexcept {
    appendSignature(td, buffer);
  }
};

}  // namespace qkrn::typedesc
