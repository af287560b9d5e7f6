/*
 * Turns run-time procedure codes and built-in type numbers into symbols by asking the installed
 * output handler. Both lookups throw InternalError while no handler is set.
 */
#include "compiler/fe/NativeLinkTable.h"

#include "compiler/base/CompilerError.h"
#include "compiler/rts/RTSProcTable.h"

namespace qjit::fe {

namespace {

// Borrowed: the installer keeps ownership, and setting null uninstalls the handler.
OutputHandlerQueries* gHandler = nullptr;

OutputHandlerQueries& handler() {
  if (gHandler == nullptr) throw u::InternalError("NativeLinkTable: no output handler");
  return *gHandler;
}

}  // namespace

void NativeLinkTable::setOutputHandler(OutputHandlerQueries* h) noexcept {
  gHandler = h;
}

bool NativeLinkTable::hasOutputHandler() noexcept {
  return gHandler != nullptr;
}

int32_t NativeLinkTable::lookup(int32_t code) {
  // Higher bits are ignored, so code 0x203 selects entry 3.
  int32_t index = code & 0xFF;
  // The catalogue has fewer entries than the low 8 bits can name.
  u::Assert::check(index < rts::RTSProcTable::COUNT, "src/fe/NativeLinkTable", 40);
  return handler().createRTSymbol(index);
}

int32_t NativeLinkTable::builtInTypeSymbol(int32_t k) {
  return handler().createBuiltInTDSymbol(k >= 0 && k <= 9 ? k : 0);
}

}  // namespace qjit::fe
