// Lazy native linking: the 18-byte stub equals what GNU as assembles from
// the same instructions, and a first call through the stub reaches the
// native with all six integer and eight floating-point argument registers
// intact, however much the linking callback disturbs them; a stack walk
// inside the linking finds the linker's own frame, which names no class,
// returning into the stub.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/bincomps/ThisComponent.h"
#include "runtime/classload/nativelibs/NativeMethodsLinking.h"
#include "runtime/excepts/FrameWalk.h"
#include "runtime/excepts/MachineEntries.h"
#include "runtime/excepts/NativeLinkStub.h"
#include "runtime/thread/ExecEnv.h"

namespace {

using qkrn::classload::nativelibs::NativeMethodsLinking;
using qkrn::excepts::NativeLinkStub;

alignas(4096) uint8_t stubPage[4096];

// What GNU as makes of the stub's instructions at offset 0 of .text, with
// the call target `delta` bytes from the stub's start.
std::vector<uint8_t> assembled(uint32_t method, uint32_t index, int64_t delta) {
  char dir[] = "/tmp/qvm-linkstub-XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string base = dir;
  {
    std::ofstream s(base + "/stub.s");
    s << ".text\nstub:\n  mov $" << method << ", %r10d\n  mov $" << index
      << ", %r11d\n  call stub + (" << delta << ")\n  ret\n";
  }
  const std::string command = "as --64 -o " + base + "/stub.o " + base +
                              "/stub.s && objcopy -O binary -j .text " + base + "/stub.o " + base +
                              "/stub.bin";
  std::vector<uint8_t> bytes;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(base + "/stub.bin", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::system(("rm -rf " + base).c_str());
  return bytes;
}

TEST(NativeLinkStub, BytesEqualGnuAs) {
  struct Case {
    uint32_t method, index;
    int64_t delta;
  } cases[] = {
      {0, 0, 18},
      {1, 2, -4096},
      {0x7fffffff, 0x12345678, 0x7ffffff0},
      {0xffffffff, 7, -0x7fffff00},
      {300, 65535, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.index << " " << c.delta);
    static uint8_t buffer[64];
    NativeLinkStub::write(
        buffer, c.method, c.index,
        reinterpret_cast<const void*>(reinterpret_cast<intptr_t>(buffer) + c.delta));
    const std::vector<uint8_t> expected = assembled(c.method, c.index, c.delta);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(NativeLinkStub::SIZE));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + NativeLinkStub::SIZE), expected);
  }
}

struct Seen {
  void* env;
  void* typeDesc;
  int32_t method;
  int links;
  int natives;
  uint64_t frameAddrInside;
  // The runtime-call record the native itself sees.
  uint64_t frameAddrInNative;
  uint64_t frameBaseInNative;
  // The stack end and register dump the native itself sees.
  uint64_t stackEndInNative;
  uint32_t dumpSizeInNative;
  uint64_t dumpInNative[16];
  uint64_t ints[6];
  double doubles[8];
  // The first frame a walk inside the linking finds.
  const qkrn::jobject::CodeSegment* walkedSegment;
  uint64_t walkedCallSite;
  uint64_t walkedReturn;
} seen;

double native(void* env, void* object, uint64_t a, uint64_t b, uint64_t c, uint64_t d, double x0,
              double x1, double x2, double x3, double x4, double x5, double x6, double x7) {
  ++seen.natives;
  seen.frameAddrInNative = qkrn::thread::ExecEnv::current()->rtCallList.frameAddr;
  seen.frameBaseInNative = qkrn::thread::ExecEnv::current()->rtCallList.frameBase;
  seen.stackEndInNative = qkrn::thread::ExecEnv::current()->stackEnd;
  seen.dumpSizeInNative = qkrn::thread::ExecEnv::current()->regDumpSize;
  std::memcpy(seen.dumpInNative, qkrn::thread::ExecEnv::current()->regDump,
              sizeof seen.dumpInNative);
  const uint64_t ints[6] = {
      reinterpret_cast<uint64_t>(env), reinterpret_cast<uint64_t>(object), a, b, c, d};
  const double doubles[8] = {x0, x1, x2, x3, x4, x5, x6, x7};
  std::memcpy(seen.ints, ints, sizeof ints);
  std::memcpy(seen.doubles, doubles, sizeof doubles);
  return x0 + x7 + static_cast<double>(a);
}

// Disturbs every argument register the way a real linker's work would.
__attribute__((noinline)) void disturb() {
  volatile double sink = 0;
  for (int i = 0; i < 8; ++i) sink = sink + static_cast<double>(i) * 1.5;
  asm volatile(
      "xorps %%xmm0, %%xmm0; xorps %%xmm1, %%xmm1; xorps %%xmm2, %%xmm2; "
      "xorps %%xmm3, %%xmm3; xorps %%xmm4, %%xmm4; xorps %%xmm5, %%xmm5" ::
          : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "rdx", "rcx", "r8", "r9");
}

// The runtime-call transition the linking thunk recorded, read in its body.
uint64_t transition() noexcept {
  return qkrn::thread::ExecEnv::current()->rtCallList.frameAddr;
}

// What the linking callback records: its arguments, the transition, and the
// first frame of a walk from inside it (an exception made there walks so).
void recordLink(void* env, void* td, int32_t method) noexcept {
  seen = {env, td, method, seen.links + 1, 0, transition(), 0, 0, 0, 0, {}, {}, {}, nullptr, 0, 0};
  // The linking's own safe transition saves its context over the wrapper's.
  qkrn::thread::ExecEnv* ee = qkrn::thread::ExecEnv::current();
  ee->stackEnd = 0x1110;
  ee->regDumpSize = 8;
  for (uint64_t& word : ee->regDump) word = 0x2222;
  qkrn::excepts::StackFrame frame{};
  const qkrn::excepts::StackFrame* first = qkrn::excepts::FrameWalk::start(
      reinterpret_cast<qkrn::jobject::ExecEnvLayout*>(qkrn::thread::ExecEnv::current()), &frame);
  if (first != nullptr && first->frameHeader != nullptr) {
    seen.walkedSegment = first->codeSegment;
    seen.walkedCallSite = first->callSite;
    seen.walkedReturn = first->frameHeader->returnAddress;
  }
  disturb();
}

using Native = double (*)(void*, void*, uint64_t, uint64_t, uint64_t, uint64_t, double, double,
                          double, double, double, double, double, double);

TEST(NativeLinking, AFirstCallReachesTheNativeWithEveryArgument) {
  alignas(64) static unsigned char record[sizeof(qkrn::thread::ExecEnv)];
  auto* ee = reinterpret_cast<qkrn::thread::ExecEnv*>(record);
  qkrn::thread::ExecEnv::setCurrent(ee);
  static uint64_t types[8] = {};
  types[5] = 0x7d5e0;
  auto* tableSlot =
      reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(&VR_ComponentDescriptor) + 0x28);
  const uint64_t savedTable = *tableSlot;
  *tableSlot = reinterpret_cast<uint64_t>(types);

  ASSERT_EQ(mprotect(stubPage, sizeof stubPage, PROT_READ | PROT_WRITE), 0);
  NativeLinkStub::write(stubPage, 42, 5);
  ASSERT_EQ(mprotect(stubPage, sizeof stubPage, PROT_READ | PROT_EXEC), 0);
  auto stub = reinterpret_cast<Native>(reinterpret_cast<void*>(stubPage));

  for (bool links : {true, false}) {
    SCOPED_TRACE(links ? "linked" : "link failed");
    seen = {};
    NativeMethodsLinking::setLinkOverrideForTests(
        links ? [](qkrn::thread::ExecEnv* env, void* td, int32_t method) noexcept -> void* {
          recordLink(env, td, method);
          return reinterpret_cast<void*>(&native);
        }
              : [](qkrn::thread::ExecEnv* env, void* td, int32_t method) noexcept -> void* {
                  recordLink(env, td, method);
                  return nullptr;
                });
    // The caller's (a native wrapper's) runtime-call record.
    ee->rtCallList.frameAddr = 0x5a5a;
    ee->rtCallList.frameBase = 0x6b6b;
    // The wrapper's saved context.
    ee->stackEnd = 0x7770;
    ee->regDumpSize = 128;
    for (int i = 0; i < 16; ++i) ee->regDump[i] = 0x3000 + i;
    // The JNI environment is the thread record.
    void* env = ee;
    const double result = stub(env, reinterpret_cast<void*>(0x0b1), 3, 0xfffffffff4ull, 5, 6, 0.5,
                               1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5);
    EXPECT_EQ(seen.links, 1);
    EXPECT_EQ(seen.env, env);
    EXPECT_EQ(reinterpret_cast<uint64_t>(seen.typeDesc), 0x7d5e0u);
    EXPECT_EQ(seen.method, 42);
    // Recorded around the body (a stack address); the caller's record is
    // back when the stub returns or goes on to the native.
    EXPECT_NE(seen.frameAddrInside, 0x5a5au);
    EXPECT_NE(seen.frameAddrInside, 0u);
    EXPECT_EQ(ee->rtCallList.frameAddr, 0x5a5au);
    EXPECT_EQ(ee->rtCallList.frameBase, 0x6b6bu);
    EXPECT_EQ(ee->stackEnd, 0x7770u);
    // The walk's first frame is the linker's: its own segment (no class,
    // covering the call site), returning to the stub after its call.
    ASSERT_NE(seen.walkedSegment, nullptr);
    EXPECT_EQ(seen.walkedSegment->type, 0u);
    EXPECT_EQ(seen.walkedSegment->start, reinterpret_cast<uint64_t>(&VR_LinkNative1));
    EXPECT_TRUE(seen.walkedSegment->contains(seen.walkedCallSite));
    EXPECT_EQ(seen.walkedReturn, reinterpret_cast<uint64_t>(stubPage) + 17);
    if (links) {
      ASSERT_EQ(seen.natives, 1);
      EXPECT_EQ(result, 0.5 + 7.5 + 3);
      EXPECT_EQ(seen.frameAddrInNative, 0x5a5au);
      EXPECT_EQ(seen.frameBaseInNative, 0x6b6bu);
      // The wrapper's context, not the linking's, as on every later call.
      EXPECT_EQ(seen.stackEndInNative, 0x7770u);
      EXPECT_EQ(seen.dumpSizeInNative, 128u);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(seen.dumpInNative[i], 0x3000u + i) << i;
      const uint64_t ints[6] = {reinterpret_cast<uint64_t>(ee), 0x0b1, 3, 0xfffffffff4ull, 5, 6};
      for (int i = 0; i < 6; ++i) EXPECT_EQ(seen.ints[i], ints[i]) << i;
      for (int i = 0; i < 8; ++i) EXPECT_EQ(seen.doubles[i], 0.5 + i) << i;
    } else {
      EXPECT_EQ(seen.natives, 0);
    }
  }
  NativeMethodsLinking::setLinkOverrideForTests(nullptr);
  *tableSlot = savedTable;
  qkrn::thread::ExecEnv::setCurrent(nullptr);
}

}  // namespace
