#include "compiler/u/OptionBitMirror.h"

#include "compiler/base/CompilerError.h"

namespace qjit::u {

namespace {
constexpr const char* kModule = "src/u/qOptions";
}

OptionBitMirror::OptionBitMirror(const fe::Name& name, uint32_t* flagWord, int32_t bit)
    : OptionDef(name), flagWord_(flagWord), bit_(bit) {
  Assert::check(bit >= 0, kModule, 45);
  Assert::check(bit < 31, kModule, 46);
  Assert::check(flagWord != nullptr && (*flagWord & (1u << bit)) == 0, kModule, 49);
}

void OptionBitMirror::setValue(SettingValue* value) {
  // The value is read first, so a value of the wrong kind changes nothing.
  bool on = flagOf(value);
  OptionDef::setValue(value);
  uint32_t mask = 1u << bit_;
  if (on) {
    *flagWord_ |= mask;
  } else {
    *flagWord_ &= ~mask;
  }
}

}  // namespace qjit::u
