// The constant-pool view's derived queries over javac-built classes, the
// class context's registry, and the prepass: runs of constant pushes before
// an intrinsic call become one patched instruction that the main walk hands
// over in their place; calls of managed code are noted; bad runs fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assembler/bytes/ByteEmitter.h"
#include "assembler/bytes/Segment.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe_jbc/BytecodePrepass.h"
#include "compiler/fe_jbc/BytecodeReader.h"
#include "compiler/fe_jbc/ClassContext.h"
#include "compiler/fe_jbc/ConstantPoolView.h"
#include "compiler/fe_jbc/ContextFactory.h"
#include "compiler/fe_jbc/ModelChecks.h"
#include "tests/compiler/be_386/IdleEnvironment.h"
#include "tests/compiler/fe_jbc/bytecode/BytecodeTesting.h"
#include "tests/compiler/testing/ClassFileCopy.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/RequestScope.h"

namespace qjit::fe_jbc {
namespace {

using be386::CallKind;
using testing::TraceVisitor;
using testing::VectorCode;

std::string prepassFailureOf(auto&& call) {
  return qjit::testing::failureOf<u::CompilerException>(call);
}

class FakeMethod final : public be386::BackendMethod {
 public:
  FakeMethod(CallKind kind, int32_t params) : kind_(kind), params_(params) {}
  CallKind callKind() const override { return kind_; }
  int32_t intrinsicParameterCount() const override { return params_; }

 private:
  CallKind kind_;
  int32_t params_;
};

class FakeRef final : public be386::ConstantPoolReference {
 public:
  FakeRef(int32_t state, be386::BackendMethod* m) : state_(state), method_(m) {}
  int32_t state() const override { return state_; }
  be386::BackendMethod* targetMethod() const override { return method_; }

 private:
  int32_t state_;
  be386::BackendMethod* method_;
};

// A view over the test reader's pool; member references resolve through a
// table the test fills. The symbol queries are the code generator's and are
// not asked here.
class TestPool final : public ConstantPoolView {
 public:
  explicit TestPool(std::vector<qjit::testing::ClassFileConstant> pool) : pool_(std::move(pool)) {}
  std::map<int32_t, be386::ConstantPoolReference*> methods;

  const qjit::testing::ClassFileConstant& at(int32_t i) const {
    return pool_.at(static_cast<size_t>(i));
  }
  double doubleValue(int32_t i) override { return at(i).doubleValue; }
  float floatValue(int32_t i) override { return at(i).floatValue; }
  int32_t intValue(int32_t i) override { return at(i).intValue; }
  int64_t longValue(int32_t i) override { return at(i).longValue; }
  be386::ConstantPoolReference* classRef(int32_t) override { return nullptr; }
  ConstantPoolTag tag(int32_t i) override { return static_cast<ConstantPoolTag>(at(i).tag); }
  const be386::StringValue* stringValue(int32_t) override { return nullptr; }
  int32_t specialMethodKind(int32_t) override { return 0; }
  be386::SymbolObject* fieldOwnerSymbol(int32_t) override { return nullptr; }
  TypeKind fieldType(int32_t i) override {
    return typeOfDescriptor(text(descriptorIndex(nameAndTypeIndex(i))).text().data[0]);
  }
  fe::Name text(int32_t i) override { return fe::NameTable::intern(at(i).utf8); }
  be386::ConstantPoolReference* fieldRef(int32_t, FieldAccessKind) override { return nullptr; }
  be386::ConstantPoolReference* methodRef(int32_t i, InvokeKind) override {
    auto found = methods.find(i);
    return found == methods.end() ? nullptr : found->second;
  }
  int32_t classIndex(int32_t i) override { return at(i).index1; }
  be386::SymbolObject* methodSymbol(int32_t) override { return nullptr; }
  int32_t nameAndTypeIndex(int32_t i) override { return at(i).index2; }
  int32_t descriptorIndex(int32_t i) override { return at(i).index1; }
  int32_t stringIndex(int32_t i) override { return at(i).index1; }

 private:
  std::vector<qjit::testing::ClassFileConstant> pool_;
};

std::string fixture(const std::string& name) {
  const char* dir = std::getenv("QVM_BYTECODE_CLASSES");
  EXPECT_NE(dir, nullptr) << "QVM_BYTECODE_CLASSES is not set";
  return std::string(dir == nullptr ? "" : dir) + "/bc/" + name + ".class";
}

// The pool index of the first entry with this tag whose text (through
// `text` of the given view query) matches.
int32_t findEntry(TestPool& pool, size_t size, ConstantPoolTag t,
                  const std::function<bool(int32_t)>& match) {
  for (int32_t i = 1; i < static_cast<int32_t>(size); ++i) {
    if (pool.tag(i) == t && match(i)) return i;
  }
  return 0;
}

TEST(ConstantPoolView, DerivedQueriesOverAJavacClass) {
  qjit::testing::RequestScope scope;
  auto cf = qjit::testing::readClassFileAt(fixture("Ops"));
  size_t size = cf.pool.size();
  TestPool pool(cf.pool);
  auto named = [&](int32_t i, const char* name) {
    return pool.text(pool.nameAndTypeIndex(i) == 0 ? 0 : pool.at(pool.nameAndTypeIndex(i)).index2)
        .equals(name);
  };
  int32_t field =
      findEntry(pool, size, ConstantPoolTag::FIELDREF, [&](int32_t i) { return named(i, "sl"); });
  int32_t method = findEntry(pool, size, ConstantPoolTag::METHODREF,
                             [&](int32_t i) { return named(i, "toString"); });
  int32_t imethod = findEntry(pool, size, ConstantPoolTag::INTERFACE_METHODREF,
                              [&](int32_t i) { return named(i, "sides"); });
  int32_t indy =
      findEntry(pool, size, ConstantPoolTag::INVOKE_DYNAMIC, [](int32_t) { return true; });
  int32_t string = findEntry(pool, size, ConstantPoolTag::STRING,
                             [&](int32_t i) { return pool.stringIndexText(i).equals("negative"); });
  ASSERT_NE(field * method * imethod * indy * string, 0);

  EXPECT_EQ(pool.memberRefKind(field), 1);
  EXPECT_EQ(pool.memberRefKind(method), 2);
  EXPECT_EQ(pool.memberRefKind(imethod), 3);
  EXPECT_EQ(prepassFailureOf([&] { pool.memberRefKind(string); }), "Unexpected tag: STRING");
  int32_t utf8 = pool.stringIndex(string);
  EXPECT_EQ(prepassFailureOf([&] { pool.memberRefKind(utf8); }), "Unexpected tag: UTF8");
  EXPECT_EQ(prepassFailureOf([&] { pool.memberRefKind(0); }), "Unexpected tag: UNDEFINED_0");
  // Object.toString names the run "toString" with the descriptor, not the name.
  EXPECT_TRUE(pool.methodDescriptor(method).equals("()Ljava/lang/String;"));
  // The one call site of Ops: the lambda capturing a Shape.
  EXPECT_EQ(pool.methodDescriptor(indy).view(), "(Lbc/Ops$Shape;)Ljava/util/function/IntSupplier;");
  EXPECT_EQ(prepassFailureOf([&] { pool.methodDescriptor(imethod); }), "assert");
  ModelChecks::setAssertionChecks(false);
  EXPECT_TRUE(pool.methodDescriptor(imethod).equals("()I"));
  ModelChecks::setAssertionChecks(true);
  EXPECT_EQ(pool.fieldType(field), TypeKind::LONG);
  EXPECT_EQ(ConstantPoolView::typeOfDescriptor('Z'), TypeKind::BOOLEAN);
  EXPECT_EQ(ConstantPoolView::typeOfDescriptor('['), TypeKind::ARRAY);
  EXPECT_EQ(prepassFailureOf([] { ConstantPoolView::typeOfDescriptor('V'); }), "Q2C_CASE_TRAP");
}

// Components of three kinds that log what they are told.
struct Log {
  std::vector<std::string> lines;
};
class KindA : public ContextComponent {
 public:
  explicit KindA(Log& log, std::string tag = "A") : log_(log), tag_(std::move(tag)) {}
  void initComponent(ClassContext& c) override {
    log_.lines.push_back("init " + tag_ + " of " + std::to_string(c.size()));
  }

 protected:
  Log& log_;
  std::string tag_;
};
class KindB final : public KindA, public MethodStartListener {
 public:
  explicit KindB(Log& log) : KindA(log, "B") {}
  void beginMethod(be386::MethodCompilationRecord&) override { log_.lines.push_back("begin B"); }
};
class KindC {};
class Stranger final : public ContextComponent {
 public:
  void initComponent(ClassContext&) override {}
};

TEST(ClassContext, RegistersLooksUpAndStartsMethods) {
  qkrn::assembler::bytes::ByteEmitter emitter(qkrn::assembler::md::Feature::Set{});
  emitter.setUp();
  const be386::IdleEnvironment environment;
  ClassContext context(environment, emitter);
  Log log;
  context.registerComponent<KindA>("KindA", std::make_unique<KindA>(log, "A1"));
  context.registerComponent<KindB>("KindB", std::make_unique<KindB>(log));
  context.registerComponent<KindA>("KindA", std::make_unique<KindA>(log, "A2"));
  EXPECT_EQ(context.size(), 2u);
  context.initComponents();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"init A2 of 2", "init B of 2"}));
  EXPECT_NE(context.lookup<KindA>("KindA"), nullptr);
  EXPECT_EQ(prepassFailureOf([&] { context.lookup<KindC>("KindC"); }),
            "Instance of KindC is not in context");
  ModelChecks::setAssertionChecks(false);
  EXPECT_EQ(context.lookup<KindC>("KindC"), nullptr);
  ModelChecks::setAssertionChecks(true);
  // A component registered under a kind it is not: a cast failure.
  context.registerComponent<KindB>("KindB", std::make_unique<Stranger>());
  EXPECT_EQ(prepassFailureOf([&] { context.lookup<KindB>("KindB"); }), "class cast: KindB");

  // beginMethod starts the method on a fresh segment and tells listeners.
  log.lines.clear();
  context.registerComponent<KindB>("KindB", std::make_unique<KindB>(log));
  emitter.db(0x90);
  EXPECT_EQ(emitter.getSegment()->length(), 1);
  auto* record = reinterpret_cast<be386::MethodCompilationRecord*>(&log);
  context.beginMethod(*record);
  EXPECT_EQ(emitter.getSegment()->length(), 0);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"begin B"}));
}

// The emitters' feature lists: three shared features, then 64-bit code and
// SSE2 for AMD64; never short jumps, so a jump to a label keeps its 32-bit
// displacement (E9 and four bytes) and label positions stay final.
TEST(ContextFactory, ArchitectureListsAndTheEmittersTheyMake) {
  using qkrn::assembler::md::Feature;
  auto x86 = ContextFactory::architectureList(TargetArchitecture::X86);
  auto amd64 = ContextFactory::architectureList(TargetArchitecture::AMD64);
  ASSERT_EQ(x86.size(), 3u);
  ASSERT_EQ(amd64.size(), 5u);
  for (size_t i = 0; i < x86.size(); ++i) EXPECT_EQ(x86[i], amd64[i]);
  EXPECT_EQ(amd64[3], Feature::AMD64);
  EXPECT_EQ(amd64[4], Feature::SSE2);
  Feature::Set set = ContextFactory::featureSet(TargetArchitecture::AMD64);
  EXPECT_TRUE(set.contains(Feature::AMD64));
  EXPECT_FALSE(set.contains(Feature::SHORTJUMPS));
  EXPECT_FALSE(ContextFactory::featureSet(TargetArchitecture::X86).contains(Feature::AMD64));
  EXPECT_EQ(prepassFailureOf(
                [] { ContextFactory::architectureList(static_cast<TargetArchitecture>(2)); }),
            "should not reach here");

  qkrn::assembler::bytes::ByteEmitter emitter(set);
  emitter.setUp();
  qkrn::assembler::Label* target = emitter.newLabel("L");
  emitter.jmp(target);
  emitter.bind(target, emitter.getSegment()->getCurrentPosition());
  EXPECT_EQ(emitter.getSegment()->length(), 5);
}

struct PrepassRun {
  std::string trace;    // the main walk with the prepass's records
  std::string records;  // "key:count[args]" per record, by key
  bool managed = false;
};

std::string argText(const be386::IntrinsicArgument& a) {
  if (auto* i = std::get_if<int32_t>(&a)) return std::to_string(*i);
  if (auto* s = std::get_if<be386::StringConstantRef>(&a)) return "S" + std::to_string(s->index());
  return "-";
}

PrepassRun runPrepass(const std::vector<uint8_t>& bytes, ConstantPoolView& pool) {
  VectorCode code(bytes);
  BytecodeReader first(code);
  BytecodePrepass prepass(pool);
  first.accept(prepass);
  PrepassRun run;
  std::map<int32_t, std::string> byKey;
  for (const auto& [key, record] : prepass.patched()) {
    std::string args;
    for (const auto& a : record->arguments()) args += (args.empty() ? "" : ",") + argText(a);
    byKey[key] =
        std::to_string(key) + ":" + std::to_string(record->instructionCount()) + "[" + args + "]";
  }
  for (const auto& [key, text] : byKey) run.records += text + " ";
  run.managed = prepass.callsManagedCode();
  PatchedMap map = prepass.patchedInstructions();
  BytecodeReader second(code, &map);
  TraceVisitor trace;
  second.accept(trace);
  run.trace = trace.text();
  return run;
}

// A pool of hand-made entries: 2 INTEGER 77, 3 STRING, 4 FLOAT, 5 CLASS,
// 6.. method references the test resolves.
std::vector<qjit::testing::ClassFileConstant> handPool() {
  std::vector<qjit::testing::ClassFileConstant> pool(16);
  pool[1].tag = 1;
  pool[1].utf8 = "text";
  pool[2].tag = 3;
  pool[2].intValue = 77;
  pool[3].tag = 8;
  pool[3].index1 = 1;
  pool[4].tag = 4;
  pool[5].tag = 7;
  for (int i = 6; i < 16; ++i) pool[static_cast<size_t>(i)].tag = 10;
  return pool;
}

TEST(BytecodePrepass, RecordsRunsOfConstantsBeforeIntrinsicCalls) {
  TestPool pool(handPool());
  FakeMethod two(CallKind::INTRINSIC_CALL, 2), one(CallKind::INTRINSIC_CALL, 1),
      none(CallKind::INTRINSIC_CALL, 0), managed(CallKind::CALL_TO_MANAGED, 0),
      indirect(CallKind::INDIRECT_CALL_TO_MANAGED, 0), normal(CallKind::NORMAL, 0);
  FakeRef rTwo(1, &two), rOne(1, &one), rNone(1, &none), rManaged(1, &managed),
      rIndirect(1, &indirect), rNormal(1, &normal), rUnresolved(2, &two);
  pool.methods = {{6, &rTwo},       {7, &rOne},     {8, &rNone},       {9, &rManaged},
                  {10, &rIndirect}, {11, &rNormal}, {12, &rUnresolved}};

  // iconst_5, ldc String, invokestatic two-parameter intrinsic at 10, 11, 13.
  std::vector<uint8_t> code(10, 0x00);
  code.insert(code.end(), {0x08, 0x12, 0x03, 0xB8, 0x00, 0x06, 0xB1});
  PrepassRun r = runPrepass(code, pool);
  EXPECT_EQ(r.records, "10:3[5,S3] ");
  EXPECT_NE(r.trace.find("begin(9)\nnop()\nbegin(10)\npatched(3)\nbegin(16)\n"), std::string::npos)
      << r.trace;

  // bipush 7 then a one-parameter intrinsic; ldc of an Integer; sipush; no parameters.
  EXPECT_EQ(runPrepass({0x10, 0x07, 0xB8, 0x00, 0x07, 0xB1}, pool).records, "0:2[7] ");
  EXPECT_EQ(runPrepass({0x12, 0x02, 0xB8, 0x00, 0x07}, pool).records, "0:2[77] ");
  EXPECT_EQ(runPrepass({0x11, 0x80, 0x00, 0x02, 0xB8, 0x00, 0x06}, pool).records,
            "0:3[-32768,-1] ");
  EXPECT_EQ(runPrepass({0x00, 0xB8, 0x00, 0x08, 0xB1}, pool).records, "1:1[] ");
  // Only the last `ring size` values count, older ones are overwritten.
  EXPECT_EQ(runPrepass({0x03, 0x04, 0x05, 0x06, 0xB8, 0x00, 0x06}, pool).records, "2:3[2,3] ");

  // Nothing recorded: other invoke kinds, unresolved and non-intrinsic targets.
  EXPECT_EQ(runPrepass({0x08, 0x08, 0xB6, 0x00, 0x06}, pool).records, "");
  EXPECT_EQ(runPrepass({0x08, 0x08, 0xB9, 0x00, 0x06, 0x01, 0x00}, pool).records, "");
  EXPECT_EQ(runPrepass({0x08, 0x08, 0xB8, 0x00, 0x0C}, pool).records, "");
  EXPECT_EQ(runPrepass({0x08, 0x08, 0xB8, 0x00, 0x0B}, pool).records, "");
  EXPECT_EQ(runPrepass({0xB1}, pool).trace, "begin(0)\nreturnValue(VOID,last)\n");

  // Calls of managed code set the flag for the rest of the walk.
  EXPECT_FALSE(runPrepass({0xB8, 0x00, 0x0B}, pool).managed);
  EXPECT_TRUE(runPrepass({0xB8, 0x00, 0x09, 0xB8, 0x00, 0x0B}, pool).managed);
  EXPECT_TRUE(runPrepass({0xB8, 0x00, 0x0A}, pool).managed);
}

// A version-49 method with a subroutine: the run before the static call
// becomes one record; the main walk hands it over and goes on with jsr/ret.
TEST(BytecodePrepass, HandMadeVersion49Class) {
  qjit::testing::RequestScope scope;
  const char* dir = std::getenv("QVM_HANDMADE_CLASSES");
  ASSERT_NE(dir, nullptr);
  auto cf = qjit::testing::readClassFileAt(std::string(dir) + "/bc/Handmade.class");
  EXPECT_EQ(cf.major, 49);
  TestPool pool(cf.pool);
  int32_t call =
      findEntry(pool, cf.pool.size(), ConstantPoolTag::METHODREF, [](int32_t) { return true; });
  int32_t literal =
      findEntry(pool, cf.pool.size(), ConstantPoolTag::STRING, [](int32_t) { return true; });
  ASSERT_NE(call * literal, 0);
  EXPECT_TRUE(pool.stringIndexText(literal).equals("literal"));
  EXPECT_TRUE(pool.methodDescriptor(call).equals("(ILjava/lang/String;)V"));
  FakeMethod two(CallKind::INTRINSIC_CALL, 2);
  FakeRef ref(1, &two);
  pool.methods = {{call, &ref}};
  const std::vector<uint8_t>* code = nullptr;
  for (size_t m = 0; m < cf.methods.size(); ++m) {
    if (cf.methods[m].name == "intrinsicRun") code = &cf.methodCodes[m]->code;
  }
  ASSERT_NE(code, nullptr);
  PrepassRun r = runPrepass(*code, pool);
  EXPECT_EQ(r.records, "0:3[5,S" + std::to_string(literal) + "] ");
  EXPECT_EQ(r.trace,
            "begin(0)\npatched(3)\nbegin(6)\njsr(10)\nbegin(9)\nreturnValue(VOID,more)\n"
            "begin(10)\nstoreLocal(CLASS,0)\nbegin(11)\nret(0)\n");
  // The other hand-made methods hold no intrinsic calls: nothing recorded.
  for (size_t m = 0; m < cf.methods.size(); ++m) {
    if (cf.methods[m].name != "intrinsicRun") {
      EXPECT_EQ(runPrepass(cf.methodCodes[m]->code, pool).records, "") << cf.methods[m].name;
    }
  }
}

TEST(BytecodePrepass, ArgumentsThatAreNoConstantsAndBadRuns) {
  TestPool pool(handPool());
  FakeMethod two(CallKind::INTRINSIC_CALL, 2), three(CallKind::INTRINSIC_CALL, 3);
  FakeRef rTwo(1, &two), rThree(1, &three);
  pool.methods = {{6, &rTwo}, {7, &rThree}};
  // lconst_0, fconst_0, dconst_1, aconst_null, iload, ldc of a float or a
  // class: no value. With checks on the prepass refuses the run.
  for (std::vector<uint8_t> args : std::vector<std::vector<uint8_t>>{{0x09, 0x04},
                                                                     {0x0B, 0x04},
                                                                     {0x0F, 0x04},
                                                                     {0x01, 0x04},
                                                                     {0x1A, 0x04},
                                                                     {0x12, 0x04, 0x04},
                                                                     {0x12, 0x05, 0x04},
                                                                     {0xB2, 0x00, 0x01, 0x04}}) {
    std::vector<uint8_t> code = args;
    code.insert(code.end(), {0xB8, 0x00, 0x06});
    EXPECT_EQ(prepassFailureOf([&] { runPrepass(code, pool); }), "assert");
    ModelChecks::setAssertionChecks(false);
    PrepassRun r = runPrepass(code, pool);
    EXPECT_EQ(r.records.substr(r.records.find('[')), "[-,1] ");
    ModelChecks::setAssertionChecks(true);
  }
  // Fewer instructions before the call than it takes: an index failure.
  ModelChecks::setAssertionChecks(false);
  EXPECT_NE(prepassFailureOf([&] { runPrepass({0x04, 0xB8, 0x00, 0x07}, pool); }), "no failure");
  ModelChecks::setAssertionChecks(true);
  // A patched record in the prepass's own walk.
  BytecodePrepass prepass(pool);
  struct One final : PatchedInstruction {
    int32_t instructionCount() const override { return 1; }
  } one;
  EXPECT_EQ(prepassFailureOf([&] { prepass.patchedInstruction(one); }),
            "should not call this (extra information: Unexpected patched bytecode at this phase)");
}

TEST(BytecodePrepass, RunsEnteredByABranchAreDropped) {
  TestPool pool(handPool());
  FakeMethod two(CallKind::INTRINSIC_CALL, 2);
  FakeRef rTwo(1, &two);
  pool.methods = {{6, &rTwo}};
  // 0 iconst_1 | 1 iconst_2 | 2 invokestatic | 5 goto 1: the loop enters the run.
  std::vector<uint8_t> entered = {0x04, 0x05, 0xB8, 0x00, 0x06, 0xA7, 0xFF, 0xFC};
  PrepassRun r = runPrepass(entered, pool);
  EXPECT_EQ(r.records, "");
  EXPECT_NE(r.trace.find("begin(1)\npushConstant(INT,2)\n"), std::string::npos);
  // A branch to the run's first instruction keeps it.
  std::vector<uint8_t> toFirst = {0x04, 0x05, 0xB8, 0x00, 0x06, 0xA7, 0xFF, 0xFB};
  EXPECT_EQ(runPrepass(toFirst, pool).records, "0:3[1,2] ");
  // A switch target inside the run drops it too.
  // (lookupswitch at 1: default and the one key go to 21, the run's second.)
  std::vector<uint8_t> viaSwitch = {0x03, 0xAB, 0, 0, 0, 0, 0,  19,   0,    0,    0,    1,   0,
                                    0,    0,    0, 0, 0, 0, 20, 0x04, 0x05, 0xB8, 0x00, 0x06};
  EXPECT_EQ(runPrepass(viaSwitch, pool).records, "");
}

}  // namespace
}  // namespace qjit::fe_jbc
