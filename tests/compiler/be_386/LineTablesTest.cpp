// The line of a bytecode offset over hand-made LineNumberTables (repeated and
// unordered start_pc, entries beyond the code, lines 0 and 65535) and the
// points at which a method's line records change line, and the sites of a
// record over the code positions of a method's instructions.
#include <gtest/gtest.h>

#include <vector>

#include "compiler/be_386/LineTables.h"

namespace {

using qjit::be::BytecodePosition;
using qjit::be::LineChange;
using qjit::be::LineRule;
using qjit::be::LineSite;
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
      // java 17 drops an entry equal to the one before it, the first compared
      // with {0, 0}: line 0 at pc 0 reads -1, line 0 elsewhere is a line.
      {"lines 0 and 65535", {{0, 0}, {2, 65535}}, {{0, -1}, {1, -1}, {2, 65535}}},
      {"line 0 after pc 0", {{0, 3}, {2, 0}, {4, 65535}}, {{0, 3}, {2, 0}, {3, 0}, {4, 65535}}},
      {"{0, 0} first is dropped", {{0, 0}, {0, 4}}, {{0, 4}, {1, 4}}},
      {"{0, 0} after another entry stays", {{0, 4}, {0, 0}}, {{0, 4}, {1, 0}}},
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

TEST(LineRule, SitesFollowTheCodeAndThePrologueTakesOffsetZerosLine) {
  struct SiteCase {
    const char* what;
    std::vector<LineNumberEntry> table;
    std::vector<BytecodePosition> positions;         // (pc, code offset)
    std::vector<std::pair<int32_t, int32_t>> sites;  // (code offset, line)
  };
  const SiteCase cases[] = {
      {"no instruction", {{0, 5}}, {}, {}},
      // The prologue (code 0..24) is line 10's, as bytecode 0 is.
      {"ordinary",
       {{0, 10}, {3, 11}, {6, 12}},
       {{0, 24}, {1, 30}, {3, 41}, {6, 60}, {7, 70}},
       {{0, 10}, {41, 11}, {60, 12}}},
      // pc 0 emits no code: its code offset is pc 1's, whose line holds
      // from there; the prologue keeps pc 0's.
      {"an instruction without code",
       {{0, 7}, {1, 8}},
       {{0, 24}, {1, 24}, {2, 40}},
       {{0, 7}, {24, 8}}},
      // Back to an earlier line: a new site; the same line again: none.
      {"lines come back",
       {{0, 3}, {2, 4}, {4, 3}, {6, 3}},
       {{0, 10}, {2, 20}, {4, 30}, {6, 40}},
       {{0, 3}, {20, 4}, {30, 3}}},
      {"code before the first entry", {{2, 9}}, {{0, 16}, {2, 20}}, {{0, -1}, {20, 9}}},
      {"several lines at one pc",
       {{0, 1}, {0, 2}, {1, 65535}},
       {{0, 8}, {1, 12}},
       {{0, 1}, {12, 65535}}},
      {"unordered", {{4, 21}, {0, 20}}, {{0, 8}, {2, 10}, {4, 12}}, {{0, 20}, {12, 21}}},
      {"no table", {}, {{0, 8}, {1, 9}}, {{0, -1}}},
      // Code placed away from bytecode order is taken in code order.
      {"positions out of code order",
       {{0, 10}, {3, 11}, {6, 12}},
       {{0, 24}, {6, 41}, {3, 30}},
       {{0, 10}, {30, 11}, {41, 12}}},
      // The first instruction at code 0 (no prologue) replaces the prologue's
      // site rather than adding a second at 0.
      {"no prologue", {{0, 5}, {1, 6}}, {{0, 0}, {1, 4}}, {{0, 5}, {4, 6}}},
  };
  for (const SiteCase& c : cases) {
    const std::vector<LineSite> sites = qjit::be::lineSites(LineRule(c.table), c.positions);
    ASSERT_EQ(sites.size(), c.sites.size()) << c.what;
    for (size_t i = 0; i < sites.size(); ++i) {
      EXPECT_EQ(sites[i].codeOffset, c.sites[i].first) << c.what << " site " << i;
      EXPECT_EQ(sites[i].line, c.sites[i].second) << c.what << " site " << i;
    }
  }
}

}  // namespace
