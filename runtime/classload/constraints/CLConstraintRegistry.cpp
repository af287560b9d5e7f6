/*
 * Keeps, per class name, sets of loaders that must agree on one class, in hash buckets chained
 * through the records. addConstraintsForSignature takes the registry lock, cuts the class names
 * out of a descriptor and calls define for them; define finds the records of both loaders through
 * search, then creates, extends or merges records. checkConstraints later compares a class against
 * the record of its loader, or binds it there if none is bound. Loaders are held by weak
 * references, and search drops the dead ones it meets, so even a lookup can change the chains.
 */
#include "runtime/classload/constraints/CLConstraintRegistry.h"

#include <cstring>

#include "runtime/classload/ClassLoadingSettings.h"
#include "runtime/classload/LoadedClassesRegistry.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/os/OSConsole.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::classload::constraints {

using excepts::StandardExceptions;
using memory::gc::sections::runGCSafe;
using memory::gref::WeakGlobalReference;

namespace {

// Reads the allocator that LoadedClassesRegistry holds, so that pointer must be set before the
// first record is made.
const memory::rtalloc::RuntimeAllocator& alloc() noexcept {
  return *LoadedClassesRegistry::allocator;
}

void outOfMemory(thread::ExecEnv* ee, const char* message) noexcept {
  StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError, message);
}

// Answers 0 both for the null loader and for a collected one, so a caller that must tell them
// apart tests the slot itself for 0 first, as search does.
uint64_t slotLoader(uint64_t slot) noexcept {
  return slot == 0 ? 0 : WeakGlobalReference::read(slot);
}

void trace(const char* format, const char* name, uint64_t a, uint64_t b) noexcept {
  if (!ClassLoadingSettings::logLoadClass) return;
  runGCSafe([&] {
    os::OSConsole::fprintf(1, format, name, reinterpret_cast<void*>(a), reinterpret_cast<void*>(b));
  });
}

}  // namespace

// ---- ClassloadersList ----

bool ClassloadersList::init() noexcept {
  items = static_cast<uint64_t*>(alloc().allocateWords(kInitialCapacity));
  count = 0;
  capacity = items != nullptr ? kInitialCapacity : 0;
  return items != nullptr;
}

// Takes over the slot only on success; after a false return the caller still owns the weak
// reference.
bool ClassloadersList::add(thread::ExecEnv* ee, uint64_t slot) noexcept {
  if (count == capacity) {
    uint64_t* larger = runGCSafe(
        [&] { return static_cast<uint64_t*>(alloc().reallocateWords(items, capacity * 2ull)); });
    if (larger == nullptr) {
      outOfMemory(ee,
                  "Failed to allocate memory for ClassloadersList at CL constraints management");
      return false;
    }
    // Array and capacity change only after the growth succeeded, for example from 4 to 8 slots; on
    // failure the old list stays usable.
    items = larger;
    capacity *= 2;
  }
  items[count++] = slot;
  return true;
}

// Fills the gap with the last slot, so order is not kept. The weak reference is not deleted here;
// the caller does that first.
void ClassloadersList::removeAt(uint32_t index) noexcept {
  items[index] = items[count - 1];
  --count;
}

// Releases the array alone. The weak references in it must already be deleted or moved to another
// list.
void ClassloadersList::free() noexcept {
  if (items != nullptr) alloc().release(items);
  items = nullptr;
  count = capacity = 0;
}

// ---- CLConstraint ----

CLConstraint* CLConstraint::create(thread::ExecEnv* ee, const char* name, uint32_t hash) noexcept {
  auto* record =
      runGCSafe([&] { return static_cast<CLConstraint*>(alloc().allocate(sizeof(CLConstraint))); });
  if (record == nullptr) {
    outOfMemory(ee, "Failed to allocate memory for the CLConstraint");
    return nullptr;
  }
  record->next = nullptr;
  record->boundClass = 0;
  record->hash = hash;
  record->name = runGCSafe([&] { return alloc().duplicate(name); });
  // A failed init leaves no array behind, so only the name and the record itself need releasing.
  if (record->name == nullptr || !runGCSafe([&] { return record->loaders.init(); })) {
    if (record->name != nullptr) alloc().release(record->name);
    alloc().release(record);
    outOfMemory(ee, "Failed to during construction of the CLConstraint");
    return nullptr;
  }
  return record;
}

// Does not look for duplicates: define calls it only for a loader that search did not find under
// this name.
bool CLConstraint::addLoader(thread::ExecEnv* ee, uint64_t loader) noexcept {
  uint64_t slot = 0;
  if (loader != 0) {
    slot = WeakGlobalReference::create(loader);
    if (slot == 0) {
      outOfMemory(ee,
                  "Failed to allocate memory for ClassloadersList at CL constraints management");
      return false;
    }
  }
  if (!loaders.add(ee, slot)) {
    // The slot never reached the list, so CLConstraint::free would not find it and it must be
    // deleted here.
    if (slot != 0) WeakGlobalReference::deleteReference(slot);
    return false;
  }
  return true;
}

// The record must be out of its bucket chain, or never have been in it, because nothing is
// unlinked here.
void CLConstraint::free(CLConstraint* record) noexcept {
  for (uint32_t i = 0; i < record->loaders.count; ++i) {
    if (record->loaders.items[i] != 0)
      WeakGlobalReference::deleteReference(record->loaders.items[i]);
  }
  runGCSafe([&] {
    record->loaders.free();
    alloc().release(record->name);
    alloc().release(record);
  });
}

// ---- CLConstraintRegistry ----

bool CLConstraintRegistry::init() noexcept {
  return true;
}

CLConstraint* CLConstraintRegistry::search(const char* name, int32_t nameHash,
                                           uint64_t loader) noexcept {
  const uint32_t hash = static_cast<uint32_t>(nameHash);
  // The mask works because the bucket count is a power of two. The unsigned hash keeps negative
  // Java hashes in range: -1 becomes 0xFFFFFFFF and lands in bucket 1023.
  CLConstraint** link = &buckets[hash & (kBuckets - 1)];
  while (CLConstraint* r = *link) {
    if (r->hash != hash || std::strcmp(r->name, name) != 0) {
      link = &r->next;
      continue;
    }
    bool recordGone = false;
    uint32_t i = 0;
    while (i < r->loaders.count) {
      const uint64_t slot = r->loaders.get(i);
      if (slot == 0) {
        if (loader == 0) return r;
        ++i;
        continue;
      }
      const uint64_t live = slotLoader(slot);
      if (live == 0) {
        // The loader was collected: its slot goes; a record without loaders
        // goes with it.
        if (r->loaders.count == 1) {
          *link = r->next;
          // The link already points at the next record, so the outer loop must not advance it or
          // read this record again; recordGone sees to that.
          CLConstraint::free(r);
          recordGone = true;
          break;
        }
        WeakGlobalReference::deleteReference(slot);
        // The last slot now sits at index i, so i stays put and that slot is examined next. With
        // slots A, dead, C the list becomes A, C and C is tested at index 1.
        r->loaders.removeAt(i);
        continue;
      }
      if (live == loader) return r;
      ++i;
    }
    if (!recordGone) link = &r->next;
  }
  return nullptr;
}

bool CLConstraintRegistry::checkConstraints(thread::ExecEnv*, uint64_t classObject,
                                            int32_t nameHash, uint64_t loader) noexcept {
  if (ClassLoadingSettings::disableLoaderConstraints) return true;
  const char* name = typedesc::classobj::ClassObject::nameOf(
      typedesc::classobj::ClassObject::fromReference(classObject));
  CLConstraint* r = search(name, nameHash, loader);
  if (r == nullptr) return true;
  if (r->boundClass == 0) {
    // The first class checked against an unbound record becomes the class that its other loaders
    // are held to.
    r->boundClass = classObject;
    return true;
  }
  return r->boundClass == classObject;
}

bool CLConstraintRegistry::define(thread::ExecEnv* ee, const char* name, int32_t nameHash,
                                  uint64_t a, uint64_t b) noexcept {
  if (a == b) return true;
  trace("Constraints.Define (%s, %p, %p)\n", name, a, b);
  // Both searches run before anything is changed. A loader belongs to at most one record per name,
  // which is why two different records can be merged without looking for duplicates.
  CLConstraint* ra = search(name, nameHash, a);
  CLConstraint* rb = search(name, nameHash, b);
  const uint32_t bucket = static_cast<uint32_t>(nameHash) & (kBuckets - 1);
  if (ra != nullptr && rb != nullptr) {
    if (ra == rb) return true;
    if (ra->boundClass != 0 && rb->boundClass != 0 && ra->boundClass != rb->boundClass) {
      trace("Constraints.Define FAILED! (%s, %p, %p)\n", name, a, b);
      return false;
    }
    // Prefers rb when everything fits its array: 3 and 1 loaders fit a capacity of 4, so nothing
    // grows. With 3 and 2 the sum is 5, and ra becomes the target and may have to grow.
    CLConstraint* target = ra->loaders.count + rb->loaders.count <= rb->loaders.capacity ? rb : ra;
    CLConstraint* source = target == rb ? ra : rb;
    // The slots move first; the source is unlinked only once they all have,
    // so a failed growth leaves both records as they were.
    const uint32_t before = target->loaders.count;
    for (uint32_t i = 0; i < source->loaders.count; ++i) {
      if (!target->loaders.add(ee, source->loaders.get(i))) {
        // Cutting the count back forgets the copied slots, which the source still owns.
        target->loaders.count = before;
        return false;
      }
    }
    // The target owns the weak references now; with a count of 0, freeing the source does not
    // delete them.
    source->loaders.count = 0;
    if (source->boundClass != 0) target->boundClass = source->boundClass;
    for (CLConstraint** link = &buckets[bucket]; *link != nullptr; link = &(*link)->next) {
      if (*link == source) {
        *link = source->next;
        break;
      }
    }
    CLConstraint::free(source);
    return true;
  }
  // A loader without a record may already have the class registered, and that class counts as its
  // side of the comparison.
  const uint64_t classA =
      ra != nullptr ? ra->boundClass : LoadedClassesRegistry::find(ee, name, nameHash, a);
  const uint64_t classB =
      rb != nullptr ? rb->boundClass : LoadedClassesRegistry::find(ee, name, nameHash, b);
  if (classA != 0 && classB != 0 && classA != classB) {
    trace("Constraints.Define FAILED! (%s, %p, %p)\n", name, a, b);
    return false;
  }
  // Whichever side knows a class supplies it; 0 means that neither does yet and checkConstraints
  // will bind it later.
  const uint64_t c = classA != 0 ? classA : classB;
  if (ra == nullptr && rb == nullptr) {
    CLConstraint* r = CLConstraint::create(ee, name, static_cast<uint32_t>(nameHash));
    if (r == nullptr) return false;
    r->boundClass = c;
    // The record joins its bucket only after both loaders are in, so a failure can free it without
    // unlinking.
    if (!r->addLoader(ee, a) || !r->addLoader(ee, b)) {
      CLConstraint::free(r);
      return false;
    }
    r->next = buckets[bucket];
    buckets[bucket] = r;
    return true;
  }
  CLConstraint* r = ra != nullptr ? ra : rb;
  // The loader is added before the class is bound, so a failure leaves the existing record
  // unchanged.
  if (!r->addLoader(ee, ra != nullptr ? b : a)) return false;
  r->boundClass = c;
  return true;
}

bool CLConstraintRegistry::addConstraintsForSignature(thread::ExecEnv* ee, const char* descriptor,
                                                      uint64_t a, uint64_t b) noexcept {
  if (ClassLoadingSettings::disableLoaderConstraints || a == b) return true;
  util::BStringBuffer names;
  // Works on a private copy, since names are looked up in dotted form and are cut off in place
  // with a NUL. From "(Ljava/lang/String;I)V" the only name passed to define is
  // "java.lang.String".
  names.append(descriptor);
  names.replaceChar('/', '.');
  bool ok = true;
  {
    MonitorScope scope(ee, LoadedClassesRegistry::lockRef());
    ok = scope.entered();
    char* text = names.chars();
    for (char* p = text; ok && *p != '\0'; ++p) {
      if (*p != 'L') continue;
      char* end = std::strchr(p + 1, ';');
      if (end == nullptr) break;
      *end = '\0';
      // The first failure ends the loop, but constraints recorded for earlier names stay.
      ok = define(ee, p + 1, util::ModifiedUtf8::javaHashCode(p + 1), a, b);
      *end = ';';
      p = end;
    }
  }
  names.free();
  return ok;
}

// Also counts records whose loaders were collected but which no search has visited since.
uint32_t CLConstraintRegistry::recordCount() noexcept {
  uint32_t n = 0;
  for (CLConstraint* head : buckets) {
    for (CLConstraint* r = head; r != nullptr; r = r->next) ++n;
  }
  return n;
}

// The head is a reference to the bucket itself, so each bucket ends up null and can be used again.
void CLConstraintRegistry::reset() noexcept {
  for (CLConstraint*& head : buckets) {
    while (head != nullptr) {
      CLConstraint* next = head->next;
      CLConstraint::free(head);
      head = next;
    }
  }
}

}  // namespace qkrn::classload::constraints
