/*
 * Keeps the process's component descriptors in a circular list whose links are raw addresses
 * stored in the descriptors themselves, so registering allocates nothing. Registration appends
 * before the sentinel, removal splices out, and lookups walk with ComponentIterator until they are
 * back at the sentinel. These operations take one recursive lock, so a caller already holding it
 * may still call them; the executable's descriptor is published separately through an atomic.
 */
#include "runtime/bincomps/ComponentRegistry.h"

#include <atomic>
#include <cstring>

#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"

// Defined in ComponentListHead.S: magic, version, handle, next, prev.
extern "C" std::uint64_t Components_listHeadSentinel[4];

namespace qkrn::bincomps {

namespace {

// Recursive and constant-initialised, so it exists before the kernel's
// constructors run (the kernel registers from its initialisation entry).
constinit os::CriticalSection registryLock;
constinit std::atomic<ComponentDescriptor*> executable{nullptr};

std::uint64_t headAddress() noexcept {
  return reinterpret_cast<std::uint64_t>(&Components_listHeadSentinel[0]);
}

// The next and prev words of a node: a descriptor or the head.
std::uint64_t& nextOf(std::uint64_t node) noexcept {
  // The sentinel has next and prev at the same offsets as a descriptor, so linking needs no
  // special case for the ends of the list.
  return *reinterpret_cast<std::uint64_t*>(node + offsetof(ComponentDescriptor, next));
}
std::uint64_t& prevOf(std::uint64_t node) noexcept {
  return *reinterpret_cast<std::uint64_t*>(node + offsetof(ComponentDescriptor, prev));
}

}  // namespace

std::uint64_t Components::listHead() noexcept {
  return headAddress();
}

void ComponentRegistry::lock() noexcept {
  registryLock.enter();
}
void ComponentRegistry::unlock() noexcept {
  registryLock.leave();
}
void ComponentRegistry::lock_gc_aware() noexcept {
  // Only the wait for the lock runs inside runGCSafe; the lock is still held after it returns.
  memory::gc::sections::runGCSafe([] { registryLock.enter(); });
}
void ComponentRegistry::unlock_gc_aware() noexcept {
  registryLock.leave();
}

void ComponentRegistry::registerComponent(ComponentDescriptor* cd) noexcept {
  ComponentRegistryLock guard;
  if (cd->isEXE == 1) executable.store(cd, std::memory_order_release);
  const std::uint64_t head = headAddress();
  const std::uint64_t node = reinterpret_cast<std::uint64_t>(cd);
  // In an empty list last is the head itself, so the store through nextOf(last) sets the head's
  // next and the node becomes both first and last.
  const std::uint64_t last = prevOf(head);
  cd->next = head;
  cd->prev = last;
  nextOf(last) = node;
  prevOf(head) = node;
  cd->registered = 1;
}

void ComponentRegistry::remove(ComponentDescriptor* cd) noexcept {
  // A second removal stops here; going on would write through the zeroed links.
  if (cd->registered == 0) return;
  ComponentRegistryLock guard;
  nextOf(cd->prev) = cd->next;
  prevOf(cd->next) = cd->prev;
  cd->next = 0;
  cd->prev = 0;
  cd->registered = 0;
}

ComponentDescriptor* ComponentRegistry::findByHandle(const void* handle) noexcept {
  ComponentRegistryLock guard;
  ComponentIterator it;
  ComponentIterator::start(&it, headAddress());
  while (it.hasNext()) {
    ComponentDescriptor* cd = it.next();
    if (cd->handle == reinterpret_cast<std::uint64_t>(handle)) return cd;
  }
  return nullptr;
}

ComponentDescriptor* ComponentRegistry::getExecutableComponent() noexcept {
  // Pairs with the release store in registerComponent. That store precedes the linking, so without
  // the lock a reader can rely on fields filled in before registration, but not on next and prev.
  return executable.load(std::memory_order_acquire);
}

std::uint64_t ComponentRegistry::lastRegistered() noexcept {
  ComponentRegistryLock guard;
  return prevOf(headAddress());
}

void ComponentRegistry::resetForTesting() noexcept {
  ComponentRegistryLock guard;
  const std::uint64_t head = headAddress();
  // A head linked to itself is the empty list: an iterator started there has current equal to
  // head, and hasNext() is false at once.
  nextOf(head) = head;
  prevOf(head) = head;
  executable.store(nullptr, std::memory_order_release);
}

void ComponentIterator::start(ComponentIterator* it, std::uint64_t head) noexcept {
  it->head = head;
  it->current = nextOf(head);
}

ComponentDescriptor* ComponentIterator::next() noexcept {
  auto* cd = reinterpret_cast<ComponentDescriptor*>(current);
  // The successor is read before the descriptor is handed out, so the caller may remove that
  // descriptor and continue the walk.
  current = cd->next;
  return cd;
}

}  // namespace qkrn::bincomps
