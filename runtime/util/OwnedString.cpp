/*
 * Keeps one text copy inside a heap holder, with both blocks taken from the same runtime
 * allocator. Whatever replaces or drops the copy goes through free, which leaves null behind, so a
 * repeated free does nothing.
 */
#include "runtime/util/OwnedString.h"

#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::util {

namespace {

const memory::rtalloc::RuntimeAllocator* allocator() noexcept {
  return memory::rtalloc::RuntimeAllocator::checkedMallocTable();
}

}  // namespace

OwnedString* OwnedString::create(const char* text) noexcept {
  auto* holder = static_cast<OwnedString*>(allocator()->allocate(sizeof(OwnedString)));
  if (holder == nullptr) return nullptr;
  // The new block's field holds no defined value yet, and set begins by releasing whatever text
  // points to.
  holder->text = nullptr;
  if (!holder->set(text)) {
    allocator()->release(holder);
    return nullptr;
  }
  return holder;
}

void OwnedString::destroy(OwnedString* holder) noexcept {
  if (holder == nullptr) return;
  holder->free();
  allocator()->release(holder);
}

bool OwnedString::set(const char* newText) noexcept {
  free();
  if (newText == nullptr) return true;
  text = allocator()->duplicate(newText);
  return text != nullptr;
}

void OwnedString::free() noexcept {
  if (text != nullptr) allocator()->release(text);
  text = nullptr;
}

}  // namespace qkrn::util
