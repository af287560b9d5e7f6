// Thread numbers: 1 to 16,383, the width of a lock word's holder fields. A
// table of 16,384 slots maps a number in use to its thread record; free
// numbers form a first-in first-out list threaded through the low 32 bits of
// their slots, headed by slot 0. A released number is handed out again only
// after every never-used number and every number released before it.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/os/CriticalSection.h"

namespace qkrn::thread {

struct ExecEnv;

struct ThreadIds {
  static constexpr uint32_t kMaxNumber = THREAD_NUMBER_MAX;

  static void init() noexcept;
  // A number for the record, or 0 when all 16,383 are in use.
  static uint32_t allocate(ExecEnv* record) noexcept;
  static uint32_t allocate_gc_aware(ExecEnv* record) noexcept;
  static void release(uint32_t n) noexcept;
  static void release_gc_aware(uint32_t n) noexcept;
  // The record of a number in use; null for 0, a free number or one out of
  // range.
  static ExecEnv* get(uint32_t n) noexcept;

  // For tests: the free list as it stands.
  static uint32_t freeHead() noexcept { return static_cast<uint32_t>(slots[0]); }
  static uint32_t freeTail() noexcept { return tail; }
  static uint32_t nextUnused() noexcept { return nextNeverUsed; }

 private:
  static constinit inline uint64_t slots[THREAD_NUMBER_SLOTS] = {};
  static constinit inline uint32_t tail = 0;
  static constinit inline uint32_t nextNeverUsed = 1;
  static constinit inline os::CriticalSection lock{};
};

}  // namespace qkrn::thread
