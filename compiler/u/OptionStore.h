// The compiler's store of options and equations, one per request.
//
// Boolean options are switched with "+" and "-", equations hold a text. Every
// operation leaves a status code (`Status`). Names ignore ASCII letter case:
// "Baselineall" and "BaselineAll" are one option; the store keeps the first
// spelling it saw. The store, its tables and its records live in the request
// arena; `CompilerEnv::store` answers the current one.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/base/Hashtable.h"
#include "compiler/base/Name.h"
#include "compiler/u/OptionSetting.h"

namespace qjit::u {

// Hash and equality of names without regard to ASCII letter case.
struct FoldedNameTraits {
  static int32_t hash(const fe::Name& key);
  static bool equals(const fe::Name& a, const fe::Name& b);
  static bool isNull(const fe::Name& key) { return key.isNone(); }
};

// An empty marker made by each raise of the store's level.
struct LevelMark {};

class OptionStore {
 public:
  enum Status : int16_t {
    kDone = 0,
    kOptionUndefined = 1,
    kEquationUndefined = 2,
    kOptionRedefined = 3,
    kEquationRedefined = 4,
    kSyntaxError = 5,
    kOptionPresent = 8,
    kEquationPresent = 9,
    kLineSetOption = -1,
    kLineSetEquation = -2,
  };

  OptionStore();
  OptionStore(const OptionStore&) = delete;
  OptionStore& operator=(const OptionStore&) = delete;

  // Sets an equation's text (none is allowed); a new name is defined first
  // (status 2).
  void setEquation(std::string_view name, const fe::Name& value);
  void setEquation(const fe::Name& name, const fe::Name& value) { setEquation(name.view(), value); }
  // Switches an option; a new name is created (status 1, 0 for a warning
  // switch).
  void setOption(std::string_view name, bool flag);
  void setOption(const fe::Name& name, bool flag) { setOption(name.view(), flag); }
  int16_t level() const noexcept { return level_; }
  void pushLevel();
  // Applies one option text; answers the name it set or declared, or none.
  fe::Name applyLine(std::string_view text);
  // After leading blanks: empty, or "+", "-", ":" or "#" first.
  static bool isSettingText(std::string_view text);
  void defineEquation(EquationDef* definition);
  void defineOption(OptionDef* definition, bool flag);
  // The equation's text, none when it is undeclared or has no value.
  fe::Name equation(std::string_view name);
  fe::Name equation(const fe::Name& name) { return equation(name.view()); }
  // The option's flag, off when undeclared.
  bool option(std::string_view name);
  bool option(const fe::Name& name) { return option(name.view()); }
  // Declares `alias` as a synonym of the option `target`.
  void defineAlias(std::string_view target, std::string_view alias);

  int16_t status() const noexcept { return status_; }
  uint32_t flags() const noexcept { return flags_; }
  uint32_t* flagWord() noexcept { return &flags_; }
  LevelMark* levelMark() const noexcept { return mark_; }
  // The definitions, for readers that list the store (first spellings).
  const HashtableData<fe::Name, SettingEntry*, FoldedNameTraits>& options() const {
    return *options_;
  }
  const HashtableData<fe::Name, SettingEntry*, FoldedNameTraits>& equations() const {
    return *equations_;
  }
  int32_t nameCount() const { return names_->count(); }
  // Replaces the interned names by an empty table (end of request).
  void dropNames();

  // A name of the form WOFF/WON/NOFF/NON followed by decimal digits only.
  static bool isWarningSwitch(std::string_view name);

 private:
  using Table = HashtableData<fe::Name, SettingEntry*, FoldedNameTraits>;

  // The stored spelling of a name: non-empty, no leading blank.
  fe::Name intern(std::string_view name);
  SettingEntry* lookup(Table& table, std::string_view name);
  SettingEntry* add(Table& table, SettingDef* definition, Status present);
  SettingEntry* findForWriting(std::string_view name);
  void setOptionEntry(SettingEntry* entry, bool flag);
  LastSet* newLastSet(int16_t level, SettingValue* value);
  bool redefinitionAllowed();
  // The grammar of `applyLine`, from a position of the text.
  fe::Name applyEquationText(std::string_view text, size_t pos);

  uint32_t flags_ = 0;
  int16_t status_ = kDone;
  int16_t level_ = 0;
  Table* options_;
  Table* equations_;
  HashtableData<fe::Name, fe::Name, FoldedNameTraits>* names_;
  LevelMark* mark_ = nullptr;
};

// The store's module.
struct qmConfig {
  static void init();
  // A new empty store, made current (`CompilerEnv::store`).
  static OptionStore* newStore();
  // End of request: the current store's name table becomes empty.
  static void dispose();
};

struct OptionDecl {
  static void declareEquation(OptionStore& store, std::string_view name);
  static void declareOption(OptionStore& store, std::string_view name, bool flag);
};

struct qOptions {
  static void init();
  // A bit option of the current store, mirrored into bit `bit` of its flag
  // word; the caller declares it with `defineOption`.
  static OptionDef* newBitOption(std::string_view name, int32_t bit);
};

// The writers through which the driver and the default options fill a store.
struct OptionAccess {
  static void setEquation(OptionStore& store, std::string_view name, const fe::Name& value);
  static void setEquationText(OptionStore& store, std::string_view name, std::string_view value);
  static void setOption(OptionStore& store, std::string_view name, bool on);
};

}  // namespace qjit::u
