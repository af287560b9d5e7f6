// The StackMapTable reader over hand-made attributes: every failure row with
// its outcome kind and full text, the frame kinds' offsets, locals sharing,
// chops over two-slot values and the flags of an uninitialised this.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compiler/base/Name.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/verifier/StackMapTableReader.h"
#include "tests/compiler/verifier/VerifierTesting.h"

namespace qjit::verifier {
namespace {

using VT = VerificationType;
using testing::capture;

// Feeds StackMapTable bytes to the reader and compares either the report or the decoded frames
// with expected text. decode is the common path: it builds an entry frame, runs the reader inside
// capture and writes each frame as a short string. The rows depend on fixed surroundings, namely
// this constant pool, the instruction marks in kMarks and a code length of 10, so a change to any
// of them changes what the row bytes mean. The last test sends random bytes down the same path.
std::vector<u::ConstantPoolEntry> pool() {
  // Constant pool indexes start at 1, so entry 0 stays blank. Indexes 1 to 5 exist and 6 is the
  // first one past the end, which a failure row uses.
  std::vector<u::ConstantPoolEntry> p(6);
  p[1].tagByte = 1;
  p[1].textName = fe::ProcessNames::copy("p/A");
  p[2].tagByte = 7;
  p[2].index2Value = 1;
  p[3].tagByte = 1;
  p[3].textName = fe::ProcessNames::copy("[I");
  p[4].tagByte = 7;
  p[4].index2Value = 3;
  p[5].tagByte = 3;  // Integer
  return p;
}

// Offsets 0..9: 1 is inside an instruction, 3 starts a new.
const std::vector<uint8_t> kMarks = {0, 2, 0, 1, 2, 2, 0, 0, 0, 0};

// The frames are filled in after the whole table has been read, so a report from the reader leaves
// the list empty.
struct Decoded {
  testing::Report report;
  std::vector<std::string> frames;  // "offset flags locals | stack" in slots
};

std::string slotName(const VerificationTypeInfo* t) {
  if (t->isObject() || t->isTag19()) {
    return std::string(static_cast<const ReferenceTypeInfo*>(t)->classRef());
  }
  if (t->isUninitialized()) {
    // An uninitialized this has offset -1 and so appears as U-1, while an object from the new at
    // offset 3 appears as U3.
    return "U" + std::to_string(static_cast<const UninitializedTypeInfo*>(t)->offset());
  }
  // Other types appear as their tag number. Second halves are kept, so a long shows as 4,9 and a
  // double as 3,10, and the rows check single slots.
  return std::to_string(t->tag());
}

Decoded decode(const std::vector<uint8_t>* bytes, int32_t maxLocals = 4, int32_t maxStack = 2,
               bool entryThis = false) {
  // A null bytes pointer means that the method has no attribute at all; an empty vector is an
  // attribute that is present but holds nothing. The two have different results.
  Decoded d;
  std::vector<u::ConstantPoolEntry> cp = pool();
  d.report = capture([&] {
    auto entry = StackMapFrame::newEmpty(maxLocals, maxStack);
    if (entryThis) {
      entry->setLocal(0, VT::uninitializedThisType);
      // The flag goes together with the uninitialized this in slot 0. This branch writes slot 0
      // without looking at maxLocals, so entryThis needs room for at least one local.
      entry->setFlags(StackMapFrame::kFlagThisUninit);
    } else if (maxLocals > 0) {
      // Skipped when there are no locals, since setLocal would then report an overflow of its own
      // before the reader had run.
      entry->setLocal(0, VT::integerType);
    }
    std::span<const uint8_t> raw;
    if (bytes != nullptr) raw = *bytes;
    StackMapTableCursor cursor(raw, bytes != nullptr);
    VerificationTypeReader reader(cursor, kMarks, cp, bytes != nullptr);
    auto table = StackMapTableReader::readTable(reader, *entry, maxLocals, maxStack, 10, kMarks);
    for (int32_t i = 0; i < table->frameCount(); ++i) {
      const StackMapFrame& f = *table->frameAt(i);
      std::string s = std::to_string(f.getOffset()) + " " + std::to_string(f.flags()) + " ";
      for (int32_t k = 0; k < f.localsSize(); ++k) s += slotName(f.localAt(k)) + ",";
      s += "|";
      for (int32_t k = 0; k < f.stackSize(); ++k) s += slotName(f.stackAt(k)) + ",";
      d.frames.push_back(s);
    }
  });
  return d;
}

TEST(StackMapTableReaderTest, EveryFailureRowHasItsKindAndText) {
  // Shared by the rows of the two format error kinds. The rows for a misplaced frame are plain
  // verify errors and spell out their own text.
  const std::string fmt = "StackMapTable format error: ";
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t maxStack;
    OutcomeKind kind;
    std::string detail;
  };
  const auto k1 = OutcomeKind::kVerifyError;
  const auto k2 = OutcomeKind::kFormatErrorFailover;
  const auto k3 = OutcomeKind::kFormatError;
  // Bytes 0 and 1 of a row are the frame count, then come the frames. In "append past max_locals",
  // 254 appends three items, a long and two ints, which take four slots; with the entry frame's
  // int that makes five, one more than the maximum of 4. In "chop past the locals", 249 removes
  // two items where the entry frame has one.
  const Row rows[] = {
      {"no count", {}, 2, k3, fmt + "access beyond the end of attribute"},
      {"half a count", {0}, 2, k3, fmt + "access beyond the end of attribute"},
      {"no frame", {0, 1}, 2, k3, fmt + "access beyond the end of attribute"},
      {"no item", {0, 1, 64}, 2, k3, fmt + "access beyond the end of attribute"},
      {"half a delta", {0, 1, 251, 0}, 2, k3, fmt + "access beyond the end of attribute"},
      {"half a class index", {0, 1, 64, 7, 0}, 2, k3, fmt + "access beyond the end of attribute"},
      {"surplus byte", {0, 1, 0, 0}, 2, k3, fmt + "wrong attribute size"},
      {"reserved 128", {0, 1, 128, 0, 0}, 2, k3, fmt + "reserved frame type"},
      {"reserved 246", {0, 1, 246, 0, 0}, 2, k3, fmt + "reserved frame type"},
      {"reserved, delta cut", {0, 1, 200}, 2, k3, fmt + "access beyond the end of attribute"},
      {"item tag 9", {0, 1, 64, 9}, 2, k3, fmt + "bad verification type"},
      {"item tag 255", {0, 1, 64, 255}, 2, k3, fmt + "bad verification type"},
      {"class index 0", {0, 1, 64, 7, 0, 0}, 2, k3, fmt + "bad class index"},
      {"class index past the pool", {0, 1, 64, 7, 0, 6}, 2, k3, fmt + "bad class index"},
      {"class index of a Utf8", {0, 1, 64, 7, 0, 1}, 2, k3, fmt + "bad class index"},
      {"class index of an Integer", {0, 1, 64, 7, 0, 5}, 2, k3, fmt + "bad class index"},
      {"uninitialized at a non-new",
       {0, 1, 64, 8, 0, 2},
       2,
       k2,
       fmt + "bad offset for Uninitialized"},
      {"uninitialized past the code",
       {0, 1, 64, 8, 0xFF, 0xFF},
       2,
       k2,
       fmt + "bad offset for Uninitialized"},
      {"long on a one-slot stack", {0, 1, 64, 4}, 1, k2, fmt + "bad type array size"},
      {"item on an empty stack", {0, 1, 64, 1}, 0, k2, fmt + "bad type array size"},
      {"chop of no locals",
       {0, 2, 0xFF, 0, 0, 0, 0, 0, 0, 248, 0, 0},
       2,
       k2,
       fmt + "bad type array size"},
      {"chop past the locals", {0, 1, 249, 0, 0}, 2, k2, fmt + "bad type array size"},
      {"append past max_locals", {0, 1, 254, 0, 0, 4, 1, 1}, 2, k2, fmt + "bad type array size"},
      {"full frame locals past max",
       {0, 1, 255, 0, 0, 0, 3, 3, 4, 1, 0, 0},
       2,
       k2,
       fmt + "bad type array size"},
      {"full frame stack past max",
       {0, 1, 255, 0, 0, 0, 0, 0, 3, 1, 1, 1},
       2,
       k2,
       fmt + "bad type array size"},
      {"frame inside an instruction", {0, 1, 1}, 2, k1, "StackMapTable error: bad offset"},
      {"frame at code_length", {0, 1, 251, 0, 10}, 2, k1, "StackMapTable error: bad offset"},
      {"frame far past the code",
       {0, 2, 251, 0xFF, 0xFF, 251, 0xFF, 0xFF},
       2,
       k1,
       "StackMapTable error: bad offset"},
  };
  for (const Row& r : rows) {
    // The maximum of 4 locals is the same for these rows, whereas the stack limit varies so that a
    // valid item can be made too big, as with a long on a one-slot stack.
    Decoded d = decode(&r.bytes, 4, r.maxStack);
    EXPECT_TRUE(d.report.aborted) << r.name;
    EXPECT_EQ(d.report.kind, r.kind) << r.name;
    EXPECT_EQ(d.report.message, testing::plain(r.detail)) << r.name;
  }
}

TEST(StackMapTableReaderTest, FramesDecodeToAbsoluteOffsets) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    bool entryThis;
    std::vector<std::string> frames;
  };
  // The first offset is the delta itself; each later one is the previous offset plus delta plus 1,
  // so deltas 2 and 3 in "extended forms" give 2 and 2 + 3 + 1 = 6. A chop counts items, not
  // slots: 250 removes one item, which frees both slots of a double. A full frame gets its flag
  // from its own items, so an uninitialized this on the stack sets it and its absence clears it.
  const Row rows[] = {
      {"two same frames", {0, 2, 0, 1}, false, {"0 0 1,|", "2 0 1,|"}},
      {"same_locals_1 long", {0, 1, 66, 4}, false, {"2 0 1,|4,9,"}},
      {"extended forms", {0, 2, 247, 0, 2, 7, 0, 4, 251, 0, 3}, false, {"2 0 1,|[I,", "6 0 1,|"}},
      {"append then chop behind a long",
       {0, 2, 253, 0, 0, 4, 2, 250, 0, 1},
       false,
       {"0 0 1,4,9,2,|", "2 0 1,4,9,|"}},
      {"chop the double", {0, 2, 252, 0, 0, 3, 250, 0, 1}, false, {"0 0 1,3,10,|", "2 0 1,|"}},
      {"uninitialized of a new", {0, 1, 67, 8, 0, 3}, false, {"3 0 1,|U3,"}},
      {"full frame, this on the stack",
       {0, 1, 255, 0, 2, 0, 1, 7, 0, 2, 0, 1, 6},
       false,
       {"2 2 p/A,|U-1,"}},
      {"chop keeps an uninitialised this",
       {0, 2, 252, 0, 0, 1, 250, 0, 1},
       true,
       {"0 2 U-1,1,|", "2 2 U-1,|"}},
      {"full frame drops the flag", {0, 1, 255, 0, 2, 0, 1, 1, 0, 0}, true, {"2 0 1,|"}},
  };
  for (const Row& r : rows) {
    Decoded d = decode(&r.bytes, 4, 2, r.entryThis);
    EXPECT_FALSE(d.report.aborted) << r.name << ": " << d.report.message;
    // Compares the complete list, so a surplus or missing frame fails as well as a wrong slot.
    EXPECT_EQ(d.frames, r.frames) << r.name;
  }
}

TEST(StackMapTableReaderTest, AMethodWithoutTheAttributeHasNoFrames) {
  // Unlike the row with no count, which is an attribute cut short, a missing attribute is legal
  // and yields an empty table.
  Decoded d = decode(nullptr);
  EXPECT_FALSE(d.report.aborted) << d.report.message;
  EXPECT_TRUE(d.frames.empty());
}

TEST(StackMapTableReaderTest, FramesShareUnchangedLocals) {
  std::vector<u::ConstantPoolEntry> cp = pool();
  // Three frames: two that keep the locals, with deltas 0 and 1, and type 64, which keeps them too
  // and puts an int on the stack. Their offsets are 0, 2 and 3.
  std::vector<uint8_t> bytes = {0, 3, 0, 1, 64, 1};
  capture([&] {
    auto entry = StackMapFrame::newEmpty(2, 1);
    entry->setLocal(0, VT::integerType);
    StackMapTableCursor cursor(bytes);
    VerificationTypeReader reader(cursor, kMarks, cp, true);
    auto table = StackMapTableReader::readTable(reader, *entry, 2, 1, 10, kMarks);
    ASSERT_EQ(table->frameCount(), 3);
    // The first frame copies the entry frame's locals; the later ones share them.
    EXPECT_NE(table->frameAt(0)->locals(), entry->locals());
    // These are pointer comparisons: the frames must hold the same array, not merely equal
    // contents.
    EXPECT_EQ(table->frameAt(1)->locals(), table->frameAt(0)->locals());
    EXPECT_EQ(table->frameAt(2)->locals(), table->frameAt(0)->locals());
  });
}

// Random attributes, short and biased towards valid frame types and items,
// either decode or end in a report: never an internal assertion, a read past
// a buffer (the sanitizer build) or any other failure.
TEST(StackMapTableReaderTest, RandomAttributesOnlyEverReport) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing input
  // comes up again on the next run.
  std::mt19937 random(20261229);
  // Item tags 0 to 8 are valid and 9 is not; the larger values lie at the edges between frame
  // types, such as 63 and 64 or 246 and 247.
  const uint8_t interesting[] = {0,  1,   2,   3,   4,   5,   6,   7,   8,   9,   63,
                                 64, 127, 128, 246, 247, 248, 250, 251, 252, 254, 255};
  int decoded = 0;
  int reported = 0;
  for (int n = 0; n < 20000; ++n) {
    std::vector<uint8_t> bytes(random() % 24);
    for (uint8_t& b : bytes) {
      b = random() % 2 == 0 ? interesting[random() % sizeof interesting]
                            : static_cast<uint8_t>(random());
    }
    // About half of the longer inputs get a frame count of 0 to 3. A fully random count would
    // usually be far more than 23 bytes can hold, so few inputs would decode.
    if (bytes.size() >= 2 && random() % 2 == 0) {
      bytes[0] = 0;
      bytes[1] = static_cast<uint8_t>(random() % 4);
    }
    int32_t maxLocals = static_cast<int32_t>(random() % 5);
    int32_t maxStack = static_cast<int32_t>(random() % 4);
    // An uninitialized this is asked for just when there is a local to hold it, as decode writes
    // slot 0 unconditionally in that case.
    Decoded d = decode(&bytes, maxLocals, maxStack, maxLocals > 0 && random() % 2 == 0);
    (d.report.aborted ? reported : decoded) += 1;
  }
  // Both outcomes occur, so the inputs reach past the first checks.
  EXPECT_GT(decoded, 100);
  EXPECT_GT(reported, 100);
}

}  // namespace
}  // namespace qjit::verifier
