// The records of the compiler's option store: one definition per option or
// equation name, the value records that definitions hold, and the store's
// entry that pairs a definition with the level and value of its last setting.
//
// A definition answers three queries, in this order: `value`, `boolValue` and
// `setValue`. The base keeps a value record and has no boolean; an option
// definition answers the flag of its OptionValue (false while it has none);
// the alias (AliasOptionEntry) and the bit mirror (OptionBitMirror) refine the
// option definition. All of them live in the request arena with their store.
#pragma once

#include <cstdint>

#include "compiler/base/Name.h"

namespace qjit::u {

// Base of the value records.
class SettingValue {
 public:
  virtual const char* recordKind() const { return "SettingValue"; }

 protected:
  ~SettingValue() = default;
};

// The value of a boolean option: one byte.
class OptionValue final : public SettingValue {
 public:
  explicit OptionValue(bool flag) noexcept : flag(flag) {}
  const char* recordKind() const override { return "OptionValue"; }
  // A new value record in the request arena.
  static OptionValue* make(bool flag);

  bool flag;
};

// The value of an equation: a text, which may be none.
class EquationValue final : public SettingValue {
 public:
  explicit EquationValue(const fe::Name& text) noexcept : text(text) {}
  const char* recordKind() const override { return "EquationValue"; }
  static EquationValue* make(const fe::Name& text);

  fe::Name text;
};

class SettingDef {
 public:
  fe::Name name;
  SettingDef* next = nullptr;  // the link of the store's chains

  virtual const char* recordKind() const { return "SettingDef"; }
  virtual SettingValue* value() const { return value_; }
  // A plain definition has no boolean: "assert at src/u/qiEnv:347".
  virtual bool boolValue() const;
  virtual void setValue(SettingValue* value) { value_ = value; }

 protected:
  explicit SettingDef(const fe::Name& name) noexcept : name(name) {}
  ~SettingDef() = default;

 private:
  SettingValue* value_ = nullptr;
};

class EquationDef final : public SettingDef {
 public:
  explicit EquationDef(const fe::Name& name) noexcept : SettingDef(name) {}
  const char* recordKind() const override { return "EquationDef"; }
};

// The definition of a boolean option.
class OptionDef : public SettingDef {
 public:
  explicit OptionDef(const fe::Name& name) noexcept : SettingDef(name) {}
  const char* recordKind() const override { return "OptionDef"; }
  // The flag of the value record (flagOf).
  bool boolValue() const override { return flagOf(value()); }
  // The flag that a value record reads as: false for none; a value record of
  // another kind is a type error (a Trap).
  static bool flagOf(const SettingValue* value);
  // Sets a new OptionValue holding the flag.
  void setBool(bool flag) { setValue(OptionValue::make(flag)); }
};

// The level at which an entry was last set and the value then set.
struct LastSet {
  int16_t level = 0;
  SettingValue* value = nullptr;
};

// One name of the store: its definition and its last setting (or none).
struct SettingEntry {
  SettingDef* definition = nullptr;
  LastSet* lastSet = nullptr;
};

}  // namespace qjit::u
