#include "compiler/be_386/components/FrameLayout.h"

#include <span>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/RegisterRoles.h"
#include "compiler/be_386/components/ScratchScope.h"

namespace qjit::be386 {

using qkrn::assembler::Symbol;
using qkrn::assembler::Width;
using qkrn::assembler::md::Register32;

namespace {

using GPR = qkrn::assembler::md::GPR;

constexpr int32_t kPage = 4096;
constexpr int32_t kCallListRecordBytes = 24;

// The registers of the frame's code besides the frame and stack registers,
// by what they hold. The prologue and the epilogue acquire them from a
// scratch scope.
//
// The aligned top of the stack-allocation area, stored in its first word.
constexpr GPR kAlignedArea = GPR::RAX;
// The scratch registers of the managed prologue's and epilogue's steps;
// the epilogue's keeps clear of the result register.
constexpr GPR kPrologueStepScratch1 = GPR::RAX;
constexpr GPR kPrologueStepScratch2 = regs::kInstructionScratch;
constexpr GPR kEpilogueStepScratch = GPR::RCX;
static_assert(kEpilogueStepScratch != regs::kResult);
// A block of the stack-allocation area: its address, pushed as the
// result, and the pointer and zero word of its fill.
constexpr GPR kBlock = GPR::RAX;
constexpr GPR kFillPointer = regs::kInstructionScratch;
constexpr GPR kFillZero = GPR::RCX;
// A Unix variadic method's register save area: the caller passes in al an
// upper bound of the vector registers it used; the save run is entered
// through a computed address, and its stores are addressed from a base
// register, which then carries the save areas' addresses into the
// va_list block.
constexpr GPR kVectorCount = GPR::RAX;
constexpr GPR kSaveRunEntry = GPR::RDX;
constexpr GPR kSaveAreaBase = GPR::RAX;
static_assert(kSaveAreaBase == kVectorCount, "the base is made from the count");

}  // namespace

void EpilogueEmitter::setMethodInfo(MethodCompilationRecord& record) {
  CodeGenComponent::setMethodInfo(record);
  // The descriptor's numbers size the tables and the probe: refuse values no
  // method can have before allocating or dividing by them.
  const CodeGenMethod& m = method();
  u::Assert::checkBare(m.localCount() >= 0 && m.localCount() <= 0xFFFF);
  u::Assert::checkBare(m.maxStack() >= 0 && m.maxStack() <= 0xFFFF);
  u::Assert::checkBare(m.stackAllocationSize() >= 0 && m.stackAllocationAlignment() > 0);
  localOffsets_.assign(static_cast<size_t>(method().localCount()), 0);
  frameSlot_.reset();
  epilogLabel_ = assembler().newLabel("LaEpilog");
  rethrowLabel_ = assembler().newLabel("LaEpilogForRethrow");
  stackBase_ = -1;
  savedAreaOffset_ = -1;
  receiverSlot_ = -1;
  extraSlot_ = kUnset;
  callListRecordOffset_ = -1;
  setFrameShapeKey();
}

CodeEmitter& EpilogueEmitter::assembler() const {
  u::Assert::checkBare(codeEmitter() != nullptr);
  return *codeEmitter();
}

int32_t EpilogueEmitter::localOffset(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= localOffsets_.size()) {
    u::Traps::indexOutOfBounds(i, static_cast<int64_t>(localOffsets_.size()));
  }
  return localOffsets_[static_cast<size_t>(i)];
}

void EpilogueEmitter::setLocalOffset(int32_t i, int32_t offset) {
  localOffset(i);
  localOffsets_[static_cast<size_t>(i)] = offset;
}

AddrMode EpilogueEmitter::localOperand(int32_t i) const {
  return AddrMode::M(Width::QWORD, regs::kFrame, localOffset(i));
}

AddrMode EpilogueEmitter::localOperand(int32_t i, Width width) const {
  return AddrMode::M(width, regs::kFrame, localOffset(i));
}

AddrMode EpilogueEmitter::receiverSlotOperand() const {
  u::Assert::checkBare(receiverSlot_ != -1);
  return AddrMode::M(Width::QWORD, regs::kFrame, receiverSlot_);
}

AddrMode EpilogueEmitter::extraSlotOperand() const {
  u::Assert::checkBare(extraSlot_ != kUnset);
  return AddrMode::M(Width::QWORD, regs::kFrame, extraSlot_);
}

int32_t EpilogueEmitter::callListRecordOffset() const {
  u::Assert::checkBare(callListRecordOffset_ != -1);
  return callListRecordOffset_;
}

void EpilogueEmitter::resetStackPointer() {
  assembler().lea(regs::kStack, AddrMode::M(regs::kFrame, stackBase_));
}

void EpilogueEmitter::setFrameShapeKey() {
  const CodeGenMethod& m = method();
  ByteTemplates::Key& key = frameShape_;
  key.clear();
  key.add(static_cast<int32_t>(m.callingConvention()));
  auto gprs = savedGprs();
  key.add(static_cast<int32_t>(gprs.size()));
  for (GPR g : gprs) key.add(g.code());
  auto xmms = savedXmms();
  key.add(static_cast<int32_t>(xmms.size()));
  for (XMM x : xmms) key.add(x.code());
}

void EpilogueEmitter::prologue(bool hasBody, bool lockReceiver, bool callsManaged) {
  const CodeGenMethod& m = method();
  // The frame is laid out first; its code, which depends only on the
  // layout's numbers and the code symbol, is then written, or copied when a
  // method of the same shape wrote it before. A managed frame names its code.
  if (isManaged(m.callingConvention())) u::Assert::checkBare(m.codeSegmentSymbol() != nullptr);
  savedAreaOffset_ = frameHeaderEnd();
  int32_t current = savedAreaOffset_;
  if (lockReceiver) {
    receiverSlot_ = current - pointerSize();
    current = receiverSlot_;
  }
  int32_t low = current;
  if (hasBody) {
    low = layOutLocals(m.localCount(), current);
    if (callsManaged) {
      if (isManaged(m.callingConvention())) {
        throw u::InternalError("CallToManaged may be only in unmanaged code");
      }
      low -= kCallListRecordBytes;
      callListRecordOffset_ = low;
    }
    frameSlot_.emplace(this, low, m.stackAllocationSize(), m.stackAllocationAlignment(),
                       pointerSize());
    low -= frameSlot_->endOffset();
    u::Assert::checkBare(current >= low);
  }
  CodeEmitter& a = assembler();
  auto run = [&] {
    u::Assert::checkBare(emitFrameHeader() == savedAreaOffset_);
    if (lockReceiver) a.push(receiverOperand());
    if (!hasBody) return;
    if (current != low) a.sub(regs::kStack, current - low);
    storeIncomingArguments();
    if (!frameSlot_->wordAligned()) {
      ScratchScope scratch(a.scratchRegisters());
      const GPR aligned = scratch.acquire(kAlignedArea);
      a.lea(aligned, AddrMode::M(regs::kFrame, frameSlot_->offset()));
      a.and_(aligned, -frameSlot_->alignment());
      a.mov(AddrMode::M(Width::QWORD, regs::kFrame, frameSlot_->offset()), aligned);
    }
  };
  ByteTemplates::Key key = frameShape_;
  // The argument checks and filler words the code emitter adds.
  key.add((a.enrichmentChecks() ? 1 : 0) | (a.baadFoodFiller() ? 2 : 0));
  key.add(isManaged(m.callingConvention()) ? probeTotal() : 0);
  key.add(lockReceiver ? receiverOperand().code() : -1);
  key.add(hasBody ? current - low : -1);
  if (hasBody && !frameSlot_->wordAligned()) {
    key.add(frameSlot_->offset());
    key.add(frameSlot_->alignment());
  } else {
    key.add(0);
  }
  if (!hasBody || addIncomingArgumentsKey(key)) {
    Symbol* const symbols[] = {m.codeSegmentSymbol()};
    prologues_.emitWithSymbols(a, key, symbols, run);
  } else {
    run();
  }
  if (hasBody) current = low;
  if (isManaged(m.callingConvention())) {
    ScratchScope scratch(a.scratchRegisters());
    const GPR scratch1 = scratch.acquire(kPrologueStepScratch1);
    stackBase_ = emitManagedPrologueStep(current, scratch1, scratch.acquire(kPrologueStepScratch2));
  } else {
    stackBase_ = current;
  }
}

void EpilogueEmitter::epilogue(bool isNormal) {
  const CodeGenMethod& m = method();
  const bool loadsReceiver = isNormal && m.isConstructor();
  CodeEmitter& a = assembler();
  // The same bytes for every method of one frame shape.
  ByteTemplates::Key key = frameShape_;
  key.add(stackBase_);
  key.add(loadsReceiver ? localOffset(0) : kUnset);
  key.add(savedAreaOffset_);
  key.add(calleePoppedBytes());
  epilogues_.emitWithSymbols(a, key, {}, [&] {
    resetStackPointer();
    // A constructor answers its receiver.
    if (loadsReceiver) a.mov(regs::kResult, localOperand(0));
    if (isManaged(m.callingConvention())) {
      ScratchScope scratch(a.scratchRegisters());
      emitManagedEpilogueStep(scratch.acquire(kEpilogueStepScratch));
    }
    if (savedAreaOffset_ != 0) {
      a.lea(regs::kStack, AddrMode::M(regs::kFrame, savedAreaOffset_));
    } else {
      a.mov(regs::kStack, regs::kFrame);
    }
    restoreSavedRegisters();
    a.ret(calleePoppedBytes());
  });
}

int32_t EpilogueEmitter::probeTotal() const {
  const CodeGenMethod& m = method();
  int64_t total = int64_t{alignUp(m.stackAllocationSize(), m.stackAllocationAlignment())} +
                  16 * int64_t{static_cast<int32_t>(savedXmms().size())} +
                  int64_t{pointerSize()} * m.localCount() + int64_t{pointerSize()} * m.maxStack() +
                  kCallListRecordBytes + stackReserve_;
  // A frame beyond 2 GB cannot be addressed by the probe displacement.
  u::Assert::checkBare(total <= std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(total);
}

void EpilogueEmitter::stackProbe() {
  if (!isManaged(method().callingConvention())) return;
  CodeEmitter& a = assembler();
  int32_t total = probeTotal();
  // One read per page from the top down, then the frame's lowest word: every
  // page of the frame is touched, the last one too when the total is a whole
  // number of pages.
  for (int32_t off = kPage; off < total; off += kPage) {
    a.cmp(regs::kStack, AddrMode::M(regs::kStack, -off));
  }
  a.cmp(regs::kStack, AddrMode::M(regs::kStack, -total));
}

void EpilogueEmitter::allocateStackBlock(int32_t size) {
  u::Assert::checkBare(frameSlot_.has_value() && size >= 0);
  FrameSlot& slot = *frameSlot_;
  const int32_t aligned = alignUp(size, slot.alignment());
  const int32_t end = slot.used() + aligned;
  u::Assert::checkBare(end <= slot.size());
  CodeEmitter& a = assembler();
  ScratchScope scratch(a.scratchRegisters());
  const GPR block = scratch.acquire(kBlock);
  if (slot.wordAligned()) {
    a.lea(block, AddrMode::M(regs::kFrame, slot.offset() - end));
  } else {
    // The prologue left the aligned top of the area in its first word.
    a.mov(block, AddrMode::M(Width::QWORD, regs::kFrame, slot.offset()));
    a.sub(block, end);
  }
  const GPR pointer = scratch.acquire(kFillPointer);
  a.zeroFill(block, aligned, pointer, scratch.acquire(kFillZero));
  slot.setUsed(end);
  a.pushWordRegister(block);
}

Amd64EpilogueEmitter::Amd64EpilogueEmitter(const CodeGenEnvironment& environment,
                                           u::Architecture cpu, u::TargetOS os,
                                           int32_t stackReserve,
                                           std::optional<VarArgNumbers> varargs)
    : EpilogueEmitter(environment, cpu, stackReserve), os_(os) {
  if (u::TargetOSes::isUnix(os)) {
    u::Assert::checkBare(cpu == u::Architecture::AMD64);
    u::Assert::checkBare(varargs.has_value());
    varargs_ = varargs;
  }
}

void Amd64EpilogueEmitter::setMethodInfo(MethodCompilationRecord& record) {
  EpilogueEmitter::setMethodInfo(record);
  const CodeGenMethod& m = method();
  // The previous method's layout lends its buffers to this one's.
  ArgumentLayout::Storage storage;
  if (incomingLayout_.has_value()) storage = incomingLayout_->releaseStorage();
  incomingLayout_.reset();
  incomingLayout_.emplace(m, false, false, os_, nullptr, m.isVariadic(), std::move(storage));
  windowsVariadic_ = m.isVariadic() && u::TargetOSes::isWindows(os_);
  unixVariadic_ = m.isVariadic() && u::TargetOSes::isUnix(os_);
}

const ArgumentLayout& Amd64EpilogueEmitter::incomingLayout() const {
  u::Assert::checkBare(incomingLayout_.has_value());
  return *incomingLayout_;
}

std::span<const GPR> Amd64EpilogueEmitter::savedGprs(const CodeGenMethod& m) const {
  // A method that cannot change the others saves only what it may change.
  if (m.writesBaselineRegistersOnly()) return PlatformRuntimeTable::baselineSavedGprs();
  return PlatformRuntimeTable::forCallee(m, os_).savedGprs(&m);
}

std::span<const XMM> Amd64EpilogueEmitter::savedXmms(const CodeGenMethod& m) const {
  // A method that cannot change them leaves them as its caller had them.
  if (m.writesBaselineRegistersOnly()) return {};
  return PlatformRuntimeTable::forCallee(m, os_).savedXmms(&m);
}

int32_t Amd64EpilogueEmitter::extraSlotValue() const {
  u::ErrorUtil::shouldNotCallThisNoInfo();
}

namespace {

// The kinds of run the frame keeps as byte templates.
enum class FrameRun : int32_t { HEADER = 1, XMM_SAVES, RESTORES };

ByteTemplates::Key runKey(FrameRun run, std::span<const GPR> gprs, std::span<const XMM> xmms) {
  ByteTemplates::Key key;
  key.add(static_cast<int32_t>(run));
  key.add(static_cast<int32_t>(gprs.size()));
  for (GPR g : gprs) key.add(g.code());
  for (XMM x : xmms) key.add(x.code());
  return key;
}

}  // namespace

int32_t Amd64EpilogueEmitter::frameHeaderEnd() const {
  int32_t offset = 0;
  for (GPR g : savedGprs()) {
    if (g != regs::kFrame) offset -= pointerSize();
  }
  return offset - 16 * static_cast<int32_t>(savedXmms().size());
}

bool Amd64EpilogueEmitter::addIncomingArgumentsKey(ByteTemplates::Key& key) const {
  if (windowsVariadic() || unixVariadic()) return false;
  const ArgumentLayout& layout = incomingLayout();
  key.add(layout.argumentCount());
  int32_t n = 0;
  for (int32_t i = 0; i < layout.argumentCount(); ++i) {
    TypeKind k = layout.argumentKind(i);
    const ArgumentPlace& place = layout.place(i);
    key.add(static_cast<int32_t>(k));
    if (const auto* g = std::get_if<GprArgLocation>(&place)) {
      key.add(g->reg().code());
    } else if (const auto* x = std::get_if<XmmArgLocation>(&place)) {
      key.add(100 + x->reg().code());
    } else {
      key.add(-1);
    }
    key.add(localOffset(n));
    n += isWide(k) ? 2 : 1;
  }
  return true;
}

int32_t Amd64EpilogueEmitter::emitFrameHeader() {
  CodeEmitter& a = assembler();
  const CodeGenMethod& m = method();
  const bool managed = isManaged(m.callingConvention());
  Symbol* code = m.codeSegmentSymbol();
  if (managed) u::Assert::checkBare(code != nullptr);
  auto gprs = savedGprs();
  // The frame words and the register saves: the same run for every method
  // of a convention and register list but for the code symbol.
  ByteTemplates::Key key = runKey(FrameRun::HEADER, gprs, {});
  key.add(managed ? 1 : 0);
  Symbol* const symbols[] = {code};
  templates_.emitWithSymbols(a, key, symbols, [&] {
    a.push(regs::kFrame);
    if (managed) {
      a.lea(regs::kFrame, AddrMode::M(code));
      a.push(regs::kFrame);
    } else {
      a.push(0);
    }
    a.mov(regs::kFrame, regs::kStack);
    for (GPR g : gprs) {
      if (g != regs::kFrame) a.push(g);
    }
  });
  stackProbe();
  auto xmms = savedXmms();
  templates_.emit(a, runKey(FrameRun::XMM_SAVES, {}, xmms),
                  [&](Assembler& x) { CodeEmitter::saveXmms(x, xmms); });
  return frameHeaderEnd();
}

void Amd64EpilogueEmitter::restoreSavedRegisters() {
  auto gprs = savedGprs();
  auto xmms = savedXmms();
  templates_.emit(assembler(), runKey(FrameRun::RESTORES, gprs, xmms), [&](Assembler& a) {
    CodeEmitter::restoreXmms(a, xmms);
    for (size_t i = gprs.size(); i-- > 0;) {
      if (gprs[i] != regs::kFrame) a.pop(gprs[i]);
    }
    a.pop(regs::kFrame);  // the code-segment word
    a.pop(regs::kFrame);  // the caller's frame register
  });
}

int32_t Amd64EpilogueEmitter::layOutLocals(int32_t localCount, int32_t frameOffset) {
  const ArgumentLayout& layout = incomingLayout();
  int32_t cur = frameOffset;
  int32_t n = 0;
  for (int32_t i = 0; i < layout.argumentCount(); ++i) {
    const ArgLocation& loc = layout.location(i);
    u::Assert::checkBare(!loc.isVariadic());
    int32_t offset;
    if (loc.locationKind() == ArgLocationKind::ON_STACK) {
      offset = incomingArgumentBase() + std::get<StackArgLocation>(layout.place(i)).offset();
    } else if (layout.hasShadowArea()) {
      offset =
          incomingArgumentBase() +
          std::visit(
              [](const auto& l) -> int32_t {
                if constexpr (std::is_base_of_v<RegisterArgLocation, std::decay_t<decltype(l)>>) {
                  return l.homeOffset();
                } else {
                  u::Traps::caseTrap();
                }
              },
              layout.place(i));
    } else {
      cur -= 8;
      offset = cur;
    }
    setLocalOffset(n++, offset);
    if (isWide(layout.argumentKind(i))) {
      cur -= 8;
      setLocalOffset(n++, cur);
    }
  }
  if (windowsVariadic()) {
    const CodeGenMethod& m = method();
    u::Assert::checkBare(m.parameterCount() > 0 &&
                         m.parameterKind(m.parameterCount() - 1) == TypeKind::ARRAY);
    extraSlot_ = incomingArgumentBase() + 8 * layout.argumentCount();
  }
  if (unixVariadic()) {
    if ((cur - incomingArgumentBase()) % 16 != 0) cur -= 8;
    const PlatformRuntimeTable& t = layout.table();
    cur -= 16 * static_cast<int32_t>(t.argumentXmms.size()) +
           8 * static_cast<int32_t>(t.argumentGprs.size()) + varargs_->structSize;
    extraSlot_ = cur;
  }
  for (; n < localCount; ++n) {
    cur -= 8;
    setLocalOffset(n, cur);
  }
  return cur;
}

void Amd64EpilogueEmitter::checkArgument(int32_t i, TypeKind kind, const AddrMode& value) {
  CodeEmitter& a = assembler();
  const CodeGenMethod& m = method();
  if (const CodeGenClass* cls = m.parameterClass(incomingLayout().skippedParameters() + i)) {
    a.checkReference(value, *cls);
  } else if (kind == TypeKind::CLASS) {
    // Known only by its kind: the form of an interface value needs the
    // class, a class reference gets the enrichment check.
    a.checkReference(value);
  }
}

void Amd64EpilogueEmitter::storeIncomingArguments() {
  CodeEmitter& a = assembler();
  const ArgumentLayout& layout = incomingLayout();
  int32_t n = 0;
  for (int32_t i = 0; i < layout.argumentCount(); ++i) {
    TypeKind k = layout.argumentKind(i);
    const ArgumentPlace& place = layout.place(i);
    u::Assert::checkBare(!layout.location(i).isVariadic());
    AddrMode slot = AddrMode::M(Width::QWORD, regs::kFrame, localOffset(n));
    AddrMode upperHalf = AddrMode::M(Width::DWORD, regs::kFrame, localOffset(n) + 4);
    const bool fullWord = isReference(k) || isWide(k);
    if (const auto* g = std::get_if<GprArgLocation>(&place)) {
      // A 32-bit move clears the upper half of the register.
      if (!fullWord)
        a.mov(Register32::byOrdinal(g->reg().ordinal()), Register32::byOrdinal(g->reg().ordinal()));
      checkArgument(i, k, AddrMode::fromRegister(g->reg()));
      a.mov(slot, g->reg());
    } else if (const auto* x = std::get_if<XmmArgLocation>(&place)) {
      u::Assert::checkBare(isFloating(k));
      if (k == TypeKind::DOUBLE) {
        a.movsd(slot, x->reg());
      } else {
        a.movss(AddrMode::M(Width::DWORD, regs::kFrame, localOffset(n)), x->reg());
        a.mov(upperHalf, 0);
      }
    } else {
      if (!fullWord) a.mov(upperHalf, 0);
      checkArgument(i, k, slot);
    }
    if (isWide(k)) a.fillUnused(localOperand(n + 1));
    n += isWide(k) ? 2 : 1;
  }
  if (windowsVariadic()) {
    u::Assert::checkBare(layout.hasShadowArea());
    const auto& gprs = layout.table().argumentGprs;
    for (auto i = static_cast<size_t>(layout.argumentCount()); i < gprs.size(); ++i) {
      a.mov(AddrMode::M(Width::QWORD, regs::kFrame,
                        incomingArgumentBase() + 8 * static_cast<int32_t>(i)),
            gprs[i]);
    }
  }
  if (unixVariadic()) storeUnixVariadicRegisters();
}

void Amd64EpilogueEmitter::storeUnixVariadicRegisters() {
  CodeEmitter& a = assembler();
  const ArgumentLayout& layout = incomingLayout();
  const PlatformRuntimeTable& t = layout.table();
  int32_t gN = 0, xN = 0, sN = 0;
  for (int32_t i = 0; i < layout.argumentCount(); ++i) {
    switch (layout.location(i).locationKind()) {
      case ArgLocationKind::IN_GPR:
        ++gN;
        break;
      case ArgLocationKind::IN_XMM:
        ++xN;
        break;
      case ArgLocationKind::ON_STACK:
        ++sN;
        break;
    }
  }
  const auto G = static_cast<int32_t>(t.argumentGprs.size());
  const auto X = static_cast<int32_t>(t.argumentXmms.size());
  const int32_t B = extraSlot_;
  const int32_t R = B + varargs_->structSize;
  for (int32_t i = gN; i < G; ++i) {
    a.mov(AddrMode::M(Width::QWORD, regs::kFrame, R + 8 * i),
          t.argumentGprs[static_cast<size_t>(i)]);
  }
  // AL bounds the number of vector registers the caller used; the jump lands
  // 4 * (AL - xN) bytes before L, so only XMM(AL-1) down to XMM(xN) are saved.
  ScratchScope scratch(a.scratchRegisters());
  const GPR count = scratch.acquire(kVectorCount);
  const GPR entry = scratch.acquire(kSaveRunEntry);
  const GPR base = kSaveAreaBase;
  a.movzx(count.asReg32(), count.asReg8());
  a.lea(count, AddrMode::M(AddrMode::scaled(Width::DWORD, count), -4 * xN));
  Label* l = a.newLabel();
  a.lea(entry, AddrMode::M(l));
  a.sub(entry, count);
  a.lea(base, AddrMode::M(regs::kFrame, R + 8 * G - 1));
  a.jmp(entry);
  for (int32_t j = X - 1; j >= xN; --j) {
    int32_t before = a.getCurrentPosition();
    a.movaps(AddrMode::M(Width::OWORD, base, 16 * j + 1), t.argumentXmms[static_cast<size_t>(j)]);
    u::Assert::checkBare(a.getCurrentPosition() - before == 4);
  }
  a.bind(l);
  a.lea(base, AddrMode::M(regs::kFrame, R));
  a.mov(AddrMode::M(Width::QWORD, regs::kFrame, B + varargs_->regSaveAreaAt), base);
  a.lea(base, AddrMode::M(regs::kFrame, incomingArgumentBase() + 8 * sN));
  a.mov(AddrMode::M(Width::QWORD, regs::kFrame, B + varargs_->overflowAreaAt), base);
  a.mov(AddrMode::M(Width::DWORD, regs::kFrame, B + varargs_->fpOffsAt), 8 * G + 16 * xN);
  a.mov(AddrMode::M(Width::DWORD, regs::kFrame, B + varargs_->gpOffsAt), 8 * gN);
}

}  // namespace qjit::be386
