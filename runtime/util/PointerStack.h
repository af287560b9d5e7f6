// A stack of pointers whose 16-byte nodes {value, next} come from the runtime
// allocator.
#pragma once

#include <cstddef>

namespace qkrn::util {

struct PointerStack {
  struct Node {
    void* value;
    Node* next;
  };

  Node* top = nullptr;

  // False, with nothing pushed, when the node cannot be allocated.
  bool push(void* value) noexcept;
  // The most recently pushed value (its node released), or null when the
  // stack is empty.
  void* pop() noexcept;
  bool isEmpty() const noexcept { return top == nullptr; }
};

static_assert(sizeof(PointerStack::Node) == 16);

}  // namespace qkrn::util
