// The per-method working state of the stack-map verifier, shared by the
// files of its rule families.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/fe_jbc/ParsedAttribute.h"
#include "compiler/verifier/SplitVerifier.h"
#include "compiler/verifier/StackMapFrame.h"
#include "compiler/verifier/StackMapFrameTable.h"

namespace qjit::verifier {

struct SplitVerifier::Method {
  std::string_view name;
  std::string_view descriptor;
  int32_t flags = 0;
  const u::ParsedCode* code = nullptr;
  std::span<const uint8_t> bytes;
  std::span<const u::ExceptionTableEntry> handlers;
  std::vector<uint8_t> marks;
  std::unique_ptr<StackMapFrame> frame;
  std::unique_ptr<StackMapFrame> handlerFrame;
  std::unique_ptr<StackMapFrameTable> table;
  // The union of the protected ranges: [handlerStart, handlerEnd).
  int32_t handlerStart = 0;
  int32_t handlerEnd = -1;
  // Null for a void method.
  const VerificationTypeInfo* returnType = nullptr;
  bool isInit = false;
  int32_t nextFrameIndex = 0;
  bool noFallThrough = false;

  int32_t offset() const { return frame->getOffset(); }
  int32_t codeLength() const { return static_cast<int32_t>(bytes.size()); }
};

}  // namespace qjit::verifier
