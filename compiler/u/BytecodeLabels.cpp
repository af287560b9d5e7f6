#include "compiler/u/BytecodeLabels.h"

#include <charconv>
#include <string>

#include "compiler/base/CompilerError.h"

// The emitter's type information lives in the kernel, which libqjit does not
// link against; the sanitizer's dynamic-type check would need it, so calls
// through the emitter are left out of that check.
#if defined(__GNUC__)
#define QJIT_NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))
#else
#define QJIT_NO_VPTR_CHECK
#endif

namespace qjit::u {

BytecodeLabels::BytecodeLabels(qkrn::assembler::Emitter* emitter, int32_t n) : emitter_(emitter) {
  Assert::check(n >= 0, "src/be_386/BytecodeLabels", 30);
  entries_.resize(static_cast<size_t>(n) + 1);
}

void BytecodeLabels::checkIndex(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= entries_.size()) {
    Traps::indexOutOfBounds(i, static_cast<int64_t>(entries_.size()));
  }
}

QJIT_NO_VPTR_CHECK qkrn::assembler::Label* BytecodeLabels::labelAt(int32_t i) {
  checkIndex(i);
  Entry& e = entries_[static_cast<size_t>(i)];
  if (e.label == nullptr) {
    // "BCL" and the offset, written in place: every label of every method
    // gets its name, though only listings read it.
    char name[3 + 11 + 1] = {'B', 'C', 'L'};
    *std::to_chars(name + 3, name + sizeof name - 1, i).ptr = '\0';
    e.label = emitter_->newLabel(name);
    if (e.position != INVALID_POSITION) emitter_->bind(e.label, e.position);
  }
  return e.label;
}

QJIT_NO_VPTR_CHECK void BytecodeLabels::markHere(int32_t i) {
  checkIndex(i);
  Entry& e = entries_[static_cast<size_t>(i)];
  e.position = emitter_->getCurrentPosition();
  if (e.label != nullptr) emitter_->bind(e.label, e.position);
}

int32_t BytecodeLabels::positionOf(int32_t i) const {
  checkIndex(i);
  return entries_[static_cast<size_t>(i)].position;
}

}  // namespace qjit::u
