#include "runtime/typedesc/JavaPackageDesc.h"

#include <cstring>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/memory/gref/GlobalReference.h"
#include "runtime/natives/TextScrambler.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/util/ModifiedUtf8.h"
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

void JavaPackageDesc::relocateField(JavaPackageDesc* desc, std::size_t fieldOffset,
                                    uint8_t key) noexcept {
  auto* field = reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(desc) + fieldOffset);
  if (*field == 0) return;
  // Each offset is relative to its own field, not to the descriptor.
  *field += reinterpret_cast<uint64_t>(field);
  natives::TextScrambler::unscramble(reinterpret_cast<char*>(*field), key);
}

void JavaPackageDesc::prepareWithKey(JavaPackageDesc* desc, uint8_t key) noexcept {
  if (desc->isPrepared()) return;
  for (int32_t i = 0; i < kTextFields; ++i) {
    relocateField(desc, static_cast<std::size_t>(i) * sizeof(uint64_t), key);
  }
  desc->setPrepared();
}

void JavaPackageDesc::prepare(JavaPackageDesc* desc,
                              const bincomps::ComponentDescriptor* cd) noexcept {
  prepareWithKey(desc, cd != nullptr ? cd->encryptionKey : 0);
}

void JavaPackageDesc::init(JavaPackageDesc* desc, const char* name, const char* jar) noexcept {
  std::memset(desc, 0, sizeof *desc);
  desc->name = reinterpret_cast<uint64_t>(name);
  desc->jar = reinterpret_cast<uint64_t>(jar);
  desc->prepared = 1;
  desc->hash = static_cast<uint32_t>(util::ModifiedUtf8::javaHashCode(name));
}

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

void JavaPackageDesc::constr(JavaPackageDesc*) noexcept {
  QKRN_RUNTIME_ERROR("%s", "JavaPackageDesc.constr is expanded inline and never called");
}

}  // namespace qkrn::typedesc
