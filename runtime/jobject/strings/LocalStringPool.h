// A class's literal slots: before the class is prepared the low 32 bits of
// each slot hold the component-wide literal number; preparation replaces
// each by the literal's String, which compiled code then reads as a
// reference. Slots that receive a heap String (a literal whose text was
// interned at run time first) become roots.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::jobject::strings {

struct LocalStringPool {
  // Resolves n slots through the string pool (GC-aware, after the run-time
  // preparation of a class). A literal that cannot be made is a fatal
  // out-of-memory report "Failed to initialize local string pool".
  static void resolve_gc_aware(thread::ExecEnv* ee, uint64_t* slots, uint32_t n,
                               bincomps::ComponentDescriptor* cd) noexcept;
  // The start-up twin: the constant-literal table only, no roots.
  static void resolve(uint64_t* slots, uint32_t n, bincomps::ComponentDescriptor* cd) noexcept;
};

}  // namespace qkrn::jobject::strings
