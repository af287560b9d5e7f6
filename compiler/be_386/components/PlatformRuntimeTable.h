// The native conventions the back end calls through (`PlatformRuntimeTable`:
// WINDOWS, UNIX, VEX for compiled Java and kernel procedures, VEXRT for
// runtime procedures that preserve every register) and the assignment of one
// call's arguments to registers and stack slots (`ArgumentLayout`).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "assembler/md/Register.h"
#include "compiler/be_386/components/CallingConvention.h"
#include "compiler/be_386/components/Vocabulary.h"
#include "compiler/u/LocationRecord.h"
#include "compiler/u/TargetPlatform.h"

namespace qjit::be386 {

using qkrn::assembler::md::GPR;
using qkrn::assembler::md::XMM;

struct PlatformRuntimeTable {
  std::string_view name;
  int32_t ordinal;
  std::vector<GPR> calleeSavedGprs;
  std::vector<XMM> calleeSavedXmms;
  std::vector<GPR> argumentGprs;
  std::vector<XMM> argumentXmms;
  int32_t shadowAreaBytes;
  // Integer and floating arguments take registers by independent counters;
  // otherwise both counters advance together (positional).
  bool separateArgumentCounters;
  // Stack offset 0 holds the last stack argument.
  bool reversedStackArguments;
  bool variadicAllowed;
  // The callee preserves every register but the one of its result.
  bool preservesAllButResult;

  static const PlatformRuntimeTable& WINDOWS();
  static const PlatformRuntimeTable& UNIX();
  static const PlatformRuntimeTable& VEX();
  static const PlatformRuntimeTable& VEXRT();
  static std::vector<const PlatformRuntimeTable*> values();
  static const PlatformRuntimeTable& valueOf(std::string_view name);

  static std::span<const GPR> ALL_GPRS();
  static std::span<const GPR> ALL_GPRS_EXCEPT_RAX();
  static std::span<const XMM> ALL_XMMS();
  static std::span<const XMM> ALL_XMMS_EXCEPT_XMM0();

  // The convention of a callee on a target operating system.
  static const PlatformRuntimeTable& forCallee(const CallSignature& callee, u::TargetOS os);
  static const PlatformRuntimeTable& forConvention(CallingConvention c, u::TargetOS os);
  // The registers that survive a call of `callee` (null: not given).
  std::span<const GPR> savedGprs(const CallSignature* callee) const;
  std::span<const XMM> savedXmms(const CallSignature* callee) const;
  // Whether every register of `list` survives a call of `callee`.
  bool preservesXmms(std::span<const XMM> list, const CallSignature& callee) const;
  bool preservesGprs(std::span<const GPR> list, const CallSignature& callee) const;

  // A managed method whose code writes only the baseline code's registers
  // saves these (rbp last, as in VEX's list) and leaves the rest of VEX's
  // preserved registers, `baselineKeptGprs` and VEX's XMM registers, to its
  // callees.
  static std::span<const GPR> baselineSavedGprs();
  static std::span<const GPR> baselineKeptGprs();
};

enum class ArgLocationKind : int32_t { IN_GPR = 1, IN_XMM = 2, ON_STACK = 3 };

// An argument's place: the base record carries the kind and the variadic
// flag.
class ArgLocation : public u::LocationRecord {
 public:
  ArgLocationKind locationKind() const { return static_cast<ArgLocationKind>(kind()); }
  bool isVariadic() const { return flag(); }

 protected:
  ArgLocation(ArgLocationKind kind, bool variadic)
      : u::LocationRecord(static_cast<int32_t>(kind), variadic) {}
};

class RegisterArgLocation : public ArgLocation {
 public:
  // The home slot's offset in the caller's home area; a location without one
  // fails the check.
  int32_t homeOffset() const;
  bool hasHomeSlot() const { return homeOffset_ >= 0; }

 protected:
  RegisterArgLocation(ArgLocationKind kind, bool variadic, int32_t homeOffset)
      : ArgLocation(kind, variadic), homeOffset_(homeOffset) {}

 private:
  int32_t homeOffset_;
};

class GprArgLocation final : public RegisterArgLocation {
 public:
  GprArgLocation(GPR reg, int32_t homeOffset, bool variadic)
      : RegisterArgLocation(ArgLocationKind::IN_GPR, variadic, homeOffset), reg_(reg) {}
  GPR reg() const { return reg_; }

 private:
  GPR reg_;
};

class XmmArgLocation final : public RegisterArgLocation {
 public:
  XmmArgLocation(XMM reg, int32_t homeOffset, bool variadic)
      : RegisterArgLocation(ArgLocationKind::IN_XMM, variadic, homeOffset), reg_(reg) {}
  XMM reg() const { return reg_; }
  // The general register that also carries a variadic floating argument:
  // XMM0..XMM3 give RCX, RDX, R8, R9.
  GPR shadowGpr() const;

 private:
  XMM reg_;
};

class StackArgLocation final : public ArgLocation {
 public:
  StackArgLocation(int32_t offset, bool variadic)
      : ArgLocation(ArgLocationKind::ON_STACK, variadic), offset_(offset) {}
  // Byte offset from the stack pointer at the call instruction.
  int32_t offset() const { return offset_; }

 private:
  int32_t offset_;
};

using ArgumentPlace = std::variant<GprArgLocation, XmmArgLocation, StackArgLocation>;

// One call's arguments in registers and stack slots, complete when the
// constructor returns.
class ArgumentLayout {
 public:
  // The buffers of a layout, which a later layout may take over so that one
  // layout after another allocates nothing.
  struct Storage {
    std::vector<TypeKind> kinds;
    std::vector<ArgumentPlace> places;
  };

  // `variadicKinds` null: no extra arguments.
  ArgumentLayout(const CallSignature& callee, bool indirect, bool indirectToManaged, u::TargetOS os,
                 const std::vector<TypeKind>* variadicKinds, bool variadic, Storage storage = {});
  virtual ~ArgumentLayout() = default;

  // Hands over the buffers; the layout is empty afterwards.
  Storage releaseStorage() { return {std::move(kinds_), std::move(places_)}; }

  const CallSignature& callee() const { return callee_; }
  const PlatformRuntimeTable& table() const { return table_; }
  int32_t argumentCount() const { return static_cast<int32_t>(kinds_.size()); }
  std::span<const TypeKind> argumentKinds() const { return kinds_; }
  TypeKind argumentKind(int32_t i) const;
  const ArgumentPlace& place(int32_t i) const;
  const ArgLocation& location(int32_t i) const;
  std::span<const GPR> argumentGprs() const { return table_.argumentGprs; }
  GPR firstArgumentRegister() const;
  bool isVariadicArgument(int32_t i) const { return location(i).isVariadic(); }
  int32_t stackArgumentBytes() const { return stackArgumentBytes_; }
  int32_t fixedArgumentCount() const { return fixedArgumentCount_; }
  bool hasShadowArea() const { return table_.shadowAreaBytes != 0; }
  int32_t shadowAreaBytes() const { return table_.shadowAreaBytes; }
  bool isIndirect() const { return indirect_; }
  bool isIndirectToManaged() const { return indirectToManaged_; }
  bool isVariadic() const { return variadic_; }
  int32_t skippedParameters() const { return skipped_; }

 private:
  const CallSignature& callee_;
  const PlatformRuntimeTable& table_;
  int32_t skipped_ = 0;
  std::vector<TypeKind> kinds_;
  std::vector<ArgumentPlace> places_;
  int32_t fixedArgumentCount_ = 0;
  int32_t stackArgumentBytes_ = 0;
  bool indirect_;
  bool indirectToManaged_;
  bool variadic_;
};

}  // namespace qjit::be386
