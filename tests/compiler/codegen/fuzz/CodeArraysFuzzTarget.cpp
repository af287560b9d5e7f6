// Fuzz target (libFuzzer's entry point; FuzzReplayMain replays files
// through it): the method code generator over code arrays. An input is a
// method number (two bytes, big-endian; taken modulo the number of static
// methods with code in the corpus classes Arith, Flow, Exc, Handlers and
// Spin) followed by the code array that replaces the method's own. The
// checks are CodeArrayFuzz.h's; a broken one aborts with its text. The corpus
// classes are read from $QVM_CODEGEN_CLASSES, else from the directory the
// build wrote them to.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/compiler/codegen/fuzz/CodeArrayFuzz.h"

namespace {

qjit::codegen_testing::CodeArrayFuzzer& fuzzer() {
  static qjit::codegen_testing::CodeArrayFuzzer* f = [] {
    setenv("QVM_CODEGEN_CLASSES", QVM_CODEGEN_CLASSES_DIR, 0);
    return new qjit::codegen_testing::CodeArrayFuzzer();
  }();
  return *f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t method = (static_cast<size_t>(data[0]) << 8) | data[1];
  std::vector<uint8_t> code(data + 2, data + size);
  std::string fault = fuzzer().run(method, code);
  if (!fault.empty()) {
    std::fprintf(stderr, "code array fuzzing: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
