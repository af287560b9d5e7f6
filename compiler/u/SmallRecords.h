// Records that their users fill and read; none has behaviour of its own.
#pragma once

#include <cstdint>

namespace qjit::u {

// Accumulated clock ticks of one timing phase: pure (the phase alone) and
// dirty (the phase with the phases nested in it).
struct TimingPair {
  int64_t pure = 0;
  int64_t dirty = 0;
};

// Two results returned through one record (the class-file reader, the
// descriptor module).
template <class First, class Second>
struct ParserPair {
  First* first = nullptr;
  Second* second = nullptr;
};

// A 32-bit value with one reference (the bytecode verifier).
template <class T>
struct VerifierPair {
  int32_t value = 0;
  T* reference = nullptr;
};

}  // namespace qjit::u
