/*
 * Puts the x87 and SSE control registers into the runtime's default state.
 */
#include "runtime/excepts/FPU.h"

namespace qkrn::excepts {

// The order matters: fninit sets the control word to 0x037F, which the load then replaces.
void FPU::reset() noexcept {
  asm volatile("fninit" ::: "memory");
  loadDefaultControlWord();
}

void FPU::loadDefaultControlWord() noexcept {
  std::uint16_t word = kDefaultControlWord;
  asm volatile("fldcw %0" : : "m"(word) : "memory");
}

void FPU::loadDefaultMXCSR() noexcept {
  std::uint32_t word = kDefaultMXCSR;
  asm volatile("ldmxcsr %0" : : "m"(word) : "memory");
}

}  // namespace qkrn::excepts
