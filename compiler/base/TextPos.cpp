/*
 * Gives each file name a small index, so that a position is just two integers. `make` looks the
 * name up in a hash chain and adds it when new; `fileEntry` goes back from index to name. Both
 * share one process-wide state that drops no entry.
 */
#include "compiler/base/TextPos.h"

#include <memory>
#include <vector>

#include "compiler/base/CompilerError.h"

namespace qjit::u {

namespace {

struct SourceFileEntry {
  int32_t index;
  fe::Name name;  // process-lived copy
  SourceFileEntry* next;
};

struct TextPosState {
  SourceFileEntry* table[1024] = {};
  std::vector<fe::Name> files = std::vector<fe::Name>(128);
  int32_t count = 0;
  std::vector<std::unique_ptr<SourceFileEntry>> entries;
};

TextPosState& state() {
  static TextPosState s;
  return s;
}

}  // namespace

void TextPos::init() {
  state();
}

SourcePos TextPos::make(const fe::Name& file, int32_t line) {
  Assert::check(line >= 0, "src/u/TextPos", 57);
  // Large lines are capped, so 0x70000000 becomes 0x6FFFFFFF, while 0x7FFFFFFF passes as the
  // no-line value.
  if (line >= 0x70000000 && line != 0x7FFFFFFF) line = 0x6FFFFFFF;
  TextPosState& s = state();
  size_t bucket = static_cast<uint32_t>(file.hashCode()) & 0x3FF;
  SourceFileEntry* e = s.table[bucket];
  while (e != nullptr && !e->name.equals(file)) e = e->next;
  if (e == nullptr) {
    auto entry = std::make_unique<SourceFileEntry>(
        SourceFileEntry{s.count, fe::ProcessNames::copy(file), s.table[bucket]});
    e = entry.get();
    // The vector owns entries through pointers, so the raw links in the chains survive its growth.
    s.entries.push_back(std::move(entry));
    s.table[bucket] = e;
    if (static_cast<size_t>(s.count) == s.files.size()) s.files.resize(2 * s.files.size());
    s.files[static_cast<size_t>(s.count++)] = e->name;
  }
  return SourcePos{line, e->index};
}

fe::Name SourcePos::fileEntry(const SourcePos& pos) {
  // Both fields must hold 0x7FFFFFFF to count as none; a real line with that file index traps
  // below.
  if (pos.isNone()) return fe::Name();
  TextPosState& s = state();
  if (pos.file < 0 || pos.file >= s.count) Traps::indexOutOfBounds(pos.file, s.count);
  return s.files[static_cast<size_t>(pos.file)];
}

int32_t TextPos::fileCount() {
  return state().count;
}
int32_t TextPos::fileListCapacity() {
  return static_cast<int32_t>(state().files.size());
}

}  // namespace qjit::u
