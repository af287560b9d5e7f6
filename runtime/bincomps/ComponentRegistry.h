// The kernel's list of every compiled component in the process, in
// registration order, from the kernel itself (always first) to components
// loaded later by name. A circular doubly linked list through the
// descriptors' next and prev words, headed by a sentinel, guarded by one
// recursive critical section.
#pragma once

#include <cstdint>

#include "runtime/common/ComponentDescriptor.h"

namespace qkrn::bincomps {

// What loading a component by name registered.
struct DynamicComponent {
  void* handle;
  // The first descriptor this load registered (the list head when the
  // library was loaded already): an iterator started there visits exactly
  // the components of this load.
  uint64_t first;
};

struct ComponentRegistry {
  // Appends the descriptor and marks it registered; an executable's
  // descriptor becomes the executable component.
  static void registerComponent(ComponentDescriptor* cd) noexcept;
  // Unlinks a registered descriptor (clearing its links); an unregistered
  // one is left alone. The executable pointer does not change.
  static void remove(ComponentDescriptor* cd) noexcept;
  // The registered descriptor with that module handle, or null.
  static ComponentDescriptor* findByHandle(const void* handle) noexcept;
  // The last registered executable's descriptor, or null (no lock).
  static ComponentDescriptor* getExecutableComponent() noexcept;
  // The head's prev: the last registered descriptor, or the head itself.
  static std::uint64_t lastRegistered() noexcept;

  static void lock() noexcept;
  static void unlock() noexcept;
  static void lock_gc_aware() noexcept;
  static void unlock_gc_aware() noexcept;

  // Loads a component by file name (Loader.loadComponentByName); null when
  // it could not be loaded.
  static DynamicComponent* loadDynamicComponent(DynamicComponent* out, const char* name) noexcept;
  static void unloadDynamicComponent(DynamicComponent* component) noexcept;

  // For tests: forget every registration (the list becomes empty and the
  // executable pointer null). Descriptors keep their fields.
  static void resetForTesting() noexcept;
};

// Holds the registry lock for a scope.
class ComponentRegistryLock {
 public:
  ComponentRegistryLock() noexcept { ComponentRegistry::lock(); }
  ~ComponentRegistryLock() { ComponentRegistry::unlock(); }
  ComponentRegistryLock(const ComponentRegistryLock&) = delete;
  ComponentRegistryLock& operator=(const ComponentRegistryLock&) = delete;
};

struct Components {
  // The address of the list's head sentinel; its words at 16 and 24 are the
  // first and the last descriptor (the head itself when the list is empty).
  static std::uint64_t listHead() noexcept;
};

// Walks the list from a starting node up to the head (under the lock).
struct ComponentIterator {
  std::uint64_t head;
  std::uint64_t current;

  static void start(ComponentIterator* it, std::uint64_t head) noexcept;
  // Starts at a given descriptor (the first one a load registered).
  static void startAt(ComponentIterator* it, std::uint64_t head, std::uint64_t first) noexcept {
    it->head = head;
    it->current = first;
  }
  bool hasNext() const noexcept { return current != head; }
  ComponentDescriptor* next() noexcept;
};

}  // namespace qkrn::bincomps
