/*
 * Makes an option that stands for another setting: each read asks the target's definition for its
 * current value, and setting a value through the alias fails an assertion.
 */
#include "compiler/u/AliasOptionEntry.h"

#include "compiler/base/CompilerError.h"

namespace qjit::u {

namespace {
constexpr const char* kModule = "src/u/qmConfig";
}

AliasOptionEntry::AliasOptionEntry(const fe::Name& name, SettingEntry* target)
    : OptionDef(name), target_(target) {
  Assert::check(target != nullptr && target->definition != nullptr, kModule, 512);
}

SettingValue* AliasOptionEntry::value() const {
  return target_->definition->value();
}

void AliasOptionEntry::setValue(SettingValue*) {
  Assert::failAt(kModule, 493);
}

}  // namespace qjit::u
