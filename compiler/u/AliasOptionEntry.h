// An option name that stands for another option: querying the alias answers
// the target's value and flag; its own value cannot be set (the store switches
// the target through the alias instead).
#pragma once

#include "compiler/u/OptionSetting.h"

namespace qjit::u {

class AliasOptionEntry final : public OptionDef {
 public:
  // A target must be given ("assert at src/u/qmConfig:512").
  AliasOptionEntry(const fe::Name& name, SettingEntry* target);
  const char* recordKind() const override { return "AliasOptionEntry"; }

  // The target definition's value record (none while it has none).
  SettingValue* value() const override;
  // "assert at src/u/qmConfig:493".
  void setValue(SettingValue* value) override;

  SettingEntry* target() const noexcept { return target_; }

 private:
  SettingEntry* target_;
};

}  // namespace qjit::u
