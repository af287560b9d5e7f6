// The type-inference verifier's node: one per instruction start of a method,
// chained in code order. The verifier owns the meaning of every field; this
// record only holds them.
#pragma once

#include <cstdint>

namespace qjit::u {

class VerifierState;
class InferenceRefType;

class InferenceNode {
 public:
  // A node as the boundary pass makes it: state none, not dirty, no
  // protected access, no following node.
  InferenceNode(int32_t pc, int16_t opcode, int32_t operand, int32_t retPc) noexcept
      : pc(pc), operand(operand), retPc(retPc), opcode(opcode) {}

  virtual const char* recordKind() const { return "InferenceNode"; }

  int32_t pc;
  VerifierState* state = nullptr;          // the state on entry
  InferenceRefType* resultType = nullptr;  // prepared at decoding, or none
  InferenceNode* next = nullptr;           // the node of the following instruction
  int32_t operand;
  int32_t retPc;
  int16_t opcode;
  uint8_t dirty = 0;
  uint8_t protectedAccess = 0;
};

}  // namespace qjit::u
