#include "runtime/os/Memory.h"

#include <emmintrin.h>

#include <atomic>

#include "runtime/os/CPUInfo.h"

namespace qkrn::excepts {

namespace {

constinit std::atomic<std::uint64_t> nonTemporal{0};

// The loops store through volatile pointers so that the compiler keeps the
// stores of the width each operation names.
void wordLoop(volatile std::uint64_t* word, std::int64_t count) noexcept {
  for (std::int64_t i = 0; i < count; ++i) word[i] = 0;
}

// A word at any address: zeroBytesByWords starts its words wherever the
// single bytes end.
using UnalignedWord = std::uint64_t __attribute__((aligned(1), may_alias));

void unalignedWordLoop(volatile UnalignedWord* word, std::int64_t count) noexcept {
  for (std::int64_t i = 0; i < count; ++i) word[i] = 0;
}

void byteLoop(volatile unsigned char* byte, std::int64_t n, unsigned char value) noexcept {
  for (std::int64_t i = 0; i < n; ++i) byte[i] = value;
}

}  // namespace

void Memory::zeroQwords(void* address, std::int64_t count) noexcept {
  auto* word = static_cast<std::uint64_t*>(address);
  const auto threshold = static_cast<std::int64_t>(os::CPUInfo::getZeroQwordsThreshold());
  if (count < threshold || count <= 0) {
    wordLoop(word, count);
    return;
  }
  nonTemporal.fetch_add(1, std::memory_order_relaxed);
  // One ordinary word brings the address to 16 bytes (never past the end).
  if ((reinterpret_cast<std::uintptr_t>(word) & 15) != 0) {
    wordLoop(word, 1);
    ++word;
    --count;
  }
  const __m128i zero = _mm_setzero_si128();
  while (count >= 16) {
    auto* chunk = reinterpret_cast<__m128i*>(word);
    for (int i = 0; i < 8; ++i) _mm_stream_si128(chunk + i, zero);
    word += 16;
    count -= 16;
  }
  _mm_sfence();
  wordLoop(word, count);
}

void Memory::zeroWords(void* address, std::int64_t count) noexcept {
  wordLoop(static_cast<std::uint64_t*>(address), count);
}

void Memory::zeroBytes(void* address, std::int64_t n) noexcept {
  byteLoop(static_cast<unsigned char*>(address), n, 0);
}

void Memory::zeroBytesByWords(void* address, std::int64_t n) noexcept {
  if (n <= 0) return;
  auto* byte = static_cast<unsigned char*>(address);
  const std::int64_t single = n % 8;
  byteLoop(byte, single, 0);
  unalignedWordLoop(reinterpret_cast<UnalignedWord*>(byte + single), n / 8);
}

void Memory::fillBytes(void* address, std::int64_t n, std::uint8_t value) noexcept {
  byteLoop(static_cast<unsigned char*>(address), n, value);
}

std::uint64_t Memory::nonTemporalClears() noexcept {
  return nonTemporal.load(std::memory_order_relaxed);
}

}  // namespace qkrn::excepts
