// Direct global references: kernel and compiled-code slots that hold heap
// references where the collector cannot find them by itself (literal slots,
// object constants of generated code, bound call sites). Each slot is
// registered once, by address, for the life of the process; every
// collection marks the value of every registered slot as a root, and
// defragmentation corrects the slots whose object moved.
//
// A slot holds 0, a reference (odd) or an `Eop` (the reference shifted left
// by 16 plus an even table distance). Slot addresses live in a segmented
// list (chunks of 16, 32, 64, ... entries) so no entry moves; registrations
// are serialised by a critical section, the walks run with the world
// stopped and take no lock.
#pragma once

#include <cstdint>

namespace qkrn::jobject::strings {

struct DirectGlobalReferenceManager {
  // Creates the empty list (also done by the first registration); answers
  // whether it is ready.
  static bool init() noexcept;
  // Registers the slot as a root inside a GC-safe region; the region's exit
  // polls. A list that cannot grow is fatal ("Failed to expand
  // DirectGlobalReferenceManager storage"), so the answer is always true.
  static bool add_gc_aware(uint64_t* slot) noexcept;
  static bool add(uint64_t* slot) noexcept;
  // Registers the slot at base + 8 * index (index unsigned).
  static void addElement(uint64_t base, int32_t index) noexcept;
  // Marks the object of every registered slot (the entries counted at the
  // start), in registration order.
  static void markRoots() noexcept;
  // After defragmentation: adds the forwarding distance of each moved
  // object to its slot, keeping the slot's form; answers the entries walked.
  static int32_t adjustAfterMove() noexcept;
  // Whether the slot was registered (a linear search: tests).
  static bool isRegistered(const uint64_t* slot) noexcept;
  static int32_t count() noexcept;
};

}  // namespace qkrn::jobject::strings
