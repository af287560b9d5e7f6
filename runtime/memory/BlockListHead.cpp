/*
 * Links and unlinks block pages in circular lists where the head is itself a member, so no
 * operation has to test for an empty list or an end.
 */
#include "runtime/memory/BlockListHead.h"

namespace qkrn::memory {

BlockListHead* BlockListHead::init(BlockListHead* head) noexcept {
  head->kind = DUMMY;
  head->flags = 0;
  head->owner = 0;
  head->next = head;
  head->prev = head;
  return head;
}

void BlockListHead::append(BlockListHead* head, BlockListMember* block) noexcept {
  block->owner = reinterpret_cast<uint64_t>(head);
  block->next = head;
  block->prev = head->prev;
  head->prev->next = block;
  head->prev = block;
}

void BlockListHead::remove(BlockListHead*, BlockListMember* block) noexcept {
  // The block must be on a list: its neighbours are written through its own links, which are null
  // once it is removed.
  block->next->prev = block->prev;
  block->prev->next = block->next;
  block->owner = 0;
  block->next = nullptr;
  block->prev = nullptr;
}

BlockListMember* GRefStorage::initBlockHeader(void* block) noexcept {
  auto* b = static_cast<BlockListMember*>(block);
  b->kind = WEAK_GREF;
  b->flags = BLOCK_FLAGS;
  b->owner = 0;
  b->next = nullptr;
  b->prev = nullptr;
  return b;
}

}  // namespace qkrn::memory
