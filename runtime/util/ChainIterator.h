// Walks a singly linked chain of nodes that link through their `next` field
// (the buckets of the kernel's hash tables) and can unlink the node it
// stands on.
#pragma once

namespace qkrn::util {

template <typename Node>
struct ChainIterator {
  Node** head;  // the chain's head link
  Node* current;
  Node* previous;
  Node* next;

  void init(Node** headLink) noexcept {
    head = headLink;
    current = nullptr;
    previous = nullptr;
    next = *headLink;
  }

  bool hasNext() const noexcept { return next != nullptr; }

  // Steps onto the next node; gives it (null at the end).
  Node* advance() noexcept {
    if (current != nullptr) previous = current;
    current = next;
    next = current != nullptr ? current->next : nullptr;
    return current;
  }

  // Unlinks the current node from the head link or from the previous node
  // and clears current; the walk goes on with the node after it.
  void removeCurrent() noexcept {
    if (previous == nullptr) {
      *head = next;
    } else {
      previous->next = next;
    }
    current = nullptr;
  }
};

}  // namespace qkrn::util
