// The encodings the byte emitter writes without the instruction tables (its
// own call, cmp, jcc, jmp, lea, mov, pop, push and ret, and the group-1
// arithmetic, the moves of numbers and the scalar SSE loads and stores handed
// over in one operand array) against GNU as: a
// seeded sweep of typed calls with random operands, on x86-64 and on x86. The
// same call on the listing emitter goes through the tables; its listing,
// assembled by gas, must give the same bytes and relocations, or, for the
// known alternate encodings, the same disassembly. Where the direct form
// refuses operands, the table form on the same emitter must refuse them too.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>

#include "tests/assembler/differential/DifferentialBatch.h"
#include "tests/assembler/differential/OperandPools.h"

namespace qkrn::assembler::testing {
namespace {

using M = AddrMode;

// The random operands of one call.
struct Draw {
  Register reg1 = GPR::RAX;
  Register reg2 = GPR::RAX;
  GPR gpr = GPR::RAX;
  AddrMode mem = M::M(GPR::RAX);
  int32_t imm = 0;
  Number number = Number(0);
  CC cc = CC::E;
};

enum class Route { DIRECT, TABLE };

// One typed call: its name, and the call on an emitter either through the
// emitter's own (direct) operation or through the base class (the tables).
struct Call {
  const char* name;
  std::function<void(Emitter&, const Draw&, Symbol*, Route)> run;
  // The alternate encoding the call may take for these operands, if any.
  std::function<Divergence(const Draw&, bool amd64)> divergence;
};

bool isAccumulator(Register r) {
  return r.code() == 0 && !r.isXMM() && !r.isHigh();
}
bool isMoffs(const AddrMode& m) {
  return !m.isRegister() && !m.base() && !m.index();
}

Divergence none(const Draw&, bool) {
  return Divergence::NONE;
}
Divergence registerAsMemory(const Draw& d, bool) {
  return d.mem.isRegister() ? Divergence::REGISTER_AS_MEMORY : Divergence::NONE;
}
// Both move directions: on x86 gas writes accumulator and absolute address
// with the short moffs opcode.
Divergence moffs(const Draw& d, bool amd64) {
  return !amd64 && isAccumulator(d.reg1) && isMoffs(d.mem) ? Divergence::MOFFS_FORM
                                                           : Divergence::NONE;
}
// A segment override: ours comes after the SSE prefix, gas's before it.
// The direct and table bytes are still compared whole below.
Divergence ssePrefix(const Draw& d, bool) {
  return !d.mem.isRegister() && d.mem.hasPrefix() ? Divergence::SSE_PREFIX_BEFORE_SEGMENT
                                                  : Divergence::NONE;
}
Divergence loadForms(const Draw& d, bool amd64) {
  Divergence m = moffs(d, amd64);
  return m != Divergence::NONE ? m : registerAsMemory(d, amd64);
}

#define QCALL(expr)                                       \
  [](Emitter& e, const Draw& d, Symbol* s, Route route) { \
    (void)d;                                              \
    (void)s;                                              \
    if (route == Route::DIRECT) {                         \
      e.expr;                                             \
    } else {                                              \
      e.Emitter::expr;                                    \
    }                                                     \
  }

const std::vector<Call>& calls() {
  static const std::vector<Call> all = {
      {"call sym", QCALL(call(s)), none},
      {"call mem", QCALL(call(d.mem)), none},
      {"call reg", QCALL(call(d.reg1)), none},
      {"cmp mem, imm", QCALL(cmp(d.mem, d.imm)), none},
      {"cmp mem, reg", QCALL(cmp(d.mem, d.reg1)), none},
      {"cmp reg, imm", QCALL(cmp(d.reg1, d.imm)), none},
      {"cmp reg, mem", QCALL(cmp(d.reg1, d.mem)), registerAsMemory},
      {"cmp reg, reg", QCALL(cmp(d.reg1, d.reg2)), none},
      {"jcc sym", QCALL(jcc(d.cc, s)), none},
      {"jmp sym", QCALL(jmp(s)), none},
      {"lea", QCALL(lea(d.gpr, d.mem)), none},
      {"mov mem, reg", QCALL(mov(d.mem, d.reg1)), moffs},
      {"mov reg, mem", QCALL(mov(d.reg1, d.mem)), loadForms},
      {"mov reg, reg", QCALL(mov(d.reg1, d.reg2)), none},
      {"pop mem", QCALL(pop(d.mem)), registerAsMemory},
      {"pop gpr", QCALL(pop(d.gpr)), none},
      {"push imm", QCALL(push(d.imm)), none},
      {"push number", QCALL(push(d.number)), none},
      {"push mem", QCALL(push(d.mem)), registerAsMemory},
      {"push gpr", QCALL(push(d.gpr)), none},
      // ret 0: ours is the one-byte form, gas keeps the explicit zero.
      {"ret", QCALL(ret(d.imm & 0xFFFF)),
       [](const Draw& d, bool) {
         return (d.imm & 0xFFFF) == 0 ? Divergence::RET_ZERO : Divergence::NONE;
       }},
  };
  return all;
}

#undef QCALL

// The group-1 arithmetic that the byte emitter writes without the tables when
// the operands come in one array (as the Assembler hands them); the table
// route hands them one by one, which always goes to the tables.
#define QALU(insn, x, y)                                 \
  [](Emitter& e, const Draw& d, Symbol*, Route route) {  \
    const Operand args[] = {Operand(x), Operand(y)};     \
    if (route == Route::DIRECT) {                        \
      e.emit(GPI::insn, std::span<const Operand>(args)); \
    } else {                                             \
      e.emit(GPI::insn, args[0], args[1]);               \
    }                                                    \
  }
#define QSSE(insn, x, y)                                 \
  [](Emitter& e, const Draw& d, Symbol*, Route route) {  \
    const Operand args[] = {Operand(x), Operand(y)};     \
    if (route == Route::DIRECT) {                        \
      e.emit(SSI::insn, std::span<const Operand>(args)); \
    } else {                                             \
      e.emit(SSI::insn, args[0], args[1]);               \
    }                                                    \
  }
#define QALU_SHAPES(insn, name)                                   \
  {name " reg, imm", QALU(insn, d.reg1, Number(d.imm)), none},    \
      {name " mem, imm", QALU(insn, d.mem, Number(d.imm)), none}, \
      {name " reg, reg", QALU(insn, d.reg1, d.reg2), none},       \
      {name " mem, reg", QALU(insn, d.mem, d.reg1), none}, {      \
    name " reg, mem", QALU(insn, d.reg1, d.mem), registerAsMemory \
  }

const std::vector<Call>& arithmetic() {
  static const std::vector<Call> all = {
      QALU_SHAPES(ADD, "add"),
      QALU_SHAPES(OR, "or"),
      QALU_SHAPES(ADC, "adc"),
      QALU_SHAPES(SBB, "sbb"),
      QALU_SHAPES(AND, "and"),
      QALU_SHAPES(SUB, "sub"),
      QALU_SHAPES(XOR, "xor"),
      QALU_SHAPES(CMP, "cmp"),
      // Moves of numbers: 32-bit immediates and any number (64-bit values and
      // numbers with fixups among them) into registers and memory.
      {"mov reg, imm", QALU(MOV, d.reg1, Number(d.imm)), none},
      {"mov reg, number", QALU(MOV, d.reg1, d.number), none},
      {"mov mem, imm", QALU(MOV, d.mem, Number(d.imm)), none},
      {"mov mem, number", QALU(MOV, d.mem, d.number), none},
      // Scalar loads and stores of doubles and floats.
      {"movsd reg, mem", QSSE(MOVSD, d.reg1, d.mem), ssePrefix},
      {"movsd mem, reg", QSSE(MOVSD, d.mem, d.reg1), ssePrefix},
      {"movss reg, mem", QSSE(MOVSS, d.reg1, d.mem), ssePrefix},
      {"movss mem, reg", QSSE(MOVSS, d.mem, d.reg1), ssePrefix},
  };
  return all;
}

#undef QALU_SHAPES
#undef QSSE
#undef QALU

// Every call of the sweep: the typed calls, then the arithmetic.
const std::vector<Call>& everyCall() {
  static const std::vector<Call> all = [] {
    std::vector<Call> v = calls();
    const std::vector<Call>& more = arithmetic();
    v.insert(v.end(), more.begin(), more.end());
    return v;
  }();
  return all;
}

struct SweepResult {
  BatchResult batch;
  size_t encoded = 0;
  int refused = 0;
  std::vector<int> encodedPerCall;
};

SweepResult sweep(bool amd64, uint32_t seed, int rounds) {
  NamedSymbol sym("ext_sym");
  OperandPools pools(amd64, &sym);
  const Feature::Set features = amd64 ? features64() : features32();
  std::vector<Register> registers;
  for (const Operand& o : pools.registers()) registers.push_back(o.reg());
  std::vector<GPR> gprs;
  for (GPR g : GPR::values()) {
    if (amd64 || g.code() < 8) gprs.push_back(g);
  }
  // Registers as memory operands too: the direct forms take both.
  std::vector<AddrMode> mems;
  for (const Operand& o : pools.memories()) mems.push_back(o.addrMode());
  for (Register r : registers) mems.push_back(r.toAddrMode());
  std::vector<int32_t> imms;
  std::vector<Number> numbers;
  for (const Operand& o : pools.immediates()) {
    numbers.push_back(o.number());
    if (o.number().isPlain() && o.number().longValue() >= INT32_MIN &&
        o.number().longValue() <= INT32_MAX) {
      imms.push_back(static_cast<int32_t>(o.number().longValue()));
    }
  }
  auto pick = [](auto& v, std::mt19937& rng) { return v[rng() % v.size()]; };

  std::mt19937 rng(seed);
  DifferentialBatch batch(amd64, false, 16);
  SweepResult result;
  result.encodedPerCall.assign(everyCall().size(), 0);
  for (int round = 0; round < rounds; ++round) {
    size_t which = rng() % everyCall().size();
    const Call& call = everyCall()[which];
    Draw d;
    d.reg1 = pick(registers, rng);
    // Half the partners share the first register's width, so that most
    // pairs are valid.
    const bool general = !d.reg1.isXMM() && !d.reg1.isHigh();
    d.reg2 = rng() % 2 == 0 || !general
                 ? pick(registers, rng)
                 : Register::Helpers::getByWidth(d.reg1.width(), pick(gprs, rng));
    if (!amd64 && d.reg2.code() >= 4 && d.reg2.family() == Register::Family::REG8) {
      d.reg2 = d.reg1;
    }
    d.gpr = pick(gprs, rng);
    d.mem = pick(mems, rng);
    d.imm = pick(imms, rng);
    d.number = pick(numbers, rng);
    d.cc = CC::values()[rng() % CC::values().size()];
    std::string description = std::string(call.name) + " " + std::string(d.reg1.name()) + " " +
                              std::string(d.reg2.name()) + " " + d.mem.toString() + " " +
                              std::to_string(d.imm) + " " + Immediate::toString(d.number);

    ByteEmitter direct(features);
    direct.setUp();
    std::string directError;
    try {
      call.run(direct, d, &sym, Route::DIRECT);
    } catch (const AsmError& x) {
      directError = x.what();
    }
    ByteEmitter table(features);
    table.setUp();
    std::string tableError;
    try {
      call.run(table, d, &sym, Route::TABLE);
    } catch (const AsmError& x) {
      tableError = x.what();
    }
    if (!directError.empty()) {
      ++result.refused;
      EXPECT_NE(tableError, "") << description << ": only the direct form refuses: " << directError;
      continue;
    }
    EXPECT_EQ(tableError, "") << description << ": only the table form refuses";
    // Written without the tables, the bytes are the tables' own, but for the
    // named alternate forms.
    const Divergence divergence = call.divergence(d, amd64);
    if (divergence == Divergence::NONE || divergence == Divergence::SSE_PREFIX_BEFORE_SEGMENT) {
      EXPECT_EQ(hex(direct.getSegment()->bytes()), hex(table.getSegment()->bytes())) << description;
    }
    TextEmitter text(features);
    text.setUp();
    call.run(text, d, &sym, Route::DIRECT);
    Program p = capture(description, *direct.getSegment(), text.getText(), amd64);
    p.divergence = divergence;
    batch.add(std::move(p));
    ++result.encodedPerCall[which];
  }
  result.encoded = batch.size();
  result.batch = batch.check();
  std::printf("%s direct sweep: %zu encoded, %d refused; %d equal, %d judged by disassembly\n",
              amd64 ? "x86-64" : "x86", result.encoded, result.refused, result.batch.equal,
              result.batch.judgedByDisassembly);
  return result;
}

// The moves of numbers at the edges of the immediate forms, as 32-bit and as
// 64-bit numbers, into every 64-bit and 32-bit register and into 32- and
// 64-bit memory: the direct bytes are the tables' own, and both refuse alike.
TEST(DirectSweep, MovesOfNumbersAtTheImmediateEdgesMatchTheTables) {
  const int64_t edges[] = {0,         1,         -1,         127,        -128,
                           INT32_MAX, INT32_MIN, 0x80000000, 0xFFFFFFFF, int64_t{INT32_MIN} - 1,
                           INT64_MAX, INT64_MIN};
  std::vector<Operand> targets;
  for (GPR g : GPR::values()) {
    targets.emplace_back(g);
    targets.emplace_back(Register32::byOrdinal(g.ordinal()));
  }
  targets.emplace_back(M::M(Width::DWORD, GPR::RBP, -8));
  targets.emplace_back(M::M(Width::QWORD, GPR::R12, 0x1000));
  int written = 0;
  for (const Operand& target : targets) {
    for (int64_t v : edges) {
      std::vector<Number> numbers = {Number(v)};
      if (v >= INT32_MIN && v <= INT32_MAX) numbers.emplace_back(static_cast<int32_t>(v));
      for (const Number& n : numbers) {
        const Operand args[] = {target, Operand(n)};
        auto run = [&](bool direct) {
          ByteEmitter e(features64());
          e.setUp();
          try {
            if (direct) {
              e.emit(GPI::MOV, std::span<const Operand>(args));
            } else {
              e.emit(GPI::MOV, args[0], args[1]);
            }
          } catch (const AsmError& x) {
            return std::string("refused: ") + x.what();
          }
          return hex(e.getSegment()->bytes());
        };
        const std::string direct = run(true);
        EXPECT_EQ(direct, run(false)) << Immediate::toString(n) << " into " << target.toString();
        if (direct.rfind("refused", 0) != 0) ++written;
      }
    }
  }
  // Most of the pairs are encodable: the comparison is not between refusals.
  EXPECT_GT(written, 300);
}

TEST(DirectSweep, TypedCallsMatchGasOn64BitAnd32Bit) {
  struct Target {
    bool amd64;
    uint32_t seed;
  };
  for (Target t : {Target{true, 20261217}, Target{false, 20261218}}) {
    SweepResult r = sweep(t.amd64, t.seed, 30000);
    EXPECT_EQ(r.batch.failures, 0) << (t.amd64 ? "x86-64" : "x86");
    // Every call shape was encoded, not only refused.
    for (size_t i = 0; i < everyCall().size(); ++i) {
      EXPECT_GT(r.encodedPerCall[i], 10) << everyCall()[i].name << (t.amd64 ? " x86-64" : " x86");
    }
  }
}

}  // namespace
}  // namespace qkrn::assembler::testing
