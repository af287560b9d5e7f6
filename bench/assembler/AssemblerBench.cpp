// Throughput of the assembler on a fixed stream of the instruction shapes the
// code generator emits most. Items are instructions; the bytes written per
// iteration are reported. The references are the same stream written against
// two external encoder libraries (ReferenceEncoders.cpp), and a plain copy of
// the finished bytes into a segment (the cost of writing the result alone).
//
// `assembler_bench --check-streams [benchmark options]` first checks that
// the three encoders wrote the very same bytes, then runs the benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "assembler/Assembler.h"
#include "assembler/bytes/ByteEmitter.h"
#include "bench/assembler/ReferenceStreams.h"

namespace {

using namespace qkrn::assembler;      // NOLINT
using namespace qkrn::assembler::md;  // NOLINT
using M = AddrMode;
using bytes::ByteEmitter;

constexpr int kInstructions = 40;

Feature::Set features() {
  return Feature::Set::of(
      {Feature::FPU, Feature::AMD64, Feature::CMOV, Feature::I486, Feature::SSE, Feature::SSE2});
}

// The stream: 40 instructions of 36 shapes.
void writeStream(Assembler& a) {
  Label* top = a.newBoundLabel();
  Label* out = a.newLabel();
  a.push(GPR::RBP);                                                               // push r
  a.mov(GPR::RBP, GPR::RSP);                                                      // mov r, r
  a.sub(Register(GPR::RSP), 0x40);                                                // alu r, imm8
  a.mov(GPR::RAX, M::M(GPR::RDI, 8));                                             // load disp8
  a.mov(GPR::RCX, M::M(GPR::RDI, 0x1000));                                        // load disp32
  a.mov(Register32::EDX, M::M(GPR::RDI, M::scaled(Width::DWORD, GPR::RCX), 16));  // load SIB
  a.mov(M::M(GPR::RBP, -8), GPR::RAX);                                            // store disp8
  a.mov(M::M(GPR::RBP, -0x200), GPR::RCX);                                        // store disp32
  a.mov(M::M(GPR::RSI, M::scaled(Width::QWORD, GPR::RDX), 0), GPR::RAX);          // store SIB
  a.add(Register(GPR::RAX), 8);                                                   // add imm8
  a.add(Register32::ECX, 100000);                                                 // add imm32
  a.and_(Register32::EDX, 0xFF);                  // and imm32 (eax-less)
  a.xor_(Register32::EAX, Register32::EAX);       // xor r, r
  a.sub(Register(GPR::RCX), Register(GPR::RDX));  // sub r, r
  a.cmp(Register(GPR::RAX), Register(GPR::RCX));  // cmp r, r
  a.jcc(CC::NE, out);                             // jcc forward
  a.cmp(M::M(Width::DWORD, GPR::RDI, 4), 0);      // cmp mem, imm8
  a.jcc(CC::L, top);                              // jcc backward
  a.cmp(Register32::ECX, 1000);                   // cmp r, imm32
  a.jcc(CC::G, out);
  a.lea(GPR::RAX, M::M(GPR::RDI, M::scaled(Width::QWORD, GPR::RCX), 24));  // lea SIB
  a.lea(GPR::RDX, M::M(GPR::RBP, -16));                                    // lea disp8
  a.movzx(Register32::EAX, M::M(Width::BYTE, GPR::RDI, 3));                // movzx byte
  a.movzx(Register32::ECX, M::M(Width::WORD, GPR::RDI, 6));                // movzx word
  a.movsx(GPR::RDX, M::M(Width::BYTE, GPR::RDI));                          // movsx
  a.movsd(XMM::XMM0, M::M(Width::QWORD, GPR::RDI, 32));                    // sse load
  a.movss(XMM::XMM1, M::M(Width::DWORD, GPR::RDI, 40));                    // sse load
  a.addsd(XMM::XMM0, XMM::XMM2);                                           // sse arith
  a.mulsd(XMM::XMM0, M::M(Width::QWORD, GPR::RSI, 8));                     // sse arith mem
  a.divss(XMM::XMM1, XMM::XMM3);                                           // sse arith
  a.cvtsi2sd(XMM::XMM2, Register(GPR::RAX));                               // conversion
  a.cvttsd2si(GPR::RAX, XMM::XMM0);                                        // conversion
  a.cvtss2sd(XMM::XMM1, XMM::XMM1);                                        // conversion
  a.movsd(M::M(Width::QWORD, GPR::RBP, -24), XMM::XMM0);                   // sse store
  a.mov(GPR::R11, Number(int64_t{0x123456789abc}));                        // mov r64, imm64
  a.bind(out);
  a.mov(GPR::RSP, GPR::RBP);
  a.pop(GPR::RBP);               // pop r
  a.push(M::M(GPR::R15, 0x28));  // push mem
  a.pop(M::M(GPR::R15, 0x28));   // pop mem
  a.ret(0);                      // ret
}

void BM_AssemblerStream(benchmark::State& state) {
  ByteEmitter emitter(features());
  Assembler a(&emitter);
  // One segment, emptied each round: the references reuse their buffers too.
  bytes::Segment segment(512);
  emitter.setUp(&segment);
  int64_t bytes = 0;
  for (auto _ : state) {
    segment.reset();
    writeStream(a);
    segment.resolveFixups(true);
    bytes = segment.length();
    benchmark::DoNotOptimize(segment.getBytesPointer());
  }
  emitter.tearDown();
  state.SetItemsProcessed(state.iterations() * kInstructions);
  state.counters["bytes_per_iteration"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AssemblerStream);

void BM_CopyEncodedStream(benchmark::State& state) {
  ByteEmitter emitter(features());
  emitter.setUp();
  Assembler a(&emitter);
  writeStream(a);
  emitter.getSegment()->resolveFixups(true);
  std::vector<uint8_t> encoded(emitter.getSegment()->bytes().begin(),
                               emitter.getSegment()->bytes().end());
  for (auto _ : state) {
    bytes::Segment segment(512);
    segment.addBytes(encoded);
    benchmark::DoNotOptimize(segment.getBytesPointer());
  }
  state.SetItemsProcessed(state.iterations() * kInstructions);
  state.counters["bytes_per_iteration"] = static_cast<double>(encoded.size());
}
BENCHMARK(BM_CopyEncodedStream);

std::vector<uint8_t> ourStreamBytes() {
  ByteEmitter emitter(features());
  emitter.setUp();
  Assembler a(&emitter);
  writeStream(a);
  emitter.getSegment()->resolveFixups(true);
  return std::vector<uint8_t>(emitter.getSegment()->bytes().begin(),
                              emitter.getSegment()->bytes().end());
}

void printBytes(const char* name, const std::vector<uint8_t>& bytes) {
  std::printf("%-8s %3zu bytes:", name, bytes.size());
  for (uint8_t b : bytes) std::printf(" %02x", b);
  std::printf("\n");
}

// The references measure the same work only if they write the same code.
bool streamsAgree() {
  const std::vector<uint8_t> ours = ourStreamBytes();
  const std::vector<uint8_t> asmjit = asmjitStreamBytes();
  const std::vector<uint8_t> xbyak = xbyakStreamBytes();
  if (ours == asmjit && ours == xbyak) {
    std::printf("all three encoders wrote the same %zu bytes\n", ours.size());
    return true;
  }
  printBytes("ours", ours);
  printBytes("asmjit", asmjit);
  printBytes("xbyak", xbyak);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--check-streams") == 0) {
    if (!streamsAgree()) return 1;
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
