// The back end's method descriptor (`CodeGenMethod`) and per-method record
// (`MethodCompilationRecord`), as far as the frame, the argument layout and
// the component base read them. Temporary: this is the subset these readers
// need; the full descriptor and record, implemented over the compiler's object
// model, replace it. Tests implement it directly.
#pragma once

#include <cstdint>

#include "compiler/be_386/components/CodeGenRecords.h"
#include "compiler/be_386/components/Vocabulary.h"

namespace qkrn::assembler {
class Symbol;
}

namespace qjit::be386 {

class CodeGenMethod : public CallSignature {
 public:
  virtual CallKind callKind() const = 0;
  virtual bool isStatic() const = 0;
  virtual bool isConstructor() const = 0;
  virtual bool isVariadic() const = 0;
  // The body's local-variable count and maximum operand-stack depth.
  virtual int32_t localCount() const = 0;
  virtual int32_t maxStack() const = 0;
  // Size and alignment of the method's stack-allocation area (0 and the
  // word size when it has none).
  virtual int32_t stackAllocationSize() const = 0;
  virtual int32_t stackAllocationAlignment() const = 0;
  // The symbol of the method's code segment.
  virtual qkrn::assembler::Symbol* codeSegmentSymbol() const = 0;
};

class MethodCompilationRecord {
 public:
  explicit MethodCompilationRecord(const CodeGenMethod& method) : method_(method) {}
  const CodeGenMethod& method() const { return method_; }

 private:
  const CodeGenMethod& method_;
};

}  // namespace qjit::be386
