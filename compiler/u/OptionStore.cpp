/*
 * Keeps the option and equation settings of one request and parses the texts that set them.
 * Options and equations have a table each, whose entries pair a definition with the level and
 * value last set. Many operations report through `status_`, which the next operation may
 * overwrite, so it has to be read straight after the call. Single lines come in through
 * `applyLine`, whole lists through `applyOptions` and `applyEquations`, and they end in the same
 * define and set methods. Outside code reaches the current store through `CompilerEnv`, which
 * gives it out only while its request arena is current.
 */
#include "compiler/u/OptionStore.h"

#include "compiler/base/CharClass.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/u/AliasOptionEntry.h"
#include "compiler/u/OptionBitMirror.h"

namespace qjit::u {

namespace {

constexpr const char* kModule = "src/u/qmConfig";
constexpr const char* kEnvModule = "src/u/qiEnv";

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
size_t skipBlanks(std::string_view text, size_t pos) {
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  return pos;
}
// Returns `pos` itself when no identifier character stands there, which the callers take as a
// syntax error.
size_t identEnd(std::string_view text, size_t pos) {
  while (pos < text.size() && isIdentChar(text[pos])) ++pos;
  return pos;
}
std::string_view trimTrailingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A handle over the caller's bytes for a table look-up (never stored).
fe::Name probe(std::string_view name) {
  return fe::Name::over(reinterpret_cast<const uint8_t*>(name.data()),
                        static_cast<int32_t>(name.size()),
                        fe::RequestArena::current().generation());
}

template <class T, class... Args>
T* make(Args&&... args) {
  return fe::RequestArena::current().make<T>(std::forward<Args>(args)...);
}

struct StoreState {
  OptionStore* store = nullptr;
  // The arena generation at the time the store was installed; `CompilerEnv::store` compares it
  // with the current one.
  uint32_t generation = 0;
  // Indexes 0, 1 and 2 stand for versions 6, 7 and 8.
  bool sinceJava[3] = {false, false, false};
  bool configInit = false;
  bool optionsInit = false;
};

StoreState& st() {
  static StoreState s;
  return s;
}

}  // namespace

// Folds each byte just as `equals` does, since names that compare equal must hash alike. Bytes are
// sign-extended before they are added, so a folded byte 0xE9 counts as -23, not 233; the unsigned
// sum wraps without undefined behaviour.
int32_t FoldedNameTraits::hash(const fe::Name& key) {
  uint32_t h = 0;
  const uint8_t* bytes = key.data();
  const int32_t length = key.length();
  for (int32_t i = 0; i < length; ++i) {
    h = 31u * h + static_cast<uint32_t>(static_cast<int8_t>(fe::foldCase(bytes[i])));
  }
  return static_cast<int32_t>(h);
}

bool FoldedNameTraits::equals(const fe::Name& a, const fe::Name& b) {
  const int32_t length = a.length();
  if (length != b.length()) return false;
  const uint8_t* x = a.data();
  const uint8_t* y = b.data();
  for (int32_t i = 0; i < length; ++i) {
    if (fe::foldCase(x[i]) != fe::foldCase(y[i])) return false;
  }
  return true;
}

OptionStore::OptionStore()
    : options_(make<Table>(11, 0.75f)),
      equations_(make<Table>(11, 0.75f)),
      names_(make<HashtableData<fe::Name, fe::Name, FoldedNameTraits>>(11, 0.75f)) {}

// True for one of the four prefixes followed by digits only, or by nothing: WOFF312 and WOFF
// match, WONX does not. The test is case-sensitive, unlike the folded name table.
bool OptionStore::isWarningSwitch(std::string_view name) {
  for (std::string_view prefix : {"WOFF", "WON", "NOFF", "NON"}) {
    if (!name.starts_with(prefix)) continue;
    bool digits = true;
    for (char c : name.substr(prefix.size())) digits = digits && c >= '0' && c <= '9';
    if (digits) return true;
  }
  return false;
}

// Looks the name up through a handle on the caller's bytes and makes a lasting name only on a
// miss. As the table folds case, a name that differs only in case gets the spelling stored first.
fe::Name OptionStore::intern(std::string_view name) {
  Assert::check(!name.empty(), kModule, 208);
  Assert::check(!isBlank(name[0]), kModule, 209);
  fe::Name key = probe(name);
  fe::Name stored = names_->get(key);
  if (!stored.isNone()) return stored;
  stored = fe::NameTable::intern(name);
  names_->put(stored, stored);
  return stored;
}

void OptionStore::dropNames() {
  // Only the spelling table is reset; the option and equation tables are not touched.
  names_->init(11, 0.75f);
}

// Leaves `status_` alone, so each caller sets the status that fits its own case. An empty name or
// a leading blank fails an assertion.
SettingEntry* OptionStore::lookup(Table& table, std::string_view name) {
  Assert::check(!name.empty(), kModule, 208);
  Assert::check(!isBlank(name[0]), kModule, 209);
  return table.get(probe(name));
}

// Returns null when the name is already present, so callers that use the result look the name up
// first. The new entry has no last setting yet; for options the caller must add one, because
// `option` asserts it.
SettingEntry* OptionStore::add(Table& table, SettingDef* definition, Status present) {
  if (table.contains(definition->name)) {
    status_ = present;
    return nullptr;
  }
  auto* entry = make<SettingEntry>();
  entry->definition = definition;
  table.put(definition->name, entry);
  status_ = kDone;
  return entry;
}

LastSet* OptionStore::newLastSet(int16_t level, SettingValue* value) {
  auto* last = make<LastSet>();
  last->level = level;
  last->value = value;
  return last;
}

bool OptionStore::redefinitionAllowed() {
  SettingEntry* entry = lookup(*options_, "AllowOptsAndEqusRedefinition");
  // An undeclared switch counts as not allowed.
  return entry != nullptr && entry->definition->boolValue();
}

// After the level rises, the next write to an option gets a new value record instead of changing
// the one set at the level below.
void OptionStore::pushLevel() {
  ++level_;
  mark_ = make<LevelMark>();
  status_ = kDone;
}

// Never returns null: an unknown option is created on the spot. The first write therefore reports
// kOptionUndefined and a second one kDone, while a warning switch reports kDone both times.
SettingEntry* OptionStore::findForWriting(std::string_view name) {
  SettingEntry* entry = lookup(*options_, name);
  if (entry == nullptr) {
    auto* definition = make<OptionDef>(intern(name));
    entry = add(*options_, definition, kOptionPresent);
    // The last setting holds null just as the new definition does, which keeps the equality that
    // `option` asserts.
    entry->lastSet = newLastSet(level_, nullptr);
    status_ = isWarningSwitch(name) ? kDone : kOptionUndefined;
  } else {
    status_ = kDone;
  }
  // One step is enough, because `defineAlias` resolves an alias of an alias before storing it.
  if (auto* alias = dynamic_cast<AliasOptionEntry*>(entry->definition)) entry = alias->target();
  return entry;
}

void OptionStore::setOptionEntry(SettingEntry* entry, bool flag) {
  SettingDef* definition = entry->definition;
  LastSet* last = entry->lastSet;
  bool sameLevel = last != nullptr && last->level == level_;
  // An option just created by `findForWriting` and switched off stops here: it has no value
  // record, already reads false and keeps null.
  if (sameLevel && definition->boolValue() == flag) return;
  if (sameLevel) {
    auto* value = dynamic_cast<OptionValue*>(definition->value());
    if (value != nullptr) {
      // The record is changed in place, as it belongs to this same level.
      value->flag = flag;
    } else {
      value = OptionValue::make(flag);
    }
    // Set again, so that a definition that mirrors its flag sees the change.
    definition->setValue(value);
    // The last setting must point at the definition's record, or the next `option` query fails its
    // assertion.
    last->value = value;
    return;
  }
  SettingValue* value = OptionValue::make(flag);
  definition->setValue(value);
  entry->lastSet = newLastSet(level_, value);
}

// An undeclared option is set all the same; kOptionUndefined then only tells the caller that it
// was not declared before.
void OptionStore::setOption(std::string_view name, bool flag) {
  SettingEntry* entry = findForWriting(name);
  int16_t status = status_;
  setOptionEntry(entry, flag);
  status_ = status;
}

// An undeclared equation is defined and given the value, with kEquationUndefined as the report.
// Unlike options, each write makes a new record, even within one level.
void OptionStore::setEquation(std::string_view name, const fe::Name& value) {
  SettingEntry* entry = lookup(*equations_, name);
  Status status = kDone;
  if (entry == nullptr) {
    add(*equations_, make<EquationDef>(intern(name)), kEquationPresent);
    entry = lookup(*equations_, name);
    Assert::check(entry != nullptr, kModule, 268);
    status = kEquationUndefined;
  }
  fe::Name text = value.isNone() ? fe::Name() : fe::NameTable::intern(value.view());
  SettingValue* record = EquationValue::make(text);
  entry->definition->setValue(record);
  entry->lastSet = newLastSet(level_, record);
  status_ = status;
}

// For a name already present the stored definition and its value stay, and the one passed in is
// not used. Only the status then depends on the redefinition switch.
void OptionStore::defineEquation(EquationDef* definition) {
  fe::Name name = intern(definition->name.view());
  if (lookup(*equations_, name.view()) == nullptr) {
    definition->name = name;
    add(*equations_, definition, kEquationPresent);
    return;
  }
  status_ = redefinitionAllowed() ? kDone : kEquationRedefined;
}

// A second declaration keeps the stored definition but does set its flag, even when the status is
// kOptionRedefined. The definition passed in enters the store only when the name is new.
void OptionStore::defineOption(OptionDef* definition, bool flag) {
  std::string_view spelling = definition->name.view();
  fe::Name name = intern(spelling);
  if (lookup(*options_, name.view()) == nullptr) {
    definition->name = name;
    SettingEntry* entry = add(*options_, definition, kOptionPresent);
    // Must come before the last setting is made, which picks up the value record created here.
    definition->setBool(flag);
    bool warning = isWarningSwitch(spelling);
    entry->lastSet = newLastSet(warning ? 0 : level_, definition->value());
    status_ = warning ? kOptionRedefined : kDone;
    return;
  }
  setOption(spelling, flag);
  status_ = redefinitionAllowed() ? kDone : kOptionRedefined;
}

void OptionStore::defineAlias(std::string_view target, std::string_view alias) {
  SettingEntry* targetEntry = lookup(*options_, target);
  if (targetEntry == nullptr) {
    // A warning switch may be aliased without a declaration and is declared off for that; any
    // other unknown target leaves the store unchanged.
    if (!isWarningSwitch(target)) {
      status_ = kOptionUndefined;
      return;
    }
    OptionDecl::declareOption(*this, target, false);
    targetEntry = lookup(*options_, target);
  }
  if (lookup(*options_, alias) != nullptr) {
    status_ = kOptionRedefined;
    return;
  }
  // An alias of an alias stands for the final option, so that switching
  // either reaches a definition that holds a value.
  if (auto* other = dynamic_cast<AliasOptionEntry*>(targetEntry->definition)) {
    targetEntry = other->target();
  }
  add(*options_, make<AliasOptionEntry>(intern(alias), targetEntry), kOptionPresent);
}

// None has two meanings that only the status separates: kDone for an equation declared without a
// value, kEquationUndefined for an unknown name.
fe::Name OptionStore::equation(std::string_view name) {
  SettingEntry* entry = lookup(*equations_, name);
  if (entry == nullptr) {
    status_ = kEquationUndefined;
    return fe::Name();
  }
  status_ = kDone;
  SettingValue* value = entry->definition->value();
  if (value == nullptr) return fe::Name();
  auto* text = dynamic_cast<EquationValue*>(value);
  if (text == nullptr) Traps::classCast("EquationValue");
  return text->text;
}

bool OptionStore::option(std::string_view name) {
  SettingEntry* entry = lookup(*options_, name);
  if (entry == nullptr) {
    status_ = isWarningSwitch(name) ? kDone : kOptionUndefined;
    return false;
  }
  status_ = kDone;
  if (auto* alias = dynamic_cast<AliasOptionEntry*>(entry->definition)) entry = alias->target();
  // The entry and its definition must hold the same value record. Code that replaces a
  // definition's value without updating the last setting fails here at the next query.
  Assert::check(entry->lastSet != nullptr, kModule, 421);
  Assert::check(entry->lastSet->value == entry->definition->value(), kModule, 423);
  return entry->definition->boolValue();
}

// Judges by the first non-blank character alone. Blank text counts as a setting text; a line
// starting with '%' does not.
bool OptionStore::isSettingText(std::string_view text) {
  size_t pos = skipBlanks(text, 0);
  if (pos == text.size()) return true;
  char c = text[pos];
  return c == '+' || c == '-' || c == ':' || c == '#';
}

// Reads a name at `pos` and then its value in one of five forms: X=v, X!v, X:=v, X:v or X v. The
// '!' and ':=' forms declare the equation first, and a refused declaration leaves the old value in
// place.
fe::Name OptionStore::applyEquationText(std::string_view text, size_t pos) {
  size_t start = pos;
  size_t end = identEnd(text, pos);
  if (end == start) {
    status_ = kSyntaxError;
    return fe::Name();
  }
  std::string_view name = text.substr(start, end - start);
  pos = skipBlanks(text, end);
  std::string_view value;
  auto rest = [&](size_t from) { return from < text.size() ? text.substr(from) : ""; };
  if (pos < text.size() && text[pos] == '=') {
    value = rest(skipBlanks(text, pos + 1));
  } else if (pos < text.size() && (text[pos] == '!' || text.substr(pos).starts_with(":="))) {
    OptionDecl::declareEquation(*this, name);
    if (status_ != kDone) return fe::Name();
    value = rest(skipBlanks(text, pos + (text[pos] == '!' ? 1 : 2)));
  } else if (pos < text.size() && text[pos] == ':') {
    // Blanks after a lone ':' belong to the value, whereas those after '=' are skipped: "X: a"
    // gives " a" and "X= a" gives "a".
    value = rest(pos + 1);
  } else {
    value = rest(pos);
  }
  value = trimTrailingBlanks(value);
  setEquation(name, fe::NameTable::intern(value));
  return intern(name);
}

// Applies one line and returns the name it concerns, or none for a blank line, a comment or a
// syntax error. "+X" and "-X+" switch X on, "-X" and "-X-" switch it off, ":X+" declares it on,
// ":X:Y" makes X an alias of Y, and "#X=5" or "-X=5" sets an equation.
fe::Name OptionStore::applyLine(std::string_view text) {
  status_ = kDone;
  size_t pos = skipBlanks(text, 0);
  if (pos == text.size()) return fe::Name();
  char sign = text[pos];
  if (sign == '%') return fe::Name();
  if (sign == '#') {
    fe::Name name = applyEquationText(text, pos + 1);
    if (status_ == kDone) status_ = kLineSetEquation;
    return name;
  }
  if (sign != '+' && sign != '-' && sign != ':') {
    status_ = kSyntaxError;
    return fe::Name();
  }
  size_t nameStart = skipBlanks(text, pos + 1);
  size_t nameEnd = identEnd(text, nameStart);
  if (nameEnd == nameStart) {
    status_ = kSyntaxError;
    return fe::Name();
  }
  std::string_view name = text.substr(nameStart, nameEnd - nameStart);
  pos = skipBlanks(text, nameEnd);
  bool declaration = sign == ':';
  if (sign == '-' && pos < text.size()) {
    // The ":=" test has to precede the one for a lone ':', or "-X:=5" would be read as a
    // declaration of X.
    char next = text[pos];
    if (next == '-' || next == '+') {
      sign = next;
      ++pos;
    } else if (next == '=' || next == '!' || text.substr(pos).starts_with(":=")) {
      // Parsing restarts at the name, because the equation parser reads the name itself.
      fe::Name set = applyEquationText(text, nameStart);
      if (status_ == kDone) status_ = kLineSetEquation;
      return set;
    } else if (next == ':') {
      declaration = true;
      ++pos;
    }
  }
  bool flag = false;
  std::string_view target;
  if (declaration && pos < text.size()) {
    char next = text[pos];
    if (next == '+' || next == '-') {
      flag = next == '+';
      ++pos;
    } else if (next == ':') {
      size_t targetStart = skipBlanks(text, pos + 1);
      size_t targetEnd = identEnd(text, targetStart);
      if (targetEnd == targetStart) {
        status_ = kSyntaxError;
        return fe::Name();
      }
      target = text.substr(targetStart, targetEnd - targetStart);
      pos = targetEnd;
    }
  }
  pos = skipBlanks(text, pos);
  // Only blanks or a '%' comment may follow. Nothing has been stored up to here, so a syntax error
  // leaves the settings as they were.
  if (pos < text.size() && text[pos] != '%') {
    status_ = kSyntaxError;
    return fe::Name();
  }
  if (!target.empty()) {
    defineAlias(target, name);
  } else if (declaration) {
    OptionDecl::declareOption(*this, name, flag);
  } else {
    setOption(name, sign == '+');
  }
  // Only full success is renamed; a status such as kOptionUndefined passes through even though the
  // option was set.
  if (status_ == kDone) status_ = kLineSetOption;
  return intern(name);
}

void qmConfig::init() {
  if (st().configInit) return;
  // Set before the calls below, so a call that returns here while they run ends at once.
  st().configInit = true;
  CharClass::init();
  CompilerEnv::init();
  Hashtable::init();
  fe::NameTable::init();
}

// The store lives in the request arena and becomes the current one at once; the store before it is
// not freed here.
OptionStore* qmConfig::newStore() {
  OptionStore* store = make<OptionStore>();
  CompilerEnv::setStore(store);
  return store;
}

void qmConfig::dispose() {
  // Does nothing when no store of the current request exists. The store stays installed
  // afterwards.
  if (OptionStore* store = CompilerEnv::store()) store->dropNames();
}

void OptionDecl::declareEquation(OptionStore& store, std::string_view name) {
  store.defineEquation(make<EquationDef>(fe::NameTable::intern(name)));
}

void OptionDecl::declareOption(OptionStore& store, std::string_view name, bool flag) {
  store.defineOption(make<OptionDef>(fe::NameTable::intern(name)), flag);
}

void qOptions::init() {
  if (st().optionsInit) return;
  st().optionsInit = true;
  IntCell::init();
  Hashtable::init();
  fe::NameTable::init();
  CompilerEnv::init();
}

// The definition is not in the store yet; it takes effect once it is passed to `defineOption`. A
// store must exist first, because the bit lies in that store's flag word.
OptionDef* qOptions::newBitOption(std::string_view name, int32_t bit) {
  OptionStore* store = CompilerEnv::store();
  Assert::check(store != nullptr, "src/u/qOptions", 44);
  return make<OptionBitMirror>(fe::NameTable::intern(name), store->flagWord(), bit);
}

void OptionAccess::setEquation(OptionStore& store, std::string_view name, const fe::Name& value) {
  store.setEquation(name, value);
}

void OptionAccess::setEquationText(OptionStore& store, std::string_view name,
                                   std::string_view value) {
  store.setEquation(name, fe::NameTable::makeName(value));
}

void OptionAccess::setOption(OptionStore& store, std::string_view name, bool on) {
  store.setOption(name, on);
}

// The compiler environment's view of the current store.

OptionStore* CompilerEnv::store() noexcept {
  StoreState& s = st();
  fe::RequestArena& arena = fe::RequestArena::current();
  // The pointer can outlast its arena, so it is checked before anyone follows it: a store
  // installed at generation 7 is not given out once the arena is inactive or at generation 8.
  if (s.store == nullptr || !arena.active() || arena.generation() != s.generation) return nullptr;
  return s.store;
}

namespace {

bool storeOption(std::string_view name) {
  OptionStore* s = CompilerEnv::store();
  return s != nullptr && s->option(name);
}

fe::Name storeEquation(std::string_view name) {
  OptionStore* s = CompilerEnv::store();
  return s == nullptr ? fe::Name() : s->equation(name);
}

// Both functions ask for the current store at each query, so they follow a replaced store and
// answer off or none when there is none.
constexpr CompilerEnv::OptionReader kStoreReader{&storeOption, &storeEquation};

}  // namespace

void CompilerEnv::setStore(OptionStore* store) noexcept {
  st().store = store;
  // Takes the generation of the arena current now, so a store must be installed during the request
  // that made it.
  st().generation = fe::RequestArena::current().generation();
  CompilerEnv::setOptionReader(&kStoreReader);
}

// Answers 2 for an undefined option, 1 for on and 0 for off. The query has to run before the
// status is read. An undeclared warning switch gives 0, since its status is kDone.
int32_t CompilerEnv::optionState(std::string_view name) {
  OptionStore* s = store();
  Assert::check(s != nullptr, kEnvModule, 590);
  bool on = s->option(name);
  if (s->status() == OptionStore::kOptionUndefined) return 2;
  return on ? 1 : 0;
}

// The sign follows its name: "A+B-" declares A on and B off. In "A+B" the last name has no sign,
// so the closing assertion fails after A has been declared.
void CompilerEnv::applyOptions(std::string_view text) {
  OptionStore* s = store();
  Assert::check(s != nullptr, kEnvModule, 604);
  Assert::check(text.size() <= 32767, kEnvModule, 605);
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '+' && c != '-') continue;
    OptionDecl::declareOption(*s, text.substr(start, i - start), c == '+');
    start = i + 1;
  }
  Assert::check(start == text.size(), kEnvModule, 611);
}

// Splits at ';' and then at the first '=': "A=1;;B;C=x=y" sets A to 1, skips the empty item,
// declares B without a value and sets C to "x=y".
void CompilerEnv::applyEquations(std::string_view text) {
  OptionStore* s = store();
  Assert::check(s != nullptr, kEnvModule, 630);
  Assert::check(text.size() <= 32767, kEnvModule, 631);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    size_t equals = item.find('=');
    std::string_view name = item.substr(0, equals);
    OptionDecl::declareEquation(*s, name);
    if (equals != std::string_view::npos) {
      // Runs whatever the declaration reported, so in "A=1;A=2" the later value wins.
      s->setEquation(name, fe::NameTable::intern(item.substr(equals + 1)));
    }
  }
}

// Versions outside 6 to 8 answer false. The flags belong to the process, not to a store, so a new
// store does not reset them.
bool CompilerEnv::sinceJava(int32_t version) noexcept {
  return version >= 6 && version <= 8 && st().sinceJava[version - 6];
}

void CompilerEnv::setSinceJava(int32_t version, bool on) noexcept {
  if (version >= 6 && version <= 8) st().sinceJava[version - 6] = on;
}

}  // namespace qjit::u
