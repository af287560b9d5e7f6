// StrictMathBinding and the entries VR_sin, VR_cos, VR_tan: the binding looks
// jsin, jcos and jtan up in a library's handle (a test library whose three
// functions differ), and each entry calls its own bound function with every
// register but xmm0 and the flags kept (an assembly harness fills them with
// canaries); a library without jtan is refused with one error line.
#include "runtime/natives/java/lang/StrictMathBinding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

extern "C" uint64_t strictmath_call(double (*entry)(double) noexcept, double x, double* result);

namespace {

using qkrn::natives::lang::StrictMathBinding;

struct Bound {
  QkrnStrictMathFunction sine = qkrn_strictMathSin;
  QkrnStrictMathFunction cosine = qkrn_strictMathCos;
  QkrnStrictMathFunction tangent = qkrn_strictMathTan;
  ~Bound() {
    qkrn_strictMathSin = sine;
    qkrn_strictMathCos = cosine;
    qkrn_strictMathTan = tangent;
  }
};

TEST(StrictMathBinding, EachEntryCallsItsBoundFunctionAndKeepsEveryOtherRegister) {
  Bound saved;
  void* handle = dlopen(QVM_STRICT_MATH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(StrictMathBinding::init(handle, QVM_STRICT_MATH_LIBRARY));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  struct Case {
    const char* name;
    double (*entry)(double) noexcept;
    double x;
    double expected;
  };
  const Case cases[] = {{"VR_sin", &VR_sin, 2.5, 3.5},     {"VR_cos", &VR_cos, 2.5, 5.0},
                        {"VR_tan", &VR_tan, 2.5, -2.5},    {"VR_sin", &VR_sin, -0.0, 1.0},
                        {"VR_cos", &VR_cos, 1e300, 2e300}, {"VR_tan", &VR_tan, -7.25, 7.25}};
  for (const Case& c : cases) {
    double result = 0;
    EXPECT_EQ(strictmath_call(c.entry, c.x, &result), 0u) << c.name << ": registers changed";
    EXPECT_EQ(result, c.expected) << c.name << "(" << c.x << ")";
  }
  dlclose(handle);
}

TEST(StrictMathBinding, ALibraryWithoutJtanIsRefusedWithOneLine) {
  Bound saved;
  void* handle = dlopen(QVM_STRICT_MATH_LIBRARY_WITHOUT_JTAN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(StrictMathBinding::init(handle, "/lib/of/java.so"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: Unable to find jtan in /lib/of/java.so\n");
  EXPECT_NE(qkrn_strictMathSin, nullptr) << "the ones found are kept";
  EXPECT_EQ(qkrn_strictMathTan, nullptr);
  dlclose(handle);
}

}  // namespace
