#include "runtime/classload/ClassLoadingErrors.h"

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/rtalloc/RuntimeAllocator.h"

namespace qkrn::classload {

namespace {

constinit char* kept[ClassLoadingErrors::kKept] = {};
constinit unsigned next = 0;

}  // namespace

void ClassLoadingErrors::raise(void* ee, const char* className, const char* message) noexcept {
  const char* text = message;
  if (message != nullptr) {
    char* copy = memory::rtalloc::RuntimeAllocator::checkedInstance.duplicate(message);
    if (copy != nullptr) {
      const unsigned slot = __atomic_fetch_add(&next, 1u, __ATOMIC_RELAXED) % kKept;
      char* old = __atomic_exchange_n(&kept[slot], copy, __ATOMIC_ACQ_REL);
      if (old != nullptr) memory::rtalloc::RuntimeAllocator::checkedInstance.release(old);
      text = copy;
    }
  }
  excepts::StandardExceptions::raiseNamed(ee, className, text);
}

}  // namespace qkrn::classload
