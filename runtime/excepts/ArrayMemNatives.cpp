/*
 * Copies bytes forward with SSE2 in shrinking block sizes. One template serves both public copies,
 * which differ just in how they store the 128-byte blocks. A counter shared by all threads records
 * the copies that ended in a fence.
 */
#include "runtime/excepts/ArrayMemNatives.h"

#include <emmintrin.h>

#include <atomic>
#include <cstring>

namespace qkrn::excepts {

namespace {

constinit std::atomic<std::uint64_t> fenced{0};

template <bool kStream>
void copy(const unsigned char* from, unsigned char* to, std::int64_t n) noexcept {
  if (n <= 0) return;
  // The source advances in multiples of 16 until the tail, so one alignment test holds for each
  // vector load.
  const bool alignedSource = (reinterpret_cast<std::uintptr_t>(from) & 15) == 0;
  auto load = [&](const unsigned char* p) {
    return alignedSource ? _mm_load_si128(reinterpret_cast<const __m128i*>(p))
                         : _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  bool streamed = false;
  while (n >= 128) {
    for (int i = 0; i < 8; ++i) {
      const __m128i v = load(from + 16 * i);
      auto* target = reinterpret_cast<__m128i*>(to + 16 * i);
      if constexpr (kStream) {
        _mm_stream_si128(target, v);
      } else {
        _mm_store_si128(target, v);
      }
    }
    from += 128;
    to += 128;
    n -= 128;
    streamed = kStream;
  }
  // Non-temporal stores are weakly ordered; the fence orders them before later stores. A large
  // copy below 128 bytes streamed nothing and skips it.
  if (streamed) {
    _mm_sfence();
    fenced.fetch_add(1, std::memory_order_relaxed);
  }
  while (n >= 16) {
    _mm_store_si128(reinterpret_cast<__m128i*>(to), load(from));
    from += 16;
    to += 16;
    n -= 16;
  }
  // Here n is below 16, so its low four bits name the remaining pieces: n = 13 copies 8, 4 and 1
  // bytes.
  for (int width = 8; width >= 1; width /= 2) {
    if ((n & width) != 0) {
      std::memcpy(to, from, static_cast<std::size_t>(width));
      from += width;
      to += width;
    }
  }
}

}  // namespace

void ArrayMemNatives::ARRAYMEM_COPY(const void* source, void* destination,
                                    std::int64_t n) noexcept {
  copy<false>(static_cast<const unsigned char*>(source), static_cast<unsigned char*>(destination),
              n);
}

void ArrayMemNatives::LARGE_ARRAYMEM_COPY(const void* source, void* destination,
                                          std::int64_t n) noexcept {
  copy<true>(static_cast<const unsigned char*>(source), static_cast<unsigned char*>(destination),
             n);
}

std::uint64_t ArrayMemNatives::fencedCopies() noexcept {
  return fenced.load(std::memory_order_relaxed);
}

}  // namespace qkrn::excepts
