// Type descriptors: one record per Java type, read at fixed offsets by
// compiled code, the allocator, the collector, the type checks, reflection and
// the run-time compiler.
//
// The kind is the u16 tag at offset 8. Class and interface descriptors share
// the prefix `ClassOrInterfTypeDesc`; arrays, absent types and absent arrays
// have records of their own. Every layout here is checked against its
// declaration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::typedesc {

namespace decl = jobject::ExportedDeclarations;

enum TDTag : uint16_t {
  TAG_PRIMITIVE = decl::TDTag::PRIMITIVE_VAL,
  TAG_ARRAY = decl::TDTag::ARRAY_VAL,
  TAG_CLASS = decl::TDTag::CLASS_VAL,
  TAG_INTERFACE = decl::TDTag::INTERFACE_VAL,
  TAG_ABSENT = decl::TDTag::ABSENT_VAL,
  TAG_ABSENT_ARRAY = decl::TDTag::ABSENT_ARRAY_VAL,
};

enum ElemTypeCode : uint8_t {
  ETC_VOID = 0,
  ETC_BYTE = 1,
  ETC_BOOLEAN = 2,
  ETC_CHAR = 3,
  ETC_SHORT = 4,
  ETC_INT = 5,
  ETC_LONG = 6,
  ETC_FLOAT = 7,
  ETC_DOUBLE = 8,
  ETC_OBJECT = 9,
  ETC_CLONEABLE = 10,
  ETC_SERIALIZABLE = 11,
  ETC_OTHER = 0xff,
};

inline constexpr uint32_t TD_MAGIC = decl::TypeDesc::MAGIC_VAL;

// `TypeModifiers` bits as unsigned masks.
namespace mods {
inline constexpr uint32_t DEPRECATED = decl::TypeModifiers::DEPRECATED_VAL;
inline constexpr uint32_t VERIFIED = decl::TypeModifiers::VERIFIED_VAL;
inline constexpr uint32_t NEED_STATIC_INIT = decl::TypeModifiers::NEED_STATIC_INIT_VAL;
inline constexpr uint32_t JIT_TO_MEM = decl::TypeModifiers::JIT_TO_MEM_VAL;
inline constexpr uint32_t PATCHED = decl::TypeModifiers::PATCHED_VAL;
inline constexpr uint32_t HAS_VCF = decl::TypeModifiers::HAS_VCF_VAL;
inline constexpr uint32_t HAS_CLINIT = decl::TypeModifiers::HAS_CLINIT_VAL;
inline constexpr uint32_t EMPTY_FINALIZE = decl::TypeModifiers::EMPTY_FINALIZE_VAL;
inline constexpr uint32_t JIT_COMPILED = decl::TypeModifiers::JIT_COMPILED_VAL;
inline constexpr uint32_t RUNTIME = decl::TypeModifiers::RUNTIME_VAL;
inline constexpr uint32_t VERIFY_ERROR = decl::TypeModifiers::VERIFY_ERROR_VAL;
inline constexpr uint32_t CLASS_DEF_ERROR = decl::TypeModifiers::CLASS_DEF_ERROR_VAL;
inline constexpr uint32_t IMPORT_ABSENT = decl::TypeModifiers::IMPORT_ABSENT_VAL;
inline constexpr uint32_t CUSTOM_CLASSLOADER = decl::TypeModifiers::CUSTOM_CLASSLOADER_VAL;
inline constexpr uint32_t METHOD_ACCESSOR_IMPL = decl::TypeModifiers::METHOD_ACCESSOR_IMPL_VAL;
inline constexpr uint32_t GENERATED = decl::TypeModifiers::GENERATED_VAL;
inline constexpr uint32_t PREPARED = decl::TypeModifiers::PREPARED_VAL;
inline constexpr uint32_t HAS_DEFAULTS = decl::TypeModifiers::HAS_DEFAULTS_VAL;
inline constexpr uint32_t SUPERINTERFS_HAVE_DEFAULTS =
    static_cast<uint32_t>(decl::TypeModifiers::SUPERINTERFS_HAVE_DEFAULTS_VAL);
inline constexpr uint32_t PERSISTENT =
    static_cast<uint32_t>(decl::TypeModifiers::PERSISTENT_MODIFIERS_VAL);
}  // namespace mods

struct ClassTypeDesc;

// The view every descriptor shares: its class object and its kind.
struct TypeDesc {
  uint64_t classObject;  // reference of the java.lang.Class, 0 until made
  uint16_t tag;

  bool isPrimitive() const noexcept { return tag == TAG_PRIMITIVE; }
  bool isArray() const noexcept { return tag == TAG_ARRAY; }
  bool isClass() const noexcept { return tag == TAG_CLASS; }
  bool isInterface() const noexcept { return tag == TAG_INTERFACE; }
  bool isClassOrInterface() const noexcept { return tag == TAG_CLASS || tag == TAG_INTERFACE; }
  bool isAbsent() const noexcept { return tag == TAG_ABSENT; }
  bool isAbsentArray() const noexcept { return tag == TAG_ABSENT_ARRAY; }
};
QVM_DECL_ASSERT_LAYOUT(TypeDesc)

// Fields of primitive, class and interface descriptors.
struct ElemTypeDesc {
  uint64_t classObject;
  uint16_t tag;
  uint8_t elemTypeCode;
  uint8_t elemLog2size;  // 0..3, 3 for references, 0xff for void
  uint32_t magic;
  uint32_t nameHash;  // String.hashCode of the dotted name
  int32_t name;       // self-relative offset of the NUL-terminated dotted name

  const char* nameText() const noexcept {
    return reinterpret_cast<const char*>(this) + static_cast<int64_t>(name);
  }
  void setNameText(const char* text) noexcept {
    name = static_cast<int32_t>(text - reinterpret_cast<const char*>(this));
  }
  TypeDesc* asTypeDesc() noexcept { return reinterpret_cast<TypeDesc*>(this); }
};
QVM_DECL_ASSERT_LAYOUT(ElemTypeDesc)

struct ClassOrInterfTypeDesc_InitAndErrorData {
  union {
    uint64_t clinit;
    uint64_t errCode;
  };
  union {
    uint64_t clinitEE;
    uint64_t errMsg;
  };
};
QVM_DECL_ASSERT_LAYOUT(ClassOrInterfTypeDesc_InitAndErrorData)

struct StaticFieldInitializer {
  uint16_t staticFieldIndex;
  uint16_t stringIndex;
};
QVM_DECL_ASSERT_LAYOUT(StaticFieldInitializer)

struct TDInitInfo {
  uint64_t localStringPool;
  uint64_t staticFieldInitializers;
  uint16_t localStringNum;
  uint16_t staticFieldInitNum;
};
QVM_DECL_ASSERT_LAYOUT(TDInitInfo)

struct ClassOrInterfTypeDesc : ElemTypeDesc {
  uint64_t metaInfo;
  uint64_t typesTable;
  uint64_t compDesc;
  uint64_t importedTypes;
  uint64_t activationFlags;
  ClassOrInterfTypeDesc_InitAndErrorData initAndErrorData;
  uint64_t initialized;
  uint64_t profileData;
  uint32_t checksum;
  uint32_t timestamp;
  uint32_t classID;
  uint32_t classloaderID;
  uint32_t modifiers;
  int32_t verifyChecks;
  uint64_t packageInfo;
  uint64_t sfBundle;
  uint16_t sfIObjects;
  uint16_t sfObjects;
  uint16_t accFlags;
  uint16_t jniTypeNum;
  uint64_t initInfo;
  uint32_t methodCodeTable;
  uint32_t codeSegmentsInitInfo;

  bool hasModifier(uint32_t bits) const noexcept { return (modifiers & bits) != 0; }
  void setModifier(uint32_t bits) noexcept { modifiers |= bits; }
  void clearModifier(uint32_t bits) noexcept { modifiers &= ~bits; }
  bool isPatched() const noexcept { return hasModifier(mods::PATCHED); }
  bool isPrepared() const noexcept { return hasModifier(mods::PREPARED); }
  void setVerified() noexcept { setModifier(mods::VERIFIED); }
  void setRuntime() noexcept { setModifier(mods::RUNTIME); }
  void setPrepared() noexcept { setModifier(mods::PREPARED); }
  void clearPrepared() noexcept { clearModifier(mods::PREPARED); }
  void setMethodAccessorImpl() noexcept { setModifier(mods::METHOD_ACCESSOR_IMPL); }
  // The error a class carries (VERIFY_ERROR set), in the one form the
  // compiler writes for a class it refused and linking writes for a failed
  // link-time check: errCode's low 16 bits are the ExceptionCode to raise,
  // errMsg's low 32 bits a member-name reference (StringRef) to the message
  // in the class's own component, their high bits 0.
  uint32_t errorCode() const noexcept {
    return static_cast<uint32_t>(initAndErrorData.errCode & 0xffff);
  }
  uint32_t errorMessageRef() const noexcept {
    return static_cast<uint32_t>(initAndErrorData.errMsg);
  }
  // Marks a failed verification: VERIFY_ERROR, error code 0x14 and the
  // message's reference.
  void setVerifyError(uint32_t messageRef) noexcept {
    setModifier(mods::VERIFY_ERROR);
    initAndErrorData.errCode = decl::ClassOrInterfTypeDesc_InitAndErrorData::VERIFY_ERROR_CODE_VAL;
    initAndErrorData.errMsg = messageRef;
  }

  TDInitInfo* initInfoRecord() const noexcept { return reinterpret_cast<TDInitInfo*>(initInfo); }
  // Address of a static field slot: the statics block plus the field's offset.
  void* staticFieldAddress(uint32_t fieldOffset) const noexcept {
    return reinterpret_cast<char*>(sfBundle) + fieldOffset;
  }
  // Entry i of the base-relative method address list; 0 when either the list
  // or the entry is 0.
  uint64_t methodCodeAddress(uint32_t i) const noexcept;
};
QVM_DECL_ASSERT_LAYOUT(ClassOrInterfTypeDesc)

struct ClassTypeDesc : ClassOrInterfTypeDesc {
  static constexpr int BASE_INLINE = decl::ClassTypeDesc::BASE_INLINE_VAL;

  uint64_t nativeDesc;
  uint16_t nativeNum;
  uint16_t _unused0;
  uint32_t objTypeInfo;  // TSWord template of instances
  uint32_t size;         // instance size from the lock word to the end of the fields
  uint32_t level;
  uint64_t base[BASE_INLINE];
  uint64_t base0;
  uint64_t refFieldOffs;
  uint64_t adjFieldOffs;
  uint64_t finUsedFieldOffs;
  uint64_t mmlElement[2];
  uint32_t codeTableLen;
  uint32_t vmtLen;
  uint32_t ivmtLen;
  uint32_t interfCastTCache2L;
  uint64_t interfInstanceofFalseCache2L;  // an interface the class lacks, or 0
  uint64_t codeTable[];

  void setObjTypeInfoBit0() noexcept { objTypeInfo |= 1; }

  // The ancestor at `level` (0: java.lang.Object, given by the caller since
  // it has no display entry).
  ClassTypeDesc* ancestorAt(uint32_t lvl, ClassTypeDesc* object) const noexcept {
    if (lvl == 0) return object;
    if (lvl <= BASE_INLINE) return reinterpret_cast<ClassTypeDesc*>(base[lvl - 1]);
    return reinterpret_cast<ClassTypeDesc*>(reinterpret_cast<uint64_t*>(base0)[lvl - 7]);
  }
  void setAncestorAt(uint32_t lvl, ClassTypeDesc* td) noexcept {
    if (lvl == 0) return;
    if (lvl <= BASE_INLINE) {
      base[lvl - 1] = reinterpret_cast<uint64_t>(td);
    } else {
      reinterpret_cast<uint64_t*>(base0)[lvl - 7] = reinterpret_cast<uint64_t>(td);
    }
  }
  // True when `d` is this class or one of its superclasses.
  bool hasSuperclass(const ClassTypeDesc* d) const noexcept {
    return d->level == 0 || (level >= d->level && ancestorAt(d->level, nullptr) == d);
  }
  // The superclass (java.lang.Object, given by the caller, for level 1).
  ClassTypeDesc* superclass(ClassTypeDesc* object) const noexcept {
    if (level == 0) return nullptr;
    return ancestorAt(level - 1, object);
  }

  // The interface method table lies just before the descriptor.
  uint64_t* ivmt() noexcept { return reinterpret_cast<uint64_t*>(this) - ivmtLen; }
};
QVM_DECL_ASSERT_OFFSETS(ClassTypeDesc)
static_assert(sizeof(ClassTypeDesc) == decl::ClassTypeDesc::SIZE);

struct InterfTypeDesc : ClassOrInterfTypeDesc {
  uint64_t ivmtStubCache;
  uint16_t rtINum;
};
QVM_DECL_ASSERT_LAYOUT(InterfTypeDesc)

struct ArrayTypeDesc {
  uint64_t classObject;
  uint16_t tag;
  uint8_t reserved0;
  uint8_t dimNum;
  uint32_t filler1;
  uint64_t nextArrayTD;  // chain of the array registry
  uint64_t elemType;     // innermost element type's descriptor

  TypeDesc* elemTypeDesc() const noexcept { return reinterpret_cast<TypeDesc*>(elemType); }
};
QVM_DECL_ASSERT_LAYOUT(ArrayTypeDesc)

struct AbsentArrayTypeDesc {
  uint64_t classObject;
  uint16_t tag;
  uint8_t reserved0;
  uint8_t dimNum;
  uint32_t filler1;
  uint64_t reserved1;
  uint64_t elemType;
};
QVM_DECL_ASSERT_LAYOUT(AbsentArrayTypeDesc)

struct AbsentTypeDesc {
  uint64_t classObject;
  uint16_t tag;
  uint16_t fromClass;
  uint32_t name;  // StringRef of the dotted name in the using component
  uint64_t resolvedTypeDesc;
  uint64_t currentClass;
  uint64_t loadingError;
  uint8_t shouldNotBeInterface;
  uint8_t logUsages;
  uint8_t logNewInstance;
  uint8_t padding;
  uint32_t padding2c;
  uint64_t metaInfo;
  int64_t members[];
};
QVM_DECL_ASSERT_LAYOUT(AbsentTypeDesc)

struct PrimTypeDesc : ElemTypeDesc {
  uint32_t size;  // value size in bytes, 0 for void
};
QVM_DECL_ASSERT_LAYOUT(PrimTypeDesc)

// The basic type of a descriptor: its element code when primitive, OBJECT
// otherwise.
inline uint8_t basicTypeOf(const TypeDesc* td) noexcept {
  return td->isPrimitive() ? reinterpret_cast<const ElemTypeDesc*>(td)->elemTypeCode
                           : uint8_t{ETC_OBJECT};
}

}  // namespace qkrn::typedesc
