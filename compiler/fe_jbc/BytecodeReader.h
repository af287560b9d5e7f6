// Steps through one method's code instruction by instruction, keeping the
// current instruction's entry and operand values (branch offsets turned into
// absolute positions, switch tables unpacked), and walks the code calling a
// `BytecodeVisitor` (`accept`). Runs recorded in the patched map are handed
// to the visitor as one `patchedInstruction` each.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "compiler/be_386/components/BytecodeRecords.h"
#include "compiler/fe_jbc/BytecodeVisitor.h"
#include "compiler/fe_jbc/Opcode.h"

namespace qjit::fe_jbc {

// Position of a run's first instruction -> the record standing for the run.
using PatchedMap = std::unordered_map<int32_t, const PatchedInstruction*>;

class BytecodeReader final : public ByteSource {
 public:
  explicit BytecodeReader(const be386::MethodCode& method, const PatchedMap* patched = nullptr);

  // Fails with "Unexpected end of bytecode stream" at or past the range end.
  int8_t byteAt(int32_t p) const override;
  int32_t limit() const override { return end_; }

  void setRange(int32_t start, int32_t end);
  bool hasMore() const { return pos_ < end_; }
  const Opcode& next();
  int32_t operand(int32_t i) const;
  int32_t singleOperand() const;
  void accept(BytecodeVisitor& visitor);

  int32_t pos() const { return pos_; }
  int32_t end() const { return end_; }
  int32_t codeLength() const { return codeLength_; }
  const Opcode* current() const { return current_; }
  int32_t operandCount() const { return operandCount_; }
  // The operand buffer; slots past `operandCount` hold stale values.
  std::span<const int32_t> operands() const { return operands_; }

 private:
  void dispatch(const Opcode& op, BytecodeVisitor& visitor);

  std::span<const uint8_t> code_;
  const std::array<const Opcode*, 256>* entries_;
  int32_t codeLength_;
  int32_t pos_ = 0;
  int32_t end_ = 0;
  const Opcode* current_ = nullptr;
  std::vector<int32_t> operands_;
  int32_t operandCount_ = 0;
  const PatchedMap* patched_;
};

}  // namespace qjit::fe_jbc
