// Small functions written through the Assembler with the System V calling
// convention of the host, used to run generated code and to hold the same
// call sequences against GNU as.
#pragma once

#include "assembler/Assembler.h"

namespace qkrn::assembler::testing {

// int64_t sum(const int64_t* a, int64_t n): [rdi + rcx*8] and a backward jcc.
void writeArraySum(Assembler& a);
// double fmod(double x, double y) by the x87 fprem / fnstsw ax loop.
void writeFmod(Assembler& a);
// int64_t truncate(double x) by cvttsd2si.
void writeTruncate(Assembler& a);
// double poly(double x) = c0 + x * (c1 + x * c2), with the constants read
// RIP-relative through the labels c0, c1 and c2.
void writePolynomial(Assembler& a, Label* c0, Label* c1, Label* c2);
// The constants of writePolynomial, each bound to its label.
void writePolynomialConstants(Assembler& a, Label* c0, Label* c1, Label* c2);

inline constexpr double kC0 = 1.5, kC1 = -2.25, kC2 = 0.125;

}  // namespace qkrn::assembler::testing
