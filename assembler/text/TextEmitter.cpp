/*
 * Turns emitter calls into entries of a Text that exists only between setUp and tearDown. Each
 * emit overload packs its operands into an array and passes it, with this emitter, to the
 * instruction's format; defaultEmit and defaultEmitWithCC are the methods that write an
 * instruction as a line. Data, alignment, comments and labels go straight to the Text. Access goes
 * through text() or a check in getText, which report an error when no listing is set up.
 */
#include "assembler/text/TextEmitter.h"

#include "assembler/AsmError.h"
#include "runtime/errorhandling/Assert.h"

namespace qkrn::assembler::text {

TextEmitter::TextEmitter(md::Feature::Set features) : Emitter(features) {}
TextEmitter::~TextEmitter() = default;

void TextEmitter::setUp(Symbol*) {
  // A second setUp drops the earlier listing together with its labels, so label pointers must not
  // be carried across it.
  text_ = std::make_unique<Text>();
}
void TextEmitter::tearDown() {
  text_.reset();
}

Text& TextEmitter::text() {
  if (!text_) AsmError::error("Emitter is not set up");
  return *text_;
}

TextLabel* TextEmitter::ownLabel(Label* l) {
  // The static_cast checks nothing itself; it relies on Label::owned, which is given the TEXT kind
  // and the current listing as the required owner.
  return static_cast<TextLabel*>(Label::owned(l, Symbol::LabelKind::TEXT, &text()));
}

std::vector<std::string> TextEmitter::getText() const {
  if (!text_) AsmError::error("Emitter is not set up");
  return text_->getTextLines();
}

void TextEmitter::emit(const Instruction& i) {
  i.format().emitText(*this, i, {});
}

void TextEmitter::emit(const Instruction& i, const Operand& a1) {
  const Operand args[] = {a1};
  i.format().emitText(*this, i, args);
}

void TextEmitter::emit(const Instruction& i, const Operand& a1, const Operand& a2) {
  const Operand args[] = {a1, a2};
  i.format().emitText(*this, i, args);
}

void TextEmitter::emit(const Instruction& i, const Operand& a1, const Operand& a2,
                       const Operand& a3) {
  const Operand args[] = {a1, a2, a3};
  i.format().emitText(*this, i, args);
}

void TextEmitter::defaultEmit(const Instruction& i, std::span<const Operand> args) {
  text().defaultEmit(i.name(), 0, args);
}

void TextEmitter::defaultEmitWithCC(std::string_view mnemonic, std::span<const Operand> args) {
  QKRN_DEBUG_ASSERT(!args.empty());
  if (args.empty()) AsmError::error("A condition is required");
  std::string full(mnemonic);
  full += args[0].toString();
  // The condition is already part of the mnemonic, so listing starts at operand 1: with j and a
  // condition printed as ne, the line begins with JNE and shows only the remaining operands.
  text().defaultEmit(full, 1, args);
}

void TextEmitter::align(Width w) {
  text().align(w);
}
void TextEmitter::comment(std::string_view s) {
  text().comment(s);
}
void TextEmitter::bind(Label* l, int32_t position) {
  text().bindLabel(ownLabel(l), position);
}
Label* TextEmitter::newLabel(const char* name) {
  return text().newLabel(name);
}
int32_t TextEmitter::getLabelPosition(Label* l) {
  // An unbound label gives 0, the same as one bound at the first entry.
  return ownLabel(l)->getPosition();
}
int32_t TextEmitter::getCurrentPosition() {
  return text().getCurrentPosition();
}

void TextEmitter::db(int32_t value) {
  text().data(Width::BYTE, Number(value));
}
void TextEmitter::dw(int32_t value) {
  text().data(Width::WORD, Number(value));
}
void TextEmitter::dd(int32_t value) {
  text().data(Width::DWORD, Number(value));
}
void TextEmitter::dq(int64_t value) {
  text().data(Width::QWORD, Number(value));
}
void TextEmitter::dd(const Number& value) {
  text().data(Width::DWORD, value);
}
void TextEmitter::dq(const Number& value) {
  text().data(Width::QWORD, value);
}

void TextEmitter::data(const Number& value) {
  // Here the width comes from the number itself, while db, dw, dd and dq fix it by their name.
  std::optional<Width> w = md::Immediate::size(value);
  if (!w) AsmError::error("A plain number has no size of its own");
  text().data(*w, value);
}

}  // namespace qkrn::assembler::text
