/*
 * Judges captured programs against GNU as, which assembles all their listings in one run. capture
 * copies a segment's bytes and fixups into a Program, and check gives program i the slot starting
 * at i * slot_, then compares bytes and relocations slot by slot. Programs that differ but name a
 * Divergence are packed together and disassembled on both sides, where the normalised texts must
 * agree. Other differences become test failures. The batch is not emptied by check, so a second
 * call judges the same programs again.
 */
#include "tests/assembler/differential/DifferentialBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "tests/assembler/differential/ListingToGas.h"
#include "tests/assembler/support/AsmTesting.h"

namespace qkrn::assembler::testing {

namespace {

// Must equal the fill byte in the .org lines of check, so that padding compares equal. It
// disassembles as int3, which slotTexts drops.
constexpr uint8_t kFill = 0xCC;

std::vector<std::string> expectedTypes(bytes::FixupKind kind, bool amd64) {
  if (kind == bytes::FixupKind::OFFS32) return {"PC32"};
  if (kind == bytes::FixupKind::CODE_OFFS32) return {amd64 ? "PLT32" : "PC32"};
  if (kind == bytes::FixupKind::ADDR64) return {"64"};
  if (kind == bytes::FixupKind::CODE_OFFS8) return {"PC8"};
  // Gas uses 32S where the processor sign-extends the field and 32 where it does not; the fixup
  // kind does not tell them apart, so either is accepted.
  return {"32", "32S"};
}

// "xchg a,b" and "xchg b,a" are the same exchange. The moffs form prints its
// absolute address without a size, which the ModRM form names.
std::string normalised(std::string text, Divergence d) {
  if (d == Divergence::MOFFS_FORM) {
    // DWORD must be tried before WORD, because "WORD PTR " is also found inside "DWORD PTR " and
    // erasing it first would leave a stray D. For example, "mov eax,DWORD PTR ds:0x10" becomes
    // "mov eax,ds:0x10".
    for (const char* size : {"DWORD PTR ", "WORD PTR ", "BYTE PTR "}) {
      size_t at = text.find(size);
      // Only before a segment name and its colon: "ds:", "gs:" and so on.
      size_t after = at + std::strlen(size);
      // The npos test comes first because the sum in after is meaningless when the size was not
      // found.
      if (at != std::string::npos && text.size() > after + 2 && text[after + 2] == ':') {
        text.erase(at, std::strlen(size));
      }
    }
    return text;
  }
  if (d != Divergence::XCHG_ORDER) return text;
  size_t space = text.find(' ');
  size_t comma = text.find(',');
  if (space == std::string::npos || comma == std::string::npos) return text;
  // Operands are put in alphabetical order and the padding after the mnemonic shrinks to one
  // space, so "xchg   ebx,eax" and "xchg   eax,ebx" both become "xchg eax,ebx".
  std::string a =
      text.substr(text.find_first_not_of(' ', space), comma - text.find_first_not_of(' ', space));
  std::string b = text.substr(comma + 1);
  if (b < a) std::swap(a, b);
  return text.substr(0, space) + " " + a + "," + b;
}

std::vector<std::string> slotTexts(const std::vector<std::pair<uint64_t, std::string>>& lines,
                                   size_t slot, int slotSize, Divergence d) {
  std::vector<std::string> texts;
  for (const auto& [address, text] : lines) {
    // An instruction belongs to the slot it starts in: with 16-byte slots, address 35 falls in
    // slot 2.
    if (address / static_cast<uint64_t>(slotSize) != slot || text == "int3") continue;
    texts.push_back(normalised(text, d));
  }
  return texts;
}

}  // namespace

Program capture(std::string description, bytes::Segment& segment, std::vector<std::string> listing,
                bool amd64) {
  Program p;
  p.description = std::move(description);
  p.listing = std::move(listing);
  for (bytes::Fixup* f : segment.getFixups()) {
    p.fixups.push_back({f->sourceOffset(), f->kind(), f->target()->toString(), f->getAddend()});
  }
  p.bytes.assign(segment.bytes().begin(), segment.bytes().end());
  // Only the copy is zeroed, after the addends were read from the segment. A call field FC FF FF
  // FF becomes four zero bytes with addend -4 kept in the fixup. On x86 the addend stays in the
  // field.
  if (amd64) {
    for (const Program::Fixup& f : p.fixups) {
      std::fill_n(p.bytes.begin() + f.offset, f.kind.width().nbytes(), 0);
    }
  }
  return p;
}

DifferentialBatch::DifferentialBatch(bool amd64, bool shortJumps, int slotSize)
    : amd64_(amd64), shortJumps_(shortJumps), slot_(slotSize) {}

bool DifferentialBatch::relocationsMatch(const Program& p, const std::vector<GasRelocation>& gas,
                                         uint64_t base) {
  std::vector<const GasRelocation*> mine;
  for (const GasRelocation& r : gas) {
    if (r.offset >= base && r.offset < base + static_cast<uint64_t>(slot_)) mine.push_back(&r);
  }
  // Equal counts are required first, so a relocation that only one side has is a mismatch.
  if (mine.size() != p.fixups.size()) return false;
  for (const Program::Fixup& f : p.fixups) {
    auto it = std::find_if(mine.begin(), mine.end(), [&](const GasRelocation* r) {
      std::vector<std::string> types = expectedTypes(f.kind, amd64_);
      // On x86 the addend is not compared here, since it is part of the bytes that check compares.
      return r->offset == base + static_cast<uint64_t>(f.offset) && r->symbol == f.symbol &&
             std::find(types.begin(), types.end(), r->type) != types.end() &&
             (!amd64_ || r->addend == f.addend);
    });
    if (it == mine.end()) return false;
  }
  return true;
}

BatchResult DifferentialBatch::check() {
  BatchResult result;
  if (programs_.empty()) return result;
  Gas gas(amd64_);
  std::string source;
  for (size_t i = 0; i < programs_.size(); ++i) {
    // The slot size must cover the longest program, as .org cannot move backwards and the resize
    // below would cut the bytes.
    EXPECT_LE(programs_[i].bytes.size(), static_cast<size_t>(slot_)) << programs_[i].description;
    source += ".org " + std::to_string(i * static_cast<size_t>(slot_)) + ", 0xcc\n";
    source += listingToGas(programs_[i].listing, amd64_, shortJumps_, "_p" + std::to_string(i));
  }
  // A last .org pads the final program to a full slot too.
  source += ".org " + std::to_string(programs_.size() * static_cast<size_t>(slot_)) + ", 0xcc\n";
  GasOutput out = gas.assemble(source);
  std::vector<uint8_t> oursDivergent, gasDivergent;
  std::vector<size_t> divergent;
  for (size_t i = 0; i < programs_.size(); ++i) {
    const Program& p = programs_[i];
    size_t base = i * static_cast<size_t>(slot_);
    std::vector<uint8_t> ours = p.bytes;
    ours.resize(static_cast<size_t>(slot_), kFill);
    // Both ends are clamped to the output size, so a short or empty gas output gives a short
    // range, which the resize fills up with kFill.
    std::vector<uint8_t> theirs(
        out.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(base, out.bytes.size())),
        out.bytes.begin() + static_cast<std::ptrdiff_t>(
                                std::min(base + static_cast<size_t>(slot_), out.bytes.size())));
    theirs.resize(static_cast<size_t>(slot_), kFill);
    if (ours == theirs && relocationsMatch(p, out.relocations, base)) {
      ++result.equal;
      continue;
    }
    if (p.divergence != Divergence::NONE) {
      divergent.push_back(i);
      // Whole slots are appended, so the k-th divergent program lands in slot k of both buffers:
      // if programs 3 and 7 diverge, they become slots 0 and 1.
      oursDivergent.insert(oursDivergent.end(), ours.begin(), ours.end());
      gasDivergent.insert(gasDivergent.end(), theirs.begin(), theirs.end());
      continue;
    }
    ++result.failures;
    std::string listing;
    for (const std::string& line : p.listing) listing += line + "\n";
    ADD_FAILURE() << p.description << "\nlisting:\n"
                  << listing << "gas source:\n"
                  << listingToGas(p.listing, amd64_, shortJumps_) << "ours: " << hex(ours)
                  << "\ngas:  " << hex(theirs);
  }
  if (!divergent.empty()) {
    auto oursText = gas.disassemble(oursDivergent);
    auto gasText = gas.disassemble(gasDivergent);
    for (size_t k = 0; k < divergent.size(); ++k) {
      const Program& p = programs_[divergent[k]];
      auto a = slotTexts(oursText, k, slot_, p.divergence);
      auto b = slotTexts(gasText, k, slot_, p.divergence);
      // Two empty lists would also be equal, so at least one instruction is required.
      if (a == b && !a.empty()) {
        ++result.judgedByDisassembly;
      } else {
        ++result.failures;
        ADD_FAILURE() << p.description << ": disassembly differs: " << (a.empty() ? "" : a.front())
                      << " / " << (b.empty() ? "" : b.front());
      }
    }
  }
  return result;
}

}  // namespace qkrn::assembler::testing
