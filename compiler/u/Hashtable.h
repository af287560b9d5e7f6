// The compiler's general hash table. Buckets are chains; a key's bucket is
// (hash AND 0x7FFFFFFF) modulo the capacity; a new entry goes to the head of
// its chain; growing makes 2n+1 buckets and moves the old chains in bucket
// order, each from its head. The order of iteration (and so of anything that
// walks a table) follows from these rules.
//
// Keys answer hash and equality through KeyTraits; a null key is never stored.
// Values are answered by value; a default-constructed value stands for none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/fe/Name.h"
#include "compiler/fe/RequestArena.h"
#include "compiler/u/CompilerError.h"

namespace qjit::u {

template <class K>
struct KeyTraits {
  static int32_t hash(const K& key) { return key->hashCode(); }
  // Identity is tried first, so equals is called only for two distinct objects.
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
  // No integer is set aside as null, so 0 can be stored like other keys.
  static bool isNull(const IntKey&) { return false; }
};

struct IntCell {
  static IntKey newCell(int32_t value) { return IntKey{value}; }
};

// Entries live in blocks that the table owns and are linked either into a bucket chain or into the
// free list, so growing relinks them without moving them. Each entry keeps its key's hash, which
// lookups compare before calling equals. A stored key's hash and equality must not change, because
// rehash asks the key for its hash again.
template <class K, class V, class Traits = KeyTraits<K>>
class HashtableData {
 public:
  struct Entry {
    int32_t hash;
    K key;
    V value;
    Entry* next;
  };

  class Iterator;

  explicit HashtableData(int32_t capacity = 11, float loadFactor = 0.75f) {
    init(capacity, loadFactor);
  }
  // Buckets hold raw pointers into this table's own blocks, so a copy would point into memory it
  // does not own.
  HashtableData(const HashtableData&) = delete;
  HashtableData& operator=(const HashtableData&) = delete;

  void init(int32_t capacity, float loadFactor) {
    Assert::check(capacity > 0 && loadFactor > 0.0f, "src/u/Hashtable", 73);
    buckets_.assign(static_cast<size_t>(capacity), nullptr);
    // The product is cut to a whole number: 11 buckets at 0.75 give 8.25, hence 8, and the ninth
    // new key makes the table grow.
    threshold_ = static_cast<int32_t>(static_cast<float>(capacity) * loadFactor);
    loadFactor_ = loadFactor;
    count_ = 0;
    modCount_ = 0;
  }

  // Dropping the sign bit keeps the index from being negative: hash -1 becomes 2147483647, which
  // modulo 11 is bucket 1.
  int32_t bucketIndex(int32_t hash) const {
    return static_cast<int32_t>((static_cast<uint32_t>(hash) & 0x7FFFFFFFu) %
                                static_cast<uint32_t>(buckets_.size()));
  }

  // An absent key and a key stored with a default value give the same answer; contains tells them
  // apart.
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

  // Returns the value replaced, or a default one for a new key. A null key is ignored without an
  // error. Replacing a value leaves modCount_ alone, so it may be done during an iteration, while
  // adding a key may not.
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
    // Growth happens before the new entry is linked, and only for a new key. The bucket index is
    // worked out afterwards because rehash changes the number of buckets.
    if (count_ == threshold_) rehash();
    size_t index = static_cast<size_t>(bucketIndex(h));
    Entry* e = newEntry();
    e->hash = h;
    e->key = key;
    e->value = value;
    e->next = buckets_[index];
    buckets_[index] = e;
    ++count_;
    return V{};
  }

  V remove(const K& key) {
    if (Traits::isNull(key)) return V{};
    int32_t h = Traits::hash(key);
    // link is the address of the pointer that leads to e, either the bucket's head or the previous
    // entry's next, so unlinking needs no special case for the head.
    Entry** link = &buckets_[static_cast<size_t>(bucketIndex(h))];
    for (Entry* e = *link; e != nullptr; link = &e->next, e = e->next) {
      if (e->hash == h && Traits::equals(e->key, key)) {
        *link = e->next;
        ++modCount_;
        --count_;
        // Copied out first, since freeEntry resets the entry's value.
        V old = e->value;
        freeEntry(e);
        return old;
      }
    }
    return V{};
  }

  // Spreads the same entries over a larger bucket array, for example from 11 buckets to 23 with a
  // threshold of 17. No entry is allocated or freed and count_ stays the same.
  void rehash() {
    std::vector<Entry*> old;
    old.swap(buckets_);
    int64_t capacity = 2 * static_cast<int64_t>(old.size()) + 1;
    if (capacity > INT32_MAX) throw std::bad_alloc();
    buckets_.assign(static_cast<size_t>(capacity), nullptr);
    ++modCount_;
    threshold_ = static_cast<int32_t>(static_cast<float>(capacity) * loadFactor_);
    for (Entry* chain : old) {
      while (chain != nullptr) {
        // Saved before chain->next is overwritten. Pushing at the head reverses entries that meet
        // again: integer keys 254 then 1 in bucket 1 of 11 become 1 then 254 in bucket 1 of 23.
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
  Entry* bucketHead(int32_t i) const { return buckets_[static_cast<size_t>(i)]; }

  Iterator newIterator(bool keys) const { return Iterator(this, keys); }

  // Walks the buckets upwards and each chain from its head. It records modCount_ when made, and
  // both hasNext and next assert that it is unchanged, so adding or removing a key makes the
  // iterator unusable. The table must outlive it.
  class Iterator {
   public:
    struct Result {
      K key{};
      V value{};
    };

    Iterator(const HashtableData* table, bool keys)
        : table_(table), expectedModCount_(table->modCount_), keys_(keys) {}

    bool hasNext() {
      Assert::checkCode(table_->modCount_ == expectedModCount_, 911, "src/u/Hashtable", 409);
      if (current_ != nullptr) return true;
      return advance();
    }

    // The next key (keys flag) or value; none when the table is exhausted.
    Result next() {
      Assert::checkCode(table_->modCount_ == expectedModCount_, 911, "src/u/Hashtable", 431);
      Entry* e = current_;
      if (e == nullptr && advance()) e = current_;
      // The end is reported by a default Result, which for integer keys reads as key 0, so callers
      // that can meet such a key or value need hasNext.
      if (e == nullptr) return Result{};
      // This may become null at the end of a chain; the next call then moves on to a later bucket.
      current_ = e->next;
      return keys_ ? Result{e->key, {}} : Result{{}, e->value};
    }

   private:
    bool advance() {
      int32_t n = table_->capacity();
      while (index_ < n) {
        // index_ already names the following bucket once a head is found, so a later advance does
        // not visit the same chain twice.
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
  Entry* newEntry() {
    if (free_ == nullptr) {
      // Blocks double in size: 16 entries, then 32, then 64. They are released only with the
      // table, and removed entries are reused before another block is made.
      size_t n = blocks_.empty() ? 16 : 2 * blockSize_;
      blockSize_ = n;
      blocks_.push_back(std::make_unique<Entry[]>(n));
      Entry* block = blocks_.back().get();
      for (size_t i = 0; i < n; ++i) {
        block[i].next = free_;
        free_ = &block[i];
      }
    }
    Entry* e = free_;
    free_ = e->next;
    return e;
  }
  void freeEntry(Entry* e) {
    // Resetting the key and value keeps an unused entry from holding on to what it stored.
    e->key = K{};
    e->value = V{};
    e->next = free_;
    free_ = e;
  }

  std::vector<Entry*> buckets_;
  int32_t count_ = 0;
  int32_t threshold_ = 0;
  float loadFactor_ = 0.75f;
  int32_t modCount_ = 0;
  std::vector<std::unique_ptr<Entry[]>> blocks_;
  size_t blockSize_ = 0;
  Entry* free_ = nullptr;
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
  // The capacity counts buckets, not entries: a table made with 100 grows when the 76th key is
  // added.
  template <class K, class V>
  static HashtableData<K, V>* newTableSized(int32_t capacity) {
    return fe::RequestArena::current().make<HashtableData<K, V>>(capacity, 0.75f);
  }
};

}  // namespace qjit::u
