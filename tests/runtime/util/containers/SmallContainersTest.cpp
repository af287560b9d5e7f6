/*
 * Exercises four small containers independently of one another: a holder of a copied string, a
 * stack linked through its nodes, a stack of pointers, and a doubly linked list. The intrusive
 * stack and the linked list use nodes owned by the test, which must outlive their stay in the
 * container.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/util/DoublyLinkedList.h"
#include "runtime/util/IntrusiveStack.h"
#include "runtime/util/OwnedString.h"
#include "runtime/util/PointerStack.h"

namespace {

using qkrn::util::DoublyLinkedList;
using qkrn::util::IntrusiveStack;
using qkrn::util::OwnedString;
using qkrn::util::PointerStack;

TEST(OwnedString, SetReplacesTheCopyAndNullEmptiesIt) {
  char text[] = "first";
  OwnedString* holder = OwnedString::create(text);
  ASSERT_NE(holder, nullptr);
  text[0] = 'X';
  EXPECT_STREQ(holder->text, "first");  // a copy, not the caller's text
  EXPECT_TRUE(holder->set("second"));
  EXPECT_STREQ(holder->text, "second");
  EXPECT_TRUE(holder->set(nullptr));
  EXPECT_EQ(holder->text, nullptr);
  EXPECT_TRUE(holder->set(""));
  EXPECT_STREQ(holder->text, "");
  OwnedString::destroy(holder);

  OwnedString* empty = OwnedString::create(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text, nullptr);
  OwnedString::destroy(empty);
}

TEST(IntrusiveStack, PopsInReverseOrderThroughTheFirstWord) {
  // The link must stay the first member, because push() writes it through the node's address
  // without knowing the type.
  struct Node {
    void* link;
    int value;
  } nodes[3] = {{nullptr, 1}, {nullptr, 2}, {nullptr, 3}};
  IntrusiveStack stack;
  EXPECT_EQ(stack.pop(), nullptr);
  for (Node& n : nodes) stack.push(&n);
  EXPECT_EQ(nodes[1].link, &nodes[0]);  // the link is the node's first word
  for (int expected : {3, 2, 1}) EXPECT_EQ(static_cast<Node*>(stack.pop())->value, expected);
  EXPECT_TRUE(stack.isEmpty());
}

TEST(PointerStack, PushesAndPopsValues) {
  PointerStack stack;
  // The values stay unset, since only their addresses are pushed and compared.
  int values[4];
  for (int& v : values) ASSERT_TRUE(stack.push(&v));
  for (int i = 3; i >= 0; --i) EXPECT_EQ(stack.pop(), &values[i]);
  EXPECT_EQ(stack.pop(), nullptr);
  EXPECT_TRUE(stack.isEmpty());
}

TEST(DoublyLinkedList, RemoveUnlinksAnyNodeAndClearsItsLinks) {
  // Removes the tail, the middle and the head in turn, each from a new list, because each case
  // changes different neighbours.
  for (int removed = 0; removed < 3; ++removed) {
    DoublyLinkedList list;
    DoublyLinkedList::Node nodes[3];
    for (auto& n : nodes) list.insertAtHead(&n);  // list: 2, 1, 0
    list.remove(&nodes[removed]);
    EXPECT_EQ(nodes[removed].previous, nullptr);
    EXPECT_EQ(nodes[removed].next, nullptr);
    std::vector<DoublyLinkedList::Node*> forward;
    DoublyLinkedList::Node* last = nullptr;
    for (auto* n = list.head; n != nullptr; n = n->next) {
      // Checks the backward link against the node just visited, so one forward walk covers both
      // directions.
      EXPECT_EQ(n->previous, last);
      forward.push_back(n);
      last = n;
    }
    std::vector<DoublyLinkedList::Node*> expected;
    for (int i = 2; i >= 0; --i) {
      if (i != removed) expected.push_back(&nodes[i]);
    }
    EXPECT_EQ(forward, expected) << removed;
  }
}

}  // namespace
