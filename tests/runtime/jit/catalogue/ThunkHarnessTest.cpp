// Every generated thunk, through its twin (the same code calling a probe in
// place of the body): with a distinct value in every general and vector
// register and the stack aligned and misaligned, the probe must receive the
// arguments in System V's places, the thread record and the transition
// record, with rsp aligned and the direction flag clear; afterwards exactly
// the convention's preserved registers hold their values, every other
// register but the result's is zero, rsp is back, the
// transition is cleared, and a forwarding row whose body left an exception
// pending arrives at the exception path with the call's return address on
// top. The expected argument places come from the conventions' own table,
// written out here apart from the generator.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/thread/ExecEnv.h"
#include "tests/runtime/jit/catalogue/ThunkHarness.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qvm::testing::HarnessState;

struct ProbeRecord {
  uint64_t args[6];
  uint64_t xmm[8];
  uint64_t rsp;
  uint64_t flags;
  uint64_t ee;
  uint64_t frameAddr;
  uint64_t frameBase;
  uint64_t raise;
  uint64_t calls;
};
static_assert(offsetof(ProbeRecord, calls) == 160);

}  // namespace

extern "C" ProbeRecord qvm_probe_record;

#define QVM_THUNK_LIST
#define QVM_THUNK(name, convention, signature, walk, delivery, ee) \
  extern "C" void qvm_twin_##name();
#include "HarnessThunks.inc"
#undef QVM_THUNK

namespace {

struct Twin {
  const char* name;
  int convention;
  std::string signature;
  int walk;      // 0 none, 1 at the thunk's caller, 2 one word higher
  int delivery;  // 0 none, 1 pending, 2 forward
  bool takesEE;
  void (*code)();
};

const std::vector<Twin>& twins() {
  static const std::vector<Twin> all = {
#define QVM_THUNK(name, convention, signature, walk, delivery, ee) \
  {#name, convention, signature, walk, delivery, ee != 0, &qvm_twin_##name},
#include "HarnessThunks.inc"
#undef QVM_THUNK
  };
  return all;
}
#undef QVM_THUNK_LIST

// Register numbers of the state.
using namespace qvm::testing::gprs;
const char* const kGprNames[16] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                                   "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};

struct Place {
  enum Kind { GPR, XMM, STACK } kind;
  int index;  // register number, or stack word from rsp at the call
};

// Where the caller puts each argument, by the convention's row.
std::vector<Place> callerPlaces(const Twin& t) {
  const std::string params = t.signature.substr(1, t.signature.find(')') - 1);
  std::vector<Place> places;
  const int ints[4] = {RCX, RDX, R8, R9};
  if (t.convention == 0) {  // WINDOWS: positional, a 32-byte home area
    for (size_t k = 0; k < params.size(); ++k) {
      const bool fp = params[k] == 'F' || params[k] == 'D';
      if (k < 4) {
        places.push_back(fp ? Place{Place::XMM, int(k)} : Place{Place::GPR, ints[k]});
      } else {
        places.push_back({Place::STACK, int(4 + k - 4)});
      }
    }
    return places;
  }
  // VEX and VEXRT: two counters, the last stack argument lowest.
  int i = 0, f = 0;
  std::vector<size_t> stacked;
  for (size_t k = 0; k < params.size(); ++k) {
    const bool fp = params[k] == 'F' || params[k] == 'D';
    if (fp && f < 4) {
      places.push_back({Place::XMM, f++});
    } else if (!fp && i < 4) {
      places.push_back({Place::GPR, ints[i++]});
    } else {
      stacked.push_back(k);
      places.push_back({Place::STACK, 0});
    }
  }
  for (size_t s = 0; s < stacked.size(); ++s)
    places[stacked[s]].index = int(stacked.size() - 1 - s);
  return places;
}

// The registers the convention gives back (general numbers, vector numbers).
void preservedSet(const Twin& t, std::set<int>& gprs, std::set<int>& xmms) {
  const char result = t.signature.back();
  const bool fpResult = result == 'F' || result == 'D';
  gprs = {RBX, RBP, RSI, RDI, R12, R13, R14, R15};
  if (t.convention == 3 || t.convention == 4) {  // VEXRT: all but the result
    gprs.insert({RCX, RDX, R8, R9, R10, R11});
    if (result == 'V' || fpResult) gprs.insert(RAX);
    for (int n = 0; n < 16; ++n)
      if (!(n == 0 && fpResult)) xmms.insert(n);
  } else if (t.convention == 0) {  // WINDOWS
    for (int n = 6; n < 16; ++n) xmms.insert(n);
  } else {  // VEX
    xmms = {6, 7, 10, 11, 12, 13, 14, 15};
  }
}

alignas(64) unsigned char gRecord[0x800];

uint64_t canary(int reg, int round) {
  return 0xC0DE000000000000ull | (uint64_t(round) << 16) | uint64_t(reg) << 4;
}

struct Outcome {
  HarnessState s{};
  ProbeRecord probe{};
};

Outcome call(const Twin& t, bool misaligned, bool raise, int round) {
  Outcome r;
  unsigned char* ee = gRecord;
  std::memset(ee, 0, sizeof gRecord);
  for (int g = 0; g < 16; ++g) r.s.gprIn[g] = canary(g, round);
  for (int x = 0; x < 16; ++x) {
    r.s.xmmIn[x][0] = canary(16 + x, round);
    r.s.xmmIn[x][1] = ~canary(16 + x, round);
  }
  for (int w = 0; w < 8; ++w) r.s.stack[w] = 0x57AC000000000000ull | (uint64_t(round) << 16) | w;
  const bool fromR15 = t.convention == 2 || t.convention == 3;
  if (fromR15) r.s.gprIn[R15] = reinterpret_cast<uint64_t>(ee);
  qkrn::thread::ExecEnv* before = qkrn::thread::ExecEnv::current();
  qkrn::thread::ExecEnv::setCurrent(reinterpret_cast<qkrn::thread::ExecEnv*>(ee));
  r.s.misalign = misaligned ? 8 : 0;
  r.s.target = reinterpret_cast<uint64_t>(t.code);
  r.s.setDirection = 1;
  std::memset(&qvm_probe_record, 0, sizeof qvm_probe_record);
  qvm_probe_record.raise = raise ? 0xE0E0E0E1 : 0;
  qvm_harness_call(&r.s);
  r.probe = qvm_probe_record;
  qkrn::thread::ExecEnv::setCurrent(before);
  return r;
}

uint64_t eeWord(size_t offset) {
  uint64_t v;
  std::memcpy(&v, gRecord + offset, 8);
  return v;
}

TEST(ThunkHarness, EveryTwinMovesArgumentsKeepsItsPreservedSetAndRecordsTheTransition) {
  ASSERT_GE(twins().size(), 30u);
  int round = 0;
  std::set<int> conventionsSeen;
  for (const Twin& t : twins()) {
    conventionsSeen.insert(t.convention);
    for (bool misaligned : {false, true}) {
      for (bool raise : {false, true}) {
        if (raise && t.delivery == 0) continue;
        ++round;
        SCOPED_TRACE(std::string(t.name) + (misaligned ? " misaligned" : " aligned") +
                     (raise ? " raising" : ""));
        const Outcome r = call(t, misaligned, raise, round);
        const uint64_t ee = reinterpret_cast<uint64_t>(gRecord);
        ASSERT_EQ(r.probe.calls, 1u);

        // The body's view: System V places, aligned stack, clear direction
        // flag, the thread record, the transition record.
        const std::vector<Place> places = callerPlaces(t);
        const std::string params = t.signature.substr(1, t.signature.find(')') - 1);
        size_t nextInt = t.takesEE ? 1 : 0, nextFp = 0;
        if (t.takesEE) {
          EXPECT_EQ(r.probe.args[0], ee) << "thread record first";
        }
        for (size_t k = 0; k < params.size(); ++k) {
          const Place& p = places[k];
          const uint64_t sent = p.kind == Place::GPR   ? r.s.gprIn[p.index]
                                : p.kind == Place::XMM ? r.s.xmmIn[p.index][0]
                                                       : r.s.stack[p.index];
          const bool fp = params[k] == 'F' || params[k] == 'D';
          ASSERT_LT(fp ? nextFp : nextInt, fp ? 8u : 6u);
          const uint64_t got = fp ? r.probe.xmm[nextFp++] : r.probe.args[nextInt++];
          EXPECT_EQ(got, sent) << "argument " << k;
        }
        EXPECT_EQ(r.probe.rsp % 16, 8u) << "rsp at the body's entry";
        EXPECT_EQ(r.probe.flags & 0x400, 0u) << "direction flag in the body";
        EXPECT_EQ(r.probe.ee, ee);
        if (t.walk == 2) {
          // A frameless entry's slow path: the slot above the return
          // address, where that entry's caller's return address is.
          EXPECT_EQ(r.probe.frameAddr, r.s.rspAtCall) << "the outer return-address slot";
          EXPECT_EQ(r.probe.frameBase, r.s.gprIn[RBP]) << "the caller's rbp";
        } else if (t.walk == 1) {
          EXPECT_EQ(r.probe.frameAddr, r.s.rspAtCall - 8) << "the return-address slot";
          EXPECT_EQ(r.probe.frameBase, r.s.gprIn[RBP]) << "the caller's rbp";
        } else {
          EXPECT_EQ(r.probe.frameAddr, 0u);
        }
        EXPECT_EQ(eeWord(EXECENV_rtCallList + RTCALL_frameAddr), 0u) << "transition cleared";

        // The caller's view afterwards.
        const bool thrown = raise && t.delivery == 2;
        EXPECT_EQ(r.s.caught, thrown ? 1u : 0u);
        if (thrown) {
          EXPECT_EQ(r.s.caughtReturn, r.s.returnAddress);
        }
        EXPECT_EQ(r.s.rspAfter, r.s.rspAtCall);
        EXPECT_EQ(r.s.flagsAfter & 0x400, 0u) << "direction flag after";
        if (raise) {
          EXPECT_EQ(eeWord(EXECENV_exceptionObj), 0xE0E0E0E1u) << "still pending";
        }
        std::set<int> gprs, xmms;
        preservedSet(t, gprs, xmms);
        // A register neither given back nor answering comes back zero: what
        // the body left there (the probe's scribbles) must not reach the
        // caller, where a dead reference would turn into a root once a
        // later save of every register stores it on the scanned stack.
        const char result = t.signature.back();
        const bool fpResult = result == 'F' || result == 'D';
        const bool gprResult = result != 'V' && !fpResult;
        for (int g = 0; g < 16; ++g) {
          if (g == RSP) continue;
          if (gprs.count(g)) {
            EXPECT_EQ(r.s.gprOut[g], r.s.gprIn[g]) << kGprNames[g] << " preserved";
          } else if (g == RAX && gprResult) {
            if (thrown) {
              EXPECT_NE(r.s.gprOut[g], r.s.gprIn[g]) << "rax not preserved";
            }
          } else {
            EXPECT_EQ(r.s.gprOut[g], 0u) << kGprNames[g] << " cleared";
          }
        }
        for (int x = 0; x < 16; ++x) {
          const bool same =
              r.s.xmmOut[x][0] == r.s.xmmIn[x][0] && r.s.xmmOut[x][1] == r.s.xmmIn[x][1];
          if (xmms.count(x)) {
            EXPECT_TRUE(same) << "xmm" << x << " preserved";
          } else if (x == 0 && fpResult) {
            if (thrown) {
              EXPECT_FALSE(same) << "xmm0 not preserved";
            }
          } else {
            EXPECT_TRUE(r.s.xmmOut[x][0] == 0 && r.s.xmmOut[x][1] == 0) << "xmm" << x << " cleared";
          }
        }
        // The result: the probe's marker in rax or xmm0.
        if (!thrown && (result == 'F' || result == 'D')) {
          EXPECT_EQ(r.s.xmmOut[0][0], 0x3FF8000000000000u);
        } else if (!thrown && result != 'V') {
          EXPECT_EQ(r.s.gprOut[RAX], 0x6D61726B65720000u);
        }
      }
    }
  }
  EXPECT_EQ(conventionsSeen, (std::set<int>{0, 2, 3, 4, 6}));
}

// The production thunks, reached through the kernel's entry table, run
// their bodies: VR_MOVE (STDCALL) against the C library's memmove with the
// WINDOWS preserved set intact, and the two UNMANAGED bodies that end the
// process, in children.
using qkrn::bincomps::RuntimeEntrySlot;

HarnessState productionState(uint32_t slot, int round) {
  HarnessState s{};
  for (int g = 0; g < 16; ++g) s.gprIn[g] = canary(g, round);
  for (int x = 0; x < 16; ++x) {
    s.xmmIn[x][0] = canary(16 + x, round);
    s.xmmIn[x][1] = ~canary(16 + x, round);
  }
  s.target = VR_KernelEntryTable.entries[slot];
  s.setDirection = 1;
  return s;
}

TEST(ThunkHarness, ProductionThunksRunTheirBodies) {
  struct Move {
    size_t from, to, n;
  };
  const Move moves[] = {{0, 0, 0}, {0, 40, 33}, {3, 0, 60}, {0, 5, 60}, {17, 16, 1}, {1, 90, 7}};
  int round = 100;
  for (const Move& m : moves) {
    for (bool misaligned : {false, true}) {
      SCOPED_TRACE(std::to_string(m.from) + "->" + std::to_string(m.to) +
                   " n=" + std::to_string(m.n));
      unsigned char buffer[128], expected[128];
      for (size_t i = 0; i < sizeof buffer; ++i) buffer[i] = static_cast<unsigned char>(i * 7 + 1);
      std::memcpy(expected, buffer, sizeof buffer);
      std::memmove(expected + m.to, expected + m.from, m.n);
      HarnessState s = productionState(RuntimeEntrySlot::VR_MOVE, ++round);
      s.misalign = misaligned ? 8 : 0;
      s.gprIn[RCX] = reinterpret_cast<uint64_t>(buffer + m.from);
      s.gprIn[RDX] = reinterpret_cast<uint64_t>(buffer + m.to);
      s.gprIn[R8] = m.n;
      qvm_harness_call(&s);
      EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0);
      for (int g : {RBX, RBP, RSI, RDI, R12, R13, R14, R15}) {
        EXPECT_EQ(s.gprOut[g], s.gprIn[g]) << kGprNames[g];
      }
      for (int x = 6; x < 16; ++x) {
        EXPECT_EQ(s.xmmOut[x][0], s.xmmIn[x][0]) << "xmm" << x;
        EXPECT_EQ(s.xmmOut[x][1], s.xmmIn[x][1]) << "xmm" << x;
      }
      EXPECT_EQ(s.rspAfter, s.rspAtCall);
      EXPECT_EQ(s.caught, 0u);
    }
  }

  for (int code : {0, 7, 200}) {
    qvm::testing::ChildResult child = qvm::testing::runInChild([code] {
      HarnessState s = productionState(RuntimeEntrySlot::VRS_ExitProcess, 1);
      s.misalign = 8;
      s.gprIn[RCX] = static_cast<uint64_t>(code);
      qvm_harness_call(&s);
    });
    EXPECT_EQ(child.exitCode(), code);
  }

  qvm::testing::ChildResult fatal = qvm::testing::runInChild([] {
    static const char message[] = "thunk harness: deliberate fatal error";
    HarnessState s = productionState(RuntimeEntrySlot::VR_FatalError, 2);
    s.gprIn[RCX] = reinterpret_cast<uint64_t>(message);
    qvm_harness_call(&s);
  });
  EXPECT_EQ(fatal.exitCode(), 9);  // the status of every kernel death
  EXPECT_NE((fatal.out + fatal.err).find("thunk harness: deliberate fatal error"),
            std::string::npos)
      << fatal.out << fatal.err;
}

// An assembly body bound in the entry table: VR_SaveContextToEE (the record
// in rcx) stores every register as the caller had it, the caller's rsp as
// the stack end, answers the memory-manager data and changes nothing but rax.
TEST(ThunkHarness, SaveContextThroughTheEntryTable) {
  for (bool misaligned : {false, true}) {
    std::memset(gRecord, 0, sizeof gRecord);
    HarnessState s = productionState(RuntimeEntrySlot::VR_SaveContextToEE, misaligned ? 201 : 200);
    s.misalign = misaligned ? 8 : 0;
    const uint64_t record = reinterpret_cast<uint64_t>(gRecord);
    s.gprIn[RCX] = record;
    qvm_harness_call(&s);
    for (int g = 0; g < 16; ++g) {
      const uint64_t saved = eeWord(EXECENV_regDump + 8 * g);
      EXPECT_EQ(saved, g == RSP ? s.rspAtCall : s.gprIn[g]) << kGprNames[g];
      if (g != RAX && g != RSP) {
        EXPECT_EQ(s.gprOut[g], s.gprIn[g]) << kGprNames[g];
      }
    }
    EXPECT_EQ(eeWord(EXECENV_stackEnd), s.rspAtCall);
    EXPECT_EQ(s.gprOut[RAX], record + EXECENV_memoryManagerData);
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(s.xmmOut[x][0], s.xmmIn[x][0]) << "xmm" << x;
      EXPECT_EQ(s.xmmOut[x][1], s.xmmIn[x][1]) << "xmm" << x;
    }
    EXPECT_EQ(s.rspAfter, s.rspAtCall);
  }
}

// VR_GetInterfaceVMT through the entry table: the object in rcx and the
// interface in rax (as an interface call site holds them) reach the look-up
// as its two arguments; the answer comes back in rax and every other
// register, rdx included, keeps its value. The object's class word names the
// interface, so the look-up answers the class descriptor less the word's
// distance; null answers null.
TEST(ThunkHarness, InterfaceTableEntryTakesTheInterfaceFromRax) {
  alignas(16) static unsigned char classTD[0x130] = {};
  alignas(16) static unsigned char interfaceTD[0x130] = {};
  alignas(16) static uint64_t object[4] = {};
  const uint32_t classWord = (0x40u << 16) | 0x1d;  // distance 0x40, number 0x1d
  std::memcpy(classTD + 0x124, &classWord, 4);
  const uint16_t number = 0x1d;
  std::memcpy(interfaceTD + 0xa8, &number, 2);
  object[1] = reinterpret_cast<uint64_t>(classTD);
  const uint64_t reference = reinterpret_cast<uint64_t>(&object[2]) + 1;  // 9 above the word
  for (bool null : {false, true}) {
    for (bool misaligned : {false, true}) {
      SCOPED_TRACE(std::string(null ? "null" : "object") + (misaligned ? " misaligned" : ""));
      HarnessState s =
          productionState(RuntimeEntrySlot::VR_GetInterfaceVMT, misaligned ? 301 : 300);
      s.setDirection = 0;
      s.misalign = misaligned ? 8 : 0;
      s.gprIn[RCX] = null ? 0 : reference;
      s.gprIn[RAX] = reinterpret_cast<uint64_t>(interfaceTD);
      qvm_harness_call(&s);
      EXPECT_EQ(s.gprOut[RAX], null ? 0 : reinterpret_cast<uint64_t>(classTD) - 0x40);
      for (int g = 0; g < 16; ++g) {
        if (g != RAX && g != RSP) {
          EXPECT_EQ(s.gprOut[g], s.gprIn[g]) << kGprNames[g];
        }
      }
      for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(s.xmmOut[x][0], s.xmmIn[x][0]) << "xmm" << x;
        EXPECT_EQ(s.xmmOut[x][1], s.xmmIn[x][1]) << "xmm" << x;
      }
      EXPECT_EQ(s.rspAfter, s.rspAtCall);
    }
  }
}

}  // namespace
