#include "compiler/be_386/LineTables.h"

#include <algorithm>

namespace qjit::be {

LineRule::LineRule(std::span<const u::LineNumberEntry> table) {
  // java keeps the table as deltas from the entry before (the first from pc
  // 0, line 0) and drops an entry that changes neither: (0, 0) first, or an
  // entry equal to the one before it.
  uint32_t previousPc = 0;
  uint32_t previousLine = 0;
  for (const u::LineNumberEntry& e : table) {
    const bool unchanged = e.startPc == previousPc && e.lineNumber == previousLine;
    previousPc = e.startPc;
    previousLine = e.lineNumber;
    if (unchanged) continue;
    auto at = std::lower_bound(starts_.begin(), starts_.end(), e.startPc,
                               [](const Start& s, uint32_t pc) { return s.pc < pc; });
    if (at != starts_.end() && at->pc == e.startPc) {
      at->lastLine = e.lineNumber;
    } else {
      starts_.insert(at, Start{e.startPc, e.lineNumber, e.lineNumber});
    }
  }
}

int32_t LineRule::lineOf(uint32_t pc) const noexcept {
  auto after = std::upper_bound(starts_.begin(), starts_.end(), pc,
                                [](uint32_t p, const Start& s) { return p < s.pc; });
  if (after == starts_.begin()) return -1;
  const Start& s = *(after - 1);
  return s.pc == pc ? s.firstLine : s.lastLine;
}

std::vector<LineChange> lineChanges(const LineRule& rule,
                                    std::span<const uint32_t> instructionOffsets) {
  std::vector<LineChange> changes;
  for (uint32_t pc : instructionOffsets) {
    const int32_t line = rule.lineOf(pc);
    if (changes.empty() || changes.back().line != line) changes.push_back({pc, line});
  }
  return changes;
}

std::vector<LineSite> lineSites(const LineRule& rule, std::span<const BytecodePosition> given) {
  std::vector<LineSite> sites;
  if (given.empty()) return sites;
  // In code order (bytecode order where code offsets tie), whatever order
  // the instructions' code was placed in.
  std::vector<BytecodePosition> positions(given.begin(), given.end());
  std::stable_sort(
      positions.begin(), positions.end(),
      [](const BytecodePosition& a, const BytecodePosition& b) { return a.code < b.code; });
  sites.push_back({0, rule.lineOf(0)});
  for (size_t i = 0; i < positions.size(); ++i) {
    // Only the last of the instructions at one code offset owns its code.
    if (i + 1 < positions.size() && positions[i + 1].code == positions[i].code) continue;
    const int32_t line = rule.lineOf(positions[i].pc);
    if (sites.back().line == line) continue;
    if (sites.back().codeOffset == positions[i].code) {
      sites.back().line = line;
      if (sites.size() > 1 && sites[sites.size() - 2].line == line) sites.pop_back();
    } else {
      sites.push_back({positions[i].code, line});
    }
  }
  return sites;
}

}  // namespace qjit::be
