#include "compiler/be_386/components/MethodRecords.h"

#include <array>
#include <utility>

#include "assembler/Symbol.h"
#include "assembler/bytes/Segment.h"
#include "compiler/rts/RTSProcTable.h"
#include "compiler/u/BytecodeLabels.h"
#include "compiler/u/CompilerError.h"
#include "compiler/u/ErrorUtil.h"

namespace qjit::be386 {

namespace {

// A data symbol known by its name in listings and messages.
class DataSymbol final : public qkrn::assembler::Symbol {
 public:
  explicit DataSymbol(std::string name) : name_(std::move(name)) {}
  std::string toString() const override { return name_; }

 private:
  std::string name_;
};

}  // namespace

MethodDataTable::MethodDataTable() = default;
MethodDataTable::~MethodDataTable() = default;

MethodCompilationRecord::MethodCompilationRecord(const CodeGenMethod& method) : method_(method) {}
MethodCompilationRecord::~MethodCompilationRecord() = default;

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
  segments_.push_back(std::make_unique<qkrn::assembler::bytes::Segment>(size > 0 ? size : 1));
  return *segments_.back();
}

void MethodCompilationRecord::setPendingVariadicKinds(std::vector<TypeKind> kinds) {
  u::Assert::checkBare(!pendingVariadicKinds_.has_value());
  pendingVariadicKinds_ = std::move(kinds);
}

std::optional<std::vector<TypeKind>> MethodCompilationRecord::takePendingVariadicKinds() {
  std::optional<std::vector<TypeKind>> kinds = std::move(pendingVariadicKinds_);
  pendingVariadicKinds_.reset();
  return kinds;
}

MethodDataTable& MethodCompilationRecord::newDataTable(int32_t bytes, std::string name) {
  u::Assert::checkBare(bytes >= 0);
  auto table = std::make_unique<MethodDataTable>();
  table->symbol = std::make_unique<DataSymbol>(std::move(name));
  table->segment = std::make_unique<qkrn::assembler::bytes::Segment>(bytes > 0 ? bytes : 1);
  dataTables_.push_back(std::move(table));
  return *dataTables_.back();
}

qkrn::assembler::Symbol* MethodCompilationRecord::newStringConstant(std::string_view text,
                                                                    std::string_view prefix) {
  MethodDataTable& table = newDataTable(static_cast<int32_t>(text.size()) + 1,
                                        std::string(prefix) + std::to_string(dataTables_.size()));
  for (char c : text) table.segment->addByte(static_cast<uint8_t>(c));
  table.segment->addByte(0);
  return table.symbol.get();
}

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
  for (int32_t i = 0; i < parameterCount(); ++i) words += slots(parameterKind(i));
  return words;
}

const CallTarget& CodeGenEnvironment::runtimeEntryTarget(RuntimeEntry entry) const {
  u::ErrorUtil::shouldNotReachHereInfo("No call target for runtime entry " +
                                       std::string(nameOf(entry)));
}

const CallTarget& CodeGenEnvironment::primitiveArrayClass(TypeKind kind) const {
  u::ErrorUtil::shouldNotReachHereInfo("No array class for " + std::string(nameOf(kind)));
}

std::string_view CodeGenEnvironment::runtimeEntryNativeSignature(RuntimeEntry entry) const {
  // Every runtime call asks: the catalogue's signatures by entry ordinal,
  // found once.
  static const std::array<std::string_view, RuntimeEntries::ORDINAL_LIMIT> signatures = [] {
    std::array<std::string_view, RuntimeEntries::ORDINAL_LIMIT> byOrdinal{};
    for (int32_t i = 0; i < RuntimeEntries::ORDINAL_LIMIT; ++i) {
      std::string_view name = RuntimeEntries::kNames[static_cast<size_t>(i)];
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
