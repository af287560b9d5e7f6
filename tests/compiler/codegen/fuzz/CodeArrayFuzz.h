// Compiles methods of the corpus whose code arrays are replaced by arbitrary
// bytes, through the production back-end context behind the baseline bridge
// (reader, walk, prepass, generator), and checks what must hold whatever the
// bytes are:
//   - the compilation ends in code or in the compiler's internal error;
//     any other exception (or a crash, a hang, a huge allocation) is a fault;
//   - the bridge answers 0 for code and 2 for an internal error, reporting
//     the failure on its error stream;
//   - after a failure the next compilation of a sound method gives the very
//     bytes it gave before any failure;
//   - a lookup failing with std::bad_alloc is answered 1, silently.
// The checks through the bridge (its answer, the recompilation after a
// failure, the allocation failure) may run on every input or on a chosen
// share of them: the direct compilation, which sees the failure's type,
// runs on every input.
// Shared by the seeded in-process test and the libFuzzer target.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/baseline/JavaBaselineBridge.h"
#include "tests/compiler/codegen/ProductionBackend.h"

namespace qjit::codegen_testing {

class CodeArrayFuzzer {
 public:
  // One corpus class with its back end, its bridge, the static methods with
  // code and one method that compiles, with its code as first compiled.
  struct Subject;
  // The bridge's runtime interface of a subject: its back end, and the
  // method being fuzzed as every method's descriptor.
  struct SubjectRuntime final : be386::JavaBaselineBridge::RuntimeInterface {
    SubjectRuntime(CodeArrayFuzzer& fuzzer, Subject& subject) : fuzzer(fuzzer), subject(subject) {}
    const be386::CodeGenMethod& lookupProc(fe::JMethod* key) override {
      if (key == kOutOfMemoryKey) throw std::bad_alloc();
      return *fuzzer.current_;
    }
    fe_jbc::CodeGenContext& backend() override { return subject.backend.context; }
    CodeArrayFuzzer& fuzzer;
    Subject& subject;
  };
  struct Subject {
    explicit Subject(const std::string& name) : cls(name), backend(&cls.pool) {}
    ClassUnderTest cls;
    Backend backend;
    std::unique_ptr<SubjectRuntime> runtime;
    std::unique_ptr<be386::JavaBaselineBridge> bridge;
    std::vector<size_t> methods;
    std::unique_ptr<TestMethod> sound;
    std::vector<uint8_t> soundCode;
  };

  struct Tally {
    uint64_t inputs = 0, compiled = 0, internalErrors = 0, outOfMemory = 0;
    // Inputs also compiled through the bridge, and failures followed by the
    // sound method's recompilation.
    uint64_t bridged = 0, recompiledAfterFailure = 0;
  };

  CodeArrayFuzzer() {
    for (const char* name : {"Arith", "Flow", "Exc", "Handlers", "Spin"}) {
      auto s = std::make_unique<Subject>(name);
      Subject* self = s.get();
      s->runtime = std::make_unique<SubjectRuntime>(*this, *self);
      s->bridge = std::make_unique<be386::JavaBaselineBridge>(*s->runtime, &errors_);
      s->bridge->init();
      const auto& cf = s->cls.cf;
      for (size_t k = 0; k < cf.methods.size(); ++k) {
        if ((cf.methods[k].access & 0x0008) == 0 || !cf.methodCodes[k]) continue;
        s->methods.push_back(k);
        if (s->sound) continue;
        auto m = classFileMethod(cf, k, &s->cls.pool);
        current_ = m.get();
        if (s->bridge->compileMethod(kMethodKey) != 0) continue;
        s->sound = std::move(m);
        s->soundCode = s->backend.output.codes.back();
      }
      if (!s->sound) throw std::runtime_error(std::string("no method of ") + name + " compiles");
      subjects_.push_back(std::move(s));
    }
    errors_.str("");
  }

  // The number of methods an input can choose from.
  size_t methodCount() const {
    size_t n = 0;
    for (const auto& s : subjects_) n += s->methods.size();
    return n;
  }
  // The code array of method `index` (modulo the count), as javac wrote it.
  const std::vector<uint8_t>& originalCode(size_t index) const {
    auto [s, k] = locate(index);
    return s->cls.cf.methodCodes[k]->code;
  }

  // Compiles method `index` with `code` as its code array. Answers an empty
  // string when everything held, else what did not. With `throughBridge`
  // false only the direct compilation runs (and its outcome is checked).
  std::string run(size_t index, const std::vector<uint8_t>& code, bool throughBridge = true) {
    auto [s, k] = locate(index);
    ++tally.inputs;
    qjit::testing::CodeAttribute attribute = *s->cls.cf.methodCodes[k];
    attribute.code = code;
    auto m = classFileMethod(s->cls.cf, k, &s->cls.pool);
    m->body = std::make_unique<AttributeCode>(attribute);
    // Directly, to see the failure's type.
    current_ = m.get();
    bool failed = false;
    try {
      s->backend.context.compileMethod(*m);
    } catch (const u::CompilerException&) {
      failed = true;
    } catch (const std::bad_alloc&) {
      return "out of memory compiling " + m->qualifiedName() + " (a huge allocation)";
    } catch (const std::exception& e) {
      return "not an internal error compiling " + m->qualifiedName() + ": " + e.what();
    }
    failed ? ++tally.internalErrors : ++tally.compiled;
    if (!throughBridge) {
      forgetOutput(*s);
      return "";
    }
    ++tally.bridged;
    // Through the bridge: the same outcome as a result code.
    errors_.str("");
    int8_t result = s->bridge->compileMethod(kMethodKey);
    if (result != (failed ? 2 : 0)) {
      return "bridge answered " + std::to_string(result) + " for " + m->qualifiedName() +
             (failed ? " (an internal error)" : " (compiled)");
    }
    if (failed != (errors_.str().rfind("Baseline compilation failed: ", 0) == 0)) {
      return "error stream after " + m->qualifiedName() + ": \"" + errors_.str() + "\"";
    }
    if (failed) {
      // Nothing of the failed method reaches the next one.
      current_ = s->sound.get();
      size_t before = s->backend.output.codes.size();
      if (s->bridge->compileMethod(kMethodKey) != 0 ||
          s->backend.output.codes.size() != before + 1 ||
          s->backend.output.codes.back() != s->soundCode) {
        return "compilation after a failure of " + m->qualifiedName() + " differs";
      }
      ++tally.recompiledAfterFailure;
    }
    // An allocation failure is answered 1 and printed nowhere.
    if (tally.bridged % 64 == 0) {
      errors_.str("");
      if (s->bridge->compileMethod(kOutOfMemoryKey) != 1 || !errors_.str().empty()) {
        return "out of memory not answered 1 silently";
      }
      ++tally.outOfMemory;
    }
    forgetOutput(*s);
    return "";
  }

  Tally tally;

 private:
  // Keeps memory flat over a long run.
  static void forgetOutput(Subject& s) {
    s.backend.output.codes.clear();
    s.backend.output.log.clear();
  }

  std::pair<Subject*, size_t> locate(size_t index) const {
    index %= methodCount();
    for (const auto& s : subjects_) {
      if (index < s->methods.size()) return {s.get(), s->methods[index]};
      index -= s->methods.size();
    }
    return {nullptr, 0};  // not reached: index < methodCount()
  }

  static inline fe::JMethod* const kMethodKey = reinterpret_cast<fe::JMethod*>(1);
  static inline fe::JMethod* const kOutOfMemoryKey = reinterpret_cast<fe::JMethod*>(2);
  std::vector<std::unique_ptr<Subject>> subjects_;
  const be386::CodeGenMethod* current_ = nullptr;
  std::ostringstream errors_;
};

}  // namespace qjit::codegen_testing
