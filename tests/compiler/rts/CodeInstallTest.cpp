// Installing assembled segments into the code definitions, through a sink
// that records every call: the fixup-kind table and its refusal, fixups
// the segment resolves itself, the range check, and the order and
// current-record bookkeeping of code and data installation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assembler/Symbol.h"
#include "assembler/bytes/Fixup.h"
#include "assembler/bytes/Segment.h"
#include "compiler/rts/CodeInstall.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::rts {
namespace {

using qkrn::assembler::Symbol;
using qkrn::assembler::bytes::FixupKind;
using qkrn::assembler::bytes::Segment;
using testing::failureOf;

// Runs CodeInstall against a sink that turns most calls into short log strings and keeps fixups
// and code bytes in lists of their own, so a test can compare a whole call sequence at once. Each
// test builds a Segment byte by byte, binds it to a start symbol and hands it with the sink to
// importFixups, installCode or installDataObject. The sink's counters and owner are public, so a
// test can set the state an installation starts from. A Symbol's own address serves as its fixup
// target, which makes the expected records plain pointer comparisons.
class RecordingCodeDef final : public CodeDefSink {
 public:
  struct FixupRecord {
    const void* target;
    int64_t addend;
    int32_t offset;
    int32_t code;
    bool operator==(const FixupRecord&) const = default;
  };

  // Numbers come from the records counter, not from current, so moving current back never makes a
  // number repeat: with records at 3 and current at 2 the next record is 4.
  int32_t newSegmentRecord() override {
    current = ++records;
    log.push_back("new " + std::to_string(current));
    return current;
  }
  int32_t currentSegment() const override { return current; }
  void setCurrentSegment(int32_t record) override {
    current = record;
    log.push_back("current " + std::to_string(record));
  }
  void reserveFixups(int32_t count) override { log.push_back("reserve " + std::to_string(count)); }
  // Fixups go to their own list and leave no log line, so the log shows the reserved count but not
  // where the fixups fall among the other calls.
  void addFixup(const void* target, int64_t addend, int32_t offset, int32_t code) override {
    fixups.push_back({target, addend, offset, code});
  }
  // The bytes replace those of the previous segment, so code holds the last one installed while
  // the log keeps every size.
  void appendCode(std::span<const uint8_t> bytes) override {
    code.assign(bytes.begin(), bytes.end());
    log.push_back("append " + std::to_string(bytes.size()));
  }
  void setSegmentFlag(int8_t flag) override { log.push_back("flag " + std::to_string(flag)); }
  void setSegmentAlignment(int32_t alignment) override {
    log.push_back("align " + std::to_string(alignment));
  }
  void markCodeRange(int32_t length) override { log.push_back("range " + std::to_string(length)); }
  void buildExceptionSites() override { log.push_back("sites"); }
  const void* currentProc() const override { return proc; }
  // The owner is judged against proc at the time of the call, and whatever differs from it is
  // logged as data. The current record is printed too, since attaching acts on it.
  void attachCode(const void* owner) override {
    log.push_back(std::string("attach ") + (owner == proc ? "proc" : "data") + " to " +
                  std::to_string(current));
  }
  const void* fixupTarget(Symbol* symbol) override { return symbol; }
  const void* dataObjectOf(Symbol* symbol) override { return symbol; }
  void setDataLength(const void*, int32_t length) override {
    log.push_back("length " + std::to_string(length));
  }

  int32_t records = 0;
  int32_t current = 0;
  const void* proc = nullptr;
  std::vector<std::string> log;
  std::vector<FixupRecord> fixups;
  std::vector<uint8_t> code;
};

// Appends a field of the kind's width at the segment's end, with a fixup.
void field(Segment& s, FixupKind kind, Symbol* target) {
  // The fixup takes the segment's present length as its offset, so it must be added before the
  // bytes of its field.
  s.addFixup(kind, target);
  for (int i = 0; i < kind.width().nbytes(); ++i) s.addByte(0);
}

TEST(CodeInstall, FixupKindsAndTheirCodes) {
  const std::pair<FixupKind, int32_t> rows[] = {
      {FixupKind::ADDR32, 0},      {FixupKind::ADDR64, 3},     {FixupKind::OFFS32, 6},
      {FixupKind::CODE_OFFS32, 7}, {FixupKind::TDINDEX32, 10}, {FixupKind::STRINGREF32, 14}};
  Symbol foreign;
  Symbol start;
  Segment s;
  // One leading byte puts the first field at offset 1, so an offset that was dropped or left at
  // zero would show.
  s.addByte(0x90);
  for (const auto& [kind, code] : rows) {
    EXPECT_EQ(CodeInstall::kindCode(kind), code) << kind.name();
    field(s, kind, &foreign);
  }
  EXPECT_EQ(failureOf([] { CodeInstall::kindCode(FixupKind::CODE_OFFS8); }),
            "should not reach here (extra information: fixup kind CODE_OFFS8)");
  RecordingCodeDef codeDef;
  // An unbound segment is refused.
  EXPECT_NE(failureOf([&] { CodeInstall::importFixups(s, codeDef); }), "no failure");
  s.bind(&start);
  CodeInstall::importFixups(s, codeDef);
  std::vector<RecordingCodeDef::FixupRecord> expected;
  // The expected offsets follow from the widths alone: field() writes exactly that many bytes, so
  // each field starts where the one before it ended.
  int32_t offset = 1;
  for (const auto& [kind, code] : rows) {
    expected.push_back({&foreign, 0, offset, code});
    offset += kind.width().nbytes();
  }
  EXPECT_EQ(codeDef.fixups, expected);
}

TEST(CodeInstall, SelfResolvedFixupsLeaveNoRecordAndShortJumpsAreRefused) {
  Symbol start;
  Segment s;
  auto* target = s.newLabel();
  field(s, FixupKind::CODE_OFFS32, target);
  // The label is bound at offset 4, right behind the field at offset 0, so the patched value is 4
  // - 0 = 4, stored low byte first.
  s.bindLabel(target, s.length());
  s.addByte(0xC3);
  s.bind(&start);
  RecordingCodeDef codeDef;
  // Only the address of this variable matters; it gives the code a non-null owner.
  int proc = 0;
  codeDef.proc = &proc;
  CodeInstall::installCode(s, 1, 5, codeDef);
  EXPECT_TRUE(codeDef.fixups.empty());
  // The segment patched the field itself: the label lies 4 bytes after it.
  EXPECT_EQ(codeDef.code, (std::vector<uint8_t>{4, 0, 0, 0, 0xC3}));

  Symbol foreign;
  Segment shortJump;
  // The target is no label of this segment, so the segment cannot resolve the field and the fixup
  // reaches importFixups, where its kind has no code.
  field(shortJump, FixupKind::CODE_OFFS8, &foreign);
  shortJump.bind(&start);
  EXPECT_EQ(failureOf([&] { CodeInstall::importFixups(shortJump, codeDef); }),
            "should not reach here (extra information: fixup kind CODE_OFFS8)");

  // A field that would reach past the segment's end is refused.
  Segment cut;
  cut.addByte(0x90);
  // The 64-bit field starts at offset 1 but just one byte follows, so the segment ends at 2, well
  // inside the field.
  cut.addFixup(FixupKind::ADDR64, &foreign);
  cut.addByte(0);
  cut.bind(&start);
  EXPECT_EQ(failureOf([&] { CodeInstall::importFixups(cut, codeDef); }),
            "should not reach here (extra information: fixup at 1 outside a segment of 2 bytes)");
}

TEST(CodeInstall, CodeAndDataRecordsInTheirOrder) {
  Symbol start;
  Symbol foreign;
  Segment code;
  code.addByte(0xE8);
  field(code, FixupKind::CODE_OFFS32, &foreign);
  code.bind(&start);
  RecordingCodeDef codeDef;
  int proc = 0;
  codeDef.proc = &proc;
  // The arguments 2 and 3 come back as the segment flag and the code range. The opcode byte and
  // the 4-byte field make up the 5 appended bytes.
  CodeInstall::installCode(code, 2, 3, codeDef);
  EXPECT_EQ(codeDef.log, (std::vector<std::string>{"new 1", "reserve 1", "append 5", "flag 2",
                                                   "range 3", "sites", "attach proc to 1"}));
  EXPECT_EQ(codeDef.currentSegment(), 1);
  // A negative length skips the code range and still attaches.
  codeDef.log.clear();
  // A bound segment can be installed again; it gets a fresh record, here 2.
  CodeInstall::installCode(code, 0, -1, codeDef);
  EXPECT_EQ(codeDef.log, (std::vector<std::string>{"new 2", "reserve 1", "append 5", "flag 0",
                                                   "sites", "attach proc to 2"}));
  // Outside a procedure the code has no owner.
  codeDef.proc = nullptr;
  // The refusal comes after a record was taken: this attempt uses up number 3, which is why the
  // data object below becomes 4.
  EXPECT_NE(failureOf([&] { CodeInstall::installCode(code, 0, 5, codeDef); }), "no failure");

  Symbol dataSymbol;
  Segment data;
  data.setAlignment(16);
  for (int i = 0; i < 24; ++i) data.addByte(i);
  data.bind(&dataSymbol);
  codeDef.log.clear();
  // Gives the data installation a known record to return to.
  codeDef.current = 2;
  CodeInstall::installDataObject(data, codeDef);
  // Record 4 is filled first, then 2 is made current again while the length is set, 4 returns for
  // the attachment, and 2 is left current at the end. Code installation, by contrast, leaves its
  // new record current.
  EXPECT_EQ(codeDef.log,
            (std::vector<std::string>{"new 4", "align 16", "reserve 0", "append 24", "current 2",
                                      "length 24", "current 4", "attach data to 4", "current 2"}));
  EXPECT_EQ(codeDef.currentSegment(), 2);
  Segment unbound;
  EXPECT_NE(failureOf([&] { CodeInstall::installDataObject(unbound, codeDef); }), "no failure");
}

}  // namespace
}  // namespace qjit::rts
