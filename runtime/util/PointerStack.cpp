/*
 * Pushes and pops pointers on a linked stack with one allocator node per entry; the values pointed
 * to are neither read nor released.
 */
#include "runtime/util/PointerStack.h"

#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::util {

bool PointerStack::push(void* value) noexcept {
  auto* node = static_cast<Node*>(
      memory::rtalloc::RuntimeAllocator::checkedMallocTable()->allocate(sizeof(Node)));
  if (node == nullptr) return false;
  node->value = value;
  node->next = top;
  top = node;
  return true;
}

void* PointerStack::pop() noexcept {
  Node* node = top;
  // A pushed null also pops as null, so only isEmpty tells the two cases apart.
  if (node == nullptr) return nullptr;
  top = node->next;
  void* value = node->value;
  memory::rtalloc::RuntimeAllocator::checkedMallocTable()->release(node);
  return value;
}

}  // namespace qkrn::util
