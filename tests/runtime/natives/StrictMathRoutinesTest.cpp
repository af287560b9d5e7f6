// The strict math routines against java 17's StrictMath: the corpus program
// StrictMathTable, run on java at test time, prints 20,000 seeded cases per
// function (any bit pattern, small, scaled and large arguments, the special
// values and every pair of them) with raw bits; each routine must give the
// same bits, NaN payloads included.
#include "runtime/natives/java/lang/StrictMathRoutines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace {

namespace sm = qkrn::natives::lang::strictmath;

double unary(const std::string& f, double x) {
  static const std::map<std::string, double (*)(double) noexcept> table = {
      {"sin", sm::sin},     {"cos", sm::cos},   {"tan", sm::tan},     {"asin", sm::asin},
      {"acos", sm::acos},   {"atan", sm::atan}, {"exp", sm::exp},     {"log", sm::log},
      {"log10", sm::log10}, {"sqrt", sm::sqrt}, {"cbrt", sm::cbrt},   {"sinh", sm::sinh},
      {"cosh", sm::cosh},   {"tanh", sm::tanh}, {"expm1", sm::expm1}, {"log1p", sm::log1p},
  };
  auto found = table.find(f);
  return found == table.end() ? 0.0 : found->second(x);
}

double binary(const std::string& f, double x, double y) {
  if (f == "atan2") return sm::atan2(x, y);
  if (f == "pow") return sm::pow(x, y);
  if (f == "hypot") return sm::hypot(x, y);
  return sm::IEEEremainder(x, y);
}

TEST(StrictMathRoutines, EveryFunctionGivesJavasBitsOnTheSeededTable) {
  std::string command =
      std::string(QVM_JAVA_FOR_TABLE) + " -cp " + QVM_CORPUS_CLASSES + " StrictMathTable 20000";
  FILE* java = popen(command.c_str(), "r");
  ASSERT_NE(java, nullptr);
  std::map<std::string, int> cases;
  std::map<std::string, int> differing;
  char name[32];
  unsigned long long x = 0;
  unsigned long long y = 0;
  unsigned long long expected = 0;
  int shown = 0;
  while (std::fscanf(java, "%31s %llx %llx %llx", name, &x, &y, &expected) == 4) {
    std::string f = name;
    double a = std::bit_cast<double>(static_cast<uint64_t>(x));
    double b = std::bit_cast<double>(static_cast<uint64_t>(y));
    bool isBinary = f == "atan2" || f == "pow" || f == "hypot" || f == "IEEEremainder";
    uint64_t got = std::bit_cast<uint64_t>(isBinary ? binary(f, a, b) : unary(f, a));
    cases[f]++;
    if (got != expected) {
      differing[f]++;
      if (shown++ < 20) {
        ADD_FAILURE() << f << "(" << std::hex << x << (isBinary ? ", " + std::to_string(y) : "")
                      << "): java " << expected << ", ours " << got;
      }
    }
  }
  EXPECT_EQ(pclose(java), 0) << command;
  EXPECT_EQ(cases.size(), 20u) << "functions in java's table";
  for (const auto& [f, count] : cases) {
    EXPECT_GE(count, 20000) << f;
    EXPECT_EQ(differing[f], 0) << f << ": " << differing[f] << " of " << count << " differ";
  }
}

}  // namespace
