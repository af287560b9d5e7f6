/*
 * Decodes the bytes of a StackMapTable attribute into a list of frames, each built on the one
 * before it. The cursor hands out bounds-checked bytes, the type reader turns them into
 * verification types in slot arrays, and readTable loops over the entries and picks a layout by
 * frame type. The type reader takes the entry count from the cursor in its constructor, so it must
 * be built before any entry is read. After the first entry, frames that add no locals share the
 * previous frame's array. The code after each check relies on error reports not returning.
 */
#include "compiler/verifier/StackMapTableReader.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "compiler/fe_jbc/ClassFileRecord.h"

namespace qjit::verifier {

// ---- cursor ----

int32_t StackMapTableCursor::readU1() {
  if (!present_ || position_ >= length()) {
    StackMapTableReader::formatError(StackMapTableReader::kAccessBeyondEnd);
  }
  return bytes_[static_cast<size_t>(position_++)];
}

int32_t StackMapTableCursor::readU2() {
  // Comparing with length() - 1 demands two remaining bytes. For an empty attribute that is -1, so
  // position 0 already fails.
  if (!present_ || position_ >= length() - 1) {
    StackMapTableReader::formatError(StackMapTableReader::kAccessBeyondEnd);
  }
  int32_t hi = bytes_[static_cast<size_t>(position_)];
  int32_t lo = bytes_[static_cast<size_t>(position_ + 1)];
  position_ += 2;
  return (hi << 8) | lo;
}

// ---- items ----

VerificationTypeReader::VerificationTypeReader(StackMapTableCursor& cursor,
                                               std::span<const uint8_t> instructionMarks,
                                               std::span<const u::ConstantPoolEntry> pool,
                                               bool readCount)
    : cursor_(cursor), marks_(instructionMarks), pool_(pool) {
  // Without readCount the count stays 0 and readTable decodes no entries.
  if (readCount) entryCount_ = cursor_.readU2();
}

int32_t VerificationTypeReader::read(Slots& slots, int32_t index) {
  int32_t tag = cursor_.readU1();
  const VerificationTypeInfo* type = nullptr;
  switch (tag) {
    case vtag::kTop:
    case vtag::kInteger:
    case vtag::kFloat:
    case vtag::kDouble:
    case vtag::kLong:
    case vtag::kNull:
      type = VerificationType::typeOfTag(tag);
      break;
    case vtag::kObject: {
      int32_t cp = cursor_.readU2();
      const ReferenceTypeInfo* t = nullptr;
      // Index 0, an index past the pool and an entry of another kind leave t null, as does a name
      // that ofConstant refuses, so they all end in the same format error.
      if (cp != 0 && static_cast<size_t>(cp) < pool_.size() &&
          pool_[static_cast<size_t>(cp)].tag() == u::ClassFileRecord::kClassTag) {
        t = VerificationType::ofConstant(cp, pool_);
      }
      if (t == nullptr) StackMapTableReader::formatError(StackMapTableReader::kBadClassIndex);
      type = t;
      break;
    }
    case vtag::kUninitializedThisItem:
      // Only ORed in, so the flags gather over all items read since the last setFrameFlags;
      // readTable chooses the starting value for each entry.
      frameFlags_ |= StackMapFrame::kFlagThisUninit;
      type = VerificationType::uninitializedThisType;
      break;
    case vtag::kUninitialized: {
      int32_t offset = cursor_.readU2();
      // An ordinary instruction start is not enough here: the mark must say that a new instruction
      // begins at the offset. The size test comes first because a 16-bit offset may lie past the
      // marks.
      if (static_cast<size_t>(offset) >= marks_.size() ||
          marks_[static_cast<size_t>(offset)] != imark::kNewInstruction) {
        VerifyError::verifyError(StackMapTableReader::kBadUninitializedOffset, {});
      }
      type = VerificationType::uninitialized(offset);
      break;
    }
    default:
      StackMapTableReader::formatError(StackMapTableReader::kBadVerificationType);
  }
  bool two = type->isTwoSlotFirst();
  // The arrays are sized for two slots per item; a short one is a bad count.
  if (index < 0 || static_cast<size_t>(index) + (two ? 2 : 1) > slots.size()) {
    VerifyError::verifyError(StackMapTableReader::kBadTypeArraySize, {});
  }
  slots[static_cast<size_t>(index)] = type;
  if (!two) return index + 1;
  // The second half gets its own marker, so that a later chop can step back over both slots as one
  // item. A Long read at index 3 fills slots 3 and 4 and returns 5.
  slots[static_cast<size_t>(index) + 1] =
      type->isLong() ? VerificationType::longSecondType : VerificationType::doubleSecondType;
  return index + 2;
}

// ---- the table ----

void StackMapTableReader::checkCount(int32_t count, int32_t maximum) {
  // Also catches the -1 that readTable uses for a chop that cannot be done.
  if (count < 0 || count > maximum) VerifyError::verifyError(kBadTypeArraySize, {});
}

void StackMapTableReader::formatError(std::string_view detail) {
  const VerifyArg arg[] = {detail};
  VerifyError::formatError(kFormatError, arg);
}

namespace {

SlotArray newSlots(int64_t n) {
  // Null stands for no slots. The loops that dereference the result run zero times in that case.
  if (n <= 0) return nullptr;
  return std::make_shared<Slots>(static_cast<size_t>(n), VerificationType::topType);
}

// The first entry never shares the entry frame's locals: it gets a copy of
// localsSize slots.
SlotArray localsFrom(const StackMapFrame& previous, bool first) {
  // The array is shared, not copied, so it must not be written once a frame holds it. Entries that
  // add locals build their own array instead.
  if (!first) return previous.localsArray();
  int32_t n = previous.localsSize();
  SlotArray copy = newSlots(n);
  for (int32_t i = 0; i < n; ++i) (*copy)[static_cast<size_t>(i)] = previous.localAt(i);
  return copy;
}

}  // namespace

std::unique_ptr<StackMapFrameTable> StackMapTableReader::readTable(
    VerificationTypeReader& reader, const StackMapFrame& entry, int32_t maxLocals, int32_t maxStack,
    int32_t codeLength, std::span<const uint8_t> instructionMarks) {
  int32_t count = reader.entryCount();
  std::vector<std::unique_ptr<StackMapFrame>> frames;
  frames.reserve(static_cast<size_t>(std::max(count, 0)));
  StackMapTableCursor& cursor = reader.cursor();
  const StackMapFrame* previous = &entry;
  int64_t lastOffset = 0;
  for (int32_t i = 0; i < count; ++i) {
    bool first = i == 0;
    // Flags only accumulate in the reader, so without this reset one entry's uninitialized-this
    // flag would leak into the next.
    reader.setFrameFlags(0);
    int32_t frameType = cursor.readU1();
    int32_t delta = frameType;
    // Types from 128 up carry an explicit 16-bit delta; below 64 the type is the delta itself, and
    // from 64 to 127 it is the type less 64.
    if (frameType >= 128) delta = cursor.readU2();
    if (frameType >= 64 && frameType < 128) delta = frameType - 64;
    // Each later offset adds one extra, so offsets strictly increase and no two frames share one.
    // A first entry of type 10 sits at 10, and a following type 5 at 10 + 5 + 1 = 16.
    int64_t offset = first ? delta : lastOffset + delta + 1;
    int32_t at = static_cast<int32_t>(std::min<int64_t>(offset, INT32_MAX));
    std::unique_ptr<StackMapFrame> frame;
    if (frameType < 64 || frameType == 251) {
      frame = StackMapFrame::create(at, previous->flags(), previous->localsSize(), 0, nullptr,
                                    localsFrom(*previous, first), maxStack, maxLocals);
    } else if (frameType < 128 || frameType == 247) {
      // One stack item needs at most two slots. A Long with maxStack 1 decodes into both and is
      // then refused by checkCount.
      SlotArray stack = newSlots(2);
      int32_t slots = reader.read(*stack, 0);
      checkCount(slots, maxStack);
      frame = StackMapFrame::create(at, previous->flags() | reader.frameFlags(),
                                    previous->localsSize(), slots, std::move(stack),
                                    localsFrom(*previous, first), maxStack, maxLocals);
    } else if (frameType < 247) {
      formatError(kReservedFrameType);
    } else if (frameType < 251) {
      // Types 248 to 250 drop 3 to 1 locals, counted as items rather than slots.
      int32_t k = 251 - frameType;
      int32_t newCount = -1;
      if (previous->locals() != nullptr && previous->localsSize() > 0) {
        int32_t p = previous->localsSize() - 1;
        int32_t removed = 0;
        // Walks back from the last slot, taking two slots when it meets a second half. With locals
        // Integer, Long, Long second and k = 1, p goes from 2 to 0 and newCount is 1; with k = 3
        // only two items exist, so newCount becomes -1.
        while (removed < k && p >= 0) {
          p -= previous->localAt(p)->isSecondSlot() ? 2 : 1;
          ++removed;
        }
        newCount = removed == k && p >= -1 ? p + 1 : -1;
      }
      checkCount(newCount, maxLocals);
      SlotArray locals = localsFrom(*previous, first);
      // The chop may have removed the uninitialized this, so the flag is worked out afresh from
      // the locals that remain. Comparing pointers suffices because that type is a single shared
      // instance.
      int32_t flags = 0;
      for (int32_t s = 0; s < newCount; ++s) {
        if (previous->localAt(s) == VerificationType::uninitializedThisType) {
          flags = StackMapFrame::kFlagThisUninit;
        }
      }
      frame = StackMapFrame::create(at, flags, newCount, 0, nullptr, std::move(locals), maxStack,
                                    maxLocals);
    } else if (frameType < 255) {
      int32_t k = frameType - 251;
      int32_t base = previous->localsSize();
      // Sized for the worst case of k two-slot items after the existing locals. With base 2 and
      // type 253, a Long and an Integer move slot from 2 to 4 to 5.
      SlotArray locals = newSlots(2 * k + base);
      for (int32_t s = 0; s < base; ++s) (*locals)[static_cast<size_t>(s)] = previous->localAt(s);
      // Appending keeps all earlier locals, so the previous flags carry over and read can only add
      // to them.
      reader.setFrameFlags(previous->flags());
      int32_t slot = base;
      for (int32_t n = 0; n < k; ++n) slot = reader.read(*locals, slot);
      checkCount(slot, maxLocals);
      frame = StackMapFrame::create(at, reader.frameFlags(), slot, 0, nullptr, std::move(locals),
                                    maxStack, maxLocals);
    } else {
      // A full frame takes nothing from its predecessor: its flags come only from its own items.
      // The counts are in items, so the limits are checked on the slots actually filled.
      int32_t nLocals = cursor.readU2();
      SlotArray locals = newSlots(2 * static_cast<int64_t>(nLocals));
      int32_t localSlots = 0;
      for (int32_t n = 0; n < nLocals; ++n) localSlots = reader.read(*locals, localSlots);
      checkCount(localSlots, maxLocals);
      int32_t nStack = cursor.readU2();
      SlotArray stack = newSlots(2 * static_cast<int64_t>(nStack));
      int32_t stackSlots = 0;
      for (int32_t n = 0; n < nStack; ++n) stackSlots = reader.read(*stack, stackSlots);
      checkCount(stackSlots, maxStack);
      frame = StackMapFrame::create(at, reader.frameFlags(), localSlots, stackSlots,
                                    std::move(stack), std::move(locals), maxStack, maxLocals);
    }
    // Tests the unclamped 64-bit offset; the clamped copy only serves to build the frame. The
    // bounds tests must precede the marks lookup.
    if (offset >= codeLength || offset < 0 ||
        static_cast<uint64_t>(offset) >= instructionMarks.size() ||
        instructionMarks[static_cast<size_t>(offset)] == imark::kInside) {
      VerifyError::reportAtOffset(-1, kBadOffset, {});
    }
    frames.push_back(std::move(frame));
    // Points at the heap object owned by the vector's element, so it stays valid as frames are
    // added.
    previous = frames.back().get();
    lastOffset = offset;
  }
  // Bytes left over after the last entry make the attribute malformed. A method without the
  // attribute has nothing to compare.
  if (cursor.present() && cursor.position() != cursor.length()) formatError(kWrongAttributeSize);
  return std::make_unique<StackMapFrameTable>(codeLength, std::move(frames));
}

}  // namespace qjit::verifier
