/*
 * Keeps code segments sorted by start address, so that an address can be mapped to its segment
 * without a lock. An insertion first links the segment into the base chain, which alone makes it
 * findable, and then, for a random share of segments, builds a tower of index nodes that lets
 * searches skip ahead. A search moves right and down through the towers and finishes on the base
 * chain. Writers share head, randomState and nodesAvailable and must be serialised, while readers
 * depend on the order in which links are published.
 */
#include "runtime/excepts/CodeSegmentIndex.h"

#include <time.h>

#include "runtime/common/AtomicOps.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/memory/MemoryManager.h"

namespace qkrn::excepts {

namespace {

using IndexNode = CodeSegmentIndex::IndexNode;
using HeadIndexNode = CodeSegmentIndex::HeadIndexNode;

QVM_DECL_ASSERT_LAYOUT(IndexNode)
QVM_DECL_ASSERT_LAYOUT(HeadIndexNode)
static_assert(offsetof(HeadIndexNode, segment) == offsetof(IndexNode, segment) &&
              offsetof(HeadIndexNode, down) == offsetof(IndexNode, down) &&
              offsetof(HeadIndexNode, right) == offsetof(IndexNode, right));

// The sentinel and the first head are kernel data, so that the index answers
// and accepts segments before the heap exists.
constinit CodeSegment sentinel{};
// The sentinel is only ever a starting point: searches compare the node to the right, never the
// head's own segment, so its zero start takes no part in the ordering.
constinit HeadIndexNode firstHead{&sentinel, nullptr, nullptr, 1};
constinit HeadIndexNode* head = &firstHead;
// The generator must never hold 0, since shifts and exclusive-ors would then give 0 for ever.
constinit uint32_t randomState = 0x100;
constinit bool nodesAvailable = false;

// Pairs with the release store in publish, so whoever sees a link also sees the fields of what it
// points to.
template <typename T>
T* loadAcquire(T* const& slot) noexcept {
  return __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
}

// Publishes a link; on a multiprocessor a full fence follows.
template <typename T>
void publish(T*& slot, T* value) noexcept {
  __atomic_store_n(&slot, value, __ATOMIC_RELEASE);
  common::AtomicOps::fence();
}

IndexNode* asNode(HeadIndexNode* h) noexcept {
  return reinterpret_cast<IndexNode*>(h);
}

using Allocate = void* (*)(uint64_t) noexcept;

void* allocateNode(Allocate allocate, uint64_t size, const char* what) noexcept {
  void* memory = allocate(size);
  if (memory == nullptr) QKRN_OUT_OF_MEMORY("%s", what);
  return memory;
}

// The segment of the last index node (or head) before `segment`, searching
// from the top level down.
CodeSegment* findPredecessor(const CodeSegment* segment) noexcept {
  IndexNode* q = asNode(loadAcquire(head));
  for (;;) {
    IndexNode* r = loadAcquire(q->right);
    while (r != nullptr && CodeSegmentIndex::compare(r->segment, segment) < 0) {
      q = r;
      r = loadAcquire(q->right);
    }
    // Many segments have no index node, so this one may lie several places before the true
    // predecessor. insertWith covers the rest along the base chain.
    if (q->down == nullptr) return q->segment;
    q = q->down;
  }
}

// Links the tower nodes[0..levels) (nodes[i] at level i + 1) at every level
// up to `levels`, from the top of the index down.
void linkNodes(IndexNode** tower, uint32_t levels, const CodeSegment* segment) noexcept {
  HeadIndexNode* h = loadAcquire(head);
  IndexNode* q = asNode(h);
  for (uint32_t level = h->level; level >= 1; --level) {
    IndexNode* r = loadAcquire(q->right);
    while (r != nullptr && CodeSegmentIndex::compare(r->segment, segment) < 0) {
      q = r;
      r = loadAcquire(q->right);
    }
    if (level <= levels) {
      IndexNode* node = tower[level - 1];
      // The node gets its own right link first; in the other order a reader arriving through q
      // would lose the rest of the level. A reader that goes down into a tower node not yet linked
      // finds a null right, continues down and still reaches the base chain.
      publish(node->right, r);
      publish(q->right, node);
    }
    if (level == 1) break;
    q = q->down;
  }
}

void addLevels(CodeSegment* segment, uint32_t level, Allocate allocate) noexcept {
  HeadIndexNode* oldHead = head;
  const uint32_t headLevel = oldHead->level;
  const bool grows = level > headLevel;
  // The index grows by at most one level per insertion. With 2 levels and a drawn level of 5, the
  // tower gets 3 nodes, the new head points straight at the top one, and linkNodes links the lower
  // two.
  if (grows) level = headLevel + 1;
  IndexNode* tower[32];
  IndexNode* below = nullptr;
  for (uint32_t i = 0; i < level; ++i) {
    auto* node = static_cast<IndexNode*>(allocateNode(
        allocate, sizeof(IndexNode), "Not enough memory to allocated code segment index node"));
    node->segment = segment;
    node->down = below;
    node->right = nullptr;
    tower[i] = below = node;
  }
  if (grows) {
    auto* newHead = static_cast<HeadIndexNode*>(
        allocateNode(allocate, sizeof(HeadIndexNode),
                     "Not enough memory to allocated code segment head index node"));
    newHead->segment = &sentinel;
    newHead->down = asNode(oldHead);
    newHead->right = tower[level - 1];
    newHead->level = level;
    // The old head stays reachable as the new head's down link, so a search that began there is
    // not disturbed.
    publish(head, newHead);
  }
  linkNodes(tower, grows ? headLevel : level, segment);
}

void insertWith(CodeSegment* segment, Allocate allocate) noexcept {
  CodeSegment* predecessor = findPredecessor(segment);
  CodeSegment* successor = predecessor->next;
  while (successor != nullptr && CodeSegmentIndex::compare(successor, segment) < 0) {
    predecessor = successor;
    successor = successor->next;
  }
  // Entering a record twice would link it to itself and send every later
  // search round in a circle.
  if (predecessor == segment || successor == segment) {
    QKRN_RUNTIME_ERROR("Code segment [%p, %p) registered twice",
                       reinterpret_cast<void*>(segment->start),
                       reinterpret_cast<void*>(segment->end()));
  }
  publish(segment->next, successor);
  publish(predecessor->next, segment);
  // The segment can already be found here; index nodes only shorten the search.
  if (!nodesAvailable) return;
  const uint32_t level = CodeSegmentIndex::randomLevel();
  if (level > 0) addLevels(segment, level, allocate);
}

}  // namespace

void CodeSegmentIndex::init() noexcept {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t millis =
      static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  // Setting a fixed bit keeps the seed nonzero whatever the clock says, even if reading it failed.
  randomState = static_cast<uint32_t>(millis) | 0x100;
  nodesAvailable = true;
}

// A xorshift step, then the level is read from the low bits. Bits 0 and 15 must both be clear, so
// about one segment in four gets a tower, and the level is 1 plus the run of ones from bit 1
// upward: low bits 0110 give 3. As bit 15 is clear, the run ends there and the level is at most
// 15, which fits the 32-slot tower in addLevels.
uint32_t CodeSegmentIndex::randomLevel() noexcept {
  uint32_t x = randomState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  randomState = x;
  if ((x & 0x8001) != 0) return 0;
  uint32_t level = 1;
  while (((x >>= 1) & 1) != 0) ++level;
  return level;
}

int CodeSegmentIndex::compare(const CodeSegment* a, const CodeSegment* b) noexcept {
  if (a == b) return 0;
  if (a->start < b->start) return -1;
  if (a->start > b->start) return 1;
  QKRN_RUNTIME_ERROR("Incomparable nodes: [%p, %p) and [%p, %p)", reinterpret_cast<void*>(a->start),
                     reinterpret_cast<void*>(a->end()), reinterpret_cast<void*>(b->start),
                     reinterpret_cast<void*>(b->end()));
}

// Take segments [100, 140), [200, 260) and [300, 320), with an index node on the second only.
// Address 220 is answered from the index. Address 310 passes that node, drops to the base chain
// and is found in the third segment. Address 270 goes the same way, but the chain walk stops at
// start 300 and gives null.
CodeSegment* CodeSegmentIndex::find(uint64_t address) noexcept {
  IndexNode* q = asNode(loadAcquire(head));
  IndexNode* r = loadAcquire(q->right);
  const CodeSegment* last = nullptr;
  for (;;) {
    if (r != nullptr && r->segment != last) {
      CodeSegment* s = r->segment;
      if (address >= s->end()) {
        q = r;
        r = loadAcquire(q->right);
        continue;
      }
      if (address >= s->start) return s;
      // Remembering the segment that proved too high saves testing it again when the same tower
      // shows up one level down.
      last = s;
    }
    if (q->down == nullptr) break;
    q = q->down;
    r = loadAcquire(q->right);
  }
  for (CodeSegment* s = loadAcquire(q->segment->next); s != nullptr && s->start <= address;
       s = loadAcquire(s->next)) {
    if (s->contains(address)) return s;
  }
  return nullptr;
}

void CodeSegmentIndex::insert(CodeSegment* segment) noexcept {
  insertWith(segment, &memory::HCA::allocate);
}

void CodeSegmentIndex::insert_gc_aware(CodeSegment* segment) noexcept {
  insertWith(segment, &memory::HCA::allocate_gc_aware);
}

uint32_t CodeSegmentIndex::levels() noexcept {
  return loadAcquire(head)->level;
}

CodeSegment* CodeSegmentIndex::first() noexcept {
  return loadAcquire(sentinel.next);
}

}  // namespace qkrn::excepts
