// The elementary functions of java.lang.StrictMath: IEEE double routines
// whose results are the same bits on every machine (java's reference
// results). They use only exact double arithmetic in a fixed order (the
// source is compiled without contraction into fused operations), so the
// kernel's natives and the "java" library's jsin/jcos/jtan, which compile
// this same source, agree bit for bit.
#pragma once

namespace qkrn::natives::lang::strictmath {

double sin(double x) noexcept;
double cos(double x) noexcept;
double tan(double x) noexcept;
double asin(double x) noexcept;
double acos(double x) noexcept;
double atan(double x) noexcept;
double atan2(double y, double x) noexcept;
double exp(double x) noexcept;
double log(double x) noexcept;
double log10(double x) noexcept;
double sqrt(double x) noexcept;
double cbrt(double x) noexcept;
double IEEEremainder(double x, double p) noexcept;
double pow(double x, double y) noexcept;
double sinh(double x) noexcept;
double cosh(double x) noexcept;
double tanh(double x) noexcept;
double hypot(double x, double y) noexcept;
double expm1(double x) noexcept;
double log1p(double x) noexcept;

// Reduces x modulo pi/2: y[0] + y[1] is the remainder in [-pi/4, pi/4],
// the answer the quotient (its low three bits exact).
int remPio2(double x, double y[2]) noexcept;

}  // namespace qkrn::natives::lang::strictmath
