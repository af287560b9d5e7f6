/*
 * Keeps the calling conventions as constant register tables and uses them to answer two questions:
 * which registers survive a call, and where each argument of a call goes. A callee's convention,
 * with the target system for C calls, selects one table, and every lookup returns a reference or
 * span into long-lived vectors instead of a copy. The layout constructor reads that table, gives
 * out registers in argument order, then numbers the stack slots in a second pass. The constants
 * are built from one another in definition order, so a list must stay below those it is derived
 * from.
 */
#include "compiler/be_386/components/PlatformRuntimeTable.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"

namespace qjit::be386 {

namespace {

using G = GPR;
using X = XMM;

// RAX has to stay first, because the next list is formed by dropping the first element. RSP is not
// listed, so no query reports it as saved.
const std::vector<GPR> kAllGprs = {G::RAX, G::RDX, G::RBX, G::RCX, G::RSI, G::RDI, G::R8, G::R9,
                                   G::R10, G::R11, G::R12, G::R13, G::R14, G::R15, G::RBP};
const std::vector<GPR> kAllGprsExceptRax(kAllGprs.begin() + 1, kAllGprs.end());

// Both ends are included: 6 to 15 gives ten registers. A `from` above `to` gives an empty list.
std::vector<XMM> xmmRange(int from, int to) {
  std::vector<XMM> out;
  for (int i = from; i <= to; ++i) out.push_back(XMM::byOrdinal(i));
  return out;
}

const std::vector<XMM> kAllXmms = xmmRange(0, 15);
const std::vector<XMM> kAllXmmsExceptXmm0 = xmmRange(1, 15);

const std::vector<GPR> kVexSaved = {G::RBX, G::RSI, G::RDI, G::R12, G::R13, G::R14, G::R15, G::RBP};
// This list and the next split kVexSaved into two disjoint parts, five and three of its eight
// registers. A register added to or removed from kVexSaved needs the same change in one of them.
const std::vector<GPR> kBaselineSaved = {G::RBX, G::R12, G::R13, G::R14, G::RBP};
const std::vector<GPR> kBaselineKept = {G::RSI, G::RDI, G::R15};
const std::vector<GPR> kFourArgumentGprs = {G::RCX, G::RDX, G::R8, G::R9};

const PlatformRuntimeTable kWindows{
    "WINDOWS", 0,    kVexSaved, xmmRange(6, 15), kFourArgumentGprs, xmmRange(0, 3), 32, false,
    false,     true, false};
const PlatformRuntimeTable kUnix{"UNIX",
                                 1,
                                 {G::RBX, G::R12, G::R13, G::R14, G::R15, G::RBP},
                                 {},
                                 {G::RDI, G::RSI, G::RDX, G::RCX, G::R8, G::R9},
                                 xmmRange(0, 7),
                                 0,
                                 true,
                                 false,
                                 true,
                                 false};
// XMM8 and XMM9 are missing from the preserved list, so a value in either does not survive a call
// under this convention.
const PlatformRuntimeTable kVex{
    "VEX",
    2,
    kVexSaved,
    {X::XMM6, X::XMM7, X::XMM10, X::XMM11, X::XMM12, X::XMM13, X::XMM14, X::XMM15},
    kFourArgumentGprs,
    xmmRange(0, 3),
    0,
    true,
    true,
    false,
    false};
// A copy of VEX whose callee preserves everything but its result.
PlatformRuntimeTable makeVexRt() {
  PlatformRuntimeTable t = kVex;
  t.name = "VEXRT";
  t.ordinal = 3;
  t.preservesAllButResult = true;
  return t;
}
const PlatformRuntimeTable kVexRt = makeVexRt();

}  // namespace

const PlatformRuntimeTable& PlatformRuntimeTable::WINDOWS() {
  return kWindows;
}
const PlatformRuntimeTable& PlatformRuntimeTable::UNIX() {
  return kUnix;
}
const PlatformRuntimeTable& PlatformRuntimeTable::VEX() {
  return kVex;
}
const PlatformRuntimeTable& PlatformRuntimeTable::VEXRT() {
  return kVexRt;
}
// The order matches the `ordinal` fields, so the table with ordinal i is at index i.
std::vector<const PlatformRuntimeTable*> PlatformRuntimeTable::values() {
  return {&kWindows, &kUnix, &kVex, &kVexRt};
}
const PlatformRuntimeTable& PlatformRuntimeTable::valueOf(std::string_view name) {
  for (const PlatformRuntimeTable* t : values()) {
    if (t->name == name) return *t;
  }
  throw std::invalid_argument("No enum constant " + std::string(name));
}

std::span<const GPR> PlatformRuntimeTable::ALL_GPRS() {
  return kAllGprs;
}
std::span<const GPR> PlatformRuntimeTable::ALL_GPRS_EXCEPT_RAX() {
  return kAllGprsExceptRax;
}
std::span<const XMM> PlatformRuntimeTable::ALL_XMMS() {
  return kAllXmms;
}
std::span<const XMM> PlatformRuntimeTable::ALL_XMMS_EXCEPT_XMM0() {
  return kAllXmmsExceptXmm0;
}

// The operating system matters only for C; the other conventions map to the same table on every
// target. A value that no case handles ends in the trap.
const PlatformRuntimeTable& PlatformRuntimeTable::forConvention(CallingConvention c,
                                                                u::TargetOS os) {
  switch (c) {
    case CallingConvention::C:
      switch (os) {
        case u::TargetOS::WINDOWS:
          return kWindows;
        case u::TargetOS::LINUX:
        case u::TargetOS::OSX:
          return kUnix;
      }
      break;
    case CallingConvention::STDCALL:
      return kWindows;
    case CallingConvention::UNMANAGED:
    case CallingConvention::MANAGED:
    case CallingConvention::GCAWARE:
      return kVex;
    case CallingConvention::VMCALL:
    case CallingConvention::RTCALL:
      return kVexRt;
  }
  u::Traps::caseTrap();
}

const PlatformRuntimeTable& PlatformRuntimeTable::forCallee(const CallSignature& callee,
                                                            u::TargetOS os) {
  return forConvention(callee.callingConvention(), os);
}

// A result occupies RAX or XMM0, so only that register drops out. For an INT result this gives all
// but RAX here and all sixteen registers in savedXmms; for VOID both lists are complete. With a
// null callee the result kind is unknown, and both methods leave out their result register.
std::span<const GPR> PlatformRuntimeTable::savedGprs(const CallSignature* callee) const {
  if (!preservesAllButResult) return calleeSavedGprs;
  if (callee == nullptr) return kAllGprsExceptRax;
  TypeKind r = callee->resultKind();
  if (r == TypeKind::VOID || isFloating(r)) return kAllGprs;
  return kAllGprsExceptRax;
}

std::span<const XMM> PlatformRuntimeTable::savedXmms(const CallSignature* callee) const {
  if (!preservesAllButResult) return calleeSavedXmms;
  if (callee == nullptr) return kAllXmmsExceptXmm0;
  if (isFloating(callee->resultKind())) return kAllXmmsExceptXmm0;
  return kAllXmms;
}

namespace {

// An empty `list` gives true, so a caller with nothing live needs no special case.
template <typename Register>
bool containsAll(std::span<const Register> saved, std::span<const Register> list) {
  return std::all_of(list.begin(), list.end(), [&](Register r) {
    return std::find(saved.begin(), saved.end(), r) != saved.end();
  });
}

}  // namespace

bool PlatformRuntimeTable::preservesXmms(std::span<const XMM> list,
                                         const CallSignature& callee) const {
  return containsAll(savedXmms(&callee), list);
}

bool PlatformRuntimeTable::preservesGprs(std::span<const GPR> list,
                                         const CallSignature& callee) const {
  return containsAll(savedGprs(&callee), list);
}

std::span<const GPR> PlatformRuntimeTable::baselineSavedGprs() {
  return kBaselineSaved;
}

std::span<const GPR> PlatformRuntimeTable::baselineKeptGprs() {
  return kBaselineKept;
}

int32_t RegisterArgLocation::homeOffset() const {
  u::Assert::checkBare(homeOffset_ >= 0);
  return homeOffset_;
}

// Valid only for a variadic argument in XMM0 to XMM3. A higher register, which the UNIX table can
// assign, reaches the trap.
GPR XmmArgLocation::shadowGpr() const {
  u::Assert::checkBare(isVariadic());
  switch (reg_.ordinal()) {
    case 0:
      return GPR::RCX;
    case 1:
      return GPR::RDX;
    case 2:
      return GPR::R8;
    case 3:
      return GPR::R9;
    default:
      u::Traps::caseTrap();
  }
}

// The layout keeps a reference to `callee`, which must therefore outlive it. Buffers passed in
// `storage` are cleared but normally keep their capacity, which is what makes reuse cheap.
ArgumentLayout::ArgumentLayout(const CallSignature& callee, bool indirect, bool indirectToManaged,
                               u::TargetOS os, const std::vector<TypeKind>* variadicKinds,
                               bool variadic, Storage storage)
    : callee_(callee),
      table_(PlatformRuntimeTable::forCallee(callee, os)),
      kinds_(std::move(storage.kinds)),
      places_(std::move(storage.places)),
      indirect_(indirect),
      indirectToManaged_(indirectToManaged),
      variadic_(variadic) {
  kinds_.clear();
  places_.clear();
  // Argument kinds.
  skipped_ = indirect ? 1 : (indirectToManaged ? 2 : 0);
  int32_t n = callee.parameterCount() - skipped_;
  u::Assert::checkBare(n >= 0);
  int32_t count;
  if (!variadic) {
    u::Assert::checkBare(variadicKinds == nullptr);
    count = n;
    fixedArgumentCount_ = n;
  } else {
    u::Assert::checkBare(table_.variadicAllowed);
    u::Assert::checkBare(n >= 1);
    // The last declared parameter only stands for the variable part and gets no place itself. With
    // three parameters, none skipped, and two extra kinds, two arguments are fixed and `count` is
    // 4.
    fixedArgumentCount_ = n - 1;
    count = n - 1 + (variadicKinds == nullptr ? 0 : static_cast<int32_t>(variadicKinds->size()));
  }
  kinds_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count && (!variadic || i < fixedArgumentCount_); ++i) {
    kinds_.push_back(callee.parameterKind(skipped_ + i));
  }
  if (variadic && variadicKinds != nullptr) {
    kinds_.insert(kinds_.end(), variadicKinds->begin(), variadicKinds->end());
  }
  u::Assert::checkBare(static_cast<int32_t>(kinds_.size()) == count);

  // Registers, one pass in argument order; an argument passed on the stack
  // holds a stack place without its offset (-1) until the second pass.
  const bool homes = table_.shadowAreaBytes > 0;
  // g and x index the next general and XMM register, h is the next home offset and s counts the
  // stack arguments.
  size_t g = 0, x = 0;
  int32_t h = 0, s = 0;
  places_.reserve(kinds_.size());
  for (size_t i = 0; i < kinds_.size(); ++i) {
    bool isVar = variadic && static_cast<int32_t>(i) >= fixedArgumentCount_;
    if (isFloating(kinds_[i])) {
      if (x < table_.argumentXmms.size()) {
        places_.emplace_back(XmmArgLocation(table_.argumentXmms[x], homes ? h : -1, isVar));
        if (homes) h += 8;
        ++x;
        // Positional tables use up the general register of the same position too. Integer,
        // floating, integer gives RCX, XMM1, R8 on WINDOWS, but RDI, XMM0, RSI on UNIX, where the
        // counters are separate.
        if (!table_.separateArgumentCounters) ++g;
      } else {
        places_.emplace_back(StackArgLocation(-1, isVar));
        ++s;
      }
    } else if (g < table_.argumentGprs.size()) {
      places_.emplace_back(GprArgLocation(table_.argumentGprs[g], homes ? h : -1, isVar));
      if (homes) h += 8;
      ++g;
      if (!table_.separateArgumentCounters) ++x;
    } else {
      places_.emplace_back(StackArgLocation(-1, isVar));
      ++s;
    }
  }
  // Must be taken before the second pass, which counts s down to 0. The shadow area is not
  // included.
  stackArgumentBytes_ = 8 * s;

  // Stack slots, from the first or (reversed) from the last argument.
  int32_t offset = table_.shadowAreaBytes;
  auto visit = [&](size_t i) {
    const auto* pending = std::get_if<StackArgLocation>(&places_[i]);
    if (pending == nullptr) return;
    places_[i] = StackArgLocation(offset, pending->isVariadic());
    offset += 8;
    --s;
  };
  if (table_.reversedStackArguments) {
    // The index is unsigned, so it is tested before the decrement; a test for i >= 0 would never
    // end the loop.
    for (size_t i = kinds_.size(); i-- > 0;) visit(i);
  } else {
    for (size_t i = 0; i < kinds_.size(); ++i) visit(i);
  }
  u::Assert::checkBare(s == 0);
}

TypeKind ArgumentLayout::argumentKind(int32_t i) const {
  if (i < 0 || i >= argumentCount()) u::Traps::indexOutOfBounds(i, argumentCount());
  return kinds_[static_cast<size_t>(i)];
}

const ArgumentPlace& ArgumentLayout::place(int32_t i) const {
  if (i < 0 || i >= argumentCount()) u::Traps::indexOutOfBounds(i, argumentCount());
  return places_[static_cast<size_t>(i)];
}

// The reference points into the layout's own buffer, so it must not be used after the layout is
// destroyed or its storage is released.
const ArgLocation& ArgumentLayout::location(int32_t i) const {
  return std::visit([](const auto& l) -> const ArgLocation& { return l; }, place(i));
}

// Requires at least one argument after the skipped parameters, with the first in a general
// register; a floating first argument fails the check.
GPR ArgumentLayout::firstArgumentRegister() const {
  u::Assert::checkBare(!places_.empty());
  const auto* gpr = std::get_if<GprArgLocation>(&places_.front());
  u::Assert::checkBare(gpr != nullptr);
  return gpr->reg();
}

}  // namespace qjit::be386
