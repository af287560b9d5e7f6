/*
 * Serves allocations for one request at a time by advancing a cursor through a chain of malloc'd
 * chunks. A request starts with begin, which gives it a fresh generation number, and ends with
 * release, which runs the registered destructors and frees every chunk together. Blocks are not
 * given back singly, and allocating while no request is open throws.
 */
#include "compiler/fe/RequestArena.h"

#include <cstdlib>
#include <cstring>

#include "compiler/u/CompilerError.h"

namespace qjit::fe {

namespace {

constexpr size_t kChunkSize = 64 * 1024;
uint32_t gLastGeneration = 0;

}  // namespace

uint32_t gLiveRequestGeneration = 0;

struct RequestArena::Chunk {
  Chunk* next;
  size_t size;
  // The payload follows.
};

struct RequestArena::Destructor {
  Destructor* next;
  void* object;
  void (*destroy)(void*);
};

RequestArena& RequestArena::current() noexcept {
  static RequestArena arena;
  return arena;
}

void RequestArena::begin() {
  if (active_) throw u::InternalError("request arena already in use");
  // Generation 0 is reserved for process-lived names.
  if (++gLastGeneration == 0) ++gLastGeneration;
  generation_ = gLastGeneration;
  gLiveRequestGeneration = generation_;
  active_ = true;
}

void RequestArena::release() noexcept {
  // Runs the newest registration first, and before the chunks go, since the Destructor records
  // themselves lie in them.
  for (Destructor* d = destructors_; d != nullptr; d = d->next) d->destroy(d->object);
  destructors_ = nullptr;
  Chunk* chunk = chunks_;
  while (chunk != nullptr) {
    Chunk* next = chunk->next;
    std::free(chunk);
    chunk = next;
  }
  chunks_ = nullptr;
  cursor_ = limit_ = nullptr;
  bytesInUse_ = 0;
  if (active_ && gLiveRequestGeneration == generation_) gLiveRequestGeneration = 0;
  active_ = false;
}

void* RequestArena::allocate(size_t size, size_t alignment) {
  if (!active_) throw u::InternalError("no request is open");
  if (size == 0) size = 1;
  // Rounds the cursor up to the alignment, which must be a power of two: 0x1003 with alignment 8
  // becomes 0x1008.
  uintptr_t at = (reinterpret_cast<uintptr_t>(cursor_) + alignment - 1) & ~(alignment - 1);
  if (cursor_ == nullptr || at + size > reinterpret_cast<uintptr_t>(limit_)) {
    // The added alignment leaves room for the rounding below. A request of 70000 bytes aligned to
    // 8 gets a 70008-byte payload, a small one the usual 65536. The unused tail of the previous
    // chunk is abandoned.
    size_t payload = size + alignment > kChunkSize ? size + alignment : kChunkSize;
    size_t header =
        (sizeof(Chunk) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    auto* chunk = static_cast<Chunk*>(std::malloc(header + payload));
    if (chunk == nullptr) throw std::bad_alloc();
    chunk->next = chunks_;
    chunk->size = payload;
    chunks_ = chunk;
    cursor_ = reinterpret_cast<uint8_t*>(chunk) + header;
    limit_ = cursor_ + payload;
    at = (reinterpret_cast<uintptr_t>(cursor_) + alignment - 1) & ~(alignment - 1);
  }
  cursor_ = reinterpret_cast<uint8_t*>(at + size);
  bytesInUse_ += size;
  return reinterpret_cast<void*>(at);
}

uint8_t* RequestArena::copyBytes(const uint8_t* bytes, size_t length) {
  auto* copy = static_cast<uint8_t*>(allocate(length, 1));
  if (length != 0) std::memcpy(copy, bytes, length);
  return copy;
}

void RequestArena::registerDestructor(void* object, void (*destroy)(void*)) {
  auto* d = static_cast<Destructor*>(allocate(sizeof(Destructor), alignof(Destructor)));
  d->next = destructors_;
  d->object = object;
  d->destroy = destroy;
  destructors_ = d;
}

}  // namespace qjit::fe
