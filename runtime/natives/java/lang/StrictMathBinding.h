// The strict sine, cosine and tangent of the class library's "java" library
// (jsin, jcos, jtan), bound when the library is loaded; compiled code
// reaches them through the entries VR_sin, VR_cos and VR_tan
// (StrictMathEntries.S), which keep every register but xmm0.
#pragma once

using QkrnStrictMathFunction = double (*)(double) noexcept;

extern "C" {
// The bound functions, null until bound.
extern QkrnStrictMathFunction qkrn_strictMathSin;
extern QkrnStrictMathFunction qkrn_strictMathCos;
extern QkrnStrictMathFunction qkrn_strictMathTan;
// The entries: the argument and the result in xmm0.
double VR_sin(double x) noexcept;
double VR_cos(double x) noexcept;
double VR_tan(double x) noexcept;
}

namespace qkrn::natives::lang {

struct StrictMathBinding {
  // Looks "jsin", "jcos" and "jtan" up in the library's handle, in this
  // order; each one missing prints "ERROR: Unable to find %s in %s" (symbol,
  // path) on the error output. Stores the three addresses; true only when
  // all three were found.
  static bool init(void* handle, const char* path) noexcept;
};

}  // namespace qkrn::natives::lang
