// Subtype tests, array type checks and interface method tables.
//
// Every test reads immutable descriptor data and object headers and takes no
// lock. Objects are references (the body's address plus one); an object's
// class descriptor is the type-descriptor word of its header, which for every
// array is the one built-in array class. Arrays carry their own type in the
// body (dimensions and innermost element type), and array descriptors keep
// the same two fields, so both are compared alike.
//
// Interface method tables lie in front of a class's descriptor; the class's
// complete super-interface list pairs each interface with the offset of its
// table. The cached forms remember answers in per-site records and in two
// words of the class descriptor; every answer taken from a cache is
// revalidated against the caller's own class, so lost or torn updates only
// cost a later miss.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::rtalloc {
struct RuntimeAllocator;
}

namespace qkrn::typechecks {

using typedesc::ArrayTypeDesc;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::InterfTypeDesc;
using typedesc::TypeDesc;

// Per-site records, allocated zeroed in a component's data.
struct InterfCast1LCache {
  int64_t negDistanceToTD;  // table address minus descriptor address
  uint64_t ivmt;            // the cached table; 0 while empty, 1 while being filled
};
struct InterfCheckcastCache {
  uint64_t successClass;
};
struct InterfInstanceofCache {
  uint64_t trueClass;
  uint64_t falseClass;
};
struct InterfInstanceofCacheEx {
  int64_t negDistanceToTD;
  uint64_t ivmt;
  uint64_t falseClass;
};
QVM_DECL_ASSERT_LAYOUT(InterfCast1LCache)
QVM_DECL_ASSERT_LAYOUT(InterfCheckcastCache)
QVM_DECL_ASSERT_LAYOUT(InterfInstanceofCache)
QVM_DECL_ASSERT_LAYOUT(InterfInstanceofCacheEx)

struct TypeChecks {
  // The class descriptor of a non-null object.
  static ClassTypeDesc* classOf(uint64_t ref) noexcept;
  // S and T class descriptors: S is T or a subclass of T.
  static bool isSubclass(const ClassTypeDesc* s, const ClassTypeDesc* t) noexcept;
  // S is T or a subtype of T (primitives only equal themselves).
  static bool isSubtype(const TypeDesc* s, const TypeDesc* t) noexcept;
  // Null is an instance of every non-primitive type.
  static bool isNullOrInstance(uint64_t ref, const TypeDesc* t) noexcept;
  // The position of `iface` in the complete super-interface list of a class
  // or interface, or -1.
  static int32_t superInterfacePosition(const ClassOrInterfTypeDesc* td,
                                        const TypeDesc* iface) noexcept;
  // The two interfaces every array implements: java.lang.Cloneable and
  // java.io.Serializable.
  static bool isCloneableOrSerializable(const TypeDesc* t) noexcept;
  // Element types whose arrays every deeper array is assignable to:
  // java.lang.Object, java.lang.Cloneable and java.io.Serializable.
  static bool isArrayCompatible(const TypeDesc* elem) noexcept;
  // Class.getName() of the object's class ("[Ljava.lang.String;" for arrays).
  static void appendClassName(uint64_t ref, char* out, uint32_t size) noexcept;
  // Makes ClassCastException naming the object's class pending.
  static void raiseClassCast(thread::ExecEnv* ee, uint64_t ref) noexcept;
};

struct ArrayTypeChecks {
  // Array S (dimensions, innermost element) assignable to array T.
  static bool isAssignableArrayShape(uint32_t dimsS, const TypeDesc* elemS, uint32_t dimsT,
                                     const TypeDesc* elemT) noexcept;
  // Two array descriptors (or array bodies: same fields at the same places).
  static bool isAssignableArrayType(const void* s, const void* t) noexcept;
  // A non-null object is an array of at least this shape.
  static bool isArrayInstance(uint64_t ref, uint32_t dims, const TypeDesc* elem) noexcept;
  static bool isInstanceOfArrayType(uint64_t ref, const ArrayTypeDesc* t) noexcept;
  // The store test after the fast accepts: the value fits an array of
  // `dims` dimensions over `elem`.
  static bool checkStore(uint64_t value, const TypeDesc* elem, uint32_t dims) noexcept;
  // Whether `value` may be stored into the reference array `array`.
  static bool canStore(uint64_t array, uint64_t value) noexcept;
  // The type every element copied from src into dst must pass, or null when
  // none needs checking.
  static TypeDesc* objarraysCheck(uint64_t src, uint64_t dst) noexcept;
};

struct InterfaceTypeChecks {
  // The class's table for the interface, or null when it does not list it.
  static uint64_t* findIVMT(const ClassTypeDesc* c, const InterfTypeDesc* i) noexcept;
  static bool implementsInterface(const ClassTypeDesc* c, const InterfTypeDesc* i) noexcept;
  // For an object whose class lacks the interface: clears the object's
  // CHA bit and answers the interface's incompatible-class table.
  static uint64_t* resolveIVMT(uint64_t ref, InterfTypeDesc* i) noexcept;
  // The table for a possibly unchecked receiver: null for null, the
  // incompatible-class table when the class lacks the interface. Consults
  // and fills the class word.
  static uint64_t* mightInterfaceCast(uint64_t ref, InterfTypeDesc* i) noexcept;
  // Null passes; otherwise ClassCastException when the class lacks it.
  static void checkCast(thread::ExecEnv* ee, uint64_t ref, const InterfTypeDesc* i) noexcept;
  // The 32-bit targets' two-word interface reference: fatal here.
  [[noreturn]] static void longInterfaceCast(uint64_t ref, const InterfTypeDesc* i) noexcept;

  // ---- Caches ----
  // Reads a record's table and distance as one fill wrote them: false when
  // the record is empty or being refilled.
  static bool loadRecord(const InterfCast1LCache* record, uint64_t* table,
                         uint64_t* negDistance) noexcept;
  // The cached table of a record for class C, or null on a miss.
  static uint64_t* recordHit(const InterfCast1LCache* record, const ClassTypeDesc* c) noexcept;
  // Fills a record in the order readers rely on: table word claimed (the
  // fill is skipped when another writer holds it), distance, table.
  static void fill(InterfCast1LCache* record, uint64_t distance, uint64_t* table) noexcept;
  // The class word: (distance << 16) | rtINum; 0 when the distance exceeds
  // 0xffff.
  static uint32_t makeClassWord(const InterfTypeDesc* i, uint64_t distance) noexcept;
  static uint32_t classWordDistance(uint32_t w) noexcept { return w >> 16; }
  static uint16_t classWordNumber(uint32_t w) noexcept { return static_cast<uint16_t>(w); }
  static bool classWordMatches(uint32_t w, const InterfTypeDesc* i) noexcept {
    return w != 0 && classWordNumber(w) == i->rtINum;
  }
  // The table from the class word, or null.
  static uint64_t* classWordHit(const ClassTypeDesc* c, const InterfTypeDesc* i) noexcept;
  // Class word, then scan, filling the class word when found; null, changing
  // nothing, when the class lacks the interface. The look-up of
  // VR_MightInterfaceCast and of the interface-dispatch stubs.
  static uint64_t* classWordLookup(ClassTypeDesc* c, const InterfTypeDesc* i) noexcept;
  // Class word, then scan; fills the record (and the class word) when found;
  // null, changing nothing, when the class lacks the interface.
  static uint64_t* lookupAndFill(const ClassTypeDesc* c, const InterfTypeDesc* i,
                                 InterfCast1LCache* record) noexcept;
  // Record, class word, scan: the cast core of the cached entries.
  static uint64_t* cachedCast(const ClassTypeDesc* c, const InterfTypeDesc* i,
                              InterfCast1LCache* record) noexcept;
  // The instance test with a negative cache; null when not an instance.
  static uint64_t* instanceofEx(uint64_t ref, const InterfTypeDesc* i,
                                InterfInstanceofCacheEx* record) noexcept;
  // Remembers C as failing at a site; the evicted class keeps the fact.
  static void evictFalseClass(uint64_t* falseClass, const ClassTypeDesc* c,
                              const InterfTypeDesc* i) noexcept;

  // ---- Ordinary-convention twins of the IFaceOps entries ----
  static int64_t cast(thread::ExecEnv* ee, uint64_t ref, const InterfTypeDesc* i,
                      InterfCast1LCache* record) noexcept;
  static int64_t weakCast(uint64_t ref, InterfTypeDesc* i, InterfCast1LCache* record) noexcept;
  static int64_t weakCastNoCache(uint64_t ref, InterfTypeDesc* i) noexcept;
  static int64_t instof(uint64_t ref, const InterfTypeDesc* i,
                        InterfInstanceofCacheEx* record) noexcept;

  // Test switch: the record hit test without the second load of the table
  // (the order that can pair an old table with a new distance).
  static constinit inline bool singleLoadHitTest = false;
};

struct InterfaceMethodTableStubs {
  // The interface's incompatible-class table, made on first demand.
  static uint64_t* tableFor(InterfTypeDesc* i) noexcept;
  // A new table of `interfaceVMTLength` entries, each the ICCE stub; fatal
  // when memory runs out.
  static uint64_t* build(InterfTypeDesc* i) noexcept;
  static void release(uint64_t* table) noexcept;
  static uint32_t methodCount(const InterfTypeDesc* i) noexcept;

  // Where tables come from (tests give a failing one), and a hook run by
  // each builder just before it publishes (tests hold builders there).
  static constinit inline const memory::rtalloc::RuntimeAllocator* allocator = nullptr;
  using PublishHook = void (*)(InterfTypeDesc* i) noexcept;
  static constinit inline PublishHook beforePublish = nullptr;
};

}  // namespace qkrn::typechecks

// The target of every entry of an incompatible-class table: raises
// IncompatibleClassChangeError at the call site that called through it (a
// second name of the thunk of VR_ThrowIncompatibleClassChangeError0, given by
// tools/runtime-entries).
extern "C" void __qx__throwICCEStub__();
