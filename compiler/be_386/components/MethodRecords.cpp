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
  labels_ = std::move(labels);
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
