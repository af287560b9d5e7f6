// The runtime-interface tables: the core's intrinsic and kind codes, the
// runtime entries paired with the kernel's catalogue (libqkrn loaded beside
// the compiler is the oracle of the names), the translation tables and
// their failures, and the variable-argument list layout (glibc's va_list is
// the oracle of the record).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/base/FormatIds.h"
#include "compiler/base/MemUtilModule.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/ModelChecks.h"
#include "compiler/rts/CoreEnumIds.h"
#include "compiler/rts/CoreKindIds.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/rts/VarArgLayout.h"
#include "runtime/util/VarArgListLayout.h"

namespace qjit::rts {
namespace {

using be386::Intrinsic;
using be386::kIntrinsicNames;
using be386::RuntimeEntries;
using be386::RuntimeEntry;

// Turns an expected failure into text that a test can compare. Only u::CompilerException is
// caught, so an exception of another type leaves the helper and fails the test. Tests that need
// some failure, but not its wording, compare against "no failure" with EXPECT_NE.
std::string failureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const u::CompilerException& e) {
    return e.what();
  }
  return "no failure";
}

// The loaded kernel's catalogue names.
RTSConstants::KernelNames kernelNames() {
  // The static handle loads the library once per process. It is not closed here, so the function
  // pointer handed out stays usable. A library or symbol that cannot be found gives null, which
  // callers must assert on before they use the pointer.
  static void* kernel = dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<RTSConstants::KernelNames>(dlsym(kernel, "qkrn_rtsProcName"));
}

// The two code spaces must split the constants between them: 64 method codes and 103 - 7 = 96 used
// intrinsic codes make the 160 coded constants, and the two uncoded ones bring the total to 162.
TEST(CoreEnumIds, EveryIntrinsicHasOneCodeInOneSpace) {
  EXPECT_EQ(CoreEnumIds::methodCodeCount, 64);
  EXPECT_EQ(CoreEnumIds::intrinsicCodeCount, 103);
  std::set<Intrinsic> seen;
  // insert().second is false for a constant already in the set. The same set serves the loop over
  // the second table, so a constant repeated inside one table or shared by both is caught.
  for (Intrinsic i : CoreEnumIds::kByMethodCode) EXPECT_TRUE(seen.insert(i).second);
  std::vector<int32_t> unassigned;
  for (int32_t c = 0; c < CoreEnumIds::intrinsicCodeCount; ++c) {
    const auto& i = CoreEnumIds::kByIntrinsicCode[static_cast<size_t>(c)];
    if (!i) {
      unassigned.push_back(c);
      continue;
    }
    EXPECT_TRUE(seen.insert(*i).second) << c;
  }
  EXPECT_EQ(unassigned, (std::vector<int32_t>{16, 17, 42, 47, 48, 49, 50}));
  // Every constant but the two volatile address accessors.
  EXPECT_EQ(seen.size(), 160u);
  EXPECT_EQ(kIntrinsicNames.values().size(), 162u);
  for (Intrinsic i : kIntrinsicNames.values()) {
    bool uncoded =
        i == Intrinsic::Address_getAddrVolatile || i == Intrinsic::Address_putAddrVolatile;
    EXPECT_EQ(seen.count(i) == 0, uncoded) << be386::nameOf(i);
    // A code of -1 stands for "none", so this rejects a constant that answers with both a method
    // code and an intrinsic code.
    EXPECT_EQ(CoreEnumIds::methodCodeOf(i) >= 0 && CoreEnumIds::intrinsicCodeOf(i) >= 0, false);
  }
  struct Row {
    const char* name;
    int32_t methodCode;
    int32_t intrinsicCode;
  };
  const Row rows[] = {
      {"BString_bstr", 0, -1},
      {"Address_getInt", 7, -1},
      {"Address_putDouble", 18, -1},
      {"VarArgsBuilder_arg_Object", 34, -1},
      {"FieldAccess_getObject", 47, -1},
      {"GCSafe_enter", 60, -1},
      {"GCSafetyValidatorIntrinsics_leaveGCSafetyChecksFreeSection", 63, -1},
      {"Address_getBooleanVolatile", -1, 0},
      {"Address_putDoubleVolatile", -1, 15},
      // The helper accessors run Byte, Short, Char, Int, Long, Boolean.
      {"ArrayAccessHelper_getByte", -1, 18},
      {"ArrayAccessHelper_getBoolean", -1, 23},
      {"UInt32_lss", -1, 36},
      {"UInt64_leq", -1, 41},
      {"OrderAccess_storeLoad", -1, 43},
      {"CompilerHint_hotCode", -1, 52},
      {"FieldAccessHelper_getFlat", -1, 53},
      {"FieldAccessHelper_setDoubleVolatile", -1, 85},
      {"Math_sin", -1, 86},
      {"Math_fabs", -1, 102},
      {"Address_getAddrVolatile", -1, -1},
  };
  for (const Row& r : rows) {
    // Each row looks its constant up by spelling and checks both directions, so a row also proves
    // that the other code is -1. The rows sit mostly at the ends of runs, where a shifted table
    // would show.
    Intrinsic i = kIntrinsicNames.valueOf(r.name);
    EXPECT_EQ(CoreEnumIds::methodCodeOf(i), r.methodCode) << r.name;
    EXPECT_EQ(CoreEnumIds::intrinsicCodeOf(i), r.intrinsicCode) << r.name;
  }
  // Names are matched by case: Math_sin exists, Math_Sin does not.
  EXPECT_THROW(kIntrinsicNames.valueOf("Math_Sin"), std::invalid_argument);
}

// Runs pcO's option reading, so it must stay the one test of this program
// that asks the flags.
TEST(CoreEnumIds, FlagsAnswerOnlyUntilOptionsAreRead) {
  // Holds only if nothing earlier in the process has initialised the module, so a test that calls
  // init() cannot be placed before this one when they share a process.
  EXPECT_FALSE(CoreEnumIds::initialised());
  CoreEnumIds::init();
  // The second call checks that repeating init() is harmless.
  CoreEnumIds::init();
  EXPECT_TRUE(CoreEnumIds::initialised());
  std::vector<int32_t> unflagged;
  // The loop runs to 103 on purpose. That is one past the last intrinsic code, 102, yet isFlagged
  // accepts it and answers false; 104 is the first number it refuses.
  for (int32_t c = 0; c <= 103; ++c) {
    if (!CoreEnumIds::isFlagged(c)) unflagged.push_back(c);
  }
  EXPECT_EQ(unflagged, (std::vector<int32_t>{36, 37, 40, 41, 42, 47, 48, 49, 50, 103}));
  for (int32_t c : {104, -1, INT32_MIN, INT32_MAX}) {
    EXPECT_NE(failureOf([&] { CoreEnumIds::isFlagged(c); }), "no failure") << c;
  }
  ASSERT_FALSE(fe::pcO::jitMode());
  // Reading the options changes every answer to false, which is why the flagged codes are
  // collected above this call. The range check is not affected: 104 still fails afterwards.
  fe::pcO::readOptions();
  for (int32_t c = 0; c <= 103; ++c) EXPECT_FALSE(CoreEnumIds::isFlagged(c)) << c;
  EXPECT_NE(failureOf([] { CoreEnumIds::isFlagged(104); }), "no failure");
}

TEST(CoreKindIds, InitRunsItsModulesAndSiteKindsMapToCodes) {
  EXPECT_FALSE(CoreKindIds::initialised());
  // One call has to bring up the four modules checked below as well, so a caller need not
  // initialise them one by one.
  CoreKindIds::init();
  CoreKindIds::init();
  EXPECT_TRUE(CoreKindIds::initialised());
  EXPECT_TRUE(u::MemUtilModule::initialised());
  EXPECT_TRUE(CoreEnumIds::initialised());
  EXPECT_TRUE(RTSProcTable::initialised());
  EXPECT_TRUE(u::FormatIds::initialised());

  const auto kinds = kXSiteKindNames.values();
  // The loop below indexes xsiteCodes by position in this list, so a wrong size has to stop the
  // test here.
  ASSERT_EQ(kinds.size(), 3u);
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(static_cast<size_t>(kinds[i]), i);
    EXPECT_EQ(kXSiteKindNames.valueOf(nameOf(kinds[i])), kinds[i]);
    // Site codes start at 1 while ordinals start at 0: the kind with ordinal 0 has code 1 and the
    // one with ordinal 2 has code 3.
    EXPECT_EQ(RTSConstants::xsiteCodes[i], static_cast<int8_t>(i + 1));
  }
  EXPECT_EQ(nameOf(XSiteKind::NULLCHECK), "NULLCHECK");
  EXPECT_THROW(kXSiteKindNames.valueOf("call"), std::invalid_argument);
}

TEST(RuntimeEntry, ValuesAndExactNames) {
  std::vector<RuntimeEntry> all = RuntimeEntries::values();
  ASSERT_EQ(all.size(), 129u);
  std::set<std::string_view> names;
  int32_t previous = -1;
  for (RuntimeEntry e : all) {
    // Ordinals must rise strictly but may leave gaps. The numbers 0 to 130 without 123 and 124 are
    // 131 - 2 = 129, the count asserted above.
    EXPECT_GT(RuntimeEntries::ordinal(e), previous);
    previous = RuntimeEntries::ordinal(e);
    EXPECT_NE(RuntimeEntries::ordinal(e), 123);
    EXPECT_NE(RuntimeEntries::ordinal(e), 124);
    EXPECT_TRUE(names.insert(RuntimeEntries::name(e)).second);
    EXPECT_EQ(RuntimeEntries::valueOf(RuntimeEntries::name(e)), e);
  }
  // Overwriting the caller's vector must not alter the list that the next values() call returns.
  all[0] = RuntimeEntry::time;
  EXPECT_EQ(RuntimeEntries::values().front(), RuntimeEntry::VRS_Activate);
  EXPECT_EQ(RuntimeEntries::ordinal(RuntimeEntries::valueOf("time")), 122);
  EXPECT_EQ(RuntimeEntries::ordinal(RuntimeEntry::VR_SaveContextToEE), 127);
  EXPECT_EQ(RuntimeEntries::ordinal(RuntimeEntry::VR_LeaveGCSafetyChecksFreeSection), 130);
  // Near misses must fail too: lookup neither folds case nor trims the trailing space of "time ".
  for (const char* bad : {"TIME", "VR_NEW17", "", "VR_new", "time "}) {
    EXPECT_THROW(RuntimeEntries::valueOf(bad), std::invalid_argument) << bad;
  }
}

TEST(RTSConstants, EntriesPairWithTheKernelCatalogue) {
  RTSConstants::KernelNames names = kernelNames();
  ASSERT_NE(names, nullptr) << dlerror();
  // Builds a separate table from the loaded names, which is later compared with the process-wide
  // instance.
  auto constants = RTSConstants::create(names, RTSProcTable::COUNT);
  ASSERT_EQ(constants->procCount(), 213);

  std::vector<std::string> unbound;
  for (RuntimeEntry e : constants->unboundEntries()) unbound.emplace_back(RuntimeEntries::name(e));
  // The comparison depends on order as well as content. These 14 entries have no counterpart in
  // the catalogue, which leaves 129 - 14 = 115 bound ones for the loop below.
  EXPECT_EQ(unbound,
            (std::vector<std::string>{"VR_lshl", "VR_lshr", "VR_lushr", "VR_lmul", "VR_ldiv",
                                      "VR_lrem", "VR_ldivx", "VR_lremx", "VR_dstrictdiv",
                                      "VR_dstrictmul", "VR_d2i_st2mem_dprec", "VR_f2i_st2mem_dprec",
                                      "VR_fd2l_st2mem_dprec", "GetSystemTimeAsFileTime"}));
  for (RuntimeEntry e : RuntimeEntries::values()) {
    std::optional<int32_t> proc = constants->boundProc(e);
    if (!proc) continue;
    // Checks the pairing in both directions: the entry's number must lead to the same name in the
    // kernel, and that number must lead back to the entry.
    EXPECT_STREQ(names(*proc), std::string(RuntimeEntries::name(e)).c_str());
    EXPECT_EQ(constants->procDescriptor(*proc), e);
  }
  EXPECT_EQ(constants->procOf(RuntimeEntry::VRS_Activate), 17);
  EXPECT_EQ(constants->procOf(RuntimeEntry::VR_NEW32), 88);
  EXPECT_EQ(constants->procOf(RuntimeEntry::time), 212);

  // Number 0 lies inside the catalogue but no entry bears it, so the message names the procedure.
  // 213 and -1 lie outside the valid range 0 to 212, and there only the presence of a failure is
  // checked.
  EXPECT_EQ(failureOf([&] { constants->procDescriptor(0); }),
            "inconsistent RTSProc enum, trying to get baseline presentation for procedure #0");
  EXPECT_NE(failureOf([&] { constants->procDescriptor(213); }), "no failure");
  EXPECT_NE(failureOf([&] { constants->procDescriptor(-1); }), "no failure");
  // Asking for the number or for the method of an unbound entry must fail with the same text,
  // whereas boundProc reports the same state as an empty optional.
  for (RuntimeEntry e : {RuntimeEntry::VR_lmul, RuntimeEntry::GetSystemTimeAsFileTime}) {
    std::string expected = "inconsistent RTSProc enum, trying to get unknown procedure " +
                           std::string(RuntimeEntries::name(e)) + " for this arch";
    EXPECT_EQ(failureOf([&] { constants->procOf(e); }), expected);
    EXPECT_EQ(failureOf([&] { constants->runtimeEntryMethod(e); }), expected);
  }

  // The process-wide instance pairs the loaded kernel the same way.
  const RTSConstants& instance = RTSConstants::instance();
  // Equal addresses show that repeated calls return one shared object.
  EXPECT_EQ(&instance, &RTSConstants::instance());
  for (RuntimeEntry e : RuntimeEntries::values()) {
    EXPECT_EQ(instance.boundProc(e), constants->boundProc(e)) << RuntimeEntries::name(e);
  }
}

// A kernel list of a few names: every other entry stays unbound, and a
// catalogue number that no entry bears has no descriptor.
const char* fewNames(int32_t n) {
  // With the count of 5 used below, numbers 0 and 4 have no name at all, while 3 has a name that
  // matches no entry. Both cases must leave the number unbound.
  switch (n) {
    case 1:
      return "VR_NEW";
    case 2:
      return "VR_Throw";
    case 3:
      return "NotAnEntry";
    default:
      return nullptr;
  }
}

TEST(RTSConstants, AnInjectedListBindsOnlyItsNames) {
  auto constants = RTSConstants::create(&fewNames, 5);
  EXPECT_EQ(constants->procOf(RuntimeEntry::VR_NEW), 1);
  EXPECT_EQ(constants->procDescriptor(2), RuntimeEntry::VR_Throw);
  EXPECT_EQ(failureOf([&] { constants->procDescriptor(3); }),
            "inconsistent RTSProc enum, trying to get baseline presentation for procedure #3");
  // Two of the 129 entries are bound, VR_NEW and VR_Throw, so 127 remain; "NotAnEntry" adds
  // nothing to either side.
  EXPECT_EQ(constants->unboundEntries().size(), 127u);
  // The limit comes from the count given to create(): 5 is the first number out of range.
  EXPECT_NE(failureOf([&] { constants->procDescriptor(5); }), "no failure");
}

TEST(RTSConstants, TranslationTables) {
  using be386::CallKind;
  // Collects the codes that have no call kind, so that the holes in the table are pinned by number
  // and not just by count.
  std::vector<int32_t> empty;
  for (size_t code = 0; code < RTSConstants::callKindsByCode.size(); ++code) {
    if (!RTSConstants::callKindsByCode[code]) empty.push_back(static_cast<int32_t>(code));
  }
  EXPECT_EQ(RTSConstants::callKindsByCode.size(), 10u);
  EXPECT_EQ(empty, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(RTSConstants::callKindsByCode[CoreKindIds::callKindNormal], CallKind::NORMAL);
  EXPECT_EQ(RTSConstants::callKindsByCode[CoreKindIds::callKindIntrinsic],
            CallKind::INTRINSIC_CALL);
  EXPECT_EQ(RTSConstants::callKindsByCode[CoreKindIds::callKindIndirectToManaged],
            CallKind::INDIRECT_CALL_TO_MANAGED);
  EXPECT_EQ(RTSConstants::callKindsByCode[CoreKindIds::callKindUncheckedNew],
            CallKind::UNCHECKED_NEW);
  // The remaining codes hold the kinds in ordinal order.
  for (size_t code = 3; code < 10; ++code) {
    // The holes at codes 1 and 2 cause the shift of two: code 3 holds ordinal 1 and code 9 holds
    // ordinal 7.
    EXPECT_EQ(static_cast<size_t>(*RTSConstants::callKindsByCode[code]), code - 2);
  }
  size_t byIntrinsic = 0;
  // has_value() adds 0 or 1, so the sum counts filled slots: 103 codes less 7 unassigned ones is
  // 96.
  for (const auto& i : RTSConstants::intrinsicsByIntrinsicCode) byIntrinsic += i.has_value();
  EXPECT_EQ(byIntrinsic, 96u);
  EXPECT_EQ(RTSConstants::intrinsicsByMethodCode.size(), 64u);
  EXPECT_EQ(RTSConstants::intrinsicsByMethodCode[7], Intrinsic::Address_getInt);

  // The remaining tables are spot-checked by name. A number from the core is the index, so
  // inserting or reordering an element would change what it translates to.
  EXPECT_EQ(be386::nameOf(RTSConstants::callingConventions[CoreKindIds::callConvRtcall]), "RTCALL");
  EXPECT_EQ(be386::nameOf(RTSConstants::typeKinds[CoreKindIds::typeKindArray]), "ARRAY");
  EXPECT_EQ(fe_jbc::kConstantPoolTagNames.name(RTSConstants::constantPoolTags[12]),
            "NAME_AND_TYPE");
  EXPECT_EQ(be386::nameOf(RTSConstants::callTargetKinds[2]), "FAR");
  EXPECT_EQ(be386::nameOf(RTSConstants::methodHandleKinds[7]), "LINK_TO_INTERFACE");
}

TEST(RTSConstants, OrdinalCheckAndItsSwitch) {
  // The mismatch below can only be seen while the checks are on, so the test stops here if they
  // are off.
  ASSERT_TRUE(fe_jbc::ModelChecks::assertionChecks());
  EXPECT_EQ(failureOf([] { RTSConstants::checkOrdinal("CallingConvention", "MANAGED", 4, 4); }),
            "no failure");
  // The third argument is the actual ordinal and the fourth the expected one: 0 against 1 fails,
  // and the message quotes the expected 1.
  EXPECT_EQ(failureOf([] { RTSConstants::checkOrdinal("CallingConvention", "C", 0, 1); }),
            "inconsistency, class CallingConvention.C.ordinal() should be equal to 1");
  fe_jbc::ModelChecks::setAssertionChecks(false);
  EXPECT_EQ(failureOf([] { RTSConstants::checkOrdinal("CallingConvention", "C", 0, 1); }),
            "no failure");
  // The switch is static and outlives the test, so it must be turned back on for later tests. A
  // failed EXPECT above does not return early, so this line is still reached.
  fe_jbc::ModelChecks::setAssertionChecks(true);
}

using Decl = qkrn::jobject::ExportedDeclarations::DeclaredValue;

TEST(VarArgLayout, ReadsTheDeclaredRecordByName) {
  VarArgLayout layout;
  // The offsets fill the record without gaps: two 4-byte counters at 0 and 4, then two 8-byte
  // pointers at 8 and 16, which end at 24.
  EXPECT_EQ(layout.structSize(), 24);
  EXPECT_EQ(layout.gpOffset(), 0);
  EXPECT_EQ(layout.fpOffset(), 4);
  EXPECT_EQ(layout.overflowAreaOffset(), 8);
  EXPECT_EQ(layout.regSaveAreaOffset(), 16);
  EXPECT_EQ(layout.execEnvOffset(), std::nullopt);
  EXPECT_EQ(layout.frameReserve(), 5120);
  ASSERT_NE(kernelNames(), nullptr) << dlerror();  // the instance pairs the loaded kernel
  EXPECT_EQ(RTSConstants::instance().varArgLayout().structSize(), 24);

  // A record that lacks one constant leaves all five absent; the others are
  // read whatever order the table has.
  const Decl partial[] = {{"VarArgListLayout", "regSaveArea_OFFS_VAL", "int", 16},
                          {"VarArgListLayout", "struct_SIZE_VAL", "int", 24},
                          {"VarArgListLayout", "gpOffs_OFFS_VAL", "int", 0},
                          {"VarArgListLayout", "overflowArea_OFFS_VAL", "int", 8},
                          {"ExecEnv", "execEnv_OFFS", "int", 40},
                          {"OtherRecord", "fpOffs_OFFS_VAL", "int", 4}};
  // fpOffs_OFFS_VAL is present only under OtherRecord, so it must not count: the lookup has to
  // match the record's name as well as the constant's. The four constants found are then withheld
  // too.
  VarArgLayout missing(partial);
  for (auto v : {missing.structSize(), missing.gpOffset(), missing.fpOffset(),
                 missing.overflowAreaOffset(), missing.regSaveAreaOffset()}) {
    EXPECT_EQ(v, std::nullopt);
  }
  // execEnv_OFFS belongs to a different record, so the incomplete one does not hide it, and the
  // frame reserve does not depend on the table.
  EXPECT_EQ(missing.execEnvOffset(), 40);
  EXPECT_EQ(missing.frameReserve(), 5120);

  // Evaluated at compile time: the value is read without the kernel's
  // assertion support.
  constexpr qkrn::assembler::md::Number minusOne = VarArgLayout::minusOne(nullptr);
  constexpr int64_t minusOneValue = minusOne.longValue();
  EXPECT_EQ(minusOne.kind(), qkrn::assembler::md::Number::Kind::LONG);
  EXPECT_EQ(minusOneValue, -1);
}

// glibc's va_list, walked through the declared offsets: the counters and
// area pointers sit where the record says.
int64_t sumThroughLayout(int count, ...) {
  // The caller must pass count + 1 variadic int64_t values, because the last is left for va_arg.
  // That final read only works if the loop has written its progress back into the record.
  va_list args;
  va_start(args, count);
  VarArgLayout layout;
  // On this platform va_list is an array of one record, so its first element's address is the
  // start of the record.
  auto* raw = reinterpret_cast<unsigned char*>(&args[0]);
  int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t gp;
    std::memcpy(&gp, raw + *layout.gpOffset(), sizeof gp);
    int64_t value;
    // Six general registers of 8 bytes make 48. The named argument count already took the first,
    // so gp starts at 8 and five variadic values come from the save area before the walk moves to
    // the stack.
    if (gp < 48) {
      unsigned char* saveArea;
      std::memcpy(&saveArea, raw + *layout.regSaveAreaOffset(), sizeof saveArea);
      std::memcpy(&value, saveArea + gp, sizeof value);
      gp += 8;
      std::memcpy(raw + *layout.gpOffset(), &gp, sizeof gp);
    } else {
      unsigned char* overflow;
      std::memcpy(&overflow, raw + *layout.overflowAreaOffset(), sizeof overflow);
      std::memcpy(&value, overflow, sizeof value);
      // Each integer argument on the stack takes one 8-byte slot. The moved pointer must be stored
      // again, or the next round would read the same value.
      overflow += 8;
      std::memcpy(raw + *layout.overflowAreaOffset(), &overflow, sizeof overflow);
    }
    sum += value;
  }
  // The platform's own walk continues from where the record's was left.
  sum += va_arg(args, int64_t);
  va_end(args);
  return sum;
}

TEST(VarArgLayout, AgreesWithThePlatformArgumentList) {
  // sizeof applies to the whole array type, so it gives the record's size and not that of a
  // pointer.
  EXPECT_EQ(static_cast<size_t>(*VarArgLayout().structSize()), sizeof(va_list));
  // Five values in registers, the rest on the stack, the last read by va_arg.
  EXPECT_EQ(sumThroughLayout(8, int64_t{1}, int64_t{2}, int64_t{3}, int64_t{4}, int64_t{5},
                             int64_t{6}, int64_t{7}, int64_t{8}, int64_t{1000}),
            1036);
  // Here va_arg also reads from a register: gp goes from 8 to 24 in the loop, below 48, and the
  // sum is -5 + 7 + 100 = 102.
  EXPECT_EQ(sumThroughLayout(2, int64_t{-5}, int64_t{7}, int64_t{100}), 102);
}

}  // namespace
}  // namespace qjit::rts
