/*
 * Allocates value records in the request arena and reads the boolean out of a record.
 */
#include "compiler/u/OptionSetting.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/RequestArena.h"

namespace qjit::u {

OptionValue* OptionValue::make(bool flag) {
  return fe::RequestArena::current().make<OptionValue>(flag);
}

EquationValue* EquationValue::make(const fe::Name& text) {
  return fe::RequestArena::current().make<EquationValue>(text);
}

bool SettingDef::boolValue() const {
  Assert::failAt("src/u/qiEnv", 347);
}

bool OptionDef::flagOf(const SettingValue* value) {
  // Null is answered first, because the cast below would also give null and be taken for a wrong
  // kind.
  if (value == nullptr) return false;
  auto* flag = dynamic_cast<const OptionValue*>(value);
  if (flag == nullptr) Traps::classCast("OptionValue");
  return flag->flag;
}

}  // namespace qjit::u
