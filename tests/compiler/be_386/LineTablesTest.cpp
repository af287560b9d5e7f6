// The line of a bytecode offset over hand-made LineNumberTables (repeated and
// unordered start_pc, entries beyond the code, lines 0 and 65535) and the
// points at which a method's line records change line.
#include <gtest/gtest.h>

#include <vector>

#include "compiler/be_386/LineTables.h"

namespace {

using qjit::be::LineChange;
using qjit::be::LineRule;
using qjit::u::LineNumberEntry;

struct RuleCase {
  const char* what;
  std::vector<LineNumberEntry> table;
  std::vector<std::pair<uint32_t, int32_t>> lines;  // (pc, expected line)
};

TEST(LineRule, AnOffsetTakesJavasLine) {
  const RuleCase cases[] = {
      {"empty table", {}, {{0, -1}, {5, -1}}},
      {"ordinary",
       {{0, 10}, {4, 11}, {9, 13}},
       {{0, 10}, {3, 10}, {4, 11}, {8, 11}, {9, 13}, {200, 13}}},
      {"first entry below the code's start", {{3, 7}}, {{0, -1}, {2, -1}, {3, 7}, {4, 7}}},
      {"unordered", {{9, 13}, {0, 10}, {4, 11}}, {{0, 10}, {5, 11}, {9, 13}, {12, 13}}},
      // An exact start takes the first entry in table order, an offset past
      // the greatest start below it the last: java 17 reports line 20 for a
      // call at pc 0 under {0 20, 0 21} and 41 for a call at pc 2 under
      // {1 40, 0 5, 1 41}.
      {"repeated start_pc", {{0, 1}, {4, 20}, {4, 21}, {4, 22}}, {{4, 20}, {5, 22}, {3, 1}}},
      {"repeated and unordered", {{4, 30}, {0, 1}, {4, 31}}, {{4, 30}, {6, 31}}},
      {"as java 17 read it", {{1, 40}, {0, 5}, {1, 41}}, {{0, 5}, {1, 40}, {2, 41}}},
      {"start beyond the code", {{0, 5}, {1000, 99}}, {{0, 5}, {999, 5}, {1000, 99}}},
      {"lines 0 and 65535", {{0, 0}, {2, 65535}}, {{0, 0}, {1, 0}, {2, 65535}}},
      {"one entry per instruction",
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}}},
  };
  for (const RuleCase& c : cases) {
    const LineRule rule(c.table);
    EXPECT_EQ(rule.empty(), c.table.empty()) << c.what;
    for (const auto& [pc, line] : c.lines)
      EXPECT_EQ(rule.lineOf(pc), line) << c.what << " pc " << pc;
  }
}

TEST(LineRule, ChangesFallWhereTheLineDiffers) {
  // Instructions at 0 1 3 4 7 8 10; lines start at 0 (41), 4 (42), an entry
  // at 5 inside an instruction (no instruction takes it), 8 back to 41, and
  // one beyond the code.
  const std::vector<LineNumberEntry> table{{0, 41}, {4, 42}, {5, 77}, {8, 41}, {50, 9}};
  const LineRule rule(table);
  const std::vector<uint32_t> offsets{0, 1, 3, 4, 7, 8, 10};
  const std::vector<LineChange> changes = qjit::be::lineChanges(rule, offsets);
  const std::vector<std::pair<uint32_t, int32_t>> expected{{0, 41}, {4, 42}, {7, 77}, {8, 41}};
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(changes[i].pc, expected[i].first) << i;
    EXPECT_EQ(changes[i].line, expected[i].second) << i;
  }
  // Code before the first entry reads -1 and still starts a change.
  const LineRule late(std::vector<LineNumberEntry>{{3, 8}});
  const auto lateChanges = qjit::be::lineChanges(late, offsets);
  ASSERT_EQ(lateChanges.size(), 2u);
  EXPECT_EQ(lateChanges[0].line, -1);
  EXPECT_EQ(lateChanges[1].pc, 3u);
  EXPECT_EQ(lateChanges[1].line, 8);
  EXPECT_TRUE(qjit::be::lineChanges(rule, {}).empty());
}

}  // namespace
