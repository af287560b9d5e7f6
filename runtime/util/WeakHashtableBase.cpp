/*
 * Maintains the chains of a hash table whose entries refer weakly to objects. Bucket arrays come
 * from the runtime allocator, while nodes, weak references, error raising and safepoint polls go
 * through the installed hooks. addNode grows the table if it is full, then creates and links a
 * node; rehash drops nodes of collected objects on the way, so until then count_ may include dead
 * ones. A successful init must come before any other operation.
 */
#include "runtime/util/WeakHashtableBase.h"

#include <cstring>

#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/JavaFloatToInt.h"
#include "runtime/util/WeakHashtableHooks.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::util {

namespace {

using memory::rtalloc::RuntimeAllocator;
using util::runGCSafe;
using Node = WeakHashtableBase::Node;

const WeakHashtableHooks& hooks() noexcept {
  return WeakHashtableHooks::current();
}

Node** allocateBuckets(std::int32_t capacity) noexcept {
  const RuntimeAllocator* allocator = RuntimeAllocator::checkedMallocTable();
  auto* buckets =
      static_cast<Node**>(allocator->allocateWords(static_cast<std::uint64_t>(capacity)));
  if (buckets != nullptr)
    std::memset(buckets, 0, static_cast<std::size_t>(capacity) * sizeof *buckets);
  return buckets;
}

void releaseBuckets(Node** buckets) noexcept {
  RuntimeAllocator::checkedMallocTable()->release(buckets);
}

}  // namespace

void* Node::object() const noexcept {
  return hooks().resolveWeakReference(weakReference);
}

WeakHashtableBase* WeakHashtableBase::init(WeakHashtableBase* table, std::int32_t capacity,
                                           float loadFactor) noexcept {
  // 16 & 15 is 0 and passes, 12 & 11 is 8 and fails. index relies on this: its mask reaches every
  // bucket and maps a negative hash into range as well.
  if (capacity <= 0 || (capacity & (capacity - 1)) != 0) return nullptr;
  Node** buckets = allocateBuckets(capacity);
  if (buckets == nullptr) return nullptr;
  void* pool = hooks().createNodePool(sizeof(Node));
  if (pool == nullptr) {
    releaseBuckets(buckets);
    return nullptr;
  }
  // The table is written only after both allocations succeeded, and loadFactor_ must be set before
  // setCapacity multiplies by it.
  table->buckets_ = buckets;
  table->nodePool_ = pool;
  table->count_ = 0;
  table->loadFactor_ = loadFactor;
  table->setCapacity(capacity);
  return table;
}

void WeakHashtableBase::free() noexcept {
  if (buckets_ == nullptr) return;
  for (std::int32_t i = 0; i < capacity_; ++i) {
    for (Node* node = buckets_[i]; node != nullptr;) {
      // The link is read first because removeNode gives the node back to the pool.
      Node* following = node->next;
      removeNode(node);
      node = following;
    }
    buckets_[i] = nullptr;
  }
  releaseBuckets(buckets_);
  buckets_ = nullptr;
}

void WeakHashtableBase::setCapacity(std::int32_t capacity) noexcept {
  capacity_ = capacity;
  // Capacity 16 with load factor 0.75 gives threshold 12, so adding a 13th node grows the table
  // first.
  threshold_ = javaFloatToInt(static_cast<float>(capacity) * loadFactor_);
}

Node* WeakHashtableBase::newNode(void* object, std::int32_t hash) noexcept {
  const WeakHashtableHooks& h = hooks();
  auto* node = static_cast<Node*>(h.allocateNode_gc_aware(nodePool_));
  if (node == nullptr) {
    h.raiseOutOfMemoryError(kNodeAllocationFailed);
    return nullptr;
  }
  node->weakReference = h.createWeakReference(object);
  if (node->weakReference == 0) {
    h.freeNode(nodePool_, node);
    h.raiseOutOfMemoryError(kNodeAllocationFailed);
    return nullptr;
  }
  node->hash = hash;
  node->next = nullptr;
  // The node counts from here on although it is in no chain yet, so a direct caller must link it
  // or pass it to removeNode.
  ++count_;
  return node;
}

Node* WeakHashtableBase::addNode(void* object, std::int32_t hash) noexcept {
  if (needsGrowth() && !rehash()) return nullptr;
  Node* node = newNode(object, hash);
  if (node == nullptr) return nullptr;
  // The bucket is looked up only now because growth changes both the mask and the array.
  Node** head = bucketAddress(index(hash));
  node->next = *head;
  *head = node;
  return node;
}

void WeakHashtableBase::removeNode(Node* node) noexcept {
  const WeakHashtableHooks& h = hooks();
  h.deleteWeakReference(node->weakReference);
  h.freeNode(nodePool_, node);
  --count_;
}

bool WeakHashtableBase::rehash() noexcept {
  const WeakHashtableHooks& h = hooks();
  // Twice the largest i32 power of two is no i32 capacity: the array cannot
  // be enlarged, as when the allocator refuses.
  Node** newBuckets = nullptr;
  if (capacity_ <= INT32_MAX / 2) {
    newBuckets = runGCSafe([&] { return allocateBuckets(2 * capacity_); });
  }
  if (newBuckets == nullptr) {
    h.raiseOutOfMemoryError(kReallocationFailed);
    return false;
  }
  // From here on nothing is allocated: existing nodes are relinked, so the move cannot fail
  // halfway.
  const std::int32_t newCapacity = 2 * capacity_;
  for (std::int32_t i = 0; i < capacity_; ++i) {
    for (Node* node = buckets_[i]; node != nullptr;) {
      Node* following = node->next;
      if (node->object() != nullptr) {
        // The stored hash picks the new bucket: hash 21 moves from 21 & 15 = 5 to 21 & 31 = 21
        // when 16 buckets become 32. Inserting at the head can change the order within a chain.
        Node** head = &newBuckets[node->hash & (newCapacity - 1)];
        node->next = *head;
        *head = node;
      } else {
        removeNode(node);
      }
      node = following;
      // During these polls the nodes are spread over both arrays, so the table must not be used
      // until buckets_ and the capacity are switched below.
      h.pollSafepoint();
    }
  }
  Node** oldBuckets = buckets_;
  runGCSafe([&] { releaseBuckets(oldBuckets); });
  buckets_ = newBuckets;
  setCapacity(newCapacity);
  return true;
}

}  // namespace qkrn::util
