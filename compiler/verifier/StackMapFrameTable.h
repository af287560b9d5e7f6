// The frames a method's StackMapTable records, and the checks of the current
// frame against them at branch targets and instruction boundaries.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "compiler/verifier/StackMapFrame.h"
#include "compiler/verifier/VerifyError.h"

namespace qjit::verifier {

class StackMapFrameTable {
 public:
  static constexpr std::string_view kInvalidBranchTarget = "Invalid branch target %d";
  static constexpr std::string_view kInconsistentFrames =
      "Inconsistent stackmap frames at branch target %d";
  static constexpr std::string_view kUninitializedOnBackwardBranch =
      "Uninitialized object exists on backward branch %d";
  static constexpr std::string_view kExpectingFrame =
      "Expecting a stackmap frame at branch target %d";

  StackMapFrameTable(int32_t codeLength, std::vector<std::unique_ptr<StackMapFrame>> frames)
      : codeLength_(codeLength), frames_(std::move(frames)) {}

  int32_t codeLength() const { return codeLength_; }
  int32_t frameCount() const { return static_cast<int32_t>(frames_.size()); }
  // The recorded frame at index; null outside the table.
  const StackMapFrame* frameAt(int32_t index) const;

  // A branch from current to target: inside the code, matching the frame
  // recorded there, and with no uninitialised object when it goes backwards.
  void checkBranchTarget(const StackMapFrame& current, int32_t target) const;
  // Checks current against the first frame recorded at offset with the
  // caller's message.
  void matchFrameAt(const StackMapFrame& current, int32_t offset, VerifyArgs args,
                    std::string_view format) const;
  // Checks current against frame index (when check), then makes current's
  // contents those of the frame (when copy).
  void matchFrame(StackMapFrame& current, int32_t target, int32_t index, VerifyArgs args,
                  std::string_view format, bool copy, bool check) const;

 private:
  void check(const StackMapFrame& current, int32_t target, int32_t index, VerifyArgs args,
             std::string_view format) const;

  int32_t codeLength_;
  std::vector<std::unique_ptr<StackMapFrame>> frames_;
};

}  // namespace qjit::verifier
