// The emitter that writes an assembly listing instead of machine code.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Emitter.h"
#include "assembler/text/Text.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::text {

// Positions here count listing entries, not bytes: a comment, an alignment directive or a label
// bound at the end moves the current position by one, just as an instruction does.
class QKRN_EXPORT TextEmitter : public Emitter {
 public:
  explicit TextEmitter(md::Feature::Set features);
  ~TextEmitter() override;

  // Starts an empty listing; the symbol is not used. Must come before any call that writes or
  // reads text.
  void setUp(Symbol* s) override;
  using Emitter::setUp;
  // Destroys the listing and the labels it owns, so getText has to be called first.
  void tearDown() override;

  void align(Width w) override;
  void bind(Label* l, int32_t position) override;
  void comment(std::string_view text) override;
  void data(const Number& value) override;
  void db(int32_t value) override;
  void dd(int32_t value) override;
  void dd(const Number& value) override;
  void dq(int64_t value) override;
  void dq(const Number& value) override;
  void dw(int32_t value) override;
  void emit(const Instruction& i) override;
  void emit(const Instruction& i, const Operand& a1) override;
  void emit(const Instruction& i, const Operand& a1, const Operand& a2) override;
  void emit(const Instruction& i, const Operand& a1, const Operand& a2, const Operand& a3) override;
  using Emitter::emit;
  int32_t getCurrentPosition() override;
  int32_t getLabelPosition(Label* l) override;
  Label* newLabel(const char* name) override;

  // Writes the instruction's name with all operands, the first one included.
  virtual void defaultEmit(const Instruction& i, std::span<const Operand> args);
  // The mnemonic followed by the condition (the first operand), then the
  // other operands.
  virtual void defaultEmitWithCC(std::string_view mnemonic, std::span<const Operand> args);
  virtual std::vector<std::string> getText() const;

 private:
  Text& text();
  TextLabel* ownLabel(Label* l);

  // Null before setUp and after tearDown; owns the labels that newLabel returns.
  std::unique_ptr<Text> text_;
};

}  // namespace qkrn::assembler::text
