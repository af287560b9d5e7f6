// The kernel's side of the runtime-procedure catalogue against the catalogue's
// own rules: numbering and names (RTSProc, qkrn_rtsProcName), the group counts
// of the table, one address per name in the catalogue and the entry table, the
// resolver's refusals, the data entries against glibc's values, and the
// permanent placeholders in child processes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/bincomps/ThisComponent.h"
#include "runtime/excepts/BaselineExceptionTable.h"
#include "runtime/excepts/ExceptionHandling.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/CompilerInterface.h"
#include "runtime/jit/RTSProc.h"
#include "runtime/jit/RTSymbolResolver.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/memory/testing/CompiledCall.h"
#include "tests/testing/ChildProcess.h"

// These are declared by hand with C linkage so that the tests can read the bytes directly and
// compare each object's own address with the one the catalogue gives.
extern "C" const unsigned char VR_DOUBLE_SIGN_FLIP[16];
extern "C" const unsigned char VR_DOUBLE_SIGN_MASK[16];
extern "C" const unsigned char VR_FLOAT_SIGN_FLIP[16];
extern "C" const unsigned char VR_FLOAT_SIGN_MASK[16];
extern "C" const double VR_PI_DIVIDE_FOUR;
extern "C" const uint16_t Q2J_FPPCW_default[2];
extern "C" const uint16_t Q2J_FPPCW_float[2];
extern "C" const unsigned char Q2J_FPP_K1[10];
extern "C" const unsigned char Q2J_FPP_K2[10];

namespace qkrn::compilerinterface {
namespace {

// The generated list passes these words bare as its kind argument, so every kind used there must
// have an enumerator of the same spelling here.
enum Kind { THUNK, ASM, C, DATA, PLACEHOLDER };

// One entry of the generated list. rows() fills it by position, so the order of the fields must
// match the order of the values in its push_back.
struct Row {
  int32_t number;
  std::string name;
  int convention;
  // Kept as integers so that GroupCountsOfTheTable can add them up over all rows.
  int flag17, flag19, flag18;
  std::string signature;
  // Usually what derived() makes of the signature; the group counts pin how many rows differ.
  std::string descriptor;
  Kind kind;
  int32_t slot;
  bool resolvable;
};

// The catalogue as the generated list states it.
std::vector<Row> rows() {
  std::vector<Row> out;
#define QVM_RTS_PROC_LIST
// Invalid and reserved numbers expand to nothing, so rows() has no element for them and an index
// into the vector is not a procedure number.
#define QVM_RTS_INVALID(number)
#define QVM_RTS_RESERVED(number)
#define QVM_RTS_PROC(number, name, convention, f17, f19, f18, signature, descriptor, kind, slot, \
                     resolvable)                                                                 \
  out.push_back({number, #name, convention, f17, f19, f18, signature, descriptor, kind, slot,    \
                 resolvable != 0});
#include "runtime/jit/RuntimeCatalogue.inc"
#undef QVM_RTS_PROC
#undef QVM_RTS_RESERVED
#undef QVM_RTS_INVALID
#undef QVM_RTS_PROC_LIST
  return out;
}

// The entry table's slot of each name, from the entry table's own list.
std::map<std::string, uint32_t> slotsByName() {
  // Names are the keys and assignment overwrites, so a name listed twice would keep its last slot.
  std::map<std::string, uint32_t> out;
#define QVM_RUNTIME_ENTRY_LIST
#define QVM_RUNTIME_ENTRY(slot, name, convention, kind) out[#name] = slot;
// An entry with an explicit address still has an ordinary slot; the address is dropped because
// only the pairing of name and slot matters here.
#define QVM_RUNTIME_ENTRY_AT(slot, name, convention, kind, address) out[#name] = slot;
#define QVM_RUNTIME_RESERVED(slot)
#include "runtime/bincomps/RuntimeEntries.inc"
#undef QVM_RUNTIME_ENTRY
#undef QVM_RUNTIME_ENTRY_AT
#undef QVM_RUNTIME_RESERVED
#undef QVM_RUNTIME_ENTRY_LIST
  return out;
}

// The descriptor the native signature gives by the catalogue's rule.
std::string derived(const std::string& signature) {
  // Works one character at a time and copies what it does not translate, parentheses included:
  // "(L**)J" becomes "(Ljava/lang/Object;JJ)J".
  std::string out;
  for (char c : signature) {
    switch (c) {
      case '*':
      case 'W':
        out += 'J';
        break;
      case 'U':
        out += 'I';
        break;
      // An L in a signature stands alone, without a class name, so the result can only be Object.
      // A row whose descriptor names another class, as VR_Throw does with Throwable, therefore
      // counts as an exception to the rule.
      case 'L':
        out += "Ljava/lang/Object;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Walks the generated list and the RTSProcs tables side by side, then probes the look-up by name
// and the exported names with chosen hits and misses.
TEST(RTSProc, NumberingNamesAndLookupFollowTheCatalogue) {
  const std::vector<Row> all = rows();
  ASSERT_EQ(all.size(), 208u);
  // values(): INVALID_PROC, then every row in number order.
  const auto values = RTSProcs::values();
  // One more than the rows, for INVALID_PROC. The size is asserted because the loop below indexes
  // values with i + 1.
  ASSERT_EQ(values.size(), 209u);
  EXPECT_EQ(values[0], RTSProc::INVALID_PROC);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(static_cast<int32_t>(values[i + 1]), all[i].number) << all[i].name;
    // The look-up gives an optional, and an empty one compares unequal to any value, so a missing
    // name is reported as a failure without being dereferenced.
    EXPECT_EQ(RTSProcs::valueOf(all[i].name), values[i + 1]) << all[i].name;
    EXPECT_STREQ(RTSProcs::name(all[i].number), all[i].name.c_str());
  }
  // Strictly ascending numbers, ending at time.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].number, all[i].number);
  // The numbers 0 to 212 are 213 in all, while 208 rows and INVALID_PROC use 209 of them. The four
  // left over are 18, 19, 29 and 44, which the exported look-up must refuse below.
  EXPECT_EQ(all.back().number, 212);
  EXPECT_EQ(all.back().name, "time");

  struct Case {
    std::string_view name;
    int32_t expected;  // -1: none
  };
  // The misses include a change of case and a trailing space, and VR_NEW is also the start of
  // VR_NEW16, so only a comparison of the whole name passes.
  const Case cases[] = {
      {"VR_NEW", 85},
      {"INVALID_PROC", 0},
      {"VR_PI_DIVIDE_FOUR", 130},
      {"time", 212},
      {"QX_ASSERTION_FAILED", 1},
      {"VR_NEW16", 86},
      {"VR_ArrayCast", 30},
      {"VR_FatalError", 47},
      {"vr_new", -1},
      {"", -1},
      {"<invalid>", -1},
      {"VR_NEW ", -1},
      {"AtomicOps_cas32", -1},  // in the entry table only
  };
  for (const Case& c : cases) {
    auto p = RTSProcs::valueOf(c.name);
    if (c.expected < 0) {
      EXPECT_FALSE(p.has_value()) << c.name;
    } else {
      // Asserted, not just expected, because the next line dereferences the optional.
      ASSERT_TRUE(p.has_value()) << c.name;
      EXPECT_EQ(static_cast<int32_t>(*p), c.expected) << c.name;
    }
  }

  // The exported name of n: null for the reserved numbers and outside 0-212.
  for (int32_t n : {-1, 18, 19, 29, 44, 213, 256, INT32_MIN}) {
    // The values sit just outside the range (-1 and 213), far outside it, and on the four gaps
    // within it; name and address must both refuse each one.
    EXPECT_EQ(qkrn_rtsProcName(n), nullptr) << n;
    EXPECT_EQ(CompilerInterfaceTable::address(n), 0u) << n;
  }
  EXPECT_STREQ(qkrn_rtsProcName(0), "INVALID_PROC");
  EXPECT_STREQ(qkrn_rtsProcName(212), "time");
  // Counts the named numbers over the whole range: 208 rows and INVALID_PROC make 209, so a gap
  // that gained a name would show here.
  int32_t named = 0;
  for (int32_t n = 0; n < RTSProcs::COUNT; ++n) named += qkrn_rtsProcName(n) != nullptr;
  EXPECT_EQ(named, 209);
  EXPECT_EQ(RTSProcs::VERSION, 422);
}

// Tallies every row by convention, flag and kind and compares the totals with fixed numbers. A row
// added, dropped or reclassified in the list must be matched by a change to these totals.
TEST(RTSProc, GroupCountsOfTheTable) {
  const std::vector<Row> all = rows();
  // Conventions 0 to 6; number 0 (STDCALL) counts with convention 0.
  int conventions[7] = {1, 0, 0, 0, 0, 0, 0};
  int flag17 = 0, flag19 = 0, flag18 = 0, exceptions = 0, data = 0, unsignedResults = 0;
  std::set<std::string> names;
  for (const Row& r : all) {
    // Both bounds are asserted before the convention is used as an index into the seven counters.
    ASSERT_GE(r.convention, 0);
    ASSERT_LE(r.convention, 6);
    ++conventions[r.convention];
    flag17 += r.flag17;
    flag19 += r.flag19;
    flag18 += r.flag18;
    // The comparison adds one for each row whose stated descriptor is not the derived one.
    exceptions += r.descriptor != derived(r.signature);
    // The whole signature is searched, and a row counts once however many times U occurs in it.
    unsignedResults += r.signature.find('U') != std::string::npos;
    EXPECT_EQ(r.signature.find('W'), std::string::npos) << r.name;
    // The insertion reports false for a name already present, which catches duplicates.
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    if (r.kind == DATA) {
      ++data;
      // The reverse does not hold: 34 rows have convention 6 but only 14 are data, and VR_pow is
      // one of the others.
      EXPECT_EQ(r.convention, 6) << r.name;
      EXPECT_EQ(r.signature, "()V") << r.name;
    }
  }
  // The array is copied into a vector so that elements are compared, not pointers. The counts add
  // up to 209, the 208 rows and the one that number 0 starts with.
  EXPECT_EQ(std::vector<int>(conventions, conventions + 7),
            (std::vector<int>{8, 7, 64, 64, 32, 0, 34}));
  EXPECT_EQ(flag17, 41);
  // With the check on VR_ArrayCast below, a total of one means that no other row has this flag.
  EXPECT_EQ(flag19, 1);
  EXPECT_EQ(flag18, 44);
  EXPECT_EQ(exceptions, 23);
  EXPECT_EQ(data, 14);
  EXPECT_EQ(unsignedResults, 1);

  // The map points into all, which must stay alive and unchanged while it is used. Indexing it
  // with an unknown name would insert a null pointer, so the names looked up below must be in the
  // list.
  std::map<std::string, const Row*> byName;
  for (const Row& r : all) byName[r.name] = &r;
  // The single-entry facts of the table.
  EXPECT_EQ(byName["VR_ArrayCast"]->flag19, 1);
  EXPECT_EQ(byName["VR_NEW16"]->flag18, 0);
  for (const char* n : {"VR_NEW24", "VR_NEW96", "VR_NEW", "VR_NEW_STRING144"})
    EXPECT_EQ(byName[n]->flag18, 1) << n;
  EXPECT_EQ(byName["VR_GetCPOrderProfileCounter"]->signature, "()U");
  EXPECT_EQ(byName["VR_MOVE"]->signature, "(**J)V");
  EXPECT_EQ(byName["time"]->signature, "(*)J");
  EXPECT_EQ(byName["IFaceOps_cast"]->signature, "(L**)J");
  // Differs from IFaceOps_cast only in its result, * against J. Both derive to the same
  // descriptor, so only the signature keeps the two apart.
  EXPECT_EQ(byName["VR_InterfaceCheckCastEx"]->signature, "(L**)*");
  EXPECT_EQ(byName["VR_pow"]->convention, 6);
  EXPECT_EQ(byName["VR_NEW_ARRAY_MD"]->convention, 3);
  EXPECT_EQ(byName["VR_Throw"]->descriptor, "(Ljava/lang/Throwable;)V");
  EXPECT_EQ(byName["QX_ASSERTION_FAILED"]->descriptor, "(JIJ[Ljava/lang/Object;)V");
  EXPECT_EQ(byName["Q2J_CPUFlags"]->kind, DATA);
}

// A name has one address whichever table reaches it: the catalogue's
// address of every entry is the entry table's word for the same name.
TEST(CompilerInterfaceTable, OneAddressPerName) {
  const std::map<std::string, uint32_t> slots = slotsByName();
  // Remembers which name first claimed each address.
  std::map<uint64_t, std::string> owners;
  for (const Row& r : rows()) {
    auto it = slots.find(r.name);
    // Stops here when the name is absent, since the iterator is dereferenced next.
    ASSERT_NE(it, slots.end()) << r.name << " has no entry-table slot";
    // The two generated lists state the slot independently, and they must agree before the
    // addresses are compared.
    EXPECT_EQ(static_cast<uint32_t>(r.slot), it->second) << r.name;
    const uint64_t address = CompilerInterfaceTable::address(r.number);
    // Every row needs an address, placeholders included; turning some of them away is the
    // resolver's task, not this table's.
    EXPECT_NE(address, 0u) << r.name;
    EXPECT_EQ(address, VR_KernelEntryTable.entries[it->second]) << r.name;
    // When the address is already taken, emplace leaves the earlier entry in place, so the message
    // can name the first owner.
    auto [owner, fresh] = owners.emplace(address, r.name);
    EXPECT_TRUE(fresh) << r.name << " shares its address with " << owner->second;
  }
  EXPECT_EQ(CompilerInterfaceTable::address(0), 0u);
}

// The exception-forwarding entries are written in assembly with the compiled
// conventions: the catalogue and the entry table lead straight to them, with
// no thunk in between.
TEST(CompilerInterfaceTable, ForwardingEntriesAreTheirAssemblyBodies) {
  const std::map<std::string, uint32_t> slots = slotsByName();
  const struct {
    const char* name;
    // One plain type serves for all the bodies, whatever arguments they take in registers, because
    // only their addresses are compared and none is called here.
    void (*body)() noexcept;
  } bound[] = {
      {"VR_ForwardException", &VR_ForwardException},
      {"VR_BaselineCatch", &VR_BaselineCatch},
      {"ExceptionHandling_forwardException0", &ExceptionHandling_forwardException0},
      {"VR_Throw", &VR_Throw},
      {"VR_ThrowNullPointerException", &VR_ThrowNullPointerException},
      {"VR_ThrowArithmeticException", &VR_ThrowArithmeticException},
  };
  for (const auto& b : bound) {
    const auto it = slots.find(b.name);
    ASSERT_NE(it, slots.end()) << b.name;
    const auto address = reinterpret_cast<uint64_t>(b.body);
    EXPECT_EQ(VR_KernelEntryTable.entries[it->second], address) << b.name;
    const std::optional<RTSProc> proc = RTSProcs::valueOf(b.name);
    ASSERT_TRUE(proc.has_value()) << b.name;
    EXPECT_EQ(CompilerInterfaceTable::address(static_cast<int32_t>(*proc)), address) << b.name;
    // Stays false when the catalogue has no row of that name, so a missing row fails as well as
    // one of another kind.
    bool asmRow = false;
    for (const Row& r : rows())
      if (r.name == b.name) asmRow = r.kind == ASM;
    EXPECT_TRUE(asmRow) << b.name;
  }
}

// BaselineExceptionTable_findHandler through its entry-table slot, called as
// compiled code calls it (MANAGED: thread record in r15, arguments in rcx,
// rdx, r8, r9): the thunk hands the arguments on to the search, which answers
// the context with the covering entry's handler or none.
TEST(CompilerInterfaceTable, FindHandlerEntryReachesTheSearch) {
  const uint32_t slot = slotsByName().at("BaselineExceptionTable_findHandler");
  const auto* entry = reinterpret_cast<const void*>(VR_KernelEntryTable.entries[slot]);
  alignas(16) unsigned char record[0x800] = {};
  jobject::CodeSegment segment{};
  // The table's entries hold offsets from this start, while the sites and handlers in the cases
  // are absolute addresses.
  segment.start = 0x40000;
  // The entries follow the table's header in memory, so the storage has room for the header and
  // exactly one entry, matching the length of 1 set below.
  alignas(8) unsigned char storage[sizeof(excepts::BaselineExceptionTable) +
                                   sizeof(excepts::BaselineExceptionTable::Entry)] = {};
  auto* table = reinterpret_cast<excepts::BaselineExceptionTable*>(storage);
  table->codeSegment = &segment;
  table->length = 1;
  // Covers offsets 0x10 up to but not including 0x20, with the handler at 0x80, for any exception
  // type.
  table->entries[0] = {0x10, 0x20, 0x80, excepts::BaselineExceptionTable::CATCH_TYPE_ANY};
  const struct {
    uint64_t site;
    // The sites test both edges: 0x40010 and 0x4001f are the first and last covered addresses and
    // give 0x40000 + 0x80 = 0x40080, while 0x4000f and 0x40020 lie just outside and give 0.
    uint64_t handler;
  } cases[] = {{0x40010, 0x40080}, {0x4001f, 0x40080}, {0x40020, 0}, {0x4000f, 0}};
  for (const auto& c : cases) {
    // Both fields start with a value that is never expected, so a handler of 0 proves that the
    // search wrote it.
    excepts::BaselineExceptionTable::HandlerContext context{0xdead, 0xdead};
    uint64_t clobbered = 0;
    const uint64_t answer =
        qvm::testing::callEntry(entry, reinterpret_cast<qkrn::thread::ExecEnv*>(record),
                                reinterpret_cast<uint64_t>(&context),
                                reinterpret_cast<uint64_t>(table), 0x1234561, c.site, &clobbered);
    EXPECT_EQ(answer, reinterpret_cast<uint64_t>(&context)) << std::hex << c.site;
    // The exception is stored in the context whether or not a handler was found.
    EXPECT_EQ(context.exception, 0x1234561u);
    EXPECT_EQ(context.handler, c.handler) << std::hex << c.site;
    EXPECT_EQ(clobbered, 0u) << std::hex << c.site;
  }
}

// Compares the data objects with values computed here or by the C library, and their addresses
// with the catalogue's: for these entries the address is that of the object itself.
TEST(CompilerInterfaceTable, DataEntriesHoldTheirValues) {
  // Reads the eight bytes of word 0 or word 1 by copying, which needs no alignment and breaks no
  // aliasing rule.
  auto bits64 = [](const unsigned char* p, int word) {
    uint64_t v;
    std::memcpy(&v, p + 8 * word, 8);
    return v;
  };
  struct Mask {
    const char* name;
    const unsigned char* data;
    uint64_t low, high;
  };
  const Mask masks[] = {
      {"VR_DOUBLE_SIGN_FLIP", VR_DOUBLE_SIGN_FLIP, 0x8000000000000000u, 0},
      {"VR_DOUBLE_SIGN_MASK", VR_DOUBLE_SIGN_MASK, 0x7FFFFFFFFFFFFFFFu, 0},
      {"VR_FLOAT_SIGN_FLIP", VR_FLOAT_SIGN_FLIP, 0x80000000u, 0},
      {"VR_FLOAT_SIGN_MASK", VR_FLOAT_SIGN_MASK, 0x7FFFFFFFu, 0},
  };
  for (const Mask& m : masks) {
    // Legacy SSE instructions that take a 16-byte operand from memory fault unless its address is
    // a multiple of 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m.data) % 16, 0u) << m.name;
    EXPECT_EQ(bits64(m.data, 0), m.low) << m.name;
    // The masks act on the lowest element only; the float masks fill just 32 bits of the low word,
    // and the high word is zero in all four.
    EXPECT_EQ(bits64(m.data, 1), m.high) << m.name;
    const auto number = static_cast<int32_t>(*RTSProcs::valueOf(m.name));
    EXPECT_EQ(CompilerInterfaceTable::address(number), reinterpret_cast<uint64_t>(m.data));
  }
  // What the masks do to a double and a float, as the C library sees it.
  double d = -3.5;
  uint64_t db;
  std::memcpy(&db, &d, 8);
  // -3.5 is 0xC00C000000000000; clearing the top bit leaves 0x400C000000000000, which is 3.5.
  db &= bits64(VR_DOUBLE_SIGN_MASK, 0);
  std::memcpy(&d, &db, 8);
  EXPECT_EQ(d, std::fabs(-3.5));
  float f = 2.25f;
  uint32_t fb;
  std::memcpy(&fb, &f, 4);
  // The cast keeps the lowest 32 bits, the float's element: 2.25f is 0x40100000 and becomes
  // 0xC0100000, which is -2.25f.
  fb ^= static_cast<uint32_t>(bits64(VR_FLOAT_SIGN_FLIP, 0));
  std::memcpy(&f, &fb, 4);
  EXPECT_EQ(f, -2.25f);

  // The variable words are fields of the kernel's own component descriptor.
  using bincomps::ComponentDescriptor;
  const auto base = reinterpret_cast<uint64_t>(&::VR_ComponentDescriptor);
  // Each expected address is the descriptor's base plus the field's offset, so a field moved
  // without the catalogue following it fails here.
  const std::pair<const char*, uint64_t> words[] = {
      {"VR_ComponentDescriptor", base},
      {"LINK_LocalTypesTable", base + offsetof(ComponentDescriptor, typesTable)},
      {"VR_gcPointsTrapAddress", base + offsetof(ComponentDescriptor, gcPointsTrapAddress)},
      {"Q2J_multiCPUenv", base + offsetof(ComponentDescriptor, multiCPUenv)},
      {"Q2J_CPUFlags", base + offsetof(ComponentDescriptor, cpuFeatures)},
  };
  for (const auto& [name, address] : words) {
    EXPECT_EQ(CompilerInterfaceTable::address(static_cast<int32_t>(*RTSProcs::valueOf(name))),
              address)
        << name;
  }

  EXPECT_EQ(VR_PI_DIVIDE_FOUR, std::atan(1.0));
  EXPECT_EQ(Q2J_FPPCW_default[0], 0x023F);
  EXPECT_EQ(Q2J_FPPCW_default[1], 0x033F);
  EXPECT_EQ(Q2J_FPPCW_float[0], 0x003F);
  EXPECT_EQ(Q2J_FPPCW_float[1], 0x0E3F);
  // Only ten bytes are copied, the size of an x87 extended value, while a long double takes up
  // more on this platform; zero initialization leaves the padding defined.
  long double k1 = 0, k2 = 0;
  std::memcpy(&k1, Q2J_FPP_K1, 10);
  std::memcpy(&k2, Q2J_FPP_K2, 10);
  // Powers of two are exact in this format, so plain equality is enough; the two constants are
  // each other's reciprocals.
  EXPECT_EQ(k1, std::ldexp(1.0L, -15360));
  EXPECT_EQ(k2, std::ldexp(1.0L, 15360));
}

// The resolver answers the table's address, or leaves InternalError pending
// for INVALID_PROC, the entries reached only through others, and the
// permanent placeholders.
TEST(RTSymbolResolver, RefusesExactlyTheIndirectEntriesAndPlaceholders) {
  // The resolver reports errors through this thread record, so its pending exception has to be
  // cleared between calls.
  unsigned char* ee = qvm::testing::ExceptionObjects::get().record.bytes;
  const std::set<std::string> indirect = {"QX_ASSERTION_FAILED",
                                          "BaselineExceptionTable_findHandler",
                                          "EnterCriticalSectionManaged",
                                          "ExceptionHandling_forwardException0",
                                          "FlatContention_backOff",
                                          "IFaceOps_cast",
                                          "IFaceOps_enrich",
                                          "IFaceOps_getObjectFromEop",
                                          "IFaceOps_instof",
                                          "IFaceOps_weakCast",
                                          "IFaceOps_weakCastFromRich",
                                          "IFaceOps_weakCastNoCache",
                                          "InterfaceCalls_getIVMT",
                                          "VR_Activate",
                                          "VR_Clinit",
                                          "VR_HeavyMonitorEnter",
                                          "VR_HeavyMonitorExit",
                                          "VR_LinkNative0",
                                          "VR_ThrowClassCastException",
                                          "VR_ThrowInstantiationError",
                                          "VR_ThrowNewThrowable0",
                                          "VR_ThrowNewThrowableByInt0",
                                          "VR_ThrowNewThrowableByString0",
                                          "MetaCall_prepare0",
                                          "StandardExceptions_throwIllegalMonitorStateException",
                                          "Synchronization_switchToHeavySync",
                                          "VirtualMemory_restoreGuardPage",
                                          "time"};
  const std::set<std::string> placeholders = {
      "VR_RTStat",           "VR_RTStatInt",       "VR_RTStatTD",
      "VR_Trace_Proc_Enter", "VR_Trace_Proc_Exit", "VR_WriteBarrier",
      "Q2C_TRAP_F",          "Q2C_TRAP_FC",        "QD_Init",
      "VR_String_valueOf"};
  using excepts::StandardExceptions;
  // Gives an empty string when the procedure resolves, and otherwise the class and message of the
  // pending error. It also checks that the address is zero exactly when an error is pending.
  auto refusal = [&](RTSProc p) -> std::string {
    // Without this, an exception left from an earlier call would be taken for a refusal.
    StandardExceptions::clearPending(reinterpret_cast<qkrn::thread::ExecEnv*>(ee));
    const uint64_t address =
        RTSymbolResolver::resolve(reinterpret_cast<qkrn::thread::ExecEnv*>(ee), p);
    if (StandardExceptions::pending(reinterpret_cast<qkrn::thread::ExecEnv*>(ee)) == 0) {
      EXPECT_EQ(address, CompilerInterfaceTable::address(static_cast<int32_t>(p)));
      EXPECT_NE(address, 0u);
      return "";
    }
    EXPECT_EQ(address, 0u);
    // The reference is read before the pending exception is cleared, because the text is built
    // from it afterwards.
    const uint64_t error =
        StandardExceptions::pending(reinterpret_cast<qkrn::thread::ExecEnv*>(ee));
    StandardExceptions::clearPending(reinterpret_cast<qkrn::thread::ExecEnv*>(ee));
    return qvm::testing::ExceptionObjects::className(error) + ": " +
           qvm::testing::ExceptionObjects::message(error);
  };
  // Tried apart from the loop because rows() has no element for number 0; it is not part of the
  // refused count either.
  EXPECT_EQ(refusal(RTSProc::INVALID_PROC),
            "java.lang.InternalError: Invalid RT symbol: INVALID_PROC");
  size_t refused = 0;
  for (const Row& r : rows()) {
    const std::string got = refusal(static_cast<RTSProc>(r.number));
    const bool expectRefusal = indirect.count(r.name) + placeholders.count(r.name) != 0;
    EXPECT_EQ(got, expectRefusal ? "java.lang.InternalError: Invalid RT symbol: " + r.name : "")
        << r.name;
    refused += !got.empty();
  }
  // 28 indirect entries and 10 placeholders make 38 refusals, so the other 170 of the 208 rows
  // must resolve. A misspelt name in either set would break this total.
  EXPECT_EQ(refused, indirect.size() + placeholders.size());
}

// A permanent placeholder, called as compiled code calls it (rsp off by 8),
// prints its name and "\r\n" and ends the process with status 42.
TEST(CompilerInterfaceTable, EachPermanentPlaceholderPrintsItsNameAndExits42) {
  int seen = 0;
  for (const Row& r : rows()) {
    if (r.kind != PLACEHOLDER) continue;
    ++seen;
    const uint64_t address = CompilerInterfaceTable::address(r.number);
    // The call ends its process, so each placeholder gets a child of its own and the loop goes on
    // in the parent.
    qvm::testing::ChildResult child = qvm::testing::runInChild([address] {
      // The stack pointer is never put back, which is acceptable only because the call does not
      // return.
      asm volatile("subq $8, %%rsp\n\tcall *%0" : : "r"(address) : "memory");
    });
    EXPECT_EQ(child.exitCode(), 42) << r.name;
    EXPECT_EQ(child.out, r.name + "\r\n");
  }
  // Keeps the test from passing with no placeholder run; the number matches the placeholder set in
  // the resolver's test.
  EXPECT_EQ(seen, 10);
}

}  // namespace
}  // namespace qkrn::compilerinterface
