/*
 * Emits the short machine-code sequences from which compiled methods are built: operand
 * addressing, stack traffic, moves, conversions, run-time checks, fences and garbage-collection
 * polls. Components are bound first, then a method record is set; checks and polls read that
 * record to choose between raising a Java exception, reporting a fatal error or emitting nothing.
 * Failures go out through the call lowering. The general emitter holds the shared sequences and
 * leaves the word-size dependent steps to hooks, which the x86-64 emitter at the end fills in.
 * There a 64-bit value takes two stack words, with the value on top of a filler.
 */
#include "compiler/be_386/components/CodeEmitter.h"

#include <string>
#include <vector>

#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/components/CallLowering.h"
#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/be_386/components/ListingMarker.h"
#include "compiler/be_386/components/RegisterRoles.h"
#include "compiler/u/OptionCatalogue.h"
#include "runtime/jobject/declared/ThreadLayout.h"

namespace qjit::be386 {

using qkrn::assembler::md::CC;
using qkrn::assembler::md::Immediate;
using qkrn::assembler::md::Register16;
using qkrn::assembler::md::Register8;
using Helpers = qkrn::assembler::md::Register::Helpers;

namespace {

constexpr const char* kModule = "src/be_386/components/CodeEmitter";
// The register whose content fills slots reserved by pushes.
constexpr qkrn::assembler::md::GPR kFillerSource = qkrn::assembler::md::GPR::RAX;

// Takes the line from the caller, because __LINE__ expanded here would name this helper instead of
// the failed check.
void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

[[noreturn]] void illegalConvert(TypeKind from, TypeKind to) {
  throw u::InternalError("Illegal SSE-convert from " + std::string(nameOf(from)) + " to " +
                         std::string(nameOf(to)));
}

}  // namespace

// The word size and both option answers are read once here, so an option changed later does not
// affect an emitter that already exists.
CodeEmitter::CodeEmitter(const CodeGenEnvironment& environment, u::Architecture cpu,
                         qkrn::assembler::Emitter* emitter)
    : Assembler(emitter),
      environment_(environment),
      targetPlatform_(environment.targetPlatform()),
      wordSize_(u::Architectures::pointerSize(cpu)),
      enrichmentChecks_(
          targetPlatform_.isOptionSet(u::BoolOption::of(u::BoolOption::GenerateEnrichmentChecks))),
      baadFoodFiller_(targetPlatform_.baadFoodFiller()) {}

CodeEmitter::~CodeEmitter() = default;

// Has to run before any failing check is emitted or a GC-safe region is entered, since both use
// the components looked up here.
void CodeEmitter::initComponent(fe_jbc::ClassContext& registry) {
  BoundComponents c;
  c.callLowering = registry.lookup<CallLowering>("CallLowering");
  c.threadRegisterProvider = registry.lookup<ThreadRegisterProvider>("ThreadRegisterProvider");
  bindComponents(c);
}

// Keeps a pointer to the record, not a copy, so the record must stay alive while code is emitted
// for it. The environment is told as well, so both work on the same method.
void CodeEmitter::setMethod(MethodCompilationRecord& record) {
  record_ = &record;
  environment_.enterMethod(record);
}

const CodeGenMethod& CodeEmitter::method() const {
  return record().method();
}

// Fails when no method has been set yet, which also guards method() and the checks that ask for
// the calling convention.
MethodCompilationRecord& CodeEmitter::record() const {
  check(record_ != nullptr, __LINE__);
  return *record_;
}

CallLowering& CodeEmitter::callLowering() const {
  check(components_.callLowering != nullptr, __LINE__);
  return *components_.callLowering;
}

// ---------------------------------------------------------------- operands

qkrn::assembler::Width CodeEmitter::widthOf(TypeKind kind) {
  // References get the address width rather than a fixed QWORD, which leaves their size to the
  // target. VOID has no operand and is an error.
  switch (kind) {
    case TypeKind::LONG:
    case TypeKind::DOUBLE:
      return Width::QWORD;
    case TypeKind::INT:
    case TypeKind::FLOAT:
      return Width::DWORD;
    case TypeKind::SHORT:
    case TypeKind::CHAR:
      return Width::WORD;
    case TypeKind::BYTE:
    case TypeKind::BOOLEAN:
      return Width::BYTE;
    case TypeKind::CLASS:
    case TypeKind::ARRAY:
    case TypeKind::INTERFACE:
      return Width::ADDRESS_WIDE;
    case TypeKind::VOID:
      break;
  }
  u::ErrorUtil::shouldNotReachHere();
}

qkrn::assembler::md::AddrMode CodeEmitter::stackTop() const {
  return AddrMode::M(regs::kStack);
}

qkrn::assembler::md::AddrMode CodeEmitter::stackTop(TypeKind kind) const {
  return AddrMode::M(widthOf(kind), regs::kStack);
}

// Depth counts values of this kind, not words: with 8-byte words, a LONG at depth 1 lies 1 * 2 * 8
// = 16 bytes above the stack pointer. The values above it must therefore take as many slots as
// this kind does.
qkrn::assembler::md::AddrMode CodeEmitter::stackSlot(TypeKind kind, int32_t depth) const {
  if (depth == 0) return stackTop(kind);
  return AddrMode::M(widthOf(kind), regs::kStack, depth * slots(kind) * wordSize_);
}

// Here depth counts single words, unlike in the overload with a kind.
qkrn::assembler::md::AddrMode CodeEmitter::stackSlot(int32_t depth) const {
  if (depth == 0) return stackTop();
  return AddrMode::M(regs::kStack, depth * wordSize_);
}

// References carry a set lowest bit, and the displacement takes that 1 off again: a field at
// offset 16 is addressed as reg + 15. The register must hold such a tagged reference, not a plain
// address.
qkrn::assembler::md::AddrMode CodeEmitter::fieldOperand(GPR reg, int32_t offset) {
  return AddrMode::M(reg, offset - 1);
}

qkrn::assembler::md::AddrMode CodeEmitter::builtInFieldOperand(GPR reg, int32_t field) const {
  return fieldOperand(reg, environment_.builtInFieldOffset(field));
}

qkrn::assembler::md::AddrMode CodeEmitter::arrayLengthOperand(GPR reg) {
  return AddrMode::M(reg, kArrayLengthDisp);
}

// The element width also gives the index scale, so index 3 of an INT array adds 12 bytes to the
// displacement of the first element. The index register takes part with its full width, so its
// upper half must be valid.
qkrn::assembler::md::AddrMode CodeEmitter::arrayElementOperand(GPR base, GPR index, TypeKind kind) {
  Width w = widthOf(kind);
  return AddrMode::M(w, base, AddrMode::scaled(w, index), kArrayElementsDisp);
}

qkrn::assembler::md::AddrMode CodeEmitter::typeDescriptorOperand(GPR reg) {
  return AddrMode::M(reg, kTypeDescriptorDisp);
}

// A target without an assembler symbol cannot be addressed, so code generation stops here rather
// than passing a null symbol on.
qkrn::assembler::Symbol* CodeEmitter::symbolOf(const CallTarget& target) {
  Symbol* s = target.asmSymbol();
  if (s == nullptr) u::ErrorUtil::shouldNotReachHereInfo("No symbol for " + target.toString());
  return s;
}

// May emit a load before it returns the operand. DIRECT leaves the scratch register alone, while
// INDIRECT and FAR overwrite it, and the operand is then good only as long as scratch keeps its
// value.
qkrn::assembler::md::AddrMode CodeEmitter::symbolOperand(const CallTarget& target, GPR scratch) {
  Symbol* s = symbolOf(target);
  switch (target.callTargetKind()) {
    case CallTargetKind::DIRECT:
      return AddrMode::M(s);
    case CallTargetKind::INDIRECT:
      mov(scratch, AddrMode::M(addressWidth(), s));
      return AddrMode::M(scratch);
    case CallTargetKind::FAR:
      mov(scratch, absoluteAddress(s));
      return AddrMode::M(scratch);
  }
  u::ErrorUtil::shouldNotReachHere();
}

int32_t CodeEmitter::labelPosition(Label* label) {
  return getEmitter()->getLabelPosition(label);
}

// ------------------------------------------------------------------- stack

void CodeEmitter::popValue(TypeKind kind, GPR first, GPR second) {
  // The first register gets the top word. For a wide kind the word beneath it goes to the second,
  // which on x86-64 is just the filler.
  pop(first);
  if (isWide(kind)) pop(second);
}

void CodeEmitter::popPair(const RegisterPair& pair) {
  pop(pair.low());
  pop(pair.high());
}

// The high half goes first so that the low half ends up at the lower address, as little-endian
// order requires; popPair takes them off in the reverse order.
void CodeEmitter::pushPair(const RegisterPair& pair) {
  push(pair.high());
  push(pair.low());
}

// Up to four words are popped into the scratch register, whose content is lost; more words, or no
// scratch register, take one addition to the stack pointer. Two LONGs are 4 words and give four
// pops, three are 6 words and give an addition of 48 with 8-byte words.
void CodeEmitter::drop(TypeKind kind, int32_t count, std::optional<GPR> scratch) {
  int32_t total = count * slots(kind);
  if (!scratch || total >= 5) {
    if (total != 0) add(regs::kStack, total * wordSize_);
    return;
  }
  for (int32_t i = 0; i < total; ++i) pop(*scratch);
}

void CodeEmitter::dropWords(int32_t count) {
  if (count != 0) add(regs::kStack, count * wordSize_);
}

void CodeEmitter::reserve(int32_t n) {
  // From five slots on, one adjustment replaces the pushes: n = 5 moves the stack pointer down by
  // 40 bytes with 8-byte words and writes nothing to the slots.
  if (n >= 5) {
    add(regs::kStack, -n * wordSize_);
    return;
  }
  // A few slots are pushed: what they hold is not a value.
  for (int32_t i = 0; i < n; ++i) push(kFillerSource);
}

// Kinds narrower than INT are widened in the scratch register before the push: a BYTE of 0xFF
// becomes -1, whereas a CHAR of 0xFFFF becomes 65535. References are pushed straight from memory
// without touching scratch. INTERFACE is refused, so callers have to pick another kind for such
// values.
void CodeEmitter::pushFromMemory(TypeKind kind, const AddrMode& src, GPR scratch, bool atomic) {
  switch (kind) {
    case TypeKind::LONG:
    case TypeKind::DOUBLE:
      pushInt64FromMemory(src.as(Width::QWORD), atomic);
      return;
    case TypeKind::INT:
    case TypeKind::FLOAT:
      pushInt32FromMemory(src.as(Width::DWORD), scratch);
      return;
    case TypeKind::SHORT:
      movsx(Helpers::getReg32(scratch), src.as(Width::WORD));
      push(scratch);
      return;
    case TypeKind::CHAR:
      movzx(Helpers::getReg32(scratch), src.as(Width::WORD));
      push(scratch);
      return;
    case TypeKind::BYTE:
    case TypeKind::BOOLEAN:
      movsx(Helpers::getReg32(scratch), src.as(Width::BYTE));
      push(scratch);
      return;
    case TypeKind::CLASS:
    case TypeKind::ARRAY:
      push(src.as(Width::ADDRESS_WIDE));
      return;
    case TypeKind::INTERFACE:
    case TypeKind::VOID:
      break;
  }
  u::ErrorUtil::shouldNotReachHere();
}

// Only FAR needs the scratch register, because x86-64 has no push of a 64-bit immediate. INDIRECT
// pushes the content of the slot, which is the address itself.
void CodeEmitter::pushSymbolAddress(const CallTarget& target, std::optional<GPR> scratch) {
  Symbol* s = symbolOf(target);
  switch (target.callTargetKind()) {
    case CallTargetKind::DIRECT:
      pushDirectAddress(s);
      return;
    case CallTargetKind::INDIRECT:
      push(AddrMode::M(addressWidth(), s));
      return;
    case CallTargetKind::FAR:
      check(scratch.has_value(), __LINE__);
      mov(*scratch, absoluteAddress(s));
      push(*scratch);
      return;
  }
  u::ErrorUtil::shouldNotReachHere();
}

void CodeEmitter::pushAddressValue(const CallTarget& target, TypeKind kind,
                                   std::optional<GPR> scratch) {
  check(kind == TypeKind::INT || kind == TypeKind::LONG, __LINE__);
  // A LONG takes two words, so the extra slot is reserved first and the address ends up on top of
  // it.
  if (kind == TypeKind::LONG) reserve(1);
  pushSymbolAddress(target, scratch);
}

void CodeEmitter::pushTypeIndex(const CodeGenClass& cls) {
  const CallTarget* target = cls.symbol();
  check(target != nullptr, __LINE__);
  push(Immediate::tdindex32(symbolOf(*target)));
}

// The first register of the list gets the highest slot: three registers go to offsets 32, 16 and
// 0. The unaligned move is used, so the stack pointer need not be a multiple of 16.
void CodeEmitter::saveXmms(Assembler& a, std::span<const XMM> list) {
  auto n = static_cast<int32_t>(list.size());
  if (n == 0) return;
  a.sub(regs::kStack, 16 * n);
  for (int32_t i = 0; i < n; ++i) {
    a.movdqu(AddrMode::M(Width::OWORD, regs::kStack, 16 * (n - 1 - i)),
             list[static_cast<size_t>(i)]);
  }
}

// Expects the same list in the same order as saveXmms, and the stack pointer where that left it,
// since slots are found by position alone.
void CodeEmitter::restoreXmms(Assembler& a, std::span<const XMM> list) {
  auto n = static_cast<int32_t>(list.size());
  if (n == 0) return;
  for (int32_t i = n - 1; i >= 0; --i) {
    a.movdqu(list[static_cast<size_t>(i)],
             AddrMode::M(Width::OWORD, regs::kStack, 16 * (n - 1 - i)));
  }
  a.add(regs::kStack, 16 * n);
}

// ---------------------------------------------- moves, stores, conversions

void CodeEmitter::store(TypeKind kind, GPR low, std::optional<GPR> high, const AddrMode& dst,
                        bool isVolatile) {
  // The narrow kinds write just the low part of the register, so the bytes next to the destination
  // stay untouched.
  switch (kind) {
    case TypeKind::LONG:
    case TypeKind::DOUBLE:
      store64(low, high, dst.as(Width::QWORD), isVolatile);
      break;
    case TypeKind::INT:
    case TypeKind::FLOAT:
      mov(dst.as(Width::DWORD), Helpers::getReg32(low));
      break;
    case TypeKind::SHORT:
    case TypeKind::CHAR:
      mov(dst.as(Width::WORD), Helpers::getReg16(low));
      break;
    case TypeKind::BYTE:
    case TypeKind::BOOLEAN:
      mov(dst.as(Width::BYTE), Helpers::getReg8(low));
      break;
    case TypeKind::CLASS:
    case TypeKind::ARRAY:
      mov(dst.as(Width::ADDRESS_WIDE), low);
      break;
    case TypeKind::INTERFACE:
    case TypeKind::VOID:
      u::ErrorUtil::shouldNotReachHere();
  }
  // The fence follows the store so that later loads cannot overtake it. It may use the low
  // register as scratch, so after a volatile store the caller must not count on that register.
  if (isVolatile) volatileFence(low);
}

void CodeEmitter::storeXmm(TypeKind kind, const AddrMode& dst, XMM xmm) {
  if (isWide(kind)) {
    movsd(dst, xmm);
  } else {
    movss(dst, xmm);
  }
}

void CodeEmitter::loadXmm(TypeKind kind, XMM xmm, const AddrMode& src) {
  if (isWide(kind)) {
    movsd(xmm, src);
  } else {
    movss(xmm, src);
  }
}

// A NaN on either side sets the zero, parity and carry flags together, so the code that follows
// has to test parity to tell unordered from equal.
void CodeEmitter::compareXmm(TypeKind kind, XMM xmm, const AddrMode& src) {
  if (isWide(kind)) {
    ucomisd(xmm, src);
  } else {
    ucomiss(xmm, src);
  }
}

// Covers floating to integral, integral to floating, and FLOAT to or from DOUBLE; a conversion
// between equal or two integral kinds is an error. The width of the integer side comes from the
// destination register or the source operand, not from the kind.
void CodeEmitter::convert(TypeKind from, TypeKind to, Register dst, const AddrMode& src) {
  if (isIntegral(to)) {
    if (!isFloating(from) || dst.isXMM()) illegalConvert(from, to);
    // The truncating forms round toward zero, so -2.7 gives -2. NaN and values out of range give
    // the instruction's indefinite value, 0x80000000 for a 32-bit register, and no adjustment is
    // emitted here.
    if (from == TypeKind::DOUBLE) {
      cvttsd2si(dst, src);
    } else {
      cvttss2si(dst, src);
    }
    return;
  }
  if (!isFloating(to)) illegalConvert(from, to);
  if (!dst.isXMM()) u::Traps::classCast("XMM");
  XMM x = XMM::byOrdinal(dst.ordinal());
  if (isIntegral(from)) {
    if (to == TypeKind::DOUBLE) {
      cvtsi2sd(x, src);
    } else {
      cvtsi2ss(x, src);
    }
    return;
  }
  if (from == TypeKind::FLOAT && to == TypeKind::DOUBLE) {
    cvtss2sd(x, src);
  } else if (from == TypeKind::DOUBLE && to == TypeKind::FLOAT) {
    cvtsd2ss(x, src);
  } else {
    illegalConvert(from, to);
  }
}

// Leaves the address itself in the register for each target kind: computed for DIRECT, read from
// its slot for INDIRECT, and as a 64-bit immediate for FAR.
void CodeEmitter::loadSymbolAddress(GPR reg, const CallTarget& target) {
  Symbol* s = symbolOf(target);
  switch (target.callTargetKind()) {
    case CallTargetKind::DIRECT:
      lea(reg, AddrMode::M(s));
      return;
    case CallTargetKind::INDIRECT:
      mov(reg, AddrMode::M(addressWidth(), s));
      return;
    case CallTargetKind::FAR:
      mov(reg, absoluteAddress(s));
      return;
  }
  u::ErrorUtil::shouldNotReachHere();
}

void CodeEmitter::loadIndirect(GPR reg) {
  mov(reg, AddrMode::M(addressWidth(), reg));
}

// The size must be a non-negative multiple of the word size. The zero register is cleared in any
// case but an empty fill, while the pointer register is used only by the loop, for four words or
// more.
void CodeEmitter::zeroFill(GPR base, int32_t size, GPR pointer, GPR zero) {
  check(size >= 0 && size % wordSize_ == 0, __LINE__);
  if (size == 0) return;
  int32_t n = size / wordSize_;
  xor_(zero, zero);
  if (n < 4) {
    for (int32_t i = 0; i < n; ++i) mov(AddrMode::M(addressWidth(), base, i * wordSize_), zero);
    return;
  }
  // The loop runs downward from the end and stops once the word at the base is written. For 48
  // bytes with 8-byte words the pointer starts at base + 48 and stores go to offsets 40, 32, 24,
  // 16, 8 and 0. Base and pointer must be different registers.
  lea(pointer, AddrMode::M(base, n * wordSize_));
  Label* again = newBoundLabel();
  sub(pointer, wordSize_);
  mov(AddrMode::M(addressWidth(), pointer), zero);
  cmp(pointer, base);
  jcc(CC::G, again);
}

// ------------------------------------------------------------------ checks

void CodeEmitter::raise(RuntimeEntry entry, std::string_view fatalText) {
  // Managed code can raise a Java exception, other code can only report. No jump is emitted after
  // either call, and the checks bind their success label right behind it, so they rely on the call
  // not coming back.
  if (isManaged(method().callingConvention())) {
    callLowering().callRuntime(entry, {});
  } else {
    callLowering().emitFatalError(fatalText);
  }
}

void CodeEmitter::nullCheck(const AddrMode& operand) {
  // The comparison must cover the whole pointer, because a narrower one could take a reference
  // with zero low bits for null.
  check(operand.width() == Width::ADDRESS_WIDE || operand.width() == addressWidth(), __LINE__);
  if (operand.isRegister()) {
    nullCheck(Helpers::getGPR(*operand.asRegister()));
    return;
  }
  ListingMarker marker(*this, "null check");
  Label* ok = newLabel();
  cmp(operand, 0);
  jcc(CC::NZ, ok);
  raise(RuntimeEntry::VR_ThrowNullPointerException, "NullPointerException");
  bind(ok);
}

void CodeEmitter::nullCheck(GPR reg) {
  ListingMarker marker(*this, "null check", reg.name());
  Label* ok = newLabel();
  cmp(reg, 0);
  jcc(CC::NZ, ok);
  raise(RuntimeEntry::VR_ThrowNullPointerException, "NullPointerException");
  bind(ok);
}

void CodeEmitter::boundsCheck(GPR array, GPR index) {
  ListingMarker marker(*this, "bounds check");
  Label* ok = newLabel();
  // One unsigned comparison covers both ends: index -1 reads as 0xFFFFFFFF and is not below any
  // length, and an empty array refuses every index. The array reference is dereferenced here, so a
  // null check has to come first.
  cmp(Helpers::getReg32(index), AddrMode::M(Width::DWORD, array, kArrayLengthDisp));
  jcc(CC::B, ok);
  raise(RuntimeEntry::VR_ThrowArrayIndexOutOfBoundsException, "ArrayIndexOutOfBoundsException");
  bind(ok);
}

void CodeEmitter::divisorCheck(const AddrMode& operand) {
  ListingMarker marker(*this, "divisor check");
  Label* ok = newLabel();
  // The operand's own width decides how much is compared, so it must match the width of the
  // division it protects.
  cmp(operand, 0);
  jcc(CC::NZ, ok);
  raise(RuntimeEntry::VR_ThrowArithmeticException, "ArithmeticException (division by zero)");
  bind(ok);
}

qkrn::assembler::Symbol* CodeEmitter::invalidReferenceMessage() {
  return record().newStringConstant("Invalid reference in " + method().qualifiedName(),
                                    "InvalidReferenceMessage");
}

// Emits code only when enrichment checks are switched on. Null passes, and so does any word with
// its lowest bit set; a nonzero word with that bit clear ends in the fatal-error call. The operand
// itself is not changed.
void CodeEmitter::checkReference(const AddrMode& operand) {
  if (!enrichmentChecks_) return;
  ListingMarker marker(*this, "reference check");
  Label* ok = newLabel();
  if (operand.isRegister()) {
    GPR reg = Helpers::getGPR(*operand.asRegister());
    test(reg, reg);
  } else {
    cmp(operand, 0);
  }
  jcc(CC::Z, ok);
  if (operand.isRegister()) {
    test(*operand.asRegister(), 1);
  } else {
    test(operand, 1);
  }
  jcc(CC::NZ, ok);
  // The fatal-error entry reports the method that met the bad reference.
  callLowering().callRuntime(RuntimeEntry::VR_FatalError, {invalidReferenceMessage()});
  bind(ok);
}

void CodeEmitter::checkReference(GPR reg) {
  checkReference(AddrMode::fromRegister(reg));
}

// An interface value is converted in place rather than checked, and that code is emitted whether
// or not enrichment checks are on. A class that is neither interface-like nor a class by these
// queries gets no code.
void CodeEmitter::checkReference(const AddrMode& operand, const CodeGenClass& cls) {
  if (cls.isInterfaceLike()) {
    toReference(operand);
  } else if (cls.isClass()) {
    checkReference(operand);
  }
}

void CodeEmitter::checkReference(GPR reg, const CodeGenClass& cls) {
  checkReference(AddrMode::fromRegister(reg), cls);
}

// Tells by kind alone, so a CLASS value is treated like an INTERFACE one, as it may still be in
// the long form. Other kinds emit nothing.
void CodeEmitter::checkStackTop(TypeKind kind) {
  if (kind == TypeKind::CLASS || kind == TypeKind::INTERFACE) {
    toReference(stackTop(TypeKind::CLASS));
  }
}

void CodeEmitter::checkStackTop(const CodeGenClass& cls) {
  checkReference(stackTop(TypeKind::CLASS), cls);
}

void CodeEmitter::checkStackTopReference() {
  checkReference(stackTop(TypeKind::CLASS));
}

// A word with its lowest bit set is already a plain reference and is left as it is. Otherwise the
// upper 48 bits hold the reference and the arithmetic shift moves them down over the low 16,
// keeping the sign. Null stays null, as zero shifted is zero. Running it again on a converted
// reference changes nothing.
void CodeEmitter::toReference(const AddrMode& operand) {
  Label* done = newLabel();
  if (operand.isRegister()) {
    Register r = *operand.asRegister();
    test(r, 1);
    jcc(CC::NZ, done);
    sar(r, 16);
  } else {
    test(operand, 1);
    jcc(CC::NZ, done);
    sar(operand, 16);
  }
  bind(done);
}

// Tests a run-time flag and skips the fence when it is zero, which spares the cost of the locked
// instruction. The scratch register may be overwritten to reach the flag.
void CodeEmitter::volatileFence(GPR scratch) {
  Label* skip = newLabel();
  AddrMode flag =
      symbolOperand(environment_.runtimeData(CodeGenEnvironment::kMultiCpuEnv), scratch);
  cmp(flag.as(Width::ADDRESS_WIDE), 0);
  jcc(CC::Z, skip);
  // The lock prefix applies to the addition that follows, so nothing may come between them. Adding
  // zero to the stack top changes no data, but a locked instruction is a full memory barrier on
  // x86.
  lock();
  add(AddrMode::M(Width::ADDRESS_WIDE, regs::kStack), 0);
  bind(skip);
}

// Emits nothing for methods that are not GC-aware or that ask for no polls. The register is
// overwritten unless preserve is set, in which case it is pushed and popped around the poll.
void CodeEmitter::gcPoll(GPR reg, bool preserve) {
  const CodeGenMethod& m = method();
  if (!isGcAware(m.callingConvention()) || m.noPoll()) return;
  // The key must name everything the emitted bytes depend on, here the register and the preserve
  // flag. A new variation in the poll code has to be added to it, or a kept copy could be used for
  // the wrong case.
  ByteTemplates::Key key;
  key.add(reg.code());
  key.add(preserve ? 1 : 0);
  polls_.emitWithSymbols(*this, key, {}, [&] {
    if (preserve) push(reg);
    pollGc(reg);
    if (preserve) pop(reg);
  });
}

// The provider may answer reg itself or another register for the thread record. That is why reg is
// first overwritten by the load that is also the last use of the record.
void CodeEmitter::enterGcSafe(GPR reg) {
  check(components_.threadRegisterProvider != nullptr, __LINE__);
  GPR thread = components_.threadRegisterProvider->threadRegister(reg);
  // The registers and the stack end reach the thread record before the
  // thread is marked safe: a collector that sees the safe state scans them.
  mov(AddrMode::M(Width::DWORD, thread, EXECENV_regDumpSize), 16 * wordSize_);
  saveContext(thread);
  mov(AddrMode::M(Width::BYTE, thread, EXECENV_gcSafetyState), GC_SAFETY_SAFE);
  mov(reg, AddrMode::M(addressWidth(), thread, EXECENV_gcPointTrapAddressFast));
  mov(reg, AddrMode::M(addressWidth(), reg));
}

// The state goes back to unsafe before the trap address is read, so the poll already runs as
// unsafe code. As on entry, reg is lost.
void CodeEmitter::leaveGcSafe(GPR reg) {
  check(components_.threadRegisterProvider != nullptr, __LINE__);
  GPR thread = components_.threadRegisterProvider->threadRegister(reg);
  mov(AddrMode::M(Width::BYTE, thread, EXECENV_gcSafetyState), GC_SAFETY_UNSAFE);
  mov(reg, AddrMode::M(addressWidth(), thread, EXECENV_gcPointTrapAddressFast));
  mov(reg, AddrMode::M(addressWidth(), reg));
}

// --------------------------------------------------------------- x86-64

void Amd64CodeEmitter::tableJump(Symbol* table, GPR base, GPR index) {
  // RIP-relative addressing takes no index register, so the table's address is loaded first,
  // overwriting base. Entries are 8-byte code addresses: index 3 jumps through table + 24. The
  // index must already be in range and valid in all 64 bits.
  lea(base, AddrMode::M(table));
  jmp(AddrMode::M(Width::QWORD, base, AddrMode::scaled(Width::QWORD, index)));
}

qkrn::assembler::md::Number Amd64CodeEmitter::absoluteAddress(Symbol* symbol) const {
  return Immediate::addr64(symbol);
}

void Amd64CodeEmitter::pushDirectAddress(Symbol* symbol) {
  lea(kScratch, AddrMode::M(symbol));
  push(kScratch);
}

// Goes through a register because a push from memory would read 8 bytes, 4 more than the value
// has. The 32-bit move clears the upper half of the pushed word.
void Amd64CodeEmitter::pushInt32FromMemory(const AddrMode& src, GPR scratch) {
  mov(Helpers::getReg32(scratch), src.as(Width::DWORD));
  push(scratch);
}

// On x86-64 a single 64-bit move does this work, so store64 never comes here and a call means a
// wrong path.
void Amd64CodeEmitter::atomicStore64(const AddrMode&, GPR, GPR) {
  throw u::InternalError("this method should not be called for Amd64");
}

// The filler goes down first and leaves the value on top. That push moves the stack pointer, so a
// source addressed relative to it would be read 8 bytes too low.
void Amd64CodeEmitter::pushInt64FromMemory(const AddrMode& src, bool) {
  pushFiller();
  push(src.as(Width::QWORD));
}

void Amd64CodeEmitter::pushInt64At(GPR reg) {
  pushFiller();
  push(AddrMode::M(Width::QWORD, reg));
}

// Sets the flags for the caller's jump. DIRECT and FAR build the address in the scratch register,
// so reg must be a different one; INDIRECT compares with the slot and needs no register.
void Amd64CodeEmitter::compareWithAddress(GPR reg, const CallTarget& target) {
  Symbol* s = symbolOf(target);
  switch (target.callTargetKind()) {
    case CallTargetKind::DIRECT:
      lea(kScratch, AddrMode::M(s));
      cmp(reg, kScratch);
      return;
    case CallTargetKind::INDIRECT:
      cmp(reg, AddrMode::M(Width::QWORD, s));
      return;
    case CallTargetKind::FAR:
      mov(kScratch, absoluteAddress(s));
      cmp(reg, kScratch);
      return;
  }
  u::ErrorUtil::shouldNotReachHere();
}

// The value is on top and the filler beneath it goes to scratch, so passing the same register
// twice would lose the value.
void Amd64CodeEmitter::popWordValue(GPR reg, GPR scratch) {
  pop(reg);
  pop(scratch);
}

// One register holds all 64 bits, so the high register is ignored. The volatile flag is not needed
// either, because store() emits the fence afterwards.
void Amd64CodeEmitter::store64(GPR low, std::optional<GPR>, const AddrMode& dst, bool) {
  mov(dst.as(Width::QWORD), low);
}

void Amd64CodeEmitter::store64At(GPR address, std::optional<GPR>, GPR low) {
  mov(AddrMode::M(Width::QWORD, address), low);
}

// Writing the 32-bit register clears the upper half of the 64-bit one, so the result is
// zero-extended.
void Amd64CodeEmitter::move32(GPR reg, const AddrMode& source32) {
  mov(Helpers::getReg32(reg), source32.as(Width::DWORD));
}

// Fills the unused word of a two-word value. Without the filler option it pushes whatever the
// scratch register holds, so the word must never be read as data.
void Amd64CodeEmitter::pushFiller() {
  if (baadFoodFiller()) {
    push(kBaadFood);
  } else {
    push(kScratch);
  }
}

void Amd64CodeEmitter::pushWordAddress(const CallTarget& target, std::optional<GPR> scratch) {
  pushFiller();
  pushSymbolAddress(target, scratch);
}

// The word read in the second move is not used; the access through the trap address is itself the
// poll. It needs no call or branch and leaves the flags as they were, but reg is overwritten.
void Amd64CodeEmitter::pollGc(GPR reg) {
  mov(reg, AddrMode::M(Width::QWORD, regs::kThread, EXECENV_gcPointTrapAddress));
  mov(reg, AddrMode::M(Width::QWORD, reg));
}

void Amd64CodeEmitter::fillUnused(const AddrMode& operand) {
  if (!baadFoodFiller()) return;
  Width w = operand.width();
  // An operand without a width counts as a full word; narrower ones are refused, since the filler
  // is written as a whole word.
  if (w == Width::NO_WIDTH) w = Width::QWORD;
  u::Assert::check(w == Width::QWORD || w == Width::ADDRESS_WIDE, kModule, __LINE__);
  mov(operand.as(w), kBaadFood);
}

void Amd64CodeEmitter::pushWordRegister(GPR reg) {
  pushFiller();
  push(reg);
}

void Amd64CodeEmitter::saveContext(GPR thread) {
  // The push and pop below cover just the argument register, which is enough only while this entry
  // uses the VMCALL convention, so a change of convention has to fail here.
  u::Assert::check(environment().runtimeEntryConvention(RuntimeEntry::VR_SaveContextToEE) ==
                       CallingConvention::VMCALL,
                   kModule, __LINE__);
  // The procedure keeps every register but its argument, which is kept
  // here unless it already holds the thread record.
  const GPR argument = regs::kRuntimeArgument0;
  bool saveArgument = thread != argument;
  if (saveArgument) push(argument);
  callLowering().callRuntime(RuntimeEntry::VR_SaveContextToEE, {thread});
  if (saveArgument) pop(argument);
}

}  // namespace qjit::be386
