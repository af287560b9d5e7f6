// The declared layouts: every size, alignment, offset and constant of the
// structures that compiled code, the run-time compiler and the kernel's
// hand-written machine code touch at fixed places.
//
// One X-macro list per record is the single statement of each layout. From it
// come
//   - the constants, `ExportedDeclarations::<Record>::SIZE`, `ALIGN`,
//     `<field>_OFFS` and `<CONSTANT>_VAL`;
//   - `QVM_DECL_ASSERT_LAYOUT(Record)`, which checks a C++ struct of the same
//     name against the record (used next to each struct the kernel defines);
//   - the value table `ExportedDeclarations::kValues`, which each library
//     exports (`QVM_DEFINE_DECLARED_VALUES`) so that a test can hold the two
//     copies against each other.
//
// The header compiles into libqkrn and libqjit alike: it holds constants only.
//
// Each record macro takes three macros:
//   S(record, size, align)
//   O(record, field, offset)            offset of a field (object layouts: from
//                                       the object address, the body)
//   V(record, NAME, type, value)        a constant; type is int, short, byte,
//                                       boolean or long
// Values are 32-bit signed unless typed otherwise: a mask above 0x7fffffff is
// a negative int, as its declaration states it.
#pragma once

#include <cstddef>
#include <cstdint>

// clang-format off

// ---- Object header and references ---------------------------------------

#define QVM_DECL_HeapObj(S, O, V) \
  S(HeapObj, 16, 8) \
  O(HeapObj, tsWord, 0) \
  O(HeapObj, rawTagGroups, 0) \
  O(HeapObj, atomicTags, 0) \
  O(HeapObj, typeDesc, 8) \
  O(HeapObj, mmlNext, 8) \
  O(HeapObj, adjustDesc, 8) \
  O(HeapObj, body, 16)

// SIZE_MASK covers bits 3 to 13 and TAG_GROUPS_MASK is its exact complement, so size and tags
// share the word without overlap. The masked value is already a byte count: MAX_SMALL_SIZE 16376
// equals 0x3ff8. Shifting it right by SIZE_SHIFT gives 8-byte units, at most 2047.
#define QVM_DECL_HeapObj_TSWord(S, O, V) \
  S(HeapObj_TSWord, 4, 4) \
  V(HeapObj_TSWord, SIZE_MASK, int, 0x3ff8) \
  V(HeapObj_TSWord, SIZE_SHIFT, int, 3) \
  V(HeapObj_TSWord, TAG_GROUPS_MASK, int, (int32_t)0xffffc007u) \
  V(HeapObj_TSWord, MAX_SMALL_SIZE, int, 16376)

// Bit numbers in the tag word; ObjTags holds the matching masks, so KEY_OBJECT 14 corresponds to
// 0x4000. Bits 3 to 13 must stay unused here because HeapObj_TSWord keeps the size there. A bit
// changed here must change in ObjTags and in the composed words of ObjectsFormat as well.
#define QVM_DECL_ObjTag(S, O, V) \
  S(ObjTag, 0, 1) \
  V(ObjTag, FLC_BIT, int, 0) \
  V(ObjTag, FINALIZABLE, int, 1) \
  V(ObjTag, NO_TYPE_DESC, int, 2) \
  V(ObjTag, KEY_OBJECT, int, 14) \
  V(ObjTag, MARKED, int, 16) \
  V(ObjTag, FREE, int, 17) \
  V(ObjTag, MOVED, int, 18) \
  V(ObjTag, DEAD, int, 19) \
  V(ObjTag, GRAPHVIS_BIT, int, 20) \
  V(ObjTag, LEAF, int, 22) \
  V(ObjTag, WEAK_REF, int, 24) \
  V(ObjTag, LARGE, int, 25) \
  V(ObjTag, HASHED, int, 26) \
  V(ObjTag, HASH_STORED, int, 27) \
  V(ObjTag, SERIALIZED, int, 28) \
  V(ObjTag, FREE_INT_FIELD, int, 29) \
  V(ObjTag, ARRAY, int, 30) \
  V(ObjTag, CHA_BIT, int, 31)

// The single masks are 1 shifted by the ObjTag number, and the last five entries combine them.
// FREE_MOVED_DEAD_MASK 0xe0000 is 0x20000, 0x40000 and 0x80000 together, and TRAILER_MASK joins
// HASH_STORED with FINALIZABLE. TEMPLATE_CLEAR_MASK is an AND mask: its zero bits, 0x10005, are
// MARKED, NO_TYPE_DESC and FLC, and every other bit including the size survives.
#define QVM_DECL_ObjTags(S, O, V) \
  S(ObjTags, 0, 1) \
  V(ObjTags, FLC_MASK, int, 0x1) \
  V(ObjTags, FINALIZABLE_MASK, int, 0x2) \
  V(ObjTags, NO_TYPE_DESC_MASK, int, 0x4) \
  V(ObjTags, KEY_OBJECT_MASK, int, 0x4000) \
  V(ObjTags, MARKED_MASK, int, 0x10000) \
  V(ObjTags, FREE_MASK, int, 0x20000) \
  V(ObjTags, MOVED_MASK, int, 0x40000) \
  V(ObjTags, DEAD_MASK, int, 0x80000) \
  V(ObjTags, GRAPHVIS_MASK, int, 0x100000) \
  V(ObjTags, LEAF_MASK, int, 0x400000) \
  V(ObjTags, WEAK_REF_MASK, int, 0x1000000) \
  V(ObjTags, LARGE_MASK, int, 0x2000000) \
  V(ObjTags, HASHED_MASK, int, 0x4000000) \
  V(ObjTags, HASH_STORED_MASK, int, 0x8000000) \
  V(ObjTags, SERIALIZED_MASK, int, 0x10000000) \
  V(ObjTags, FREE_INT_FIELD_MASK, int, 0x20000000) \
  V(ObjTags, ARRAY_MASK, int, 0x40000000) \
  V(ObjTags, CHA_MASK, int, (int32_t)0x80000000u) \
  V(ObjTags, FREE_MOVED_DEAD_MASK, int, 0xe0000) \
  V(ObjTags, FREE_DEAD_MASK, int, 0xa0000) \
  V(ObjTags, LEAF_DEAD_MASK, int, 0x480000) \
  V(ObjTags, TRAILER_MASK, int, 0x8000002) \
  V(ObjTags, TEMPLATE_CLEAR_MASK, int, (int32_t)0xfffefffau)

// Complete starting words built from ObjTags. PRIM_ARRAY_TAGS is CHA, ARRAY and LEAF;
// REF_ARRAY_TAGS is the same without LEAF. The permanent forms add LARGE and MARKED (0x2010000)
// and leave the size field zero, so the size of such an object cannot be read from its word.
// KEY_STRING_TSWORD is KEY_OBJECT plus 0x28, the 40 bytes of a String with its header.
#define QVM_DECL_ObjectsFormat(S, O, V) \
  S(ObjectsFormat, 0, 1) \
  V(ObjectsFormat, PRIM_ARRAY_TAGS, int, (int32_t)0xc0400000u) \
  V(ObjectsFormat, REF_ARRAY_TAGS, int, (int32_t)0xc0000000u) \
  V(ObjectsFormat, PERMANENT_TAGS, int, 0x2010000) \
  V(ObjectsFormat, PERMANENT_CHA_TAGS, int, (int32_t)0x82010000u) \
  V(ObjectsFormat, PERMANENT_PRIM_ARRAY_TAGS, int, (int32_t)0xc2410000u) \
  V(ObjectsFormat, KEY_STRING_TSWORD, int, 0x4028) \
  V(ObjectsFormat, STATICS_BUNDLE_TSWORD, int, 0x2010000)

// Both names lie at offset 0, being two views of one lock word. The declared size is 4 but the
// alignment is 8, so the layout check expects a C++ struct of 8 bytes.
#define QVM_DECL_JavaObj(S, O, V) \
  S(JavaObj, 4, 8) \
  O(JavaObj, lockWord, 0) \
  O(JavaObj, atomicLockWord, 0)

// The body can be read at the offsets of an ArrayTypeDesc: tag at 8, dimension count at 11 and
// element type at 24 agree in both records, so moving one means moving the other. The bundle at 8
// overlays tag, elemTypeCode and dimensions, which lets one 32-bit compare test all three.
// Elements start at 32, right after the fixed part, and MAX_DIMENSION is what the one-byte count
// can hold.
#define QVM_DECL_JavaArray(S, O, V) \
  S(JavaArray, 32, 8) \
  O(JavaArray, lockWord, 0) \
  O(JavaArray, bundle, 8) \
  O(JavaArray, tag, 8) \
  O(JavaArray, elemTypeCode, 10) \
  O(JavaArray, dimensions, 11) \
  O(JavaArray, length, 16) \
  O(JavaArray, elemType, 24) \
  V(JavaArray, MAX_DIMENSION, int, 255) \
  V(JavaArray, ARRAY_BODY_OFFS, int, 32)

// The element data starts 48 bytes after the start of the header: 16 for HeapObj and 32 for the
// fixed array body. A byte array of length 10 therefore needs 58 bytes before rounding.
// ARRAY_BODY_OFFS is the same place counted from the object address.
#define QVM_DECL_JavaArray_Instance(S, O, V) \
  S(JavaArray_Instance, 0, 8) \
  V(JavaArray_Instance, HEADER_SIZE, int, 48)

// Little-endian images of tag, element code and dimension count, equal to what
// JavaArray::makeBundle returns. For char[] that is 6 | 3 << 16 | 1 << 24 = 0x1030006. A change to
// TDTag::ARRAY_OBJECT or to the element codes must be carried into these three values.
#define QVM_DECL_JavaArray_EncodedBundle(S, O, V) \
  S(JavaArray_EncodedBundle, 4, 4) \
  V(JavaArray_EncodedBundle, FOR_OBJECT_ARRAY_1D, int, 0x1090006) \
  V(JavaArray_EncodedBundle, FOR_BYTE_ARRAY_1D, int, 0x1010006) \
  V(JavaArray_EncodedBundle, FOR_CHAR_ARRAY_1D, int, 0x1030006)

// SIZE counts the 16-byte header while the offsets and BODY_SIZE do not: 16 + 24 = 40. The first
// four body bytes are the lock word, so offset begins at 4. KEY_STRING_TSWORD holds this 40 in its
// size field and has to follow any change of it.
#define QVM_DECL_JavaString_Instance(S, O, V) \
  S(JavaString_Instance, 40, 8) \
  O(JavaString_Instance, offset, 4) \
  O(JavaString_Instance, value, 8) \
  O(JavaString_Instance, count, 16) \
  O(JavaString_Instance, hash, 20) \
  V(JavaString_Instance, BODY_SIZE, int, 24)

// The two numbers must agree, since 1 << 3 = 8. The size field of HeapObj_TSWord also starts at
// bit 3, which is why it can hold only multiples of this unit.
#define QVM_DECL_AllocUnit(S, O, V) \
  S(AllocUnit, 8, 8) \
  V(AllocUnit, LOG2SIZE, int, 3)

#define QVM_DECL_FinalizableJavaObj_Link(S, O, V) \
  S(FinalizableJavaObj_Link, 8, 8) \
  O(FinalizableJavaObj_Link, next, 0)

// The fields of java.lang.ref.Reference and SoftReference that the collector
// reads and writes, as offsets from the reference (object address + 1).
#define QVM_DECL_ReferenceObj(S, O, V) \
  S(ReferenceObj, 0, 8) \
  V(ReferenceObj, REFERENT_OFFSET, int, 0x07) \
  V(ReferenceObj, NEXT_OFFSET, int, 0x17) \
  V(ReferenceObj, DISCOVERED_OFFSET, int, 0x1f) \
  V(ReferenceObj, TIMESTAMP_OFFSET, int, 0x27)

// JAVA_OBJ_PTR_OFFSET added to a reference gives the object address, as references are one above
// it. DISTANCE_MASK selects the 16 bits below SHIFT, and MAX_DISTANCE is the largest multiple of 8
// that fits in them.
#define QVM_DECL_Eop_Plain(S, O, V) \
  S(Eop_Plain, 8, 8) \
  V(Eop_Plain, JAVA_OBJ_PTR_OFFSET, int, -1) \
  V(Eop_Plain, SHIFT, int, 16) \
  V(Eop_Plain, DISTANCE_MASK, int, 0xffff) \
  V(Eop_Plain, MAX_DISTANCE, int, 0xfff8)

// Per-site records of the interface cast and instance-of entries.
#define QVM_DECL_InterfCast1LCache(S, O, V) \
  S(InterfCast1LCache, 16, 8) \
  O(InterfCast1LCache, negDistanceToTD, 0) \
  O(InterfCast1LCache, ivmt, 8)

// Holds one class and nothing for failures, so this record alone can only answer a repeated
// successful cast.
#define QVM_DECL_InterfCheckcastCache(S, O, V) \
  S(InterfCheckcastCache, 8, 8) \
  O(InterfCheckcastCache, successClass, 0)

// Two independent slots, one per outcome; a class belongs in one of them only, because the slot
// that matches is the answer.
#define QVM_DECL_InterfInstanceofCache(S, O, V) \
  S(InterfInstanceofCache, 16, 8) \
  O(InterfInstanceofCache, trueClass, 0) \
  O(InterfInstanceofCache, falseClass, 8)

// The first 16 bytes have the layout of InterfCast1LCache, so negDistanceToTD and ivmt are found
// at the same offsets in both. The class for the negative answer follows at 16, not at 8 as in
// InterfInstanceofCache.
#define QVM_DECL_InterfInstanceofCacheEx(S, O, V) \
  S(InterfInstanceofCacheEx, 24, 8) \
  O(InterfInstanceofCacheEx, negDistanceToTD, 0) \
  O(InterfInstanceofCacheEx, ivmt, 8) \
  O(InterfInstanceofCacheEx, falseClass, 0x10)

// ---- Type descriptors ----------------------------------------------------

#define QVM_DECL_TypeDesc(S, O, V) \
  S(TypeDesc, 10, 8) \
  O(TypeDesc, classObject, 0x00) \
  O(TypeDesc, tag, 0x08) \
  V(TypeDesc, MAGIC, int, 0x67890050)

// The common start of primitive, class and interface descriptors. JavaArray::formatBody reads the
// element code as the raw byte at 0x0a without going through this constant, so elemTypeCode cannot
// move without changing that code too.
#define QVM_DECL_ElemTypeDesc(S, O, V) \
  S(ElemTypeDesc, 0x18, 8) \
  O(ElemTypeDesc, classObject, 0x00) \
  O(ElemTypeDesc, tag, 0x08) \
  O(ElemTypeDesc, elemTypeCode, 0x0a) \
  O(ElemTypeDesc, elemLog2size, 0x0b) \
  O(ElemTypeDesc, magic, 0x0c) \
  O(ElemTypeDesc, nameHash, 0x10) \
  O(ElemTypeDesc, name, 0x14) \
  V(ElemTypeDesc, COMPILED_CODE_AND_SIZE, short, 0x03ff)

// Repeats the ElemTypeDesc fields at the same offsets and adds what classes and interfaces have in
// common. initAndErrorData occupies the 16 bytes from 0x40 to 0x50. The record ends at 0xa0, where
// ClassTypeDesc and InterfTypeDesc each begin their own fields, so a field added here shifts both
// of them.
#define QVM_DECL_ClassOrInterfTypeDesc(S, O, V) \
  S(ClassOrInterfTypeDesc, 0xa0, 8) \
  O(ClassOrInterfTypeDesc, classObject, 0x00) \
  O(ClassOrInterfTypeDesc, tag, 0x08) \
  O(ClassOrInterfTypeDesc, elemTypeCode, 0x0a) \
  O(ClassOrInterfTypeDesc, elemLog2size, 0x0b) \
  O(ClassOrInterfTypeDesc, magic, 0x0c) \
  O(ClassOrInterfTypeDesc, nameHash, 0x10) \
  O(ClassOrInterfTypeDesc, name, 0x14) \
  O(ClassOrInterfTypeDesc, metaInfo, 0x18) \
  O(ClassOrInterfTypeDesc, typesTable, 0x20) \
  O(ClassOrInterfTypeDesc, compDesc, 0x28) \
  O(ClassOrInterfTypeDesc, importedTypes, 0x30) \
  O(ClassOrInterfTypeDesc, activationFlags, 0x38) \
  O(ClassOrInterfTypeDesc, initAndErrorData, 0x40) \
  O(ClassOrInterfTypeDesc, initialized, 0x50) \
  O(ClassOrInterfTypeDesc, profileData, 0x58) \
  O(ClassOrInterfTypeDesc, checksum, 0x60) \
  O(ClassOrInterfTypeDesc, timestamp, 0x64) \
  O(ClassOrInterfTypeDesc, classID, 0x68) \
  O(ClassOrInterfTypeDesc, classloaderID, 0x6c) \
  O(ClassOrInterfTypeDesc, modifiers, 0x70) \
  O(ClassOrInterfTypeDesc, verifyChecks, 0x74) \
  O(ClassOrInterfTypeDesc, packageInfo, 0x78) \
  O(ClassOrInterfTypeDesc, sfBundle, 0x80) \
  O(ClassOrInterfTypeDesc, sfIObjects, 0x88) \
  O(ClassOrInterfTypeDesc, sfObjects, 0x8a) \
  O(ClassOrInterfTypeDesc, accFlags, 0x8c) \
  O(ClassOrInterfTypeDesc, jniTypeNum, 0x8e) \
  O(ClassOrInterfTypeDesc, initInfo, 0x90) \
  O(ClassOrInterfTypeDesc, methodCodeTable, 0x98) \
  O(ClassOrInterfTypeDesc, codeSegmentsInitInfo, 0x9c)

// Two pairs share the same 16 bytes: clinit with errCode at 0, and clinitEE with errMsg at 8.
// Writing one pair destroys the other, so a reader must know the state of the class before it
// interprets either word.
#define QVM_DECL_ClassOrInterfTypeDesc_InitAndErrorData(S, O, V) \
  S(ClassOrInterfTypeDesc_InitAndErrorData, 16, 8) \
  O(ClassOrInterfTypeDesc_InitAndErrorData, clinit, 0) \
  O(ClassOrInterfTypeDesc_InitAndErrorData, errCode, 0) \
  O(ClassOrInterfTypeDesc_InitAndErrorData, clinitEE, 8) \
  O(ClassOrInterfTypeDesc_InitAndErrorData, errMsg, 8) \
  V(ClassOrInterfTypeDesc_InitAndErrorData, VERIFY_ERROR_CODE, int, 0x14)

// Continues ClassOrInterfTypeDesc from 0xa0. The space between base at 0xb8 and base0 at 0xe8 is
// 48 bytes, which is BASE_INLINE entries of 8 bytes, so the three numbers change together.
// codeTable lies at SIZE itself: the table follows the fixed part and its length is not included
// in SIZE.
#define QVM_DECL_ClassTypeDesc(S, O, V) \
  S(ClassTypeDesc, 0x130, 8) \
  O(ClassTypeDesc, nativeDesc, 0xa0) \
  O(ClassTypeDesc, nativeNum, 0xa8) \
  O(ClassTypeDesc, _unused0, 0xaa) \
  O(ClassTypeDesc, objTypeInfo, 0xac) \
  O(ClassTypeDesc, size, 0xb0) \
  O(ClassTypeDesc, level, 0xb4) \
  O(ClassTypeDesc, base, 0xb8) \
  O(ClassTypeDesc, base0, 0xe8) \
  O(ClassTypeDesc, refFieldOffs, 0xf0) \
  O(ClassTypeDesc, adjFieldOffs, 0xf8) \
  O(ClassTypeDesc, finUsedFieldOffs, 0x100) \
  O(ClassTypeDesc, mmlElement, 0x108) \
  O(ClassTypeDesc, codeTableLen, 0x118) \
  O(ClassTypeDesc, vmtLen, 0x11c) \
  O(ClassTypeDesc, ivmtLen, 0x120) \
  O(ClassTypeDesc, interfCastTCache2L, 0x124) \
  O(ClassTypeDesc, interfInstanceofFalseCache2L, 0x128) \
  O(ClassTypeDesc, codeTable, 0x130) \
  V(ClassTypeDesc, BASE_INLINE, int, 6)

// Continues ClassOrInterfTypeDesc from 0xa0. rtINum has the last two bytes, and MAX_INTERFACES is
// the largest value that 16 bits can express. The size 0xaa is not a multiple of 8; a struct
// checked against it has to be 0xb0 bytes.
#define QVM_DECL_InterfTypeDesc(S, O, V) \
  S(InterfTypeDesc, 0xaa, 8) \
  O(InterfTypeDesc, ivmtStubCache, 0xa0) \
  O(InterfTypeDesc, rtINum, 0xa8) \
  V(InterfTypeDesc, MAX_INTERFACES, int, 0xffff)

// Shares only classObject and tag with ElemTypeDesc. Byte 0x0a is reserved instead of an element
// code, and byte 0x0b is the dimension count instead of the log2 element size, so the tag must be
// examined before either byte is used.
#define QVM_DECL_ArrayTypeDesc(S, O, V) \
  S(ArrayTypeDesc, 0x20, 8) \
  O(ArrayTypeDesc, classObject, 0x00) \
  O(ArrayTypeDesc, tag, 0x08) \
  O(ArrayTypeDesc, reserved0, 0x0a) \
  O(ArrayTypeDesc, dimNum, 0x0b) \
  O(ArrayTypeDesc, filler1, 0x0c) \
  O(ArrayTypeDesc, nextArrayTD, 0x10) \
  O(ArrayTypeDesc, elemType, 0x18)

// Matches ArrayTypeDesc except at 0x10, where a reserved word replaces nextArrayTD. Code may read
// dimNum and elemType at the same offsets for both kinds, but must tell them apart by tag before
// following the link.
#define QVM_DECL_AbsentArrayTypeDesc(S, O, V) \
  S(AbsentArrayTypeDesc, 0x20, 8) \
  O(AbsentArrayTypeDesc, classObject, 0x00) \
  O(AbsentArrayTypeDesc, tag, 0x08) \
  O(AbsentArrayTypeDesc, reserved0, 0x0a) \
  O(AbsentArrayTypeDesc, dimNum, 0x0b) \
  O(AbsentArrayTypeDesc, filler1, 0x0c) \
  O(AbsentArrayTypeDesc, reserved1, 0x10) \
  O(AbsentArrayTypeDesc, elemType, 0x18)

// After classObject and tag this layout departs from ElemTypeDesc: name is at 0x0c, where the
// other keeps its magic. Readers must therefore check the tag before taking a name. members starts
// at SIZE, so the member slots come after the fixed 0x38 bytes and need extra space.
#define QVM_DECL_AbsentTypeDesc(S, O, V) \
  S(AbsentTypeDesc, 0x38, 8) \
  O(AbsentTypeDesc, classObject, 0x00) \
  O(AbsentTypeDesc, tag, 0x08) \
  O(AbsentTypeDesc, fromClass, 0x0a) \
  O(AbsentTypeDesc, name, 0x0c) \
  O(AbsentTypeDesc, resolvedTypeDesc, 0x10) \
  O(AbsentTypeDesc, currentClass, 0x18) \
  O(AbsentTypeDesc, loadingError, 0x20) \
  O(AbsentTypeDesc, shouldNotBeInterface, 0x28) \
  O(AbsentTypeDesc, logUsages, 0x29) \
  O(AbsentTypeDesc, logNewInstance, 0x2a) \
  O(AbsentTypeDesc, padding, 0x2b) \
  O(AbsentTypeDesc, metaInfo, 0x30) \
  O(AbsentTypeDesc, members, 0x38)

// Is ElemTypeDesc followed by a 4-byte size at 0x18. The declared 0x1c bytes round up to 0x20 in a
// checked C++ struct.
#define QVM_DECL_PrimTypeDesc(S, O, V) \
  S(PrimTypeDesc, 0x1c, 8) \
  O(PrimTypeDesc, classObject, 0x00) \
  O(PrimTypeDesc, tag, 0x08) \
  O(PrimTypeDesc, elemTypeCode, 0x0a) \
  O(PrimTypeDesc, elemLog2size, 0x0b) \
  O(PrimTypeDesc, magic, 0x0c) \
  O(PrimTypeDesc, nameHash, 0x10) \
  O(PrimTypeDesc, name, 0x14) \
  O(PrimTypeDesc, size, 0x18)

// Values of the tag at offset 8 of a descriptor. ARRAY_OBJECT is also written into every array
// body by JavaArray::formatBody and is the low half of the encoded bundles, which makes it
// distinct from ARRAY, the value 1.
#define QVM_DECL_TDTag(S, O, V) \
  S(TDTag, 0, 1) \
  V(TDTag, PRIMITIVE, int, 0) \
  V(TDTag, ARRAY, int, 1) \
  V(TDTag, CLASS, int, 3) \
  V(TDTag, INTERFACE, int, 4) \
  V(TDTag, ARRAY_OBJECT, int, 6) \
  V(TDTag, ABSENT, int, 8) \
  V(TDTag, ABSENT_ARRAY, int, 10)

// The order carries meaning: JavaArray::isPrimitive1D treats codes up to 8 as primitive, so a new
// reference kind must be numbered above DOUBLE. The codes are stored in one byte, and OTHER is the
// largest value of that byte.
#define QVM_DECL_ElemTypeCode(S, O, V) \
  S(ElemTypeCode, 0, 1) \
  V(ElemTypeCode, VOID, int, 0) \
  V(ElemTypeCode, BYTE, int, 1) \
  V(ElemTypeCode, BOOLEAN, int, 2) \
  V(ElemTypeCode, CHAR, int, 3) \
  V(ElemTypeCode, SHORT, int, 4) \
  V(ElemTypeCode, INT, int, 5) \
  V(ElemTypeCode, LONG, int, 6) \
  V(ElemTypeCode, FLOAT, int, 7) \
  V(ElemTypeCode, DOUBLE, int, 8) \
  V(ElemTypeCode, OBJECT, int, 9) \
  V(ElemTypeCode, CLONEABLE, int, 10) \
  V(ElemTypeCode, SERIALIZABLE, int, 11) \
  V(ElemTypeCode, OTHER, int, 0xff)

// Each name is one bit except PERSISTENT_MODIFIERS, which is a mask. Its zero bits are 0x38018020:
// PREPARED, GENERATED, PATCHED and three bits without a name here. ANDing with it drops these and
// keeps the rest. A new flag needs a decision on which side of this mask it belongs, because its
// bit already has a value there.
#define QVM_DECL_TypeModifiers(S, O, V) \
  S(TypeModifiers, 0, 1) \
  V(TypeModifiers, DEPRECATED, int, 0x40) \
  V(TypeModifiers, VERIFIED, int, 0x80) \
  V(TypeModifiers, NEED_STATIC_INIT, int, 0x100) \
  V(TypeModifiers, JIT_TO_MEM, int, 0x800) \
  V(TypeModifiers, PATCHED, int, 0x8000) \
  V(TypeModifiers, HAS_VCF, int, 0x20000) \
  V(TypeModifiers, HAS_CLINIT, int, 0x40000) \
  V(TypeModifiers, EMPTY_FINALIZE, int, 0x80000) \
  V(TypeModifiers, JIT_COMPILED, int, 0x100000) \
  V(TypeModifiers, RUNTIME, int, 0x200000) \
  V(TypeModifiers, VERIFY_ERROR, int, 0x400000) \
  V(TypeModifiers, CLASS_DEF_ERROR, int, 0x800000) \
  V(TypeModifiers, IMPORT_ABSENT, int, 0x1000000) \
  V(TypeModifiers, CUSTOM_CLASSLOADER, int, 0x2000000) \
  V(TypeModifiers, METHOD_ACCESSOR_IMPL, int, 0x4000000) \
  V(TypeModifiers, GENERATED, int, 0x10000000) \
  V(TypeModifiers, PREPARED, int, 0x20000000) \
  V(TypeModifiers, HAS_DEFAULTS, int, 0x40000000) \
  V(TypeModifiers, SUPERINTERFS_HAVE_DEFAULTS, int, (int32_t)0x80000000u) \
  V(TypeModifiers, PERSISTENT_MODIFIERS, int, (int32_t)0xc7fe7fdfu)

// Within the low 16 bits this mask removes 0x20, 0x200 and 0x800 and keeps the others; all higher
// bits are dropped too.
#define QVM_DECL_FieldModifiers(S, O, V) \
  S(FieldModifiers, 0, 1) \
  V(FieldModifiers, MASK, int, 0xf5df)

// Unlike the field mask it keeps all of the low 16 bits, so it only strips what is stored above
// them.
#define QVM_DECL_MethodModifiers(S, O, V) \
  S(MethodModifiers, 0, 1) \
  V(MethodModifiers, MASK, int, 0xffff)

// Ends a list of reference-field offsets. The value 1 cannot be confused with an 8-byte-aligned
// field, whose offset is a multiple of 8 from the object address, or one less than that from the
// reference, such as 0x07.
#define QVM_DECL_RefFieldOffset(S, O, V) \
  S(RefFieldOffset, 4, 4) \
  V(RefFieldOffset, END_OF_OFFSETS_MARKER, int, 1)

// ---- Reflection metadata, types tables, class data ------------------------

#define QVM_DECL_MetaInfo(S, O, V) \
  S(MetaInfo, 0x40, 4) \
  O(MetaInfo, exceptionSites, 0x00) \
  O(MetaInfo, inlineList, 0x04) \
  O(MetaInfo, codeSource, 0x08) \
  O(MetaInfo, innerClassInfo, 0x0c) \
  O(MetaInfo, fieldNum, 0x0e) \
  O(MetaInfo, fieldOffs, 0x10) \
  O(MetaInfo, fieldNames, 0x12) \
  O(MetaInfo, fieldModifiers, 0x14) \
  O(MetaInfo, fieldTypes, 0x16) \
  O(MetaInfo, methodNum, 0x18) \
  O(MetaInfo, methodNames, 0x1a) \
  O(MetaInfo, methodRawVirtNums, 0x1c) \
  O(MetaInfo, methodStackParamSizes, 0x1e) \
  O(MetaInfo, methodModifiers, 0x20) \
  O(MetaInfo, methodParamNums, 0x22) \
  O(MetaInfo, methodParamTypes, 0x24) \
  O(MetaInfo, methodRetTypes, 0x26) \
  O(MetaInfo, methodThrowsNums, 0x28) \
  O(MetaInfo, methodThrowsTypes, 0x2a) \
  O(MetaInfo, methodParameters, 0x2c) \
  O(MetaInfo, genericSignatures, 0x2e) \
  O(MetaInfo, annotations, 0x30) \
  O(MetaInfo, majorCFVersion, 0x32) \
  O(MetaInfo, minorCFVersion, 0x34) \
  O(MetaInfo, directSuperInterfsNum, 0x36) \
  O(MetaInfo, directSuperInterfs, 0x38) \
  O(MetaInfo, superInterfsNum, 0x3a) \
  O(MetaInfo, superInterfs, 0x3c) \
  O(MetaInfo, padding, 0x3e) \
  V(MetaInfo, UNREFLECTED_FIELD_OFFS, int, 0x7fffffff)

// MetaInfo with a 2-byte field added behind its 0x40 bytes. With alignment 4 the struct size
// becomes 0x44.
#define QVM_DECL_ClassMetaInfo(S, O, V) \
  S(ClassMetaInfo, 0x42, 4) \
  O(ClassMetaInfo, interfaceMethodTablesOffsets, 0x40)

// The field at 0x40 takes the place that ClassMetaInfo uses for interfaceMethodTablesOffsets. The
// records have no marker here that separates them, so the kind of the owning type has to be known
// first.
#define QVM_DECL_InterfMetaInfo(S, O, V) \
  S(InterfMetaInfo, 0x44, 4) \
  O(InterfMetaInfo, interfaceVMTLength, 0x40)

// Four 2-byte fields fill the 8 bytes. A member's tag byte divides into a 7-bit kind and the flag
// 0x80: the byte 0x83 is kind 3 with the flag set. Comparing the byte without MEMBER_KIND_MASK
// would miss flagged members.
#define QVM_DECL_AbsentTypeMetaInfo(S, O, V) \
  S(AbsentTypeMetaInfo, 8, 2) \
  O(AbsentTypeMetaInfo, memberNum, 0) \
  O(AbsentTypeMetaInfo, memberNames, 2) \
  O(AbsentTypeMetaInfo, memberSignatures, 4) \
  O(AbsentTypeMetaInfo, memberTags, 6) \
  V(AbsentTypeMetaInfo, MEMBER_KIND_MASK, int, 0x7f) \
  V(AbsentTypeMetaInfo, MEMBER_FLAG, int, 0x80)

// Every bit of the 8-byte slot is set while it is unresolved. Zero is thus a different state, and
// freshly zeroed slots do not count as unresolved until this value is written into them.
#define QVM_DECL_AbsentMember(S, O, V) \
  S(AbsentMember, 8, 8) \
  V(AbsentMember, UNRESOLVED, long, -1LL)

// Both fields are 2 bytes wide, so clazz is a compact number and cannot be a descriptor address.
#define QVM_DECL_EnclosedClassInfo(S, O, V) \
  S(EnclosedClassInfo, 4, 2) \
  O(EnclosedClassInfo, clazz, 0) \
  O(EnclosedClassInfo, accFlags, 2)

// One 32-bit word with two forms, chosen by the top bit. With the bit clear, the low 24 bits are
// an offset and bits 24 to 30 a length: 0x05000010 is 5 units at offset 0x10. With the bit set,
// the low 31 bits are an index. The short form ends at length 127 and offset 0xffffff; beyond
// either the long form is needed. EMPTY is simply length 0 at offset 0.
#define QVM_DECL_StringRef(S, O, V) \
  S(StringRef, 4, 4) \
  V(StringRef, EMPTY, int, 0) \
  V(StringRef, LONG_FORM_BIT, int, (int32_t)0x80000000u) \
  V(StringRef, OFFSET_MASK, int, 0xffffff) \
  V(StringRef, LENGTH_SHIFT, int, 24) \
  V(StringRef, MAX_SHORT_LENGTH, int, 127) \
  V(StringRef, LONG_INDEX_MASK, int, 0x7fffffff)

// Stands in a table where a descriptor address could be. Descriptors are declared with alignment 8
// and 0x77 is not a multiple of 8, so the mark never equals a real address; it must be tested
// before the entry is dereferenced.
#define QVM_DECL_TypesTable(S, O, V) \
  S(TypesTable, 0, 8) \
  V(TypesTable, ABSENT_TYPE_MARK, long, 0x77LL)

// The arrays, imported, exported and absent groups are each given by a 4-byte base followed by a
// 4-byte count. filler1 at 0x2c brings hashIndex to an 8-byte boundary. The magic is the last
// field, at 0x4c, so a check of it also notices a header whose earlier part has changed length.
#define QVM_DECL_TypesTableHeader(S, O, V) \
  S(TypesTableHeader, 80, 8) \
  O(TypesTableHeader, tableBase, 0x00) \
  O(TypesTableHeader, totalTDs, 0x04) \
  O(TypesTableHeader, nextTable, 0x08) \
  O(TypesTableHeader, initialized, 0x10) \
  O(TypesTableHeader, arraysBase, 0x14) \
  O(TypesTableHeader, arraysNum, 0x18) \
  O(TypesTableHeader, importedBase, 0x1c) \
  O(TypesTableHeader, importedNum, 0x20) \
  O(TypesTableHeader, exportedBase, 0x24) \
  O(TypesTableHeader, exportedNum, 0x28) \
  O(TypesTableHeader, filler1, 0x2c) \
  O(TypesTableHeader, hashIndex, 0x30) \
  O(TypesTableHeader, absentBase, 0x38) \
  O(TypesTableHeader, absentNum, 0x3c) \
  O(TypesTableHeader, absentTypesTable, 0x40) \
  O(TypesTableHeader, filler2, 0x48) \
  O(TypesTableHeader, magic, 0x4c) \
  V(TypesTableHeader, MAGIC, int, 0x54540003)

// Two 8-byte pointers come first and their 2-byte counts last. localStringNum belongs to the first
// pointer and staticFieldInitNum to the second. The 20 bytes become 24 in a struct of alignment 8.
#define QVM_DECL_TDInitInfo(S, O, V) \
  S(TDInitInfo, 20, 8) \
  O(TDInitInfo, localStringPool, 0x00) \
  O(TDInitInfo, staticFieldInitializers, 0x08) \
  O(TDInitInfo, localStringNum, 0x10) \
  O(TDInitInfo, staticFieldInitNum, 0x12)

// A pair of 2-byte indexes joining a static field with a string. The stride is 4 bytes, so entry 3
// of an array begins at byte 12.
#define QVM_DECL_StaticFieldInitializer(S, O, V) \
  S(StaticFieldInitializer, 4, 2) \
  O(StaticFieldInitializer, staticFieldIndex, 0) \
  O(StaticFieldInitializer, stringIndex, 2)

// Eight-byte fields run up to 0x40, followed by four one-byte flags and the hash, which together
// fill the next 8 bytes. classLoaders at 0x50 is an inline array: NUM_OF_PKG_CLASSLOADERS times 8
// bytes ends exactly at SIZE 0x70, so raising the number must raise SIZE.
#define QVM_DECL_JavaPackageDesc(S, O, V) \
  S(JavaPackageDesc, 0x70, 8) \
  O(JavaPackageDesc, name, 0x00) \
  O(JavaPackageDesc, jar, 0x08) \
  O(JavaPackageDesc, specTitle, 0x10) \
  O(JavaPackageDesc, specVersion, 0x18) \
  O(JavaPackageDesc, specVendor, 0x20) \
  O(JavaPackageDesc, implTitle, 0x28) \
  O(JavaPackageDesc, implVersion, 0x30) \
  O(JavaPackageDesc, implVendor, 0x38) \
  O(JavaPackageDesc, jarRelToJRE, 0x40) \
  O(JavaPackageDesc, sealed, 0x41) \
  O(JavaPackageDesc, registeredAsSystem, 0x42) \
  O(JavaPackageDesc, prepared, 0x43) \
  O(JavaPackageDesc, hash, 0x44) \
  O(JavaPackageDesc, next, 0x48) \
  O(JavaPackageDesc, classLoaders, 0x50) \
  V(JavaPackageDesc, NUM_OF_PKG_CLASSLOADERS, int, 4)

// Only the size and alignment are declared, the same as for JavaObj: a lone 4-byte word padded to
// 8. No field of it may be assumed at a fixed place beyond that.
#define QVM_DECL_ClassObject(S, O, V) \
  S(ClassObject, 4, 8)

// Three 8-byte fields make up SIZE. INFO_RECORD_SIZE is not part of this record's own extent, and
// 12 is not a multiple of 8, so consecutive records of that size do not all start on an 8-byte
// boundary.
#define QVM_DECL_GlobalStringPool(S, O, V) \
  S(GlobalStringPool, 24, 8) \
  O(GlobalStringPool, strings, 0) \
  O(GlobalStringPool, stringsInfo, 8) \
  O(GlobalStringPool, javaStringChars, 16) \
  V(GlobalStringPool, INFO_RECORD_SIZE, int, 12)

// The declared fields begin at 4, and the five one-byte flags end at 0x3c. The bytes from 0 to 3
// and those from 0x3d to SIZE have no declared field, so code on either side of the interface must
// not rely on what they contain.
#define QVM_DECL_CompilerArguments(S, O, V) \
  S(CompilerArguments, 80, 8) \
  O(CompilerArguments, rtsProcVersion, 0x04) \
  O(CompilerArguments, jreVersion, 0x08) \
  O(CompilerArguments, tempDirectory, 0x10) \
  O(CompilerArguments, compilerOptions, 0x18) \
  O(CompilerArguments, builtInComponentName, 0x20) \
  O(CompilerArguments, compilerInterfaceClass, 0x28) \
  O(CompilerArguments, builtInFieldOffsets, 0x30) \
  O(CompilerArguments, fastJit, 0x38) \
  O(CompilerArguments, jitToMem, 0x39) \
  O(CompilerArguments, verifyAll, 0x3a) \
  O(CompilerArguments, profileCFG, 0x3b) \
  O(CompilerArguments, profileStartup, 0x3c) \
  V(CompilerArguments, RTS_PROC_VERSION, int, 422)

// ---- Allocation and the thread record's memory-manager area --------------

#define QVM_DECL_GCPoints_ThreadLocalData(S, O, V) \
  S(GCPoints_ThreadLocalData, 0x108, 8) \
  O(GCPoints_ThreadLocalData, suspendData, 0x00) \
  O(GCPoints_ThreadLocalData, gcSafetyState, 0xc8) \
  O(GCPoints_ThreadLocalData, shouldSignalToGC, 0xc9) \
  O(GCPoints_ThreadLocalData, inGCSafetyChecksFreeSection, 0xca) \
  O(GCPoints_ThreadLocalData, filler, 0xcb) \
  O(GCPoints_ThreadLocalData, gcPointTrapAddress, 0xd0) \
  O(GCPoints_ThreadLocalData, gcPointTrapAddressFast, 0xd8) \
  O(GCPoints_ThreadLocalData, getOutOfHandlerSection, 0xe0) \
  V(GCPoints_ThreadLocalData, SUSPEND_DATA_SIZE, int, 200) \
  V(GCPoints_ThreadLocalData, FAST_TRAP_DISTANCE, int, 8)

// Declared as byte because the state is a single byte in GCPoints_ThreadLocalData, at 0xc8 with
// another flag directly at 0xc9. A wider store would overwrite that neighbour. SAFE is 0, so
// zeroed thread data reads as safe.
#define QVM_DECL_GCSafetyState(S, O, V) \
  S(GCSafetyState, 0, 1) \
  V(GCSafetyState, SAFE, byte, 0) \
  V(GCSafetyState, UNSAFE, byte, 1) \
  V(GCSafetyState, PROHIBITED, byte, 2)

// Typed boolean, so the constant is a C++ bool and its row in kValues holds 1.
#define QVM_DECL_GarbageCollectorOptions(S, O, V) \
  S(GarbageCollectorOptions, 0, 1) \
  V(GarbageCollectorOptions, GC_POINTS_SCHEME_ENABLED, boolean, true)

// An 8-byte cursor and two 4-byte limits, 16 bytes in all; ThreadLocalMMData lays out its arrays
// with this stride. The two flag bits lie below the 8-byte alignment, so they can stand beside an
// aligned address but have to be masked off before it is used.
#define QVM_DECL_Heaplet(S, O, V) \
  S(Heaplet, 16, 8) \
  O(Heaplet, cursor, 0) \
  O(Heaplet, low, 8) \
  O(Heaplet, high, 12) \
  V(Heaplet, EXHAUSTED_CURSOR, long, 0x3fffLL) \
  V(Heaplet, BELOW_FRESH_BIT, int, 1) \
  V(Heaplet, ZEROED_BIT, int, 2)

// Classes for 3 to 33 granules give the 31 entries of each array. The offsets follow from that:
// 0x108 + 31 * 16 = 0x2f8, another 31 * 16 gives 0x4e8, and the two counter arrays of 31 * 4 bytes
// end at 0x564 and 0x5e0. Changing the class range moves everything behind it, and also ExecEnv,
// which embeds these 0x628 bytes at 0x150 and continues at 0x778.
#define QVM_DECL_ThreadLocalMMData(S, O, V) \
  S(ThreadLocalMMData, 0x628, 8) \
  O(ThreadLocalMMData, gcPointsTLD, 0x000) \
  O(ThreadLocalMMData, smallHeaplets, 0x108) \
  O(ThreadLocalMMData, keyHeaplets, 0x2f8) \
  O(ThreadLocalMMData, smallRefillCounters, 0x4e8) \
  O(ThreadLocalMMData, keyRefillCounters, 0x564) \
  O(ThreadLocalMMData, threadLocalFreeObjPool, 0x5e0) \
  O(ThreadLocalMMData, tll, 0x5f0) \
  O(ThreadLocalMMData, finalizableRegistry, 0x618) \
  V(ThreadLocalMMData, HEAPLET_CLASSES, int, 31) \
  V(ThreadLocalMMData, MIN_HEAPLET_GRANULES, int, 3) \
  V(ThreadLocalMMData, MAX_HEAPLET_GRANULES, int, 33)

// The limits derive from the 48-byte array header. 48 + 64 = 112 is the largest dispatched array,
// which is 64 one-byte elements or 8 references, and 112 / 8 + 1 = 15 gives one table entry per
// 8-byte step from 0. MAX_SMALL_ARRAY_BODY is AllocConfig's 8120 less the same 48. A different
// header size would therefore alter all of these.
#define QVM_DECL_Allocator(S, O, V) \
  S(Allocator, 0, 1) \
  V(Allocator, ARRAY_DISPATCH_TABLE_SIZE, int, 15) \
  V(Allocator, MAX_DISPATCHED_ARRAY_SIZE, int, 112) \
  V(Allocator, MAX_LENGTH_OF_SPECIALIZED_PRIM_ARRAY, int, 64) \
  V(Allocator, MAX_LENGTH_OF_SPECIALIZED_REF_ARRAY, int, 8) \
  V(Allocator, KSTRING_DISPATCH_TABLE_SIZE, int, 14) \
  V(Allocator, MAX_CHAR_COUNT_OF_SPECIALIZED_KSTRING, int, 28) \
  V(Allocator, MAX_SMALL_ARRAY_BODY, int, 8072)

// The large range begins 8 bytes above the normal maximum, so no size rounded to the allocation
// unit falls between them. If the border moves, both values and Allocator::MAX_SMALL_ARRAY_BODY
// have to move together.
#define QVM_DECL_AllocConfig(S, O, V) \
  S(AllocConfig, 0, 1) \
  V(AllocConfig, MAX_SMALL_OBJ_SIZE, int, 256) \
  V(AllocConfig, MAX_NORMAL_OBJ_SIZE, int, 8120) \
  V(AllocConfig, MIN_LARGE_OBJ_SIZE, int, 8128)

// ---- Records owned elsewhere, with the offsets the object model reads ----

// The thread record. Its owner (threads) keeps the fields; the whole declared
// layout stands here so that every reader takes its offsets from one place.
#define QVM_DECL_ExecEnv(S, O, V) \
  S(ExecEnv, 0x79c, 8) \
  O(ExecEnv, jniFunctions, 0x000) \
  O(ExecEnv, exceptionObj, 0x008) \
  O(ExecEnv, tmaskFree, 0x010) \
  O(ExecEnv, tmaskLocked1, 0x014) \
  O(ExecEnv, tmaskOther, 0x018) \
  O(ExecEnv, threadState, 0x01c) \
  O(ExecEnv, lockObj, 0x020) \
  O(ExecEnv, blockedCount, 0x028) \
  O(ExecEnv, waitedCount, 0x02c) \
  O(ExecEnv, localRefsPool, 0x030) \
  O(ExecEnv, stackStart, 0x040) \
  O(ExecEnv, stackEnd, 0x048) \
  O(ExecEnv, next, 0x050) \
  O(ExecEnv, prev, 0x058) \
  O(ExecEnv, rtCallList, 0x060) \
  O(ExecEnv, privilegedFrames, 0x078) \
  O(ExecEnv, regDump, 0x080) \
  O(ExecEnv, regDumpSize, 0x100) \
  O(ExecEnv, filler3, 0x104) \
  O(ExecEnv, peakStackTop, 0x108) \
  O(ExecEnv, threadObj, 0x110) \
  O(ExecEnv, interruptEvent, 0x118) \
  O(ExecEnv, osThread, 0x120) \
  O(ExecEnv, tags, 0x128) \
  O(ExecEnv, osThreadID, 0x12c) \
  O(ExecEnv, exceptionIP, 0x130) \
  O(ExecEnv, exceptionSP, 0x138) \
  O(ExecEnv, exceptionSegment, 0x140) \
  O(ExecEnv, body, 0x148) \
  O(ExecEnv, memoryManagerData, 0x150) \
  O(ExecEnv, parkEvent, 0x778) \
  O(ExecEnv, permit, 0x780) \
  O(ExecEnv, filler4, 0x784) \
  O(ExecEnv, stackBase, 0x788) \
  O(ExecEnv, classCircularityInfo, 0x790) \
  O(ExecEnv, transforming, 0x798) \
  O(ExecEnv, waiting, 0x799) \
  O(ExecEnv, interrupted, 0x79a) \
  O(ExecEnv, murdered, 0x79b) \
  O(ExecEnv, fastSyncStatCounters, 0x79c) \
  V(ExecEnv, REG_DUMP_SIZE, int, 128) \
  V(ExecEnv, ALLOCATED_SIZE, int, 1954)

// The component descriptor "CDES" (version 5).
#define QVM_DECL_ComponentDescriptor(S, O, V) \
  S(ComponentDescriptor, 344, 8) \
  O(ComponentDescriptor, magic, 0x0) \
  O(ComponentDescriptor, version, 0x4) \
  O(ComponentDescriptor, handle, 0x8) \
  O(ComponentDescriptor, next, 0x10) \
  O(ComponentDescriptor, prev, 0x18) \
  O(ComponentDescriptor, isEXE, 0x20) \
  O(ComponentDescriptor, filler1, 0x24) \
  O(ComponentDescriptor, typesTable, 0x28) \
  O(ComponentDescriptor, globalJavaStringsPool, 0x30) \
  O(ComponentDescriptor, gcPointsTrapAddress, 0x48) \
  O(ComponentDescriptor, multiCPUenv, 0x50) \
  O(ComponentDescriptor, cpuFeatures, 0x58) \
  O(ComponentDescriptor, reserved12, 0x5c) \
  O(ComponentDescriptor, reserved13, 0x60) \
  O(ComponentDescriptor, reserved14, 0x64) \
  O(ComponentDescriptor, codeSectionNumber_unused, 0x68) \
  O(ComponentDescriptor, filler2, 0x6c) \
  O(ComponentDescriptor, codeSectionStart, 0x70) \
  O(ComponentDescriptor, codeSectionEnd, 0x78) \
  O(ComponentDescriptor, parametersBlock, 0x80) \
  O(ComponentDescriptor, paramsBlockLen, 0x88) \
  O(ComponentDescriptor, filler3, 0x8c) \
  O(ComponentDescriptor, idataSectionStart, 0x90) \
  O(ComponentDescriptor, idataSectionEnd, 0x98) \
  O(ComponentDescriptor, jidataSectionStart, 0xa0) \
  O(ComponentDescriptor, jidataSectionEnd, 0xa8) \
  O(ComponentDescriptor, fullName, 0xb0) \
  O(ComponentDescriptor, byteStringChars, 0xb8) \
  O(ComponentDescriptor, encryptionKey, 0xc0) \
  O(ComponentDescriptor, registered, 0xc1) \
  O(ComponentDescriptor, loadedByJIT, 0xc2) \
  O(ComponentDescriptor, showSplash, 0xc3) \
  O(ComponentDescriptor, reserved17, 0xc4) \
  O(ComponentDescriptor, globalByteStringsInfo, 0xc8) \
  O(ComponentDescriptor, imageRelocationDelta, 0xd0) \
  O(ComponentDescriptor, nullChecksTable, 0xd8) \
  O(ComponentDescriptor, reserved18, 0xe0) \
  O(ComponentDescriptor, filler4, 0xe4) \
  O(ComponentDescriptor, splashImageData, 0xe8) \
  O(ComponentDescriptor, multiAppSplash, 0xf0) \
  O(ComponentDescriptor, embeddedFileSys, 0xf8) \
  O(ComponentDescriptor, stackTraceInfo, 0x100) \
  O(ComponentDescriptor, versionInfo, 0x108) \
  O(ComponentDescriptor, baseAddress, 0x110) \
  O(ComponentDescriptor, rtMethodTable, 0x118) \
  O(ComponentDescriptor, reserved3, 0x120) \
  O(ComponentDescriptor, compatibilityString, 0x128) \
  O(ComponentDescriptor, refArrayDispTable, 0x130) \
  O(ComponentDescriptor, primArrayDispTable, 0x138) \
  O(ComponentDescriptor, keyStringDispTable, 0x140) \
  O(ComponentDescriptor, keyPrimArrayDispTable, 0x148) \
  O(ComponentDescriptor, workingSetMap, 0x150) \
  V(ComponentDescriptor, MAGIC, int, 0x53454443) \
  V(ComponentDescriptor, VERSION, int, 5)

// The data version of the tables the compiler's linker makes, which every
// component's configuration header carries.
#define QVM_DECL_LinkerGenerated(S, O, V) \
  S(LinkerGenerated, 0, 1) \
  V(LinkerGenerated, DATA_VERSION, int, 7)

// The processor-feature bits that compiled code tests by name.
#define QVM_DECL_CPUFeatures_IA32Impl(S, O, V) \
  S(CPUFeatures_IA32Impl, 0, 1) \
  V(CPUFeatures_IA32Impl, CPU_FLAG_SSE_MASK, int, 0x4) \
  V(CPUFeatures_IA32Impl, CPU_FLAG_SSE2_MASK, int, 0x8) \
  V(CPUFeatures_IA32Impl, CPU_FLAG_SSE3_MASK, int, 0x10) \
  V(CPUFeatures_IA32Impl, CPU_FLAG_SSE41_MASK, int, 0x40)

// The four registers of one CPUID answer, as the hand-written routine fills them.
#define QVM_DECL_CPUInfo_IA32Impl_CpuidResults(S, O, V) \
  S(CPUInfo_IA32Impl_CpuidResults, 16, 4) \
  O(CPUInfo_IA32Impl_CpuidResults, eax, 0) \
  O(CPUInfo_IA32Impl_CpuidResults, ebx, 4) \
  O(CPUInfo_IA32Impl_CpuidResults, ecx, 8) \
  O(CPUInfo_IA32Impl_CpuidResults, edx, 12)

// ---- Compiled code: code segments and packed site tables -----------------

// One compiled method's code range and the key to its site table.
#define QVM_DECL_CodeSegment(S, O, V) \
  S(CodeSegment, 40, 8) \
  O(CodeSegment, next, 0) \
  O(CodeSegment, type, 8) \
  O(CodeSegment, start, 16) \
  O(CodeSegment, length, 24) \
  O(CodeSegment, inlineListCache, 28) \
  O(CodeSegment, xSitesInfoAndFlags, 32) \
  V(CodeSegment, ALIGNMENT, int, 16) \
  V(CodeSegment, NO_INLINE_HEAD_CACHED, int, 0xffff)

// The two words of a segment's site key: word 0 the table offset and two
// flags, word 1 the site count, the kind and more flags.
#define QVM_DECL_CodeSegment_XSitesInfoAndFlags(S, O, V) \
  S(CodeSegment_XSitesInfoAndFlags, 8, 4) \
  O(CodeSegment_XSitesInfoAndFlags, offsetAndFlags, 0) \
  O(CodeSegment_XSitesInfoAndFlags, countKindAndFlags, 4) \
  V(CodeSegment_XSitesInfoAndFlags, HAS_INLINED_FLAG_MASK, int, 0x1) \
  V(CodeSegment_XSitesInfoAndFlags, XSITES_OFFSET_MASK, int, 0x7ffffffe) \
  V(CodeSegment_XSitesInfoAndFlags, IS_OPT_COMPILED_FLAG_MASK, int, (int32_t)0x80000000u) \
  V(CodeSegment_XSitesInfoAndFlags, XSITES_COUNT_MASK, int, 0x3fff) \
  V(CodeSegment_XSitesInfoAndFlags, XSITES_KIND_MASK, int, 0xc000) \
  V(CodeSegment_XSitesInfoAndFlags, XSITES_KIND_SHIFT, int, 14) \
  V(CodeSegment_XSitesInfoAndFlags, HAS_XHANDLER_FLAG_BIT, int, 16) \
  V(CodeSegment_XSitesInfoAndFlags, SAVED_REGS_BM_MASK, int, (int32_t)0xfffe0000u)

// A node of the code-segment index: right leads along one level and down to the level below. The
// segment pointer comes first, so a comparison by address needs one load from the node and one
// from the segment.
#define QVM_DECL_IndexNode(S, O, V) \
  S(IndexNode, 24, 8) \
  O(IndexNode, segment, 0) \
  O(IndexNode, down, 8) \
  O(IndexNode, right, 16)

// Repeats IndexNode at equal offsets and appends level at 24, so a walk can start at a head and go
// on through it as through an ordinary node. Only the head has the level; reading offset 24 of a
// plain IndexNode runs past its end.
#define QVM_DECL_HeadIndexNode(S, O, V) \
  S(HeadIndexNode, 32, 8) \
  O(HeadIndexNode, segment, 0) \
  O(HeadIndexNode, down, 8) \
  O(HeadIndexNode, right, 16) \
  O(HeadIndexNode, level, 24)

// Selects the entry format of a site table, with entries of 4, 6 or 16 bytes in
// PackedExceptionSite1 to 3. The value is kept in the two kind bits of a segment's site key, so 3
// is the highest possible, and 0, which a cleared CodeSegment has, names no format.
#define QVM_DECL_PackedExceptionSiteKind(S, O, V) \
  S(PackedExceptionSiteKind, 0, 1) \
  V(PackedExceptionSiteKind, KIND_1, int, 1) \
  V(PackedExceptionSiteKind, KIND_2, int, 2) \
  V(PackedExceptionSiteKind, KIND_3, int, 3)

// Packs four fields into 32 bits: 12 for the region start, 4 for the frame size, 4 for the inline
// head and 12 for the handler. The word 0x020f3010 has start 0x010, frame size 3, no inlined
// methods and handler 0x020. The two markers are the field masks themselves, so compare them
// before shifting. Shift as unsigned, or a handler offset from 0x800 up turns negative.
#define QVM_DECL_PackedExceptionSite1(S, O, V) \
  S(PackedExceptionSite1, 4, 4) \
  O(PackedExceptionSite1, value, 0) \
  V(PackedExceptionSite1, REGION_START_MASK, int, 0xfff) \
  V(PackedExceptionSite1, REGION_START_SHIFT, int, 0) \
  V(PackedExceptionSite1, FRAME_SIZE_MASK, int, 0xf000) \
  V(PackedExceptionSite1, FRAME_SIZE_SHIFT, int, 12) \
  V(PackedExceptionSite1, INLINE_LIST_HEAD_MASK, int, 0xf0000) \
  V(PackedExceptionSite1, INLINE_LIST_HEAD_SHIFT, int, 16) \
  V(PackedExceptionSite1, HANDLER_OFFSET_MASK, int, (int32_t)0xfff00000u) \
  V(PackedExceptionSite1, HANDLER_OFFSET_SHIFT, int, 20) \
  V(PackedExceptionSite1, UNKNOWN_FRAME_SIZE, int, 61440) \
  V(PackedExceptionSite1, NO_INLINE_METHODS, int, 983040)

// Six bytes with alignment 2: a 16-bit start, two single bytes and a 16-bit handler offset. Here
// the markers are plain byte values, not shifted ones as in PackedExceptionSite1, so a real frame
// size or inline head in this format can be at most 0xfe.
#define QVM_DECL_PackedExceptionSite2(S, O, V) \
  S(PackedExceptionSite2, 6, 2) \
  O(PackedExceptionSite2, regionStart, 0) \
  O(PackedExceptionSite2, additionalFrameSize, 2) \
  O(PackedExceptionSite2, inlineListHead, 3) \
  O(PackedExceptionSite2, handlerOffset, 4) \
  V(PackedExceptionSite2, UNKNOWN_FRAME_SIZE, int, 0xff) \
  V(PackedExceptionSite2, NO_INLINE_METHODS, int, 0xff)

// Four full 32-bit fields for sites that do not fit the packed forms. The markers are -1, the same
// as in SiteInfo and InlineListHead, so these fields need no translation when decoded, whereas the
// markers of formats 1 and 2 do.
#define QVM_DECL_PackedExceptionSite3(S, O, V) \
  S(PackedExceptionSite3, 16, 4) \
  O(PackedExceptionSite3, regionStart, 0) \
  O(PackedExceptionSite3, additionalFrameSize, 4) \
  O(PackedExceptionSite3, inlineListHead, 8) \
  O(PackedExceptionSite3, handlerOffset, 12) \
  V(PackedExceptionSite3, UNKNOWN_FRAME_SIZE, int, -1) \
  V(PackedExceptionSite3, NO_INLINE_METHODS, int, -1)

// A decoded site, the answer of a lookup.
#define QVM_DECL_SiteInfo(S, O, V) \
  S(SiteInfo, 12, 4) \
  O(SiteInfo, additionalFrameSize, 0) \
  O(SiteInfo, inlineListHead, 4) \
  O(SiteInfo, handlerOffset, 8) \
  V(SiteInfo, UNKNOWN_FRAME_SIZE, int, -1)

// The decoded marker for a site without inlined methods. Zero is not the marker, so a test for
// zero or for a positive number would lose a valid head at 0.
#define QVM_DECL_InlineListHead(S, O, V) \
  S(InlineListHead, 0, 1) \
  V(InlineListHead, NO_INLINED_METHODS, int, -1)

// ---- Line tables -------------------------------------------------------------

// A component's stack-trace table: one entry per method with a line record,
// sorted by codeRVA, ranges disjoint. RVAs count from the component
// descriptor's baseAddress.
#define QVM_DECL_StackTraceTable(S, O, V) \
  S(StackTraceTable, 4, 4) \
  O(StackTraceTable, methodsNum, 0)
// Covers codeRVA up to but not including codeRVA + codeLength: 0x1000 with length 0x40 ends at
// 0x103f. As the ranges are sorted and disjoint, a binary search finds the last start at or below
// the address, but the length must still be checked because there may be gaps between methods.
#define QVM_DECL_StackTraceTable_Entry(S, O, V) \
  S(StackTraceTable_Entry, 12, 4) \
  O(StackTraceTable_Entry, codeRVA, 0) \
  O(StackTraceTable_Entry, codeLength, 4) \
  O(StackTraceTable_Entry, methodInfoRVA, 8)
// A compiled method's line record: its sites follow the fixed part, sorted by
// codeOffs; a site covers the offsets up to the next site's. Names are
// member-name references (0: none).
#define QVM_DECL_MethodInfo(S, O, V) \
  S(MethodInfo, 16, 4) \
  O(MethodInfo, declaringClass, 0) \
  O(MethodInfo, methodName, 4) \
  O(MethodInfo, sourceFile, 8) \
  O(MethodInfo, sitesNum, 12)
// Site i of a method starts at 16 + 12 * i from its MethodInfo, so site 2 is at 40. With sites at
// code offsets 0, 0x10 and 0x24, the offset 0x18 belongs to the second one. A lookup therefore
// wants the last site not above the offset, not an exact match.
#define QVM_DECL_ExceptionSite(S, O, V) \
  S(ExceptionSite, 12, 4) \
  O(ExceptionSite, codeOffs, 0) \
  O(ExceptionSite, lineNo, 4) \
  O(ExceptionSite, inlineContextOffset, 8)

// A class's description of its compiled methods: the offset of its segment
// array, then a stream of u16 items (one group per method).
#define QVM_DECL_CodeSegmentsInitInfo(S, O, V) \
  S(CodeSegmentsInitInfo, 4, 4) \
  O(CodeSegmentsInitInfo, segments, 0) \
  O(CodeSegmentsInitInfo, items, 4) \
  V(CodeSegmentsInitInfo, EOS, int, 0) \
  V(CodeSegmentsInitInfo, DELTA_MASK, int, 0xf) \
  V(CodeSegmentsInitInfo, DELTA_MAX, int, 14) \
  V(CodeSegmentsInitInfo, LARGE_SEGMENT_MARK, int, 15) \
  V(CodeSegmentsInitInfo, BIG_DELTA_MARK, int, 0) \
  V(CodeSegmentsInitInfo, SIZE_MASK, int, 0xfff0) \
  V(CodeSegmentsInitInfo, XSITES_COUNT_MASK, int, 0x3fff) \
  V(CodeSegmentsInitInfo, XSITES_KIND_MASK, int, 0xc000) \
  V(CodeSegmentsInitInfo, XSITES_KIND_SHIFT, int, 14) \
  V(CodeSegmentsInitInfo, METHOD_NUM_START, int, -2) \
  V(CodeSegmentsInitInfo, CLINIT_METHOD_NUM, int, -1) \
  V(CodeSegmentsInitInfo, FRAME_SIZE_MASK, int, 0x7ff) \
  V(CodeSegmentsInitInfo, FRAME_SIZE_MAX, int, 2046) \
  V(CodeSegmentsInitInfo, FRAME_SIZE_UNKNOWN, int, 2047) \
  V(CodeSegmentsInitInfo, PARAM_SIZE_MASK, int, 0xf800) \
  V(CodeSegmentsInitInfo, PARAM_SIZE_SHIFT, int, 11)

// The Java exception table of a baseline-compiled method: a 12-byte header,
// then `length` entries from offset 12.
#define QVM_DECL_BaselineExceptionTable(S, O, V) \
  S(BaselineExceptionTable, 12, 8) \
  O(BaselineExceptionTable, codeSegment, 0) \
  O(BaselineExceptionTable, length, 8) \
  O(BaselineExceptionTable, entries, 12)

// Entry i is at 12 + 16 * i in the table, so entry 1 is at 28. Four-byte fields are what allow the
// entries to start at 12; an 8-byte field would be misaligned there. CATCH_TYPE_ANY is -1 and has
// to be tested before catchType is used to find a class.
#define QVM_DECL_BaselineExceptionTable_Entry(S, O, V) \
  S(BaselineExceptionTable_Entry, 16, 4) \
  O(BaselineExceptionTable_Entry, startOffset, 0) \
  O(BaselineExceptionTable_Entry, endOffset, 4) \
  O(BaselineExceptionTable_Entry, handlerOffset, 8) \
  O(BaselineExceptionTable_Entry, catchType, 12) \
  V(BaselineExceptionTable_Entry, CATCH_TYPE_ANY, int, -1)

// Two 8-byte words, the exception first and the handler second; the order is fixed because machine
// code loads them by offset.
#define QVM_DECL_BaselineExceptionTable_HandlerContext(S, O, V) \
  S(BaselineExceptionTable_HandlerContext, 16, 8) \
  O(BaselineExceptionTable_HandlerContext, exception, 0) \
  O(BaselineExceptionTable_HandlerContext, handler, 8)

// ---- Compiled code: constant-pool caches of method handles and call sites --

// Records in a class's writable data that compiled code reaches method-handle
// and method-type constants, invoke/invokeExact calls and invokedynamic sites
// through; the kernel fills them on first use. Texts are StringRefs into the
// host class's component; hostClass is the host's type descriptor.
#define QVM_DECL_CPCache(S, O, V) \
  S(CPCache, 8, 8) \
  O(CPCache, hostClass, 0)

// The part shared by the method-type and method-handle records. resolvedObj stays at 8 in both, so
// a site can test and load the resolved object without looking at the kind; the kind matters when
// the object is still to be made.
#define QVM_DECL_JavaObjCPCache(S, O, V) \
  S(JavaObjCPCache, 16, 8) \
  O(JavaObjCPCache, hostClass, 0) \
  O(JavaObjCPCache, resolvedObj, 8) \
  V(JavaObjCPCache, KIND_METHOD_TYPE, int, 0) \
  V(JavaObjCPCache, KIND_METHOD_HANDLE, int, 1)

// Adds one 4-byte text reference at 16. The declared size is 20, and a struct with alignment 8
// takes 24, so adjacent records are spaced by 24.
#define QVM_DECL_MethodTypeCPCache(S, O, V) \
  S(MethodTypeCPCache, 20, 8) \
  O(MethodTypeCPCache, hostClass, 0) \
  O(MethodTypeCPCache, resolvedObj, 8) \
  O(MethodTypeCPCache, signature, 16)

// clazz, name and sig are 4-byte text references, which mean nothing without hostClass: its
// component supplies the text pool. refKind fills the last 4 bytes up to 32.
#define QVM_DECL_MethodHandleCPCache(S, O, V) \
  S(MethodHandleCPCache, 32, 8) \
  O(MethodHandleCPCache, hostClass, 0) \
  O(MethodHandleCPCache, resolvedObj, 8) \
  O(MethodHandleCPCache, clazz, 16) \
  O(MethodHandleCPCache, name, 20) \
  O(MethodHandleCPCache, sig, 24) \
  O(MethodHandleCPCache, refKind, 28)

// The part shared by both kinds of call record. Offset 8 is a code address here but an object in
// JavaObjCPCache, so the two families must never be read through each other, above all by code
// that treats the word as a reference.
#define QVM_DECL_InvokeCPCache(S, O, V) \
  S(InvokeCPCache, 24, 8) \
  O(InvokeCPCache, hostClass, 0) \
  O(InvokeCPCache, entryPoint, 8) \
  O(InvokeCPCache, appendix, 16) \
  V(InvokeCPCache, KIND_INVOKE_HANDLE, int, 0) \
  V(InvokeCPCache, KIND_INVOKE_DYNAMIC, int, 1)

// InvokeCPCache followed by name and signature at 24 and 28. InvokeDynamicCPCache puts these two
// at the same offsets, so code that reads them can serve both kinds.
#define QVM_DECL_InvokeHandleCPCache(S, O, V) \
  S(InvokeHandleCPCache, 32, 8) \
  O(InvokeHandleCPCache, hostClass, 0) \
  O(InvokeHandleCPCache, entryPoint, 8) \
  O(InvokeHandleCPCache, appendix, 16) \
  O(InvokeHandleCPCache, name, 24) \
  O(InvokeHandleCPCache, signature, 28)

// 48 bytes and argsNum InvokeDynamicCPCache_Arg entries from args on.
#define QVM_DECL_InvokeDynamicCPCache(S, O, V) \
  S(InvokeDynamicCPCache, 48, 8) \
  O(InvokeDynamicCPCache, hostClass, 0) \
  O(InvokeDynamicCPCache, entryPoint, 8) \
  O(InvokeDynamicCPCache, appendix, 16) \
  O(InvokeDynamicCPCache, name, 24) \
  O(InvokeDynamicCPCache, signature, 28) \
  O(InvokeDynamicCPCache, bootMethod, 32) \
  O(InvokeDynamicCPCache, argsNum, 40) \
  O(InvokeDynamicCPCache, padding, 44) \
  O(InvokeDynamicCPCache, args, 48)

// tag is the class-file constant tag of the static argument.
#define QVM_DECL_InvokeDynamicCPCache_Arg(S, O, V) \
  S(InvokeDynamicCPCache_Arg, 16, 8) \
  O(InvokeDynamicCPCache_Arg, tag, 0) \
  O(InvokeDynamicCPCache_Arg, padding, 4) \
  O(InvokeDynamicCPCache_Arg, value, 8) \
  V(InvokeDynamicCPCache_Arg, TAG_INTEGER, int, 3) \
  V(InvokeDynamicCPCache_Arg, TAG_FLOAT, int, 4) \
  V(InvokeDynamicCPCache_Arg, TAG_LONG, int, 5) \
  V(InvokeDynamicCPCache_Arg, TAG_DOUBLE, int, 6) \
  V(InvokeDynamicCPCache_Arg, TAG_CLASS, int, 7) \
  V(InvokeDynamicCPCache_Arg, TAG_STRING, int, 8) \
  V(InvokeDynamicCPCache_Arg, TAG_METHOD_HANDLE, int, 15) \
  V(InvokeDynamicCPCache_Arg, TAG_METHOD_TYPE, int, 16)

// Seven views of one 8-byte value: numbers, a StringRef (class name or
// text), or the address of a MethodHandleCPCache or MethodTypeCPCache.
#define QVM_DECL_InvokeDynamicCPCache_ArgValue(S, O, V) \
  S(InvokeDynamicCPCache_ArgValue, 8, 8) \
  O(InvokeDynamicCPCache_ArgValue, i, 0) \
  O(InvokeDynamicCPCache_ArgValue, f, 0) \
  O(InvokeDynamicCPCache_ArgValue, l, 0) \
  O(InvokeDynamicCPCache_ArgValue, d, 0) \
  O(InvokeDynamicCPCache_ArgValue, str, 0) \
  O(InvokeDynamicCPCache_ArgValue, methodHandle, 0) \
  O(InvokeDynamicCPCache_ArgValue, methodType, 0)

// ---- Compiled code: frames and walks ---------------------------------------

// Pushed by every compiled method's prologue; its frame base points here.
#define QVM_DECL_FrameHeader(S, O, V) \
  S(FrameHeader, 24, 8) \
  O(FrameHeader, codeSegment, 0) \
  O(FrameHeader, callerFrameBase, 8) \
  O(FrameHeader, returnAddress, 16)

// A transition from compiled code into code without frame headers.
#define QVM_DECL_RTCallList(S, O, V) \
  S(RTCallList, 24, 8) \
  O(RTCallList, frameAddr, 0) \
  O(RTCallList, frameBase, 8) \
  O(RTCallList, next, 16) \
  V(RTCallList, NOT_IN_USE, long, 0) \
  V(RTCallList, BOTTOM_OF_STACK, long, -3)

// Two words from which a walk can take its first position. frameBase is the address of a
// FrameHeader when the frame is compiled code, since the prologue leaves the frame base pointing
// there.
#define QVM_DECL_StackFrame_PrimaryFrameInfo(S, O, V) \
  S(StackFrame_PrimaryFrameInfo, 16, 8) \
  O(StackFrame_PrimaryFrameInfo, callSite, 0) \
  O(StackFrame_PrimaryFrameInfo, frameBase, 8)

// One position of a physical walk.
#define QVM_DECL_StackFrame(S, O, V) \
  S(StackFrame, 48, 8) \
  O(StackFrame, callSite, 0) \
  O(StackFrame, frameHeader, 8) \
  O(StackFrame, codeSegment, 16) \
  O(StackFrame, type, 24) \
  O(StackFrame, rtCall, 32) \
  O(StackFrame, nextRTCall, 40)

// Three 8-byte words; the C++ struct of this name further down is checked against these offsets.
// Compiled code that links a record and the kernel that walks the chain must agree on them.
#define QVM_DECL_PrivilegedFrame(S, O, V) \
  S(PrivilegedFrame, 24, 8) \
  O(PrivilegedFrame, context, 0) \
  O(PrivilegedFrame, callerType, 8) \
  O(PrivilegedFrame, previous, 16)

// Separate bits that may be combined: 3 skips both reflective and run-time frames. Test them with
// AND, not by equality.
#define QVM_DECL_CallStackOptions(S, O, V) \
  S(CallStackOptions, 0, 1) \
  V(CallStackOptions, SKIP_REFLECTIVE, int, 1) \
  V(CallStackOptions, SKIP_RUNTIME, int, 2)

// ---- Platform argument lists ------------------------------------------------

// The System V AMD64 va_list record (runtime/util/VarArgListLayout.h), which
// generated code builds when it calls a native function with a variable
// argument list.
#define QVM_DECL_VarArgListLayout(S, O, V) \
  S(VarArgListLayout, 24, 8) \
  V(VarArgListLayout, struct_SIZE, int, 24) \
  V(VarArgListLayout, gpOffs_OFFS, int, 0) \
  V(VarArgListLayout, fpOffs_OFFS, int, 4) \
  V(VarArgListLayout, overflowArea_OFFS, int, 8) \
  V(VarArgListLayout, regSaveArea_OFFS, int, 16)

// Every record, in declaration order.
#define QVM_DECL_RECORDS(R) \
  R(HeapObj) R(HeapObj_TSWord) R(ObjTag) R(ObjTags) R(ObjectsFormat) R(JavaObj) \
  R(JavaArray) R(JavaArray_Instance) R(JavaArray_EncodedBundle) R(JavaString_Instance) \
  R(AllocUnit) R(FinalizableJavaObj_Link) R(ReferenceObj) R(Eop_Plain) R(InterfCast1LCache) \
  R(InterfCheckcastCache) R(InterfInstanceofCache) R(InterfInstanceofCacheEx) \
  R(TypeDesc) R(ElemTypeDesc) R(ClassOrInterfTypeDesc) R(ClassOrInterfTypeDesc_InitAndErrorData) \
  R(ClassTypeDesc) R(InterfTypeDesc) R(ArrayTypeDesc) R(AbsentArrayTypeDesc) R(AbsentTypeDesc) \
  R(PrimTypeDesc) R(TDTag) R(ElemTypeCode) R(TypeModifiers) R(FieldModifiers) \
  R(MethodModifiers) R(RefFieldOffset) \
  R(MetaInfo) R(ClassMetaInfo) R(InterfMetaInfo) R(AbsentTypeMetaInfo) R(AbsentMember) \
  R(EnclosedClassInfo) R(StringRef) R(TypesTable) R(TypesTableHeader) R(TDInitInfo) \
  R(StaticFieldInitializer) R(JavaPackageDesc) R(ClassObject) R(GlobalStringPool) R(CompilerArguments) \
  R(GCPoints_ThreadLocalData) R(GCSafetyState) R(GarbageCollectorOptions) R(Heaplet) \
  R(ThreadLocalMMData) R(Allocator) R(AllocConfig) \
  R(ExecEnv) R(ComponentDescriptor) \
  R(LinkerGenerated) R(CPUFeatures_IA32Impl) R(CPUInfo_IA32Impl_CpuidResults) \
  R(CodeSegment) R(CodeSegment_XSitesInfoAndFlags) R(IndexNode) R(HeadIndexNode) \
  R(PackedExceptionSiteKind) R(PackedExceptionSite1) R(PackedExceptionSite2) \
  R(PackedExceptionSite3) R(SiteInfo) R(InlineListHead) R(StackTraceTable) \
  R(StackTraceTable_Entry) R(MethodInfo) R(ExceptionSite) R(CodeSegmentsInitInfo) \
  R(BaselineExceptionTable) R(BaselineExceptionTable_Entry) \
  R(BaselineExceptionTable_HandlerContext) \
  R(CPCache) R(JavaObjCPCache) R(MethodTypeCPCache) R(MethodHandleCPCache) R(InvokeCPCache) \
  R(InvokeHandleCPCache) R(InvokeDynamicCPCache) R(InvokeDynamicCPCache_Arg) \
  R(InvokeDynamicCPCache_ArgValue) \
  R(FrameHeader) R(RTCallList) R(StackFrame_PrimaryFrameInfo) R(StackFrame) R(PrivilegedFrame) \
  R(CallStackOptions) R(VarArgListLayout)

// ---- What the list yields --------------------------------------------------

#define QVM_DECL_TYPE_int int32_t
// The type word of a V entry is pasted onto this prefix, so a type without a definition in this
// group stops compilation instead of silently taking a default.
#define QVM_DECL_TYPE_short int16_t
// Signed, as a Java byte is: a declared value above 127 would change sign when converted.
#define QVM_DECL_TYPE_byte int8_t
// Any non-zero value becomes true, so the table can hold only 0 or 1 for such a constant.
#define QVM_DECL_TYPE_boolean bool
// For eight-byte words; AbsentMember::UNRESOLVED of -1 then has all 64 bits set.
#define QVM_DECL_TYPE_long int64_t

// Passing an empty macro for one of the three roles lets a user replay a record list for the other
// roles only, without a second copy of the list.
#define QVM_DECL_NOTHING_S(rec, size, align)
// Takes the offsets out of an expansion; the arguments are discarded, so field names need not
// exist anywhere.
#define QVM_DECL_NOTHING_O(rec, field, offset)
// The layout checks use this for constants, which have no counterpart in the C++ struct to compare
// with.
#define QVM_DECL_NOTHING_V(rec, name, type, value)

// Each record has exactly one S entry. A second one in the same list would define SIZE and ALIGN
// twice and fail to compile. SIZE is the declared number, not rounded to ALIGN, so it can be
// smaller than sizeof of the matching struct.
#define QVM_DECL_CONST_S(rec, size, align) \
  static constexpr int32_t SIZE = (size); \
  static constexpr int32_t ALIGN = (align);
// The _OFFS suffix keeps a field apart from a constant of the same name, and the pasting uses the
// field name as written, without macro expansion.
#define QVM_DECL_CONST_O(rec, field, offset) static constexpr int32_t field##_OFFS = (offset);
// The constant gets its declared signed type, so a mask with the top bit set is negative. Widened
// directly to 64 bits it would be sign-extended and match the upper half too; convert to uint32_t
// first when combining it with a 64-bit word.
#define QVM_DECL_CONST_V(rec, name, type, value) \
  static constexpr QVM_DECL_TYPE_##type name##_VAL = (value);
// Replays one record as a struct of constants without data members. It is meant for the
// ExportedDeclarations namespace: there the name CodeSegment or PrivilegedFrame cannot collide
// with the real struct of that name.
#define QVM_DECL_STRUCT(rec) \
  struct rec { QVM_DECL_##rec(QVM_DECL_CONST_S, QVM_DECL_CONST_O, QVM_DECL_CONST_V) };

// Yields two table rows. The trailing comma lets the rows of all entries and records be
// concatenated inside one initialiser.
#define QVM_DECL_ENTRY_S(rec, size, align) {#rec, "SIZE", "int", (size)}, {#rec, "ALIGN", "int", (align)},
// Neighbouring string literals are joined, so the field typeDesc appears as "typeDesc_OFFS", the
// same spelling as its constant.
#define QVM_DECL_ENTRY_O(rec, field, offset) {#rec, #field "_OFFS", "int", (offset)},
// The value is first brought to its declared type and then widened, so the table shows what the
// constant holds: TAG_GROUPS_MASK 0xffffc007 appears as -16377, not as a large positive number.
// With one cast only, a value could differ from its constant unnoticed.
#define QVM_DECL_ENTRY_V(rec, name, type, value) \
  {#rec, #name "_VAL", #type, static_cast<int64_t>(static_cast<QVM_DECL_TYPE_##type>(value))},
// Produces the rows of one record in list order: SIZE and ALIGN, then offsets and constants as
// they are written.
#define QVM_DECL_ENTRIES(rec) QVM_DECL_##rec(QVM_DECL_ENTRY_S, QVM_DECL_ENTRY_O, QVM_DECL_ENTRY_V)

// Checks a C++ struct named like the record (visible where the macro is used)
// against every declared offset, the size rounded to the alignment and the
// alignment itself.
#define QVM_DECL_ASSERT_S(rec, size, align) \
  static_assert(alignof(rec) == (align), #rec ": alignment differs from its declaration"); \
  static_assert(sizeof(rec) == ((size) + (align) - 1) / (align) * (align), \
                #rec ": size differs from its declaration");
// Needs a member with exactly the declared name, so a renamed C++ field fails to compile as a
// moved one does. Members of anonymous unions and structs work as well, which the check of
// JavaArray's bundle, tag and dimensions depends on.
#define QVM_DECL_ASSERT_O(rec, field, offset) \
  static_assert(offsetof(rec, field) == (offset), #rec "." #field ": offset differs from its declaration");
#define QVM_DECL_ASSERT_LAYOUT(rec) \
  _Pragma("GCC diagnostic push") \
  _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
  QVM_DECL_##rec(QVM_DECL_ASSERT_S, QVM_DECL_ASSERT_O, QVM_DECL_NOTHING_V) \
  _Pragma("GCC diagnostic pop")

// Checks only the declared offsets of a struct that carries more than the
// record (a variable-length tail, or a record whose size is not the struct's).
#define QVM_DECL_ASSERT_OFFSETS(rec) \
  _Pragma("GCC diagnostic push") \
  _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
  QVM_DECL_##rec(QVM_DECL_NOTHING_S, QVM_DECL_ASSERT_O, QVM_DECL_NOTHING_V) \
  _Pragma("GCC diagnostic pop")

// clang-format on

namespace qkrn::jobject {

// The records' constants: ExportedDeclarations::HeapObj::typeDesc_OFFS and so on.
namespace ExportedDeclarations {

// Expands inside this namespace to one struct per listed record. A record that has a macro but is
// missing from QVM_DECL_RECORDS gets neither constants nor table rows, so using its constants
// fails to compile.
QVM_DECL_RECORDS(QVM_DECL_STRUCT)

// One declared value: record, name with its suffix, type letter, value.
struct DeclaredValue {
  // The three names point to string literals, which live as long as the library that holds the
  // table; a copy of the row must not outlive an unloaded library.
  const char* record;
  // Unique only together with record, since names such as SIZE occur in every record.
  const char* name;
  const char* type;  // "int", "short", "byte", "boolean" or "long"
  // Wide enough for every declared type. Negative ints are sign-extended, so two tables can be
  // compared by plain equality.
  int64_t value;
};

// The row order follows QVM_DECL_RECORDS and each record's list, so inserting an entry shifts all
// rows after it. Two libraries built from different lists should be matched by record and name,
// not by position.
inline constexpr DeclaredValue kValues[] = {QVM_DECL_RECORDS(QVM_DECL_ENTRIES)};
// Counts rows, not records: a record contributes two rows for its size and alignment and one for
// each field and constant.
inline constexpr size_t kValueCount = sizeof(kValues) / sizeof(kValues[0]);

}  // namespace ExportedDeclarations

// The record of one compiled method's code (declared above as CodeSegment).
// Class registration fills it from the class's description; the code-segment
// index links it by `next`; walks write only `inlineListCache`.
struct CodeSegment {
  // Belongs to the index once the segment is linked; changing it elsewhere would cut off the
  // segments behind this one.
  CodeSegment* next;
  uint64_t type;  // the class type descriptor; 0 only in the index's sentinel
  // Address of the first code byte; the range is start up to, but not including, start + length.
  uint64_t start;
  // In bytes, and 32 bits wide, so any offset within the segment fits the uint32_t returned by
  // codeOffset.
  uint32_t length;
  // Offset 0x24 with head 3 is stored as 0x00030024. Each half has 16 bits, so a larger offset or
  // head cannot be cached and must be looked up each time. Offset 0 with head 0 is
  // indistinguishable from empty, which costs only a new lookup.
  uint32_t inlineListCache;        // offset | inline head << 16; 0 = empty
  // Both words also carry flags: bits 0 and 31 of the first, and bits 16 and up of the second.
  // Read them through the accessors below or with masks, never as plain numbers.
  uint32_t xSitesInfoAndFlags[2];  // site-table offset, count | kind << 14

  // 0x7ffffffe leaves out bits 0 and 31, which are flags, so a table offset must be even and below
  // 2^31. The cast from the signed constant keeps the arithmetic unsigned.
  static constexpr uint32_t OFFSET_MASK = static_cast<uint32_t>(
      ExportedDeclarations::CodeSegment_XSitesInfoAndFlags::XSITES_OFFSET_MASK_VAL);
  // Fourteen bits, so a segment can describe at most 16383 sites.
  static constexpr uint32_t COUNT_MASK =
      ExportedDeclarations::CodeSegment_XSitesInfoAndFlags::XSITES_COUNT_MASK_VAL;
  // The kind sits directly above the 14 count bits, so the count mask and this shift have to
  // change together.
  static constexpr uint32_t KIND_SHIFT =
      ExportedDeclarations::CodeSegment_XSitesInfoAndFlags::XSITES_KIND_SHIFT_VAL;

  // Exclusive: with start 0x1000 and length 0x40 it returns 0x1040, which contains rejects. A
  // return address after a call that ends the method can be equal to it, so such an address needs
  // care before a lookup.
  uint64_t end() const noexcept { return start + length; }
  // One unsigned comparison tests both bounds. An address below start wraps to a huge number and
  // fails: 0xfff - 0x1000 is 2^64 - 1, which is not below 0x40. A segment of length 0 contains
  // nothing.
  bool contains(uint64_t address) const noexcept { return address - start < length; }
  // Valid only for an address inside the segment; call contains first. For others the subtraction
  // wraps and the cast cuts it to 32 bits, which may look like a plausible offset.
  uint32_t codeOffset(uint64_t address) const noexcept {
    return static_cast<uint32_t>(address - start);
  }
  // Removes the HAS_INLINED and IS_OPT_COMPILED flags, which would otherwise shift the table
  // position by one byte or by 2^31.
  uint32_t sitesOffset() const noexcept { return xSitesInfoAndFlags[0] & OFFSET_MASK; }
  // The number of entries, not bytes; the entry size depends on siteKind, so 5 sites of the 6-byte
  // format take 30 bytes.
  uint32_t siteCount() const noexcept { return xSitesInfoAndFlags[1] & COUNT_MASK; }
  // After the shift the HAS_XHANDLER and saved-register bits still lie above the kind, and the & 3
  // removes them. The result 0 means that no kind was set, as after clear.
  uint32_t siteKind() const noexcept { return (xSitesInfoAndFlags[1] >> KIND_SHIFT) & 3; }
  // Offset 0x120, count 5 and kind 2 give the words 0x120 and 0x8005. Both words are overwritten,
  // so every flag in them becomes 0 and flags must be added after this call. Values too large are
  // cut to their fields without notice: a count of 0x4001 is stored as 1.
  void setSites(uint32_t offset, uint32_t count, uint32_t kind) noexcept {
    xSitesInfoAndFlags[0] = offset & OFFSET_MASK;
    xSitesInfoAndFlags[1] = (count & COUNT_MASK) | (kind & 3) << KIND_SHIFT;
  }
  // Zeroes the link as well as the description, so the segment must not be in the index at that
  // time; a walk reaching it would stop here and miss the rest.
  void clear() noexcept { *this = CodeSegment{}; }
};
// Fixes the 40-byte layout that compiled code relies on; a field inserted or reordered above fails
// here at compile time.
QVM_DECL_ASSERT_LAYOUT(CodeSegment)

// A privileged action's record (declared above as PrivilegedFrame), pushed on
// the thread record's `privilegedFrames` while the action runs; the newest is
// the head and each links to the older one by `previous`.
struct PrivilegedFrame {
  uint64_t context;  // stored with bit 0 cleared; 0 when there is none
  uint64_t callerType;
  PrivilegedFrame* previous;

  // Restores bit 0, which marks a reference: 0x7f00 is returned as 0x7f01. Zero is handled apart
  // because 0 | 1 would give the reference 1, which a caller could no longer recognise as no
  // context.
  uint64_t contextReference() const noexcept { return context == 0 ? 0 : context | 1; }
};
// Confirms that the struct matches the record used by generated code: 24 bytes, with previous at
// 16.
QVM_DECL_ASSERT_LAYOUT(PrivilegedFrame)

}  // namespace qkrn::jobject

// Defines, in one library, the exported function that answers that library's
// copy of the value table: `const DeclaredValue* fn(size_t* count)`.
#define QVM_DEFINE_DECLARED_VALUES(fn, EXPORT)                                    \
  extern "C" EXPORT const qkrn::jobject::ExportedDeclarations::DeclaredValue* fn( \
      size_t* count) noexcept {                                                   \
    static constexpr auto& values = qkrn::jobject::ExportedDeclarations::kValues; \
    *count = sizeof(values) / sizeof(values[0]);                                  \
    return values;                                                                \
  }
