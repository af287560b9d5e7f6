/*
 * Implements the back end's small value records: shared integer arguments, names for messages,
 * typed access to intrinsic parameters and the placement of a frame's stack-allocation area.
 */
#include "compiler/be_386/components/CodeGenRecords.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"

namespace qjit::be386 {

std::shared_ptr<const IntArgument> IntArgument::valueOf(int32_t v) {
  // The shared instances live as long as the compiler; compilations run one
  // at a time, so the table needs no lock.
  static std::array<std::shared_ptr<const IntArgument>, 129> shared;
  // The range test comes before the cast, since -1 would turn into a huge index; 128 takes the
  // last of the 129 entries.
  if (v >= 0 && v <= 128) {
    auto& slot = shared[static_cast<size_t>(v)];
    if (!slot) slot.reset(new IntArgument(v));
    return slot;
  }
  return std::shared_ptr<const IntArgument>(new IntArgument(v));
}

int32_t CodeGenField::slot(int32_t kind) const {
  u::ErrorUtil::shouldNotReachHereInfo("No link-cache slot of field " + description() + " (kind " +
                                       std::to_string(kind) + ")");
}

std::string TDIndexSymbol::toString() const {
  return "TDIndex32(" + (symbol_ == nullptr ? std::string("null") : symbol_->toString()) + ")";
}

std::string ConstantPoolString::toString() const {
  return "cpString#" + std::to_string(index_) + "@" + environment_.className(cls_);
}

int32_t IntrinsicCall::intParameter(int32_t i) const {
  u::Assert::checkBare(i >= 0 && i < parameterCount());
  // Both alternatives wrap an int32_t, so asking for the wrong one ends in a class-cast trap, not
  // a silently accepted number.
  const auto* v = std::get_if<int32_t>(&parameters_[static_cast<size_t>(i)]);
  if (v == nullptr) u::Traps::classCast("IntrinsicCall parameter is not an integer");
  return *v;
}

int32_t IntrinsicCall::indexParameter(int32_t i) const {
  u::Assert::checkBare(i >= 0 && i < parameterCount());
  const auto* v = std::get_if<IndexBox>(&parameters_[static_cast<size_t>(i)]);
  if (v == nullptr) u::Traps::classCast("IntrinsicCall parameter is not an index");
  return v->value;
}

void ObjectOutputGenerator::generate() {
  throw u::InternalError("assert at src/be_386/CodeDef:1494");
}

FrameSlot::FrameSlot(const EpilogueEmitter* owner, int32_t offset, int32_t size, int32_t alignment,
                     int32_t pointerSize)
    : offset_(offset), owner_(owner), alignment_(alignment), size_(size) {
  // An empty area keeps its offset, takes no bytes and skips the alignment checks.
  if (size == 0) {
    wordAligned_ = true;
    return;
  }
  bool powerOfTwo = alignment > 0 && (alignment & (alignment - 1)) == 0;
  u::Assert::checkBare(powerOfTwo && alignment >= pointerSize && alignment <= 64);
  u::Assert::checkBare(size > 0 && size % alignment == 0 && size % pointerSize == 0);
  wordAligned_ = alignment == pointerSize;
  // The word at the lowered offset holds the aligned top computed by the prologue. With offset
  // -40, size 32, alignment 16 and 8-byte words, offset_ is -48 and endOffset() 48, so the area
  // reaches down to -88. Rounding lowers the top to -56 at worst, and 32 bytes below that still
  // end at -88.
  if (!wordAligned_) offset_ = offset - pointerSize;
}

}  // namespace qjit::be386
