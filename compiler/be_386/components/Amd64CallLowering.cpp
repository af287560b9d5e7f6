/*
 * Emits the AMD64 code for calls, both Java invokes and runtime entries. A call normally starts
 * with its arguments on the operand stack; an ArgumentLayout assigns them places, and
 * placeArguments copies them there after saving the stack pointer in kSavedStack and aligning it.
 * By the time the call is made, kSavedStack has been advanced past the consumed operands, so code
 * after the call restores the stack pointer from it and pushes the result. The constant-pool
 * invokes choose between direct, table, link-cache, method-handle and managed-transition
 * sequences, which share that placement step. Live registers are announced before a runtime call
 * and cleared after it.
 */
#include "compiler/be_386/components/Amd64CallLowering.h"

#include <algorithm>
#include <typeinfo>

#include "assembler/bytes/Segment.h"
#include "assembler/md/Immediate.h"
#include "compiler/base/CompilerError.h"
#include "compiler/be_386/components/Amd64RuntimeCheckEmitter.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/ListingMarker.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "compiler/rts/CoreKindIds.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/jobject/declared/ThreadLayout.h"

namespace qjit::be386 {

namespace {

using qkrn::assembler::Label;
using qkrn::assembler::Width;
using qkrn::assembler::md::AddrMode;
using qkrn::assembler::md::CC;
using qkrn::assembler::md::Number;
using qkrn::assembler::md::Register;
using qkrn::assembler::md::Register8;

constexpr const char* kModule = "src/be_386/Amd64CallLowering";

namespace decl = qkrn::jobject::ExportedDeclarations;

// Callers pass __LINE__, so a failed condition is reported by module and source line without a
// message of its own.
void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// Used where the failure needs a text naming the entry, register or method concerned; plain
// internal conditions go through check instead.
[[noreturn]] void fail(const std::string& text) {
  throw u::InternalError(text);
}

// The kind an explicit operand stands for when the catalogue does not say.
TypeKind operandKind(const RuntimeCallOperand& operand) {
  // Integer constants and descriptor indexes are 32-bit values. Registers, addresses and counted
  // arguments are taken as full 64-bit words.
  const auto& v = operand.value();
  if (std::holds_alternative<std::shared_ptr<const IntArgument>>(v) ||
      std::holds_alternative<TDIndexSymbol>(v)) {
    return TypeKind::INT;
  }
  return TypeKind::LONG;
}

// Tells whether a value needs a QWORD move. Reference kinds count as 64-bit here although they
// take one operand slot, so this must not be used in place of slots(), which gives LONG and DOUBLE
// two.
bool is64(TypeKind k) {
  switch (k) {
    case TypeKind::LONG:
    case TypeKind::DOUBLE:
    case TypeKind::CLASS:
    case TypeKind::ARRAY:
    case TypeKind::INTERFACE:
      return true;
    default:
      return false;
  }
}

// The table is indexed by the position of the alternative held in the operand's variant, so its
// order must follow the variant's declaration. It serves error text, not code selection.
std::string operandClassName(const RuntimeCallOperand& operand) {
  static constexpr const char* kNames[] = {"GPR",    "IntArgument", "TDIndexSymbol", "CallTarget",
                                           "Symbol", "AddrMode",    "VarArgCount"};
  return kNames[operand.value().index()];
}

// The GC-safe transitions around a call, each with a scratch register of
// its own (nothing is live in it across the call).
void enterGcSafe(CodeEmitter& a) {
  ScratchScope scratch(a.scratchRegisters());
  a.enterGcSafe(scratch.acquire());
}
void leaveGcSafe(CodeEmitter& a) {
  ScratchScope scratch(a.scratchRegisters());
  a.leaveGcSafe(scratch.acquire());
}

}  // namespace

// With a catalogue signature, each character between the parentheses gives one parameter kind and
// the character after the closing parenthesis gives the result. Without one, the kinds are derived
// from the operands themselves and the result is taken as LONG, so no count mismatch can arise.
RuntimeEntrySignature::RuntimeEntrySignature(CallingConvention convention,
                                             std::string_view nativeSignature,
                                             std::span<const RuntimeCallOperand> operands,
                                             std::string_view entryName)
    : convention_(convention) {
  if (nativeSignature.empty()) {
    for (const auto& o : operands) kinds_.push_back(operandKind(o));
    result_ = TypeKind::LONG;
    return;
  }
  size_t close = nativeSignature.find(')');
  check(nativeSignature.front() == '(' && close != std::string_view::npos, __LINE__);
  for (size_t i = 1; i < close; ++i) kinds_.push_back(catalogueKind(nativeSignature[i]));
  // A signature that ends at its closing parenthesis makes at() throw rather than read past the
  // text.
  result_ = catalogueKind(nativeSignature.at(close + 1));
  if (kinds_.size() != operands.size()) {
    fail("runtime entry " + std::string(entryName) + " takes " + std::to_string(kinds_.size()) +
         " arguments, given " + std::to_string(operands.size()));
  }
}

TypeKind RuntimeEntrySignature::parameterKind(int32_t index) const {
  return kinds_.at(static_cast<size_t>(index));
}

// Gives each argument's byte distance from the operand-stack top, working from the last argument,
// which lies at 0. For INT, LONG, INT the loop yields 0 for the last, 8 for the LONG and 24 for
// the first, because the LONG takes two slots. The offset of a two-slot value names its lower
// slot, the one that holds the value.
std::vector<int32_t> operandStackOffsets(std::span<const TypeKind> kinds) {
  std::vector<int32_t> offsets(kinds.size());
  int32_t above = 0;
  for (size_t i = kinds.size(); i-- > 0;) {
    offsets[i] = above;
    above += 8 * slots(kinds[i]);
  }
  return offsets;
}

Amd64CallLowering::Amd64CallLowering(const CodeGenEnvironment& environment)
    : CallLowering(environment, u::Architecture::AMD64) {
  // The saved stack and frame registers survive every convention's calls;
  // the fixed registers are pairwise distinct.
  for (const PlatformRuntimeTable* row : PlatformRuntimeTable::values()) {
    // No callee is known yet, so the row is asked for its general set of preserved registers. Both
    // registers are relied on after a call returns: kSavedStack restores the stack pointer and
    // kSavedFrame the frame pointer, so a convention that lost either would break each sequence
    // here that uses it.
    auto saved = row->savedGprs(nullptr);
    auto has = [&](GPR r) { return std::find(saved.begin(), saved.end(), r) != saved.end(); };
    if (!has(regs::kSavedStack)) {
      fail("savedStackReg (" + std::string(regs::kSavedStack.name()) +
           ") must be non-volatile register for " + std::string(row->name));
    }
    if (!has(regs::kSavedFrame)) {
      fail("savedFPReg (" + std::string(regs::kSavedFrame.name()) +
           ") must be non-volatile register for " + std::string(row->name));
    }
    // placeArguments converts variadic floats through this register after the XMM arguments have
    // been loaded, so it must not be one of them.
    XMM x = scratchXmm(*row);
    check(
        std::find(row->argumentXmms.begin(), row->argumentXmms.end(), x) == row->argumentXmms.end(),
        __LINE__);
  }
}

// Builds the layout of a Java callee, fetching the pending variadic kinds from the method record
// when there is one. Kinds must be present exactly when the callee is variadic: a leftover set or
// a missing one fails here instead of giving a wrong layout.
ArgumentLayout Amd64CallLowering::javaLayout(const CodeGenMethod& callee, bool indirect,
                                             bool indirectToManaged) {
  std::optional<std::vector<TypeKind>> variadic;
  if (record() != nullptr) variadic = record()->takePendingVariadicKinds();
  check(variadic.has_value() == callee.isVariadic(), __LINE__);
  return ArgumentLayout(callee, indirect, indirectToManaged, e().targetPlatform().os(),
                        variadic ? &*variadic : nullptr, callee.isVariadic());
}

// Emits the activation check for each invoke kind, and the initialisation check for static invokes
// only. Callers run it before placeArguments, while the operands are still on the operand stack
// and no argument register is loaded.
void Amd64CallLowering::classChecks(JavaInvoke kind, const CodeGenClass& cls) {
  checks().activationCheck(cls);
  if (kind == JavaInvoke::STATIC) checks().initialisationCheck(cls);
}

CodeEmitter& Amd64CallLowering::e() const {
  check(codeEmitter() != nullptr, __LINE__);
  return *codeEmitter();
}

// The inherited emitter pointer has a more general type; the cast yields null for another emitter
// as well as for an unset one, and the check refuses both.
Amd64RuntimeCheckEmitter& Amd64CallLowering::checks() const {
  auto* checks = dynamic_cast<Amd64RuntimeCheckEmitter*>(runtimeCheckEmitter());
  check(checks != nullptr, __LINE__);
  return *checks;
}

MetaAccessEmitter& Amd64CallLowering::meta() const {
  check(metaAccessEmitter() != nullptr, __LINE__);
  return *metaAccessEmitter();
}

// Picks XMM4 unless the convention passes arguments in it, in which case XMM8 is taken. The
// constructor verifies for each platform row that the choice is not an argument register.
qkrn::assembler::md::XMM Amd64CallLowering::scratchXmm(const PlatformRuntimeTable& row) {
  const auto& a = row.argumentXmms;
  return std::find(a.begin(), a.end(), XMM::XMM4) != a.end() ? XMM::XMM8 : XMM::XMM4;
}

std::string Amd64CallLowering::qualifiedMethodName() const {
  return method().qualifiedName();
}

// Announces the registers whose values must outlive the next runtime call. The set serves one
// callRuntime and must then be removed with clearLiveRegisters; announcing a second set before
// that fails the check.
void Amd64CallLowering::setLiveRegisters(std::span<const GPR> registers) {
  check(!liveRegisters_.has_value() && !liveRegistersUsed_, __LINE__);
  liveRegisters_.emplace(registers.begin(), registers.end());
}

void Amd64CallLowering::clearLiveRegisters() {
  check(liveRegisters_.has_value(), __LINE__);
  liveRegisters_.reset();
  liveRegistersUsed_ = false;
}

void Amd64CallLowering::callRuntime(RuntimeEntry entry,
                                    std::span<const RuntimeCallOperand> operands) {
  callRuntime(entry, operands, false);
}

// Emits a complete runtime call: pushes the announced live registers the callee may destroy, makes
// the call, and pops them in reverse order. allowManaged lifts the refusal of a managed entry from
// an unmanaged method, for a caller that has already switched to managed state, as callToManaged
// has.
void Amd64CallLowering::callRuntime(RuntimeEntry entry,
                                    std::span<const RuntimeCallOperand> operands,
                                    bool allowManaged) {
  if (liveRegisters_) {
    // A second runtime call under the same live set is refused; the caller has to clear the set
    // and announce a new one.
    check(!liveRegistersUsed_, __LINE__);
    liveRegistersUsed_ = true;
  }
  CallingConvention convention = environment().runtimeEntryConvention(entry);
  if (!allowManaged && !isManaged(method().callingConvention()) && isManaged(convention)) {
    fail("call to managed RT procedure (" + std::string(nameOf(entry)) +
         ") from unmanaged method " + qualifiedMethodName());
  }
  const RuntimeCallShape& shape = runtimeCallShape(entry, operands);
  const RuntimeEntrySignature& callee = *shape.signature;
  const bool calleeKeepsThread = false;
  std::vector<GPR> saved;
  if (liveRegisters_) {
    for (GPR r : *liveRegisters_) {
      // The stack and frame registers cannot be kept by a push and pop here: the call sequence
      // restores the stack pointer itself through kSavedStack, and pops depend on it being right.
      if (r == regs::kStack) fail("RSP is saved on common basis");
      if (r == regs::kFrame) fail("RBP is saved on common basis");
      if (isClobberedByCall(callee, calleeKeepsThread, r)) saved.push_back(r);
    }
  }
  ListingMarker marker(e(), "call", nameOf(entry));
  // These pushes come before emitRuntimeCall records the stack pointer, so that the restore at its
  // end leaves the saved registers on top, ready for the pops.
  for (GPR r : saved) e().push(r);
  emitRuntimeCall(std::nullopt, shape, operands);
  for (auto r = saved.rbegin(); r != saved.rend(); ++r) e().pop(*r);
}

// Finds or builds the signature and layout of a runtime call, so that repeated calls of one entry
// share them. The key is the entry, its convention, its catalogue signature and the operand count,
// plus the operand kinds when the catalogue gives no signature.
const Amd64CallLowering::RuntimeCallShape& Amd64CallLowering::runtimeCallShape(
    RuntimeEntry entry, std::span<const RuntimeCallOperand> operands) {
  CallingConvention convention = environment().runtimeEntryConvention(entry);
  std::string_view native = environment().runtimeEntryNativeSignature(entry);
  auto sameOperands = [&](const RuntimeCallShape& s) {
    // The count is compared even when a catalogue signature exists. A call with a wrong count
    // therefore misses the cache and reaches the RuntimeEntrySignature constructor, which reports
    // it.
    if (s.operandCount != operands.size()) return false;
    if (!native.empty()) return true;
    for (size_t i = 0; i < operands.size(); ++i) {
      if (s.operandKinds[i] != operandKind(operands[i])) return false;
    }
    return true;
  };
  for (const auto& s : runtimeCallShapes_) {
    if (s->entry == entry && s->convention == convention && s->nativeSignature == native &&
        sameOperands(*s)) {
      return *s;
    }
  }
  // The signature checks the operand count against the catalogue's.
  auto shape = std::make_unique<RuntimeCallShape>();
  shape->entry = entry;
  shape->convention = convention;
  shape->nativeSignature = native;
  shape->operandCount = operands.size();
  if (native.empty()) {
    for (const auto& o : operands) shape->operandKinds.push_back(operandKind(o));
  }
  shape->signature =
      std::make_unique<RuntimeEntrySignature>(convention, native, operands, nameOf(entry));
  shape->layout.emplace(*shape->signature, false, false, e().targetPlatform().os(), nullptr, false);
  // The vector owns the shapes through unique_ptr, so a returned reference stays valid when a
  // later call makes the vector grow.
  return *runtimeCallShapes_.emplace_back(std::move(shape));
}

// Places the explicit operands, calls the entry and restores the stack pointer. Unlike afterCall
// it pushes no result: the value stays in the result register for the caller to use.
void Amd64CallLowering::emitRuntimeCall(std::optional<GPR> placement, const RuntimeCallShape& shape,
                                        std::span<const RuntimeCallOperand> operands) {
  if (placement && *placement != regs::kThread) {
    fail("Another eeReg placements are not implemented (only " + std::string(regs::kThread.name()) +
         ")");
  }
  CallArgumentSource source;
  source.explicitOperands = true;
  source.operands = operands;
  for (const auto& o : operands) {
    // Counted variadic slots lie on the operand stack and are consumed by the call. A count of 3
    // adds 24 bytes, so the restored stack pointer ends above those three slots. Other operands
    // add nothing, and the stack pointer then returns to where it was.
    if (const auto* n = std::get_if<u::VarArgCount>(&o.value()))
      source.stackBytes += 8 * n->count();
  }
  placeArguments(*shape.layout, source, std::nullopt);
  callTarget(*environment().runtimeEntryMethod(shape.entry).symbol());
  e().mov(regs::kStack, regs::kSavedStack);
}

// Emits the call in the form the target's kind demands: to the symbol, through the memory word at
// the symbol, or through a register loaded with the address. The FAR form overwrites
// kIndirectTarget, so no value needed by the callee may be in that register.
void Amd64CallLowering::callTarget(const CallTarget& target) {
  qkrn::assembler::Symbol* s = target.asmSymbol();
  if (s == nullptr) u::ErrorUtil::shouldNotReachHereInfo("No symbol for " + target.toString());
  switch (target.callTargetKind()) {
    case CallTargetKind::DIRECT:
      e().call(s);
      return;
    case CallTargetKind::INDIRECT:
      e().call(AddrMode::M(Width::QWORD, s));
      return;
    case CallTargetKind::FAR:
      e().loadSymbolAddress(regs::kIndirectTarget, target);
      e().call(regs::kIndirectTarget);
      return;
  }
  u::Traps::caseTrap();
}

// Tells whether a register's value may be lost across a call, including its setup. kSavedStack and
// kStackArgScratch count as lost whatever the convention, because placeArguments writes them
// itself.
bool Amd64CallLowering::isClobberedByCall(const CallSignature& callee, bool calleeKeepsThread,
                                          GPR reg) const {
  check(!calleeKeepsThread, __LINE__);
  if (reg == regs::kSavedStack || reg == regs::kStackArgScratch) return true;
  const PlatformRuntimeTable& row =
      PlatformRuntimeTable::forCallee(callee, e().targetPlatform().os());
  int32_t words = 0;
  // Argument registers are counted by slots, so a LONG and an INT make three words and the first
  // three argument registers are reported. Naming a register too many costs a needless push,
  // whereas missing one would lose its value. The count is capped at the number of registers the
  // convention has.
  for (int32_t i = 0; i < callee.parameterCount(); ++i) words += slots(callee.parameterKind(i));
  auto args = std::span<const GPR>(row.argumentGprs)
                  .first(std::min<size_t>(static_cast<size_t>(words), row.argumentGprs.size()));
  if (std::find(args.begin(), args.end(), reg) != args.end()) return true;
  auto saved = row.savedGprs(&callee);
  return std::find(saved.begin(), saved.end(), reg) == saved.end();
}

// Loads one explicit operand into its argument register, with the parameter's kind choosing the
// width. It may run after earlier arguments have been written, so an address operand must not be
// based on a register they occupy.
void Amd64CallLowering::loadExplicit(GPR reg, TypeKind kind, const RuntimeCallOperand& operand) {
  const auto& v = operand.value();
  if (const auto* r = std::get_if<GPR>(&v)) {
    e().mov(reg, *r);
  } else if (const auto* n = std::get_if<std::shared_ptr<const IntArgument>>(&v)) {
    check(*n != nullptr, __LINE__);
    if (is64(kind)) {
      e().mov(reg, Number(static_cast<int64_t>((*n)->value())));
    } else {
      // Writing the 32-bit register clears the upper half on AMD64, so INT -1 gives
      // 0x00000000FFFFFFFF. The 64-bit branch extends the sign instead and would give all ones.
      e().mov(reg.asReg32(), Number((*n)->value()));
    }
  } else if (const auto* t = std::get_if<TDIndexSymbol>(&v)) {
    check(kind == TypeKind::INT && t->symbol() != nullptr, __LINE__);
    qkrn::assembler::Symbol* s = t->symbol()->asmSymbol();
    check(s != nullptr, __LINE__);
    e().mov(reg.asReg32(), qkrn::assembler::md::Immediate::tdindex32(s));
  } else if (const auto* c = std::get_if<const CallTarget*>(&v)) {
    check(*c != nullptr, __LINE__);
    e().loadSymbolAddress(reg, **c);
  } else if (const auto* s = std::get_if<qkrn::assembler::Symbol*>(&v)) {
    // A bare symbol passes its address, so this is a lea. An AddrMode operand, by contrast, passes
    // the contents of the memory it names.
    e().lea(reg, AddrMode::M(*s));
  } else if (const auto* a = std::get_if<AddrMode>(&v)) {
    if (is64(kind)) {
      e().mov(reg, a->as(Width::QWORD));
    } else {
      e().mov(reg.asReg32(), a->as(Width::DWORD));
    }
  } else if (std::holds_alternative<u::VarArgCount>(v)) {
    // The counted slots lie at the operand-stack top of the sequence start.
    e().lea(reg, AddrMode::M(Width::QWORD, regs::kSavedStack));
  } else {
    u::Traps::caseTrap();
  }
}

// Moves the arguments from their source to the places the layout gives and leaves the machine
// ready for the call instruction. Slot offsets count from the operand-stack top on entry, which
// kSavedStack holds until the stackBytes adjustment near the end. The returned register then holds
// the stack pointer the caller must restore after the call; the callee has to preserve it.
qkrn::assembler::md::GPR Amd64CallLowering::placeArguments(const ArgumentLayout& layout,
                                                           const CallArgumentSource& source,
                                                           std::optional<GPR> explicitTarget) {
  CodeEmitter& a = e();
  const u::TargetOS os = a.targetPlatform().os();
  const bool variadicWindows = layout.isVariadic() && u::TargetOSes::isWindows(os);
  const bool variadicUnix = layout.isVariadic() && u::TargetOSes::isUnix(os);
  const XMM xmmScratch = scratchXmm(layout.table());
  const int32_t count = layout.argumentCount();
  if (record() != nullptr && method().writesBaselineRegistersOnly()) {
    // Such a method's frame keeps no save of some registers its own callers
    // expect to survive: each of its calls must keep them itself.
    const PlatformRuntimeTable& t = layout.table();
    // The refusal happens while compiling, before any instruction of the sequence has been
    // emitted.
    if (!t.preservesXmms(PlatformRuntimeTable::VEX().calleeSavedXmms, layout.callee()) ||
        !t.preservesGprs(PlatformRuntimeTable::baselineKeptGprs(), layout.callee())) {
      fail("call of a " + std::string(t.name) +
           " callee that does not preserve rsi, rdi, r15, xmm6, xmm7 and xmm10-xmm15 from " +
           qualifiedMethodName());
    }
  }
  if (source.explicitOperands) {
    check(static_cast<int32_t>(source.operands.size()) == count, __LINE__);
  } else {
    check(static_cast<int32_t>(source.slotOffsets.size()) == count, __LINE__);
  }

  // The stack must be 16-byte aligned after the n bytes of stack arguments and shadow area are in
  // place, so n is subtracted, the result rounded down and n added back. With n = 24 and a stack
  // pointer of 0x1000, the steps give 0xFE8, 0xFE0 and 0xFF8; the 24 bytes that follow end at
  // 0xFE0. The pointer never rises above its start, so the operands are not overwritten.
  const int32_t n = layout.stackArgumentBytes() + layout.shadowAreaBytes();
  a.mov(regs::kSavedStack, regs::kStack);
  if (n > 0) a.sub(regs::kStack, n);
  a.and_(regs::kStack, -16);
  if (n > 0) a.add(regs::kStack, n);

  // Addresses go through kSavedStack and not the stack pointer, which moves with the alignment and
  // with each push.
  auto slot = [&](int32_t i, Width w) {
    return AddrMode::M(w, regs::kSavedStack, source.slotOffsets[static_cast<size_t>(i)]);
  };

  // Register arguments, in order.
  int32_t xmmCount = 0;
  // Explicit operands may already sit in argument registers. They are loaded one by one without
  // reordering, so this list of filled registers is what reveals an operand whose source has been
  // overwritten.
  std::vector<GPR> written;
  for (int32_t i = 0; i < count; ++i) {
    const TypeKind kind = layout.argumentKind(i);
    const ArgumentPlace& place = layout.place(i);
    if (const auto* g = std::get_if<GprArgLocation>(&place)) {
      if (!source.explicitOperands) {
        if (is64(kind)) {
          a.mov(g->reg(), slot(i, Width::QWORD));
        } else {
          a.mov(g->reg().asReg32(), slot(i, Width::DWORD));
        }
      } else {
        check(!isFloating(kind), __LINE__);
        const RuntimeCallOperand& operand = source.operands[static_cast<size_t>(i)];
        const auto* r = std::get_if<GPR>(&operand.value());
        // An operand already in its own argument register needs no move. It is still added to the
        // written list below, since the register now belongs to this argument.
        if (r == nullptr || *r != g->reg()) {
          if (r != nullptr && std::find(written.begin(), written.end(), *r) != written.end()) {
            fail("explicit argument of call (" + operand.toString() +
                 ") is overwritten by one of previous arguments passed on register");
          }
          // kSavedStack was overwritten at the start of the sequence, and kStackArgScratch is
          // reserved for the placement itself, so neither can supply an operand's value.
          if (r != nullptr && (*r == regs::kStackArgScratch || *r == regs::kSavedStack)) {
            fail("explicit argument of call (" + operand.toString() + ") could not be one of (" +
                 std::string(regs::kStackArgScratch.name()) + ", " +
                 std::string(regs::kSavedStack.name()) + ")");
          }
          loadExplicit(g->reg(), kind, operand);
        }
      }
      written.push_back(g->reg());
    } else if (const auto* x = std::get_if<XmmArgLocation>(&place)) {
      // Counted for variadic Unix callees, which expect the number of vector registers used in AL.
      ++xmmCount;
      check(!source.explicitOperands, __LINE__);
      // C promotes a float passed through an ellipsis to double, so the callee reads eight bytes
      // where the operand slot holds four.
      if (x->isVariadic() && kind == TypeKind::FLOAT) {
        a.cvtss2sd(x->reg(), slot(i, Width::DWORD));
      } else {
        a.loadXmm(kind, x->reg(), slot(i, kind == TypeKind::FLOAT ? Width::DWORD : Width::QWORD));
      }
      // The Windows x64 convention wants a variadic floating value in the matching integer
      // register too, because the callee may fetch it from either.
      if (x->isVariadic() && variadicWindows) a.movq(x->shadowGpr(), x->reg());
    }
  }

  // Stack arguments: each ends at its slot offset.
  std::vector<int32_t> onStack;
  for (int32_t i = 0; i < count; ++i) {
    if (std::holds_alternative<StackArgLocation>(layout.place(i))) onStack.push_back(i);
  }
  // Pushing goes towards lower addresses, so the last argument is pushed first and the first stack
  // argument ends lowest. A convention with reversed stack arguments keeps ascending order, which
  // puts its first one highest.
  if (!layout.table().reversedStackArguments) std::reverse(onStack.begin(), onStack.end());
  for (int32_t i : onStack) {
    const TypeKind kind = layout.argumentKind(i);
    if (!source.explicitOperands) {
      if (is64(kind)) {
        a.push(slot(i, Width::QWORD));
      } else if (kind == TypeKind::FLOAT && layout.isVariadicArgument(i)) {
        // Converted through the scratch XMM register, as the argument XMM registers are already
        // loaded, and then moved to a general register because push takes no XMM operand.
        a.cvtss2sd(xmmScratch, slot(i, Width::DWORD));
        a.movq(regs::kStackArgScratch, xmmScratch);
        a.push(regs::kStackArgScratch);
      } else {
        // The 32-bit load clears the upper half of the scratch register, so the pushed eight-byte
        // slot has a zero upper half and not whatever lay beside the operand.
        a.mov(regs::kStackArgScratch.asReg32(), slot(i, Width::DWORD));
        a.push(regs::kStackArgScratch);
      }
    } else {
      const RuntimeCallOperand& operand = source.operands[static_cast<size_t>(i)];
      const auto& v = operand.value();
      // Only registers and integer constants can go on the stack as explicit operands;
      // loadExplicit's other forms need a destination register and are refused here.
      if (const auto* r = std::get_if<GPR>(&v)) {
        a.push(*r);
      } else if (const auto* k = std::get_if<std::shared_ptr<const IntArgument>>(&v)) {
        a.push((*k)->value());
      } else {
        fail("illegal argument for RTS call (" + operandClassName(operand) + ")");
      }
    }
  }

  // The shadow area must be nearest the return address, below the stack arguments, so it is
  // reserved after the last push.
  if (layout.shadowAreaBytes() > 0) a.sub(regs::kStack, layout.shadowAreaBytes());
  // From here on kSavedStack is the stack pointer to restore after the call, with the operands
  // consumed. It can no longer serve as the base for slot(), so this has to follow the last
  // operand read.
  if (source.stackBytes > 0) a.add(regs::kSavedStack, source.stackBytes);
  if (variadicUnix) a.mov(Register8::AL, Number(xmmCount));
  if (layout.isIndirect() || layout.isIndirectToManaged()) {
    check(explicitTarget.has_value() && *explicitTarget != regs::kSavedStack, __LINE__);
    // The target address is the deepest operand and takes two slots, so it starts 16 bytes below
    // the new top. With one INT argument over it, stackBytes is 8 + 16 = 24 and the target is read
    // at 8 from the old top, just past the INT. Loading it last keeps argument placement from
    // disturbing it.
    a.mov(*explicitTarget, AddrMode::M(Width::QWORD, regs::kSavedStack, -16));
  }
  dropInstructionScratch();
  return regs::kSavedStack;
}

// Zeroes the instruction scratch register unless it was announced as live. The xor changes the
// flags, so a condition tested before argument placement cannot be used after it.
void Amd64CallLowering::dropInstructionScratch() {
  if (liveRegisters_ && std::find(liveRegisters_->begin(), liveRegisters_->end(),
                                  regs::kInstructionScratch) != liveRegisters_->end()) {
    return;
  }
  e().xor_(regs::kInstructionScratch.asReg32(), regs::kInstructionScratch.asReg32());
}

// Emits a runtime call that reports the text with the method's name. When reporting is switched
// off it emits nothing, so control simply runs on to the code that follows. When it is on, the
// method record must exist, since the message constant is created there.
void Amd64CallLowering::emitFatalError(std::string_view text) {
  if (!environment().fatalErrorReports()) return;
  std::string message =
      "QX Fatal Error: " + std::string(text) + " (method " + qualifiedMethodName() + ")";
  callRuntime(RuntimeEntry::VR_FatalError,
              {record()->newStringConstant(message, "FatalErrorMessage")});
}

// Pushes the value a call returned onto the operand stack in the form of its kind, reading the
// result register for integers and references and kFloatResult for floating kinds. The stack
// pointer must already be restored, or the value would land among the call's leftover arguments.
void Amd64CallLowering::pushCallResult(const CallSignature& method) {
  CodeEmitter& a = e();
  const TypeKind kind = method.resultKind();
  const GPR result = regs::kResult;
  switch (kind) {
    case TypeKind::VOID:
      return;
    case TypeKind::FLOAT:
    case TypeKind::DOUBLE:
      a.reserve(kind);
      a.storeXmm(kind, a.stackTop(kind), regs::kFloatResult);
      break;
    case TypeKind::BOOLEAN:
    case TypeKind::BYTE:
      // Kinds narrower than int are widened from their low bits, so the upper bits of the register
      // do not matter. A low byte of 0xFF becomes -1, and a boolean 1 stays 1.
      a.movsx(result.asReg32(), result.asReg8());
      a.push(result);
      break;
    case TypeKind::SHORT:
      a.movsx(result.asReg32(), Register::Helpers::getReg16(result));
      a.push(result);
      break;
    case TypeKind::CHAR:
      // CHAR is unsigned, so the low bits 0xFFFF become 65535, where the SHORT case above gives
      // -1.
      a.movzx(result.asReg32(), Register::Helpers::getReg16(result));
      a.push(result);
      break;
    case TypeKind::LONG:
      // A LONG takes two slots. The value is read from the lower one, the second push; the first
      // merely fills the upper slot.
      a.push(result);
      a.push(result);
      break;
    case TypeKind::INT:
    case TypeKind::CLASS:
    case TypeKind::ARRAY:
    case TypeKind::INTERFACE:
      a.push(result);
      break;
    default:
      u::Traps::caseTrap();
  }
  a.checkStackTop(kind);
}

// Completes a call set up by placeArguments. Restoring from kSavedStack drops stack arguments,
// shadow area, alignment padding and consumed operands in one move, after which the result takes
// their place.
void Amd64CallLowering::afterCall(const CodeGenMethod& method) {
  e().mov(regs::kStack, regs::kSavedStack);
  pushCallResult(method);
}

// Works on the argument register, so it belongs between placeArguments and the call, and before
// any load through the receiver.
void Amd64CallLowering::checkReceiver(const ArgumentLayout& layout) {
  e().nullCheck(layout.firstArgumentRegister());
}

// Describes operands lying on the operand stack: where each argument is, and how many bytes the
// whole call consumes.
CallArgumentSource Amd64CallLowering::javaSource(const ArgumentLayout& layout) const {
  CallArgumentSource source;
  source.slotOffsets = operandStackOffsets(layout.argumentKinds());
  for (TypeKind k : layout.argumentKinds()) source.stackBytes += 8 * slots(k);
  // The leading operands of an indirect call (the target address, and the
  // thread record of a call into managed code) lie under the arguments: the
  // call consumes them too, and the target is read from under the new top.
  if (layout.isIndirect() || layout.isIndirectToManaged()) {
    // An indirect call has one leading operand, the target. An indirect call into managed code has
    // two, the target and the thread record above it. They are the callee's first parameters, but
    // not among the layout's arguments, so their slots are added separately.
    const int32_t skipped = layout.isIndirect() ? 1 : 2;
    for (int32_t i = 0; i < skipped; ++i) {
      source.stackBytes += 8 * slots(layout.callee().parameterKind(i));
    }
  }
  return source;
}

// Emits an invoke that needs no dispatch table, choosing the sequence by the callee's call kind.
// Kinds that make their own transition into managed code, and the unchecked ones, must not also
// need a GC transition.
void Amd64CallLowering::emitJavaCall(JavaInvoke kind, const CodeGenMethod& callee,
                                     const CodeGenClass& cls) {
  const bool gcTransition = method().needsGcTransition(callee);
  switch (callee.callKind()) {
    case CallKind::NORMAL:
    case CallKind::INTRINSIC_WITH_BODY_CALL: {
      classChecks(kind, cls);
      // The transition comes before argument placement, so its scratch register cannot destroy a
      // loaded argument.
      if (gcTransition) enterGcSafe(e());
      ArgumentLayout layout = javaLayout(callee, false, false);
      placeArguments(layout, javaSource(layout), std::nullopt);
      if (kind != JavaInvoke::STATIC) checkReceiver(layout);
      const CallTarget* target = callee.symbol();
      check(target != nullptr, __LINE__);
      callTarget(*target);
      afterCall(callee);
      // By now afterCall has pushed the result, so the scratch register of this transition cannot
      // overwrite it.
      if (gcTransition) leaveGcSafe(e());
      return;
    }
    case CallKind::INDIRECT_CALL: {
      callee.checkDialectArguments("invoke");
      if (gcTransition) enterGcSafe(e());
      ArgumentLayout layout = javaLayout(callee, true, false);
      // placeArguments fills kIndirectTarget from the operand under the arguments, after all the
      // other loads.
      placeArguments(layout, javaSource(layout), regs::kIndirectTarget);
      e().call(regs::kIndirectTarget);
      afterCall(callee);
      if (gcTransition) leaveGcSafe(e());
      return;
    }
    case CallKind::CALL_TO_MANAGED:
      check(!gcTransition, __LINE__);
      return callToManaged(callee);
    case CallKind::INDIRECT_CALL_TO_MANAGED:
      check(!gcTransition, __LINE__);
      return callIndirectToManaged(callee);
    case CallKind::UNCHECKED_CALL:
      check(!gcTransition, __LINE__);
      return emitUncheckedCall(callee);
    case CallKind::UNCHECKED_NEW:
      check(!gcTransition, __LINE__);
      return emitUncheckedNew(callee);
    default:
      u::Traps::caseTrap();
  }
}

// Calls through a method table: the virtual table reached from the receiver's type descriptor, or
// an interface table that a runtime lookup returns. The arguments are placed first, because the
// dispatch reads the receiver from its argument register.
void Amd64CallLowering::emitTableCall(JavaInvoke kind, const CodeGenMethod& callee,
                                      const CodeGenClass& cls) {
  check(!method().needsGcTransition(callee), __LINE__);
  classChecks(kind, cls);
  ArgumentLayout layout = javaLayout(callee, false, false);
  placeArguments(layout, javaSource(layout), std::nullopt);
  checkReceiver(layout);
  const GPR receiver = layout.firstArgumentRegister();
  if (kind == JavaInvoke::VIRTUAL) {
    check(cls.isClass(), __LINE__);
    // This load goes through the receiver, so the null check above has to come first.
    e().mov(regs::kIndirectTarget,
            AddrMode::M(Width::QWORD, receiver, CodeEmitter::kTypeDescriptorDisp));
    e().call(AddrMode::M(Width::QWORD, regs::kIndirectTarget, callee.tableOffset()));
  } else {
    check(cls.isInterface(), __LINE__);
    check(environment().runtimeEntryConvention(RuntimeEntry::VR_MightInterfaceCast) ==
                  CallingConvention::VMCALL ||
              environment().runtimeEntryConvention(RuntimeEntry::VR_MightInterfaceCast) ==
                  CallingConvention::RTCALL,
          __LINE__);
    // The lookup keeps the call's argument registers and R14; its result,
    // the interface table, stays in RAX for the call.
    std::vector<GPR> live;
    for (int32_t i = 0; i < layout.argumentCount(); ++i) {
      if (const auto* g = std::get_if<GprArgLocation>(&layout.place(i))) live.push_back(g->reg());
    }
    // kSavedStack already holds the stack pointer to restore after the Java call, and the lookup's
    // own placement overwrites it. Without this entry afterCall would restore the wrong stack
    // pointer.
    live.push_back(regs::kSavedStack);
    setLiveRegisters(live);
    const CallTarget* symbol = cls.symbol();
    check(symbol != nullptr, __LINE__);
    // The pushes and pops around the lookup balance, so stack arguments, shadow area and alignment
    // are as placeArguments left them when the table call follows.
    callRuntime(RuntimeEntry::VR_MightInterfaceCast, {receiver, symbol});
    clearLiveRegisters();
    e().call(AddrMode::M(Width::QWORD, GPR::RAX, callee.tableOffset()));
  }
  afterCall(callee);
}

// Turns a constant-pool method reference into the matching call sequence. The order of the tests
// matters: polymorphic handle calls are taken out before the pool is asked for a method, then
// failed and run-time-linked references are handled, and only a resolved method is examined for
// its kind and class.
void Amd64CallLowering::invokeByIndex(JavaInvoke kind, int32_t cpIndex) {
  fe_jbc::ConstantPoolView* pool = method().constantPool();
  check(pool != nullptr, __LINE__);
  // Both tables are indexed by the numeric value of JavaInvoke, so their entries must stay in the
  // order static, special, virtual, interface.
  static constexpr fe_jbc::InvokeKind kPoolKinds[] = {
      fe_jbc::InvokeKind::STATIC, fe_jbc::InvokeKind::SPECIAL, fe_jbc::InvokeKind::VIRTUAL,
      fe_jbc::InvokeKind::INTERFACE};
  static constexpr int32_t kLinkKinds[] = {
      MetaAccessEmitter::kStaticMethod, MetaAccessEmitter::kSpecialMethod,
      MetaAccessEmitter::kVirtualMethod, MetaAccessEmitter::kInterfaceMethod};
  const auto k = static_cast<size_t>(kind);
  // MethodHandle.invoke and invokeExact (kinds 1 and 2) resolve to no
  // declared method: they call the invoker their site's record links.
  if (kind == JavaInvoke::VIRTUAL) {
    const int32_t polymorphic = pool->specialMethodKind(cpIndex);
    if (polymorphic == 1 || polymorphic == 2) return invokeDynamicSite(cpIndex, false);
  }
  ConstantPoolReference* ref = pool->methodRef(cpIndex, kPoolKinds[k]);
  check(ref != nullptr, __LINE__);
  const int32_t state = ref->state();
  if (state == MethodRefState::FAILED) {
    check(ref->failure() != nullptr, __LINE__);
    // A failed resolution does not stop compilation. The error is thrown by the emitted code if
    // execution reaches this invoke, and no call is emitted for it.
    checks().throwResolutionError(*ref->failure());
    return;
  }
  if (state != MethodRefState::RESOLVED && state != MethodRefState::LINKED_AT_RUN_TIME) {
    u::ErrorUtil::shouldNotReachHereInfo("constant-pool reference state " + std::to_string(state));
  }
  const CodeGenMethod* callee = ref->method();
  check(callee != nullptr, __LINE__);
  if (state == MethodRefState::LINKED_AT_RUN_TIME) {
    invokeThroughLinkCache(*callee, kLinkKinds[k], cpIndex);
    return;
  }
  const MethodHandleKind handle = callee->methodHandleKind();
  const bool linker =
      handle == MethodHandleKind::LINK_TO_VIRTUAL || handle == MethodHandleKind::LINK_TO_STATIC ||
      handle == MethodHandleKind::LINK_TO_SPECIAL || handle == MethodHandleKind::LINK_TO_INTERFACE;
  if (kind == JavaInvoke::STATIC && linker) return invokeSignaturePolymorphic(cpIndex, handle);
  if (kind == JavaInvoke::VIRTUAL && handle != MethodHandleKind::NONE) {
    if (handle == MethodHandleKind::INVOKE || handle == MethodHandleKind::INVOKE_EXACT) {
      return invokeDynamicSite(cpIndex, false);
    }
    return invokeSignaturePolymorphic(cpIndex, handle);
  }
  const CodeGenClass* cls = ref->referencedClass();
  // A reference that names no class of its own falls back to the class declaring the method, which
  // then receives the class checks.
  if (cls == nullptr) cls = callee->declaringClass();
  check(cls != nullptr, __LINE__);
  switch (kind) {
    case JavaInvoke::STATIC:
      return invokeStatic(*callee, *cls);
    case JavaInvoke::SPECIAL:
      return invokeSpecial(*callee, *cls);
    case JavaInvoke::VIRTUAL:
      return invokeVirtual(*callee, *cls);
    case JavaInvoke::INTERFACE:
      return invokeInterface(*callee, *cls);
  }
}

void Amd64CallLowering::invokeStaticByIndex(int32_t cpIndex) {
  invokeByIndex(JavaInvoke::STATIC, cpIndex);
}

void Amd64CallLowering::invokeSpecialByIndex(int32_t cpIndex) {
  invokeByIndex(JavaInvoke::SPECIAL, cpIndex);
}

void Amd64CallLowering::invokeVirtualByIndex(int32_t cpIndex) {
  invokeByIndex(JavaInvoke::VIRTUAL, cpIndex);
}

void Amd64CallLowering::invokeInterfaceByIndex(int32_t cpIndex) {
  invokeByIndex(JavaInvoke::INTERFACE, cpIndex);
}

// Calls a method whose target is found at run time, taking its address from a link cell.
// kLinkTarget has to keep that address throughout argument placement.
void Amd64CallLowering::invokeThroughLinkCache(const CodeGenMethod& callee, int32_t kind,
                                               int32_t cpIndex) {
  ArgumentLayout layout = javaLayout(callee, false, false);
  // Loaded while the operands are still on the operand stack, so registers used to fill the cell
  // cannot collide with placed arguments.
  meta().loadLinkCell(callee, kind, cpIndex, regs::kLinkTarget);
  placeArguments(layout, javaSource(layout), std::nullopt);
  if (kind != MetaAccessEmitter::kStaticMethod) checkReceiver(layout);
  e().call(regs::kLinkTarget);
  afterCall(callee);
}

// Leaves a call site's target and appendix in two distinct registers. The word at offset 8 of the
// site's cell is the target, and zero there means the site is unresolved and sends control to the
// runtime.
void Amd64CallLowering::resolveCallSite(int32_t cpIndex, bool isDynamic, GPR target, GPR appendix) {
  check(target != appendix, __LINE__);
  fe_jbc::ConstantPoolView* pool = method().constantPool();
  check(pool != nullptr, __LINE__);
  const CallTarget* cell =
      isDynamic ? pool->callSiteCell(cpIndex) : pool->methodHandleCallCell(cpIndex);
  check(cell != nullptr, __LINE__);
  CodeEmitter& a = e();
  Label* resolved = a.newLabel();
  a.mov(target, a.symbolOperand(*cell, target).disposed(8).as(Width::QWORD));
  a.test(target, target);
  a.jcc(CC::NZ, resolved);
  callRuntime(
      isDynamic ? RuntimeEntry::VR_ResolveInvokeDynamic : RuntimeEntry::VR_ResolveInvokeHandle,
      {cell});
  // The runtime returns the target in the result register; it is moved so that both paths reach
  // the label with it in the same place.
  if (target != regs::kResult) a.mov(target, regs::kResult);
  a.bind(resolved);
  // Read after the paths join and not beside the target, so the resolving path sees the cell as
  // the runtime call left it. The register could not have been kept across that call anyway, as no
  // live set is announced.
  a.mov(appendix, a.symbolOperand(*cell, appendix).disposed(16).as(Width::QWORD));
}

// Emits a call of invokeBasic or one of the linkTo methods, whose signature comes from the call
// site's descriptor. invoke and invokeExact are excluded, since they go through invokeDynamicSite.
void Amd64CallLowering::invokeSignaturePolymorphic(int32_t cpIndex, MethodHandleKind kind) {
  check(isManaged(method().callingConvention()), __LINE__);
  check(kind != MethodHandleKind::INVOKE && kind != MethodHandleKind::INVOKE_EXACT, __LINE__);
  const bool basic = kind == MethodHandleKind::INVOKE_BASIC;
  const bool linker =
      kind == MethodHandleKind::LINK_TO_VIRTUAL || kind == MethodHandleKind::LINK_TO_STATIC ||
      kind == MethodHandleKind::LINK_TO_SPECIAL || kind == MethodHandleKind::LINK_TO_INTERFACE;
  if (!basic && !linker) {
    fail("Unexpected signature polymorphic intrinsic " + std::string(nameOf(kind)));
  }
  fe_jbc::ConstantPoolView* pool = method().constantPool();
  check(pool != nullptr, __LINE__);
  // invokeBasic is an instance method of the handle (its first argument);
  // the linkers are static and take the member name last.
  SignatureParser signature(CallingConvention::MANAGED, !basic,
                            pool->methodDescriptor(cpIndex).view());
  CodeEmitter& a = e();
  const int32_t entryPoint = rts::CoreKindIds::builtInFieldMemberNameEntryPoint;
  if (basic) {
    ArgumentLayout layout(signature, false, false, a.targetPlatform().os(), nullptr, false);
    placeArguments(layout, javaSource(layout), std::nullopt);
    // invokeBasic finds its code by following the handle to its form, the form to its entry member
    // and that to the entry point. No null check is emitted here; the first load goes straight
    // through the handle.
    const GPR handle = layout.firstArgumentRegister();
    a.mov(GPR::RAX, a.builtInFieldOperand(handle, rts::CoreKindIds::builtInFieldMethodHandleForm)
                        .as(Width::QWORD));
    a.mov(GPR::RAX, a.builtInFieldOperand(GPR::RAX, rts::CoreKindIds::builtInFieldLambdaFormVmentry)
                        .as(Width::QWORD));
    a.call(a.builtInFieldOperand(GPR::RAX, entryPoint).as(Width::QWORD));
  } else {
    check(signature.parameterCount() > 0 &&
              isReference(signature.parameterKind(signature.parameterCount() - 1)),
          __LINE__);
    // The trailing member name selects the target and is not passed on. It is dropped from the
    // signature and popped from the operand stack together, so that the remaining offsets still
    // match the slots.
    signature.removeLastParameter();
    a.pop(regs::kLinkTarget);
    ArgumentLayout layout(signature, false, false, a.targetPlatform().os(), nullptr, false);
    placeArguments(layout, javaSource(layout), std::nullopt);
    // The linkers other than linkToStatic call an instance method, whose receiver is now the first
    // argument.
    if (kind != MethodHandleKind::LINK_TO_STATIC) checkReceiver(layout);
    a.call(a.builtInFieldOperand(regs::kLinkTarget, entryPoint).as(Width::QWORD));
  }
  a.mov(regs::kStack, regs::kSavedStack);
  pushCallResult(signature);
}

// Calls the invoker linked to a call site, passing the appendix as an extra last argument when
// there is one. That is known only at run time, so both argument layouts are emitted and the paths
// meet at a single call.
void Amd64CallLowering::invokeDynamicSite(int32_t cpIndex, bool isDynamic) {
  check(isManaged(method().callingConvention()), __LINE__);
  fe_jbc::ConstantPoolView* pool = method().constantPool();
  check(pool != nullptr, __LINE__);
  // invokedynamic's descriptor has no receiver; invoke/invokeExact take the
  // handle first.
  SignatureParser signature(CallingConvention::MANAGED, isDynamic,
                            pool->methodDescriptor(cpIndex).view());
  CodeEmitter& a = e();
  resolveCallSite(cpIndex, isDynamic, regs::kLinkTarget, GPR::RCX);
  Label* noAppendix = a.newLabel();
  Label* call = a.newLabel();
  a.test(GPR::RCX, GPR::RCX);
  a.jcc(CC::Z, noAppendix);
  {
    SignatureParser withAppendix = signature;
    withAppendix.addParameter(TypeKind::CLASS);
    // Pushing the appendix makes it an ordinary last operand. It also frees RCX, which the
    // placement may need for an argument.
    a.push(GPR::RCX);
    ArgumentLayout layout(withAppendix, false, false, a.targetPlatform().os(), nullptr, false);
    check(placeArguments(layout, javaSource(layout), std::nullopt) == regs::kSavedStack, __LINE__);
    a.jmp(call);
  }
  a.bind(noAppendix);
  {
    ArgumentLayout layout(signature, false, false, a.targetPlatform().os(), nullptr, false);
    // The two paths leave the same value in kSavedStack. For two INT arguments this one consumes
    // 16 bytes, while the other consumes 24 from a top that the push moved down by 8. One restore
    // after the call therefore serves both.
    check(placeArguments(layout, javaSource(layout), std::nullopt) == regs::kSavedStack, __LINE__);
  }
  a.bind(call);
  a.call(regs::kLinkTarget);
  a.mov(regs::kStack, regs::kSavedStack);
  pushCallResult(signature);
}

// Parameter 0 of an instance method is the receiver and is left out even when its kind is
// INTERFACE; for a static method, parameter 0 is an ordinary parameter.
bool CallLowering::isLongInterfaceParameter(const CodeGenMethod& m, int32_t index) {
  return m.passesLongInterfaces() && m.parameterKind(index) == TypeKind::INTERFACE &&
         (index > 0 || m.isStatic());
}

// Counts operand slots from parameter index first onwards. For INT, LONG, INT the result is 4 from
// index 0 and 3 from index 1; an index at or past the end gives 0.
int32_t CallLowering::signatureWords(const CallSignature& signature, int32_t first) {
  int32_t words = 0;
  for (int32_t i = first; i < signature.parameterCount(); ++i) {
    words += slots(signature.parameterKind(i));
  }
  return words;
}

int32_t Amd64CallLowering::argumentBytes(const CodeGenMethod& m) const {
  return 8 * m.argumentWords();
}

// Calls a managed method from unmanaged code. The thread record lies just under the arguments on
// the operand stack and is consumed with them. The sequence enters managed state, has the target's
// class prepared if needed, makes the call, and leaves managed state on both the normal and the
// exception path.
void Amd64CallLowering::callToManaged(const CodeGenMethod& m) {
  const CodeGenMethod* target = m.delegateTarget();
  check(target != nullptr && target->declaringClass() != nullptr, __LINE__);
  const CallTarget* type = target->declaringClass()->symbol();
  check(type != nullptr && epilogueEmitter() != nullptr, __LINE__);
  const int32_t k = epilogueEmitter()->callListRecordOffset();
  const int32_t n = argumentBytes(m);
  CodeEmitter& a = e();
  Label* ready = a.newLabel();
  Label* done = a.newLabel();
  // One register serves the transitions and holds the class's descriptor,
  // where the preparation takes its argument.
  ScratchScope scratch(a.scratchRegisters());
  const GPR work = scratch.acquire(regs::kRuntimeArgument0);
  // The arguments take n bytes from the top, so the thread operand starts at n. It must be in
  // kThread before enterManaged, which addresses the thread through it.
  a.mov(regs::kThread, AddrMode::M(Width::QWORD, regs::kStack, n));
  enterManaged(regs::kThread, work, k);
  a.loadSymbolAddress(work, *type);
  a.test(AddrMode::M(Width::DWORD, work, decl::ClassOrInterfTypeDesc::modifiers_OFFS),
         decl::TypeModifiers::PREPARED_VAL);
  a.jcc(CC::NZ, ready);
  GPR live[] = {work};
  setLiveRegisters(live);
  RuntimeCallOperand prepare[] = {work};
  // The class descriptor is already in the register that carries the first runtime argument. The
  // managed entry is allowed explicitly because the method being compiled may itself be unmanaged.
  callRuntime(RuntimeEntry::VR_PrepareType, prepare, true);
  clearLiveRegisters();
  // Preparing the class can leave an exception pending, in which case the target must not be
  // called.
  a.cmp(AddrMode::M(Width::QWORD, regs::kThread, EXECENV_exceptionObj), 0);
  a.jcc(CC::Z, ready);
  // Pops the arguments and the two-slot thread operand by hand, as no call does it on this path.
  // The result push that follows gives the stack the same depth as the normal path; the value
  // itself is just what the result register holds.
  a.add(regs::kStack, n + 2 * 8);
  pushCallResult(m);
  a.jmp(done);
  a.bind(ready);
  invokeTarget(m);
  a.bind(done);
  leaveManaged(regs::kThread, work, k);
  // Cleared last, because leaveManaged still writes the saved words back through kThread.
  a.mov(regs::kThread, Number(static_cast<int64_t>(0)));
}

// Calls a managed target whose address and thread record are both operands under the arguments. No
// class preparation is emitted, since the target is known only as an address.
void Amd64CallLowering::callIndirectToManaged(const CodeGenMethod& m) {
  check(epilogueEmitter() != nullptr, __LINE__);
  const int32_t k = epilogueEmitter()->callListRecordOffset();
  m.checkDialectArguments("invoke");
  ArgumentLayout layout = javaLayout(m, false, true);
  CallArgumentSource source = javaSource(layout);
  CodeEmitter& a = e();
  ScratchScope scratch(a.scratchRegisters());
  const GPR work = scratch.acquire(regs::kRuntimeArgument0);
  // stackBytes covers the arguments and the two leading two-slot operands. The target takes the
  // deepest 16 bytes and the thread the 16 above it, so the thread starts 32 bytes from the far
  // end: with one INT argument, 40 - 32 = 8.
  a.mov(regs::kThread, AddrMode::M(Width::QWORD, regs::kStack, source.stackBytes - 4 * 8));
  enterManaged(regs::kThread, work, k);
  placeArguments(layout, source, regs::kIndirectTarget);
  a.call(regs::kIndirectTarget);
  afterCall(m);
  leaveManaged(regs::kThread, work, k);
  a.mov(regs::kThread, Number(static_cast<int64_t>(0)));
}

// Makes the actual call for callToManaged. The layout is that of the delegate target, while the
// result is pushed by the kind that m declares.
void Amd64CallLowering::invokeTarget(const CodeGenMethod& m) {
  const CodeGenMethod* target = m.delegateTarget();
  check(target != nullptr && target->symbol() != nullptr, __LINE__);
  ArgumentLayout layout = javaLayout(*target, false, false);
  placeArguments(layout, javaSource(layout), std::nullopt);
  if (!target->isStatic()) checkReceiver(layout);
  callTarget(*target->symbol());
  // The target's layout knows nothing of the thread operand, so its two slots are added here,
  // before afterCall copies the register to the stack pointer. With one INT argument the total is
  // 8 + 16 = 24, equal to what the exception path pops.
  e().add(regs::kSavedStack, 16);
  afterCall(m);
}

// Calls the real target behind an unchecked method. Instance methods with a table slot are
// dispatched on the receiver, by virtual table or interface table as the declaring class requires;
// the rest are called directly, with no class checks emitted here.
void Amd64CallLowering::emitUncheckedCall(const CodeGenMethod& m) {
  const CodeGenMethod* target = m.realTarget();
  check(target != nullptr, __LINE__);
  const CodeGenClass* declaring = target->declaringClass();
  if (!target->isStatic() && target->hasTableSlot()) {
    check(declaring != nullptr, __LINE__);
    if (declaring->isClass() || declaring->dispatchesInterfaceCallsByVtable()) {
      emitTableCall(JavaInvoke::VIRTUAL, *target, *declaring);
    } else {
      emitTableCall(JavaInvoke::INTERFACE, *target, *declaring);
    }
    return;
  }
  check(target->symbol() != nullptr, __LINE__);
  ArgumentLayout layout = javaLayout(*target, false, false);
  placeArguments(layout, javaSource(layout), std::nullopt);
  if (!target->isStatic()) checkReceiver(layout);
  callTarget(*target->symbol());
  afterCall(*target);
}

// Allocates the object and rearranges the operand stack for the constructor, which takes the new
// reference as an extra first argument under those already pushed.
void Amd64CallLowering::prepareUncheckedNew(const CodeGenMethod& m) {
  const CodeGenMethod* constructor = m.constructorTarget();
  check(constructor != nullptr, __LINE__);
  const CodeGenClass* cls = constructor->declaringClass();
  if (!constructor->isConstructor() || cls == nullptr || !cls->isClass() ||
      constructor->passesLongInterfaces() != m.passesLongInterfaces() ||
      constructor->parameterCount() != m.parameterCount() + 1) {
    fail("target method should have one extra param - this");
  }
  checks().allocate(*cls);
  CodeEmitter& a = e();
  const int32_t words = m.argumentWords();
  if (words == 0) {
    // With no arguments to step over, duplicating the top is enough: one copy is the receiver and
    // the other remains as the expression's value.
    a.push(AddrMode::M(Width::QWORD, regs::kStack));
    return;
  }
  // The reference (now on top) goes under the arguments twice: the
  // constructor's receiver and the expression's value.
  a.mov(GPR::RAX, AddrMode::M(Width::QWORD, regs::kStack));
  a.reserve(1);
  // Moves each argument word down two slots, starting at the top, so that a word is read before
  // anything is written over it. With two words, after reserving a slot, 16 goes to 0 and 24 to 8,
  // and the reference then fills 16 and 24. RBX is overwritten as the copy register.
  for (int32_t i = 0; i < words; ++i) {
    a.mov(GPR::RBX, AddrMode::M(Width::QWORD, regs::kStack, (i + 2) * 8));
    a.mov(AddrMode::M(Width::QWORD, regs::kStack, i * 8), GPR::RBX);
  }
  a.mov(AddrMode::M(Width::QWORD, regs::kStack, words * 8), GPR::RAX);
  a.mov(AddrMode::M(Width::QWORD, regs::kStack, (words + 1) * 8), GPR::RAX);
}

void Amd64CallLowering::emitUncheckedNew(const CodeGenMethod& m) {
  prepareUncheckedNew(m);
  const CodeGenMethod& constructor = *m.constructorTarget();
  check(constructor.symbol() != nullptr, __LINE__);
  ArgumentLayout layout = javaLayout(constructor, false, false);
  placeArguments(layout, javaSource(layout), std::nullopt);
  checkReceiver(layout);
  callTarget(*constructor.symbol());
  // The constructor consumes its arguments and one copy of the reference. Having no result to
  // push, it leaves the second copy on top as the value of the expression.
  afterCall(constructor);
}

void Amd64CallLowering::invokeStatic(const CodeGenMethod& callee, const CodeGenClass& cls) {
  emitJavaCall(JavaInvoke::STATIC, callee, cls);
}

void Amd64CallLowering::invokeSpecial(const CodeGenMethod& callee, const CodeGenClass& cls) {
  emitJavaCall(JavaInvoke::SPECIAL, callee, cls);
}

// A method without a table slot needs no dispatch on the receiver's type and is called like a
// special one, though still with a receiver check on the normal path.
void Amd64CallLowering::invokeVirtual(const CodeGenMethod& callee, const CodeGenClass& cls) {
  if (callee.hasTableSlot()) {
    emitTableCall(JavaInvoke::VIRTUAL, callee, cls);
  } else {
    emitJavaCall(JavaInvoke::VIRTUAL, callee, cls);
  }
}

void Amd64CallLowering::invokeInterface(const CodeGenMethod& callee, const CodeGenClass& cls) {
  if (!callee.hasTableSlot()) {
    emitJavaCall(JavaInvoke::INTERFACE, callee, cls);
    return;
  }
  const CodeGenClass* declaring = callee.declaringClass();
  // A method declared by a class is one of java.lang.Object's, which an
  // interface method reference may resolve to (Runnable.hashCode): it is
  // called through the receiver's virtual table, as invokevirtual calls it.
  if (declaring != nullptr &&
      (declaring->isClass() || declaring->dispatchesInterfaceCallsByVtable())) {
    emitTableCall(JavaInvoke::VIRTUAL, callee, *declaring);
  } else {
    emitTableCall(JavaInvoke::INTERFACE, callee, declaring != nullptr ? *declaring : cls);
  }
}

// Copies one word of the thread's call list area, which starts at 0x60, into the record in the
// frame. The byte index i is the same on both sides, so the record mirrors the thread's layout and
// restoreCallListWord can reverse the copy.
void Amd64CallLowering::saveCallListWord(GPR thread, GPR scratch, int32_t offset, int32_t i) {
  e().mov(scratch, AddrMode::M(Width::QWORD, thread, 0x60 + i));
  e().mov(AddrMode::M(Width::QWORD, regs::kFrame, offset + i), scratch);
}

// Clears the thread's first word and points its third at the frame record. The previous values
// must have been saved already, since this overwrites them; the second word, at 0x68, is left as
// it is.
void Amd64CallLowering::linkCallListRecord(GPR thread, GPR scratch, int32_t offset) {
  e().mov(AddrMode::M(Width::QWORD, thread, 0x60), 0);
  e().lea(scratch, AddrMode::M(regs::kFrame, offset));
  e().mov(AddrMode::M(Width::QWORD, thread, 0x70), scratch);
}

void Amd64CallLowering::restoreCallListWord(GPR thread, GPR scratch, int32_t offset, int32_t i) {
  e().mov(scratch, AddrMode::M(Width::QWORD, regs::kFrame, offset + i));
  e().mov(AddrMode::M(Width::QWORD, thread, 0x60 + i), scratch);
}

// Saves the thread's three call list words, links the frame record and zeroes the frame register.
// The frame-relative stores have to precede the zeroing, and nothing emitted before leaveManaged
// may address the frame through kFrame.
void Amd64CallLowering::enterManaged(GPR thread, GPR scratch, int32_t offset) {
  for (int32_t i : {0, 8, 16}) saveCallListWord(thread, scratch, offset, i);
  linkCallListRecord(thread, scratch, offset);
  e().mov(regs::kSavedFrame, regs::kFrame);
  e().xor_(regs::kFrame, regs::kFrame);
}

// Brings the frame register back first, because the saved words are read through it. kSavedFrame
// must therefore have survived the managed call, which is why the constructor requires it to be
// preserved.
void Amd64CallLowering::leaveManaged(GPR thread, GPR scratch, int32_t offset) {
  e().mov(regs::kFrame, regs::kSavedFrame);
  for (int32_t i : {0, 8, 16}) restoreCallListWord(thread, scratch, offset, i);
}

// Copies the stack arguments this method received into a new outgoing area, leaving register
// arguments where they are. The returned RBX holds the stack pointer from before the copy, for the
// caller to restore.
qkrn::assembler::md::GPR Amd64CallLowering::forwardIncomingArguments(const CodeGenMethod& m) {
  check(!threadRegisterProvider()->keepsThreadInFrame(m), __LINE__);
  ArgumentLayout layout(m, false, false, e().targetPlatform().os(), nullptr, false);
  e().mov(GPR::RBX, regs::kStack);
  const int32_t n = layout.stackArgumentBytes();
  if (n > 0) e().sub(regs::kStack, n);
  e().and_(regs::kStack, -16);
  if (n > 0) e().add(regs::kStack, n);
  // Starts at the highest incoming word so that the pushes recreate the original order. For n = 24
  // the offsets from the base are 16, 8 and 0, leaving the first stack argument lowest again.
  for (int32_t off = epilogueEmitter()->incomingArgumentBase() + n - 8, k = 0; k < n / 8;
       ++k, off -= 8) {
    e().push(AddrMode::M(Width::QWORD, regs::kFrame, off));
  }
  return GPR::RBX;
}

// Prepares the call of a native method's implementation from within its wrapper. The incoming Java
// arguments are first spilled to the operand stack behind the environment and, for a static
// method, the class object; placeArguments then loads them by the native layout. Spilling first
// avoids overwriting an argument that changes register between the two conventions.
qkrn::assembler::md::GPR Amd64CallLowering::prepareNativeCall(const CodeGenMethod& m,
                                                              GPR environment) {
  check(!threadRegisterProvider()->keepsThreadInFrame(m), __LINE__);
  CodeEmitter& a = e();
  const u::TargetOS os = a.targetPlatform().os();
  ArgumentLayout java(m, false, false, os, nullptr, false);
  NativeSignature nativeView(m, m.isStatic(), u::Architecture::AMD64);
  ArgumentLayout native(nativeView, false, false, os, nullptr, false);
  a.pushWordRegister(threadRegisterProvider()->threadRegister(environment));
  if (m.isStatic()) {
    const CallTarget* classObject = m.classObjectSlot();
    check(classObject != nullptr, __LINE__);
    a.push(a.symbolOperand(*classObject, regs::kStackArgScratch).as(Width::QWORD));
  }
  const int32_t base = epilogueEmitter()->incomingArgumentBase();
  for (int32_t i = 0; i < java.argumentCount(); ++i) {
    const TypeKind kind = java.argumentKind(i);
    const ArgumentPlace& place = java.place(i);
    // The filler goes in before the value, so the value of a two-slot kind ends in the lower slot,
    // where operandStackOffsets expects it.
    if (slots(kind) == 2) a.pushFiller();
    if (const auto* g = std::get_if<GprArgLocation>(&place)) {
      a.push(g->reg());
    } else if (const auto* x = std::get_if<XmmArgLocation>(&place)) {
      a.reserve(1);
      a.storeXmm(kind, a.stackTop(kind), x->reg());
    } else {
      const auto& s = std::get<StackArgLocation>(place);
      // Incoming stack arguments are read through the frame register, whose distance to them does
      // not change as the spills push.
      a.push(AddrMode::M(Width::QWORD, regs::kFrame, s.offset() + base));
    }
    a.checkStackTop(kind);
  }
  // The native arguments: the environment, the class of a static method,
  // then the Java arguments, each on its operand-stack slot.
  std::vector<TypeKind> kinds(native.argumentKinds().begin(), native.argumentKinds().end());
  CallArgumentSource source;
  // The offsets come from the native signature, so the pushes above must match its kinds slot for
  // slot, in the same order.
  source.slotOffsets = operandStackOffsets(kinds);
  for (TypeKind k : kinds) source.stackBytes += 8 * slots(k);
  return placeArguments(native, source, std::nullopt);
}

}  // namespace qjit::be386
