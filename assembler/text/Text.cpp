/*
 * Builds an assembly listing as a vector of text entries and hands out the labels that mark places
 * in it. Instructions, data, comments and directives are formatted to strings that go through
 * addLine, so an entry's index is also the position a label is bound to. Binding a label at an
 * earlier position changes that entry in place, and getTextLines later splits it into separate
 * lines.
 */
#include "assembler/text/Text.h"

#include <cctype>

#include "assembler/AsmError.h"
#include "runtime/errorhandling/Assert.h"

namespace qkrn::assembler::text {

TextLabel::~TextLabel() = default;

Text::~Text() = default;

void Text::addLine(std::string s) {
  lines_.push_back(std::move(s));
}

void Text::align(Width w) {
  addLine(".align " + std::string(w.name()));
}

void Text::comment(std::string_view s) {
  addLine("; " + std::string(s));
}

void Text::data(Width w, const md::Number& n) {
  // A width other than these four leaves the directive null and is reported as an error.
  const char* directive = w == Width::BYTE    ? "db"
                          : w == Width::WORD  ? "dw"
                          : w == Width::DWORD ? "dd"
                          : w == Width::QWORD ? "dq"
                                              : nullptr;
  QKRN_DEBUG_ASSERT(directive != nullptr);
  if (directive == nullptr) AsmError::error("No data directive for width " + std::string(w.name()));
  addLine(std::string(directive) + " " + md::Immediate::toString(n));
}

void Text::defaultEmit(std::string_view mnemonic, int from, std::span<const md::Operand> args) {
  std::string line = "    ";
  for (char c : mnemonic) line += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (static_cast<size_t>(from) < args.size()) {
    // Operands start at column 12: mov fills 4 + 3 = 7 columns and is padded to 12, while
    // cvttsd2si already fills 13 and gets a single space.
    if (line.size() < 12) {
      line.resize(12, ' ');
    } else {
      line += ' ';
    }
    for (size_t i = static_cast<size_t>(from); i < args.size(); ++i) {
      if (i != static_cast<size_t>(from)) line += ", ";
      line += args[i].toString();
    }
  }
  addLine(std::move(line));
}

int32_t Text::getCurrentPosition() const {
  return static_cast<int32_t>(lines_.size());
}

std::vector<std::string> Text::getTextLines() const {
  std::vector<std::string> result;
  for (const std::string& entry : lines_) {
    size_t start = 0;
    while (true) {
      size_t end = entry.find('\n', start);
      result.push_back(entry.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return result;
}

Text::Label* Text::newLabel(const char* name) {
  std::string base = name == nullptr ? "L" : name;
  auto it = labelNameDups_.find(base);
  int32_t number = it == labelNameDups_.end() ? 0 : it->second + 1;
  QKRN_DEBUG_ASSERT(number >= 0);
  labelNameDups_[base] = number;
  // A bare L is numbered from its first use (L0, L1); another name gets a number only when it
  // repeats (loop, loop1, loop2).
  std::string labelName = base == "L" || number > 0 ? base + std::to_string(number) : base;
  // A deque leaves its elements in place as it grows at the end, so label pointers handed out
  // earlier stay valid while this Text lives.
  return &labels_.emplace_back(std::move(labelName), this, Label::Passkey());
}

bool Text::owns(const Label* l) const {
  return l != nullptr && l->owner() == this;
}

void Text::bindLabel(Label* l, int32_t position) {
  if (position < 0 || position > getCurrentPosition()) {
    AsmError::error("trying to bind label to not yet generated position");
  }
  l->bind(position);
  if (position == getCurrentPosition()) {
    addLine(l->getName() + ":");
  } else {
    // The newline stays inside the entry, so the number of entries and the positions of labels
    // already bound do not shift.
    prependToLine(position, l->getName() + ":\n");
  }
}

void Text::prependToLine(int32_t index, std::string_view s) {
  if (index < 0 || index >= getCurrentPosition()) {
    AsmError::error("trying to bind label to not yet generated position");
  }
  lines_[static_cast<size_t>(index)].insert(0, s);
}

}  // namespace qkrn::assembler::text
