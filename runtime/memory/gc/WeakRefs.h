// Soft, weak and phantom references during a collection. While discovery is
// on, the marker hands every reference object it marks to
// `onReferenceMarked`, which either lets the marker follow the referent or
// puts the reference on the discovered list of its kind; after the main
// closure the driver keeps young soft referents, clears dead soft and weak
// referents and keeps dead phantom referents, and every reference whose
// referent was found unreachable goes onto the class library's pending list
// (linked through `discovered`, `next` pointing to the reference itself).
//
// References are held as references (object address + 1). A discovered
// list links through `discovered`; its last element links to itself.
#pragma once

#include <cstdint>

namespace qkrn::typedesc {
struct ClassTypeDesc;
}

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::memory::gc {

struct DiscoveredList {
  uint32_t count;
  uint64_t head;  // a reference, 0 when empty
};

// The discovered lists of one marking thread, chained from one global head.
struct DiscoveredSet {
  DiscoveredList soft;
  DiscoveredList weak;
  DiscoveredList phantom;
  DiscoveredSet* next;
};

struct WeakRefs {
  static constexpr int64_t DEFAULT_SOFT_LIFETIME_MS = 10000;

  // Empties a set's lists and chains it to the global head (once per set).
  static void initSet(DiscoveredSet* set) noexcept;
  // The object the marker must mark now for the reference object, or 0.
  static uint64_t onReferenceMarked(DiscoveredSet* set, uint64_t reference) noexcept;
  // Empties every set, resets the counts and turns discovery on.
  static void beginCollection() noexcept;
  // Keeps soft referents used within the lifetime; answers whether any was
  // kept (the driver then runs the soft closure).
  static bool keepSoftReferents() noexcept;
  // Clears the unmarked referents of the soft and weak lists and makes their
  // references pending; drops the rest.
  static void clearSoftAndWeak() noexcept;
  // Marks the unmarked referents of the phantom lists and makes their
  // references pending; answers whether any was marked.
  static bool keepPhantomReferents() noexcept;
  // "References: discovered %d, active %d/%d/%d, pending %d\n".
  static void printStatistics(int fd) noexcept;

  // Taking from a list: the head, whose `discovered` is nulled; 0 when empty.
  static uint64_t take(DiscoveredList* list) noexcept;
  static void append(DiscoveredList* list, uint64_t reference) noexcept;
  static void makePending(uint64_t reference) noexcept;
  static uint32_t countOf(DiscoveredList DiscoveredSet::*list) noexcept;

  // The classes that give a reference its kind; the kind of a reference is
  // the ancestor of its class one level below `Reference`. Set when the
  // class library starts; tests set them.
  static constinit inline typedesc::ClassTypeDesc* referenceClass = nullptr;
  static constinit inline typedesc::ClassTypeDesc* softClass = nullptr;
  static constinit inline typedesc::ClassTypeDesc* weakClass = nullptr;
  static constinit inline typedesc::ClassTypeDesc* phantomClass = nullptr;
  // The class library's statics `Reference.pending` and `SoftReference.clock`
  // (milliseconds); until the class library binds them, words of this module.
  static constinit inline uint64_t ownPending = 0;
  static constinit inline int64_t ownClock = 0;
  static constinit inline uint64_t* pendingHead = &ownPending;
  static constinit inline int64_t* softClock = &ownClock;

  // The class library's static `Reference.lock` (a reference, 0 while
  // unbound): the GC Invoker holds its monitor around every collection, so
  // the reference handler takes from the pending list only between them.
  // Until the class library binds it, a word of this module.
  static constinit inline uint64_t ownLock = 0;
  static constinit inline uint64_t* lockSlot = &ownLock;
  // Binds the collector to the class library once its reference classes
  // are compiled: the four kind classes (unless already set) and the
  // statics `Reference.pending`, `Reference.lock` and `SoftReference.clock`,
  // whose slots then replace this module's words (a pending list and clock
  // kept there so far move over). A static the collector needs that the
  // class does not declare is fatal, naming class and field. Answers
  // whether the classes were there to bind (false changes nothing).
  static bool prepare() noexcept;
  static bool isPrepared() noexcept { return pendingHead != &ownPending; }
  // Gives the lock object an inflated monitor (Java-level start-up).
  static void prepareLock(thread::ExecEnv* self) noexcept;
  // The GC Invoker: enters the lock's monitor; after the collection, when
  // references became pending, notifies all its waiters, then exits.
  // Nothing while no lock is bound.
  static void lockPending(thread::ExecEnv* self) noexcept;
  static void unlockAndNotify(thread::ExecEnv* self) noexcept;

  // Options "vex.gc.softrefs.lifetime" and "vex.gc.disable.softrefs".
  static constinit inline int64_t softLifetimeMs = DEFAULT_SOFT_LIFETIME_MS;
  static constinit inline bool softRefsDisabled = false;
  // The current time in milliseconds; tests may install their own.
  using Clock = int64_t (*)() noexcept;
  static constinit inline Clock clock = nullptr;

  static constinit inline DiscoveredSet mainSet{};
  static constinit inline DiscoveredSet* sets = nullptr;
  static constinit inline uint8_t discovering = 0;
  static constinit inline uint32_t discoveredCount = 0;
  static constinit inline uint32_t pendingCount = 0;
};

}  // namespace qkrn::memory::gc
