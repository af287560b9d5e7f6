// Instruction runs whose bytes depend on a few numbers only, such as the
// frame's register saves and restores: the first time a key is seen, the run
// is assembled into a scratch segment with the real emitter's features and
// its bytes are kept; afterwards machine code gets a copy of them, with no
// instruction lookup or encoding. Listings (and any emitter that does not
// write machine code) always go through the assembler, so both outputs show
// the same instructions. A run may refer to no symbol or label: one that does
// fails as an internal error.
//
// Runs are found by a hash of their key and the emitter's features in an
// open-addressed index, so a store may keep many runs (a whole prologue per
// frame shape) at the cost of one probe or two per use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "assembler/Assembler.h"
#include "assembler/bytes/ByteEmitter.h"
#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"

namespace qjit::be386 {

class ByteTemplates {
 public:
  using Symbol = qkrn::assembler::Symbol;

  // Keys are short lists of numbers (kind of run, registers, sizes).
  static constexpr size_t kMaxKey = 48;
  // By default, beyond this many distinct runs, further runs are assembled
  // each time.
  static constexpr size_t kDefaultMaxEntries = 64;
  // The limit of a store that keeps one run per frame shape (prologues,
  // epilogues, catch entries).
  static constexpr size_t kFrameShapes = 4096;

  class Key {
   public:
    void add(int32_t v) {
      if (n_ < kMaxKey) values_[n_] = v;
      ++n_;
    }
    void clear() { n_ = 0; }
    bool fits() const { return n_ <= kMaxKey; }
    // Only the added values are read.
    std::span<const int32_t> values() const { return {values_, std::min(n_, kMaxKey)}; }

   private:
    int32_t values_[kMaxKey];
    size_t n_ = 0;
  };

  explicit ByteTemplates(size_t maxEntries = kDefaultMaxEntries) : maxEntries_(maxEntries) {}
  size_t maxEntries() const { return maxEntries_; }
  size_t size() const { return entries_.size(); }

  // Emits the run `emitRun(Assembler&)` through `a`, from the kept bytes when
  // `a` writes machine code.
  template <typename EmitRun>
  void emit(qkrn::assembler::Assembler& a, const Key& key, EmitRun&& emitRun) {
    auto* out = byteEmitterOf(a);
    if (out == nullptr || out->getSegment() == nullptr || !key.fits()) {
      emitRun(a);
      return;
    }
    const uint64_t features = static_cast<uint64_t>(out->features().bitset());
    const uint64_t hash = hashOf(key, features);
    const Entry* found = findEntry(key, features, hash);
    if (found != nullptr && found->refused) {
      emitRun(a);
      return;
    }
    const Entry* bytes = found;
    if (bytes == nullptr) {
      if (entries_.size() >= maxEntries_) {
        emitRun(a);
        return;
      }
      qkrn::assembler::bytes::ByteEmitter scratch(out->features());
      scratch.setUp();
      qkrn::assembler::Assembler scratchAssembler(&scratch);
      emitRun(scratchAssembler);
      qkrn::assembler::bytes::Segment& s = *scratch.getSegment();
      if (!s.labels().empty() || !s.getFixups().empty() || !s.getShortJumps().empty()) {
        throw u::InternalError("Byte template refers to a label or symbol");
      }
      auto run = s.bytes();
      Entry e;
      e.key.assign(key.values().begin(), key.values().end());
      e.features = features;
      e.hash = hash;
      e.bytes.assign(run.begin(), run.end());
      scratch.tearDown();
      bytes = &addEntry(std::move(e));
    }
    copyBytes(*out->getSegment(), *bytes);
  }

  // Emits the run `emitRun()`, which writes through `a` (or through an
  // assembler over the same emitter) and refers to no symbol outside
  // `symbols` but labels it makes and binds itself, from the kept bytes and
  // fixups when `a` writes machine code. The run's only effect is what it
  // writes: copies do not run it.
  template <typename EmitRun>
  void emitWithSymbols(qkrn::assembler::Assembler& a, const Key& key,
                       std::span<Symbol* const> symbols, EmitRun&& emitRun) {
    auto* out = byteEmitterOf(a);
    if (out == nullptr || out->getSegment() == nullptr || !key.fits() ||
        out->supports(qkrn::assembler::md::Feature::SHORTJUMPS)) {
      emitRun();
      return;
    }
    qkrn::assembler::bytes::Segment& s = *out->getSegment();
    const uint64_t features = static_cast<uint64_t>(out->features().bitset());
    const uint64_t hash = hashOf(key, features);
    const Entry* e = findEntry(key, features, hash);
    if (e == nullptr) {
      if (entries_.size() >= maxEntries_) {
        emitRun();
        return;
      }
      record(s, key, features, hash, symbols, emitRun);
      return;
    }
    if (e->refused) {
      emitRun();
      return;
    }
    const int32_t start = s.length();
    copyBytes(s, *e);
    for (const FixupRecord& f : e->fixups) {
      s.addFixupAt(f.kind, symbols[f.symbol], start + f.offset);
    }
  }

 private:
  struct FixupRecord {
    qkrn::assembler::bytes::FixupKind kind = qkrn::assembler::bytes::FixupKind::ADDR32;
    int32_t offset = 0;
    size_t symbol = 0;
  };
  struct Entry {
    std::vector<int32_t> key;
    uint64_t features = 0;
    uint64_t hash = 0;
    std::vector<uint8_t> bytes;
    // A short run's bytes again, padded for the segment's one-move copy.
    uint8_t few[qkrn::assembler::bytes::Segment::kFewBytes] = {};
    std::vector<FixupRecord> fixups;
    bool refused = false;
  };

  static void copyBytes(qkrn::assembler::bytes::Segment& s, const Entry& e) {
    const size_t n = e.bytes.size();
    if (n <= sizeof e.few) {
      s.addFew(e.few, static_cast<int32_t>(n));
    } else {
      s.addBytes(e.bytes);
    }
  }

  // Writes the run in place and keeps what it wrote, or keeps it as refused.
  // Labels the run makes must be bound inside it; its relative references to
  // them are kept resolved in the copied bytes (the distance within the run
  // is the same wherever it is copied), so copies make no labels or fixups
  // for them.
  template <typename EmitRun>
  void record(qkrn::assembler::bytes::Segment& s, const Key& key, uint64_t features, uint64_t hash,
              std::span<Symbol* const> symbols, EmitRun& emitRun) {
    using qkrn::assembler::bytes::FixupKind;
    using qkrn::assembler::bytes::SegmentLabel;
    const int32_t start = s.length();
    const size_t labels = s.labels().size();
    const size_t fixups = s.getFixups().size();
    const size_t jumps = s.getShortJumps().size();
    emitRun();
    Entry entry;
    entry.key.assign(key.values().begin(), key.values().end());
    entry.features = features;
    entry.hash = hash;
    const auto& newFixups = std::span(s.getFixups()).subspan(fixups);
    const auto& newLabels = std::span(s.labels()).subspan(labels);
    entry.refused = s.getShortJumps().size() != jumps;
    for (size_t i = 0; !entry.refused && i < newLabels.size(); ++i) {
      entry.refused = !newLabels[i]->isBound() || newLabels[i]->position() < start;
    }
    auto run = s.bytes().subspan(static_cast<size_t>(start));
    if (!entry.refused) entry.bytes.assign(run.begin(), run.end());
    for (size_t i = 0; !entry.refused && i < newFixups.size(); ++i) {
      const qkrn::assembler::bytes::Fixup& f = *newFixups[i];
      const int32_t field = f.sourceOffset() - start;
      if (field < 0 ||
          static_cast<size_t>(field + f.kind().width().nbytes()) > entry.bytes.size()) {
        entry.refused = true;
        break;
      }
      SegmentLabel* label = SegmentLabel::from(f.target());
      if (label != nullptr && std::ranges::find(newLabels, label) != newLabels.end()) {
        if (f.kind() != FixupKind::CODE_OFFS32 && f.kind() != FixupKind::OFFS32) {
          entry.refused = true;
          break;
        }
        addToField(entry.bytes, field, label->position() - f.sourceOffset());
        continue;
      }
      auto found = std::ranges::find(symbols, f.target());
      if (found == symbols.end()) {
        entry.refused = true;
        break;
      }
      entry.fixups.push_back({f.kind(), field, static_cast<size_t>(found - symbols.begin())});
    }
    if (entry.refused) {
      entry.fixups.clear();
      entry.bytes.clear();
    }
    addEntry(std::move(entry));
  }

  // Adds `delta` to the little-endian 32-bit field at `at`.
  static void addToField(std::vector<uint8_t>& bytes, int32_t at, int32_t delta) {
    auto p = bytes.begin() + at;
    uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    v += static_cast<uint32_t>(delta);
    for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
  }

  // The assembler's emitter as a byte emitter, or null; the answer for the
  // last emitter seen is kept, as one template set serves one emitter.
  qkrn::assembler::bytes::ByteEmitter* byteEmitterOf(qkrn::assembler::Assembler& a) {
    qkrn::assembler::Emitter* e = a.getEmitter();
    if (e != lastEmitter_) {
      lastEmitter_ = e;
      lastByteEmitter_ = dynamic_cast<qkrn::assembler::bytes::ByteEmitter*>(e);
    }
    return lastByteEmitter_;
  }

  static uint64_t hashOf(const Key& key, uint64_t features) {
    uint64_t h = 0xcbf29ce484222325ULL ^ features;
    for (int32_t v : key.values()) {
      h ^= static_cast<uint32_t>(v);
      h *= 0x100000001b3ULL;
    }
    return h ^ (h >> 29);
  }

  // The index has at least twice as many slots as entries, so a probe run
  // always ends at an empty slot.
  const Entry* findEntry(const Key& key, uint64_t features, uint64_t hash) const {
    if (index_.empty()) return nullptr;
    auto k = key.values();
    const size_t mask = index_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint32_t slot = index_[i];
      if (slot == 0) return nullptr;
      const Entry& e = entries_[slot - 1];
      if (e.hash == hash && e.features == features && std::ranges::equal(e.key, k)) return &e;
    }
  }

  const Entry& addEntry(Entry&& entry) {
    if (2 * (entries_.size() + 1) > index_.size()) {
      size_t slots = index_.empty() ? 64 : 2 * index_.size();
      index_.assign(slots, 0);
      for (size_t n = 0; n < entries_.size(); ++n) place(entries_[n].hash, n);
    }
    if (entry.bytes.size() <= sizeof entry.few) {
      std::copy(entry.bytes.begin(), entry.bytes.end(), entry.few);
    }
    entries_.push_back(std::move(entry));
    place(entries_.back().hash, entries_.size() - 1);
    return entries_.back();
  }

  void place(uint64_t hash, size_t n) {
    const size_t mask = index_.size() - 1;
    size_t i = hash & mask;
    while (index_[i] != 0) i = (i + 1) & mask;
    index_[i] = static_cast<uint32_t>(n + 1);
  }

  size_t maxEntries_;
  std::vector<Entry> entries_;
  // Entry numbers plus one by hash; zero marks an empty slot.
  std::vector<uint32_t> index_;
  qkrn::assembler::Emitter* lastEmitter_ = nullptr;
  qkrn::assembler::bytes::ByteEmitter* lastByteEmitter_ = nullptr;
};

}  // namespace qjit::be386
