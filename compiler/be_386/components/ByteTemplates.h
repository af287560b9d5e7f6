// Instruction runs whose bytes depend on a few numbers only, such as the
// frame's register saves and restores: the first time a key is seen, the run
// is assembled into a scratch segment with the real emitter's features and
// its bytes are kept; afterwards machine code gets a copy of them, with no
// instruction lookup or encoding. Listings (and any emitter that does not
// write machine code) always go through the assembler, so both outputs show
// the same instructions. A run may refer to no symbol or label: one that does
// fails as an internal error.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "assembler/Assembler.h"
#include "assembler/bytes/ByteEmitter.h"
#include "assembler/bytes/Segment.h"
#include "compiler/u/CompilerError.h"

namespace qjit::be386 {

class ByteTemplates {
 public:
  // Keys are short lists of numbers (kind of run, registers, sizes).
  static constexpr size_t kMaxKey = 40;
  // Beyond this many distinct runs, further runs are assembled each time.
  static constexpr size_t kMaxEntries = 64;

  class Key {
   public:
    void add(int32_t v) {
      if (n_ < kMaxKey) values_[n_] = v;
      ++n_;
    }
    bool fits() const { return n_ <= kMaxKey; }
    std::span<const int32_t> values() const { return {values_, std::min(n_, kMaxKey)}; }

   private:
    int32_t values_[kMaxKey] = {};
    size_t n_ = 0;
  };

  // Emits the run `emitRun(Assembler&)` through `a`, from the kept bytes when
  // `a` writes machine code.
  template <typename EmitRun>
  void emit(qkrn::assembler::Assembler& a, const Key& key, EmitRun&& emitRun) {
    auto* out = dynamic_cast<qkrn::assembler::bytes::ByteEmitter*>(a.getEmitter());
    if (out == nullptr || out->getSegment() == nullptr || !key.fits()) {
      emitRun(a);
      return;
    }
    const uint64_t features = static_cast<uint64_t>(out->features().bitset());
    const std::vector<uint8_t>* bytes = find(key, features);
    if (bytes == nullptr) {
      if (entries_.size() >= kMaxEntries) {
        emitRun(a);
        return;
      }
      qkrn::assembler::bytes::ByteEmitter scratch(out->features());
      scratch.setUp();
      qkrn::assembler::Assembler scratchAssembler(&scratch);
      emitRun(scratchAssembler);
      const qkrn::assembler::bytes::Segment& s = *scratch.getSegment();
      if (!s.labels().empty() || !s.getShortJumps().empty()) {
        throw u::InternalError("Byte template refers to a label or symbol");
      }
      auto run = s.bytes();
      Entry& e = entries_.emplace_back();
      e.key.assign(key.values().begin(), key.values().end());
      e.features = features;
      e.bytes.assign(run.begin(), run.end());
      scratch.tearDown();
      bytes = &e.bytes;
    }
    out->getSegment()->addBytes(*bytes);
  }

 private:
  struct Entry {
    std::vector<int32_t> key;
    uint64_t features = 0;
    std::vector<uint8_t> bytes;
  };

  const std::vector<uint8_t>* find(const Key& key, uint64_t features) const {
    auto k = key.values();
    for (const Entry& e : entries_) {
      if (e.features == features && std::ranges::equal(e.key, k)) return &e.bytes;
    }
    return nullptr;
  }

  std::vector<Entry> entries_;
};

}  // namespace qjit::be386
