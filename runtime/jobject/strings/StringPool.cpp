/*
 * Maps equal texts to one String by consulting two hash tables under one lock, the permanent
 * literals first and the weakly held heap Strings second. The run-time paths, intern and
 * internLiteral, search both tables and add to their own only when neither has the text. The
 * start-up path, findOrAddLiteral, sees the literals alone. The weak table reaches the kernel
 * through the hooks that init installs, and its failures are raised on the thread record that an
 * OperatingThread scope has set.
 */
#include "runtime/jobject/strings/StringPool.h"

#include <cstring>

#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/FixedPool.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/gref/GlobalReference.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/util/WeakHashtableHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::jobject::strings {

namespace {

using excepts::StandardExceptions;
using memory::gc::sections::runGCSafe;
using Node = util::WeakHashtableBase::Node;

constexpr const char* kOutOfMemoryError = "java.lang.OutOfMemoryError";

constinit LiteralTable literals = {};
constinit util::WeakHashtableBase interned = {};
constinit os::CriticalSection lock;
constinit bool initialized = false;
constinit uint32_t literalsResolvedToInterned = 0;

// The thread record on whose behalf the pool runs a table operation, so that
// the weak table's failures are raised there.
constinit thread_local thread::ExecEnv* operatingThread = nullptr;

// ---- The weak table's services, bound to the kernel's ----------------------

std::uintptr_t createWeakReference(void* object) noexcept {
  return memory::gref::WeakGlobalReference::create(JavaObj::toReference(object));
}
// A null answer means the String has died; lookupInterned relies on it to recognise nodes to drop.
void* resolveWeakReference(std::uintptr_t reference) noexcept {
  const uint64_t ref = memory::gref::WeakGlobalReference::read(reference);
  return ref == 0 ? nullptr : JavaObj::fromReference(ref);
}
void deleteWeakReference(std::uintptr_t reference) noexcept {
  memory::gref::WeakGlobalReference::deleteReference(reference);
}
void* createNodePool(uint32_t size) noexcept {
  return memory::FixedPool::create(size);
}
// FixedPool takes the heap lock itself, so a call made under the pool's lock acquires the two in
// the order pool lock, heap lock. Taking the pool's lock while holding the heap lock would invert
// that order and could deadlock.
void* allocateNode(void* pool) noexcept {
  return memory::FixedPool::alloc_gc_aware(static_cast<memory::FixedPool*>(pool));
}
void freeNode(void* pool, void* node) noexcept {
  memory::FixedPool::free(static_cast<memory::FixedPool*>(pool), node);
}
// The tables fail under the pool's lock, where nothing may be allocated: the
// preallocated OutOfMemoryError (without the table's message) is raised.
void raiseOutOfMemoryError(const char*) noexcept {
  thread::ExecEnv* ee =
      operatingThread != nullptr ? operatingThread : os::ThreadLocalStorage::get();
  if (ee != nullptr) StandardExceptions::throwOutOfMemoryError(ee);
}
void pollSafepoint() noexcept {
  // Leaving a GC-safe region polls; an empty region is the poll alone.
  runGCSafe([] {});
}

// Initialised by position: the functions must stay in the order of the fields of
// WeakHashtableHooks.
constexpr util::WeakHashtableHooks kKernelHooks = {
    createWeakReference,   resolveWeakReference, deleteWeakReference,
    createNodePool,        allocateNode,         freeNode,
    raiseOutOfMemoryError, pollSafepoint,
};

// Holds the pool's critical section; the GC-aware form waits GC-safe.
class PoolLock {
 public:
  explicit PoolLock(bool gcAware) noexcept {
    if (gcAware) {
      runGCSafe([] { lock.enter(); });
    } else {
      lock.enter();
    }
  }
  ~PoolLock() { lock.leave(); }
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;
};

// Sets the thread record for a scope and puts the previous one back, so nested scopes work. The
// pool's methods declare it before the PoolLock, which makes it outlive the lock: failures raised
// while the lock is held still find their thread.
class OperatingThread {
 public:
  explicit OperatingThread(thread::ExecEnv* ee) noexcept : saved_(operatingThread) {
    operatingThread = ee;
  }
  ~OperatingThread() { operatingThread = saved_; }
  OperatingThread(const OperatingThread&) = delete;
  OperatingThread& operator=(const OperatingThread&) = delete;

 private:
  thread::ExecEnv* saved_;
};

// The interned String (object address) with the n characters at p and hash
// h; null when there is none. Nodes whose String died are unlinked and
// released on the way.
void* lookupInterned(const uint16_t* p, int32_t n, int32_t h) noexcept {
  // link is the address of the pointer that leads to the current node, either the bucket head or a
  // predecessor's next, so unlinking needs no special case for the first node.
  Node** link = interned.bucketAddress(interned.index(h));
  while (Node* node = *link) {
    void* object = node->object();
    if (object == nullptr) {
      *link = node->next;
      // Released only after it is off the chain. link is not advanced, because it now leads to the
      // successor, which has yet to be examined.
      interned.removeNode(node);
      continue;
    }
    // The stored hash is compared first, so the characters are read only for likely matches.
    if (node->hash == h && JavaString::regionEquals(JavaObj::toReference(object), p, n)) {
      return object;
    }
    link = &node->next;
  }
  return nullptr;
}

// The offset counts 16-bit characters, not bytes: offset 3 lies 6 bytes past the start of the
// array's body.
const uint16_t* literalChars(void* charArray, int32_t offset) noexcept {
  return reinterpret_cast<const uint16_t*>(static_cast<char*>(charArray) + JavaArray::BODY_OFFS) +
         offset;
}

// Zero can mean that no hash was given, so it is recomputed unless the text is empty, whose hash
// is 0 anyway. For "ab" a given 0 becomes 97 x 31 + 98 = 3105.
int32_t literalHash(const uint16_t* p, int32_t n, int32_t hash) noexcept {
  return hash == 0 && n > 0 ? JavaString::hashOfChars(n, p) : hash;
}

}  // namespace

bool StringPool::init() noexcept {
  util::WeakHashtableHooks::install(&kKernelHooks);
  lock.init();
  if (!literals.init(LITERAL_TABLE_CAPACITY, LOAD_FACTOR)) {
    errorhandling::report::ErrorOutput::printf(
        "Not enough memory for initializing constant literals hash table.");
    return false;
  }
  if (util::WeakHashtableBase::init(&interned, INTERNED_TABLE_CAPACITY, LOAD_FACTOR) == nullptr) {
    errorhandling::report::ErrorOutput::printf(
        "Not enough memory for initializing interned strings hash table.");
    return false;
  }
  literalsResolvedToInterned = 0;
  // Set last, with release order, so that a thread which sees true also sees both finished tables.
  // After a failed init it stays false: intern then raises its error, and internLiteral skips the
  // interned table.
  __atomic_store_n(&initialized, true, __ATOMIC_RELEASE);
  return true;
}

bool StringPool::isInitialized() noexcept {
  return __atomic_load_n(&initialized, __ATOMIC_ACQUIRE);
}

uint64_t StringPool::intern(thread::ExecEnv* ee, uint64_t s) noexcept {
  // String.hashCode: computed once and cached in the String.
  int32_t h = JavaString::hash(s);
  const int32_t n = JavaString::count(s);
  const uint16_t* p = JavaString::chars(s);
  // A text whose hash really is 0 is hashed again on every call, as the cached value looks unset.
  // Threads racing here store the same number.
  if (h == 0 && n > 0) {
    h = JavaString::hashOfChars(n, p);
    *Ref(s).at<int32_t>(JavaString::HASH) = h;
  }
  if (!StringPool::isInitialized()) {
    StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError,
                                  "Failed to intern java string.");
    return 0;
  }
  OperatingThread thread(ee);
  {
    PoolLock held(true);
    // Both searches and the insertion happen under one hold of the lock. Otherwise two threads
    // could each miss the text and add it, giving two canonical Strings.
    if (void* literal = literals.lookup(p, n, h)) return JavaObj::toReference(literal);
    if (void* found = lookupInterned(p, n, h)) return JavaObj::toReference(found);
    if (interned.addNode(JavaObj::fromReference(s), h) != nullptr) return s;
  }
  // The table's (preallocated) OutOfMemoryError gives way to the pool's own
  // message, created after the lock is left because creating it allocates.
  const char* raised = StandardExceptions::lastClassName;
  // An exception of another class is left pending as it is; only an OutOfMemoryError, or a failure
  // with nothing pending, ends in the message below.
  if (StandardExceptions::pending(ee) == 0 ||
      (raised != nullptr && std::strcmp(raised, kOutOfMemoryError) == 0)) {
    StandardExceptions::clearPending(ee);
    StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError,
                                  "Failed to intern java string.");
  }
  return 0;
}

uint64_t StringPool::internLiteral(thread::ExecEnv* ee, void* charArray, int32_t offset, int32_t n,
                                   int32_t hash) noexcept {
  const uint16_t* p = literalChars(charArray, offset);
  OperatingThread thread(ee);
  PoolLock held(true);
  const int32_t h = literalHash(p, n, hash);
  if (void* literal = literals.lookup(p, n, h)) return JavaObj::toReference(literal);
  // Before init has finished, the interned table has no buckets to search, so the literal goes
  // straight to the permanent table.
  void* found = StringPool::isInitialized() ? lookupInterned(p, n, h) : nullptr;
  if (found != nullptr) {
    const uint64_t ref = JavaObj::toReference(found);
    if (pinInternedConstStrings) {
      ++StringPinning::pinned;
      StringPinning* services = StringPinning::current;
      if (services != nullptr && services->pinBlockOf != nullptr) services->pinBlockOf(ref);
      // The String stays alive for the process: a strong global reference
      // that is never deleted.
      (void)memory::gref::GlobalReference::create(ref);
    }
    // No entry goes into the literal table on this path, so resolving the same text again arrives
    // here again. The counter therefore counts resolutions, not distinct texts.
    ++literalsResolvedToInterned;
    return ref;
  }
  void* entry = literals.insert_gc_aware(charArray, offset, n, h);
  if (entry == nullptr) {
    if (ee != nullptr) {
      StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError,
                                    "Not enough memory to intern constant string");
    }
    return 0;
  }
  return JavaObj::toReference(entry);
}

// Because the interned table is not consulted, a text that was already interned as a heap String
// would get a second object here. It therefore has to run before Strings are interned at run time.
uint64_t StringPool::findOrAddLiteral(void* charArray, int32_t offset, int32_t n,
                                      int32_t hash) noexcept {
  const uint16_t* p = literalChars(charArray, offset);
  PoolLock held(false);
  const int32_t h = literalHash(p, n, hash);
  void* literal = literals.lookup(p, n, h);
  if (literal == nullptr) literal = literals.insert(charArray, offset, n, h);
  return JavaObj::toReference(literal);
}

void StringPool::prepareForBulkConstLiteralsInterning(int32_t n) noexcept {
  PoolLock held(false);
  // From 8192 buckets with threshold 6144, adding 20,000 literals singly would double the table
  // twice, moving all cells each time; growing ahead moves them once.
  literals.growFor(n, false);
}

void StringPool::prepareForBulkConstLiteralsInterning_gc_aware(int32_t n) noexcept {
  PoolLock held(true);
  literals.growFor(n, true);
}

LiteralTable* StringPool::literalTable() noexcept {
  return &literals;
}
util::WeakHashtableBase* StringPool::internedTable() noexcept {
  return &interned;
}
uint32_t StringPool::resolvedToInterned() noexcept {
  return literalsResolvedToInterned;
}

// Takes no lock, so no other thread may be using the pool. The flag is cleared before the interned
// table is freed, and only the literals' bucket array is released.
void StringPool::resetForTests() noexcept {
  __atomic_store_n(&initialized, false, __ATOMIC_RELEASE);
  interned.free();
  interned = {};
  memory::rtalloc::RuntimeAllocator::checkedMallocTable()->release(
      reinterpret_cast<void*>(literals.buckets));
  literals = {};
}

}  // namespace qkrn::jobject::strings
