// The method code generator over javac-built methods: catch tables placed
// and read back through the kernel's baseline exception table, the
// synchronized method's unlock-and-rethrow handler, native wrappers (their
// result steps and the order of the return from native code, against GNU
// as and objdump), the method kinds, and the refusals of bad tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assembler/bytes/Fixup.h"
#include "assembler/bytes/Segment.h"
#include "runtime/excepts/BaselineExceptionTable.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "tests/assembler/differential/Gas.h"
#include "tests/compiler/codegen/CodegenTesting.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::codegen_testing {
namespace {

using qjit::testing::failureOf;
using qkrn::assembler::bytes::FixupKind;
using Table = qkrn::excepts::BaselineExceptionTable;

std::vector<std::string> listingOf(const std::string& source) {
  return listing(gas().assemble(source).bytes);
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t from, size_t to) {
  return {b.begin() + static_cast<std::ptrdiff_t>(from),
          b.begin() + static_cast<std::ptrdiff_t>(to)};
}

// The catch table placed as the kernel reads it: its code-segment word
// points at a code-segment record over the code, and each type index is the
// position of the caught class's name in `types` (from 1).
struct PlacedTable {
  PlacedTable(const MethodCompilationRecord& record, const std::vector<uint8_t>& code)
      : code(code) {
    segment.start = reinterpret_cast<uint64_t>(this->code.data());
    segment.length = static_cast<uint32_t>(this->code.size());
    const MethodDataTable* found = nullptr;
    for (const auto& t : record.dataTables()) {
      if (t->symbol->toString() == "catchTable") found = t.get();
    }
    if (found == nullptr) throw std::runtime_error("no catch table");
    auto& s = *found->segment;
    EXPECT_EQ(s.getSymbol(), found->symbol.get());
    EXPECT_EQ(s.getAlignment(), 8);
    words.assign((static_cast<size_t>(s.length()) + 7) / 8, 0);
    std::memcpy(words.data(), s.getBytesPointer(), static_cast<size_t>(s.length()));
    auto* base = reinterpret_cast<uint8_t*>(words.data());
    for (auto* f : s.getFixups()) {
      if (f->kind() == FixupKind::ADDR64) {
        EXPECT_EQ(f->target()->toString(), "code");
        uint64_t v = reinterpret_cast<uint64_t>(&segment) + static_cast<uint64_t>(f->getAddend());
        std::memcpy(base + f->sourceOffset(), &v, 8);
      } else if (f->kind() == FixupKind::TDINDEX32) {
        std::string name = f->target()->toString();
        auto at = std::find(types.begin(), types.end(), name);
        if (at == types.end()) at = types.insert(types.end(), name);
        int32_t v = static_cast<int32_t>(at - types.begin()) + 1;
        std::memcpy(base + f->sourceOffset(), &v, 4);
      } else {
        ADD_FAILURE() << "unexpected fixup " << f->kind().name();
      }
    }
    size = s.length();
  }
  const Table& table() const { return *reinterpret_cast<const Table*>(words.data()); }

  std::vector<uint8_t> code;
  qkrn::jobject::CodeSegment segment{};
  std::vector<uint64_t> words;
  std::vector<std::string> types;
  int32_t size = 0;
};

struct Corpus {
  Corpus() {
    path = classesDir() + "/cg/Handlers.class";
    cf = qjit::testing::readClassFileAt(path);
    javap = javapCodes(path);
  }
  size_t index(const std::string& name) const {
    for (size_t k = 0; k < cf.methods.size(); ++k) {
      if (cf.methods[k].name == name) return k;
    }
    throw std::runtime_error("no method " + name);
  }
  std::string path;
  qjit::testing::ClassFile cf;
  std::map<std::string, JavapCode> javap;
};

TEST(CatchTable, EveryMethodsTableReadsBackThroughTheKernelsLayout) {
  ASSERT_FALSE(classesDir().empty());
  Corpus c;
  ClassFilePool pool(c.cf);
  GeneratorContext g;
  int tables = 0, typed = 0;
  for (size_t k = 0; k < c.cf.methods.size(); ++k) {
    if (!c.cf.methodCodes[k]) continue;
    const std::string& name = c.cf.methods[k].name;
    SCOPED_TRACE(name);
    auto m = classFileMethod(c.cf, k, &pool);
    MethodCompilationRecord& record = g.compile(*m);
    const JavapCode& j = c.javap.at(name);
    // One nop per instruction, at the positions javap lists.
    ASSERT_EQ(g.visitor->starts, std::vector<int32_t>(j.pcs.begin(), j.pcs.end()));
    PlacedTable placed(record, g.bytes());
    int32_t first = g.code->labelPosition(record.labels()->labelAt(0));
    auto codeOffset = [&](int pc) {
      if (pc == static_cast<int>(c.cf.methodCodes[k]->code.size())) {
        return g.code->labelPosition(record.labels()->labelAt(pc));
      }
      auto at = std::find(j.pcs.begin(), j.pcs.end(), pc);
      EXPECT_NE(at, j.pcs.end());
      return first + static_cast<int32_t>(at - j.pcs.begin());
    };
    const Table& t = placed.table();
    bool locked = m->synchronized;
    ASSERT_EQ(t.length, j.handlers.size() + (locked ? 1 : 0));
    EXPECT_EQ(placed.size, 12 + 16 * static_cast<int32_t>(t.length));
    EXPECT_EQ(t.codeSegment, &placed.segment);
    for (size_t i = 0; i < j.handlers.size(); ++i) {
      const auto& [from, to, target, type] = j.handlers[i];
      const Table::Entry& e = t.entries[i];
      EXPECT_EQ(e.startOffset, codeOffset(from));
      EXPECT_EQ(e.endOffset, codeOffset(to));
      EXPECT_EQ(e.handlerOffset, codeOffset(target));
      EXPECT_EQ(t.handlerAddress(e.handlerOffset),
                reinterpret_cast<uint64_t>(placed.code.data()) + codeOffset(target));
      if (type == "any") {
        EXPECT_EQ(e.catchType, Table::CATCH_TYPE_ANY);
      } else {
        ASSERT_GE(e.catchType, 1);
        EXPECT_EQ(placed.types.at(static_cast<size_t>(e.catchType - 1)), type);
        ++typed;
      }
    }
    if (locked) {
      const Table::Entry& e = t.entries[t.length - 1];
      int32_t end = codeOffset(static_cast<int>(c.cf.methodCodes[k]->code.size()));
      EXPECT_EQ(e.startOffset, first);
      EXPECT_EQ(e.endOffset, end);
      EXPECT_EQ(e.handlerOffset, end);
      EXPECT_EQ(e.catchType, Table::CATCH_TYPE_ANY);
    }
    // The catch entry: the stack pointer back at the frame's base, then the
    // search, then the frame's teardown when it returns.
    int32_t entry = g.generator->catchEntryOffset();
    ASSERT_GE(entry, 0);
    EXPECT_EQ(g.calls->log.back(), "VR_BaselineCatch(catchTable,RDX)");
    std::vector<std::string> at =
        listing(slice(placed.code, static_cast<size_t>(entry), placed.code.size()));
    ASSERT_GE(at.size(), 4u);
    EXPECT_EQ(at[0].rfind("lea    rsp,[rbp-", 0), 0u) << at[0];
    EXPECT_EQ(at[1], "mov    rdx,rsp");
    EXPECT_EQ(at[2], "int3");
    EXPECT_EQ(at[3], "jmp");
    ++tables;
  }
  EXPECT_GE(tables, 10);
  EXPECT_GE(typed, 7);
}

TEST(CatchTable, SynchronizedMethodsUnlockAndRethrowBehindTheirBody) {
  Corpus c;
  ClassFilePool pool(c.cf);
  GeneratorContext g;
  auto m = classFileMethod(c.cf, c.index("locked"), &pool);
  ASSERT_TRUE(m->synchronized && m->isStatic());
  MethodCompilationRecord& record = g.compile(*m);
  EXPECT_EQ(g.calls->log,
            (std::vector<std::string>{"VR_MonitorEnter(RBX)", "live 1", "VR_MonitorExit(RBX)",
                                      "live 0", "VR_MonitorExit(RBX)", "VR_Throw(RAX)",
                                      "VR_BaselineCatch(catchTable,RDX)"}));
  std::vector<uint8_t> code = g.bytes();
  int32_t end = g.code->labelPosition(record.labels()->labelAt(m->body->codeLength()));
  // Behind the epilogue, at the label of the code's end: unlock, then throw
  // the exception the search left on the stack.
  EXPECT_EQ(listing(slice(code, static_cast<size_t>(end),
                          static_cast<size_t>(g.generator->catchEntryOffset()))),
            listingOf("mov rbx, qword ptr [rip+0]\nint3\npop rax\nint3\n"));
  EXPECT_TRUE(g.generator->synchronizedHandled());
  EXPECT_FALSE(g.generator->lockThis());
}

TEST(CatchTable, KindsAndConventions) {
  GeneratorContext g;
  // A managed method without handlers still gets a catch entry and a table
  // of its header alone.
  TestMethod plain(CallingConvention::MANAGED, true, "()V");
  MethodCompilationRecord& r1 = g.compile(plain);
  EXPECT_EQ(g.generator->kind(), MethodKind::NORMAL_METHOD);
  ASSERT_EQ(r1.dataTables().size(), 1u);
  EXPECT_EQ(r1.dataTables()[0]->segment->length(), 12);
  EXPECT_EQ(r1.dataTables()[0]->segment->getDWord(8), 0);
  EXPECT_GE(g.generator->catchEntryOffset(), 0);
  // A method of an unmanaged convention has neither.
  TestMethod unmanaged(CallingConvention::C, true, "()V");
  MethodCompilationRecord& r2 = g.compile(unmanaged);
  EXPECT_TRUE(r2.dataTables().empty());
  EXPECT_EQ(g.generator->catchEntryOffset(), -1);
  EXPECT_EQ(g.generator->catchTable(), nullptr);
  // A replacement wrapper of a synchronized method takes no lock.
  TestMethod target(CallingConvention::MANAGED, true, "(I)I");
  TestMethod replaced(CallingConvention::MANAGED, true, "(I)I");
  replaced.replaceable = true;
  replaced.synchronized = true;
  replaced.replacement = &target;
  MethodCompilationRecord& r3 = g.compile(replaced);
  EXPECT_EQ(g.generator->kind(), MethodKind::REPLACEMENT_WRAPPER);
  EXPECT_FALSE(g.generator->synchronizedHandled());
  EXPECT_EQ(g.calls->log, (std::vector<std::string>{"forwardIncomingArguments",
                                                    "VR_BaselineCatch(catchTable,RDX)"}));
  EXPECT_EQ(r3.dataTables()[0]->segment->getDWord(8), 0);
  // A static method whose class (or only a superclass) has a static
  // initialiser checks it at entry, wrappers included; an instance method
  // never does. The check's emitter is not built yet.
  TestMethod checked(CallingConvention::MANAGED, true, "()V");
  checked.initialisationCheck = true;
  EXPECT_EQ(failureOf([&] { g.compile(checked); }), "not implemented feature initialisationCheck");
  checked.native = true;
  EXPECT_EQ(failureOf([&] { g.compile(checked); }), "not implemented feature initialisationCheck");
  TestMethod instance(CallingConvention::MANAGED, false, "()V");
  instance.initialisationCheck = true;
  EXPECT_EQ(failureOf([&] { g.compile(instance); }), "no failure");
  // The replacement must be static.
  TestMethod instanceTarget(CallingConvention::MANAGED, false, "(I)I");
  replaced.replacement = &instanceTarget;
  EXPECT_EQ(failureOf([&] { g.compile(replaced); }), "assert");
}

// The native wrapper's return from native code, from the call to the
// restore of the local-reference index, by result kind.
TEST(NativeWrapper, ReturnLeavesTheSafeStateBeforeTheResultIsTouched) {
  struct Row {
    const char* descriptor;
    std::string resultStep;
  };
  const Row rows[] = {
      {"()Z", "movsx eax, al\n"},
      {"()B", "movsx eax, al\n"},
      {"()S", "movsx eax, ax\n"},
      {"()C", "movzx eax, ax\n"},
      {"()I", ""},
      {"()J", ""},
      {"()V", ""},
      {"()F", ""},
      {"()D", ""},
      {"()Ljava/lang/Object;", "test al, 2\nje 1f\nmov rax, qword ptr [rax-2]\n1:\n"},
      {"()[I", "test al, 2\nje 1f\nmov rax, qword ptr [rax-2]\n1:\n"},
  };
  const std::string back =
      "call r11\n"
      "mov rsp, rbx\n"
      "mov qword ptr [r15+" +
      std::to_string(EXECENV_rtCallList) +
      "], 0\n"
      "mov byte ptr [r15+" +
      std::to_string(EXECENV_gcSafetyState) + "], " + std::to_string(GC_SAFETY_UNSAFE) +
      "\n"
      "mov r11, qword ptr [r15+" +
      std::to_string(EXECENV_gcPointTrapAddressFast) +
      "]\n"
      "mov r11, qword ptr [r11]\n"
      "cmp qword ptr [r15+" +
      std::to_string(EXECENV_exceptionObj) +
      "], 0\n"
      "jne 2f\n";
  const std::string restore = "pop qword ptr [r15+0x3c]\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.descriptor);
    GeneratorContext g;
    TestMethod m(CallingConvention::MANAGED, true, row.descriptor);
    m.native = true;
    MethodCompilationRecord& record = g.compile(m);
    EXPECT_EQ(g.generator->kind(), MethodKind::NATIVE_WRAPPER);
    std::vector<std::string> all = listing(g.bytes());
    std::vector<std::string> expected = listingOf(back + row.resultStep + restore + "2:\n");
    auto call = std::find(all.begin(), all.end(), "call   r11");
    ASSERT_NE(call, all.end());
    ASSERT_GE(static_cast<size_t>(all.end() - call), expected.size());
    EXPECT_EQ(std::vector<std::string>(call, call + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    // Before the call: the link slot of the class's descriptor.
    EXPECT_EQ(*(call - 1), "mov    r11,QWORD PTR [rip]");
    // The pending path restores the index too, then records the throw site
    // and falls into the catch entry.
    std::vector<std::string> pending =
        listingOf(restore + "lea r11, [rip+0]\npush r11\npop qword ptr [r15+" +
                  std::to_string(EXECENV_exceptionIP) + "]\n");
    int32_t entry = g.generator->catchEntryOffset();
    std::vector<uint8_t> code = g.bytes();
    std::vector<std::string> tail = listing(slice(code, 0, static_cast<size_t>(entry)));
    ASSERT_GE(tail.size(), pending.size());
    EXPECT_EQ(std::vector<std::string>(tail.end() - static_cast<std::ptrdiff_t>(pending.size()),
                                       tail.end()),
              pending);
    // A wrapper's table has no records.
    EXPECT_EQ(record.dataTables().at(0)->segment->getDWord(8), 0);
  }
}

TEST(NativeWrapper, SynchronizedNativeLocksAroundArgumentsAndUnlocksOnThePendingPath) {
  GeneratorContext g;
  TestMethod m(CallingConvention::MANAGED, true, "(IJD)I");
  m.native = true;
  m.synchronized = true;
  MethodCompilationRecord& record = g.compile(m);
  EXPECT_TRUE(g.generator->synchronizedHandled());
  EXPECT_EQ(g.calls->log, (std::vector<std::string>{
                              "VR_MonitorEnter(RBX)", "VR_SaveContextToEE(R15)",
                              "prepareNativeCall", "live 1", "VR_MonitorExit(RBX)", "live 0",
                              "VR_UnlockOnThrow(R11)", "VR_BaselineCatch(catchTable,RDX)"}));
  // No extra record: the wrapper has no body for it to cover.
  EXPECT_EQ(record.dataTables().at(0)->segment->length(), 12);
  // The monitor entry sits between the saves and restores of the argument
  // registers.
  std::vector<std::string> all = listing(g.bytes());
  auto enter = std::find(all.begin(), all.end(), "int3");
  ASSERT_NE(enter, all.end());
  std::vector<std::string> around = listingOf("mov rbx, qword ptr [rip+0]\n");
  EXPECT_EQ(*(enter - 1), around[0]);
  int pushes = 0;
  for (auto i = all.begin(); i != enter; ++i) pushes += i->rfind("push   r", 0) == 0;
  EXPECT_GE(pushes, 6);
}

TEST(CatchTable, BadTablesAndCatchTypesEndTheCompilation) {
  Corpus c;
  GeneratorContext g;
  size_t k = c.index("inLoop");
  const JavapCode& j = c.javap.at("inLoop");
  ASSERT_EQ(j.handlers.size(), 1u);
  // The handler's range starts one byte inside the instruction at its start
  // when that instruction is longer than a byte; javap gives the lengths.
  int start = std::get<0>(j.handlers[0]);
  auto at = std::find(j.pcs.begin(), j.pcs.end(), start);
  ASSERT_NE(at, j.pcs.end());
  while (*(at + 1) - *at == 1) ++at;
  int shift = *at + 1 - start;
  std::string inside =
      "Exception table offset " + std::to_string(*at + 1) + " is not the start of an instruction";
  struct Case {
    const char* what;
    int startShift;
    int state;
    std::string failure;
  };
  const Case cases[] = {
      {"start inside an instruction", shift, 1, inside},
      // A class known only by name is caught through the module's absent
      // descriptor, which the kernel resolves when the handler is searched.
      {"class known only by name", 0, 3, "no failure"},
      {"unknown resolution form", 0, 7, "should not reach here"},
      {"linkage failure", 0, 2, "no failure"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    qjit::testing::ClassFile cf = c.cf;
    auto& entry = cf.methodCodes[k]->exceptionTable.at(0);
    entry.startPc = static_cast<uint16_t>(entry.startPc + cs.startShift);
    ClassFilePool pool(cf);
    pool.states["java/lang/ArithmeticException"] = cs.state;
    ASSERT_EQ(pool.className(entry.catchType), "java/lang/ArithmeticException");
    auto m = classFileMethod(cf, k, &pool);
    MethodCompilationRecord* record = nullptr;
    EXPECT_EQ(failureOf([&] { record = &g.compile(*m); }), cs.failure);
    if (cs.failure != "no failure" || record == nullptr) continue;
    // The handler's catch type is the class descriptor the reference gives.
    PlacedTable placed(*record, g.bytes());
    EXPECT_EQ(placed.types, std::vector<std::string>{"java/lang/ArithmeticException"});
    ASSERT_EQ(placed.table().length, 1u);
    EXPECT_EQ(placed.table().entries[0].catchType, 1);
  }
}

}  // namespace
}  // namespace qjit::codegen_testing
