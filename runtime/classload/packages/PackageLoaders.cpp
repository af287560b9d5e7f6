// The loader records of package descriptors (JavaPackageDesc::packageObject
// and hasClassLoader). They hold global references, which the memory layer
// above the type descriptors owns, so they live beside the registry that
// calls them.
#include "runtime/memory/gref/GlobalReference.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/typedesc/JavaPackageDesc.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::typedesc {

namespace {

using memory::gref::GlobalReference;

// A loader recorded past a descriptor's four slots. Nodes live as long as
// the process, like the descriptors.
struct OverflowLoader {
  const JavaPackageDesc* desc;
  uint64_t handle;
  OverflowLoader* next;
};

constinit os::CriticalSection overflowLock;
constinit OverflowLoader* overflow = nullptr;
constinit int32_t overflowTotal = 0;

bool refersTo(uint64_t handle, uint64_t loader) noexcept {
  return handle != 0 && GlobalReference::decode(handle) == loader;
}

}  // namespace

bool JavaPackageDesc::packageObject(JavaPackageDesc* desc, uint64_t loader) noexcept {
  for (uint64_t& slot : desc->classLoaders) {
    if (slot != 0) continue;
    const uint64_t handle = GlobalReference::create(loader);
    if (handle == 0) return false;
    slot = handle;
    return true;
  }
  auto* node = static_cast<OverflowLoader*>(
      memory::rtalloc::RuntimeAllocator::checkedInstance.allocate(sizeof(OverflowLoader)));
  if (node == nullptr) return false;
  const uint64_t handle = GlobalReference::create(loader);
  if (handle == 0) {
    memory::rtalloc::RuntimeAllocator::checkedInstance.release(node);
    return false;
  }
  os::CriticalSectionGuard guard(overflowLock);
  *node = OverflowLoader{desc, handle, overflow};
  overflow = node;
  ++overflowTotal;
  return true;
}

bool JavaPackageDesc::hasClassLoader(const JavaPackageDesc* desc, uint64_t loader) noexcept {
  bool full = true;
  for (uint64_t slot : desc->classLoaders) {
    if (refersTo(slot, loader)) return true;
    full = full && slot != 0;
  }
  if (!full) return false;
  os::CriticalSectionGuard guard(overflowLock);
  for (const OverflowLoader* n = overflow; n != nullptr; n = n->next) {
    if (n->desc == desc && refersTo(n->handle, loader)) return true;
  }
  return false;
}

int32_t JavaPackageDesc::overflowCount() noexcept {
  os::CriticalSectionGuard guard(overflowLock);
  return overflowTotal;
}

}  // namespace qkrn::typedesc
