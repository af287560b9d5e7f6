// An assembly listing: one entry per instruction, data item, comment,
// alignment directive or label. Labels of a listing are line numbers.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Symbol.h"
#include "assembler/Width.h"
#include "assembler/md/Immediate.h"
#include "assembler/md/Operand.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::text {

class Text;

class QKRN_EXPORT TextLabel : public Label {
 public:
  class Passkey {
    friend class Text;
    Passkey() = default;
  };
  TextLabel(std::string name, Text* owner, Passkey)
      : Label(LabelKind::TEXT, owner), name_(std::move(name)) {}
  ~TextLabel() override;

  static TextLabel* from(Symbol* s) {
    return s != nullptr && s->labelKind() == LabelKind::TEXT ? static_cast<TextLabel*>(s) : nullptr;
  }

  const std::string& getName() const { return name_; }
  std::string toString() const override { return name_; }
  const Text* owner() const { return static_cast<const Text*>(Label::owner()); }
  // The line the label marks; 0 for a label never bound.
  int32_t getPosition() const { return isBound() ? position() : 0; }

 private:
  std::string name_;
};

class QKRN_EXPORT Text {
 public:
  using Label = TextLabel;

  Text() = default;
  virtual ~Text();
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  virtual void addLine(std::string s);
  virtual void align(Width w);
  // Fails for a position below 0 or above the number of entries.
  virtual void bindLabel(Label* l, int32_t position);
  virtual void comment(std::string_view s);
  virtual void data(Width w, const md::Number& n);
  virtual void defaultEmit(std::string_view mnemonic, int from, std::span<const md::Operand> args);
  virtual int32_t getCurrentPosition() const;
  // Every entry split at its newlines.
  virtual std::vector<std::string> getTextLines() const;
  virtual Label* newLabel(const char* name);
  virtual void prependToLine(int32_t index, std::string_view s);
  bool owns(const Label* l) const;

 private:
  std::vector<std::string> lines_;
  std::map<std::string, int32_t, std::less<>> labelNameDups_;
  std::deque<Label> labels_;
};

}  // namespace qkrn::assembler::text
