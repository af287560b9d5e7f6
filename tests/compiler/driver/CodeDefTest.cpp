// Segments under construction: growth, the little-endian emitters, the
// segment stack, attachments to objects, fixups with their kernel kinds,
// exception sites, source marks, appending and comparing segments.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/base/ObjList.h"
#include "compiler/base/RequestArena.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/NumValue.h"
#include "compiler/fe/pcK.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::be {
namespace {

using testing::failureOf;
using testing::RequestScope;
using Bytes = std::vector<uint8_t>;

// Drives the segment builder through its static interface and compares the bytes, tables and
// refusals it yields. The tests open a segment, let emitters append to whichever segment is
// current, close it and inspect the record that the close returns. The current segment and the
// stack beneath it are shared static state, so an open has to be matched by a close before the
// enclosing segment can be used again. Refused calls are checked through the text of their
// failure, which several tests follow with a check that the segment is unchanged. Objects and
// constant records come from the current request's arena and are not freed one by one.
class Segments : public ::testing::Test {
 protected:
  Segments() { CodeDef::init(); }
  ~Segments() override {
    // Attachments are dropped before the request's memory goes.
    fe::pcK::clearExts();
  }

  // Most tests need just an object to attach to or point at, so the default mode serves them;
  // ob_proc makes the kind of object that linkCode refuses.
  fe::IRObject* object(int8_t mode = fe::ob_cons) {
    auto* o = fe::RequestArena::current().make<fe::JPlainObject>();
    o->mode = mode;
    return o;
  }
  // Runs emitters on a new segment; answers its bytes.
  template <class Body>
  Bytes emitted(Body body) {
    // The body must leave the segment stack as it found it, or the close below would return a
    // different segment. The bytes are copied out, so the result does not depend on the segment's
    // later life.
    CodeDef::newSegment();
    body();
    CodeSegmentDef* s = CodeDef::closeSegment();
    return Bytes(s->bytes().begin(), s->bytes().end());
  }

  // Being a member, it is constructed before the constructor body calls init and destroyed after
  // the destructor body has cleared the attachments. Both orders matter, since the objects live in
  // this request's memory.
  RequestScope request;
};

TEST_F(Segments, ArraysGrowToTwiceTheLengthAndAlwaysMakeRoom) {
  CodeDef::newSegment();
  CodeSegmentDef* s = CodeDef::current();
  // The array is not allocated until something is written.
  EXPECT_EQ(s->data, nullptr);
  struct Step {
    int bytes;  // written one at a time, or one 4-byte value when negative
    int32_t capacity;
  } const steps[] = {{1, 32}, {31, 32}, {1, 64}, {31, 64}, {1, 128}};
  // The running lengths are 1, 32, 33, 64 and 65. A write that exactly fills the array leaves it
  // alone; the next byte makes it grow, so capacity 32 lasts through length 32 and becomes 64 at
  // length 33.
  for (const Step& step : steps) {
    for (int i = 0; i < step.bytes; ++i) CodeDef::genByte(i & 0xFF);
    EXPECT_EQ(s->capacity, step.capacity) << s->length;
  }
  CodeDef::closeSegment();
  // A 4-byte value at length 30 of a 32-byte array: 60, not 64.
  CodeDef::newSegment();
  for (int i = 0; i < 30; ++i) CodeDef::genByte(7);
  // Needs 34 bytes where 32 are available. The growth doubles the 30 bytes in use, not the 32
  // allocated, which is why the result is no power of two.
  CodeDef::genLong(-1);
  EXPECT_EQ(CodeDef::current()->capacity, 60);
  EXPECT_EQ(CodeDef::currentPos(), 34);
  CodeDef::closeSegment();
  // Adopted arrays: copied, and grown however short they are.
  struct Adopt {
    int32_t n;
    int extra;
    int32_t capacity;
  } const adopts[] = {{40, 1, 80}, {3, 8, 32}, {0, 1, 32}, {20, 20, 40}};
  for (const Adopt& a : adopts) {
    // Two bytes longer than what is adopted, so the count argument and not the vector's size must
    // decide the length. It also keeps source[0] valid when n is 0.
    Bytes source(static_cast<size_t>(a.n) + 2, 0xAB);
    CodeDef::newSegment();
    CodeDef::adoptData(source, a.n);
    source[0] = 0;  // the segment holds its own copy
    for (int i = 0; i < a.extra; ++i) CodeDef::genDoubleBits(0.0);
    CodeSegmentDef* adopted = CodeDef::closeSegment();
    EXPECT_EQ(adopted->length, a.n + 8 * a.extra) << a.n;
    EXPECT_GE(adopted->capacity, adopted->length) << a.n;
    // The exact capacity is compared where a single double follows the adopted bytes: 40 doubles
    // to 80, while 0 gets the minimum of 32. Rows with more doubles may grow repeatedly, as 3 + 8
    // * 8 = 67 bytes shows, so for them the check above asks just for enough room.
    if (a.extra == 1) {
      EXPECT_EQ(adopted->capacity, a.capacity) << a.n;
    }
    for (int32_t i = 0; i < a.n; ++i) ASSERT_EQ(adopted->data[i], 0xAB) << a.n << " " << i;
  }
  CodeDef::newSegment();
  CodeDef::genByte(1);
  // Adoption is for a segment that holds nothing yet; after one written byte it is refused.
  EXPECT_EQ(failureOf([] {
              CodeDef::adoptData(Bytes{1, 2}, 2);
            }),
            "assert at src/be_386/CodeDef:796");
  CodeDef::closeSegment();
}

TEST_F(Segments, EmittersWriteLittleEndianTwosComplement) {
  struct Case {
    const char* what;
    void (*emit)();
    Bytes bytes;
  } const cases[] = {
      {"short -2", [] { CodeDef::genShort(-2); }, {0xFE, 0xFF}},
      {"short 0x12345", [] { CodeDef::genShort(0x12345); }, {0x45, 0x23}},
      {"long -1", [] { CodeDef::genLong(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"long 0x01020304", [] { CodeDef::genLong(0x01020304); }, {4, 3, 2, 1}},
      {"double 1.0", [] { CodeDef::genDoubleBits(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"float 1.0", [] { CodeDef::genFloatBits(1.0f); }, {0, 0, 0x80, 0x3F}},
      {"float -0.0", [] { CodeDef::genFloatBits(-0.0f); }, {0, 0, 0, 0x80}},
      {"char 0x141", [] { CodeDef::genChar(u'\u0141'); }, {0x41}},
      {"byte 255", [] { CodeDef::genByte(255); }, {0xFF}},
  };
  // Wide values are cut to their low bytes without complaint: the short 0x12345 loses its 1, and
  // the character 0x141 keeps 0x41.
  for (const Case& c : cases) EXPECT_EQ(emitted(c.emit), c.bytes) << c.what;
  CodeDef::newSegment();
  // Unlike the wider emitters, genByte refuses a value outside 0 to 255 instead of cutting it, and
  // does so before the length changes.
  EXPECT_EQ(failureOf([] { CodeDef::genByte(256); }), "assert at src/be_386/CodeDef:580");
  EXPECT_EQ(failureOf([] { CodeDef::genByte(-1); }), "assert at src/be_386/CodeDef:580");
  EXPECT_EQ(CodeDef::currentPos(), 0);
  CodeDef::closeSegment();
  // stringSegment builds its text in a segment of its own, so the enclosing one stays empty and is
  // current again afterwards.
  EXPECT_EQ(emitted([] { CodeDef::stringSegment(u"ab", false); }), Bytes{});
  CodeSegmentDef* narrow = CodeDef::stringSegment(u"ab", false);
  EXPECT_EQ(Bytes(narrow->bytes().begin(), narrow->bytes().end()), (Bytes{0x61, 0x62, 0}));
  // The terminating zero is as wide as a character: one byte in the narrow form, two here.
  CodeSegmentDef* wide = CodeDef::stringSegment(u"ab", true);
  EXPECT_EQ(Bytes(wide->bytes().begin(), wide->bytes().end()), (Bytes{0x61, 0, 0x62, 0, 0, 0}));
  EXPECT_EQ(CodeDef::current(), nullptr);
}

TEST_F(Segments, ConstantsByClassAndSize) {
  auto* big = fe::RequestArena::current().make<fe::NumConstRecord>();
  big->setLong(0x1122334455667788);
  auto* negative = fe::RequestArena::current().make<fe::NumConstRecord>();
  negative->setLong(-2);
  auto* wide = fe::RequestArena::current().make<fe::NumConstRecord>();
  wide->words[0] = 1;
  wide->words[2] = 1;  // needs 65 bits or more
  auto* real = fe::RequestArena::current().make<fe::DoubleValue>();
  real->value = 1.0;
  EXPECT_EQ(emitted([&] { CodeDef::genIntConst(*big, 2, 8); }),
            (Bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(emitted([&] { CodeDef::genIntConst(*negative, 2, 8); }),
            (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Smaller sizes take the low bytes of the value, so the eight-byte constant above may be written
  // in four, two or one.
  EXPECT_EQ(emitted([&] { CodeDef::genIntConst(*big, 2, 4); }), (Bytes{0x88, 0x77, 0x66, 0x55}));
  EXPECT_EQ(emitted([&] { CodeDef::genIntConst(*big, 2, 2); }), (Bytes{0x88, 0x77}));
  EXPECT_EQ(emitted([&] { CodeDef::genIntConst(*big, 2, 1); }), (Bytes{0x88}));
  EXPECT_EQ(emitted([&] { CodeDef::genIntConst(*negative, 3, 2); }), (Bytes{0xFE, 0xFF}));
  EXPECT_EQ(emitted([&] { CodeDef::genReal(*real, 8); }), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(emitted([&] { CodeDef::genReal(*real, 4); }), (Bytes{0, 0, 0x80, 0x3F}));
  CodeDef::newSegment();
  // The number in the message is the size that was refused. Size 8 is accepted with 2 as the
  // second argument but not with 3, and size 3 is refused even with 2.
  EXPECT_EQ(failureOf([&] { CodeDef::genIntConst(*big, 3, 8); }),
            "assert #8 at src/be_386/CodeDef:1210");
  EXPECT_EQ(failureOf([&] { CodeDef::genIntConst(*big, 2, 3); }),
            "assert #3 at src/be_386/CodeDef:1210");
  // A value too large for eight bytes is refused at that size, not cut as the smaller sizes cut
  // theirs.
  EXPECT_EQ(failureOf([&] { CodeDef::genIntConst(*wide, 2, 8); }),
            "assert at src/be_386/CodeDef:1194");
  EXPECT_EQ(failureOf([&] { CodeDef::genReal(*real, 2); }), "Q2C_CASE_TRAP");
  EXPECT_EQ(CodeDef::currentPos(), 0);
  CodeDef::closeSegment();
}

TEST_F(Segments, TheStackNestsStrictly) {
  CodeDef::newSegment();
  CodeSegmentDef* outer = CodeDef::current();
  CodeDef::newSegmentAlign8();
  CodeSegmentDef* inner = CodeDef::current();
  EXPECT_EQ(inner->alignment, 8);
  EXPECT_EQ(CodeDef::stackDepth(), 2);
  // Closing hands back the innermost segment and makes the one around it current again.
  EXPECT_EQ(CodeDef::closeSegment(), inner);
  EXPECT_EQ(CodeDef::current(), outer);
  EXPECT_EQ(CodeDef::closeSegment(), outer);
  EXPECT_EQ(CodeDef::current(), nullptr);
  EXPECT_EQ(failureOf([] { CodeDef::closeSegment(); }), "assert at src/be_386/CodeDef:435");
  CodeDef::newSegment();
  // Makes a segment current that was not opened on the stack. The close then finds that the
  // current segment and the stack disagree, a different refusal from that for an empty stack.
  CodeDef::setCurrent(CodeDef::newSegmentRecord());
  EXPECT_EQ(failureOf([] { CodeDef::closeSegment(); }), "assert at src/be_386/CodeDef:436");
  // Clears the stack and the current segment together, the way out when the mismatch keeps
  // closeSegment from doing it.
  CodeDef::reset();
  EXPECT_EQ(CodeDef::stackDepth(), 0);
  EXPECT_EQ(CodeDef::current(), nullptr);
}

TEST_F(Segments, AttachmentsAndSharedSegments) {
  fe::IRObject* a = object();
  fe::IRObject* b = object();
  fe::IRObject* method = object(fe::ob_proc);
  CodeSegmentDef* empty = CodeDef::newSegmentRecord();
  // Neither kind of attachment accepts a segment without bytes, and linkCode needs a target that
  // already has code. This is why the segments made below hold one byte.
  EXPECT_EQ(failureOf([&] { CodeDef::attachCode(a, empty); }), "assert at src/be_386/CodeDef:460");
  EXPECT_EQ(failureOf([&] { CodeDef::attachSegment86(a, empty); }),
            "assert at src/be_386/CodeDef:330");
  EXPECT_EQ(failureOf([&] { CodeDef::linkCode(b, a); }), "assert at src/be_386/CodeDef:505");
  auto oneByte = [] {
    CodeDef::newSegment();
    CodeDef::genByte(1);
    return CodeDef::closeSegment();
  };
  CodeSegmentDef* one = oneByte();
  CodeSegmentDef* sites = oneByte();
  CodeDef::attachCode(a, one);
  CodeDef::attachSegment86(a, sites);
  CodeDef::attachCode(method, oneByte());
  // A segment is attached once: a second attachment would break the chain.
  EXPECT_EQ(failureOf([&] { CodeDef::attachCode(b, one); }), "assert at src/be_386/CodeDef:459");
  // The single-attachment rule spans both kinds: a segment already attached as code cannot become
  // another object's segment86.
  EXPECT_EQ(failureOf([&] { CodeDef::attachSegment86(b, one); }),
            "assert at src/be_386/CodeDef:329");
  EXPECT_EQ(CodeDef::codeSegmentOf(a), one);
  EXPECT_EQ(CodeDef::segment86Of(a), sites);
  EXPECT_EQ(CodeDef::dataSegmentOf(a), nullptr);
  EXPECT_EQ(CodeDef::codeSegmentOf(b), nullptr);
  // Bit 16 of the flags follows the code attachment alone: it is set here and cleared by
  // detachCode below, although the segment86 attachment remains.
  EXPECT_NE(a->flags() & (1u << 16), 0u);
  // An object of mode ob_proc may be on neither side of a link: here it would borrow code, in the
  // next call it would lend it.
  EXPECT_EQ(failureOf([&] { CodeDef::linkCode(method, a); }), "assert at src/be_386/CodeDef:508");
  EXPECT_EQ(failureOf([&] { CodeDef::linkCode(b, method); }), "assert at src/be_386/CodeDef:509");
  EXPECT_EQ(CodeDef::linkedObject(b), nullptr);
  CodeDef::linkCode(b, a);
  EXPECT_EQ(CodeDef::linkedObject(b), a);
  // After the link, flag 21 marks the object that uses another's code and flag 22 the object whose
  // code is used.
  EXPECT_TRUE(CodeDef::objFlag21(b));
  EXPECT_FALSE(CodeDef::objFlag22(b));
  EXPECT_TRUE(CodeDef::objFlag22(a));
  CodeDef::detachCode(a);
  EXPECT_EQ(CodeDef::codeSegmentOf(a), nullptr);
  EXPECT_EQ(CodeDef::segment86Of(a), sites);
  EXPECT_EQ(a->flags() & (1u << 16), 0u);
  CodeDef::attachCode(b, one);  // detached, so free again
  EXPECT_EQ(CodeDef::codeSegmentOf(b), one);
  // The link outlives both the detachment of a's code and the attachment of a segment to b itself.
  EXPECT_EQ(CodeDef::linkedObject(b), a);
  CodeDef::detachCode(b);
  // Before b was linked this call answered null; once it has been linked and its code detached,
  // the same call is refused.
  EXPECT_EQ(failureOf([&] { CodeDef::linkedObject(b); }), "assert at src/be_386/CodeDef:497");
}

TEST_F(Segments, FixupsRecordPlaceholdersAndGrowTheirTable) {
  fe::IRObject* symbol = object();
  CodeDef::newSegment();
  CodeSegmentDef* s = CodeDef::current();
  // The fixup records the length before its placeholder: kind 4 lies at 0 and takes eight bytes,
  // so the next one, of kind 9, lies at 8 and takes two.
  CodeDef::genFixup(symbol, 3, 4);
  EXPECT_EQ(s->length, 8);
  EXPECT_EQ(Bytes(s->bytes().begin(), s->bytes().end()), Bytes(8, 0));
  CodeDef::genFixup(symbol, 0, 9);
  EXPECT_EQ(s->length, 10);
  ASSERT_EQ(s->fixupCount, 2);
  EXPECT_EQ(s->fixups[0]->offset, 0);
  EXPECT_EQ(s->fixups[0]->addend, 3);
  EXPECT_EQ(s->fixups[0]->symbol, symbol);
  EXPECT_EQ(s->fixups[1]->offset, 8);
  EXPECT_EQ(s->fixups[1]->kind, 9);
  for (int i = 0; i < 3; ++i) CodeDef::genFixup(nullptr, i, 13);
  EXPECT_EQ(s->fixupSlots, 5);
  // The sixth entry finds the five slots full and doubles them. The length is then 10, plus three
  // placeholders of 4, plus one of 6, that is 28.
  CodeDef::genFixup(symbol, 0, 16);
  EXPECT_EQ(s->fixupSlots, 10);
  EXPECT_EQ(s->length, 10 + 12 + 6);
  for (int i = 0; i < 3; ++i) CodeDef::addFixupRecord(symbol, 0, 0, 7);
  EXPECT_EQ(s->fixupCount, 9);
  // Reserving counts from the entries in use: 9 + 3 = 12 exceeds the ten slots and grows the table
  // to exactly 12, without doubling. The later request for one more needs 10 and changes nothing.
  CodeDef::reserveFixups(3);
  EXPECT_EQ(s->fixupSlots, 12);
  CodeDef::reserveFixups(1);
  EXPECT_EQ(s->fixupSlots, 12);
  // Kind 13 goes without a symbol and kind 7 must have one; breaking either rule leaves the count
  // at 9.
  EXPECT_EQ(failureOf([&] { CodeDef::genFixup(symbol, 0, 13); }),
            "assert at src/be_386/CodeDef:1026");
  EXPECT_EQ(failureOf([&] { CodeDef::genFixup(nullptr, 0, 7); }),
            "assert at src/be_386/CodeDef:1028");
  EXPECT_EQ(failureOf([&] { CodeDef::genFixup(symbol, 0, 17); }), "Q2C_CASE_TRAP");
  EXPECT_EQ(s->fixupCount, 9);
  CodeDef::closeSegment();
  // Removing moves the last entry into the hole.
  CodeDef::newSegment();
  s = CodeDef::current();
  fe::IRObject* abc[] = {object(), object(), object()};
  for (fe::IRObject* o : abc) CodeDef::addFixupRecord(o, 0, 0, 7);
  // The entries a, b, c become c, b. Order is not kept, so an index held across a removal may name
  // a different fixup or none.
  CodeDef::removeFixup(0);
  ASSERT_EQ(s->fixupCount, 2);
  EXPECT_EQ(s->fixups[0]->symbol, abc[2]);
  EXPECT_EQ(s->fixups[1]->symbol, abc[1]);
  // Index 2 was valid before the removal; now it equals the count and is refused.
  EXPECT_EQ(failureOf([] { CodeDef::removeFixup(2); }), "assert at src/be_386/CodeDef:900");
  CodeDef::closeSegment();
}

TEST_F(Segments, FixupKindsSizesAndKernelKinds) {
  struct Case {
    int32_t kind;
    int32_t size;
    bool address;
    const char* kernel;  // the kernel kind, or the refusal
  } const cases[] = {
      {0, 4, true, "assert #0 at src/be_386/formMem:214"},
      {1, 4, true, "assert #1 at src/be_386/formMem:214"},
      {2, 4, true, "assert #2 at src/be_386/formMem:214"},
      {3, 8, true, "2"},
      {4, 8, true, "2"},
      {5, 8, true, "3"},
      {6, 4, true, "0"},
      {7, 4, true, "1"},
      {8, 4, false, "assert #8 at src/be_386/formMem:214"},
      {9, 2, false, "5"},
      {10, 4, false, "5"},
      {11, 2, false, "assert #11 at src/be_386/formMem:214"},
      {12, 4, false, "assert #12 at src/be_386/formMem:214"},
      {13, 4, false, "6"},
      {14, 4, false, "7"},
      {15, 4, false, "4"},
      {16, 6, true, "assert #16 at src/be_386/formMem:214"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeDef::fixupSize(c.kind), c.size) << c.kind;
    EXPECT_EQ(CodeDef::isAddressFixup(c.kind), c.address) << c.kind;
    std::string kernel;
    // Some kinds have no kernel counterpart and throw. Keeping the exception's text in the same
    // string lets one column of the table hold either outcome.
    try {
      kernel = std::to_string(CodeDef::kernelFixupKind(c.kind));
    } catch (const u::CompilerException& e) {
      kernel = e.what();
    }
    EXPECT_EQ(kernel, c.kernel) << c.kind;
    // The placeholder is the kind's size in zeros.
    EXPECT_EQ(emitted([&] { CodeDef::genFixup(c.kind == 13 ? nullptr : object(), 0, c.kind); }),
              Bytes(static_cast<size_t>(c.size), 0))
        << c.kind;
  }
  // A number beyond the last kind, 16, fails an earlier check than a known kind that merely lacks
  // a kernel counterpart, hence the different position in the message.
  EXPECT_EQ(failureOf([] { CodeDef::kernelFixupKind(17); }),
            "assert #17 at src/be_386/formMem:207");
  EXPECT_EQ(failureOf([] { CodeDef::fixupSize(17); }), "Q2C_CASE_TRAP");
  EXPECT_EQ(failureOf([] { CodeDef::isAddressFixup(-1); }), "Q2C_CASE_TRAP");
}

TEST_F(Segments, SitesMarksAndTheirInvariants) {
  u::SourcePos pos{3, 4};
  CodeDef::newSegment();
  CodeSegmentDef* s = CodeDef::current();
  for (int i = 0; i < 6; ++i) CodeDef::addSite(i, 16, 1 + i, i, 100 + i, nullptr, 2, pos, nullptr);
  EXPECT_EQ(s->siteSlots, 10);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s->sites[i].offs, i);
    EXPECT_EQ(s->sites[i].handlerNode, 1 + i);
    EXPECT_EQ(s->sites[i].handler_offs, 100 + i);
  }
  // Handler node zero is refused, and so is kNoHandlerNode combined with handler offset -1.
  // Neither call adds a site.
  EXPECT_EQ(failureOf([&] { CodeDef::addSite(0, 0, 0, 0, 0, nullptr, 2, pos, nullptr); }),
            "assert at src/be_386/CodeDef:1104");
  EXPECT_EQ(failureOf([&] {
              CodeDef::addSite(0, 0, CodeSite::kNoHandlerNode, 0, -1, nullptr, 2, pos, nullptr);
            }),
            "assert at src/be_386/CodeDef:1105");
  EXPECT_EQ(failureOf([] { CodeDef::addBoundarySites(-1); }), "assert at src/be_386/CodeDef:1180");
  EXPECT_EQ(s->siteCount, 6);
  // The eleventh mark pushes the table to 20 slots. It has index 10 and offset 10 * 2 = 20.
  for (int i = 0; i < 11; ++i) CodeDef::addMark(i * 2, pos);
  EXPECT_EQ(s->markSlots, 20);
  EXPECT_EQ(s->marks[10].offset, 20);
  CodeDef::closeSegment();
  CodeDef::newSegment();
  // Adds a pair of sites, at 0 and at one less than the argument. An argument of 0 therefore puts
  // the second at -1, while a negative argument is refused.
  CodeDef::addBoundarySites(0);
  s = CodeDef::closeSegment();
  ASSERT_EQ(s->siteCount, 2);
  EXPECT_EQ(s->sites[0].offs, 0);
  EXPECT_EQ(s->sites[1].offs, -1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(s->sites[i].kind, 5);
    EXPECT_EQ(s->sites[i].handlerNode, 0x7FFFFFFF);
    EXPECT_EQ(s->sites[i].handler_offs, 0);
    EXPECT_EQ(s->sites[i].auxValue, -1);
    EXPECT_EQ(s->sites[i].pos.line, u::TextPos::noPosition().line);
  }
}

TEST_F(Segments, AppendingShiftsOffsetsAndEqualityIgnoresMarks) {
  fe::IRObject* symbol = object();
  CodeDef::newSegment();
  for (int i = 0; i < 4; ++i) CodeDef::genByte(i);
  // The placeholder of kind 7 takes four bytes at offset 4, which with the four bytes before it
  // and the short after it gives the length of 10.
  CodeDef::genFixup(symbol, -4, 7);
  CodeDef::genShort(0x0A09);
  CodeDef::addMark(2, u::SourcePos{1, 1});
  CodeDef::addBoundarySites(10);
  CodeSegmentDef* source = CodeDef::closeSegment();
  ASSERT_EQ(source->length, 10);
  CodeDef::newSegment();
  for (int i = 0; i < 6; ++i) CodeDef::genByte(0xEE);
  CodeDef::appendSegment(source);
  CodeSegmentDef* target = CodeDef::closeSegment();
  EXPECT_EQ(target->length, 16);
  EXPECT_EQ(Bytes(target->bytes().begin() + 6, target->bytes().end()),
            Bytes(source->bytes().begin(), source->bytes().end()));
  ASSERT_EQ(target->fixupCount, 1);
  // Positions move by the six bytes already in the target: the fixup from 4 to 10, the mark from 2
  // to 8, the boundary sites from 0 and 9 to 6 and 15. The addend belongs to the symbol and stays
  // -4.
  EXPECT_EQ(target->fixups[0]->offset, 10);
  EXPECT_EQ(target->fixups[0]->symbol, symbol);
  EXPECT_EQ(target->fixups[0]->addend, -4);
  EXPECT_EQ(target->fixups[0]->kind, 7);
  ASSERT_EQ(target->markCount, 1);
  EXPECT_EQ(target->marks[0].offset, 8);
  ASSERT_EQ(target->siteCount, 2);
  EXPECT_EQ(target->sites[0].offs, 6);
  EXPECT_EQ(target->sites[1].offs, 15);
  EXPECT_EQ(target->sites[0].kind, 5);
  // The handler offset is not carried over like the positions: the source's boundary site has 0
  // and its appended copy has -1.
  EXPECT_EQ(target->sites[1].handler_offs, -1);

  // Equality: bytes, fixups and sites; not marks; a table, even empty, counts.
  auto copy = [&](bool marks, bool emptyFixups) {
    CodeDef::newSegment();
    if (emptyFixups) CodeDef::reserveFixups(0);
    CodeDef::appendSegment(source);
    if (marks) CodeDef::addMark(0, u::SourcePos{9, 9});
    return CodeDef::closeSegment();
  };
  EXPECT_TRUE(CodeDef::segmentsEqual(source, source));
  EXPECT_FALSE(CodeDef::segmentsEqual(source, copy(false, false)));  // handler_offs -1 now
  // Two copies are compared because both went through the same append and so agree in their
  // handler offsets, leaving the extra mark as the one difference.
  CodeSegmentDef* first = copy(false, false);
  EXPECT_TRUE(CodeDef::segmentsEqual(first, copy(true, false)));
  CodeDef::newSegment();
  CodeDef::genLong(5);
  CodeSegmentDef* plain = CodeDef::closeSegment();
  CodeDef::newSegment();
  // Reserving zero entries still creates the table, which is enough to make two segments with
  // identical bytes unequal, whichever comes first.
  CodeDef::reserveFixups(0);
  CodeDef::genLong(5);
  CodeSegmentDef* withTable = CodeDef::closeSegment();
  EXPECT_FALSE(CodeDef::segmentsEqual(plain, withTable));
  EXPECT_FALSE(CodeDef::segmentsEqual(withTable, plain));
  CodeDef::newSegment();
  CodeDef::genLong(6);
  EXPECT_FALSE(CodeDef::segmentsEqual(plain, CodeDef::closeSegment()));
}

TEST_F(Segments, ByteArrayStoresAndSums) {
  CodeDef::newSegment();
  CodeDef::genLong(0x7FFFFFFF);
  CodeDef::genLong(-1);
  CodeDef::genLong(-1);
  CodeSegmentDef* s = CodeDef::closeSegment();
  CodeDef::add32At(s, 0, 1);  // wraps
  EXPECT_EQ(CodeDef::get32(s->bytes(), 0), INT32_MIN);
  // The eight bytes hold -1, so adding 2 must carry from the low word into the high one: the words
  // become 1 and 0.
  CodeDef::add64At(s, 4, 2);
  EXPECT_EQ(CodeDef::get32(s->bytes(), 4), 1);
  EXPECT_EQ(CodeDef::get32(s->bytes(), 8), 0);
  CodeDef::put16(-2, {s->data, 12}, 2);
  EXPECT_EQ(CodeDef::get16(s->bytes(), 2), -2);
  // A negative 64-bit value fills the high word with its sign, so -3 reads back as -3 and -1.
  CodeDef::put64(-3, {s->data, 12}, 4);
  EXPECT_EQ(CodeDef::get32(s->bytes(), 4), -3);
  EXPECT_EQ(CodeDef::get32(s->bytes(), 8), -1);
  int32_t capacity = s->capacity;
  // From capacity - 3 only three bytes remain for a four-byte sum; likewise capacity - 7 leaves
  // seven of the eight needed below.
  EXPECT_EQ(failureOf([&] { CodeDef::add32At(s, capacity - 3, 1); }),
            "assert at src/be_386/CodeDef:830");
  EXPECT_EQ(failureOf([&] { CodeDef::add32At(s, -1, 1); }), "assert at src/be_386/CodeDef:830");
  EXPECT_EQ(failureOf([&] { CodeDef::add64At(s, capacity - 7, 1); }),
            "assert at src/be_386/CodeDef:814");
  EXPECT_EQ(failureOf([&] {
              // The limit is the span passed in: four bytes at offset 9 would end at 13, past its
              // 12.
              CodeDef::put32(0, {s->data, 12}, 9);
            }),
            "assert at src/be_386/CodeDef:620");
}

}  // namespace
}  // namespace qjit::be
