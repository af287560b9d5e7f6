/*
 * Builds the AMD64 code emitters around a fake environment, lets a test emit code through them,
 * and yields that code as a text listing, as bytes or as the result of executing it in this
 * process. Env answers the components from the rig's options and hands out data and runtime-entry
 * targets, whose bodies finishData puts behind the code. A run appends an exit tail, generates an
 * entry, places everything in mapped memory and calls it. R12, R13 and R14 carry the exit address,
 * the frame and the exit code through the emitted code, which must preserve the first two.
 */
#include "tests/compiler/be_386/EmitterRig.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "assembler/Assembler.h"
#include "assembler/bytes/Fixup.h"
#include "assembler/text/TextEmitter.h"
#include "compiler/be_386/components/Amd64CallLowering.h"
#include "compiler/be_386/components/BytecodeCodeVisitor.h"
#include "compiler/fe_jbc/ContextFactory.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/OptionCatalogue.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "tests/assembler/support/AsmTesting.h"

namespace qjit::be386::testing {

using qkrn::assembler::Assembler;
using qkrn::assembler::Width;
using qkrn::assembler::bytes::ByteEmitter;
using qkrn::assembler::bytes::FixupKind;
using qkrn::assembler::bytes::Segment;
using qkrn::assembler::md::AddrMode;
using qkrn::assembler::md::GPR;
using qkrn::assembler::md::Number;
using qkrn::assembler::md::Register32;

// The test platform: options come from the catalogue's values, which the rig
// sets before the emitter reads them.
class OptionPlatform final : public u::TargetPlatform {
 public:
  OptionPlatform() { selectTarget(); }
  bool outputToMemory() override { return true; }
  fe::Name readIntOption(const u::IntOption&) override { return {}; }
  bool readBoolOption(const u::BoolOption& option) override { return option.value(); }
  bool objectModelReady() override { return true; }
  bool offFlag() override { return false; }
};

namespace {

// The value lands in the catalogue's option, not in the rig, so the constructor writes its options
// anew for each rig, before it builds any component.
void setOption(u::BoolOption::Ordinal ordinal, bool value) {
  u::BoolOption& o = u::BoolOption::of(ordinal);
  o.setValue(value);
  o.markRead();
}

void setEquation(u::IntOption::Ordinal ordinal, const char* value) {
  u::IntOption& o = u::IntOption::of(ordinal);
  o.setValue(std::string(value));
  o.markRead();
}

}  // namespace

// Reads the rig's members at each call instead of copying them, so a member must be filled before
// a component asks for it.
class Rig::Env final : public CodeGenEnvironment {
 public:
  explicit Env(Rig& rig) : rig_(rig) {}
  u::TargetPlatform& targetPlatform() const override { return platform_; }
  const CallTarget& runtimeData(int32_t number) const override {
    switch (number) {
      case kMultiCpuEnv:
        return rig_.multi_;
      case kFloatSignFlip:
        return rig_.flipF_;
      case kDoubleSignFlip:
        return rig_.flipD_;
      case kGcPointsTrapAddress:
        return rig_.trap_;
      default:
        throw std::out_of_range("runtime data " + std::to_string(number));
    }
  }
  // The recording lowering needs only the fixed answer of the first branch. With the real lowering
  // the test's own override wins, then the runtime table searched by entry name, and MANAGED
  // serves a name that the table lacks.
  CallingConvention runtimeEntryConvention(RuntimeEntry entry) const override {
    if (!rig_.options_.realCallLowering) {
      return entry == RuntimeEntry::VR_SaveContextToEE ? CC::VMCALL : CC::MANAGED;
    }
    auto named = rig_.options_.conventions.find(entry);
    if (named != rig_.options_.conventions.end()) return named->second;
    for (int32_t n = 1; n <= rts::RTSProcTable::LAST; ++n) {
      const rts::RTSProcDesc& d = rts::RTSProcTable::entries(n);
      if (d.name != nameOf(entry)) continue;
      // Indexed by the table's numeric convention, so the order matters: 0 is STDCALL, 3 is
      // RTCALL, 6 is UNMANAGED.
      static constexpr CC kByCode[] = {CC::STDCALL, CC::C,       CC::MANAGED,  CC::RTCALL,
                                       CC::VMCALL,  CC::GCAWARE, CC::UNMANAGED};
      return kByCode[d.convention];
    }
    return CC::MANAGED;
  }
  bool fatalErrorReports() const override { return rig_.options_.fatalErrorReports; }
  // Every primitive array class is the rig's slot.
  const CallTarget& primitiveArrayClass(TypeKind) const override { return rig_.slot_; }
  const CallTarget& runtimeEntryTarget(RuntimeEntry entry) const override {
    auto& target = rig_.entryTargets_[entry];
    if (!target) {
      std::string name = "rt_" + std::string(nameOf(entry));
      target = std::make_unique<Target>(rig_.code_->newLabel(name.c_str()), CallTargetKind::DIRECT,
                                        name);
      // Noted on first use only, so finishData emits one body for each requested entry. A target
      // first requested after finishData would keep an unbound label.
      rig_.entriesUsed_.push_back(entry);
    }
    return *target;
  }
  int32_t builtInFieldOffset(int32_t field) const override { return 0x40 + 8 * field; }

 private:
  Rig& rig_;
  mutable OptionPlatform platform_;
};

// Records the call as text and ends the run instead of calling anything: the jump through r12
// reaches the exit code in Rig::run, which stores r14.
void RecordingLowering::callRuntime(RuntimeEntry entry,
                                    std::span<const RuntimeCallOperand> operands) {
  std::string text(nameOf(entry));
  text += "(";
  for (size_t i = 0; i < operands.size(); ++i) {
    if (i != 0) text += ", ";
    text += operands[i].toString();
  }
  calls.push_back(text + ")");
  // Exit code 0 is kept for code that reaches its normal end, so the ordinal is shifted by one and
  // entry 0 exits with 1. The 32-bit move also clears the upper half of r14.
  asm_->mov(Register32::R14D, Number(static_cast<int32_t>(entry) + 1));
  asm_->jmp(GPR::R12);
}

void RecordingLowering::emitFatalError(std::string_view text) {
  calls.push_back("fatal: " + std::string(text));
  asm_->mov(Register32::R14D, Number(999));
  asm_->jmp(GPR::R12);
}

std::string hexBytes(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t x : bytes) {
    std::snprintf(buf, sizeof buf, "%02x ", x);
    s += buf;
  }
  return s;
}

qkrn::assembler::testing::Gas& gasAmd64() {
  static qkrn::assembler::testing::Gas g(true);
  return g;
}

// The targets start without labels because labels come from code_, which does not exist yet; the
// end of the constructor fills them in.
Rig::Rig(RigOptions options)
    : multi_(nullptr, CallTargetKind::DIRECT, "Q2J_multiCPUenv"),
      flipF_(nullptr, CallTargetKind::DIRECT, "VR_FLOAT_SIGN_FLIP"),
      flipD_(nullptr, CallTargetKind::DIRECT, "VR_DOUBLE_SIGN_FLIP"),
      trap_(nullptr, CallTargetKind::DIRECT, "VR_gcPointsTrapAddress"),
      slot_(nullptr, CallTargetKind::DIRECT, "slot") {
  auto features = fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64);
  if (options.text) {
    emitter_ = std::make_unique<qkrn::assembler::text::TextEmitter>(features);
  } else {
    auto bytes = std::make_unique<ByteEmitter>(features);
    // A plain alias of the emitter that emitter_ owns. It stays null in a text rig, which is how
    // bytes() and run() recognise one.
    bytes_ = bytes.get();
    emitter_ = std::move(bytes);
  }
  setEquation(u::IntOption::target_platform_os, "LINUX");
  setEquation(u::IntOption::target_platform_cpu, "AMD64");
  setOption(u::BoolOption::BaadFoodFiller, options.baadFood);
  setOption(u::BoolOption::GenerateEnrichmentChecks, options.enrichment);
  method_.convention = options.convention;
  method_.noPoll_ = options.noPoll;
  method_.dialect = options.dialect;
  env_ = std::make_unique<Env>(*this);
  context_ = std::make_unique<fe_jbc::ClassContext>(*env_, *emitter_);

  auto code = std::make_unique<Amd64CodeEmitter>(*env_, emitter_.get());
  code_ = code.get();
  auto frame = std::make_unique<Amd64EpilogueEmitter>(
      *env_, u::Architecture::AMD64, u::TargetOS::LINUX, 5120, VarArgNumbers{24, 0, 4, 8, 16});
  frame_ = frame.get();
  // Env reads this member, not the parameter, so it has to be filled before a component asks for
  // conventions or fatal-error reports.
  options_ = options;
  std::unique_ptr<CallLowering> lowering;
  if (options.realCallLowering) {
    lowering = std::make_unique<Amd64CallLowering>(*env_);
  } else {
    auto recording = std::make_unique<RecordingLowering>(*env_, u::Architecture::AMD64);
    lowering_ = recording.get();
    lowering_->setAssembler(code_);
    lowering = std::move(recording);
  }
  callLowering_ = lowering.get();
  auto op = std::make_unique<Amd64OperationEmitter>(*env_);
  op_ = op.get();
  context_->registerComponent<CodeEmitter>("CodeEmitter", std::move(code));
  context_->registerComponent<EpilogueEmitter>("EpilogueEmitter", std::move(frame));
  context_->registerComponent<ThreadRegisterProvider>(
      "ThreadRegisterProvider",
      std::make_unique<Amd64ThreadRegisterProvider>(*env_, u::Architecture::AMD64));
  context_->registerComponent<CallLowering>("CallLowering", std::move(lowering));
  context_->registerComponent<OperationEmitter>("OperationEmitter", std::move(op));
  auto checks = std::make_unique<Amd64RuntimeCheckEmitter>(*env_);
  checks_ = checks.get();
  context_->registerComponent<RuntimeCheckEmitter>("RuntimeCheckEmitter", std::move(checks));
  auto meta = std::make_unique<Amd64MetaAccessEmitter>(*env_);
  meta_ = meta.get();
  context_->registerComponent<MetaAccessEmitter>("MetaAccessEmitter", std::move(meta));
  context_->registerComponent<BytecodeCodeVisitor>(
      "BytecodeCodeVisitor", std::make_unique<BytecodeCodeVisitor>(*env_, u::Architecture::AMD64));
  context_->initComponents();

  record_ = std::make_unique<MethodCompilationRecord>(method_);
  context_->beginMethod(*record_);
  record_->setLabels(std::make_unique<u::BytecodeLabels>(emitter_.get(), 64));
  // Local i lies at 8 * i, local 3 at 24, matching the array of 64-bit slots whose address run()
  // loads into rbp.
  for (int32_t i = 0; i < method_.locals; ++i) frame_->setLocalOffset(i, 8 * i);

  const char* names[] = {"flipF", "flipD", "multi", "slot", "trap"};
  // finishData binds these labels by the same indexes, so the two orders must agree.
  for (int i = 0; i < 5; ++i) dataLabels_[i] = code_->newLabel(names[i]);
  flipF_.set(dataLabels_[0], CallTargetKind::DIRECT);
  flipD_.set(dataLabels_[1], CallTargetKind::DIRECT);
  multi_.set(dataLabels_[2], CallTargetKind::DIRECT);
  slot_.set(dataLabels_[3], CallTargetKind::DIRECT);
  trap_.set(dataLabels_[4], CallTargetKind::DIRECT);
}

Rig::~Rig() = default;

// Closes the code, once per rig: a second pass would bind the same labels again. Code emitted
// afterwards would land behind the data.
void Rig::finishData() {
  if (finished_) return;
  finished_ = true;
  codeLength_ = code_->getCurrentPosition();
  // The sign masks are 16-byte operands, and legacy SSE instructions fault on such memory operands
  // when they are not aligned.
  code_->align(Width::OWORD);
  code_->bind(dataLabels_[0]);
  // XORed onto a register, this mask changes only bit 31 of the lowest float: 0x3F800000 (1.0f)
  // becomes 0xBF800000 (-1.0f).
  code_->dd(static_cast<int32_t>(0x80000000u));
  code_->dd(0);
  code_->dq(0);
  code_->bind(dataLabels_[1]);
  code_->dq(static_cast<int64_t>(0x8000000000000000ULL));
  code_->dq(0);
  // These words share the code segment, which run() makes read-only and executable, so emitted
  // code can load them but not store to them.
  code_->bind(dataLabels_[2]);
  code_->dq(1);
  code_->bind(dataLabels_[3]);
  code_->dq(0);
  code_->dq(0);
  code_->bind(dataLabels_[4]);
  code_->dq(0);
  for (RuntimeEntry entry : entriesUsed_) {
    code_->bind(static_cast<qkrn::assembler::Label*>(entryTargets_[entry]->asmSymbol()));
    if (options_.entryBody) {
      options_.entryBody(entry, *code_);
    } else {
      code_->ret(0);
    }
  }
}

// The assembler-source counterpart of the data that finishData emits, in the same order and sizes.
// The runtime-entry bodies are not part of it.
std::string Rig::dataText() {
  return ".balign 16, 0x90\n"
         "flipF: .long 0x80000000\n.long 0\n.quad 0\n"
         "flipD: .quad 0x8000000000000000\n.quad 0\n"
         "multi: .quad 1\n"
         "slot: .quad 0\n.quad 0\n"
         "trap: .quad 0\n";
}

std::vector<std::string> Rig::listing() {
  finishData();
  auto* text = dynamic_cast<qkrn::assembler::text::TextEmitter*>(emitter_.get());
  if (text == nullptr) throw std::logic_error("not a text rig");
  return text->getText();
}

std::vector<uint8_t> Rig::bytes() {
  finishData();
  if (bytes_ == nullptr) throw std::logic_error("not a machine-code rig");
  Segment* s = bytes_->getSegment();
  s->resolveFixups(false);
  auto b = s->bytes();
  return {b.begin(), b.end()};
}

namespace {

// Readable page whose address the fake thread record's trap words hold.
alignas(4096) uint64_t gTrapPage[512];

// One RWX-free placement: code written while the area is writable, then its
// code pages made executable; the method's data tables lie on the pages
// after them and stay writable (a link cache is written by its entries).
class CodeArea {
 public:
  static constexpr size_t kSize = 1 << 16;
  CodeArea() {
    base_ = static_cast<uint8_t*>(
        mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base_ == MAP_FAILED) throw std::runtime_error("mmap");
  }
  ~CodeArea() { munmap(base_, kSize); }
  uint8_t* base() const { return base_; }
  // Protection changes whole pages, so codeBytes has to end on a page boundary; otherwise data on
  // the last page would lose write access too.
  void seal(size_t codeBytes) {
    if (mprotect(base_, codeBytes, PROT_READ | PROT_EXEC) != 0)
      throw std::runtime_error("mprotect");
  }

 private:
  uint8_t* base_;
};

// Applies the fixups that resolving left: absolute addresses and
// displacements to symbols placed at `addressOf`.
template <class AddressOf>
void place(Segment& s, uint8_t* at, AddressOf addressOf) {
  std::memcpy(at, s.bytes().data(), s.bytes().size());
  for (auto* f : s.getFixups()) {
    uint8_t* field = at + f->sourceOffset();
    auto target = reinterpret_cast<int64_t>(addressOf(f->target()));
    if (f->kind() == FixupKind::ADDR64) {
      int64_t v = f->getAddend() + target;
      std::memcpy(field, &v, 8);
    } else if (f->kind() == FixupKind::OFFS32 || f->kind() == FixupKind::CODE_OFFS32) {
      // The field holds a distance from its own address, with the addend correcting for the end of
      // the instruction. Target 0x1100, field 0x1000 and addend -4 give 0xFC. All targets lie in
      // one 64 KiB area, so 32 bits suffice.
      auto v = static_cast<int32_t>(f->getAddend() + target - reinterpret_cast<int64_t>(field));
      std::memcpy(field, &v, 4);
    } else {
      throw std::runtime_error("unexpected fixup kind");
    }
  }
}

}  // namespace

// gTrapPage is page-aligned and exactly 4096 bytes long, so the change affects no other variable.
void Rig::setTrapPageProtected(bool isProtected) {
  if (mprotect(gTrapPage, sizeof gTrapPage, isProtected ? PROT_NONE : PROT_READ | PROT_WRITE) !=
      0) {
    throw std::runtime_error("mprotect");
  }
}

const void* Rig::trapPage() {
  return gTrapPage;
}

// Has to come before listing() or bytes() and at most once per rig, because the tail must be
// emitted before finishData closes the code. The inputs are pushed in order, so in[0] lies deepest
// and the last one on top.
RunResult Rig::run(const std::vector<uint64_t>& in, int32_t outCount,
                   std::vector<uint64_t> locals) {
  CodeEmitter& a = *code_;
  // The tail: pop the outputs, record the leftover depth, leave through r12.
  a.mov(GPR::RCX, AddrMode::M(Width::QWORD, GPR::R13));
  // The top of the stack goes to out[0], so code that pushes 1 and then 2 returns 2, 1.
  for (int32_t j = 0; j < outCount; ++j) a.pop(AddrMode::M(Width::QWORD, GPR::RCX, 8 * j));
  a.mov(GPR::RAX, GPR::R13);
  // r13 holds rsp as it was before the inputs were pushed, and the stack grows down. The
  // difference is 0 for balanced code and 8 for one value left over.
  a.sub(GPR::RAX, GPR::RSP);
  a.mov(AddrMode::M(Width::QWORD, GPR::RCX, 8 * outCount), GPR::RAX);
  a.jmp(GPR::R12);
  finishData();

  qkrn::assembler::testing::NamedSymbol codeSymbol("code");
  if (bytes_ == nullptr) throw std::logic_error("not a machine-code rig");
  Segment* code = bytes_->getSegment();
  code->bind(&codeSymbol);
  code->resolveFixups(false);

  // The entry: save the callee-saved registers, set up r12 (exit), r13
  // (frame), r15 (thread record) and rbp (locals), push the inputs and jump
  // to the code.
  ByteEmitter entryEmitter(fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64));
  entryEmitter.setUp();
  Assembler e(&entryEmitter);
  // These six pushes, the one of rsi and the return address make 64 bytes, so rsp is 16-byte
  // aligned before the inputs go on.
  for (GPR r : {GPR::RBX, GPR::RBP, GPR::R12, GPR::R13, GPR::R14, GPR::R15}) e.push(r);
  // Pushed last so that r13 points at the saved output pointer; the tail and the exit reload it
  // from there, since emitted code may overwrite rsi.
  e.push(GPR::RSI);
  e.mov(GPR::R13, GPR::RSP);
  e.mov(GPR::R15, GPR::RDX);
  e.mov(GPR::RBP, GPR::RCX);
  e.xor_(Register32::R14D, Register32::R14D);
  auto* exit = e.newLabel();
  e.lea(GPR::R12, AddrMode::M(exit));
  for (size_t i = 0; i < in.size(); ++i) {
    e.push(AddrMode::M(Width::QWORD, GPR::RDI, static_cast<int32_t>(8 * i)));
  }
  e.jmp(GPR::R8);
  e.bind(exit);
  e.mov(GPR::RCX, AddrMode::M(Width::QWORD, GPR::R13));
  // Every way out passes here, so the exit code has its own slot after the outputs and the
  // leftover depth: out[3] when outCount is 2.
  e.mov(AddrMode::M(Width::QWORD, GPR::RCX, 8 * (outCount + 1)), GPR::R14);
  // Drops whatever the code left on the stack, so that the pops below find the saved registers
  // even after a jump out of the middle.
  e.mov(GPR::RSP, GPR::R13);
  e.pop(GPR::RSI);
  for (GPR r : {GPR::R15, GPR::R14, GPR::R13, GPR::R12, GPR::RBP, GPR::RBX}) e.pop(r);
  e.ret(0);
  Segment* entry = entryEmitter.getSegment();
  entry->resolveFixups(true);
  CodeArea area;
  uint8_t* codeAt = area.base();
  size_t next = (static_cast<size_t>(code->length()) + 15) & ~size_t{15};
  uint8_t* entryAt = area.base() + next;
  std::memcpy(entryAt, entry->bytes().data(), entry->bytes().size());
  // Rounds up to the next page, because the data tables must stay writable. Code of 100 bytes puts
  // the entry at 112; an entry of 200 bytes then ends at 312 and the tables start at 4096.
  next = (next + static_cast<size_t>(entry->bytes().size()) + 4095) & ~size_t{4095};
  const size_t codeBytes = next;
  std::vector<std::pair<Symbol*, uint8_t*>> addresses{{&codeSymbol, codeAt}};
  for (const auto& t : record_->dataTables()) {
    t->segment->resolveFixups(false);
    addresses.emplace_back(t->symbol.get(), area.base() + next);
    next += (static_cast<size_t>(t->segment->length()) + 15) & ~size_t{15};
  }
  auto addressOf = [&](Symbol* s) -> uint8_t* {
    for (auto& [sym, at] : addresses) {
      if (sym == s) return at;
    }
    throw std::runtime_error("no address for " + s->toString());
  };
  // Placing waits until every address is known, since code and tables may refer to one another,
  // and comes before seal() takes away write access.
  place(*code, codeAt, addressOf);
  for (const auto& t : record_->dataTables())
    place(*t->segment, addressOf(t->symbol.get()), addressOf);

  area.seal(codeBytes);

  std::vector<uint8_t> thread(4096, 0);
  uint64_t* trap = gTrapPage;
  std::memcpy(thread.data() + EXECENV_gcPointTrapAddress, &trap, 8);
  std::memcpy(thread.data() + EXECENV_gcPointTrapAddressFast, &trap, 8);
  std::vector<uint64_t> out(static_cast<size_t>(outCount) + 2, 0xdeadbeefdeadbeefULL);
  // Short input is padded with zeros so that every local of the method has a slot.
  if (locals.size() < static_cast<size_t>(method_.locals))
    locals.resize(static_cast<size_t>(method_.locals));
  using Fn = void (*)(const uint64_t*, uint64_t*, void*, uint64_t*, void*);
  auto fn = reinterpret_cast<Fn>(entryAt);
  // The arguments arrive in rdi, rsi, rdx, rcx and r8, the order on which the generated entry
  // relies.
  fn(in.data(), out.data(), thread.data(), locals.data(), codeAt);

  RunResult r;
  r.locals = locals;
  r.exitCode = out[static_cast<size_t>(outCount) + 1];
  // Only a normal end runs the tail. After any other exit the outputs and the depth still hold the
  // fill pattern, so they are not reported.
  if (r.exitCode == 0) {
    r.out.assign(out.begin(), out.begin() + outCount);
    r.leftoverBytes = static_cast<int64_t>(out[static_cast<size_t>(outCount)]);
  }
  return r;
}

}  // namespace qjit::be386::testing
