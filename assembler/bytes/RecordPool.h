// Storage for a segment's labels, fixups and short jumps: records are made in
// place in chunks and keep their addresses until the pool is cleared or
// destroyed. Clearing destroys the records but keeps the chunks, so a segment
// that is reset for the next piece of code allocates nothing for records it
// already had room for.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace qkrn::assembler::bytes {

template <typename T>
class RecordPool {
 public:
  RecordPool() = default;
  ~RecordPool() { clear(); }
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    const size_t chunk = used_ / kChunkRecords;
    if (chunk == chunks_.size()) chunks_.push_back(std::make_unique<Slot[]>(kChunkRecords));
    T* record = ::new (static_cast<void*>(chunks_[chunk][used_ % kChunkRecords].bytes))
        T(std::forward<Args>(args)...);
    ++used_;
    return *record;
  }

  size_t size() const { return used_; }

  // Destroys every record, last made first; the chunks stay for reuse.
  void clear() {
    while (used_ > 0) {
      --used_;
      std::launder(
          reinterpret_cast<T*>(chunks_[used_ / kChunkRecords][used_ % kChunkRecords].bytes))
          ->~T();
    }
  }

 private:
  static constexpr size_t kChunkRecords = 16;
  struct Slot {
    alignas(T) std::byte bytes[sizeof(T)];
  };
  std::vector<std::unique_ptr<Slot[]>> chunks_;
  size_t used_ = 0;
};

}  // namespace qkrn::assembler::bytes
