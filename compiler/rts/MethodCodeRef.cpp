/*
 * Presents a parsed Code attribute as a read-only view. The constructor decides whether there is a
 * view at all and checks the array lengths once; the accessors then read the attribute in place,
 * so it must outlive the view. Without an attribute the limits and counts are 0, and access to a
 * handler is an index failure.
 */
#include "compiler/rts/MethodCodeRef.h"

#include "compiler/base/CompilerError.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe_jbc/ModelChecks.h"
#include "compiler/fe_jbc/ParsedAttribute.h"

namespace qjit::rts {

namespace {

// An assertion of the view; off only while a test has turned the
// assertion-only checks off.
void check(bool condition) {
  // Returns normally when the checks are off, so the constructor still tests for null after
  // calling it.
  if (!condition && fe_jbc::ModelChecks::assertionChecks()) u::Assert::failBare();
}

}  // namespace

MethodCodeRef::MethodCodeRef(fe::JMethod* method, BaselineCodeGen* codeGen) {
  // Leaves before codeGen is looked at, so a null one is fine for these methods.
  if (method->isReplaceable() || method->isNative()) return;
  check(codeGen != nullptr);
  if (codeGen == nullptr) return;
  codeGen_ = codeGen;
  code_ = codeGen->codeAttribute(method);
  if (code_ == nullptr) return;
  // Both checks keep every later read inside the arrays, so they hold in
  // every build: a view over inconsistent arrays is never made.
  int64_t bytes = code_->code == nullptr ? 0 : static_cast<int64_t>(code_->code->size());
  // A missing code array counts as 0 bytes and passes only with a code length of 0.
  if (bytes != code_->codeLength) u::Assert::failBare();
  if (code_->exceptionTable == nullptr) {
    if (code_->exceptionTableLength != 0) u::Assert::failBare();
  } else if (code_->exceptionTable->size() != code_->exceptionTableLength) {
    u::Assert::failBare();
  }
}

std::span<const uint8_t> MethodCodeRef::code() const {
  if (code_ == nullptr || code_->code == nullptr) return {};
  return {code_->code->data(), code_->code->size()};
}

int32_t MethodCodeRef::codeLength() const {
  return code_ == nullptr ? 0 : static_cast<int32_t>(code().size());
}

int32_t MethodCodeRef::maxStack() const {
  // The mask undoes sign extension: a limit that arrives as -1 reads as 65535.
  return code_ == nullptr ? 0 : u16(code_->maxStack);
}

int32_t MethodCodeRef::maxLocals() const {
  return code_ == nullptr ? 0 : u16(code_->maxLocals);
}

int32_t MethodCodeRef::handlerCount() const {
  return code_ == nullptr ? 0 : u16(code_->exceptionTableLength);
}

const u::ExceptionTableEntry& MethodCodeRef::entry(int32_t i) const {
  int64_t n = code_ == nullptr || code_->exceptionTable == nullptr
                  ? 0
                  : static_cast<int64_t>(code_->exceptionTable->size());
  // Without an attribute or table n is 0, so every index fails here, before the dereference below.
  if (i < 0 || i >= n) u::Traps::indexOutOfBounds(i, n);
  return (*code_->exceptionTable)[static_cast<size_t>(i)];
}

int32_t MethodCodeRef::handlerStart(int32_t i) const {
  return u16(entry(i).startPc);
}
int32_t MethodCodeRef::handlerEnd(int32_t i) const {
  return u16(entry(i).endPc);
}
int32_t MethodCodeRef::handlerPc(int32_t i) const {
  return u16(entry(i).handlerPc);
}
int32_t MethodCodeRef::handlerCatchIndex(int32_t i) const {
  return u16(entry(i).catchType);
}

OperandValue* MethodCodeRef::handlerCatchType(int32_t i) const {
  int32_t index = handlerCatchIndex(i);
  // Index 0 is no valid constant-pool entry in the class-file format, so it can stand for
  // catch-all.
  if (index == 0) return nullptr;
  return codeGen_->constantValue(index);
}

}  // namespace qjit::rts
