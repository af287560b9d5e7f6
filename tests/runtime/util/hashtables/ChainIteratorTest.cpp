/*
 * Walks singly linked chains with an iterator that can unlink the node it has just returned. It is
 * given the address of the head pointer, so removing the first node updates the caller's head. The
 * nodes stay with the caller.
 */
#include "runtime/util/ChainIterator.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/util/CStringHashtable.h"

namespace {

using qkrn::util::ChainIterator;
using Entry = qkrn::util::CStringHashtableEntry;

std::vector<int> hashes(Entry* head) {
  std::vector<int> out;
  for (Entry* e = head; e != nullptr; e = e->next) out.push_back(e->hash);
  return out;
}

// Walks a chain of five entries and removes the ones the case names.
TEST(ChainIterator, RemovesAnyNodesDuringOneWalk) {
  struct Case {
    std::vector<int> remove;
    std::vector<int> left;
  } cases[] = {
      {{}, {0, 1, 2, 3, 4}}, {{0}, {1, 2, 3, 4}}, {{2}, {0, 1, 3, 4}}, {{4}, {0, 1, 2, 3}},
      {{0, 1}, {2, 3, 4}},   {{3, 4}, {0, 1, 2}}, {{0, 2, 4}, {1, 3}}, {{0, 1, 2, 3, 4}, {}},
  };
  for (const Case& c : cases) {
    Entry entries[5];
    // Links the five entries in order, with the hash as a label.
    for (int i = 0; i < 5; ++i) entries[i] = {nullptr, i, i < 4 ? &entries[i + 1] : nullptr};
    Entry* head = &entries[0];
    ChainIterator<Entry> it;
    it.init(&head);
    std::vector<int> visited;
    while (it.hasNext()) {
      Entry* e = it.advance();
      visited.push_back(e->hash);
      for (int r : c.remove) {
        // Runs after advance() has returned the node. The visited list shows that no removal makes
        // the walk skip or repeat a node.
        if (r == e->hash) it.removeCurrent();
      }
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(hashes(head), c.left);
  }
}

TEST(ChainIterator, EmptyChainHasNothing) {
  Entry* head = nullptr;
  ChainIterator<Entry> it;
  it.init(&head);
  EXPECT_FALSE(it.hasNext());
  EXPECT_EQ(it.advance(), nullptr);
}

}  // namespace
