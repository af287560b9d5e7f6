// A set of objects compared by their own equality and hash (AttrTable),
// kept in the compiler's hash table with one marker value, and the module
// that makes such sets (AttrCache).
#pragma once

#include <cstdint>

#include "compiler/base/Hashtable.h"
#include "compiler/base/RequestArena.h"

namespace qjit::fe {

// The single value every element of a set maps to.
struct AttrMarker {
  static const void* marker() {
    static const int kMarker = 0;
    return &kMarker;
  }
};

template <class K, class Traits = u::KeyTraits<K>>
class AttrTable {
 public:
  explicit AttrTable(int32_t capacity) : table_(capacity, 0.75f) {}

  // True when the element was not in the set.
  bool add(const K& element) { return table_.put(element, AttrMarker::marker()) == nullptr; }
  // True when the element was in the set.
  bool remove(const K& element) { return table_.remove(element) == AttrMarker::marker(); }
  bool contains(const K& element) const {
    return !Traits::isNull(element) && table_.contains(element);
  }
  int32_t size() const { return table_.count(); }
  auto keys() const { return table_.newIterator(true); }
  // Same size and every element of other contained here.
  bool equals(const AttrTable* other) {
    if (other == this) return true;
    if (other == nullptr || other->size() != size()) return false;
    auto it = other->keys();
    while (it.hasNext()) {
      if (!contains(it.next().key)) return false;
    }
    return true;
  }

 private:
  u::HashtableData<K, const void*, Traits> table_;
};

struct AttrCache {
  // A set over a table of the default capacity 11.
  template <class K>
  static AttrTable<K>* newSet() {
    return RequestArena::current().make<AttrTable<K>>(11);
  }
  // A set over a table made for one element.
  template <class K>
  static AttrTable<K>* newSmallSet() {
    return RequestArena::current().make<AttrTable<K>>(1);
  }
};

}  // namespace qjit::fe
