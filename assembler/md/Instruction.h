// An instruction-table constant: a mnemonic with its composed format.
#pragma once

#include <string>
#include <string_view>

#include "assembler/md/instructions/Format.h"
#include "runtime/util/Export.h"

namespace qkrn::assembler::md {

class QKRN_EXPORT Instruction {
 public:
  Instruction(const Instruction&) = delete;
  Instruction& operator=(const Instruction&) = delete;

  // The mnemonic in upper case; also the text form.
  std::string_view name() const { return name_; }
  std::string toString() const { return std::string(name_); }
  const instructions::Format& format() const { return format_; }
  int ordinal() const { return ordinal_; }

 protected:
  template <size_t N>
  constexpr Instruction(const char* name, int ordinal,
                        const std::array<instructions::Form, N>& forms,
                        instructions::Format::Guard guard)
      : name_(name), ordinal_(ordinal), format_(this, forms.data(), N, guard) {}

 private:
  const char* name_;
  int ordinal_;
  instructions::Format format_;
};

}  // namespace qkrn::assembler::md
