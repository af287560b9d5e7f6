// A chained hash table that maps Java objects to caller data without keeping
// the objects alive: each node holds a weak global reference, and nodes whose
// objects were collected are dropped when the table grows. Owners (the string
// pools) build lookups on it by comparing objects through Node::object; the
// table gives them bucket access and node operations only.
//
// Capacities are powers of two; the table doubles when its count reaches the
// threshold, capacity x load factor narrowed as Java narrows a float. Node
// and bucket allocation failures raise Java's OutOfMemoryError in the calling
// thread: the operation then answers null or false and the table is as it
// was. The table does not lock; growth may block and polls for safepoints,
// so it runs as managed code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::util {

class WeakHashtableBase {
 public:
  static constexpr const char* kNodeAllocationFailed =
      "Failed to allocate memory for hashtable node.";
  static constexpr const char* kReallocationFailed = "Failed to reallocate hash table.";

  struct Node {
    std::uintptr_t weakReference;
    std::int32_t hash;
    Node* next;

    // The object, or null once it was collected.
    void* object() const noexcept;
    void setNext(Node* node) noexcept { next = node; }
  };

  // Initialises the table in place: count 0, capacity empty buckets, a node
  // pool. Gives the table, or null when the capacity is not a positive power
  // of two or an allocation fails (nothing is left allocated then).
  static WeakHashtableBase* init(WeakHashtableBase* table, std::int32_t capacity,
                                 float loadFactor) noexcept;
  // Releases every node (and its weak reference) and the bucket array. The
  // node pool stays with the memory manager, which has no release for it.
  void free() noexcept;

  std::int32_t index(std::int32_t hash) const noexcept { return hash & (capacity_ - 1); }
  Node** bucketAddress(std::int32_t index) noexcept { return &buckets_[index]; }
  std::int32_t capacity() const noexcept { return capacity_; }
  std::int32_t count() const noexcept { return count_; }
  std::int32_t threshold() const noexcept { return threshold_; }
  void incrementCount() noexcept { ++count_; }
  void decrementCount() noexcept { --count_; }
  bool needsGrowth() const noexcept { return count_ >= threshold_; }
  // Stores the capacity and recomputes the threshold.
  void setCapacity(std::int32_t capacity) noexcept;

  // A node for object, not yet linked: from the pool, with a new weak
  // reference, hash stored, next null; the count goes up by one. Null with
  // OutOfMemoryError raised when the pool or the reference fails.
  Node* newNode(void* object, std::int32_t hash) noexcept;
  // Grows first when the table is full, then links a new node at the head of
  // its bucket. Null with OutOfMemoryError raised on failure.
  Node* addNode(void* object, std::int32_t hash) noexcept;
  // Deletes the node's weak reference and returns it to the pool; the count
  // goes down by one. The caller has unlinked it.
  void removeNode(Node* node) noexcept;

  // Doubles the bucket array, dropping the nodes whose objects were
  // collected. False with OutOfMemoryError raised, and the table unchanged,
  // when the larger array cannot be allocated.
  bool rehash() noexcept;

 private:
  Node** buckets_;
  std::int32_t capacity_;
  void* nodePool_;
  std::int32_t count_;
  float loadFactor_;
  std::int32_t threshold_;

  friend struct WeakHashtableBaseLayout;
};

struct WeakHashtableBaseLayout {
  static constexpr std::size_t kBuckets = offsetof(WeakHashtableBase, buckets_);
  static constexpr std::size_t kCapacity = offsetof(WeakHashtableBase, capacity_);
  static constexpr std::size_t kNodePool = offsetof(WeakHashtableBase, nodePool_);
  static constexpr std::size_t kCount = offsetof(WeakHashtableBase, count_);
  static constexpr std::size_t kLoadFactor = offsetof(WeakHashtableBase, loadFactor_);
  static constexpr std::size_t kThreshold = offsetof(WeakHashtableBase, threshold_);
};

static_assert(WeakHashtableBaseLayout::kBuckets == 0 && WeakHashtableBaseLayout::kCapacity == 8 &&
              WeakHashtableBaseLayout::kNodePool == 16 && WeakHashtableBaseLayout::kCount == 24 &&
              WeakHashtableBaseLayout::kLoadFactor == 28 &&
              WeakHashtableBaseLayout::kThreshold == 32);
static_assert(sizeof(WeakHashtableBase::Node) == 24);
static_assert(offsetof(WeakHashtableBase::Node, weakReference) == 0);
static_assert(offsetof(WeakHashtableBase::Node, hash) == 8);
static_assert(offsetof(WeakHashtableBase::Node, next) == 16);

}  // namespace qkrn::util
