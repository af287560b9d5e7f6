// A stack of caller-owned nodes that carry their link as their first word.
#pragma once

namespace qkrn::util {

struct IntrusiveStack {
  struct Link {
    Link* next;
  };

  Link* top = nullptr;

  void push(void* node) noexcept {
    auto* link = static_cast<Link*>(node);
    link->next = top;
    top = link;
  }
  // The most recently pushed node, or null when the stack is empty.
  void* pop() noexcept {
    Link* link = top;
    if (link != nullptr) top = link->next;
    return link;
  }
  bool isEmpty() const noexcept { return top == nullptr; }
};

}  // namespace qkrn::util
