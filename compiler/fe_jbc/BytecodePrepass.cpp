/*
 * Models the operand stack just closely enough to find literal arguments. The handlers append one
 * entry per instruction to a small ring: the value of a tracked constant, or an empty entry for
 * anything else. When `invoke` meets a resolved static intrinsic, it pops the arguments from the
 * ring and finds the start of the run in the list of instruction positions. Branch and switch
 * targets are gathered along the way and applied only when the results are asked for, since a
 * later branch may go back into an earlier run.
 */
#include "compiler/fe_jbc/BytecodePrepass.h"

#include <algorithm>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/fe_jbc/ModelChecks.h"

namespace qjit::fe_jbc {

using be386::CallKind;
using be386::IntrinsicArgument;

void BytecodePrepass::push(IntrinsicArgument value) {
  recentValues_[static_cast<size_t>(ringPos_)] = std::move(value);
  ringPos_ = (ringPos_ + 1) % kRingSize;
}

// Adding `kRingSize - 1` steps back without going negative: with size 4, position 0 becomes 3. The
// slot is emptied so that a later call cannot take the same constant again.
IntrinsicArgument BytecodePrepass::pop() {
  ringPos_ = (ringPos_ + kRingSize - 1) % kRingSize;
  IntrinsicArgument value = std::move(recentValues_[static_cast<size_t>(ringPos_)]);
  recentValues_[static_cast<size_t>(ringPos_)] = std::monostate{};
  return value;
}

void BytecodePrepass::pushConstant(TypeKind type, int32_t value) {
  switch (type) {
    case TypeKind::BYTE:
    case TypeKind::SHORT:
    case TypeKind::CHAR:
    case TypeKind::INT:
      push(value);
      return;
    default:
      pushNone();
  }
}

void BytecodePrepass::loadConstant(int32_t cpIndex) {
  switch (constantPool_.tag(cpIndex)) {
    case ConstantPoolTag::INTEGER:
      push(constantPool_.intValue(cpIndex));
      return;
    case ConstantPoolTag::STRING:
      // A string stays a pool index here; its content is not read.
      push(be386::StringConstantRef(cpIndex));
      return;
    default:
      pushNone();
  }
}

void BytecodePrepass::invoke(int32_t cpIndex, InvokeKind kind) {
  if (kind != InvokeKind::STATIC) return pushNone();
  be386::ConstantPoolReference* ref = constantPool_.methodRef(cpIndex, InvokeKind::STATIC);
  if (ref == nullptr || ref->state() != be386::MethodRefState::RESOLVED) return pushNone();
  be386::BackendMethod* target = ref->targetMethod();
  ModelChecks::require(target != nullptr, "resolved method reference without a target");
  switch (target->callKind()) {
    case CallKind::INTRINSIC_CALL:
      break;
    case CallKind::CALL_TO_MANAGED:
    case CallKind::INDIRECT_CALL_TO_MANAGED:
      callsManagedCode_ = true;
      return pushNone();
    default:
      return pushNone();
  }
  int32_t p = target->intrinsicParameterCount();
  ModelChecks::require(p >= 0 && p <= kRingSize,
                       "intrinsic with more literal arguments than the prepass keeps");
  std::vector<IntrinsicArgument> args(static_cast<size_t>(p));
  // The last argument was pushed last, so popping fills the list from its end.
  for (int32_t i = p - 1; i >= 0; --i) {
    args[static_cast<size_t>(i)] = pop();
    if (ModelChecks::assertionChecks() &&
        std::holds_alternative<std::monostate>(args[static_cast<size_t>(i)])) {
      throw u::InternalError("assert");
    }
  }
  // The call's own position is already in the list, hence the extra 1: with pushes at 0 and 1, the
  // call at 2 and p = 2, the index is 3 - 2 - 1 = 0.
  int64_t at = static_cast<int64_t>(positions_.size()) - p - 1;
  if (at < 0) u::Traps::indexOutOfBounds(at, static_cast<int64_t>(positions_.size()));
  int32_t key = positions_[static_cast<size_t>(at)];
  if (ModelChecks::assertionChecks() && patched_.contains(key)) throw u::InternalError("assert");
  patched_[key] = std::make_unique<be386::PatchedIntrinsicCall>(target, std::move(args));
  pushNone();
}

// This pass makes the records, so the reader that drives it must be given no patched map.
void BytecodePrepass::patchedInstruction(const PatchedInstruction&) {
  u::ErrorUtil::shouldNotCallThis("Unexpected patched bytecode at this phase");
}

void BytecodePrepass::tableSwitch(std::span<const int32_t> operands) {
  targets_.push_back(operands[0]);
  // Operands are default target, low, high, then the targets: low 1 and high 3 give 3 entries, in
  // slots 3 to 5. The 64-bit difference cannot overflow.
  int64_t entries = static_cast<int64_t>(operands[2]) - operands[1] + 1;
  for (int64_t k = 0; k < entries; ++k) targets_.push_back(operands[static_cast<size_t>(3 + k)]);
  pushNone();
}

void BytecodePrepass::lookupSwitch(std::span<const int32_t> operands) {
  targets_.push_back(operands[0]);
  for (int32_t k = 0; k < operands[1]; ++k) {
    // Operands are default target, pair count, then key and target by turns, so the targets sit in
    // slots 3, 5, 7 and so on.
    targets_.push_back(operands[static_cast<size_t>(3 + 2 * k)]);
  }
  pushNone();
}

void BytecodePrepass::dropEnteredRuns() {
  if (targets_.empty() || patched_.empty()) return;
  std::sort(targets_.begin(), targets_.end());
  for (auto it = patched_.begin(); it != patched_.end();) {
    // The positions of the run's later instructions follow its key.
    auto first = std::lower_bound(positions_.begin(), positions_.end(), it->first);
    int32_t count = it->second->instructionCount();
    bool entered = false;
    // Starts at 1 because a branch to the first instruction still executes the whole run: for a
    // run at 0, 1, 2, target 0 keeps it and target 1 drops it.
    for (int32_t i = 1; i < count && first + i < positions_.end(); ++i) {
      entered |= std::binary_search(targets_.begin(), targets_.end(), *(first + i));
    }
    it = entered ? patched_.erase(it) : std::next(it);
  }
  targets_.clear();
}

PatchedMap BytecodePrepass::patchedInstructions() {
  // Must come before the map is filled, since it frees records the map would otherwise point to.
  dropEnteredRuns();
  PatchedMap map;
  for (const auto& [position, record] : patched_) map.emplace(position, record.get());
  return map;
}

}  // namespace qjit::fe_jbc
