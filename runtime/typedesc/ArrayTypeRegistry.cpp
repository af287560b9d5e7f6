// The array type registry.
#include "runtime/typedesc/ArrayTypeRegistry.h"

#include "runtime/common/AtomicOps.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::typedesc {

namespace {

using classobj::ClassObject;

// Each slot holds the address of a chain's first descriptor as an integer, and 0 means an empty
// chain. Readers load it with no lock, so a slot may change only by one atomic store of a finished
// descriptor.
constinit uint64_t buckets[ArrayTypeRegistry::BUCKETS] = {};
constinit os::CriticalSection lock;
constinit void* objectArrayClass = nullptr;

ArrayTypeDesc* findIn(const TypeDesc* elem, uint32_t dims) noexcept {
  // The acquire load pairs with the release store in enter, so a descriptor reached from here is
  // seen with its key, class object and chain link filled in. For an element at address 0x1000 and
  // 2 dimensions, bucketOf gives (4096 * 31 + 2) & 1023 = 2.
  uint64_t p = __atomic_load_n(&buckets[ArrayTypeRegistry::bucketOf(elem, dims)], __ATOMIC_ACQUIRE);
  while (p != 0) {
    auto* td = reinterpret_cast<ArrayTypeDesc*>(p);
    if (td->elemType == reinterpret_cast<uint64_t>(elem) && td->dimNum == dims) return td;
    // A plain read is enough: the link is written before the descriptor is published and is not
    // changed by later insertions, which go in at the head.
    p = td->nextArrayTD;
  }
  return nullptr;
}

// Gives the descriptor its class object and links it at the head of its
// chain (the class object from the GC-aware path for `gcAware`).
void enter(ArrayTypeDesc* td, bool gcAware) noexcept {
  // The class object comes before the linking because a reader without the lock may use
  // classObject as soon as it finds the descriptor.
  void* body = gcAware ? ClassObject::create_gc_aware(reinterpret_cast<TypeDesc*>(td))
                       : ClassObject::create(reinterpret_cast<TypeDesc*>(td));
  if (body == nullptr) QKRN_OUT_OF_MEMORY("Not enough memory to create array class object");
  td->classObject = jobject::JavaObj::toReference(body);
  uint64_t* head = &buckets[ArrayTypeRegistry::bucketOf(td->elemTypeDesc(), td->dimNum)];
  // The old head must be in the new descriptor before the head moves; otherwise a concurrent
  // reader could lose the rest of the chain.
  td->nextArrayTD = *head;
  common::AtomicOps::fence();
  __atomic_store_n(head, reinterpret_cast<uint64_t>(td), __ATOMIC_RELEASE);
}

}  // namespace

ArrayTypeDesc* ArrayTypeRegistry::find(const TypeDesc* elem, uint32_t dims) noexcept {
  return findIn(elem, dims);
}

void ArrayTypeRegistry::init() noexcept {
  // The lock has to be ready first, since getArrayTypeDesc below takes it. Object must already be
  // registered in CoreTypeDescs, which answers null until then.
  lock.init();
  TypeDesc* object = CoreTypeDescs::get(CoreClass::Object)->asTypeDesc();
  objectArrayClass = ClassObject::fromReference(getArrayTypeDesc(object, 1)->classObject);
}

namespace {

// The registry's lock. A GC-aware caller (a managed thread that may be
// GC-unsafe) waits for it GC-safe: its holder may be waiting for a
// collection, which must not wait for this thread in turn.
void lockRegistry(bool gcAware) noexcept {
  if (gcAware) {
    memory::gc::sections::runGCSafe([] { lock.enter(); });
  } else {
    lock.enter();
  }
}

ArrayTypeDesc* getOrMake(TypeDesc* elem, uint32_t dims, bool gcAware) noexcept {
  // The common case, an array type already known, ends here without touching the lock.
  if (ArrayTypeDesc* td = findIn(elem, dims)) return td;
  lockRegistry(gcAware);
  // Another thread may have entered the same key between the first look and getting the lock.
  // Without this second look, one key could get two descriptors and two class objects.
  if (ArrayTypeDesc* td = findIn(elem, dims)) {
    lock.leave();
    return td;
  }
  auto* td = static_cast<ArrayTypeDesc*>(
      memory::rtalloc::RuntimeAllocator::checkedMallocTable()->allocate(sizeof(ArrayTypeDesc)));
  if (td == nullptr) {
    QKRN_OUT_OF_MEMORY("Not enough memory for registration of array type descriptor");
  }
  *td = ArrayTypeDesc{};
  td->tag = TAG_ARRAY;
  // Only the low byte is kept, while findIn compares it with the full dims, so callers must stay
  // within 255 dimensions.
  td->dimNum = static_cast<uint8_t>(dims);
  td->elemType = reinterpret_cast<uint64_t>(elem);
  // The key fields above must be set by now, because enter picks the bucket from them.
  enter(td, gcAware);
  lock.leave();
  return td;
}

// When the key is already known, td is left as it was, without a class object, so callers must go
// on with the returned descriptor. When td is the first of its key it is linked into the table
// itself and must stay alive and in place.
ArrayTypeDesc* registerOnce(ArrayTypeDesc* td, bool gcAware) noexcept {
  lockRegistry(gcAware);
  ArrayTypeDesc* known = findIn(td->elemTypeDesc(), td->dimNum);
  if (known == nullptr) enter(td, gcAware);
  lock.leave();
  return known != nullptr ? known : td;
}

// The class object of (elem, dims), building the chain of class objects of
// 1 .. dims dimensions that each links to the next.
void* arrayClass(TypeDesc* elem, uint32_t dims, bool gcAware) noexcept {
  // The cache is null until init has run; until then Object[] takes the general road below.
  if (dims == 1 && objectArrayClass != nullptr &&
      elem == CoreTypeDescs::get(CoreClass::Object)->asTypeDesc()) {
    return objectArrayClass;
  }
  void* current = ClassObject::fromReference(elem->classObject);
  bool complete = current != nullptr;
  // Follows one link per dimension without the lock: for dims 3 it goes from the element's class
  // to those of 1, 2 and 3 dimensions. A missing link ends the walk and leads to the building
  // loop.
  for (uint32_t k = 0; complete && k < dims; ++k) {
    current = reinterpret_cast<void*>(
        __atomic_load_n(&ClassObject::blockOf(current)->nextDimensionClass, __ATOMIC_ACQUIRE));
    complete = current != nullptr;
  }
  if (complete) return current;
  // Build the chain: the class of k dimensions is linked from that of k - 1.
  void* previous = ClassObject::fromReference(elem->classObject);
  // Starting over from dimension 1 is harmless, as getOrMake returns the registered descriptor for
  // known keys and the same links are stored again.
  for (uint32_t k = 1; k <= dims; ++k) {
    void* cls = ClassObject::fromReference(getOrMake(elem, k, gcAware)->classObject);
    // An element without a class object has nowhere to keep the first link, so later calls for it
    // come through this loop again.
    if (previous != nullptr) {
      __atomic_store_n(&ClassObject::blockOf(previous)->nextDimensionClass,
                       reinterpret_cast<uint64_t>(cls), __ATOMIC_RELEASE);
    }
    previous = cls;
  }
  return previous;
}

}  // namespace

ArrayTypeDesc* ArrayTypeRegistry::getArrayTypeDesc(TypeDesc* elem, uint32_t dims) noexcept {
  return getOrMake(elem, dims, false);
}

ArrayTypeDesc* ArrayTypeRegistry::getArrayTypeDesc_gc_aware(TypeDesc* elem,
                                                            uint32_t dims) noexcept {
  return getOrMake(elem, dims, true);
}

ArrayTypeDesc* ArrayTypeRegistry::registerArrayTypeDesc(ArrayTypeDesc* td) noexcept {
  return registerOnce(td, false);
}

ArrayTypeDesc* ArrayTypeRegistry::registerArrayTypeDesc_gc_aware(ArrayTypeDesc* td) noexcept {
  return registerOnce(td, true);
}

void* ArrayTypeRegistry::getArrayClass(TypeDesc* elem, uint32_t dims) noexcept {
  return arrayClass(elem, dims, false);
}

void* ArrayTypeRegistry::getArrayClass_gc_aware(TypeDesc* elem, uint32_t dims) noexcept {
  return arrayClass(elem, dims, true);
}

void* ArrayTypeRegistry::objectArrayTypeDesc() noexcept {
  return objectArrayClass;
}

AbsentArrayTypeDesc* ArrayTypeRegistry::initUnresolvedArrayTypeDesc(AbsentArrayTypeDesc* td,
                                                                    TypeDesc* absentElem,
                                                                    uint32_t dims) noexcept {
  *td = AbsentArrayTypeDesc{};
  td->tag = TAG_ABSENT_ARRAY;
  td->dimNum = static_cast<uint8_t>(dims);
  td->elemType = reinterpret_cast<uint64_t>(absentElem);
  return td;
}

// No lock is taken, so no other thread may be using the registry. The nextDimensionClass links in
// class objects are not cleared.
void ArrayTypeRegistry::reset() noexcept {
  for (uint64_t& b : buckets) b = 0;
  objectArrayClass = nullptr;
}

}  // namespace qkrn::typedesc
