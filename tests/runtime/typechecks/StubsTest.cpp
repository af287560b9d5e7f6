// Dispatch stubs made at run time: their bytes against GNU as over the
// instructions they stand for (and objdump's reading of them), their
// placement and fixups, the arguments they pass on, and the fatal texts.
#include <gtest/gtest.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "assembler/md/Immediate.h"
#include "runtime/jit/asm/AbsentStubsGenerator.h"
#include "runtime/jit/asm/RTCodeGenerator.h"
#include "runtime/jit/mem/JitMemory.h"
#include "runtime/typechecks/TypeChecks.h"
#include "tests/assembler/differential/Gas.h"
#include "tests/runtime/typechecks/TypeWorld.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::assembler::Width;
using qkrn::assembler::bytes::FixupKind;
using qkrn::assembler::md::AddrMode;
using qkrn::assembler::md::GPR;
using qkrn::assembler::md::Immediate;
using qkrn::assembler::md::Register;
using qkrn::assembler::testing::Gas;
using qkrn::jit::asm_::AbsentStubsGenerator;
using qkrn::jit::asm_::RTCodeGenerator;

// The permissions /proc/self/maps gives the mapping holding `address`.
std::string mappingPermissions(uint64_t address) {
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return "";
  char line[512];
  std::string found;
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long lo = 0, hi = 0;
    char perms[8] = {};
    if (std::sscanf(line, "%lx-%lx %7s", &lo, &hi, perms) == 3 && address >= lo && address < hi) {
      found = perms;
      break;
    }
  }
  std::fclose(maps);
  return found;
}

std::vector<uint8_t> placed(uint64_t address, size_t n) {
  const auto* p = reinterpret_cast<const uint8_t*>(address);
  return {p, p + n};
}

std::string hex64(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIx64, v);
  return text;
}

// The interface-dispatch body for GNU as; the conditional jump is written
// out in its 32-bit form, as run-time stubs never use short jumps.
std::string interfaceSource(uint64_t iface, int32_t slot) {
  return "push rdx\n"
         "movabs rdx, " +
         hex64(iface) +
         "\n"
         "movabs rax, " +
         hex64(reinterpret_cast<uint64_t>(&qkrn_getInterfaceVMT)) +
         "\n"
         "call rax\n"
         "pop rdx\n"
         "test rax, rax\n"
         ".byte 0x0f, 0x84\n"
         ".long 1f - . - 4\n"
         "jmp qword ptr [rax + " +
         std::to_string(8 * slot) +
         "]\n"
         "1: movabs rax, " +
         hex64(reinterpret_cast<uint64_t>(&__qx__throwICCEStub__)) +
         "\n"
         "jmp rax\n";
}

TEST(DispatchStubs, VirtualAndInterfaceStubsAreTheBytesGnuAsMakesOfTheirInstructions) {
  Gas gas(true);
  for (int32_t slot : {0, 15, 999}) {
    SCOPED_TRACE("virtual slot " + std::to_string(slot));
    AbsentStubsGenerator g(16);
    g.emitVirtualJump(slot);
    const uint64_t at = g.install(nullptr);
    ASSERT_NE(at, 0u);
    EXPECT_EQ(at % 8, 0u);
    const std::vector<uint8_t> bytes = placed(at, 10);
    EXPECT_EQ(g.segment()->length(), 10);
    EXPECT_EQ(bytes, gas.assemble("mov rax, qword ptr [rcx - 9]\njmp qword ptr [rax + " +
                                  std::to_string(0x130 + 8 * slot) + "]\n")
                         .bytes);
    const auto text = gas.disassemble(bytes);
    ASSERT_EQ(text.size(), 2u);
    EXPECT_EQ(text[0].second, "mov    rax,QWORD PTR [rcx-0x9]");
  }
  typeworld::TypeWorld world;
  const int i = world.addInterface("p.I", {}, 40);
  world.build();
  const struct {
    int32_t slot;
    int32_t length;
  } forms[] = {{0, 47}, {1, 48}, {15, 48}, {16, 51}, {39, 51}};
  for (const auto& form : forms) {
    SCOPED_TRACE("interface slot " + std::to_string(form.slot));
    AbsentStubsGenerator g(64);
    g.emitInterfaceDispatch(world.interfaceOf(i), form.slot);
    const uint64_t at = g.install(nullptr);
    ASSERT_NE(at, 0u);
    EXPECT_EQ(g.segment()->length(), form.length);
    const std::vector<uint8_t> bytes = placed(at, static_cast<size_t>(form.length));
    EXPECT_EQ(bytes, gas.assemble(interfaceSource(reinterpret_cast<uint64_t>(world.interfaceOf(i)),
                                                  form.slot))
                         .bytes);
    const auto text = gas.disassemble(bytes);
    ASSERT_EQ(text.size(), 10u);
    EXPECT_EQ(text[6].first, 27u);
    EXPECT_NE(text[6].second.find("je"), std::string::npos) << text[6].second;
  }
}

// What a stub's target receives, and its answer.
struct Received {
  uint64_t gpr[6];
  uint64_t stack[3];
  double xmm[4];
};
Received gReceived;

uint64_t recordingTarget(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e, uint64_t f,
                         double x0, double x1, double x2, double x3, uint64_t s0, uint64_t s1,
                         uint64_t s2) {
  gReceived = {{a, b, c, d, e, f}, {s0, s1, s2}, {x0, x1, x2, x3}};
  return 0x5eed;
}

using StubCall = uint64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, double,
                              double, double, double, uint64_t, uint64_t, uint64_t);

// The stubs find the receiver in rcx (the fourth integer argument of the C
// convention) and must pass every argument on unchanged.
uint64_t callStub(uint64_t stub, uint64_t receiver) {
  return reinterpret_cast<StubCall>(stub)(11, 22, 33, receiver, 55, 66, 1.5, 2.5, 3.5, 4.5, 77, 88,
                                          99);
}

void expectArgumentsUnchanged(uint64_t receiver) {
  EXPECT_EQ(gReceived.gpr[0], 11u);
  EXPECT_EQ(gReceived.gpr[1], 22u);
  EXPECT_EQ(gReceived.gpr[2], 33u);
  EXPECT_EQ(gReceived.gpr[3], receiver);
  EXPECT_EQ(gReceived.gpr[4], 55u);
  EXPECT_EQ(gReceived.gpr[5], 66u);
  EXPECT_EQ(gReceived.xmm[0], 1.5);
  EXPECT_EQ(gReceived.xmm[3], 4.5);
  EXPECT_EQ(gReceived.stack[0], 77u);
  EXPECT_EQ(gReceived.stack[2], 99u);
}

TEST(DispatchStubs, StubsReachTheReceiversImplementationWithEveryArgument) {
  typeworld::TypeWorld world;
  const int i = world.addInterface("p.I", {}, 20);
  const int other = world.addInterface("p.Other", {}, 2);
  const int c = world.addClass("p.C", -1, {i});
  const int d = world.addClass("p.D", c, {other});
  world.build();
  const uint64_t object = world.newObject(d);
  // Interface slot 17 of D's table for I.
  world.expectedTable(d, i)[17] = reinterpret_cast<uint64_t>(&recordingTarget);
  for (uint64_t receiver : {object, object << 16}) {
    SCOPED_TRACE(receiver == object ? "plain reference" : "interface-typed value");
    gReceived = {};
    AbsentStubsGenerator g(64);
    g.emitInterfaceDispatch(world.interfaceOf(i), 17);
    const uint64_t stub = g.install(nullptr);
    ASSERT_NE(stub, 0u);
    EXPECT_EQ(callStub(stub, receiver), 0x5eedu);
    expectArgumentsUnchanged(receiver);
  }
  // Virtual slot 3 of D's virtual table.
  auto* dClass = world.classOf(d);
  auto* vmt = reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(dClass) +
                                          AbsentStubsGenerator::VMT_OFFSET);
  const uint64_t saved = vmt[3];
  vmt[3] = reinterpret_cast<uint64_t>(&recordingTarget);
  AbsentStubsGenerator g(16);
  g.emitVirtualJump(3);
  const uint64_t stub = g.install(nullptr);
  gReceived = {};
  EXPECT_EQ(callStub(stub, object), 0x5eedu);
  expectArgumentsUnchanged(object);
  vmt[3] = saved;
  // getInterfaceVMT: the table for a listed interface, 0 for another.
  EXPECT_EQ(qkrn_getInterfaceVMT_lookup(object, world.interfaceOf(i)),
            reinterpret_cast<uint64_t>(world.expectedTable(d, i)));
  EXPECT_EQ(qkrn_getInterfaceVMT_lookup(object << 16, world.interfaceOf(i)),
            reinterpret_cast<uint64_t>(world.expectedTable(d, i)));
  EXPECT_EQ(qkrn_getInterfaceVMT_lookup(world.newObject(c), world.interfaceOf(other)), 0u);
}

// Dispatch worlds for the cached look-up: classes implementing I and J in
// every metadata form (16- and 32-bit table offsets, list pointers through
// negative self-relative words, tables more than 0xFFFF below the
// descriptor, a subclass inheriting its tables), each table entry the stubs
// call being placed code that answers its (class, interface) pair.
class AnswerCode : public RTCodeGenerator {
 public:
  AnswerCode() : RTCodeGenerator(16) {}
  // movabs rax, value; ret
  uint64_t place(uint64_t value) {
    asm_.mov(Register(GPR::RAX), Immediate::addr64(absolute(value)));
    asm_.ret(0);
    return install(nullptr);
  }
};

struct DispatchWorld {
  static constexpr int32_t SLOT_I = 5, SLOT_J = 0;
  typeworld::TypeWorld w{4u << 20};
  int i, j, k;
  std::vector<int> classes;
  uint64_t stubI = 0, stubJ = 0;

  DispatchWorld() {
    i = w.addInterface("d.I", {}, 8);
    j = w.addInterface("d.J", {}, 3);
    k = w.addInterface("d.K", {}, 1);  // implemented by nobody: its number only
    const int narrow = w.addClass("d.Narrow", -1, {i, j});
    const int wide = w.addClass("d.Wide", -1, {j, i});
    const int negative = w.addClass("d.Negative", -1, {i, j});
    const int far = w.addClass("d.Far", -1, {j, i});
    const int sub = w.addClass("d.Sub", narrow, {});
    classes = {narrow, wide, negative, far, sub};
    w.setOptions(wide, {true, false, 0});
    w.setOptions(negative, {true, true, 0});
    w.setOptions(far, {true, false, 0x2000});
    w.build();
    for (int c : classes) {
      w.expectedTable(c, i)[SLOT_I] = AnswerCode().place(answer(c, i));
      w.expectedTable(c, j)[SLOT_J] = AnswerCode().place(answer(c, j));
    }
    AbsentStubsGenerator gi(64);
    gi.emitInterfaceDispatch(w.interfaceOf(i), SLOT_I);
    stubI = gi.install(nullptr);
    AbsentStubsGenerator gj(64);
    gj.emitInterfaceDispatch(w.interfaceOf(j), SLOT_J);
    stubJ = gj.install(nullptr);
  }
  static uint64_t answer(int c, int iface) {
    return 0xA115000000000000ull | uint64_t(c) << 16 | uint64_t(iface);
  }
  uint64_t distance(int c, int iface) const {
    return reinterpret_cast<uint64_t>(w.classOf(c)) -
           reinterpret_cast<uint64_t>(w.expectedTable(c, iface));
  }
};

// The receiver in rcx: the fourth integer argument of the C convention.
uint64_t callWithReceiver(uint64_t stub, uint64_t receiver) {
  return reinterpret_cast<uint64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t)>(stub)(1, 2, 3,
                                                                                      receiver);
}

// The class word is a cache: whatever it holds (empty, naming the called
// interface, naming another one), each call reaches the receiver's own
// implementation, plain or interface-typed, and leaves the word the C++
// look-up leaves, named after the interface called when its table lies
// within 0xFFFF of the descriptor.
TEST(DispatchStubs, TheClassWordChangesNoAnswerOfTheInterfaceStubs) {
  DispatchWorld d;
  auto& w = d.w;
  std::mt19937_64 rng(1218);
  const uint32_t numK = w.interfaceOf(d.k)->rtINum;
  int filled = 0, takenFromWord = 0;
  for (int step = 0; step < 4000; ++step) {
    // Two classes alternating, then any.
    const int c = step < 200 ? d.classes[step % 2] : d.classes[rng() % d.classes.size()];
    const int iface = rng() % 2 == 0 ? d.i : d.j;
    const int other = iface == d.i ? d.j : d.i;
    SCOPED_TRACE(::testing::Message() << "step " << step << " class " << w.shapes[c].name
                                      << " interface " << w.shapes[iface].name);
    qkrn::typedesc::ClassTypeDesc* cd = w.classOf(c);
    const qkrn::typedesc::InterfTypeDesc* id = w.interfaceOf(iface);
    const uint32_t right =
        qkrn::typechecks::InterfaceTypeChecks::makeClassWord(id, d.distance(c, iface));
    const uint32_t states[] = {
        0,
        right,
        qkrn::typechecks::InterfaceTypeChecks::makeClassWord(w.interfaceOf(other),
                                                             d.distance(c, other)),
        0x40u << 16 | numK,
    };
    if (step >= 200 && rng() % 3 == 0) cd->interfCastTCache2L = states[rng() % 4];
    const uint32_t before = cd->interfCastTCache2L;
    // The C++ twin's table and word from the same state.
    const uint64_t expectedTable = qkrn_getInterfaceVMT_lookup(w.newObject(c), id);
    const uint32_t expectedWord = cd->interfCastTCache2L;
    cd->interfCastTCache2L = before;
    EXPECT_EQ(expectedTable, reinterpret_cast<uint64_t>(w.expectedTable(c, iface)));
    const uint64_t object = w.newObject(c);
    const uint64_t receiver = rng() % 2 == 0 ? object : object << 16 | (rng() & 0xfff8);
    const uint64_t got = callWithReceiver(iface == d.i ? d.stubI : d.stubJ, receiver);
    EXPECT_EQ(got, DispatchWorld::answer(c, iface));
    EXPECT_EQ(cd->interfCastTCache2L, expectedWord);
    EXPECT_EQ(cd->interfCastTCache2L, right != 0 ? right : before);
    takenFromWord += before != 0 && before == right ? 1 : 0;
    filled += before != right && cd->interfCastTCache2L == right ? 1 : 0;
  }
  EXPECT_GT(takenFromWord, 0);
  EXPECT_GT(filled, 0);
  // A table beyond 0xFFFF below the descriptor is never named by the class word.
  const uint32_t farWord = w.classOf(d.classes[3])->interfCastTCache2L;
  EXPECT_NE(farWord & 0xffff, w.interfaceOf(d.i)->rtINum);
  EXPECT_NE(farWord & 0xffff, w.interfaceOf(d.j)->rtINum);
}

// Eight threads call through the two stubs with receivers of the five
// classes, so the stubs' look-ups fill and overwrite the same class words
// all the time: every call reaches its receiver's implementation.
TEST(DispatchStubs, RacingStubCallsThroughSharedClassWordsAllReachTheirImplementation) {
  DispatchWorld d;
  const char* env = std::getenv("QVM_TYPECHECKS_RACE_OPS");
  const long total = env != nullptr ? std::atol(env) : 4000000;
  struct Receiver {
    uint64_t value;
    int cls;
  };
  std::vector<Receiver> receivers;
  for (int c : d.classes) {
    const uint64_t object = d.w.newObject(c);
    receivers.push_back({object, c});
    receivers.push_back({object << 16 | 0x18, c});
  }
  std::atomic<uint64_t> wrong{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < 8; ++t) {
    pool.emplace_back([&, t] {
      uint64_t seed = 0x9E3779B97F4A7C15ull * (t + 1), bad = 0;
      for (long n = 0; n < total / 8; ++n) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        const Receiver& r = receivers[seed % receivers.size()];
        const bool viaI = (seed >> 20) % 2 == 0;
        const uint64_t got = callWithReceiver(viaI ? d.stubI : d.stubJ, r.value);
        if (got != DispatchWorld::answer(r.cls, viaI ? d.i : d.j)) ++bad;
      }
      wrong += bad;
    });
  }
  for (auto& t : pool) t.join();
  EXPECT_EQ(wrong.load(), 0u);
  for (int c : {d.classes[0], d.classes[1], d.classes[2], d.classes[4]}) {
    EXPECT_NE(d.w.classOf(c)->interfCastTCache2L, 0u)
        << d.w.shapes[c].name << ": filled by the stubs";
  }
}

// A generator emitting raw fixups for the placement rules.
class FixupProbe : public RTCodeGenerator {
 public:
  FixupProbe() : RTCodeGenerator(32) {}
  void movabs(uint64_t target) {
    asm_.mov(Register(GPR::RAX), Immediate::addr64(absolute(target)));
  }
  void field(FixupKind kind, uint64_t target) {
    segment()->addFixup(kind, absolute(target));
    if (kind == FixupKind::CODE_OFFS8) {
      segment()->addByte(0);
    } else {
      segment()->addDWord(0);
    }
  }
};

TEST(DispatchStubs, PlacementResolvesAbsoluteAndRelativeFixupsAndRefusesTheRest) {
  FixupProbe plain;
  plain.assembler().ret(0);
  const uint64_t at = plain.install(nullptr);
  EXPECT_EQ(at % 8, 0u);
  EXPECT_EQ(placed(at, 1), std::vector<uint8_t>{0xC3});
  // Placed in the code pool of the run-time compiled code memory, whose
  // pages /proc/self/maps shows readable, writable and executable.
  qkrn::jit::mem::JitMemoryPoolImpl& pool = qkrn::jit::mem::JitMemory::instance().codePool();
  EXPECT_GE(at, pool.base());
  EXPECT_LT(at, pool.base() + pool.used());
  EXPECT_EQ(mappingPermissions(at), "rwxp");

  FixupProbe abs;
  abs.movabs(0x123456789abcdef0);
  const uint64_t a = abs.install(nullptr);
  uint64_t value;
  std::memcpy(&value, reinterpret_cast<const void*>(a + 2), 8);
  EXPECT_EQ(value, 0x123456789abcdef0u);

  // A relative field holds the distance from itself to the target.
  FixupProbe rel;
  const uint64_t near = RTCodeGenerator::allocateCode(nullptr, 8);
  rel.field(FixupKind::CODE_OFFS32, near);
  const uint64_t r = rel.install(nullptr);
  int32_t distance;
  std::memcpy(&distance, reinterpret_cast<const void*>(r), 4);
  EXPECT_EQ(static_cast<int64_t>(r) + distance, static_cast<int64_t>(near));

  const struct {
    FixupKind kind;
    uint64_t target;
    const char* text;
  } fatal[] = {
      {FixupKind::CODE_OFFS32, uint64_t{1} << 46, "Relative 32-bit fixup (kind 3) is out of range"},
      {FixupKind::OFFS32, uint64_t{1} << 46, "Relative 32-bit fixup (kind 2) is out of range"},
      {FixupKind::ADDR32, uint64_t{1} << 32, "Absolute 32-bit fixup (kind 0) is out of range"},
      {FixupKind::CODE_OFFS8, near, "Unexpected assembler fixup kind: 4"},
      {FixupKind::TDINDEX32, near, "Unexpected assembler fixup kind: TDINDEX32"},
  };
  for (const auto& f : fatal) {
    SCOPED_TRACE(f.text);
    const qvm::testing::ChildResult child = qvm::testing::runInChild([&] {
      FixupProbe p;
      p.field(f.kind, f.target);
      p.install(nullptr);
    });
    const std::string text = child.out + child.err;
    EXPECT_EQ(child.exitCode(), 9) << text;
    EXPECT_NE(text.find(f.text), std::string::npos) << text;
    EXPECT_NE(text.find("runtime/jit/asm/RTCodeGenerator"), std::string::npos) << text;
  }
  // An ADDR32 field within range holds the address.
  FixupProbe low;
  low.field(FixupKind::ADDR32, 0x7ffff000);
  const uint64_t l = low.install(nullptr);
  int32_t lowValue;
  std::memcpy(&lowValue, reinterpret_cast<const void*>(l), 4);
  EXPECT_EQ(lowValue, 0x7ffff000);
}

TEST(DispatchStubs, LongMethodsAreRefusedByEveryStubOperation) {
  typeworld::TypeWorld world;
  const int i = world.addInterface("p.I", {}, 2);
  world.build();
  const int32_t longFlags = static_cast<int16_t>(0x8000);
  const std::function<void()> calls[] = {
      [&] { AbsentStubsGenerator::checkMethod(world.interfaceOf(i), 0, longFlags, 0x1000); },
      [&] { AbsentStubsGenerator::checkFlags(longFlags | 0x1); },
  };
  for (const auto& call : calls) {
    const qvm::testing::ChildResult child = qvm::testing::runInChild(call);
    const std::string text = child.out + child.err;
    EXPECT_EQ(child.exitCode(), 9) << text;
    EXPECT_NE(text.find("Long interface methods are not supported on amd64"), std::string::npos)
        << text;
  }
  EXPECT_EQ(AbsentStubsGenerator::checkMethod(world.interfaceOf(i), 0, 0x7fff, 0x1234), 0x1234u);
}

}  // namespace
