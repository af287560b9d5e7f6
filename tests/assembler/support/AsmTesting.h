// Helpers shared by the assembler's tests: emitters set up for one piece of
// code, hexadecimal text of bytes, and a symbol with a name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "assembler/AsmError.h"
#include "assembler/Assembler.h"
#include "assembler/Utils.h"
#include "assembler/bytes/ByteEmitter.h"
#include "assembler/text/TextEmitter.h"

namespace qkrn::assembler::testing {

using namespace qkrn::assembler::md;  // NOLINT: registers and conditions read like the listing
using bytes::ByteEmitter;
using bytes::Segment;
using text::TextEmitter;
using GPI = md::instructions::GeneralPurposeInstruction;
using FPI = md::instructions::FPUInstruction;
using SSI = md::instructions::SSEInstruction;

inline Feature::Set features64() {
  return Feature::Set::of({Feature::FPU, Feature::AMD64, Feature::CMOV, Feature::I486, Feature::SSE,
                           Feature::SSE2, Feature::SSE3});
}
inline Feature::Set features32() {
  return Feature::Set::of(
      {Feature::FPU, Feature::CMOV, Feature::I486, Feature::SSE, Feature::SSE2, Feature::SSE3});
}

// A symbol that prints as its name.
class NamedSymbol : public Symbol {
 public:
  explicit NamedSymbol(std::string name) : name_(std::move(name)) {}
  std::string toString() const override { return name_; }

 private:
  std::string name_;
};

inline std::string hex(std::span<const uint8_t> bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", b);
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

// Runs the calls through a fresh ByteEmitter and answers the bytes in hex.
inline std::string encode(const std::function<void(Assembler&)>& calls,
                          Feature::Set features = features64()) {
  ByteEmitter emitter(features);
  emitter.setUp();
  Assembler a(&emitter);
  calls(a);
  return hex(emitter.getSegment()->bytes());
}

// The message of the AsmError the calls raise, or "no error".
inline std::string errorOf(const std::function<void()>& calls) {
  try {
    calls();
  } catch (const AsmError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace qkrn::assembler::testing
