// The kernel's only door to the address space: reserving ranges without
// backing store, committing and decommitting pages inside them, changing
// protections, mapping small standalone blocks and unmapping. Every operation
// is one mmap, mprotect or munmap call with fixed flags; callers pass
// page-aligned addresses and whole pages, and own what they map.
//
// The life of a large region (the heap, the code area): reserve it once with
// no access and no swap reservation; commit parts by mapping read-write
// anonymous memory over them; decommit parts by mapping fresh no-access
// memory over them, which returns the pages to the system but keeps the range
// reserved; release the whole range.
//
// reserve, allocate and commit report failure by their result; decommit,
// protect and release cannot fail without ending the process.
#pragma once

#include <sys/mman.h>

#include <cstdint>

#include "runtime/util/Export.h"

namespace qkrn::os {

struct VirtualMemory {
  // No page is assumed smaller.
  static constexpr uint32_t MIN_PAGE_SIZE = 4'096;

  // Takes the page size from the process information; idempotent.
  static void init() noexcept;
  static void init_gc_aware() noexcept;
  // The page size taken by init; 0 before init has run.
  static uint32_t pageSize() noexcept;

  // The reserve layer (module VirtualMemory0).
  // A range with no access and no swap reservation, or null.
  static void* reserve(uint64_t size) noexcept;
  static void* reserve_gc_aware(uint64_t size) noexcept;
  // Read-write pages over part of a reserved range, fresh and zero-filled
  // (each made resident by its first touch); false when that fails.
  static bool commit(void* address, uint64_t size) noexcept;
  static bool commit_gc_aware(void* address, uint64_t size) noexcept;
  // commit, then the range cleared with eight-byte stores.
  static bool commitZeroed(void* address, uint64_t size) noexcept;
  static bool commitZeroed_gc_aware(void* address, uint64_t size) noexcept;
  // Fresh inaccessible reserved pages over the range: the contents are
  // dropped and the range stays reserved. Any failure is fatal.
  static bool decommit(void* address, uint64_t size) noexcept;

  // Changes the protection; failure is fatal.
  static void protect(void* address, uint64_t size, int protection) noexcept;
  static void protect_gc_aware(void* address, uint64_t size, int protection) noexcept;
  // A fresh block anywhere, or null. A writable block is cleared with
  // eight-byte stores; any other block is left as the system gives it (zero
  // pages), since stores into it would fault.
  static void* allocate(uint64_t size, int protection) noexcept;
  static void* allocate_gc_aware(uint64_t size, int protection) noexcept;
  // Unmaps the range; failure is fatal.
  static bool release(void* address, uint64_t size) noexcept;

  // Clears size / 8 eight-byte words at address.
  static void clear(void* address, uint64_t size) noexcept;
};

}  // namespace qkrn::os

// Runtime entry of the hardware stack-overflow handler after an overflow has
// been handled; nothing needs restoring on this system.
QKRN_ENTRY void VirtualMemory_restoreGuardPage() noexcept;

// Forwarders for compiled code and start-up code, each only calling the
// operation it stands for.
extern "C" {
void VirtualMemory_ensureInit() noexcept;
uint32_t VirtualMemory_getPageSize() noexcept;
void* VirtualMemory_reserve(uint64_t size) noexcept;
bool VirtualMemory_decommit(void* address, uint64_t size) noexcept;
void VirtualMemory_clear(void* address, uint64_t size) noexcept;
bool VirtualMemory_release(void* address, uint64_t size) noexcept;
bool VirtualMemory_free(void* address, uint64_t size) noexcept;
}
