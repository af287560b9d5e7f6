/*
 * Hands out memory for one request at a time by moving a cursor through chunks, and gives it all
 * back at once. begin opens the request under a new generation, allocate and copyBytes serve it,
 * and release runs the registered destructors, recycles or frees the chunks and sets the live
 * generation to 0. Names compare their own generation with the live one to notice that their
 * request has ended.
 */
#include "compiler/base/RequestArena.h"

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "compiler/base/CompilerError.h"

namespace qjit::fe {

namespace {

constexpr size_t kChunkSize = 64 * 1024;
// Standard chunks kept from one request for the next: a request of one class
// takes a few; freeing and taking them again costs the general heap a merge
// of its small free blocks each time.
constexpr int32_t kSpareChunks = 16;
uint32_t gLastGeneration = 0;

}  // namespace

// 0 while no request is open, which matches no request name.
uint32_t gLiveRequestGeneration = 0;

struct RequestArena::Chunk {
  Chunk* next;
  // Payload bytes only, without the header.
  size_t size;
  // The payload follows.
};

namespace {

// A chunk's header, rounded so that its payload is aligned as malloc aligns.
constexpr size_t kChunkHeader = (sizeof(void*) + sizeof(size_t) + alignof(std::max_align_t) - 1) &
                                ~(alignof(std::max_align_t) - 1);

// Leaves the header accessible, because next and size are still used while a chunk waits in the
// spare list.
void poison([[maybe_unused]] void* chunk, [[maybe_unused]] size_t payload) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(static_cast<uint8_t*>(chunk) + kChunkHeader, payload);
#endif
}

void unpoison([[maybe_unused]] void* chunk, [[maybe_unused]] size_t payload) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(static_cast<uint8_t*>(chunk) + kChunkHeader, payload);
#endif
}

}  // namespace

// These nodes live in the arena themselves, so the list must be walked before any chunk is given
// up.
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

// Destructors run newest first, while the request still counts as active and its generation is
// live, so they can still read its names.
void RequestArena::release() noexcept {
  for (Destructor* d = destructors_; d != nullptr; d = d->next) d->destroy(d->object);
  destructors_ = nullptr;
  Chunk* chunk = chunks_;
  while (chunk != nullptr) {
    Chunk* next = chunk->next;
    // Oversized chunks are always larger than kChunkSize, so this test keeps them out of the spare
    // list.
    if (chunk->size == kChunkSize && spareCount_ < kSpareChunks) {
      poison(chunk, chunk->size);
      chunk->next = spare_;
      spare_ = chunk;
      ++spareCount_;
    } else {
      std::free(chunk);
    }
    chunk = next;
  }
  chunks_ = nullptr;
  // A null cursor makes the next allocation fetch a chunk.
  cursor_ = limit_ = nullptr;
  bytesInUse_ = 0;
  if (active_ && gLiveRequestGeneration == generation_) gLiveRequestGeneration = 0;
  active_ = false;
}

RequestArena::~RequestArena() {
  release();
  while (spare_ != nullptr) {
    Chunk* next = spare_->next;
    // Spares were poisoned on release; this is lifted before the memory returns to the heap.
    unpoison(spare_, spare_->size);
    std::free(spare_);
    spare_ = next;
  }
  spareCount_ = 0;
}

// The caller links the chunk in; a reused one still carries the next pointer of the spare list.
RequestArena::Chunk* RequestArena::newChunk() {
  static_assert(sizeof(Chunk) <= kChunkHeader);
  if (spare_ != nullptr) {
    Chunk* chunk = spare_;
    spare_ = chunk->next;
    --spareCount_;
    unpoison(chunk, chunk->size);
    return chunk;
  }
  auto* chunk = static_cast<Chunk*>(std::malloc(kChunkHeader + kChunkSize));
  if (chunk == nullptr) throw std::bad_alloc();
  chunk->size = kChunkSize;
  return chunk;
}

// The alignment must be a power of two, as the mask rounds the cursor up: an address ending in
// 0x03 with alignment 8 becomes 0x08.
void* RequestArena::allocate(size_t size, size_t alignment) {
  if (!active_) throw u::InternalError("no request is open");
  // Gives empty requests an address of their own that is not null.
  if (size == 0) size = 1;
  uintptr_t at = (reinterpret_cast<uintptr_t>(cursor_) + alignment - 1) & ~(alignment - 1);
  if (cursor_ == nullptr || at + size > reinterpret_cast<uintptr_t>(limit_)) {
    Chunk* chunk;
    // The added alignment leaves room for rounding the start up. Such a chunk becomes the current
    // one, and what was left of the previous chunk is not used again.
    if (size + alignment > kChunkSize) {
      chunk = static_cast<Chunk*>(std::malloc(kChunkHeader + size + alignment));
      if (chunk == nullptr) throw std::bad_alloc();
      chunk->size = size + alignment;
    } else {
      chunk = newChunk();
    }
    chunk->next = chunks_;
    chunks_ = chunk;
    cursor_ = reinterpret_cast<uint8_t*>(chunk) + kChunkHeader;
    limit_ = cursor_ + chunk->size;
    at = (reinterpret_cast<uintptr_t>(cursor_) + alignment - 1) & ~(alignment - 1);
  }
  cursor_ = reinterpret_cast<uint8_t*>(at + size);
  // Adds up the requested sizes, without alignment gaps or unused chunk ends.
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
