// The production back-end context over a class of the corpus: the real
// code emitter, frame, thread register, operation emitter, bytecode code
// visitor and method code generator, with a call lowering that records its
// runtime calls (or the x86-64 call lowering, calling each runtime entry's
// "stub:<entry>" symbol) and an output that keeps each method's resolved
// code.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assembler/bytes/Segment.h"
#include "compiler/be_386/components/Amd64CallLowering.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/fe_jbc/CodeGenContext.h"
#include "tests/compiler/codegen/CodegenTesting.h"

namespace qjit::codegen_testing {

class RecordingOutput final : public fe_jbc::MethodOutput {
 public:
  void installCode(const CodeGenMethod& m, qkrn::assembler::bytes::Segment& code,
                   bool hasCatchEntry, int32_t catchEntryOffset) override {
    // Fixups are resolved before the bytes are copied; in the other order `codes` would keep the
    // unpatched bytes.
    code.resolveFixups(false);
    codes.emplace_back(code.bytes().begin(), code.bytes().end());
    // An entry reads like "A.m catch 24". The offset is logged even after "none", so check the
    // word before using the number.
    log.push_back(m.qualifiedName() + " " + (hasCatchEntry ? "catch " : "none ") +
                  std::to_string(catchEntryOffset));
  }
  // Data objects leave only a log line with symbol and length; their bytes are not kept. Positions
  // in `log` and `codes` therefore drift apart once a method has data.
  void installDataObject(qkrn::assembler::bytes::Segment& data) override {
    log.push_back("data " + data.getSymbol()->toString() + " " + std::to_string(data.length()));
  }
  std::string describe(const CodeGenMethod& m) override { return m.qualifiedName(); }
  std::vector<std::vector<uint8_t>> codes;
  std::vector<std::string> log;
};

class TestStrings final : public StringLiterals {
 public:
  const CallTarget& table() const override { return target; }
  // The constant pool index serves directly as the table entry, so index 7 gives entry 7 and no
  // table has to be filled.
  int32_t entryOf(int32_t cpIndex) const override { return cpIndex; }
  NamedTarget target{"stringLiterals"};
};

// The production component set with a recording call lowering, or with the
// x86-64 one; code and data go to `output` unless another output is given.
enum class Lowering { RECORDING, AMD64 };
struct Backend {
  // The factory captures `this` and the raw pool pointer, so a Backend must not be copied and the
  // pool must outlive it. A given listing or installer is likewise owned by the caller.
  explicit Backend(fe_jbc::ConstantPoolView* pool, std::ostream* listing = nullptr,
                   Lowering lowering = Lowering::RECORDING,
                   fe_jbc::MethodOutput* installer = nullptr)
      : factory([this, pool, lowering](fe_jbc::ClassContext& c) {
          // This component is built on the class context's own emitter, while the others here
          // receive only the environment.
          c.registerComponent<CodeEmitter>(
              "CodeEmitter", std::make_unique<Amd64CodeEmitter>(environment, &c.emitter()));
          c.registerComponent<ThreadRegisterProvider>(
              "ThreadRegisterProvider",
              std::make_unique<Amd64ThreadRegisterProvider>(environment, u::Architecture::AMD64));
          c.registerComponent<EpilogueEmitter>(
              "EpilogueEmitter", std::make_unique<Amd64EpilogueEmitter>(
                                     environment, u::Architecture::AMD64, u::TargetOS::LINUX, 5120,
                                     VarArgNumbers{24, 0, 4, 8, 16}));
          // Both lowerings are registered under the same type and name, so the rest of the
          // component set is identical whichever is chosen.
          if (lowering == Lowering::AMD64) {
            c.registerComponent<CallLowering>("CallLowering",
                                              std::make_unique<Amd64CallLowering>(environment));
          } else {
            c.registerComponent<CallLowering>("CallLowering",
                                              std::make_unique<RecordingCallLowering>(environment));
          }
          c.registerComponent<MetaAccessEmitter>(
              "MetaAccessEmitter", std::make_unique<Amd64MetaAccessEmitter>(environment));
          c.registerComponent<RuntimeCheckEmitter>(
              "RuntimeCheckEmitter", std::make_unique<RefusingRuntimeCheckEmitter>(environment));
          // The concrete type is kept until the pool and string table are set, since the registry
          // then takes ownership through the base type.
          auto op = std::make_unique<Amd64OperationEmitter>(environment);
          op->setConstantPool(pool, &strings);
          c.registerComponent<OperationEmitter>("OperationEmitter", std::move(op));
          c.registerComponent<BytecodeCodeVisitor>(
              "BytecodeCodeVisitor",
              std::make_unique<BytecodeCodeVisitor>(environment, u::Architecture::AMD64));
          c.registerComponent<MethodCodeGenerator>(
              "MethodCodeGenerator",
              std::make_unique<Amd64MethodCodeGenerator>(environment, u::Architecture::AMD64));
        }),
        context(environment, installer != nullptr ? *installer : output, factory, listing) {}
  // Member order matters: the environment, strings and output are built before the factory and
  // context that refer to them, and destroyed after them.
  TestEnvironment environment;
  TestStrings strings;
  // Receives nothing from the context when the constructor was given another installer.
  RecordingOutput output;
  ComponentSetFactory factory;
  fe_jbc::CodeGenContext context;
};

struct ClassUnderTest {
  // A name such as "Flow" loads cg/Flow.class below the classes directory.
  explicit ClassUnderTest(const std::string& name)
      : cf(qjit::testing::readClassFileAt(classesDir() + "/cg/" + name + ".class")), pool(cf) {}
  // Returns the first method with this name, whatever its descriptor, and throws rather than
  // returning null if there is none. The result is given a pointer to `pool`, so keep this object
  // alive while using it.
  std::unique_ptr<TestMethod> method(const std::string& name) {
    for (size_t k = 0; k < cf.methods.size(); ++k) {
      if (cf.methods[k].name == name) return classFileMethod(cf, k, &pool);
    }
    throw std::runtime_error("no method " + name);
  }
  // Must stay declared before `pool`, which is constructed from it.
  qjit::testing::ClassFile cf;
  ClassFilePool pool;
};

}  // namespace qjit::codegen_testing
