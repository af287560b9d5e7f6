// The platform conventions and the assignment of arguments to registers and
// stack slots.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "compiler/be_386/components/PlatformRuntimeTable.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be386 {
namespace {

using testing::failureOf;
using u::TargetOS;
using K = TypeKind;

// A signature made from a plain list of kinds, so that a test can state any callee directly. The
// checked at() turns an index outside the list, negative ones included, into an exception, so a
// layout that reads too many parameters fails visibly.
class Callee final : public CallSignature {
 public:
  Callee(CallingConvention c, std::vector<K> kinds, K result = K::VOID)
      : c_(c), kinds_(std::move(kinds)), result_(result) {}
  CallingConvention callingConvention() const override { return c_; }
  K parameterKind(int32_t i) const override { return kinds_.at(static_cast<size_t>(i)); }
  int32_t parameterCount() const override { return static_cast<int32_t>(kinds_.size()); }
  K resultKind() const override { return result_; }

 private:
  CallingConvention c_;
  std::vector<K> kinds_;
  K result_;
};

// One location as text: "RCX@0" (register, home offset), "XMM1@-1",
// "stack+8", with "v" appended for a variadic argument.
std::string describe(const ArgumentPlace& p) {
  // homeOffset() asserts when the location has no home slot, so it is asked only after
  // hasHomeSlot(). The text uses -1 for a missing slot, which no real offset in these tables
  // equals.
  std::string s;
  if (auto* g = std::get_if<GprArgLocation>(&p)) {
    s = std::string(g->reg().name()) + "@" +
        std::to_string(g->hasHomeSlot() ? g->homeOffset() : -1);
  } else if (auto* x = std::get_if<XmmArgLocation>(&p)) {
    s = std::string(x->reg().name()) + "@" +
        std::to_string(x->hasHomeSlot() ? x->homeOffset() : -1);
  } else {
    s = "stack+" + std::to_string(std::get<StackArgLocation>(p).offset());
  }
  return s + (std::visit([](const auto& l) { return l.isVariadic(); }, p) ? "v" : "");
}

// The texts come out in argument order, not grouped by register class, so a test sees exactly
// which argument received which place.
std::vector<std::string> describe(const ArgumentLayout& l) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < l.argumentCount(); ++i) out.push_back(describe(l.place(i)));
  return out;
}

std::vector<K> repeat(K k, int n) {
  return std::vector<K>(static_cast<size_t>(n), k);
}
std::vector<K> concat(std::vector<K> a, const std::vector<K>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(PlatformRuntimeTable, Rows) {
  const auto& w = PlatformRuntimeTable::WINDOWS();
  const auto& u = PlatformRuntimeTable::UNIX();
  const auto& v = PlatformRuntimeTable::VEX();
  const auto& r = PlatformRuntimeTable::VEXRT();
  std::vector<std::string> names;
  for (const auto* t : PlatformRuntimeTable::values()) names.emplace_back(t->name);
  EXPECT_EQ(names, (std::vector<std::string>{"WINDOWS", "UNIX", "VEX", "VEXRT"}));
  EXPECT_EQ(&PlatformRuntimeTable::valueOf("VEXRT"), &r);
  EXPECT_THROW(PlatformRuntimeTable::valueOf("SYSV"), std::invalid_argument);

  struct Flags {
    const PlatformRuntimeTable* t;
    int shadow;
    bool separate, reversed, variadic, allButResult;
    size_t savedG, savedX, argG, argX;
  };
  // The Windows shadow area of 32 bytes is one 8-byte home slot for each of its four argument
  // registers. UNIX saves no XMM register across a call, and VEXRT differs from VEX here only in
  // keeping everything but the result.
  const Flags rows[] = {
      {&w, 32, false, false, true, false, 8, 10, 4, 4},
      {&u, 0, true, false, true, false, 6, 0, 6, 8},
      {&v, 0, true, true, false, false, 8, 8, 4, 4},
      {&r, 0, true, true, false, true, 8, 8, 4, 4},
  };
  for (const Flags& f : rows) {
    EXPECT_EQ(f.t->shadowAreaBytes, f.shadow) << f.t->name;
    EXPECT_EQ(f.t->separateArgumentCounters, f.separate) << f.t->name;
    EXPECT_EQ(f.t->reversedStackArguments, f.reversed) << f.t->name;
    EXPECT_EQ(f.t->variadicAllowed, f.variadic) << f.t->name;
    EXPECT_EQ(f.t->preservesAllButResult, f.allButResult) << f.t->name;
    EXPECT_EQ(f.t->calleeSavedGprs.size(), f.savedG) << f.t->name;
    EXPECT_EQ(f.t->calleeSavedXmms.size(), f.savedX) << f.t->name;
    EXPECT_EQ(f.t->argumentGprs.size(), f.argG) << f.t->name;
    EXPECT_EQ(f.t->argumentXmms.size(), f.argX) << f.t->name;
  }
  // VEX keeps XMM6, XMM7 and XMM10..XMM15, not XMM8 and XMM9.
  std::string vexXmms;
  for (XMM x : v.calleeSavedXmms) vexXmms += std::string(x.name()) + " ";
  EXPECT_EQ(vexXmms, "XMM6 XMM7 XMM10 XMM11 XMM12 XMM13 XMM14 XMM15 ");
  EXPECT_EQ(u.argumentGprs.front(), GPR::RDI);
  EXPECT_EQ(u.calleeSavedGprs.front(), GPR::RBX);
  // The general registers agree between the two rows although their XMM lists differ, 10 registers
  // against 8.
  EXPECT_EQ(w.calleeSavedGprs, v.calleeSavedGprs);

  // The shared lists: 15 registers without RSP, then without RAX; 16 and 15
  // XMM registers.
  auto all = PlatformRuntimeTable::ALL_GPRS();
  ASSERT_EQ(all.size(), 15u);
  for (GPR g : all) EXPECT_NE(g, GPR::RSP);
  EXPECT_EQ(all.front(), GPR::RAX);
  EXPECT_EQ(all.back(), GPR::RBP);
  auto noRax = PlatformRuntimeTable::ALL_GPRS_EXCEPT_RAX();
  ASSERT_EQ(noRax.size(), 14u);
  // Comparing with the full list from its second element on also proves that RAX is the first one
  // and that the order of the rest is unchanged.
  EXPECT_TRUE(std::equal(noRax.begin(), noRax.end(), all.begin() + 1));
  EXPECT_EQ(PlatformRuntimeTable::ALL_XMMS().size(), 16u);
  EXPECT_EQ(PlatformRuntimeTable::ALL_XMMS_EXCEPT_XMM0().front(), XMM::XMM1);
}

TEST(PlatformRuntimeTable, ConventionSelection) {
  struct Row {
    CallingConvention c;
    TargetOS os;
    const char* row;
  };
  // Among these rows only C depends on the operating system. STDCALL selects WINDOWS even on
  // LINUX, while the managed and runtime conventions keep their VEX or VEXRT row on whatever
  // system is named.
  const Row rows[] = {
      {CallingConvention::C, TargetOS::WINDOWS, "WINDOWS"},
      {CallingConvention::C, TargetOS::LINUX, "UNIX"},
      {CallingConvention::C, TargetOS::OSX, "UNIX"},
      {CallingConvention::STDCALL, TargetOS::LINUX, "WINDOWS"},
      {CallingConvention::STDCALL, TargetOS::WINDOWS, "WINDOWS"},
      {CallingConvention::UNMANAGED, TargetOS::LINUX, "VEX"},
      {CallingConvention::MANAGED, TargetOS::WINDOWS, "VEX"},
      {CallingConvention::GCAWARE, TargetOS::OSX, "VEX"},
      {CallingConvention::VMCALL, TargetOS::LINUX, "VEXRT"},
      {CallingConvention::RTCALL, TargetOS::LINUX, "VEXRT"},
  };
  for (const Row& r : rows) {
    Callee callee(r.c, {});
    EXPECT_EQ(PlatformRuntimeTable::forCallee(callee, r.os).name, r.row) << nameOf(r.c);
  }
  // A value that matches no convention ends in the case trap instead of falling back to some
  // default row.
  EXPECT_EQ(failureOf([] {
              PlatformRuntimeTable::forConvention(static_cast<CallingConvention>(9),
                                                  TargetOS::LINUX);
            }),
            "Q2C_CASE_TRAP");
}

// VEXRT keeps every listed register except the one that carries the result. An INT or a reference
// comes back in RAX, which leaves 14 general and 16 XMM registers; a DOUBLE comes back in XMM0,
// which leaves 15 and 15; VOID takes away neither.
TEST(PlatformRuntimeTable, RegistersThatSurviveACall) {
  const auto& rt = PlatformRuntimeTable::VEXRT();
  struct Row {
    K result;
    size_t gprs;  // 15: all, 14: all but RAX
    size_t xmms;  // 16: all, 15: all but XMM0
  };
  const Row rows[] = {{K::VOID, 15, 16},  {K::INT, 14, 16},    {K::CLASS, 14, 16},
                      {K::LONG, 14, 16},  {K::DOUBLE, 15, 15}, {K::FLOAT, 15, 15},
                      {K::ARRAY, 14, 16}, {K::BOOLEAN, 14, 16}};
  for (const Row& r : rows) {
    Callee callee(CallingConvention::RTCALL, {}, r.result);
    auto g = rt.savedGprs(&callee);
    auto x = rt.savedXmms(&callee);
    EXPECT_EQ(g.size(), r.gprs) << nameOf(r.result);
    EXPECT_EQ(x.size(), r.xmms) << nameOf(r.result);
    // The sizes alone would not tell which register is missing, so membership of RAX and XMM0 is
    // checked as well.
    EXPECT_EQ(std::find(g.begin(), g.end(), GPR::RAX) != g.end(), r.gprs == 15);
    EXPECT_EQ(std::find(x.begin(), x.end(), XMM::XMM0) != x.end(), r.xmms == 16);
  }
  // With no callee the result kind is unknown, so both possible result registers are left out: 14
  // general registers, and an XMM list that starts at XMM1.
  EXPECT_EQ(rt.savedGprs(nullptr).size(), 14u);
  EXPECT_EQ(rt.savedXmms(nullptr).front(), XMM::XMM1);
  // The other rows answer their own lists whatever the callee.
  Callee dbl(CallingConvention::MANAGED, {}, K::DOUBLE);
  for (const auto* t : {&PlatformRuntimeTable::WINDOWS(), &PlatformRuntimeTable::UNIX(),
                        &PlatformRuntimeTable::VEX()}) {
    EXPECT_EQ(t->savedGprs(&dbl).size(), t->calleeSavedGprs.size()) << t->name;
    // Comparing the data pointers shows that the answer is a view of the row's own list, not a
    // copy.
    EXPECT_EQ(t->savedGprs(nullptr).data(), t->calleeSavedGprs.data()) << t->name;
    EXPECT_EQ(t->savedXmms(&dbl).size(), t->calleeSavedXmms.size()) << t->name;
  }
}

TEST(ArgumentLayout, Assignments) {
  struct Row {
    const char* name;
    CallingConvention c;
    TargetOS os;
    std::vector<K> kinds;
    std::vector<std::string> places;
    // Counts 8 bytes for each argument on the stack and leaves out the shadow area. The fifth
    // argument of the first row lies at stack+32, past the 32 shadow bytes, yet the expected count
    // is 8.
    int stackBytes;
  };
  // Windows uses one counter for both register classes: the DOUBLE at index 1 takes XMM1, not
  // XMM0, and the home slot at 8. UNIX counts the classes apart, so seven INTs fill six registers
  // and put the last at stack+0, and nine DOUBLEs fill eight XMM registers and put the last at
  // stack+8, the next slot in argument order.
  const Row rows[] = {
      {"windows positional",
       CallingConvention::C,
       TargetOS::WINDOWS,
       {K::INT, K::DOUBLE, K::INT, K::DOUBLE, K::INT},
       {"RCX@0", "XMM1@8", "R8@16", "XMM3@24", "stack+32"},
       8},
      {"unix separate counters",
       CallingConvention::C,
       TargetOS::LINUX,
       concat(repeat(K::INT, 7), repeat(K::DOUBLE, 9)),
       {"RDI@-1", "RSI@-1", "RDX@-1", "RCX@-1", "R8@-1", "R9@-1", "stack+0", "XMM0@-1", "XMM1@-1",
        "XMM2@-1", "XMM3@-1", "XMM4@-1", "XMM5@-1", "XMM6@-1", "XMM7@-1", "stack+8"},
       16},
      {"vex reversed stack",
       CallingConvention::MANAGED,
       TargetOS::LINUX,
       repeat(K::INT, 6),
       {"RCX@-1", "RDX@-1", "R8@-1", "R9@-1", "stack+8", "stack+0"},
       16},
      {"vex int then double",
       CallingConvention::MANAGED,
       TargetOS::LINUX,
       {K::INT, K::DOUBLE},
       {"RCX@-1", "XMM0@-1"},
       0},
      {"vexrt mixed overflow",
       CallingConvention::RTCALL,
       TargetOS::LINUX,
       {K::FLOAT, K::LONG, K::DOUBLE, K::CLASS, K::DOUBLE, K::DOUBLE, K::INT, K::FLOAT, K::ARRAY,
        K::INT},
       {"XMM0@-1", "RCX@-1", "XMM1@-1", "RDX@-1", "XMM2@-1", "XMM3@-1", "R8@-1", "stack+8", "R9@-1",
        "stack+0"},
       16},
      {"windows stack in order",
       CallingConvention::STDCALL,
       TargetOS::LINUX,
       repeat(K::LONG, 6),
       {"RCX@0", "RDX@8", "R8@16", "R9@24", "stack+32", "stack+40"},
       16},
      {"empty", CallingConvention::MANAGED, TargetOS::LINUX, {}, {}, 0},
  };
  // The VEX and VEXRT rows number their stack slots from the last argument back. With six INTs,
  // indexes 4 and 5 overflow; the earlier one gets stack+8 and the last one stack+0. In the mixed
  // row the fifth floating-point argument and the fifth general one overflow and share the stack
  // in the same reversed order.
  for (const Row& r : rows) {
    Callee callee(r.c, r.kinds);
    ArgumentLayout l(callee, false, false, r.os, nullptr, false);
    EXPECT_EQ(describe(l), r.places) << r.name;
    EXPECT_EQ(l.stackArgumentBytes(), r.stackBytes) << r.name;
    EXPECT_EQ(l.argumentCount(), static_cast<int32_t>(r.kinds.size())) << r.name;
    // The shadow area goes with the chosen row, not the operating system: the STDCALL row has it
    // on LINUX too.
    EXPECT_EQ(l.hasShadowArea(), l.table().name == "WINDOWS") << r.name;
  }
}

TEST(ArgumentLayout, IndirectCallsSkipTheirTargetParameters) {
  Callee indirect(CallingConvention::MANAGED, {K::LONG, K::INT, K::DOUBLE});
  // The first flag drops one leading parameter, the call target. Of LONG, INT, DOUBLE the last two
  // remain, and register assignment starts afresh, so the INT gets RCX.
  ArgumentLayout a(indirect, true, false, TargetOS::LINUX, nullptr, false);
  EXPECT_EQ(a.argumentKinds().size(), 2u);
  EXPECT_EQ(describe(a), (std::vector<std::string>{"RCX@-1", "XMM0@-1"}));
  EXPECT_EQ(a.skippedParameters(), 1);
  EXPECT_TRUE(a.isIndirect());

  // The second flag drops two leading parameters, leaving only the DOUBLE, which becomes argument
  // 0.
  ArgumentLayout b(indirect, false, true, TargetOS::LINUX, nullptr, false);
  EXPECT_EQ(describe(b), std::vector<std::string>{"XMM0@-1"});
  EXPECT_EQ(b.argumentKind(0), K::DOUBLE);
  EXPECT_TRUE(b.isIndirectToManaged());

  // Dropping the sole parameter leaves a valid empty layout; only asking for its first register is
  // an error.
  Callee onlyTarget(CallingConvention::MANAGED, {K::LONG});
  ArgumentLayout c(onlyTarget, true, false, TargetOS::LINUX, nullptr, false);
  EXPECT_EQ(c.argumentCount(), 0);
  EXPECT_EQ(c.stackArgumentBytes(), 0);
  EXPECT_EQ(failureOf([&] { c.firstArgumentRegister(); }), "assert");
  // Fewer parameters than the skipped count is refused, not read past.
  EXPECT_EQ(
      failureOf([&] { ArgumentLayout(onlyTarget, false, true, TargetOS::LINUX, nullptr, false); }),
      "assert");
}

TEST(ArgumentLayout, VariadicCalls) {
  // printf-like: the declared variadic parameter is not an argument.
  Callee printfLike(CallingConvention::C, {K::CLASS, K::ARRAY});
  ArgumentLayout none(printfLike, false, false, TargetOS::LINUX, nullptr, true);
  EXPECT_EQ(describe(none), std::vector<std::string>{"RDI@-1"});
  EXPECT_EQ(none.fixedArgumentCount(), 1);

  // The extra kinds follow the one fixed argument, so indexes 1 to 3 are variadic. They continue
  // the same counters: RDI is taken by the CLASS argument, so the extra INT gets RSI.
  std::vector<K> extra = {K::DOUBLE, K::INT, K::DOUBLE};
  ArgumentLayout unix(printfLike, false, false, TargetOS::LINUX, &extra, true);
  EXPECT_EQ(describe(unix),
            (std::vector<std::string>{"RDI@-1", "XMM0@-1v", "RSI@-1v", "XMM1@-1v"}));
  EXPECT_FALSE(unix.isVariadicArgument(0));
  EXPECT_TRUE(unix.isVariadicArgument(3));

  // On Windows the position also names the general register paired with a variadic XMM argument:
  // index 1 pairs XMM1 with RDX, index 3 pairs XMM3 with R9.
  ArgumentLayout win(printfLike, false, false, TargetOS::WINDOWS, &extra, true);
  EXPECT_EQ(describe(win), (std::vector<std::string>{"RCX@0", "XMM1@8v", "R8@16v", "XMM3@24v"}));
  const auto& x1 = std::get<XmmArgLocation>(win.place(1));
  EXPECT_EQ(x1.shadowGpr(), GPR::RDX);
  EXPECT_EQ(std::get<XmmArgLocation>(win.place(3)).shadowGpr(), GPR::R9);

  // A fixed XMM argument may not ask for its shadow register.
  Callee fixed(CallingConvention::C, {K::DOUBLE});
  ArgumentLayout f(fixed, false, false, TargetOS::WINDOWS, nullptr, false);
  EXPECT_EQ(failureOf([&] { std::get<XmmArgLocation>(f.place(0)).shadowGpr(); }), "assert");
  // Variadic XMM4 and above have no shadow register.
  XmmArgLocation high(XMM::XMM4, -1, true);
  // This location is marked variadic, so it passes the check that stops a fixed argument and fails
  // only when the register itself is matched.
  EXPECT_EQ(failureOf([&] { high.shadowGpr(); }), "Q2C_CASE_TRAP");

  // Consistency checks: a VEX callee is never variadic; a fixed call takes no
  // extra kinds.
  Callee vex(CallingConvention::MANAGED, {K::INT, K::ARRAY});
  EXPECT_EQ(failureOf([&] { ArgumentLayout(vex, false, false, TargetOS::LINUX, &extra, true); }),
            "assert");
  EXPECT_EQ(
      failureOf([&] { ArgumentLayout(printfLike, false, false, TargetOS::LINUX, &extra, false); }),
      "assert");
}

TEST(ArgumentLayout, LocationQueries) {
  Callee c(CallingConvention::MANAGED, {K::DOUBLE, K::INT});
  ArgumentLayout l(c, false, false, TargetOS::LINUX, nullptr, false);
  // The numeric kinds are 1 for a general register, 2 for an XMM register and 3 for the stack.
  EXPECT_EQ(l.location(0).locationKind(), ArgLocationKind::IN_XMM);
  EXPECT_EQ(l.location(0).kind(), 2);
  EXPECT_EQ(l.location(1).kind(), 1);
  // The first argument is in an XMM register: no first argument register.
  EXPECT_EQ(failureOf([&] { l.firstArgumentRegister(); }), "assert");
  // Without home slots the home offset is refused.
  EXPECT_EQ(failureOf([&] { std::get<GprArgLocation>(l.place(1)).homeOffset(); }), "assert");
  // Index 2 is one past the two arguments. Only the fact of a failure is checked here, not its
  // text.
  EXPECT_NE(failureOf([&] { l.place(2); }), "no failure");

  // Five references fill the four general registers and push index 4 onto the stack.
  Callee s(CallingConvention::MANAGED, repeat(K::CLASS, 5));
  ArgumentLayout m(s, false, false, TargetOS::LINUX, nullptr, false);
  EXPECT_EQ(m.firstArgumentRegister(), GPR::RCX);
  EXPECT_EQ(m.location(4).locationKind(), ArgLocationKind::ON_STACK);
  EXPECT_EQ(m.location(4).kind(), 3);
  EXPECT_EQ(m.argumentGprs().size(), 4u);
}

}  // namespace
}  // namespace qjit::be386
