// The compiler's catalogue: its records, the 8-bit number rule, and the name
// check against the kernel, both the real one (libqkrn loaded beside the
// compiler) and name tables damaged on purpose.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/rts/RTSProcTable.h"

namespace qjit::rts {
namespace {

// Looks catalogue records up by number and runs the catalogue's name check against name functions
// chosen by each test. failureOf turns a compiler exception into its text, so a pass and a refusal
// both compare as plain strings, while an exception of another type escapes it. The tests share
// one process and depend on their order: the first expects a table that is not yet initialised,
// and the last expects no kernel until it loads one itself.
std::string failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const u::CompilerException& e) {
    return e.what();
  }
  return "no failure";
}

TEST(RTSProcTable, RecordsAndNumbers) {
  // The version answers before and after init.
  EXPECT_FALSE(RTSProcTable::initialised());
  EXPECT_EQ(RTSProcTable::version(), 422);
  RTSProcTable::init();
  EXPECT_TRUE(RTSProcTable::initialised());
  EXPECT_EQ(RTSProcTable::version(), 422);

  const RTSProcDesc& invalid = RTSProcTable::entries(0);
  EXPECT_EQ(invalid.name, "<invalid>");
  EXPECT_EQ(invalid.convention, 0);
  EXPECT_EQ(invalid.flag17 + invalid.flag19 + invalid.flag18, 0);
  EXPECT_EQ(invalid.signature, "");
  // These numbers lie inside the table but have no procedure: the lookup succeeds and gives an
  // empty record, unlike a number past the end.
  for (int32_t n : {18, 19, 29, 44}) {
    const RTSProcDesc& r = RTSProcTable::entries(n);
    EXPECT_TRUE(r.name.empty() && r.signature.empty()) << n;
    EXPECT_EQ(r.convention + r.flag17 + r.flag19 + r.flag18, 0) << n;
  }

  struct Case {
    int32_t number;
    const char* name;
    int convention;
    // The digits are not in numeric order: "110" sets flag17 and flag19, and "001" sets flag18
    // alone.
    const char* flags;  // flag17, flag19, flag18
    const char* signature;
  };
  const Case cases[] = {
      {1, "QX_ASSERTION_FAILED", 1, "000", "(*I*L)V"},
      {30, "VR_ArrayCast", 3, "110", "(LI*)L"},
      {47, "VR_FatalError", 6, "000", "(*)V"},
      {54, "VR_GetCPOrderProfileCounter", 0, "000", "()U"},
      {71, "VR_MOVE", 0, "000", "(**J)V"},
      {85, "VR_NEW", 2, "001", "(*)L"},
      {86, "VR_NEW16", 2, "000", "(*)L"},
      {87, "VR_NEW24", 2, "001", "(*)L"},
      {110, "VR_NEW_ARRAY_MD", 3, "001", "(*II*)L"},
      {130, "VR_PI_DIVIDE_FOUR", 6, "000", "()V"},
      {151, "VR_ThrowClassCastExceptionByObj", 3, "100", "(L)V"},
      {191, "VR_pow", 6, "000", "(DD)D"},
      {212, "time", 1, "000", "(*)J"},
  };
  for (const Case& c : cases) {
    const RTSProcDesc& r = RTSProcTable::entries(c.number);
    EXPECT_EQ(r.name, c.name) << c.number;
    EXPECT_EQ(r.convention, c.convention) << c.name;
    // Adding a flag to '0' gives its digit, which holds for the values 0 and 1 used here.
    const std::string flags = {char('0' + r.flag17), char('0' + r.flag19), char('0' + r.flag18)};
    EXPECT_EQ(flags, c.flags) << c.name;
    EXPECT_EQ(r.signature, c.signature) << c.name;
  }

  // Numbers are 8-bit: sign-extended or with higher bits they index the same
  // record; past 212 they fail the bounds check.
  EXPECT_EQ(&RTSProcTable::entries(-126), &RTSProcTable::entries(130));
  // 0x100 + 85 is 341, and its low eight bits are 85 again.
  EXPECT_EQ(&RTSProcTable::entries(0x100 + 85), &RTSProcTable::entries(85));
  // As an unsigned byte -44 is 256 - 44 = 212, the last valid number.
  EXPECT_EQ(&RTSProcTable::entries(-44), &RTSProcTable::entries(212));
  // -1 becomes 255 and -43 becomes 213, so these negative numbers also land past the end.
  for (int32_t n : {213, 255, -1, -43}) {
    EXPECT_NE(failureOf([n] { RTSProcTable::entries(n); }), "no failure") << n;
  }
}

// The kernel's names as a damaged table would give them.
struct Names {
  // The cases are capturing lambdas, while the check is handed the address of a static function,
  // so the active case is kept here and call() forwards to it. It must be set before the check
  // runs, because calling an empty std::function throws.
  static inline std::function<const char*(int32_t)> current;
  static const char* call(int32_t n) { return current(n); }
};

TEST(RTSProcTable, NameCheckAgainstDamagedKernelTables) {
  auto ours = [](int32_t n) -> const char* {
    // One string per number owns the text, so the returned pointer outlives the call; it holds
    // until the same number is asked for again.
    static std::string keep[RTSProcTable::COUNT];
    keep[n] = std::string(RTSProcTable::entries(n).name);
    // An empty name is given as null, the way the kernel itself answers for a number such as 18.
    return keep[n].empty() ? nullptr : keep[n].c_str();
  };
  struct Case {
    const char* what;
    std::function<const char*(int32_t)> names;
    // The check stops at the first number that differs: swapping 85 and 86 spoils both, yet the
    // text names 85. A null name is reported as "".
    const char* expected;
  };
  const Case cases[] = {
      {"the same names", ours, "no failure"},
      {"two names swapped", [&](int32_t n) { return ours(n == 85   ? 86
                                                         : n == 86 ? 85
                                                                   : n); },
       "Incorrect RTSProc entry 85: kernel has \"VR_NEW16\", expected \"VR_NEW\""},
      {"a name blanked", [&](int32_t n) { return n == 47 ? nullptr : ours(n); },
       "Incorrect RTSProc entry 47: kernel has \"\", expected \"VR_FatalError\""},
      {"a reserved number named", [&](int32_t n) { return n == 29 ? "VR_ArrayCast" : ours(n); },
       "Incorrect RTSProc entry 29: kernel has \"VR_ArrayCast\", expected \"\""},
      {"a short table", [&](int32_t n) { return n >= 200 ? nullptr : ours(n); },
       "Incorrect RTSProc entry 200: kernel has \"\", expected \"Q2C_TRAP_F\""},
      {"a name in another case", [&](int32_t n) { return n == 212 ? "TIME" : ours(n); },
       "Incorrect RTSProc entry 212: kernel has \"TIME\", expected \"time\""},
      // Number 0 is not compared: the kernel calls it INVALID_PROC.
      {"number 0 differs", [&](int32_t n) { return n == 0 ? "whatever" : ours(n); }, "no failure"},
  };
  for (const Case& c : cases) {
    Names::current = c.names;
    EXPECT_EQ(failureOf([] { RTSProcTable::checkKernel(&Names::call); }), c.expected) << c.what;
  }
}

// The real check: no kernel in the process yet, then libqkrn loaded.
TEST(RTSProcTable, NameCheckAgainstTheLoadedKernel) {
  // This has to run before the dlopen below, as it expects a process without the kernel's names.
  EXPECT_EQ(failureOf([] { RTSProcTable::checkKernel(); }), "RTSProc: the kernel names no entries");
  // RTLD_GLOBAL puts the library's symbols into the process-wide lookup; checkKernel is not given
  // the handle.
  void* kernel = dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  ASSERT_NE(kernel, nullptr) << dlerror();
  EXPECT_EQ(failureOf([] { RTSProcTable::checkKernel(); }), "no failure");
  // dlsym returns an untyped pointer, so this cast must agree with the exported function's real
  // signature.
  auto name = reinterpret_cast<const char* (*)(int32_t)>(dlsym(kernel, "qkrn_rtsProcName"));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name(85), "VR_NEW");
  EXPECT_EQ(name(18), nullptr);
}

}  // namespace
}  // namespace qjit::rts
