/*
 * Answers casts and instanceof tests against interfaces by finding the method table a class has
 * for the interface. Cached lookups try the caller's record, then one packed word in the class
 * descriptor, then the search in findIVMT, whose result refills both. On failure cast raises, the
 * weak casts take a stub table from resolveIVMT, and instanceofEx remembers the failing class.
 * Threads share the caches without a lock; a lost update only costs another search.
 */
#include "runtime/common/AtomicOps.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::typechecks {

using jobject::JavaObj;

namespace {

uint64_t address(const void* p) noexcept {
  return reinterpret_cast<uint64_t>(p);
}

// The built-in array class, which every array's header names, lists no
// interfaces; every array is Cloneable and Serializable all the same.
bool arrayImplements(const ClassTypeDesc* c, const InterfTypeDesc* i) noexcept {
  return c == typedesc::builtin::BuiltinTypeDescs::arrayTD() &&
         TypeChecks::isCloneableOrSerializable(reinterpret_cast<const TypeDesc*>(i));
}

// The table word of a record while one writer fills it.
constexpr uint64_t kFilling = 1;

uint64_t load(const uint64_t* word) noexcept {
  return __atomic_load_n(word, __ATOMIC_ACQUIRE);
}

void store(uint64_t* word, uint64_t value) noexcept {
  __atomic_store_n(word, value, __ATOMIC_RELEASE);
}

}  // namespace

// Searches without touching a cache. Null means that the class does not implement the interface,
// so the array case has to answer with a non-null address.
uint64_t* InterfaceTypeChecks::findIVMT(const ClassTypeDesc* c, const InterfTypeDesc* i) noexcept {
  const int32_t k = TypeChecks::superInterfacePosition(c, reinterpret_cast<const TypeDesc*>(i));
  if (k >= 0) return typedesc::Members::superInterfaceTable(c, static_cast<uint32_t>(k));
  // Neither interface an array implements has methods: its table is never
  // indexed, so it is the descriptor itself (offset 0).
  if (arrayImplements(c, i)) return reinterpret_cast<uint64_t*>(const_cast<ClassTypeDesc*>(c));
  return nullptr;
}

// Makes the same two tests as findIVMT; the two must agree, or checkCast would accept a class that
// cast rejects.
bool InterfaceTypeChecks::implementsInterface(const ClassTypeDesc* c,
                                              const InterfTypeDesc* i) noexcept {
  return TypeChecks::superInterfacePosition(c, reinterpret_cast<const TypeDesc*>(i)) >= 0 ||
         arrayImplements(c, i);
}

// Reached once the lookup has failed. The stub table raises only when a method is called through
// it, so the cast itself succeeds. Callers put it in neither cache.
uint64_t* InterfaceTypeChecks::resolveIVMT(uint64_t ref, InterfTypeDesc* i) noexcept {
  void* object = JavaObj::fromReference(ref);
  if (JavaObj::hasChaBit(object)) JavaObj::clearChaBit(object);
  return InterfaceMethodTableStubs::tableFor(i);
}

// Returns the table itself, not a distance; null comes back only for a null reference.
uint64_t* InterfaceTypeChecks::mightInterfaceCast(uint64_t ref, InterfTypeDesc* i) noexcept {
  if (ref == 0) return nullptr;
  if (uint64_t* table = classWordLookup(TypeChecks::classOf(ref), i)) return table;
  return resolveIVMT(ref, i);
}

void InterfaceTypeChecks::checkCast(thread::ExecEnv* ee, uint64_t ref,
                                    const InterfTypeDesc* i) noexcept {
  if (ref != 0 && !implementsInterface(TypeChecks::classOf(ref), i)) {
    TypeChecks::raiseClassCast(ee, ref);
  }
}

void InterfaceTypeChecks::longInterfaceCast(uint64_t ref, const InterfTypeDesc*) noexcept {
  errorhandling::report::FatalErrors::runtimeError("runtime/jobject/LongInterface",
                                                   ref == 0 ? 33 : 40, "%s",
                                                   "LongInterface should not be used on amd64");
}

bool InterfaceTypeChecks::loadRecord(const InterfCast1LCache* record, uint64_t* table,
                                     uint64_t* negDistance) noexcept {
  // The table is loaded before the distance and, unless the test switch asks
  // for the single load, again after it: a writer clears the table before it
  // changes the distance, so two equal loads bracket a distance of the same
  // fill (unless other fills brought the same table back in between).
  const uint64_t t = load(&record->ivmt);
  const uint64_t neg = __atomic_load_n(reinterpret_cast<const uint64_t*>(&record->negDistanceToTD),
                                       __ATOMIC_ACQUIRE);
  if (t == 0 || t == kFilling) return false;
  if (!singleLoadHitTest && load(&record->ivmt) != t) return false;
  *table = t;
  *negDistance = neg;
  return true;
}

// The stored distance is negated, so adding it to the right class gives the table. With the class
// at 0x5000 and its table at 0x4fc0 the sum is 0x4fc0; a class at 0x6000 gives 0x5fc0 and misses.
// The interface is not compared, so a record must serve a single interface.
uint64_t* InterfaceTypeChecks::recordHit(const InterfCast1LCache* record,
                                         const ClassTypeDesc* c) noexcept {
  uint64_t table, neg;
  if (!loadRecord(record, &table, &neg) || address(c) + neg != table) return nullptr;
  return reinterpret_cast<uint64_t*>(table);
}

void InterfaceTypeChecks::fill(InterfCast1LCache* record, uint64_t distance,
                               uint64_t* table) noexcept {
  // One writer at a time: the table word is claimed with a marker no table
  // equals (and no class-plus-distance sum, which is 8-aligned, can match).
  // Two unclaimed writers could interleave their stores and leave one's
  // table with the other's distance for good. A writer that finds the
  // record claimed leaves it: the update only costs a later miss.
  const uint64_t seen = load(&record->ivmt);
  if (seen == kFilling || !common::AtomicOps::cas64(&record->ivmt, seen, kFilling)) return;
  store(reinterpret_cast<uint64_t*>(&record->negDistanceToTD), 0 - distance);
  // The table goes in last and ends the claim. Its release order lets a reader who loads this
  // table also see the distance stored before it.
  store(&record->ivmt, address(table));
}

// Distance 0x40 and interface number 5 give 0x00400005. Zero tells callers to store nothing. A
// table above the class makes the unsigned distance wrap to a huge value, which the range test
// turns away as well.
uint32_t InterfaceTypeChecks::makeClassWord(const InterfTypeDesc* i, uint64_t distance) noexcept {
  if (distance > 0xffff) return 0;
  return static_cast<uint32_t>(distance << 16) | i->rtINum;
}

uint64_t* InterfaceTypeChecks::classWordHit(const ClassTypeDesc* c,
                                            const InterfTypeDesc* i) noexcept {
  // Interface and distance share one 32-bit word, so a single relaxed load cannot mix the halves
  // of two updates.
  const uint32_t w = __atomic_load_n(&c->interfCastTCache2L, __ATOMIC_RELAXED);
  if (!classWordMatches(w, i)) return nullptr;
  return reinterpret_cast<uint64_t*>(address(c) - classWordDistance(w));
}

uint64_t* InterfaceTypeChecks::classWordLookup(ClassTypeDesc* c, const InterfTypeDesc* i) noexcept {
  if (uint64_t* table = classWordHit(c, i)) return table;
  uint64_t* table = findIVMT(c, i);
  if (table == nullptr) return nullptr;
  const uint32_t w = makeClassWord(i, address(c) - address(table));
  if (w != 0) __atomic_store_n(&c->interfCastTCache2L, w, __ATOMIC_RELAXED);
  return table;
}

uint64_t* InterfaceTypeChecks::lookupAndFill(const ClassTypeDesc* c, const InterfTypeDesc* i,
                                             InterfCast1LCache* record) noexcept {
  if (uint64_t* table = classWordHit(c, i)) {
    fill(record, address(c) - address(table), table);
    return table;
  }
  uint64_t* table = findIVMT(c, i);
  if (table == nullptr) return nullptr;
  const uint64_t d = address(c) - address(table);
  fill(record, d, table);
  const uint32_t w = makeClassWord(i, d);
  if (w != 0) {
    __atomic_store_n(&const_cast<ClassTypeDesc*>(c)->interfCastTCache2L, w, __ATOMIC_RELAXED);
  }
  return table;
}

uint64_t* InterfaceTypeChecks::cachedCast(const ClassTypeDesc* c, const InterfTypeDesc* i,
                                          InterfCast1LCache* record) noexcept {
  if (uint64_t* table = recordHit(record, c)) return table;
  return lookupAndFill(c, i, record);
}

// Makes c the record's failing class and notes the failure of the displaced one in its own
// descriptor. If A fails and then B, the record holds B and A's descriptor holds the interface, so
// instanceofEx can reject both without a search.
void InterfaceTypeChecks::evictFalseClass(uint64_t* falseClass, const ClassTypeDesc* c,
                                          const InterfTypeDesc* i) noexcept {
  const uint64_t old = __atomic_exchange_n(falseClass, address(c), __ATOMIC_ACQ_REL);
  if (old != 0 && old != address(c)) {
    __atomic_store_n(&reinterpret_cast<ClassTypeDesc*>(old)->interfInstanceofFalseCache2L,
                     address(i), __ATOMIC_RELAXED);
  }
}

uint64_t* InterfaceTypeChecks::instanceofEx(uint64_t ref, const InterfTypeDesc* i,
                                            InterfInstanceofCacheEx* record) noexcept {
  if (ref == 0) return nullptr;
  const ClassTypeDesc* c = TypeChecks::classOf(ref);
  // recordHit and fill work on this record through the cast pointer, so both record types must
  // keep the table and the negated distance at the same offsets.
  auto* castRecord = reinterpret_cast<InterfCast1LCache*>(record);
  if (uint64_t* table = recordHit(castRecord, c)) return table;
  if (load(&record->falseClass) == address(c)) return nullptr;
  if (__atomic_load_n(&c->interfInstanceofFalseCache2L, __ATOMIC_RELAXED) == address(i)) {
    return nullptr;
  }
  if (uint64_t* table = lookupAndFill(c, i, castRecord)) return table;
  evictFalseClass(&record->falseClass, c, i);
  return nullptr;
}

// Answers -1 for null and also after raising, so the result alone does not tell a failed cast from
// a null reference.
int64_t InterfaceTypeChecks::cast(thread::ExecEnv* ee, uint64_t ref, const InterfTypeDesc* i,
                                  InterfCast1LCache* record) noexcept {
  if (ref == 0) return -1;
  const ClassTypeDesc* c = TypeChecks::classOf(ref);
  uint64_t* table = cachedCast(c, i, record);
  if (table == nullptr) {
    TypeChecks::raiseClassCast(ee, ref);
    return -1;
  }
  return static_cast<int64_t>(address(c) - address(table));
}

// The distance to a stub table may be negative, since that table is allocated apart from the
// class. Still, -1 stands for null alone, because 8-aligned addresses differ by multiples of 8.
int64_t InterfaceTypeChecks::weakCast(uint64_t ref, InterfTypeDesc* i,
                                      InterfCast1LCache* record) noexcept {
  if (ref == 0) return -1;
  const ClassTypeDesc* c = TypeChecks::classOf(ref);
  uint64_t* table = cachedCast(c, i, record);
  if (table == nullptr) table = resolveIVMT(ref, i);
  return static_cast<int64_t>(address(c) - address(table));
}

// Neither reads nor writes a cache, so each non-null call pays for the search in findIVMT.
int64_t InterfaceTypeChecks::weakCastNoCache(uint64_t ref, InterfTypeDesc* i) noexcept {
  if (ref == 0) return -1;
  const ClassTypeDesc* c = TypeChecks::classOf(ref);
  uint64_t* table = findIVMT(c, i);
  if (table == nullptr) table = resolveIVMT(ref, i);
  return static_cast<int64_t>(address(c) - address(table));
}

int64_t InterfaceTypeChecks::instof(uint64_t ref, const InterfTypeDesc* i,
                                    InterfInstanceofCacheEx* record) noexcept {
  uint64_t* table = instanceofEx(ref, i, record);
  if (table == nullptr) return -1;
  // Zero is a success: an array's table for Cloneable is its class descriptor itself, so callers
  // must compare with -1. A null reference has already left above.
  return static_cast<int64_t>(address(TypeChecks::classOf(ref)) - address(table));
}

}  // namespace qkrn::typechecks
