// Turns a listing of the TextEmitter into GNU as Intel-syntax source by
// rewrites only: hexadecimal "...H" numbers to signed values, widths to
// "... PTR" (OWORD to XMMWORD, TWORD to TBYTE, ADDRESS_WIDE to the address
// width), STi to st(i), [sym...] to [rip + sym...] on x86-64, fixup
// immediates to OFFSET sym (movabs for addr64), AddrSize scales to the
// address size, .align to .balign n with NOP fill, db/dw/dd/dq to
// .byte/.word/.long/.quad, ";" comments to "#", {disp32} on jumps to local
// labels when short jumps are off, and on the 32-bit target the 64-bit names
// of general registers to their 32-bit names.
#pragma once

#include <string>
#include <vector>

namespace qkrn::assembler::testing {

// The labels the listing defines get `labelSuffix`, so that several listings
// can share one source.
std::string listingToGas(const std::vector<std::string>& listing, bool amd64, bool shortJumps,
                         const std::string& labelSuffix = "");

}  // namespace qkrn::assembler::testing
