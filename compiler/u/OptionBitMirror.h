// A boolean option that mirrors its flag into one bit of a 32-bit flag word
// (the store's), so that code needing the switch often tests the word instead
// of asking the store.
#pragma once

#include <cstdint>

#include "compiler/u/OptionSetting.h"

namespace qjit::u {

class OptionBitMirror final : public OptionDef {
 public:
  // The bit lies in 0..30 ("assert at src/u/qOptions:45" below, 46 above) and
  // is still clear in the word (line 49): no two options share a bit.
  OptionBitMirror(const fe::Name& name, uint32_t* flagWord, int32_t bit);
  const char* recordKind() const override { return "OptionBitMirror"; }

  // Stores the value, then sets the bit when the value reads true and clears
  // it otherwise (none reads false); a value of another kind is a type error
  // that leaves value and bit as they were.
  void setValue(SettingValue* value) override;

  int32_t bit() const noexcept { return bit_; }
  const uint32_t* flagWord() const noexcept { return flagWord_; }

 private:
  uint32_t* flagWord_;
  int32_t bit_;
};

}  // namespace qjit::u
