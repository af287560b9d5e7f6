/*
 * Records which class each loader answers for a name. Classes of loader 0 go to
 * SystemClassesRegistry, a string hash table under a critical section; those of other loaders go
 * to an open-addressing table under the registry's Java monitor. That table refers to loaders
 * weakly, so a loader can be collected, and its entries are removed when a search or a full table
 * comes across them. Registration checks the loader constraints and adds the class under one hold
 * of the monitor. The hook at the end lets the type descriptor code add system classes.
 */
#include "runtime/classload/LoadedClassesRegistry.h"

#include <cstring>

#include "runtime/classload/constraints/CLConstraintRegistry.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::classload {

using excepts::StandardExceptions;
using jobject::JavaObj;
using memory::gref::WeakGlobalReference;
using typedesc::classobj::ClassObject;

namespace {

// The identity hash stays the same when a collection moves the loader, which its address would
// not. It is mixed with the name's hash, so equal names under different loaders usually start at
// different slots.
uint32_t loaderHash(uint64_t loader) noexcept {
  return loader == 0 ? 0 : JavaObj::identityHashCode(JavaObj::fromReference(loader));
}

const char* classNameOf(uint64_t cls) noexcept {
  return ClassObject::nameOf(ClassObject::fromReference(cls));
}

uint64_t definingLoaderOf(uint64_t cls) noexcept {
  return ClassObject::getClassLoader(ClassObject::fromReference(cls));
}

void outOfMemory(thread::ExecEnv* ee, const char* message) noexcept {
  StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError, message);
}

const memory::rtalloc::RuntimeAllocator& alloc() noexcept {
  return *LoadedClassesRegistry::allocator;
}

}  // namespace

// ---- LoadedClassEntry ----

LoadedClassEntry* LoadedClassEntry::create(thread::ExecEnv* ee, uint64_t classObject,
                                           uint64_t loader) noexcept {
  // The entry and its weak reference are made in one GC-safe section. If the second fails, the
  // first is released, so a failure leaves nothing behind.
  LoadedClassEntry* entry = nullptr;
  uint64_t weak = 0;
  memory::gc::sections::runGCSafe([&] {
    entry = static_cast<LoadedClassEntry*>(alloc().allocate(sizeof(LoadedClassEntry)));
    if (entry != nullptr) weak = WeakGlobalReference::create(loader);
  });
  if (entry == nullptr || weak == 0) {
    if (entry != nullptr) alloc().release(entry);
    outOfMemory(ee, "Not enough memory to allocate loaded class entry");
    return nullptr;
  }
  // The name is borrowed from the class object, not copied, so it must stay valid as long as the
  // entry, and free does not release it.
  entry->name = classNameOf(classObject);
  entry->loader = weak;
  entry->classObject = classObject;
  return entry;
}

void LoadedClassEntry::free(LoadedClassEntry* entry) noexcept {
  WeakGlobalReference::deleteReference(entry->loader);
  alloc().release(entry);
}

// Answers 0 once the loader has been collected.
uint64_t LoadedClassEntry::liveLoader() const noexcept {
  return WeakGlobalReference::read(loader);
}

// ---- LoadedClassesTable ----

namespace {

LoadedClassSlot* allocateSlots(uint32_t capacity) noexcept {
  auto* fresh =
      static_cast<LoadedClassSlot*>(alloc().allocateArray(capacity, sizeof(LoadedClassSlot)));
  // A null entry marks a free slot, so new slots must start out zeroed.
  if (fresh != nullptr) std::memset(fresh, 0, uint64_t{capacity} * sizeof(LoadedClassSlot));
  return fresh;
}

}  // namespace

bool LoadedClassesTable::init() noexcept {
  LoadedClassSlot* fresh = allocateSlots(kInitialCapacity);
  if (fresh == nullptr) return false;
  slots = fresh;
  count = 0;
  capacity = kInitialCapacity;
  // The table counts as full at three quarters: 1024 slots would give 768. The free slots that
  // remain are what ends each probe run. Capacities must be powers of two, because probing wraps
  // with a mask.
  threshold = static_cast<uint32_t>(kInitialCapacity * 0.75);
  return true;
}

// Also fits a table that was never set up or is already released, as null slots end it at once.
void LoadedClassesTable::release() noexcept {
  if (slots == nullptr) return;
  for (uint32_t i = 0; i < capacity; ++i) {
    if (slots[i].entry != nullptr) LoadedClassEntry::free(slots[i].entry);
  }
  alloc().release(slots);
  slots = nullptr;
  count = capacity = threshold = 0;
}

// Closes the gap at i by moving later entries of the run back, so no deleted markers are needed.
// Simply emptying the slot would cut off entries that had probed past it. The entry itself is not
// freed here and count is left to the caller.
void LoadedClassesTable::erase(uint32_t i) noexcept {
  const uint32_t mask = capacity - 1;
  for (uint32_t j = (i + 1) & mask; slots[j].entry != nullptr; j = (j + 1) & mask) {
    const uint32_t k = home(slots[j].hash);
    // The entry at j stays when its home lies cyclically in (i, j].
    const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (stays) continue;
    slots[i] = slots[j];
    i = j;
  }
  slots[i] = {nullptr, 0};
}

void LoadedClassesTable::drop(uint32_t i) noexcept {
  // Freed first, because erase overwrites the slot that points to the entry.
  LoadedClassEntry::free(slots[i].entry);
  erase(i);
  --count;
}

// Needs the registry's monitor even for a plain lookup, since it removes dead entries on the way.
// The loader must not be 0: a collected loader also reads as 0 and would match.
LoadedClassEntry* LoadedClassesTable::find(const char* name, int32_t nameHash,
                                           uint64_t loader) noexcept {
  const uint32_t hash = static_cast<uint32_t>(nameHash) ^ loaderHash(loader);
  const uint32_t mask = capacity - 1;
  uint32_t i = home(hash);
  while (LoadedClassEntry* e = slots[i].entry) {
    // The stored hash is compared first, which spares most string comparisons. A match on hash and
    // name still needs the loader check, as two loaders can share both.
    if (slots[i].hash == hash && std::strcmp(e->name, name) == 0) {
      const uint64_t live = e->liveLoader();
      if (live == loader) return e;
      if (live == 0) {
        // The loader was collected: the entry goes, and the count with it;
        // slot i now holds the run's next entry, if any.
        drop(i);
        continue;
      }
    }
    i = (i + 1) & mask;
  }
  return nullptr;
}

void LoadedClassesTable::purgeDead() noexcept {
  // A removal moves a later entry (or, across the end, an earlier one) into
  // slot i, which is looked at again.
  for (uint32_t i = 0; i < capacity;) {
    LoadedClassEntry* e = slots[i].entry;
    if (e != nullptr && e->liveLoader() == 0) {
      drop(i);
    } else {
      ++i;
    }
  }
}

// Doubles the table. The old slots stay in use until the new ones exist, so a failure leaves the
// table as it was, with OutOfMemoryError raised.
bool LoadedClassesTable::grow(thread::ExecEnv* ee) noexcept {
  const uint32_t larger = capacity * 2;
  LoadedClassSlot* fresh = nullptr;
  memory::gc::sections::runGCSafe([&] { fresh = allocateSlots(larger); });
  if (fresh == nullptr) {
    outOfMemory(ee, "Unable to resize table of loaded classes");
    return false;
  }
  LoadedClassSlot* old = slots;
  const uint32_t oldCapacity = capacity;
  slots = fresh;
  capacity = larger;
  threshold = static_cast<uint32_t>(larger * 0.75);
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].entry == nullptr) continue;
    // The stored hash is reused, so neither names nor loaders are read while rehashing. Entries
    // are moved as pointers, not copied.
    uint32_t j = home(old[i].hash);
    while (slots[j].entry != nullptr) j = (j + 1) & (capacity - 1);
    slots[j] = old[i];
  }
  alloc().release(old);
  return true;
}

// Adds without looking for an existing entry of the same name and loader; of two such entries,
// find would return the one it probes first.
bool LoadedClassesTable::add(thread::ExecEnv* ee, uint64_t classObject, int32_t nameHash,
                             uint64_t loader) noexcept {
  if (count >= threshold) {
    // Entries of collected loaders go first: growing for them would double
    // the table without bound while loaders come and go.
    purgeDead();
    // The purge may already have made room: with a threshold of 12 and 3 dead entries among 12,
    // the count falls to 9 and the table keeps its size.
    if (count >= threshold && !grow(ee)) return false;
  }
  const uint32_t hash = static_cast<uint32_t>(nameHash) ^ loaderHash(loader);
  LoadedClassEntry* entry = LoadedClassEntry::create(ee, classObject, loader);
  if (entry == nullptr) return false;
  // The home slot is computed after a possible growth, as it depends on the capacity.
  uint32_t i = home(hash);
  while (slots[i].entry != nullptr) i = (i + 1) & (capacity - 1);
  slots[i] = {entry, hash};
  ++count;
  return true;
}

// ---- LoadedClassesRegistry ----

bool LoadedClassesRegistry::init(thread::ExecEnv* ee) noexcept {
  // Frees the entries of an earlier call; on the first call there are none.
  table.release();
  ownLoaderCount = 0;
  if (!table.init()) {
    outOfMemory(ee, "Not enough memory to allocate loaded classes table");
    return false;
  }
  lock.init();
  return true;
}

// Answers 0 both for an unknown class and when the monitor could not be entered; in the second
// case an exception is pending and callers must check for it.
uint64_t LoadedClassesRegistry::find(thread::ExecEnv* ee, const char* name, int32_t nameHash,
                                     uint64_t loader) noexcept {
  MonitorScope scope(ee, lockRef());
  if (!scope.entered()) return 0;
  if (loader == 0) return SystemClassesRegistry::find(name, nameHash);
  LoadedClassEntry* e = table.find(name, nameHash, loader);
  return e != nullptr ? e->classObject : 0;
}

bool LoadedClassesRegistry::registerClass(thread::ExecEnv* ee, uint64_t classObject,
                                          int32_t nameHash, uint64_t loader) noexcept {
  MonitorScope scope(ee, lockRef());
  if (!scope.entered()) return false;
  // Checked before anything is added and under the same monitor, so no other registration can come
  // between the check and the entry.
  if (!constraints::CLConstraintRegistry::checkConstraints(ee, classObject, nameHash, loader)) {
    StandardExceptions::throwCode(ee, excepts::ExceptionCode::LinkageError,
                                  "Classloader constraint is violated");
    return false;
  }
  if (loader == 0) {
    if (!SystemClassesRegistry::add_gc_aware(classObject, nameHash)) {
      outOfMemory(ee, "Not enough memory to register loaded system class");
      return false;
    }
    return true;
  }
  if (!table.add(ee, classObject, nameHash, loader)) return false;
  // A loader is also recorded for classes it merely asked another loader for. Counting just the
  // defining loader's entry counts such a class once.
  if (definingLoaderOf(classObject) == loader) ++ownLoaderCount;
  return true;
}

int32_t LoadedClassesRegistry::loadedClassCount() noexcept {
  return SystemClassesRegistry::count() + __atomic_load_n(&ownLoaderCount, __ATOMIC_RELAXED);
}

// Visits system classes first, then those of other loaders, until the visitor answers false. The
// visitor runs with the lock of the table being walked held.
void LoadedClassesRegistry::allClasses(thread::ExecEnv* ee,
                                       bool (*visit)(uint64_t cls, void* arg) noexcept,
                                       void* arg) noexcept {
  bool going = true;
  // A captureless function is passed on, so the visitor, its argument and the stop flag travel
  // through the void pointer. The flag is needed because forEach does not report an early end.
  struct Chain {
    bool (*visit)(uint64_t, void*) noexcept;
    void* arg;
    bool* going;
  } chain{visit, arg, &going};
  SystemClassesRegistry::forEach(
      [](uint64_t cls, void* a) noexcept {
        auto* c = static_cast<Chain*>(a);
        return *c->going = c->visit(cls, c->arg);
      },
      &chain);
  if (!going) return;
  MonitorScope scope(ee, lockRef());
  if (!scope.entered()) return;
  table.forEach([&](LoadedClassEntry* e) {
    if (!going) return;
    const uint64_t live = e->liveLoader();
    // Entries of loaders that did not define the class are skipped, so a class is not visited once
    // for each loader that knows it. Without the test for 0, a boot class under a collected loader
    // would pass, as both sides would be 0.
    if (live != 0 && live == definingLoaderOf(e->classObject)) going = visit(e->classObject, arg);
  });
}

// Unlike allClasses, this includes classes the loader did not define itself but is recorded for.
void LoadedClassesRegistry::classesOfLoader(thread::ExecEnv* ee, uint64_t loader,
                                            bool (*visit)(uint64_t cls, void* arg) noexcept,
                                            void* arg) noexcept {
  if (loader == 0) {
    SystemClassesRegistry::forEach(visit, arg);
    return;
  }
  MonitorScope scope(ee, lockRef());
  if (!scope.entered()) return;
  bool going = true;
  table.forEach([&](LoadedClassEntry* e) {
    // The table walk runs to its end; after a false answer the remaining entries are passed over
    // without calling the visitor.
    if (going && e->liveLoader() == loader) going = visit(e->classObject, arg);
  });
}

// ---- SystemClassesRegistry ----

bool SystemClassesRegistry::init() noexcept {
  os::CriticalSectionGuard guard(lock);
  if (table.buckets != nullptr) {
    util::CStringHashtableIterator it;
    it.init(&table);
    while (it.hasNext()) {
      util::CStringHashtableEntry* e = it.next();
      // The hash table links the records but does not free them, so they are released one by one
      // before the table's own storage goes.
      memory::rtalloc::RuntimeAllocator::checkedInstance.release(e);
    }
    table.free();
  }
  return util::CStringHashtable::init(&table) != nullptr;
}

bool SystemClassesRegistry::add(uint64_t classObject, int32_t nameHash) noexcept {
  auto* record = static_cast<SystemClassRecord*>(
      memory::rtalloc::RuntimeAllocator::checkedInstance.allocate(sizeof(SystemClassRecord)));
  if (record == nullptr) return false;
  // The key points to the class object's own name, which must outlive the record. The table's
  // links and hash live in head, inside the record, so put needs no separate node.
  record->head.key = const_cast<char*>(classNameOf(classObject));
  record->head.hash = nameHash;
  record->head.next = nullptr;
  record->classObject = classObject;
  // Taken only after the record is allocated and filled in, so the critical section covers just
  // the insertion.
  os::CriticalSectionGuard guard(lock);
  if (!table.put(&record->head)) {
    memory::rtalloc::RuntimeAllocator::checkedInstance.release(record);
    return false;
  }
  return true;
}

// For threads running as Java threads: allocation and the wait for the lock happen in a GC-safe
// section, so a blocked thread does not hold up a collection.
bool SystemClassesRegistry::add_gc_aware(uint64_t classObject, int32_t nameHash) noexcept {
  bool added = false;
  memory::gc::sections::runGCSafe([&] { added = add(classObject, nameHash); });
  return added;
}

uint64_t SystemClassesRegistry::find(const char* name, int32_t nameHash) noexcept {
  os::CriticalSectionGuard guard(lock);
  util::CStringHashtableEntry* e = table.find(name, nameHash);
  // The cast back from the table's entry relies on head being the first member of the record.
  return e != nullptr ? reinterpret_cast<SystemClassRecord*>(e)->classObject : 0;
}

int32_t SystemClassesRegistry::count() noexcept {
  // Read without the lock, so it may miss an addition that is just under way.
  return __atomic_load_n(&table.count, __ATOMIC_RELAXED);
}

// The visitor runs inside the critical section and ends the walk by answering false.
void SystemClassesRegistry::forEach(bool (*visit)(uint64_t cls, void* arg) noexcept,
                                    void* arg) noexcept {
  os::CriticalSectionGuard guard(lock);
  util::CStringHashtableIterator it;
  it.init(&table);
  while (it.hasNext()) {
    if (!visit(reinterpret_cast<SystemClassRecord*>(it.next())->classObject, arg)) return;
  }
}

void SystemClassesRegistry::logAll(void (*logJitBootClass)(uint64_t cls, void* arg) noexcept,
                                   void* arg) noexcept {
  struct Filter {
    void (*log)(uint64_t, void*) noexcept;
    void* arg;
  } filter{logJitBootClass, arg};
  forEach(
      [](uint64_t cls, void* a) noexcept {
        auto* f = static_cast<Filter*>(a);
        // Precompiled classes are left out. The callback has no say in when to stop, so the walk
        // goes on through every class.
        if (!ClassObject::isPrecompiled(ClassObject::fromReference(cls))) f->log(cls, f->arg);
        return true;
      },
      &filter);
}

namespace {

// The hook receives a class body address, while the registry stores references, so it is converted
// first.
bool addSystemClassHook(void* classObject, int32_t nameHash) noexcept {
  return SystemClassesRegistry::add(JavaObj::toReference(classObject), nameHash);
}

constinit typedesc::ClassLoadingServices ownServices = {};

}  // namespace

void SystemClassesRegistry::installHook() noexcept {
  // Services that are already installed are kept and just their addSystemClass entry is set; the
  // local table serves when there are none.
  if (typedesc::ClassLoadingServices::current == nullptr) {
    typedesc::ClassLoadingServices::current = &ownServices;
  }
  typedesc::ClassLoadingServices::current->addSystemClass = &addSystemClassHook;
}

}  // namespace qkrn::classload
