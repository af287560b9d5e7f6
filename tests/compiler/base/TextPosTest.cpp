/*
 * Checks source positions, which pair a line with an index into a file table that outlives single
 * requests. The same file text gives the same index whichever name instance or request it comes
 * from, and fileEntry leads from a position back to the text. The table is shared by the whole
 * process, so the tests use names of their own and assume no particular starting count.
 */
#include "compiler/base/TextPos.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::u {
namespace {

TEST(TextPos, FilesKeepTheirIndexAcrossRequestsAndTheListDoubles) {
  int32_t first;
  {
    testing::RequestScope request;
    SourcePos a = TextPos::make(fe::NameTable::intern("TextPosTest/A.java"), 3);
    // This name is a separate instance with the same text, so files must be matched by content.
    SourcePos b = TextPos::make(fe::NameTable::makeName("TextPosTest/A.java"), 9);
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(b.line, 9);
    first = a.file;
  }
  // The request's names are gone; the file table kept its own copies.
  testing::RequestScope request;
  SourcePos again = TextPos::make(fe::NameTable::intern("TextPosTest/A.java"), 1);
  EXPECT_EQ(again.file, first);
  EXPECT_EQ(SourcePos::fileEntry(again).view(), "TextPosTest/A.java");
  // Fills up to exactly 128 however many files were registered before. Using the current count in
  // the name makes each one new, so the loop advances.
  while (TextPos::fileCount() < 128) {
    TextPos::make(fe::NameTable::intern("f" + std::to_string(TextPos::fileCount())), 1);
  }
  EXPECT_EQ(TextPos::fileListCapacity(), 128);
  TextPos::make(fe::NameTable::intern("the-129th"), 1);
  EXPECT_EQ(TextPos::fileListCapacity(), 256);
  EXPECT_EQ(SourcePos::fileEntry(TextPos::make(fe::NameTable::intern("the-129th"), 2)).view(),
            "the-129th");
}

TEST(TextPos, LinesAreClampedAndNegativeLinesFail) {
  testing::RequestScope request;
  fe::Name f = fe::NameTable::intern("TextPosTest/B.java");
  struct Case {
    int32_t line, expected;
  };
  // Lines above 0x6FFFFFFF are lowered to it, except 0x7FFFFFFF, which passes unchanged. Its
  // neighbour 0x7FFFFFFE is clamped, so the exception is a single value.
  for (Case c : {Case{0, 0}, Case{0x6FFFFFFF, 0x6FFFFFFF}, Case{0x70000000, 0x6FFFFFFF},
                 Case{0x7FFFFFFE, 0x6FFFFFFF}, Case{0x7FFFFFFF, 0x7FFFFFFF}}) {
    EXPECT_EQ(TextPos::make(f, c.line).line, c.expected) << c.line;
  }
  try {
    TextPos::make(f, -1);
    ADD_FAILURE() << "no failure";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "assert at src/u/TextPos:57");
  }
  // The position that stands for none yields a missing name instead of failing.
  EXPECT_TRUE(SourcePos::fileEntry(TextPos::noPosition()).isNone());
  EXPECT_TRUE(SourcePos::equals(TextPos::make(f, 4), TextPos::make(f, 4)));
  EXPECT_FALSE(SourcePos::equals(TextPos::make(f, 4), TextPos::make(f, 5)));
}

}  // namespace
}  // namespace qjit::u
