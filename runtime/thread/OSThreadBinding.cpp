#include "runtime/thread/OSThreadBinding.h"

#include <cstring>

#include "runtime/memory/rtalloc/RuntimeAllocator.h"

namespace qkrn::thread {

namespace {

using memory::rtalloc::RuntimeAllocator;

constinit int failuresToInject = 0;

}  // namespace

os::OSThread* OSThreadBinding::create() noexcept {
  if (__atomic_load_n(&failuresToInject, __ATOMIC_RELAXED) > 0 &&
      __atomic_sub_fetch(&failuresToInject, 1, __ATOMIC_RELAXED) >= 0) {
    return nullptr;
  }
  void* memory = RuntimeAllocator::checkedInstance.allocate(kRecordSize);
  if (memory == nullptr) return nullptr;
  std::memset(memory, 0, kRecordSize);
  return static_cast<os::OSThread*>(memory);
}

void OSThreadBinding::destroy(os::OSThread* record) noexcept {
  if (record != nullptr) RuntimeAllocator::checkedInstance.release(record);
}

void OSThreadBinding::failNextCreations(int count) noexcept {
  __atomic_store_n(&failuresToInject, count, __ATOMIC_RELAXED);
}

}  // namespace qkrn::thread
