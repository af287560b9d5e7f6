// Test helpers of the bytecode model: method code over a byte vector, and a
// visitor that writes every call it gets as one line of text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/be_386/components/BytecodeRecords.h"
#include "compiler/fe_jbc/BytecodeVisitor.h"
#include "compiler/fe_jbc/Opcode.h"

namespace qjit::fe_jbc::testing {

// Feeds raw bytecode into the reader and turns what comes out into text that can be compared. A
// byte vector is wrapped as method code with zero limits and no handlers, a reader built over it
// walks the instructions, and the visitor appends one line per callback in call order. The method
// code owns its bytes and does not change after construction, while the visitor accumulates state:
// nothing clears its lines, so one visitor used for two walks holds both traces, one after the
// other.
class VectorCode final : public be386::MethodCode {
 public:
  explicit VectorCode(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // Lets the reported length differ from the number of bytes held: code() still returns the whole
  // vector, only codeLength() changes. A negative length means the same as giving none.
  VectorCode(std::vector<uint8_t> bytes, int32_t length)
      : bytes_(std::move(bytes)), length_(length) {}
  // The span points into bytes_, so it is valid only while this object lives.
  std::span<const uint8_t> code() const override { return bytes_; }
  int32_t codeLength() const override {
    return length_ >= 0 ? length_ : static_cast<int32_t>(bytes_.size());
  }
  // Bare bytes: no limits and no exception table.
  int32_t maxStack() const override { return 0; }
  // Zero is a fixed answer, not computed from the bytes, even when they access locals.
  int32_t maxLocals() const override { return 0; }
  int32_t handlerCount() const override { return 0; }
  int32_t handlerStart(int32_t i) const override { return noHandler(i); }
  int32_t handlerEnd(int32_t i) const override { return noHandler(i); }
  int32_t handlerPc(int32_t i) const override { return noHandler(i); }
  int32_t handlerCatchIndex(int32_t i) const override { return noHandler(i); }

 private:
  // Uses a length of 0 so that every index is out of range. The int32_t result type only lets the
  // handler accessors write it in a return statement; the trap must not return.
  [[noreturn]] static int32_t noHandler(int32_t i) { u::Traps::indexOutOfBounds(i, 0); }
  std::vector<uint8_t> bytes_;
  // -1 stands for "use the vector's size"; 0 is a real length and is reported as such.
  int32_t length_ = -1;
};

// Each call as "name(arg,arg)"; types, kinds and conditions by name.
class TraceVisitor : public BytecodeVisitor {
 public:
  std::vector<std::string> lines;
  std::string text() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }

  void monitorEnter() override { add("monitorEnter()"); }
  void beginInstruction(int32_t p) override { add("begin(" + std::to_string(p) + ")"); }
  void iinc(int32_t l, int32_t d) override { add("iinc(" + n(l) + "," + n(d) + ")"); }
  void fieldAccess(int32_t i, FieldAccessKind k) override {
    add("fieldAccess(" + n(i) + "," + s(nameOf(k)) + ")");
  }
  void invoke(int32_t i, InvokeKind k) override {
    add("invoke(" + n(i) + "," + s(nameOf(k)) + ")");
  }
  void stackOp(const Opcode& op) override { add("stackOp(" + s(op.name()) + ")"); }
  void ifZero(BranchCondition c, int32_t next, int32_t t) override {
    add("ifZero(" + s(nameOf(c)) + "," + n(next) + "," + n(t) + ")");
  }
  void convert(ConversionOpcode c) override { add("convert(" + s(nameOf(c)) + ")"); }
  // Only the instruction count is written, so two different records covering equally many
  // instructions give the same line.
  void patchedInstruction(const PatchedInstruction& r) override {
    add("patched(" + n(r.instructionCount()) + ")");
  }
  void arrayLoad(TypeKind t) override { add("arrayLoad(" + s(be386::nameOf(t)) + ")"); }
  void pushConstant(TypeKind t, int32_t v) override {
    add("pushConstant(" + s(be386::nameOf(t)) + "," + n(v) + ")");
  }
  void returnValue(TypeKind t, bool last) override {
    add("returnValue(" + s(be386::nameOf(t)) + "," + (last ? "last" : "more") + ")");
  }
  // The count is three leading values plus one target per case from ops[1] to ops[2]: bounds 5 and
  // 7 give 7 - 5 + 4 = 6. The cast makes the arithmetic unsigned, so a negative low bound still
  // gives the right count: -1 and 1 give 6 as well. At least three operands must be present.
  void tableSwitch(std::span<const int32_t> ops) override {
    add("tableSwitch(" + list(ops, static_cast<size_t>(ops[2]) - ops[1] + 4) + ")");
  }
  void monitorExit() override { add("monitorExit()"); }
  void loadConstant(int32_t i) override { add("loadConstant(" + n(i) + ")"); }
  void newMultiArray(int32_t i, int32_t d) override {
    add("newMultiArray(" + n(i) + "," + n(d) + ")");
  }
  void ifCompare(BranchCondition c, int32_t next, int32_t t) override {
    add("ifCompare(" + s(nameOf(c)) + "," + n(next) + "," + n(t) + ")");
  }
  void arrayStore(TypeKind t) override { add("arrayStore(" + s(be386::nameOf(t)) + ")"); }
  void loadLocal(TypeKind t, int32_t l) override {
    add("loadLocal(" + s(be386::nameOf(t)) + "," + n(l) + ")");
  }
  // Two leading values, then two per pair: ops[1] = 2 gives 2 * 2 + 2 = 6 values.
  void lookupSwitch(std::span<const int32_t> ops) override {
    add("lookupSwitch(" + list(ops, 2 * static_cast<size_t>(ops[1]) + 2) + ")");
  }
  void throwException() override { add("throwException()"); }
  void newObject(int32_t i) override { add("newObject(" + n(i) + ")"); }
  void jump(int32_t next, int32_t t) override { add("jump(" + n(next) + "," + n(t) + ")"); }
  void newPrimitiveArray(TypeKind t) override {
    add("newPrimitiveArray(" + s(be386::nameOf(t)) + ")");
  }
  void storeLocal(TypeKind t, int32_t l) override {
    add("storeLocal(" + s(be386::nameOf(t)) + "," + n(l) + ")");
  }
  void arrayLength() override { add("arrayLength()"); }
  void instanceOf(int32_t i) override { add("instanceOf(" + n(i) + ")"); }
  void arithmetic(TypeKind t, int32_t op) override {
    add("arithmetic(" + s(be386::nameOf(t)) + "," + n(op) + ")");
  }
  void nop() override { add("nop()"); }
  void checkCast(int32_t i) override { add("checkCast(" + n(i) + ")"); }
  void newObjectArray(int32_t i) override { add("newObjectArray(" + n(i) + ")"); }
  void jsr(int32_t t) override { add("jsr(" + n(t) + ")"); }
  void ret(int32_t l) override { add("ret(" + n(l) + ")"); }

 private:
  void add(std::string line) { lines.push_back(std::move(line)); }
  static std::string n(int64_t v) { return std::to_string(v); }
  // Makes a std::string because the lines are built with +, which does not join a std::string and
  // a std::string_view.
  static std::string s(std::string_view v) { return std::string(v); }
  // Stops at the span's end when the count is larger, so a count computed from bad operands cannot
  // read past it; surplus elements of the span are not written.
  static std::string list(std::span<const int32_t> ops, size_t count) {
    std::string out;
    for (size_t i = 0; i < count && i < ops.size(); ++i) out += (i ? " " : "") + n(ops[i]);
    return out;
  }
};

}  // namespace qjit::fe_jbc::testing
