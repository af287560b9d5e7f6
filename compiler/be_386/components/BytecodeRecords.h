// What the bytecode model reads of the code generator's records: a method's
// code bytes (`MethodCode`), the back end's method and resolved-reference
// interfaces, and the records the prepass makes for a run of instructions
// that calls an intrinsic method (`PatchedIntrinsicCall`, `StringConstantRef`).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "compiler/be_386/components/RuntimeEntry.h"
#include "compiler/be_386/components/ValueKinds.h"
#include "compiler/fe_jbc/PatchedInstruction.h"

namespace qkrn::assembler {
class Symbol;
}

namespace qjit::be386 {

// A method's code as the code generator holds it: the bytes, the stack and
// local limits and the exception table (16-bit values as unsigned numbers).
// The reader keeps the span and does not copy the bytes. A handler index
// outside the table is an index failure.
// Where the code of one bytecode instruction starts in its method's code.
struct BytecodePosition {
  uint32_t pc;   // the instruction's bytecode offset
  int32_t code;  // its code's offset in the method's code
};

class MethodCode {
 public:
  virtual ~MethodCode() = default;
  virtual std::span<const uint8_t> code() const = 0;
  virtual int32_t codeLength() const = 0;
  virtual int32_t maxStack() const = 0;
  virtual int32_t maxLocals() const = 0;
  virtual int32_t handlerCount() const = 0;
  virtual int32_t handlerStart(int32_t i) const = 0;
  virtual int32_t handlerEnd(int32_t i) const = 0;
  virtual int32_t handlerPc(int32_t i) const = 0;
  // The constant-pool index of the caught class; 0 for a handler that
  // catches everything.
  virtual int32_t handlerCatchIndex(int32_t i) const = 0;
};

// The back end's method record, as far as the prepass asks it.
class BackendMethod {
 public:
  virtual ~BackendMethod() = default;
  virtual CallKind callKind() const = 0;
  // The number of literal arguments of the method's intrinsic entry; read
  // only when the call kind is INTRINSIC_CALL.
  virtual int32_t intrinsicParameterCount() const = 0;
};

class CodeGenField;
class CodeGenMethod;
class CodeGenClass;

// The linkage error of a reference that failed to resolve: the runtime entry
// that throws it and its message.
struct ResolutionError {
  RuntimeEntry proc;
  std::string message;
};

// A resolved constant-pool reference: its state (`MethodRefState`: 1
// resolved, 2 failed, 3 linked at run time) and, for a method reference in
// state RESOLVED, its target method.
class ConstantPoolReference {
 public:
  virtual ~ConstantPoolReference() = default;
  virtual int32_t state() const = 0;
  virtual BackendMethod* targetMethod() const = 0;
  // The code generator's view of what the reference names, in states 1 and
  // 3 (in state 3 a descriptor whose class is known only by name and which
  // answers its link-cache slots): the field of a field reference, the
  // method of a method reference, and the class a member or class reference
  // names. None for another form.
  virtual const CodeGenField* field() const { return nullptr; }
  virtual const CodeGenMethod* method() const { return nullptr; }
  virtual const CodeGenClass* referencedClass() const { return nullptr; }
  // The linkage error in state 2.
  virtual const ResolutionError* failure() const { return nullptr; }
  // For a class reference resolved at compile time (state 1) or whose
  // resolution failed (state 2): the symbol of the class descriptor. Other
  // references have none ("should not reach here").
  virtual qkrn::assembler::Symbol* classDescriptor() const;
};

// The constant-pool index of a String constant.
class StringConstantRef {
 public:
  explicit constexpr StringConstantRef(int32_t index) noexcept : index_(index) {}
  constexpr int32_t index() const noexcept { return index_; }
  constexpr bool operator==(const StringConstantRef&) const = default;

 private:
  int32_t index_;
};

// One argument of an intrinsic call as the prepass captured it: no value, an
// int constant or a String constant.
using IntrinsicArgument = std::variant<std::monostate, int32_t, StringConstantRef>;

// A static call of an intrinsic method with the constant arguments pushed
// just before it, standing for the argument pushes and the call.
class PatchedIntrinsicCall final : public fe_jbc::PatchedInstruction {
 public:
  PatchedIntrinsicCall(BackendMethod* method, std::vector<IntrinsicArgument> args)
      : method_(method), args_(std::move(args)) {}

  int32_t instructionCount() const override { return argCount() + 1; }
  int32_t argCount() const { return static_cast<int32_t>(args_.size()); }
  BackendMethod* method() const { return method_; }
  const std::vector<IntrinsicArgument>& arguments() const { return args_; }
  // Argument i as an int; the index and the argument's kind are checked.
  int32_t intArg(int32_t i) const;
  // The constant-pool index of the String constant in argument i; checked
  // likewise.
  int32_t stringArg(int32_t i) const;

 private:
  const IntrinsicArgument& arg(int32_t i) const;
  BackendMethod* method_;
  std::vector<IntrinsicArgument> args_;
};

}  // namespace qjit::be386
