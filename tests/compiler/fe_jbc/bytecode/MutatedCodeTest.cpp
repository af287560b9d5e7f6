// Bad input: code arrays of javac-built methods, mutated byte by byte,
// through the reader, the walk, the cursor and the prepass. Every input ends
// in a result or an internal error (no crash, hang or huge allocation under
// the sanitizers), and a failure leaves nothing behind for the next walk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/BytecodePrepass.h"
#include "compiler/fe_jbc/BytecodeReader.h"
#include "compiler/fe_jbc/BytecodeStream.h"
#include "tests/compiler/fe_jbc/bytecode/BytecodeTesting.h"
#include "tests/compiler/testing/ClassFileCopy.h"

namespace qjit::fe_jbc {
namespace {

// A pool whose every entry is an INTEGER 1 and whose method references
// resolve to one two-argument intrinsic, so that the prepass records runs.
class AnyPool final : public ConstantPoolView {
 public:
  class Method final : public be386::BackendMethod {
   public:
    be386::CallKind callKind() const override { return be386::CallKind::INTRINSIC_CALL; }
    int32_t intrinsicParameterCount() const override { return 2; }
  } method;
  class Ref final : public be386::ConstantPoolReference {
   public:
    explicit Ref(be386::BackendMethod* m) : m_(m) {}
    int32_t state() const override { return 1; }
    be386::BackendMethod* targetMethod() const override { return m_; }

   private:
    be386::BackendMethod* m_;
  } ref{&method};

  double doubleValue(int32_t) override { return 0; }
  float floatValue(int32_t) override { return 0; }
  int32_t intValue(int32_t) override { return 1; }
  int64_t longValue(int32_t) override { return 0; }
  be386::ConstantPoolReference* classRef(int32_t) override { return nullptr; }
  ConstantPoolTag tag(int32_t) override { return ConstantPoolTag::INTEGER; }
  const be386::StringValue* stringValue(int32_t) override { return nullptr; }
  int32_t specialMethodKind(int32_t) override { return 0; }
  be386::SymbolObject* fieldOwnerSymbol(int32_t) override { return nullptr; }
  TypeKind fieldType(int32_t) override { return TypeKind::INT; }
  fe::Name text(int32_t) override { return fe::Name(); }
  be386::ConstantPoolReference* fieldRef(int32_t, FieldAccessKind) override { return nullptr; }
  be386::ConstantPoolReference* methodRef(int32_t, InvokeKind) override { return &ref; }
  int32_t classIndex(int32_t) override { return 0; }
  be386::SymbolObject* methodSymbol(int32_t) override { return nullptr; }
  int32_t nameAndTypeIndex(int32_t) override { return 0; }
  int32_t descriptorIndex(int32_t) override { return 0; }
  int32_t stringIndex(int32_t) override { return 0; }
};

// Runs everything over the code; answers true when it all succeeded.
bool runAll(const std::vector<uint8_t>& bytes) {
  BytecodeCursor cursor = BytecodeStream::open(bytes);
  while (!cursor.atEnd() && cursor.next() != -1) {
  }
  testing::VectorCode code(bytes);
  AnyPool pool;
  try {
    BytecodeReader first(code);
    BytecodePrepass prepass(pool);
    first.accept(prepass);
    PatchedMap map = prepass.patchedInstructions();
    BytecodeReader second(code, &map);
    testing::TraceVisitor trace;
    second.accept(trace);
    return true;
  } catch (const u::CompilerException&) {
    return false;
  }
}

TEST(MutatedCode, EveryInputEndsInAResultOrAnInternalError) {
  const char* dir = std::getenv("QVM_BYTECODE_CLASSES");
  ASSERT_NE(dir, nullptr);
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.path().extension() != ".class") continue;
    auto cf = qjit::testing::readClassFileAt(e.path().string());
    for (const auto& code : cf.methodCodes) {
      if (code) seeds.push_back(code->code);
    }
  }
  ASSERT_GT(seeds.size(), 10u);
  const char* env = std::getenv("QVM_MUTATED_CODE_ROUNDS");
  int rounds = env != nullptr ? std::atoi(env) : 20000;
  std::mt19937 random(20261217);
  int succeeded = 0, failed = 0;
  for (int round = 0; round < rounds; ++round) {
    std::vector<uint8_t> code = seeds[random() % seeds.size()];
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !code.empty(); ++e) {
      size_t at = random() % code.size();
      switch (random() % 4) {
        case 0:
          code[at] = static_cast<uint8_t>(random());
          break;
        case 1:
          code.resize(at);  // truncation
          break;
        case 2:
          code[at] = static_cast<uint8_t>(0xA7 + random() % 0x1F);  // control and switches
          break;
        default:
          code[at] ^= static_cast<uint8_t>(1u << (random() % 8));
      }
    }
    (runAll(code) ? succeeded : failed)++;
    // A failure leaves nothing behind: a clean method still walks.
    ASSERT_TRUE(runAll(seeds[0]));
  }
  // Both outcomes occur: the mutations reach the error paths and past them.
  EXPECT_GT(succeeded, rounds / 100);
  EXPECT_GT(failed, rounds / 100);
}

}  // namespace
}  // namespace qjit::fe_jbc
