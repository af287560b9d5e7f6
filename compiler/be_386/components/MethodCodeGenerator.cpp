/*
 * Generates the machine code of one method in one of three shapes: the compiled bytecode, a
 * wrapper that calls native code, or a wrapper that forwards to a replacement method. `generate`
 * picks the shape and resets the per-method state, above all whether this code must take and
 * release the method's lock, which prologue, epilogue and catch table all consult. Each shape
 * emits its prologue and main part, then runs through the common epilogue; a managed method ends
 * with a catch entry and the table it passes to the runtime. Bytecode labels have to be installed
 * and marked before the table is written, because its ranges are code positions read from them.
 */
#include "compiler/be_386/components/MethodCodeGenerator.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "assembler/Symbol.h"
#include "assembler/bytes/Fixup.h"
#include "assembler/bytes/Segment.h"
#include "assembler/md/Immediate.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/BytecodeCodeVisitor.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/PlatformRuntimeTable.h"
#include "compiler/be_386/components/RegisterRoles.h"
#include "compiler/be_386/components/RuntimeCheckEmitter.h"
#include "compiler/be_386/components/ScratchScope.h"
#include "compiler/fe_jbc/BytecodePrepass.h"
#include "compiler/fe_jbc/BytecodeReader.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "compiler/u/BytecodeLabels.h"
#include "runtime/jobject/declared/ThreadLayout.h"

namespace qjit::be386 {

using qkrn::assembler::Label;
using qkrn::assembler::Symbol;
using qkrn::assembler::Width;
using qkrn::assembler::bytes::FixupKind;
using qkrn::assembler::md::AddrMode;
using qkrn::assembler::md::CC;
using qkrn::assembler::md::GPR;
using qkrn::assembler::md::XMM;
using Helpers = qkrn::assembler::md::Register::Helpers;

namespace {

// The thread-record words the native wrapper reads and writes.
constexpr int32_t kLocalRefsIndex =
    EXECENV_localRefsPool +
    static_cast<int32_t>(offsetof(qkrn::jobject::LocalRefsPoolLayout, index));
// The call-list record lies inside the thread record, so the two offsets add up to one
// displacement from the thread register and no second load is needed.
constexpr int32_t kFrameAddr = EXECENV_rtCallList + RTCALL_frameAddr;
constexpr int32_t kFrameBase = EXECENV_rtCallList + RTCALL_frameBase;

void require(bool condition, const char* what) {
  if (!condition) throw u::InternalError(std::string("Method code generator: ") + what);
}

}  // namespace

RuntimeCheckEmitter& MethodCodeGenerator::runtimeChecks() const {
  require(runtimeCheckEmitter() != nullptr, "no runtime-check emitter");
  return *runtimeCheckEmitter();
}

// This accessor hides the base class's pointer-returning one of the same name. The qualified call
// is what reaches the base; an unqualified one would call this method again without end.
CodeEmitter& MethodCodeGenerator::codeEmitter() const {
  require(CodeGenComponent::codeEmitter() != nullptr, "no code emitter");
  return *CodeGenComponent::codeEmitter();
}

CallLowering& MethodCodeGenerator::callLowering() const {
  require(CodeGenComponent::callLowering() != nullptr, "no call lowering");
  return *CodeGenComponent::callLowering();
}

// The emitter is switched to the record first, since everything after it writes through the
// emitter. All per-method fields are set afresh here, so nothing of the previous method's lock,
// catch offset or table carries over when the generator is used again.
MethodCompilationRecord& MethodCodeGenerator::generate() {
  MethodCompilationRecord* rec = record();
  u::Assert::checkBare(rec != nullptr);
  codeEmitter().setMethod(*rec);
  const CodeGenMethod& m = method();
  // The order of the tests matters: a method that is both replaceable and native gets the
  // replacement wrapper, and its native code is not called from here.
  kind_ = m.isReplaceable() ? MethodKind::REPLACEMENT_WRAPPER
          : m.isNative()    ? MethodKind::NATIVE_WRAPPER
                            : MethodKind::NORMAL_METHOD;
  // A replacement wrapper emits no lock code even for a synchronized method. `lockThis_` is
  // narrower: it holds only when the lock is the receiver, while a static method locks its class
  // object and needs no receiver kept.
  synchronizedHandled_ = m.isSynchronized() && kind_ != MethodKind::REPLACEMENT_WRAPPER;
  lockThis_ = synchronizedHandled_ && !m.isStatic();
  catchEntryOffset_ = -1;
  catchTable_ = nullptr;
  switch (kind_) {
    case MethodKind::NORMAL_METHOD:
      generateNormal();
      break;
    case MethodKind::NATIVE_WRAPPER:
      generateNativeWrapper();
      break;
    case MethodKind::REPLACEMENT_WRAPPER:
      generateReplacementWrapper();
      break;
  }
  return *rec;
}

// May run once per record, as the check on the empty label set enforces. Offsets from 0 up to and
// including `codeLength` are used: the end offset is marked too, because exception ranges may end
// there.
void MethodCodeGenerator::installLabels(int32_t codeLength) {
  MethodCompilationRecord& rec = *record();
  u::Assert::checkBare(rec.labels() == nullptr);
  rec.setLabels(std::make_unique<u::BytecodeLabels>(codeEmitter().getEmitter(), codeLength));
}

bool MethodCodeGenerator::initialisationCheckDue() const {
  return method().isStatic() && method().needsInitialisationCheck();
}

void MethodCodeGenerator::generateNormal() {
  const CodeGenMethod& m = method();
  const MethodCode* body = m.bodyView();
  // Without a body the length is 0: the bytecode steps are skipped, but prologue, epilogue and
  // label 0 are still produced.
  int32_t n = body == nullptr ? 0 : body->codeLength();
  installLabels(n);

  // The prepass finds the intrinsic call runs; it is skipped once the object
  // model is initialised.
  std::unique_ptr<fe_jbc::BytecodePrepass> prepass;
  fe_jbc::PatchedMap patched;
  // The prepass has to run ahead of the prologue, which takes this value as an argument. When the
  // prepass is skipped it stays false. `patched` lives outside the block because the later reader
  // holds a pointer to it.
  bool callsManaged = false;
  if (body != nullptr && !codeEmitter().targetPlatform().objectModelReady()) {
    fe_jbc::ConstantPoolView* pool = m.constantPool();
    require(pool != nullptr, "a method with bytecode has no constant pool");
    prepass = std::make_unique<fe_jbc::BytecodePrepass>(*pool);
    fe_jbc::BytecodeReader pre(*body);
    pre.accept(*prepass);
    patched = prepass->patchedInstructions();
    callsManaged = prepass->callsManagedCode();
  }

  epilogueEmitter()->prologue(true, lockThis_, callsManaged);
  if (initialisationCheckDue()) runtimeChecks().initialisationCheck();
  if (codeEmitter().targetPlatform().genCallOrderProf()) callOrderProbe();
  // The lock is taken before any bytecode is emitted, so label 0 lies behind this call and the
  // unlock record does not cover a failure to enter the monitor.
  if (synchronizedHandled_) monitorEnter();

  if (body != nullptr) {
    require(bytecodeVisitor() != nullptr, "no bytecode code visitor");
    // Without patched runs the reader looks up none.
    fe_jbc::BytecodeReader reader(*body, patched.empty() ? nullptr : &patched);
    reader.accept(*bytecodeVisitor());
  }
  commonEpilogue();
  // The end label is marked behind the epilogue, not behind the last bytecode. In a synchronized
  // method this is exactly where the unlock handler starts, so one label serves as both the end of
  // the covered range and the handler's address.
  record()->labels()->markHere(n);
  if (synchronizedHandled_) unlockAndRethrow();
  if (isManaged(m.callingConvention())) {
    catchEntryAndTable(true);
  } else {
    catchEntryOffset_ = -1;
  }
}

void MethodCodeGenerator::generateNativeWrapper() {
  const CodeGenMethod& m = method();
  CodeEmitter& e = codeEmitter();
  u::Assert::checkBare(m.callingConvention() == CallingConvention::MANAGED);
  auto [reg0, reg1] = nativeRegisters();

  emitNativePrologue();
  e.enterGcSafe(reg1);
  GPR thread = threadRegisterProvider()->threadRegister(reg0);
  // The local reference index is kept on the stack across the native call. Control splits after
  // the call, and both the normal and the pending-exception path must pop this word exactly once.
  e.push(AddrMode::M(Width::QWORD, thread, kLocalRefsIndex));
  GPR saved = callLowering().prepareNativeCall(m, reg0);
  thread = threadRegisterProvider()->threadRegister(reg0);
  // `saved` carries the stack pointer across the native call, while the other three registers are
  // overwritten before it. If it shared one of them, the stack could not be restored afterwards.
  u::Assert::checkBare(saved != thread && saved != reg0 && saved != reg1);
  // The recorded address is one word below the stack top, where the call instruction will push its
  // return address. With the stack pointer at 0x1000 it is 0xFF8. Nothing may be pushed between
  // here and the call, or the address would be wrong.
  e.lea(reg1, AddrMode::M(regs::kStack, -pointerSize()));
  e.mov(AddrMode::M(Width::QWORD, thread, kFrameAddr), reg1);
  e.mov(AddrMode::M(Width::QWORD, thread, kFrameBase), regs::kFrame);

  const CallTarget* owner = m.ownerTypeDescriptor();
  require(owner != nullptr && owner->callTargetKind() == CallTargetKind::DIRECT &&
              owner->asmSymbol() != nullptr,
          "the native method's class descriptor is not a direct call target");
  e.mov(reg0, AddrMode::M(Width::QWORD, owner->asmSymbol(), m.nativeLinkOffset()));
  e.call(reg0);

  // Back from the native code: the thread leaves the safe state (and polls)
  // before anything reads the result or the local references, so a
  // collection can no longer miss an object that only RAX holds.
  e.mov(regs::kStack, saved);
  thread = threadRegisterProvider()->threadRegister(reg0);
  // Clears the frame address stored before the call, while the thread is still in the safe state.
  // `thread` is fetched again around each such step because `reg0`, which may hold it, is also
  // handed out as a scratch register.
  e.mov(AddrMode::M(Width::QWORD, thread, kFrameAddr), 0);
  e.leaveGcSafe(reg0);
  thread = threadRegisterProvider()->threadRegister(reg0);
  Label* pending = e.newLabel("LaPending");
  e.cmp(AddrMode::M(Width::QWORD, thread, EXECENV_exceptionObj), 0);
  e.jcc(CC::NZ, pending);
  // The result is unwrapped before the old index is popped: a returned handle may point into the
  // local references, which the pop gives back.
  nativeResult(reg0);
  thread = threadRegisterProvider()->threadRegister(reg0);
  e.pop(AddrMode::M(Width::QWORD, thread, kLocalRefsIndex));
  commonEpilogue();

  e.bind(pending);
  thread = threadRegisterProvider()->threadRegister(reg0);
  e.pop(AddrMode::M(Width::QWORD, thread, kLocalRefsIndex));
  // This path does not pass through the common epilogue's unlock, so it has to release the lock
  // itself.
  if (synchronizedHandled_) {
    loadLockObject(reg0);
    callLowering().callRuntime(RuntimeEntry::VR_UnlockOnThrow, {reg0});
  }
  Label* site = e.newLabel("LaThrowSite");
  // The code takes the address of its own label as the throwing instruction. It travels over the
  // stack because `reg0` is needed again to reach the thread record. Execution then falls straight
  // into the catch entry, so no other code may be emitted in between.
  e.lea(reg0, AddrMode::M(site));
  e.bind(site);
  e.push(reg0);
  thread = threadRegisterProvider()->threadRegister(reg0);
  e.pop(AddrMode::M(Width::QWORD, thread, EXECENV_exceptionIP));
  catchEntryAndTable(false);
}

void MethodCodeGenerator::nativeResult(GPR) {
  const CodeGenMethod& m = method();
  CodeEmitter& e = codeEmitter();
  TypeKind kind = m.resultKind();
  switch (kind) {
    case TypeKind::CLASS:
    case TypeKind::INTERFACE:
    case TypeKind::ARRAY: {
      // A handle has bit 1 set; the object is the word it points at.
      Label* done = e.newLabel("LaUnwrapped");
      // The displacement of -2 cancels the tag bit: a handle of 0x1002 loads the object from the
      // word at 0x1000. A null result has the bit clear and passes through unchanged.
      e.test(regs::kResult.asReg8(), 2);
      e.jcc(CC::Z, done);
      e.mov(regs::kResult, AddrMode::M(Width::QWORD, regs::kResult, -2));
      e.bind(done);
      if (kind == TypeKind::INTERFACE && m.passesLongInterfaces()) {
        u::ErrorUtil::notImplemented("long interface results of native methods");
      }
      break;
    }
    case TypeKind::BOOLEAN:
    // Native code need not define the register bits above a narrow result, so they are filled
    // here. A byte of 0xFF becomes -1, whereas a char of 0xFFFF is zero-extended below and becomes
    // 65535.
    case TypeKind::BYTE:
      e.movsx(regs::kResult.asReg32(), regs::kResult.asReg8());
      break;
    case TypeKind::SHORT:
      e.movsx(regs::kResult.asReg32(), Helpers::getReg16(regs::kResult));
      break;
    case TypeKind::CHAR:
      e.movzx(regs::kResult.asReg32(), Helpers::getReg16(regs::kResult));
      break;
    case TypeKind::FLOAT:
    case TypeKind::DOUBLE:
      e.roundFloating(kind);
      break;
    default:
      break;
  }
}

void MethodCodeGenerator::generateReplacementWrapper() {
  const CodeGenMethod& m = method();
  CodeEmitter& e = codeEmitter();
  const CodeGenMethod* target = m.replacementTarget();
  require(target != nullptr, "a replaceable method without its replacement");
  u::Assert::checkBare(m.callingConvention() == CallingConvention::MANAGED &&
                       target->callingConvention() == CallingConvention::MANAGED);
  u::Assert::checkBare(target->isStatic());
  u::Assert::checkBare(m.passesLongInterfaces() == target->passesLongInterfaces());

  emitNativePrologue();
  installLabels(0);
  record()->labels()->markHere(0);
  bool pushed = m.hasExtraReceiver();
  if (pushed) e.push(epilogueEmitter()->receiverOperand());
  GPR saved = callLowering().forwardIncomingArguments(m);
  require(target->codeSymbol() != nullptr, "the replacement has no code symbol");
  e.call(target->codeSymbol());
  // Drops whatever the argument forwarding put on the stack, whatever its size, by returning to
  // the height it had before.
  e.mov(regs::kStack, saved);
  // The extra receiver's word is dropped into the result register.
  if (pushed) e.pop(regs::kResult);
  commonEpilogue();
  catchEntryAndTable(false);
}

void MethodCodeGenerator::commonEpilogue() {
  CodeEmitter& e = codeEmitter();
  // Returns have to come through this label so that the unlock is not missed. The result is parked
  // around `monitorExit`, because that runtime call may overwrite the result registers.
  e.bind(epilogueEmitter()->epilogLabel());
  if (synchronizedHandled_) {
    saveResult();
    monitorExit();
    restoreResult();
  }
  // The poll keeps the register it loads, here the result register.
  e.gcPoll(regs::kResult, true);
  // The catch entry jumps here, behind the unlock and the poll. On that path the lock has already
  // been released, by the unlock handler or by the pending-exception code, and a second release
  // would be wrong.
  e.bind(epilogueEmitter()->rethrowLabel());
  epilogueEmitter()->epilogue(kind_ == MethodKind::NORMAL_METHOD);
}

void MethodCodeGenerator::unlockAndRethrow() {
  // The handler of the last catch record: the exception object is on the
  // stack; unlock, then throw it on.
  monitorExit();
  ScratchScope scratch(codeEmitter().scratchRegisters());
  const GPR exception = scratch.acquire();
  codeEmitter().pop(exception);
  callLowering().callRuntime(RuntimeEntry::VR_Throw, {exception});
}

// Enter and exit both load the lock from memory instead of keeping it in a register over the body.
// For an instance method the prologue must therefore have filled the receiver slot, which is why
// it is given `lockThis_`.
void MethodCodeGenerator::loadLockObject(GPR reg) {
  const CodeGenMethod& m = method();
  if (m.isStatic()) {
    const CallTarget* slot = m.classObjectSlot();
    require(slot != nullptr, "a static synchronized method without its class object");
    codeEmitter().mov(reg, codeEmitter().symbolOperand(*slot, reg).as(Width::QWORD));
  } else {
    codeEmitter().mov(reg, epilogueEmitter()->receiverSlotOperand());
  }
}

void MethodCodeGenerator::monitorEnter() {
  ScratchScope scratch(codeEmitter().scratchRegisters());
  const GPR lock = scratch.acquire(regs::kInstructionScratch);
  loadLockObject(lock);
  callLowering().callRuntime(RuntimeEntry::VR_MonitorEnter, {lock});
}

void MethodCodeGenerator::monitorExit() {
  ScratchScope scratch(codeEmitter().scratchRegisters());
  const GPR lock = scratch.acquire(regs::kInstructionScratch);
  loadLockObject(lock);
  callLowering().callRuntime(RuntimeEntry::VR_MonitorExit, {lock});
}

void MethodCodeGenerator::callOrderProbe() {
  // The counter table is a datum of the runtime interface that is not
  // reachable yet.
  u::ErrorUtil::notImplemented("GenCallOrderProf");
}

void MethodCodeGenerator::catchEntryAndTable(bool withBody) {
  const CodeGenMethod& m = method();
  const MethodCode* body = withBody ? m.bodyView() : nullptr;
  int32_t entries = body == nullptr ? 0 : body->handlerCount();
  // The unlock record covers the body; a wrapper has none.
  bool extra = synchronizedHandled_ && kind_ == MethodKind::NORMAL_METHOD;
  // One record per handler plus one for the unlock. A synchronized method with two handlers has 3
  // records: a header of 12 bytes and 3 records of four 4-byte words make 60 bytes, which the
  // check at the end confirms.
  int32_t n = entries + (extra ? 1 : 0);
  u::Assert::checkBare(pointerSize() == 8);
  u::Assert::checkBare(CatchTableLayout::kHeaderSize == pointerSize() + 4);
  MethodDataTable& table = record()->newDataTable(
      CatchTableLayout::kHeaderSize + CatchTableLayout::kRecordSize * n, "catchTable");
  catchTable_ = table.symbol.get();
  // The catch entry needs only the table's symbol, so its code can be emitted before the symbol is
  // bound and the table filled.
  emitCatchEntry(catchTable_);

  // The table is plain words and two kinds of fixup, written straight into
  // its segment.
  qkrn::assembler::bytes::Segment& out = *table.segment;
  out.bind(catchTable_);
  out.setAlignment(pointerSize());
  require(m.codeSegmentSymbol() != nullptr, "the method has no code symbol");
  // The fixup takes up no space itself; the zero quadword after it provides the eight bytes that
  // receive the code address. The catch types below use the same pattern with four bytes.
  out.addFixup(FixupKind::ADDR64, m.codeSegmentSymbol());
  out.addQWord(0);
  out.addDWord(n);
  // The handlers keep their order from the class file, where the first match wins. The unlock
  // record comes after them, so the method's own handlers take precedence over it.
  for (int32_t i = 0; i < entries; ++i) {
    out.addDWord(codeOffsetOf(body->handlerStart(i)));
    out.addDWord(codeOffsetOf(body->handlerEnd(i)));
    out.addDWord(codeOffsetOf(body->handlerPc(i)));
    int32_t index = body->handlerCatchIndex(i);
    // Index 0 is the class file's mark for a handler of every exception, as used for finally
    // blocks; there is no class to refer to.
    if (index == 0) {
      out.addDWord(CatchTableLayout::kCatchAll);
      continue;
    }
    fe_jbc::ConstantPoolView* pool = m.constantPool();
    require(pool != nullptr, "a method with handlers has no constant pool");
    ConstantPoolReference* ref = pool->classRef(index);
    require(ref != nullptr, "a catch type without its class reference");
    Symbol* type = nullptr;
    switch (ref->state()) {
      case 1:
      case 2:
        type = ref->classDescriptor();
        break;
      case 3:
        // A class the compiler knows only by name: its descriptor is the
        // module's absent one, which the kernel resolves through the
        // class's types table when an exception first meets the handler.
        type = ref->classDescriptor();
        if (type == nullptr) {
          u::ErrorUtil::shouldNotReachHereInfo("support catch of unavailable types");
        }
        break;
      default:
        u::ErrorUtil::shouldNotReachHere();
    }
    out.addFixup(FixupKind::TDINDEX32, type);
    out.addDWord(0);
  }
  if (extra) {
    // For a body of 10 bytes the record runs from label 0 to label 10 and names label 10 as its
    // handler as well, the position behind the epilogue.
    int32_t end = codeOffsetOf(body == nullptr ? 0 : body->codeLength());
    out.addDWord(codeOffsetOf(0));
    out.addDWord(end);
    out.addDWord(end);
    out.addDWord(CatchTableLayout::kCatchAll);
  }
  u::Assert::checkBare(out.length() ==
                       CatchTableLayout::kHeaderSize + CatchTableLayout::kRecordSize * n);
}

// Usable only after the body has been emitted, since a label has no position before it is bound.
// An offset inside an instruction, or beyond unreached code that was never marked, ends in the
// error.
int32_t MethodCodeGenerator::codeOffsetOf(int32_t bytecodeOffset) {
  Label* label = record()->labels()->labelAt(bytecodeOffset);
  if (!label->isBound()) {
    throw u::InternalError("Exception table offset " + std::to_string(bytecodeOffset) +
                           " is not the start of an instruction");
  }
  return codeEmitter().labelPosition(label);
}

// ------------------------------------------------------------------ x86-64

// Two registers of fixed role that a native method's wrapper is free to
// use: it calls no link cell, and the emitter's scratch is its own.
std::pair<GPR, GPR> Amd64MethodCodeGenerator::nativeRegisters() {
  // The native wrapper holds the thread in one register while it stores an address from the other,
  // so the two must differ.
  static_assert(regs::kEmitterScratch != regs::kLinkTarget);
  return {regs::kEmitterScratch, regs::kLinkTarget};
}

void Amd64MethodCodeGenerator::emitCatchEntry(Symbol* table) {
  CodeEmitter& e = codeEmitter();
  setCatchEntryOffset(e.getCurrentPosition());
  Label* rethrow = epilogueEmitter()->rethrowLabel();
  auto run = [&] {
    // An exception can arrive at any operand-stack depth. The stack pointer is put back to the
    // frame's base first, so that the value passed next and the later jump to the epilogue do not
    // depend on the depth.
    epilogueEmitter()->resetStackPointer();
    // The stack top is the procedure's second argument.
    e.mov(regs::kRuntimeArgument1, regs::kStack);
    callLowering().callRuntime(RuntimeEntry::VR_BaselineCatch, {table, regs::kRuntimeArgument1});
    e.jmp(rethrow);
  };
  // The same run in every method but for its three symbols: the table, the
  // runtime entry and the rethrow label. Its bytes depend on the frame's
  // stack base, the entry's convention and target kind, the target system
  // and whether the method is managed (an unmanaged caller of a managed
  // entry fails in the call).
  const CallTarget* entry = nullptr;
  const CodeGenEnvironment& environment = e.environment();
  try {
    entry = environment.runtimeEntryMethod(RuntimeEntry::VR_BaselineCatch).symbol();
  } catch (const u::CompilerException&) {
    entry = nullptr;  // the call itself reports it
  }
  if (entry == nullptr || !callLowering().runtimeCallsLeaveOnlyCode()) return run();
  // Whatever changes the bytes must be in the key; otherwise a run recorded for one method would
  // be reused in another, for instance with the wrong stack base. The three symbols stay out
  // because they are filled in anew at each use.
  ByteTemplates::Key key;
  key.add(epilogueEmitter()->stackBase());
  key.add(static_cast<int32_t>(environment.runtimeEntryConvention(RuntimeEntry::VR_BaselineCatch)));
  key.add(static_cast<int32_t>(entry->callTargetKind()));
  key.add(static_cast<int32_t>(e.targetPlatform().os()));
  key.add(isManaged(method().callingConvention()) ? 1 : 0);
  Symbol* const symbols[] = {table, entry->asmSymbol(), rethrow};
  catchEntries_.emitWithSymbols(e, key, symbols, run);
}

void Amd64MethodCodeGenerator::emitNativePrologue() {
  const CodeGenMethod& m = method();
  CodeEmitter& e = codeEmitter();
  epilogueEmitter()->prologue(false, lockThis(), false);
  bool classCheck = initialisationCheckDue();
  bool probe = e.targetPlatform().genCallOrderProf();
  if (!classCheck && !probe && !synchronizedHandled()) return;
  // The steps below call the runtime: the incoming arguments survive them
  // on the stack.
  const PlatformRuntimeTable& table = PlatformRuntimeTable::forCallee(m, e.targetPlatform().os());
  // The registers come back in exactly the reverse order: the vector registers saved last are
  // restored first, then the general ones from last to first. The steps between must leave the
  // stack balanced.
  for (GPR r : table.argumentGprs) e.push(r);
  e.saveXmms(table.argumentXmms);
  if (classCheck) runtimeChecks().initialisationCheck();
  if (probe) callOrderProbe();
  if (synchronizedHandled()) monitorEnter();
  e.restoreXmms(table.argumentXmms);
  for (auto r = table.argumentGprs.rbegin(); r != table.argumentGprs.rend(); ++r) e.pop(*r);
}

// Must be paired with `restoreResult`. A floating result goes into a reserved stack word, while
// any other is declared live so that the call lowering preserves it. A void method needs neither.
void Amd64MethodCodeGenerator::saveResult() {
  TypeKind kind = method().resultKind();
  if (kind == TypeKind::FLOAT || kind == TypeKind::DOUBLE) {
    codeEmitter().reserve(1);
    codeEmitter().storeXmm(kind, AddrMode::M(Width::QWORD, regs::kStack), regs::kFloatResult);
    resultSlotReserved_ = true;
  } else if (kind != TypeKind::VOID) {
    const GPR live[] = {regs::kResult};
    callLowering().setLiveRegisters(live);
  }
}

void Amd64MethodCodeGenerator::restoreResult() {
  TypeKind kind = method().resultKind();
  if (kind == TypeKind::FLOAT || kind == TypeKind::DOUBLE) {
    u::Assert::checkBare(resultSlotReserved_);
    // The value is read from the stack top, so the code emitted since `saveResult` must have left
    // the stack at the same height.
    codeEmitter().loadXmm(kind, regs::kFloatResult, AddrMode::M(Width::QWORD, regs::kStack));
    codeEmitter().dropWords(1);
    resultSlotReserved_ = false;
  } else if (kind != TypeKind::VOID) {
    callLowering().clearLiveRegisters();
  }
}

}  // namespace qjit::be386
