/*
 * Checks that the FPU resets bring back the default x87 and SSE control words after deliberate
 * changes, and that Memory::zeroQwords writes only inside the range it is given.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/excepts/FPU.h"
#include "runtime/os/Memory.h"

namespace {

using qkrn::excepts::FPU;
using qkrn::excepts::Memory;

std::uint16_t x87ControlWord() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

std::uint32_t mxcsr() {
  std::uint32_t word;
  asm volatile("stmxcsr %0" : "=m"(word));
  return word;
}

TEST(FPU, ResetRestoresTheDefaultControlWords) {
  std::uint16_t saved = x87ControlWord();
  std::uint32_t savedMxcsr = mxcsr();
  std::uint16_t odd = 0x0C7F;  // 64-bit precision, rounding toward zero
  asm volatile("fldcw %0" : : "m"(odd));
  ASSERT_EQ(x87ControlWord(), 0x0C7F);
  FPU::reset();
  // 53-bit precision, all exceptions masked; bit 6 is reserved and always
  // reads as 1.
  EXPECT_EQ(x87ControlWord(), FPU::kDefaultControlWord | 0x40);

  // The default 0x1F80 plus bit 15, flush to zero, so the check below fails unless
  // loadDefaultMXCSR really rewrites the register.
  std::uint32_t flushToZero = 0x9F80;
  asm volatile("ldmxcsr %0" : : "m"(flushToZero));
  FPU::loadDefaultMXCSR();
  EXPECT_EQ(mxcsr(), 0x1F80u);

  // Later tests on this thread would otherwise inherit the changed control words.
  asm volatile("fldcw %0" : : "m"(saved));
  asm volatile("ldmxcsr %0" : : "m"(savedMxcsr));
}

TEST(Memory, ZeroQwordsClearsExactlyTheWordsAsked) {
  for (std::int64_t count : {0, 1, 2, 15, 16, 17, 1000}) {
    // One all-ones guard word sits on each side of the range; with count 0 the two guards are
    // adjacent and neither may change.
    std::vector<std::uint64_t> words(static_cast<std::size_t>(count) + 2, ~std::uint64_t{0});
    Memory::zeroQwords(words.data() + 1, count);
    EXPECT_EQ(words.front(), ~std::uint64_t{0});
    EXPECT_EQ(words.back(), ~std::uint64_t{0});
    for (std::int64_t i = 1; i <= count; ++i) EXPECT_EQ(words[static_cast<std::size_t>(i)], 0u);
  }
}

}  // namespace
