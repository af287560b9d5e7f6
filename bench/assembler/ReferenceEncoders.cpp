// The stream of AssemblerBench.cpp written against two external x86-64
// encoder libraries, the references of the throughput gate. Each writes the
// same 40 instructions, in the same order and with the same operands, into a
// buffer it reuses; jumps are near (rel32) as ours are without short jumps,
// and labels are resolved when they are bound. All three write the very same
// 176 bytes (`assembler_bench --check-streams`).
#include <asmjit/x86.h>
#include <benchmark/benchmark.h>

#include <xbyak/xbyak.h>
#include <cstdint>
#include <cstdlib>

#include "bench/assembler/ReferenceStreams.h"

namespace {

constexpr int kInstructions = 40;

// ---- asmjit ----

void writeStream(asmjit::x86::Assembler& a) {
  using namespace asmjit::x86;  // NOLINT
  asmjit::Label top = a.newLabel();
  asmjit::Label out = a.newLabel();
  a.bind(top);
  a.push(rbp);
  a.mov(rbp, rsp);
  a.sub(rsp, 0x40);
  a.mov(rax, qword_ptr(rdi, 8));
  a.mov(rcx, qword_ptr(rdi, 0x1000));
  a.mov(edx, dword_ptr(rdi, rcx, 2, 16));  // shift 2: index * 4
  a.mov(qword_ptr(rbp, -8), rax);
  a.mov(qword_ptr(rbp, -0x200), rcx);
  a.mov(qword_ptr(rsi, rdx, 3, 0), rax);
  a.add(rax, 8);
  a.add(ecx, 100000);
  a.and_(edx, 0xFF);
  a.xor_(eax, eax);
  a.sub(rcx, rdx);
  a.cmp(rax, rcx);
  a.jne(out);  // a label not bound yet: rel32
  a.cmp(dword_ptr(rdi, 4), 0);
  a.long_().jl(top);  // near, as ours without short jumps
  a.cmp(ecx, 1000);
  a.jg(out);
  a.lea(rax, ptr(rdi, rcx, 3, 24));
  a.lea(rdx, ptr(rbp, -16));
  a.movzx(eax, byte_ptr(rdi, 3));
  a.movzx(ecx, word_ptr(rdi, 6));
  a.movsx(rdx, byte_ptr(rdi));
  a.movsd(xmm0, qword_ptr(rdi, 32));
  a.movss(xmm1, dword_ptr(rdi, 40));
  a.addsd(xmm0, xmm2);
  a.mulsd(xmm0, qword_ptr(rsi, 8));
  a.divss(xmm1, xmm3);
  a.cvtsi2sd(xmm2, rax);
  a.cvttsd2si(rax, xmm0);
  a.cvtss2sd(xmm1, xmm1);
  a.movsd(qword_ptr(rbp, -24), xmm0);
  a.mov(r11, int64_t{0x123456789abc});
  a.bind(out);
  a.mov(rsp, rbp);
  a.pop(rbp);
  a.push(qword_ptr(r15, 0x28));
  a.pop(qword_ptr(r15, 0x28));
  a.ret();
}

void BM_AsmjitStream(benchmark::State& state) {
  const asmjit::Environment environment(asmjit::Arch::kX64);
  asmjit::CodeHolder code;
  asmjit::x86::Assembler a;
  size_t bytes = 0;
  for (auto _ : state) {
    // A soft reset keeps the holder's memory for the next round; it detaches
    // the assembler, which is attached again.
    code.reset(asmjit::ResetPolicy::kSoft);
    code.init(environment);
    code.attach(&a);
    writeStream(a);
    if (code.hasUnresolvedLinks()) std::abort();
    bytes = code.textSection()->bufferSize();
    benchmark::DoNotOptimize(code.textSection()->data());
  }
  state.SetItemsProcessed(state.iterations() * kInstructions);
  state.counters["bytes_per_iteration"] = static_cast<double>(bytes);
}
BENCHMARK(BM_AsmjitStream);

// ---- Xbyak ----

class XbyakStream : public Xbyak::CodeGenerator {
 public:
  // Writes into the caller's buffer: no executable mapping is made.
  XbyakStream(uint8_t* buffer, size_t size) : Xbyak::CodeGenerator(size, buffer) {}

  void write() {
    using namespace Xbyak::util;  // NOLINT
    Xbyak::Label top;
    Xbyak::Label out;
    L(top);
    push(rbp);
    mov(rbp, rsp);
    sub(rsp, 0x40);
    mov(rax, ptr[rdi + 8]);
    mov(rcx, ptr[rdi + 0x1000]);
    mov(edx, ptr[rdi + rcx * 4 + 16]);
    mov(ptr[rbp - 8], rax);
    mov(ptr[rbp - 0x200], rcx);
    mov(ptr[rsi + rdx * 8], rax);
    add(rax, 8);
    add(ecx, 100000);
    and_(edx, 0xFF);
    xor_(eax, eax);
    sub(rcx, rdx);
    cmp(rax, rcx);
    jne(out, T_NEAR);
    cmp(dword[rdi + 4], 0);
    jl(top, T_NEAR);
    cmp(ecx, 1000);
    jg(out, T_NEAR);
    lea(rax, ptr[rdi + rcx * 8 + 24]);
    lea(rdx, ptr[rbp - 16]);
    movzx(eax, byte[rdi + 3]);
    movzx(ecx, word[rdi + 6]);
    movsx(rdx, byte[rdi]);
    movsd(xmm0, qword[rdi + 32]);
    movss(xmm1, dword[rdi + 40]);
    addsd(xmm0, xmm2);
    mulsd(xmm0, qword[rsi + 8]);
    divss(xmm1, xmm3);
    cvtsi2sd(xmm2, rax);
    cvttsd2si(rax, xmm0);
    cvtss2sd(xmm1, xmm1);
    movsd(qword[rbp - 24], xmm0);
    mov(r11, uint64_t{0x123456789abc});
    L(out);
    mov(rsp, rbp);
    pop(rbp);
    push(qword[r15 + 0x28]);
    pop(qword[r15 + 0x28]);
    ret();
  }
};

void BM_XbyakStream(benchmark::State& state) {
  alignas(64) static uint8_t buffer[4096];
  XbyakStream stream(buffer, sizeof buffer);
  size_t bytes = 0;
  for (auto _ : state) {
    stream.reset();
    stream.write();
    if (stream.hasUndefinedLabel()) std::abort();
    bytes = stream.getSize();
    benchmark::DoNotOptimize(stream.getCode());
  }
  state.SetItemsProcessed(state.iterations() * kInstructions);
  state.counters["bytes_per_iteration"] = static_cast<double>(bytes);
}
BENCHMARK(BM_XbyakStream);

}  // namespace

std::vector<uint8_t> asmjitStreamBytes() {
  asmjit::CodeHolder code;
  code.init(asmjit::Environment(asmjit::Arch::kX64));
  asmjit::x86::Assembler a(&code);
  writeStream(a);
  const asmjit::CodeBuffer& buffer = code.textSection()->buffer();
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

std::vector<uint8_t> xbyakStreamBytes() {
  static uint8_t buffer[4096];
  XbyakStream stream(buffer, sizeof buffer);
  stream.write();
  return std::vector<uint8_t>(stream.getCode(), stream.getCode() + stream.getSize());
}
