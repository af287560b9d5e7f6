/*
 * Holds the data that compiling one method produces, ties it to the environment that asks for it,
 * and gives the default answers of method descriptors. After `enterMethod`, string constants asked
 * of the environment land in the entered record's data tables; with no record entered the request
 * throws. Environment and record point at each other without ownership, so the destructor of
 * either one clears the other's pointer. Tables may come from a pool and are offered back to it
 * when the record goes, so symbols and targets obtained from a record are meant for that record's
 * lifetime. Views of primitive kinds and runtime entries are built on first request and cached.
 */
#include "compiler/be_386/components/MethodRecords.h"

#include <array>
#include <utility>

#include "assembler/Symbol.h"
#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/Utf8Stream.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/BytecodeLabels.h"

namespace qjit::be386 {

namespace {

// A data symbol known by its name in listings and messages.
class DataSymbol final : public qkrn::assembler::Symbol {
 public:
  explicit DataSymbol(std::string name) : name_(std::move(name)) {}
  std::string toString() const override { return name_; }
  // Lets the pool reuse the symbol object for another method: the pointer stays the same while the
  // name changes.
  void rename(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

// A new data table of `bytes` capacity named `name`.
std::unique_ptr<MethodDataTable> newTable(int32_t bytes, std::string name) {
  auto table = std::make_unique<MethodDataTable>();
  table->symbol = std::make_unique<DataSymbol>(std::move(name));
  // A request for zero bytes still gets a segment of capacity 1.
  table->segment = std::make_unique<qkrn::assembler::bytes::Segment>(bytes > 0 ? bytes : 1);
  return table;
}

// A direct call target standing for a symbol that someone else keeps.
class SymbolTarget final : public CallTarget {
 public:
  explicit SymbolTarget(qkrn::assembler::Symbol* symbol) : symbol_(symbol) {}
  CallTargetKind callTargetKind() const override { return CallTargetKind::DIRECT; }
  std::string toString() const override { return symbol_->toString(); }
  qkrn::assembler::Symbol* asmSymbol() const override { return symbol_; }

 private:
  // Not owned. For string constants the symbol belongs to a data table of the same record that
  // keeps this target.
  qkrn::assembler::Symbol* symbol_;
};

// The class of a primitive kind as the environment gives it by default.
class PrimitiveKindClass final : public CodeGenClass {
 public:
  explicit PrimitiveKindClass(TypeKind kind) : kind_(kind) {}
  TypeKind typeKind() const override { return kind_; }
  bool usesMetaInterfaceTable() const override { return false; }
  const CallTarget* symbol() const override { return nullptr; }
  std::string name() const override { return std::string(javaNameOf(kind_)); }

  // Doubles as the check that a kind is primitive: `classOfKind` calls it just for the throw in
  // the default branch, which a reference kind reaches.
  static std::string_view javaNameOf(TypeKind kind) {
    switch (kind) {
      case TypeKind::VOID:
        return "void";
      case TypeKind::BOOLEAN:
        return "boolean";
      case TypeKind::BYTE:
        return "byte";
      case TypeKind::SHORT:
        return "short";
      case TypeKind::CHAR:
        return "char";
      case TypeKind::INT:
        return "int";
      case TypeKind::LONG:
        return "long";
      case TypeKind::FLOAT:
        return "float";
      case TypeKind::DOUBLE:
        return "double";
      default:
        throw u::InternalError("Unexpected primitive type kind: " + std::string(nameOf(kind)));
    }
  }

 private:
  TypeKind kind_;
};

// A runtime entry as a static method: its convention, the catalogue's
// kinds (one machine word each where the catalogue does not list the
// entry) and the environment's call target.
class RuntimeEntryView final : public CodeGenMethod {
 public:
  // Reads the convention and signature once, through virtual calls on the environment, so the
  // environment must be fully constructed by then; building views on request rather than in its
  // constructor ensures that.
  RuntimeEntryView(const CodeGenEnvironment& environment, RuntimeEntry entry)
      : environment_(environment),
        entry_(entry),
        convention_(environment.runtimeEntryConvention(entry)) {
    std::string_view signature = environment.runtimeEntryNativeSignature(entry);
    // An entry without a catalogue signature keeps the initial state: no parameters and a LONG
    // result.
    if (signature.empty()) return;
    const size_t close = signature.find(')');
    // Exactly one character must follow the closing parenthesis. For "(I*I)L" the size is 6 and
    // `close` is 4, so 4 + 2 matches; a missing or longer result part throws.
    if (signature.front() != '(' || close == std::string_view::npos ||
        close + 2 != signature.size()) {
      throw u::InternalError("Malformed catalogue signature " + std::string(signature) + " of " +
                             std::string(nameOf(entry)));
    }
    // Each character between the parentheses is one parameter: "(I*I)L" gives INT, CLASS, INT here
    // and CLASS as the result below.
    for (size_t i = 1; i < close; ++i) kinds_.push_back(catalogueKind(signature[i]));
    result_ = catalogueKind(signature[close + 1]);
  }
  CallingConvention callingConvention() const override { return convention_; }
  int32_t parameterCount() const override { return static_cast<int32_t>(kinds_.size()); }
  // Answers from the parsed signature. The inherited version would ask `parameterClass`, which has
  // nothing to give for a runtime entry.
  TypeKind parameterKind(int32_t i) const override {
    if (i < 0 || i >= parameterCount()) {
      throw u::InternalError("No parameter " + std::to_string(i) + " of " + qualifiedName());
    }
    return kinds_[static_cast<size_t>(i)];
  }
  TypeKind resultKind() const override { return result_; }
  CallKind callKind() const override { return CallKind::NORMAL; }
  bool isStatic() const override { return true; }
  bool isConstructor() const override { return false; }
  bool isVariadic() const override { return false; }
  int32_t localCount() const override { return 0; }
  int32_t maxStack() const override { return 0; }
  int32_t stackAllocationSize() const override { return 0; }
  int32_t stackAllocationAlignment() const override { return 8; }
  qkrn::assembler::Symbol* codeSegmentSymbol() const override { return nullptr; }
  std::string name() const override { return std::string(nameOf(entry_)); }
  std::string qualifiedName() const override { return "runtime." + name(); }
  // Asks the environment on each call instead of storing the target.
  const CallTarget* symbol() const override { return &environment_.runtimeEntryTarget(entry_); }

 private:
  // The environment owns this view through its `views_`, so the reference cannot outlive what it
  // refers to.
  const CodeGenEnvironment& environment_;
  RuntimeEntry entry_;
  CallingConvention convention_;
  std::vector<TypeKind> kinds_;
  TypeKind result_ = TypeKind::LONG;
};

}  // namespace

// Defined here because its members are types private to this source file; the header knows it by
// name alone. A slot stays null until its view is first requested.
struct CodeGenEnvironment::Views {
  std::array<std::unique_ptr<PrimitiveKindClass>, 12> primitives;  // by TypeKind
  std::array<std::unique_ptr<RuntimeEntryView>, RuntimeEntries::ORDINAL_LIMIT> entries;
};

CodeGenEnvironment::CodeGenEnvironment() = default;
CodeGenEnvironment::~CodeGenEnvironment() {
  // The record may outlive the environment. Without this its destructor would call `leaveMethod`
  // on a destroyed object.
  if (currentRecord_ != nullptr) currentRecord_->environment_ = nullptr;
}

// Several characters share a kind, so the mapping can't be reversed. There is no case for the Java
// descriptor letters B, S and C, which throw like any unknown character.
TypeKind catalogueKind(char c) {
  switch (c) {
    case '*':
    case 'L':
      return TypeKind::CLASS;
    case 'W':
    case 'J':
      return TypeKind::LONG;
    case 'U':
    case 'I':
      return TypeKind::INT;
    case 'Z':
      return TypeKind::BOOLEAN;
    case 'F':
      return TypeKind::FLOAT;
    case 'D':
      return TypeKind::DOUBLE;
    case 'V':
      return TypeKind::VOID;
    default:
      throw u::InternalError(std::string("Unexpected signature char '") + c + "'");
  }
}

const CodeGenClass& CodeGenEnvironment::classOfKind(TypeKind kind) const {
  PrimitiveKindClass::javaNameOf(kind);  // refuses reference kinds
  if (!views_) views_ = std::make_unique<Views>();
  auto& view = views_->primitives[static_cast<size_t>(kind)];
  if (!view) view = std::make_unique<PrimitiveKindClass>(kind);
  return *view;
}

const CodeGenMethod& CodeGenEnvironment::runtimeEntryMethod(RuntimeEntry entry) const {
  const auto ordinal = static_cast<size_t>(entry);
  // Must come before the array access below, which is unchecked. A negative ordinal would have
  // become a huge unsigned value and fails here too.
  u::Assert::checkBare(ordinal < static_cast<size_t>(RuntimeEntries::ORDINAL_LIMIT));
  if (!views_) views_ = std::make_unique<Views>();
  auto& view = views_->entries[ordinal];
  // If the view's constructor throws on a malformed signature, the slot stays null and the next
  // request tries again.
  if (!view) view = std::make_unique<RuntimeEntryView>(*this, entry);
  return *view;
}

const CallTarget& CodeGenEnvironment::stringConstant(std::string_view text, bool isEightBit) const {
  if (currentRecord_ == nullptr) {
    throw u::InternalError("String constant outside a method's compilation: " + std::string(text));
  }
  return currentRecord_->newStringTarget(text, isEightBit);
}

void CodeGenEnvironment::enterMethod(MethodCompilationRecord& record) const {
  // Detaches the record entered before. The environment's destructor clears just the current
  // record's pointer, so an earlier record left attached could later call into a destroyed
  // environment. Entering the same record again changes nothing.
  if (currentRecord_ != nullptr && currentRecord_ != &record)
    currentRecord_->environment_ = nullptr;
  currentRecord_ = &record;
  record.environment_ = this;
}

void CodeGenEnvironment::leaveMethod(const MethodCompilationRecord& record) const {
  // The comparison keeps a record that is no longer current from clearing its successor's entry.
  if (currentRecord_ == &record) currentRecord_ = nullptr;
}

MethodDataTable::MethodDataTable() = default;
MethodDataTable::~MethodDataTable() = default;

MethodDataTablePool::MethodDataTablePool() = default;
MethodDataTablePool::~MethodDataTablePool() = default;

std::unique_ptr<MethodDataTable> MethodDataTablePool::take(int32_t bytes, std::string name) {
  u::Assert::checkBare(bytes >= 0);
  if (free_.empty()) return newTable(bytes, std::move(name));
  // The table given back last is handed out first.
  std::unique_ptr<MethodDataTable> table = std::move(free_.back());
  free_.pop_back();
  // Only this file makes tables: the symbol is a data symbol.
  static_cast<DataSymbol*>(table->symbol.get())->rename(std::move(name));
  return table;
}

void MethodDataTablePool::give(std::unique_ptr<MethodDataTable> table) {
  // A refused table is freed on return, since the parameter owns it. A capacity of exactly 65536
  // bytes is still kept, and so is the 64th table; the 65th is not.
  if (free_.size() >= kMaxTables || table->segment->capacity() > kMaxCapacity) return;
  // Emptied on the way in, so `take` has nothing but the name to change.
  table->segment->reset();
  free_.push_back(std::move(table));
}

// Both the method and the pool are borrowed and must outlive the record: the destructor still uses
// the pool. The environment pointer stays null until `enterMethod` sets it.
MethodCompilationRecord::MethodCompilationRecord(const CodeGenMethod& method,
                                                 MethodDataTablePool* pool)
    : method_(method), pool_(pool) {}
MethodCompilationRecord::~MethodCompilationRecord() {
  // Done for a record that is still attached, so the environment doesn't keep a pointer to a
  // destroyed record.
  if (environment_ != nullptr) environment_->leaveMethod(*this);
  if (pool_ != nullptr) {
    for (auto& table : dataTables_) pool_->give(std::move(table));
  }
}

void MethodCompilationRecord::setLabels(std::unique_ptr<u::BytecodeLabels> labels) {
  u::Assert::checkBare(labels_ == nullptr);
  labels_ = std::move(labels);
}

u::BytecodeLabels& MethodCompilationRecord::labelMap() const {
  u::Assert::checkBare(labels_ != nullptr);
  return *labels_;
}

qkrn::assembler::bytes::Segment& MethodCompilationRecord::newSegment(int32_t size) {
  u::Assert::checkBare(size >= 0);
  // The vector holds pointers, so references returned earlier stay valid when it grows.
  segments_.push_back(std::make_unique<qkrn::assembler::bytes::Segment>(size > 0 ? size : 1));
  return *segments_.back();
}

void MethodCompilationRecord::setPendingVariadicKinds(std::vector<TypeKind> kinds) {
  u::Assert::checkBare(!pendingVariadicKinds_.has_value());
  pendingVariadicKinds_ = std::move(kinds);
}

std::optional<std::vector<TypeKind>> MethodCompilationRecord::takePendingVariadicKinds() {
  std::optional<std::vector<TypeKind>> kinds = std::move(pendingVariadicKinds_);
  // Moving from an optional leaves it engaged with a moved-from vector. Without the reset,
  // `hasPendingVariadicKinds` would stay true and the next `setPendingVariadicKinds` would fail
  // its check.
  pendingVariadicKinds_.reset();
  return kinds;
}

MethodDataTable& MethodCompilationRecord::newDataTable(int32_t bytes, std::string name) {
  u::Assert::checkBare(bytes >= 0);
  dataTables_.push_back(pool_ != nullptr ? pool_->take(bytes, std::move(name))
                                         : newTable(bytes, std::move(name)));
  return *dataTables_.back();
}

qkrn::assembler::Symbol* MethodCompilationRecord::newStringConstant(std::string_view text,
                                                                    std::string_view prefix) {
  // The name is built before the new table is added, so the number is the count of tables already
  // there: the third table gets 2. Tables of other sorts count too, so numbers under one prefix
  // can have gaps.
  MethodDataTable& table = newDataTable(static_cast<int32_t>(text.size()) + 1,
                                        std::string(prefix) + std::to_string(dataTables_.size()));
  for (char c : text) table.segment->addByte(static_cast<uint8_t>(c));
  table.segment->addByte(0);
  return table.symbol.get();
}

const CallTarget& MethodCompilationRecord::newStringTarget(std::string_view text, bool isEightBit) {
  // Collected first because the table is requested by its final size, which for UTF-16 is known
  // only after decoding.
  std::vector<uint8_t> bytes;
  if (isEightBit) {
    bytes.assign(text.begin(), text.end());
    bytes.push_back(0);
  } else {
    u::Utf8Stream stream;
    const fe::Text data = fe::Text::of(text);
    stream.open(data, 0, data.length);
    while (!stream.atEnd()) {
      const auto unit = static_cast<uint16_t>(stream.next());
      // Low byte first, as x86 reads a 16-bit unit: "A" becomes 41 00, and with the two-byte
      // terminator the constant takes four bytes.
      bytes.push_back(static_cast<uint8_t>(unit));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
  }
  MethodDataTable& table = newDataTable(static_cast<int32_t>(bytes.size()),
                                        "StringConstant" + std::to_string(dataTables_.size()));
  for (uint8_t b : bytes) table.segment->addByte(b);
  // The target is kept by the record, so the returned reference survives later additions to
  // `targets_`.
  targets_.push_back(std::make_unique<SymbolTarget>(table.symbol.get()));
  return *targets_.back();
}

// The answer for a method without a link cache: being asked at all is an internal error, and the
// message carries the kind and index that were requested.
int32_t CodeGenMethod::slot(int32_t kind, int32_t index) const {
  u::ErrorUtil::shouldNotReachHereInfo("No link-cache slot of " + qualifiedName() + " (kind " +
                                       std::to_string(kind) + ", index " + std::to_string(index) +
                                       ")");
}

TypeKind CodeGenMethod::parameterKind(int32_t i) const {
  const CodeGenClass* c = parameterClass(i);
  if (c == nullptr) {
    u::ErrorUtil::shouldNotReachHereInfo("No class of parameter " + std::to_string(i) + " of " +
                                         qualifiedName());
  }
  return c->typeKind();
}

bool CodeGenMethod::needsGcTransition(const CodeGenMethod& callee) const {
  return isGcAware(callingConvention()) && callee.isGcPoint();
}

bool CodeGenMethod::writesBaselineRegistersOnly() const {
  // Requires the MANAGED convention itself. Since `takesDialect` is true by default, a descriptor
  // that doesn't override it answers false here, which leads to more registers being saved, not
  // fewer.
  return callingConvention() == CallingConvention::MANAGED && !isNative() && !isReplaceable() &&
         !takesDialect();
}

void CodeGenMethod::checkDialectArguments(std::string_view where) const {
  std::string prefix = "QX fatal error: " + std::string(where);
  if (!isManaged(callingConvention())) {
    if (forcedShortInterfaces() || passesLongInterfaces()) {
      throw u::InternalError(
          prefix + " unmanaged method with interface/absent arguments: " + qualifiedName());
    }
  } else if (forcedShortInterfaces()) {
    throw u::InternalError(prefix +
                           " managed method with forced short interfaces: " + qualifiedName());
  }
}

int32_t CodeGenMethod::argumentWords() const {
  int32_t words = 0;
  // Parameters (int, long, double) give 1 + 2 + 2 = 5 words.
  for (int32_t i = 0; i < parameterCount(); ++i) words += slots(parameterKind(i));
  return words;
}

std::string_view CodeGenEnvironment::runtimeEntryNativeSignature(RuntimeEntry entry) const {
  // Every runtime call asks: the catalogue's signatures by entry ordinal,
  // found once.
  static const std::array<std::string_view, RuntimeEntries::ORDINAL_LIMIT> signatures = [] {
    std::array<std::string_view, RuntimeEntries::ORDINAL_LIMIT> byOrdinal{};
    for (int32_t i = 0; i < RuntimeEntries::ORDINAL_LIMIT; ++i) {
      std::string_view name = RuntimeEntries::kNames[static_cast<size_t>(i)];
      // Catalogue entries are searched from 1 to `LAST` inclusive and the first name match wins.
      // An entry with an empty name skips the search, and one without a match keeps the empty
      // signature that callers take as "not listed".
      for (int32_t n = 1; !name.empty() && n <= rts::RTSProcTable::LAST; ++n) {
        const rts::RTSProcDesc& d = rts::RTSProcTable::entries(n);
        if (d.name == name) {
          byOrdinal[static_cast<size_t>(i)] = d.signature;
          break;
        }
      }
    }
    return byOrdinal;
  }();
  return signatures.at(static_cast<size_t>(RuntimeEntries::ordinal(entry)));
}

}  // namespace qjit::be386
