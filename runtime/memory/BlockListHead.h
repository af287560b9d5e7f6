// Circular lists of 16 KB block pages. A head is laid out like the first 32
// bytes of a block header (kind, flags, owner, next, prev), so a head and its
// member blocks link alike. An empty list points at its own head both ways.
// Lists have no lock of their own: their owners change them under the heap
// lock or with the world stopped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qkrn::memory {

// The first 32 bytes of a member block page.
struct BlockListMember {
  uint32_t kind;
  uint32_t flags;
  uint64_t owner;  // the head of the list the block is on, 0 when on none
  BlockListMember* next;
  BlockListMember* prev;
};
static_assert(sizeof(BlockListMember) == 32);
static_assert(offsetof(BlockListMember, next) == 16);

struct BlockListHead : BlockListMember {
  static constexpr uint32_t DUMMY = 0xb10c11c1u;

  static BlockListHead* init(BlockListHead* head) noexcept;
  static bool isEmpty(const BlockListHead* head) noexcept { return head->prev == head; }
  static void append(BlockListHead* head, BlockListMember* block) noexcept;
  // The last member, or the head itself when the list is empty.
  static BlockListMember* last(BlockListHead* head) noexcept { return head->prev; }
  static void remove(BlockListHead* head, BlockListMember* block) noexcept;
};
static_assert(sizeof(BlockListHead) == 32);

// The header the weak global-reference storage writes on its blocks.
struct GRefStorage {
  static constexpr uint32_t WEAK_GREF = 0x3ea869efu;
  static constexpr uint32_t BLOCK_FLAGS = 0x20;
  static BlockListMember* initBlockHeader(void* block) noexcept;
};

// Walks a list from its last block to its first; the block just visited may
// be unlinked without disturbing the walk.
struct GRefBlockCursor {
  BlockListHead* list;
  BlockListMember* position;

  static GRefBlockCursor* init(GRefBlockCursor* cursor, BlockListHead* head) noexcept {
    cursor->list = head;
    cursor->position = head->prev;
    return cursor;
  }
  static bool hasNext(const GRefBlockCursor* cursor) noexcept {
    return cursor->position != cursor->list;
  }
  static void advance(GRefBlockCursor* cursor) noexcept {
    cursor->position = cursor->position->prev;
  }
  // The block the last advance stepped over.
  static BlockListMember* current(const GRefBlockCursor* cursor) noexcept {
    return cursor->position->next;
  }
  static void removeCurrent(GRefBlockCursor* cursor) noexcept {
    BlockListHead::remove(cursor->list, current(cursor));
  }
};

}  // namespace qkrn::memory
