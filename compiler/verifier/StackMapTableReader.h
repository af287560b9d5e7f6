// Decodes a method's StackMapTable attribute into its table of frames.
//
// Malformed attributes are class-format errors, slot counts beyond the
// method's limits and Uninitialized items that name no new instruction are
// class-format errors that still allow the fall-back, and a frame that does
// not sit on the start of an instruction is a verify error. Every read is
// checked against the attribute's length; nothing is read past its end.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "compiler/verifier/StackMapFrame.h"
#include "compiler/verifier/StackMapFrameTable.h"

namespace qjit::u {
struct ConstantPoolEntry;
}

namespace qjit::verifier {

// Marks of the code offsets, one byte each, made by the stack-map verifier.
namespace imark {
constexpr uint8_t kInstruction = 0;
constexpr uint8_t kNewInstruction = 1;  // opcode 0xBB starts here
constexpr uint8_t kInside = 2;          // not the start of an instruction
}  // namespace imark

// A position in the attribute's bytes (none when the method has no
// StackMapTable).
class StackMapTableCursor {
 public:
  explicit StackMapTableCursor(std::span<const uint8_t> bytes, bool present = true)
      : bytes_(bytes), present_(present) {}
  bool present() const { return present_; }
  int32_t position() const { return position_; }
  int32_t length() const { return static_cast<int32_t>(bytes_.size()); }
  // The next byte or big-endian 16-bit value; past the end, the format error
  // "access beyond the end of attribute" (which does not return).
  int32_t readU1();
  int32_t readU2();

 private:
  std::span<const uint8_t> bytes_;
  bool present_;
  int32_t position_ = 0;
};

// Reads verification_type_info items of one method.
class VerificationTypeReader {
 public:
  VerificationTypeReader(StackMapTableCursor& cursor, std::span<const uint8_t> instructionMarks,
                         std::span<const u::ConstantPoolEntry> pool, bool readCount);
  int32_t entryCount() const { return entryCount_; }
  int32_t frameFlags() const { return frameFlags_; }
  void setFrameFlags(int32_t flags) { frameFlags_ = flags; }
  StackMapTableCursor& cursor() { return cursor_; }
  // Reads one item into slots[index] (two slots for Long and Double); the
  // next free slot index.
  int32_t read(Slots& slots, int32_t index);

 private:
  StackMapTableCursor& cursor_;
  std::span<const uint8_t> marks_;
  std::span<const u::ConstantPoolEntry> pool_;
  int32_t entryCount_ = 0;
  int32_t frameFlags_ = 0;
};

class StackMapTableReader {
 public:
  static constexpr std::string_view kFormatError = "StackMapTable format error: %s";
  static constexpr std::string_view kAccessBeyondEnd = "access beyond the end of attribute";
  static constexpr std::string_view kWrongAttributeSize = "wrong attribute size";
  static constexpr std::string_view kReservedFrameType = "reserved frame type";
  static constexpr std::string_view kBadClassIndex = "bad class index";
  static constexpr std::string_view kBadVerificationType = "bad verification type";
  static constexpr std::string_view kBadUninitializedOffset =
      "StackMapTable format error: bad offset for Uninitialized";
  static constexpr std::string_view kBadTypeArraySize =
      "StackMapTable format error: bad type array size";
  static constexpr std::string_view kBadOffset = "StackMapTable error: bad offset";

  // Decodes the table; every failure reports through VerifyError and does
  // not return. The entry frame is the method's frame at offset 0.
  static std::unique_ptr<StackMapFrameTable> readTable(VerificationTypeReader& reader,
                                                       const StackMapFrame& entry,
                                                       int32_t maxLocals, int32_t maxStack,
                                                       int32_t codeLength,
                                                       std::span<const uint8_t> instructionMarks);
  // Returns when 0 <= count <= maximum, otherwise reports "bad type array size".
  static void checkCount(int32_t count, int32_t maximum);
  // Reports "StackMapTable format error: %s" with the detail (kind 3).
  [[noreturn]] static void formatError(std::string_view detail);
};

}  // namespace qjit::verifier
