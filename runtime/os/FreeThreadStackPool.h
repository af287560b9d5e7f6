// The stacks of finished threads, kept until a new thread of exactly the
// same total size reuses one or a later take unmaps them. An area joins the
// pool together with the handle of the thread that ran on it; the pool joins
// that thread before it touches the area again.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace qkrn::os {

struct FreeThreadStackPool {
  // One pooled area; the list is newest first.
  struct Entry {
    pthread_t thread;
    std::uint64_t base;
    std::uint64_t size;
    Entry* next;

    static Entry* make(Entry* entry, pthread_t thread, std::uint64_t base,
                       std::uint64_t size) noexcept;
    static pthread_t getThread(const Entry* e) noexcept { return e->thread; }
    static std::uint64_t getBase(const Entry* e) noexcept { return e->base; }
    static std::uint64_t getSize(const Entry* e) noexcept { return e->size; }
    static Entry* getNext(const Entry* e) noexcept { return e->next; }
    static Entry* setNext(Entry* e, Entry* next) noexcept {
      e->next = next;
      return e;
    }
  };

  // Initialises the pool's lock; once, at thread-layer start-up.
  static void init() noexcept;
  // Pushes an area at the head.
  static void add(pthread_t thread, std::uint64_t base, std::uint64_t size) noexcept;
  static void add_gc_aware(pthread_t thread, std::uint64_t base, std::uint64_t size) noexcept;
  // Joins and unlinks entries from the head until one of exactly `total`
  // bytes turns up, whose base is the answer; the others met on the way are
  // unmapped. Null, without locking, when the pool is empty.
  static void* take(std::uint64_t total) noexcept;
  static void* take_gc_aware(std::uint64_t total) noexcept;

  // For tests and diagnostics: the number of pooled entries.
  static std::uint32_t count() noexcept;
};

}  // namespace qkrn::os
