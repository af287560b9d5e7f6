/*
 * Turns emitted bytes into callable code at a fixed address. A subclass emits through the
 * assembler, naming outside addresses by symbols the generator owns. Then install reserves space,
 * patches the segment for that address and copies it there. The order matters, because relative
 * fields depend on the final address and the patching is done in the segment, not in the copy.
 * Failures that can be reported leave a Java exception and give 0, while an unencodable fixup is
 * fatal.
 */
#include "runtime/jit/asm/RTCodeGenerator.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "assembler/md/Feature.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/mem/JitMemory.h"

namespace qkrn::jit::asm_ {

using assembler::bytes::Fixup;
using assembler::bytes::FixupKind;
using assembler::bytes::Segment;
using assembler::md::Feature;

namespace {

// Every run-time generator's features: 64-bit code, no short jumps.
Feature::Set runtimeFeatures() {
  return Feature::Set::of(
      {Feature::FPU, Feature::I486, Feature::CMOV, Feature::AMD64, Feature::SSE2});
}

}  // namespace

std::string AbsoluteSymbol::toString() const {
  // The longest text is 0x, 16 digits and the terminator, 19 bytes in all.
  char text[32];
  std::snprintf(text, sizeof text, "0x%" PRIx64, static_cast<uint64_t>(address_));
  return text;
}

RTCodeGenerator::RTCodeGenerator(int32_t capacity)
    : emitter_(runtimeFeatures(), capacity), asm_(&emitter_) {
  emitter_.setUp();
}

RTCodeGenerator::~RTCodeGenerator() = default;

// Each call adds a new symbol, even for an address seen before. The unique_ptr keeps the returned
// pointer valid when the vector grows.
AbsoluteSymbol* RTCodeGenerator::absolute(uint64_t address) {
  symbols_.push_back(std::make_unique<AbsoluteSymbol>(static_cast<int64_t>(address)));
  return symbols_.back().get();
}

uint64_t RTCodeGenerator::allocateCode(thread::ExecEnv* ee, size_t size) noexcept {
  // The code area of the run-time compiled code memory. Start-up reserves it;
  // a stub asked for before that (or in a process without start-up) reserves
  // it here, which prints the reservation's failure.
  if (!mem::JitMemory::reserve()) {
    excepts::StandardExceptions::raiseNamed(
        ee, "java.lang.OutOfMemoryError",
        "Not enough memory for JIT compilation - reserve failed.");
    return 0;
  }
  // Unlike the reservation failure above, exhaustion of the pool is first reported by the pool
  // itself, so the code below raises only when nothing is pending on ee.
  const uint64_t at = mem::JitMemory::instance().codePool().allocate(uint64_t{size}, 8);
  // The pool raises on the current thread; a caller naming another record
  // (or none current) still gets the exhaustion reported.
  if (at == 0 && ee != nullptr && excepts::StandardExceptions::pending(ee) == 0) {
    excepts::StandardExceptions::raiseNamed(
        ee, "java.lang.OutOfMemoryError",
        "Not enough memory for JIT compilation: increase vex.jit.memory.reserve value");
  }
  return at;
}

bool RTCodeGenerator::resolveFixups(Segment* segment, AbsoluteSymbol* placement) noexcept {
  const auto base = static_cast<uint64_t>(placement->address());
  segment->bind(placement);
  for (Fixup* f : segment->getFixups()) {
    // Fixups the segment can settle alone, such as those to the stub's own labels, are finished
    // here. What remains must point at an absolute address.
    if (segment->tryResolveFixup(f, true)) continue;
    const int32_t p0 = f->sourceOffset();
    const uint64_t p = base + static_cast<uint64_t>(static_cast<int64_t>(p0));
    const auto* target = dynamic_cast<const AbsoluteSymbol*>(f->target());
    // install turns this false into the ClassCastException; the segment may already be partly
    // patched by then.
    if (target == nullptr) return false;
    const int64_t s = target->address();
    const FixupKind kind = f->kind();
    if (kind == FixupKind::ADDR64) {
      // A 64-bit field holds any address, so this kind needs no range check.
      segment->setQWord(p0, f->getAddend() + s);
    } else if (kind == FixupKind::ADDR32) {
      // An absolute 32-bit field holds the address sign-extended; one that
      // does not fit would point somewhere else.
      const int64_t a = f->getAddend();
      const int64_t v = a + s;
      // Narrowing and comparing detects overflow: 0x7FFFFFFF survives, while 0x80000000 turns
      // negative and is refused.
      if (v != static_cast<int32_t>(v)) {
        QKRN_RUNTIME_ERROR(
            "Absolute 32-bit fixup (kind %d) is out of range: %p + 0x%x => %p "
            "(addend %d)",
            kind.ordinal(), reinterpret_cast<void*>(base), p0, reinterpret_cast<void*>(s),
            static_cast<int32_t>(a));
      }
      segment->setDWord(p0, static_cast<int32_t>(v));
    } else if (kind == FixupKind::OFFS32 || kind == FixupKind::CODE_OFFS32) {
      const int64_t a = f->getAddend();
      // The distance runs from the field itself, and the addend accounts for the processor
      // counting from the field's end. With the field at 0x1005, target 0x2000 and addend -4, v is
      // 0xFF7, and 0x1009 + 0xFF7 is 0x2000.
      const int64_t v = a + s - static_cast<int64_t>(p);
      if (v != static_cast<int32_t>(v)) {
        QKRN_RUNTIME_ERROR(
            "Relative 32-bit fixup (kind %d) is out of range: %p + 0x%x => %p "
            "(addend %d)",
            kind.ordinal(), reinterpret_cast<void*>(base), p0, reinterpret_cast<void*>(s),
            static_cast<int32_t>(a));
      }
      segment->setDWord(p0, static_cast<int32_t>(v));
    } else if (kind == FixupKind::TDINDEX32) {
      QKRN_RUNTIME_ERROR("Unexpected assembler fixup kind: TDINDEX32");
    } else {
      QKRN_RUNTIME_ERROR("Unexpected assembler fixup kind: %d", kind.ordinal());
    }
  }
  return true;
}

void RTCodeGenerator::copyCode(const Segment* segment, uint64_t address) noexcept {
  std::memmove(reinterpret_cast<void*>(address), segment->getBytesPointer(),
               static_cast<size_t>(segment->length()));
}

uint64_t RTCodeGenerator::install(thread::ExecEnv* ee) noexcept {
  Segment* s = segment();
  const uint64_t address = allocateCode(ee, static_cast<size_t>(s->length()));
  if (address == 0) return 0;
  // The placement symbol is made by absolute, so the generator owns it and it stays valid while
  // the segment is bound to it.
  if (!resolveFixups(s, absolute(address))) {
    excepts::StandardExceptions::raiseNamed(ee, "java.lang.ClassCastException",
                                            "fixup target is not an address");
    return 0;
  }
  copyCode(s, address);
  return address;
}

}  // namespace qkrn::jit::asm_
