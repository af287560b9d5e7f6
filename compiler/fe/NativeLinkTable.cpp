#include "compiler/fe/NativeLinkTable.h"

#include "compiler/u/CompilerError.h"

namespace qjit::fe {

namespace {

std::span<const int32_t> gTable;
OutputHandlerQueries* gHandler = nullptr;

OutputHandlerQueries& handler() {
  if (gHandler == nullptr) throw u::InternalError("NativeLinkTable: no output handler");
  return *gHandler;
}

}  // namespace

void NativeLinkTable::install(std::span<const int32_t> rtsProcs) noexcept {
  gTable = rtsProcs;
}
void NativeLinkTable::setOutputHandler(OutputHandlerQueries* h) noexcept {
  gHandler = h;
}

int32_t NativeLinkTable::lookup(int32_t code) {
  int32_t index = code & 0xFF;
  // The catalogue has fewer entries than the low 8 bits can name.
  u::Assert::check(static_cast<size_t>(index) < gTable.size(), "src/fe/NativeLinkTable", 40);
  return handler().createRTSymbol(gTable[static_cast<size_t>(index)]);
}

int32_t NativeLinkTable::builtInTypeSymbol(int32_t k) {
  return handler().createBuiltInTDSymbol(k >= 0 && k <= 9 ? k : 0);
}

}  // namespace qjit::fe
