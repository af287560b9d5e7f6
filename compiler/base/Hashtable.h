// The compiler's general hash table. Buckets are chains; a key's bucket is
// (hash AND 0x7FFFFFFF) modulo the capacity; a new entry goes to the head of
// its chain; growing makes 2n+1 buckets and moves the old chains in bucket
// order, each from its head. The order of iteration (and so of anything that
// walks a table) follows from these rules.
//
// Keys answer hash and equality through KeyTraits; a null key is never stored.
// Values are answered by value; a default-constructed value stands for none.
//
// The ordered variant (OrderedHashtableData) also links its entries in
// insertion order, and its iterators follow that list instead of the buckets.
//
// A table takes its entries from blocks it owns (8 entries first, each block
// twice the last up to 1,024): a removed entry goes to the table's free list
// for its next put, and the blocks go back to the heap with the table.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Name.h"
#include "compiler/base/RequestArena.h"

namespace qjit::u {

template <class K>
struct KeyTraits {
  static int32_t hash(const K& key) { return key->hashCode(); }
  static bool equals(const K& a, const K& b) { return a == b || a->equals(*b); }
  static bool isNull(const K& key) { return key == nullptr; }
};

template <>
struct KeyTraits<fe::Name> {
  static int32_t hash(const fe::Name& key) { return key.hashCode(); }
  static bool equals(const fe::Name& a, const fe::Name& b) { return a.equals(b); }
  static bool isNull(const fe::Name& key) { return key.isNone(); }
};

// A signed 32-bit key: hash is the value, equal to keys of the same value.
struct IntKey {
  int32_t value;
  bool operator==(const IntKey&) const = default;
};

template <>
struct KeyTraits<IntKey> {
  static int32_t hash(const IntKey& key) { return key.value; }
  static bool equals(const IntKey& a, const IntKey& b) { return a.value == b.value; }
  static bool isNull(const IntKey&) { return false; }
};

// The module of IntKey cells: its only state is its once flag.
struct IntCell {
  static void init() noexcept;
  static bool initialised() noexcept;
  static IntKey newCell(int32_t value) { return IntKey{value}; }
};

// The threshold of a capacity and load factor: their product converted to an
// integer toward zero, as Java converts (saturating, so that a huge product
// cannot overflow).
inline int32_t hashtableThreshold(int64_t capacity, float loadFactor) noexcept {
  float product = static_cast<float>(capacity) * loadFactor;
  if (!(product < 2147483648.0f)) return INT32_MAX;
  return static_cast<int32_t>(std::trunc(product));
}

// The insertion-order links of an entry of an ordered table; plain tables'
// entries have none.
template <class E, bool Ordered>
struct InsertionLinks {};
template <class E>
struct InsertionLinks<E, true> {
  E* after = nullptr;   // the next entry in insertion order
  E* before = nullptr;  // the previous one
};

template <class K, class V, class Traits = KeyTraits<K>, bool Ordered = false>
class HashtableData {
 public:
  struct Entry : InsertionLinks<Entry, Ordered> {
    int32_t hash;
    K key;
    V value;
    Entry* next;  // the next entry of the same bucket
  };

  class Iterator;

  explicit HashtableData(int32_t capacity = 11, float loadFactor = 0.75f) {
    init(capacity, loadFactor);
  }
  HashtableData(const HashtableData&) = delete;
  HashtableData& operator=(const HashtableData&) = delete;
  ~HashtableData() {
    destroyEntries();
    freeBlocks(nullptr);
  }

  // Empties the table and gives it a new capacity and load factor; the
  // newest entry block stays for the entries to come.
  void init(int32_t capacity, float loadFactor) {
    Assert::check(capacity > 0 && loadFactor > 0.0f, "src/u/Hashtable", 73);
    destroyEntries();
    freeBlocks(blocks_);
    if (blocks_ != nullptr) blocks_->used = 0;
    free_ = nullptr;
    buckets_.assign(static_cast<size_t>(capacity), nullptr);
    threshold_ = hashtableThreshold(capacity, loadFactor);
    loadFactor_ = loadFactor;
    count_ = 0;
    modCount_ = 0;
    first_ = nullptr;
    last_ = nullptr;
  }

  int32_t bucketIndex(int32_t hash) const {
    return static_cast<int32_t>((static_cast<uint32_t>(hash) & 0x7FFFFFFFu) %
                                static_cast<uint32_t>(buckets_.size()));
  }

  V get(const K& key) const {
    if (Traits::isNull(key)) return V{};
    int32_t h = Traits::hash(key);
    for (Entry* e = buckets_[static_cast<size_t>(bucketIndex(h))]; e != nullptr; e = e->next) {
      if (e->hash == h && Traits::equals(e->key, key)) return e->value;
    }
    return V{};
  }

  bool contains(const K& key) const {
    if (Traits::isNull(key)) return false;
    int32_t h = Traits::hash(key);
    for (Entry* e = buckets_[static_cast<size_t>(bucketIndex(h))]; e != nullptr; e = e->next) {
      if (e->hash == h && Traits::equals(e->key, key)) return true;
    }
    return false;
  }

  V put(const K& key, const V& value) {
    if (Traits::isNull(key)) return V{};
    int32_t h = Traits::hash(key);
    for (Entry* e = buckets_[static_cast<size_t>(bucketIndex(h))]; e != nullptr; e = e->next) {
      if (e->hash == h && Traits::equals(e->key, key)) {
        V old = e->value;
        e->value = value;
        return old;
      }
    }
    ++modCount_;
    if (count_ == threshold_) rehash();
    size_t index = static_cast<size_t>(bucketIndex(h));
    Entry* e = newEntry();
    e->hash = h;
    e->key = key;
    e->value = value;
    e->next = buckets_[index];
    buckets_[index] = e;
    if constexpr (Ordered) {
      e->after = nullptr;
      e->before = last_;
      (last_ != nullptr ? last_->after : first_) = e;
      last_ = e;
    }
    ++count_;
    return V{};
  }

  V remove(const K& key) {
    if (Traits::isNull(key)) return V{};
    int32_t h = Traits::hash(key);
    Entry** link = &buckets_[static_cast<size_t>(bucketIndex(h))];
    for (Entry* e = *link; e != nullptr; link = &e->next, e = e->next) {
      if (e->hash == h && Traits::equals(e->key, key)) {
        *link = e->next;
        if constexpr (Ordered) {
          (e->before != nullptr ? e->before->after : first_) = e->after;
          (e->after != nullptr ? e->after->before : last_) = e->before;
        }
        ++modCount_;
        --count_;
        V old = e->value;
        freeEntry(e);
        return old;
      }
    }
    return V{};
  }

  void rehash() {
    std::vector<Entry*> old;
    old.swap(buckets_);
    int64_t capacity = 2 * static_cast<int64_t>(old.size()) + 1;
    if (capacity > INT32_MAX) throw std::bad_alloc();
    buckets_.assign(static_cast<size_t>(capacity), nullptr);
    ++modCount_;
    threshold_ = hashtableThreshold(capacity, loadFactor_);
    for (Entry* chain : old) {
      while (chain != nullptr) {
        Entry* next = chain->next;
        size_t index = static_cast<size_t>(bucketIndex(Traits::hash(chain->key)));
        chain->next = buckets_[index];
        buckets_[index] = chain;
        chain = next;
      }
    }
  }

  int32_t count() const { return count_; }
  int32_t capacity() const { return static_cast<int32_t>(buckets_.size()); }
  int32_t threshold() const { return threshold_; }
  int32_t modCount() const { return modCount_; }
  float loadFactor() const { return loadFactor_; }
  Entry* bucketHead(int32_t i) const { return buckets_[static_cast<size_t>(i)]; }
  static constexpr bool isOrdered() { return Ordered; }

  Iterator newIterator(bool keys) const { return Iterator(this, keys); }

  class Iterator {
   public:
    struct Result {
      K key{};
      V value{};
    };

    // An ordered table's iterator starts at the first entry of its list.
    Iterator(const HashtableData* table, bool keys)
        : table_(table),
          current_(Ordered ? table->first_ : nullptr),
          expectedModCount_(table->modCount_),
          keys_(keys) {}

    bool hasNext() {
      Assert::checkCode(table_->modCount_ == expectedModCount_, 911, "src/u/Hashtable", 409);
      if (current_ != nullptr) return true;
      if constexpr (Ordered) return false;
      return advance();
    }

    // The next key (keys flag) or value; none when the table is exhausted.
    Result next() {
      Assert::checkCode(table_->modCount_ == expectedModCount_, 911, "src/u/Hashtable", 431);
      Entry* e = current_;
      if constexpr (Ordered) {
        if (e == nullptr) return Result{};
        current_ = e->after;
      } else {
        if (e == nullptr && advance()) e = current_;
        if (e == nullptr) return Result{};
        current_ = e->next;
      }
      return keys_ ? Result{e->key, {}} : Result{{}, e->value};
    }

   private:
    bool advance() {
      int32_t n = table_->capacity();
      while (index_ < n) {
        Entry* head = table_->buckets_[static_cast<size_t>(index_++)];
        if (head != nullptr) {
          current_ = head;
          return true;
        }
      }
      return false;
    }

    const HashtableData* table_;
    int32_t index_ = 0;
    Entry* current_ = nullptr;
    int32_t expectedModCount_;
    bool keys_;
  };

 private:
  // An entry's storage: a live entry, or a link of the free list.
  union Slot {
    Slot() {}
    ~Slot() {}
    Entry entry;
    Slot* nextFree;
  };

  // A block of entry storage; its slots follow the header.
  struct BlockHeader {
    BlockHeader* previous;  // the older block
    int32_t size;           // its slots
    int32_t used;           // slots handed out from it so far
    Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }
  };
  static_assert(sizeof(BlockHeader) % alignof(Slot) == 0 &&
                alignof(Slot) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  static constexpr int32_t kFirstBlockEntries = 8;
  static constexpr int32_t kLargestBlockEntries = 1024;

  Entry* newEntry() {
    Slot* slot = free_;
    if (slot != nullptr) {
      free_ = slot->nextFree;
    } else {
      if (blocks_ == nullptr || blocks_->used == blocks_->size) addBlock();
      slot = blocks_->slots() + blocks_->used++;
    }
    return new (&slot->entry) Entry();
  }

  void freeEntry(Entry* e) noexcept {
    e->~Entry();
    Slot* slot = reinterpret_cast<Slot*>(e);
    slot->nextFree = free_;
    free_ = slot;
  }

  void addBlock() {
    int32_t size =
        blocks_ == nullptr ? kFirstBlockEntries : std::min(2 * blocks_->size, kLargestBlockEntries);
    void* memory = ::operator new(sizeof(BlockHeader) + sizeof(Slot) * static_cast<size_t>(size));
    blocks_ = new (memory) BlockHeader{blocks_, size, 0};
  }

  // Frees every block older than `keep` (all of them for none).
  void freeBlocks(BlockHeader* keep) noexcept {
    BlockHeader* b = keep != nullptr ? keep->previous : blocks_;
    while (b != nullptr) {
      BlockHeader* previous = b->previous;
      ::operator delete(b);
      b = previous;
    }
    if (keep != nullptr) {
      keep->previous = nullptr;
    } else {
      blocks_ = nullptr;
    }
  }

  // Ends every entry's lifetime and empties the buckets.
  void destroyEntries() noexcept {
    for (Entry*& head : buckets_) {
      if constexpr (!std::is_trivially_destructible_v<Entry>) {
        for (Entry* e = head; e != nullptr;) {
          Entry* next = e->next;
          e->~Entry();
          e = next;
        }
      }
      head = nullptr;
    }
  }

  std::vector<Entry*> buckets_;
  int32_t count_ = 0;
  int32_t threshold_ = 0;
  float loadFactor_ = 0.75f;
  int32_t modCount_ = 0;
  Entry* first_ = nullptr;         // ordered tables: the oldest entry
  Entry* last_ = nullptr;          // ordered tables: the newest entry
  BlockHeader* blocks_ = nullptr;  // the newest block of entry storage
  Slot* free_ = nullptr;           // removed entries' storage
};

// The ordered table of the class-file reader: a hash table that also keeps its
// entries in insertion order (a removed entry leaves the order, a replaced
// value keeps its place), which is the order its iterators answer.
template <class K, class V, class Traits = KeyTraits<K>>
class OrderedHashtableData final : public HashtableData<K, V, Traits, true> {
 public:
  explicit OrderedHashtableData(int32_t capacity = 11, float loadFactor = 0.75f)
      : HashtableData<K, V, Traits, true>(capacity, loadFactor) {}
};

// The factories of the hash-table module; tables live in the request arena.
struct Hashtable {
  // Module initialisation: sets the once flag; the module keeps no state.
  static void init() noexcept;
  static bool initialised() noexcept;

  template <class K, class V>
  static HashtableData<K, V>* newTable() {
    return fe::RequestArena::current().make<HashtableData<K, V>>(11, 0.75f);
  }
  template <class K, class V>
  static HashtableData<K, V>* newTableSized(int32_t capacity) {
    return fe::RequestArena::current().make<HashtableData<K, V>>(capacity, 0.75f);
  }
  // An ordered table (capacity 11, load factor 0.75).
  template <class K, class V>
  static OrderedHashtableData<K, V>* newOrderedTable() {
    return fe::RequestArena::current().make<OrderedHashtableData<K, V>>(11, 0.75f);
  }
};

}  // namespace qjit::u
