// The memory of one compilation request. Every IR record, attribute, name,
// number value, table entry and text made during a request is allocated here
// and released as a whole when the request ends. Records that hold outside
// memory are made with `make`, which runs their destructor at release.
//
// Each request has a generation number. Names made in a request carry it, so
// that a name kept past its request is detected on its next use ("stale
// name") instead of reading freed memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace qjit::fe {

// The generation of the open request, 0 when none is open: read on every use
// of a name, so kept where the check can read it without a call.
extern uint32_t gLiveRequestGeneration;

class RequestArena {
 public:
  // The arena of the running process; the compiler serves one request at a time.
  static RequestArena& current() noexcept;

  // Starts a request: a new generation, an empty arena. Fails when one is open.
  void begin();
  // Ends the request: runs the registered destructors (newest first) and frees
  // every chunk, but for a few of the standard size that the next request
  // takes again (empty, and poisoned meanwhile under AddressSanitizer). The
  // generation becomes stale.
  void release() noexcept;

  bool active() const noexcept { return active_; }
  uint32_t generation() const noexcept { return generation_; }
  // The generation whose names may be read, 0 when no request is open.
  static uint32_t liveGeneration() noexcept { return gLiveRequestGeneration; }

  void* allocate(size_t size, size_t alignment = alignof(std::max_align_t));
  uint8_t* copyBytes(const uint8_t* bytes, size_t length);

  template <class T, class... Args>
  T* make(Args&&... args) {
    void* memory = allocate(sizeof(T), alignof(T));
    T* object = new (memory) T(std::forward<Args>(args)...);
    if constexpr (!std::is_trivially_destructible_v<T>) {
      registerDestructor(object, [](void* p) { static_cast<T*>(p)->~T(); });
    }
    return object;
  }

  size_t bytesInUse() const noexcept { return bytesInUse_; }

  RequestArena() = default;
  RequestArena(const RequestArena&) = delete;
  RequestArena& operator=(const RequestArena&) = delete;
  ~RequestArena();

 private:
  struct Chunk;
  struct Destructor;
  void registerDestructor(void* object, void (*destroy)(void*));

  // A chunk of the standard size: a kept one, else a new one.
  Chunk* newChunk();

  Chunk* chunks_ = nullptr;
  Chunk* spare_ = nullptr;
  int32_t spareCount_ = 0;
  uint8_t* cursor_ = nullptr;
  uint8_t* limit_ = nullptr;
  Destructor* destructors_ = nullptr;
  size_t bytesInUse_ = 0;
  uint32_t generation_ = 0;
  bool active_ = false;
};

}  // namespace qjit::fe
