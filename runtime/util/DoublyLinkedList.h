// A doubly linked list of caller-owned nodes {previous, next}.
#pragma once

namespace qkrn::util {

struct DoublyLinkedList {
  struct Node {
    Node* previous;
    Node* next;
  };

  Node* head = nullptr;

  void insertAtHead(Node* node) noexcept {
    node->previous = nullptr;
    node->next = head;
    if (head != nullptr) head->previous = node;
    head = node;
  }
  // Unlinks the node and clears its links.
  void remove(Node* node) noexcept {
    if (node->previous != nullptr) {
      node->previous->next = node->next;
    } else {
      head = node->next;
    }
    if (node->next != nullptr) node->next->previous = node->previous;
    node->previous = nullptr;
    node->next = nullptr;
  }
};

}  // namespace qkrn::util
