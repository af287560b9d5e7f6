// The small records of the code generator, the component base with its
// registry wiring, and the x86-64 thread register.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assembler/bytes/ByteEmitter.h"
#include "assembler/bytes/Segment.h"
#include "compiler/be_386/components/Amd64CallLowering.h"
#include "compiler/be_386/components/Amd64RuntimeCheckEmitter.h"
#include "compiler/be_386/components/BytecodeCodeVisitor.h"
#include "compiler/be_386/components/CodeEmitter.h"
#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/be_386/components/CodeGenRecords.h"
#include "compiler/be_386/components/FrameLayout.h"
#include "compiler/be_386/components/MetaAccessEmitter.h"
#include "compiler/be_386/components/OperationEmitter.h"
#include "compiler/fe_jbc/ContextFactory.h"
#include "tests/compiler/be_386/IdleEnvironment.h"
#include "tests/compiler/testing/FailureOf.h"

namespace qjit::be386 {
namespace {

using qjit::testing::failureOf;
using K = TypeKind;

// EXPECT_EQ and EXPECT_NE compare the handles valueOf returns, not the numbers in them, so this
// checks identity: two requests for 128 give one object, two for 129 give two objects that both
// hold 129. Code that compares arguments by handle can rely on equality only inside the shared
// range, of which 0 and 128 are tested here and -1 and 129 lie outside.
TEST(CodeGenRecords, IntArgumentSharesSmallValues) {
  EXPECT_EQ(IntArgument::valueOf(128), IntArgument::valueOf(128));
  EXPECT_EQ(IntArgument::valueOf(0), IntArgument::valueOf(0));
  EXPECT_NE(IntArgument::valueOf(129), IntArgument::valueOf(129));
  EXPECT_NE(IntArgument::valueOf(-1), IntArgument::valueOf(-1));
  EXPECT_EQ(IntArgument::valueOf(-1)->value(), -1);
  EXPECT_EQ(IntArgument::valueOf(129)->toString(), "129");
  EXPECT_EQ(IntArgument::valueOf(7)->toString(), "7");
}

// A call target that is just a name and a kind. Its toString is the bare name, so the expected
// texts below show exactly what a record adds around it.
struct Target final : CallTarget {
  explicit Target(std::string n, CallTargetKind k = CallTargetKind::DIRECT) : name(n), kind(k) {}
  CallTargetKind callTargetKind() const override { return kind; }
  std::string toString() const override { return name; }
  std::string name;
  CallTargetKind kind;
};

// A class reduced to the two inputs the kind tests depend on. symbol() points into the object
// itself, so a Cls has to outlive every record that keeps its symbol.
struct Cls final : CodeGenClass {
  Cls(K k, bool meta) : kind(k), meta(meta) {}
  K typeKind() const override { return kind; }
  bool usesMetaInterfaceTable() const override { return meta; }
  const CallTarget* symbol() const override { return &target; }
  K kind;
  bool meta;
  Target target{"Ljava/lang/Runnable;"};
};

TEST(CodeGenRecords, ClassKindTests) {
  struct Row {
    K kind;
    bool meta;
    bool isClass, isInterface, isClassOrInterface, isArray, isInterfaceLike;
  };
  // The meta flag changes only isInterfaceLike. An INTERFACE is interface-like with or without it,
  // a CLASS or an ARRAY only with it: {ARRAY, true} is both an array and interface-like, yet still
  // not isClassOrInterface.
  const Row rows[] = {
      {K::CLASS, false, true, false, true, false, false},
      {K::CLASS, true, true, false, true, false, true},
      {K::INTERFACE, false, false, true, true, false, true},
      {K::INTERFACE, true, false, true, true, false, true},
      {K::ARRAY, false, false, false, false, true, false},
      {K::ARRAY, true, false, false, false, true, true},
  };
  for (const Row& r : rows) {
    Cls c(r.kind, r.meta);
    std::string what = std::string(nameOf(r.kind)) + (r.meta ? " meta" : "");
    EXPECT_EQ(c.isClass(), r.isClass) << what;
    EXPECT_EQ(c.isInterface(), r.isInterface) << what;
    EXPECT_EQ(c.isClassOrInterface(), r.isClassOrInterface) << what;
    EXPECT_EQ(c.isArray(), r.isArray) << what;
    EXPECT_EQ(c.isInterfaceLike(), r.isInterfaceLike) << what;
  }
}

TEST(CodeGenRecords, SymbolRecordsAndTheirTexts) {
  Cls runnable(K::INTERFACE, false);
  TDIndexSymbol td(runnable);
  // The addresses are compared: the record passes on the class's own symbol rather than a copy,
  // and its text wraps that symbol's name.
  EXPECT_EQ(td.symbol(), &runnable.target);
  EXPECT_EQ(td.toString(), "TDIndex32(Ljava/lang/Runnable;)");

  // Knows a single class: classSymbol gives a symbol for owner and null for any other pointer, so
  // a non-null symbol below shows that the record asked about the class it was built with.
  struct Env final : ClassSymbolSource {
    const CallTarget* classSymbol(fe::JClass* cls) const override {
      return cls == owner ? &symbol : nullptr;
    }
    std::string className(fe::JClass*) const override { return "demo/Strings"; }
    // Serves only as a distinct pointer value; this source compares it and does not read through
    // it. Members are initialised in declaration order, so symbol is not yet constructed here, but
    // taking its address is enough.
    fe::JClass* owner = reinterpret_cast<fe::JClass*>(&symbol);
    Target symbol{"Ldemo/Strings;"};
  } env;
  ConstantPoolString s(env.owner, 7, env);
  // The text joins the index and the name from className, not the symbol's own text, which would
  // be Ldemo/Strings; with its L and semicolon.
  EXPECT_EQ(s.toString(), "cpString#7@demo/Strings");
  EXPECT_EQ(s.index(), 7);
  EXPECT_EQ(s.symbol(), &env.symbol);
  EXPECT_EQ(s.symbol()->callTargetKind(), CallTargetKind::DIRECT);

  EXPECT_EQ(kCallTargetKindNames.valueOf("FAR"), CallTargetKind::FAR);
  // The numeric value is pinned as well as the name, so reordering the enumerators fails here.
  EXPECT_EQ(static_cast<int>(CallTargetKind::INDIRECT), 1);
  EXPECT_THROW(kCallTargetKindNames.valueOf("NEAR"), std::invalid_argument);
}

TEST(CodeGenRecords, IntrinsicCallParameters) {
  // One parameter of each type, so that each accessor can be tried on the other's slot. The two
  // are distinct types even though both carry an integer, and neither accessor converts.
  IntrinsicCall call(nullptr, {int32_t{5}, IndexBox{9}});
  EXPECT_EQ(call.parameterCount(), 2);
  EXPECT_EQ(call.intParameter(0), 5);
  EXPECT_EQ(call.indexParameter(1), 9);
  // Only the first ten characters, the length of "class cast", are compared; whatever the message
  // says after them may change freely.
  EXPECT_EQ(failureOf([&] { call.intParameter(1); }).substr(0, 10), "class cast");
  EXPECT_EQ(failureOf([&] { call.indexParameter(0); }).substr(0, 10), "class cast");
  // With two parameters the valid indexes are 0 and 1, so 2 is the first one past the end and -1
  // the first one below. Both fail as an assertion, not as a class cast.
  EXPECT_EQ(failureOf([&] { call.intParameter(2); }), "assert");
  EXPECT_EQ(failureOf([&] { call.indexParameter(-1); }), "assert");
  EXPECT_EQ(IntrinsicCall(nullptr, {}).parameterCount(), 0);
}

TEST(CodeGenRecords, OutputGeneratorBase) {
  // Overrides nothing, so both calls reach the base: generate must be replaced before it can be
  // used, while query has a usable default of false.
  struct Plain final : ObjectOutputGenerator {};
  Plain p;
  // The whole text is compared, including the position after the colon, so the expected string
  // must change together with the base's message.
  EXPECT_EQ(failureOf([&] { p.generate(); }), "assert at src/be_386/CodeDef:1494");
  EXPECT_FALSE(p.query());
}

TEST(CodeGenRecords, FrameSlotShapes) {
  struct Row {
    int32_t size, alignment;
    bool wordAligned;
    int32_t offset, endOffset;
  };
  // A word-aligned slot keeps the given offset -64 and ends at its size. Otherwise the offset
  // drops by one 8-byte word to -72 and the end grows by the alignment: 32 aligned to 16 ends at
  // 32 + 16 = 48, and 64 aligned to 64 at 128. An empty slot counts as word-aligned whatever its
  // alignment, which is why {0, 3} is accepted although 3 is not a power of two.
  const Row rows[] = {
      {0, 8, true, -64, 0},   {0, 3, true, -64, 0},      {32, 16, false, -72, 48},
      {24, 8, true, -64, 24}, {64, 64, false, -72, 128}, {16, 16, false, -72, 32},
  };
  for (const Row& r : rows) {
    FrameSlot s(nullptr, -64, r.size, r.alignment, 8);
    EXPECT_EQ(s.wordAligned(), r.wordAligned) << r.size << "/" << r.alignment;
    EXPECT_EQ(s.offset(), r.offset) << r.size << "/" << r.alignment;
    EXPECT_EQ(s.endOffset(), r.endOffset) << r.size << "/" << r.alignment;
    EXPECT_EQ(s.used(), 0);
  }
  // Alignment not a power of two, below the word, above 64; size not a
  // multiple of the alignment or the word.
  const std::pair<int32_t, int32_t> bad[] = {{24, 12}, {8, 4}, {256, 128}, {24, 16}, {12, 8}};
  // Each pair is built to fail for its own reason. 24 is a multiple of 12, so only the
  // power-of-two rule rejects {24, 12}; 256 is a multiple of 128, so only the upper limit rejects
  // {256, 128}; {24, 16} is whole in words but not in units of its alignment.
  for (auto [size, alignment] : bad) {
    EXPECT_EQ(failureOf([&] { FrameSlot(nullptr, 0, size, alignment, 8); }), "assert")
        << size << "/" << alignment;
  }
}

// A static method without parameters, locals or stack allocation. Only the calling convention
// varies, so any difference between two of these in a test comes from the convention.
class Method final : public CodeGenMethod {
 public:
  explicit Method(CallingConvention c) : c_(c) {}
  CallingConvention callingConvention() const override { return c_; }
  K parameterKind(int32_t) const override { return K::INT; }
  int32_t parameterCount() const override { return 0; }
  K resultKind() const override { return K::VOID; }
  CallKind callKind() const override { return CallKind::CALL_TO_MANAGED; }
  bool isStatic() const override { return true; }
  bool isConstructor() const override { return false; }
  bool isVariadic() const override { return false; }
  int32_t localCount() const override { return 0; }
  int32_t maxStack() const override { return 0; }
  int32_t stackAllocationSize() const override { return 0; }
  int32_t stackAllocationAlignment() const override { return 8; }
  qkrn::assembler::Symbol* codeSegmentSymbol() const override { return nullptr; }

 private:
  CallingConvention c_;
};

TEST(ThreadRegister, R15InManagedConventionsOnly) {
  qkrn::assembler::bytes::ByteEmitter emitter(
      fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64));
  emitter.setUp();
  Amd64ThreadRegisterProvider p(idleEnvironment(), u::Architecture::AMD64);
  for (CallingConvention c : kCallingConventionNames.values()) {
    Method m(c);
    MethodCompilationRecord record(m);
    // The answer depends on the method given last, so this has to come before threadRegister. One
    // provider serves the whole loop, which also shows that a convention does not inherit the
    // answer of the one before it.
    p.setMethodInfo(record);
    EXPECT_FALSE(p.keepsThreadInFrame()) << nameOf(c);
    // The loop runs over every named convention, so one added later is expected to fail the
    // assertion unless it is listed here.
    bool carries = c == CallingConvention::MANAGED || c == CallingConvention::RTCALL ||
                   c == CallingConvention::GCAWARE;
    if (carries) {
      // The register passed in does not affect the result: RCX and RAX both give R15.
      EXPECT_EQ(p.threadRegister(GPR::RCX), GPR::R15);
      EXPECT_EQ(p.threadRegister(GPR::RAX), GPR::R15);
    } else {
      EXPECT_EQ(failureOf([&] { p.threadRegister(GPR::RCX); }), "assert") << nameOf(c);
    }
  }
  EXPECT_EQ(emitter.getSegment()->length(), 0);  // nothing is ever emitted
}

// An empty registry over an x86-64 byte emitter, ready to emit.
struct EmptyRegistry {
  // The body runs after both members are built, so the registry is constructed over an emitter
  // that has not been set up yet; setUp only has to happen before something is emitted.
  EmptyRegistry() { emitter.setUp(); }
  qkrn::assembler::bytes::ByteEmitter emitter{
      fe_jbc::ContextFactory::featureSet(fe_jbc::TargetArchitecture::AMD64)};
  // Has to stay below emitter: its initialiser uses the emitter, and members are built in
  // declaration order and destroyed in reverse.
  fe_jbc::ClassContext registry{idleEnvironment(), emitter};
};

TEST(CodeGenComponent, RegistryWiring) {
  EmptyRegistry r;
  const CodeGenEnvironment& environment = idleEnvironment();
  fe_jbc::ClassContext& registry = r.registry;
  auto provider =
      std::make_unique<Amd64ThreadRegisterProvider>(environment, u::Architecture::AMD64);
  // Taken before the move, which leaves the unique_ptr null. The registry owns the object from
  // then on, and the raw pointer stays good as long as the registry keeps it.
  auto* p = provider.get();
  registry.registerComponent<ThreadRegisterProvider>("ThreadRegisterProvider", std::move(provider));
  // The provider binds first; each look-up in bind order names the first
  // component of the set still missing, which is then registered.
  auto code = std::make_unique<Amd64CodeEmitter>(environment, &r.emitter);
  auto visitor = std::make_unique<BytecodeCodeVisitor>(environment, u::Architecture::AMD64);
  auto operations = std::make_unique<Amd64OperationEmitter>(environment);
  auto frame = std::make_unique<Amd64EpilogueEmitter>(environment, u::Architecture::AMD64,
                                                      u::TargetOS::LINUX, 5120,
                                                      VarArgNumbers{24, 0, 4, 8, 16});
  auto lowering = std::make_unique<Amd64CallLowering>(environment);
  auto checks = std::make_unique<Amd64RuntimeCheckEmitter>(environment);
  auto meta = std::make_unique<Amd64MetaAccessEmitter>(environment);
  // Has to be filled before any step runs, since each step moves its unique_ptr into the registry
  // and get() would then return null.
  const BoundComponents expected{code.get(), visitor.get(),  operations.get(), frame.get(),
                                 p,          lowering.get(), checks.get(),     meta.get()};
  // The rows stand in look-up order, and each name is both the one the failure must report and the
  // key used to register. The lambdas capture by reference and move from the local, so each may
  // run only once.
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"CodeEmitter",
       [&] { registry.registerComponent<CodeEmitter>("CodeEmitter", std::move(code)); }},
      {"BytecodeCodeVisitor",
       [&] {
         registry.registerComponent<BytecodeCodeVisitor>("BytecodeCodeVisitor", std::move(visitor));
       }},
      {"OperationEmitter",
       [&] {
         registry.registerComponent<OperationEmitter>("OperationEmitter", std::move(operations));
       }},
      {"EpilogueEmitter",
       [&] { registry.registerComponent<EpilogueEmitter>("EpilogueEmitter", std::move(frame)); }},
      {"CallLowering",
       [&] { registry.registerComponent<CallLowering>("CallLowering", std::move(lowering)); }},
      {"RuntimeCheckEmitter",
       [&] {
         registry.registerComponent<RuntimeCheckEmitter>("RuntimeCheckEmitter", std::move(checks));
       }},
      {"MetaAccessEmitter",
       [&] {
         registry.registerComponent<MetaAccessEmitter>("MetaAccessEmitter", std::move(meta));
       }},
  };
  for (const auto& [name, add] : steps) {
    // The same registry is initialised again after each failure, seven times in all, so a failed
    // call must leave it able to accept the missing component and start over.
    EXPECT_EQ(failureOf([&] { registry.initComponents(); }),
              "Instance of " + name + " is not in context");
    add();
  }
  registry.initComponents();
  // Every component holds the whole set.
  const CodeGenComponent* components[] = {
      expected.bytecodeVisitor, expected.operationEmitter,    expected.epilogueEmitter,  p,
      expected.callLowering,    expected.runtimeCheckEmitter, expected.metaAccessEmitter};
  // Pointer equality shows that the components share the registered objects themselves. The
  // provider is in the list too, so it must also hold a pointer to itself.
  for (const CodeGenComponent* c : components) {
    EXPECT_EQ(c->codeEmitter(), expected.codeEmitter);
    EXPECT_EQ(c->bytecodeVisitor(), expected.bytecodeVisitor);
    EXPECT_EQ(c->operationEmitter(), expected.operationEmitter);
    EXPECT_EQ(c->epilogueEmitter(), expected.epilogueEmitter);
    EXPECT_EQ(c->threadRegisterProvider(), p);
    EXPECT_EQ(c->callLowering(), expected.callLowering);
    EXPECT_EQ(c->runtimeCheckEmitter(), expected.runtimeCheckEmitter);
    EXPECT_EQ(c->metaAccessEmitter(), expected.metaAccessEmitter);
  }
  EXPECT_EQ(p->pointerSize(), 8);

  // beginMethod tells every component the method.
  auto* e = expected.epilogueEmitter;
  Method m(CallingConvention::MANAGED);
  MethodCompilationRecord record(m);
  registry.beginMethod(record);
  // Addresses again: the components refer to the caller's method rather than copying it, so m has
  // to live for as long as they may be asked for it.
  EXPECT_EQ(&p->method(), &m);
  EXPECT_EQ(&e->method(), &m);
  EXPECT_EQ(&expected.codeEmitter->method(), &m);
  // The labels are checked only after beginMethod. They must be two separate objects, or a jump to
  // the epilogue and one to the rethrow code could not be told apart.
  EXPECT_NE(e->epilogLabel(), nullptr);
  EXPECT_NE(e->epilogLabel(), e->rethrowLabel());

  // Never registered and never given a method, so method() fails its assertion, while pointerSize
  // needs only the architecture passed to the constructor.
  Amd64ThreadRegisterProvider fresh(idleEnvironment(), u::Architecture::X86);
  EXPECT_EQ(fresh.pointerSize(), 4);
  EXPECT_EQ(failureOf([&] { fresh.method(); }), "assert");
  // A Unix frame needs the variable-argument numbers.
  EXPECT_EQ(failureOf([&] {
              Amd64EpilogueEmitter(idleEnvironment(), u::Architecture::AMD64, u::TargetOS::LINUX,
                                   5120, std::nullopt);
            }),
            "assert");
}

// The code emitter is the assembler, not a code-generation component: it
// looks up the call lowering and then the thread-register provider, and no
// other, so a registry whose emitter comes first names those two before any
// component of the base's set.
TEST(CodeGenComponent, TheCodeEmitterLooksUpItsTwoPartnersFirst) {
  EmptyRegistry r;
  const CodeGenEnvironment& environment = idleEnvironment();
  fe_jbc::ClassContext& registry = r.registry;
  auto code = std::make_unique<Amd64CodeEmitter>(environment, &r.emitter);
  auto* e = code.get();
  registry.registerComponent<CodeEmitter>("CodeEmitter", std::move(code));
  // In the wiring test CallLowering was the fifth name reported; here it is the first, because the
  // emitter is registered first and has its own, shorter list of look-ups.
  EXPECT_EQ(failureOf([&] { registry.initComponents(); }),
            "Instance of CallLowering is not in context");
  auto lowering = std::make_unique<Amd64CallLowering>(environment);
  auto* l = lowering.get();
  registry.registerComponent<CallLowering>("CallLowering", std::move(lowering));
  EXPECT_EQ(failureOf([&] { registry.initComponents(); }),
            "Instance of ThreadRegisterProvider is not in context");
  registry.registerComponent<ThreadRegisterProvider>(
      "ThreadRegisterProvider",
      std::make_unique<Amd64ThreadRegisterProvider>(environment, u::Architecture::AMD64));
  // The emitter is bound; the call lowering, next, misses the base's second.
  EXPECT_EQ(failureOf([&] { registry.initComponents(); }),
            "Instance of BytecodeCodeVisitor is not in context");
  // initComponents has just failed, yet the emitter keeps what it was bound to: binding goes
  // component by component and is not undone when a later one fails.
  EXPECT_EQ(&e->callLowering(), l);

  // By hand the emitter takes the same set; without a call lowering its
  // use fails the check.
  Amd64CodeEmitter alone(environment, &r.emitter);
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // position after the colon open.
  EXPECT_EQ(failureOf([&] {
              alone.callLowering();
            }).rfind("assert at src/be_386/components/CodeEmitter:", 0),
            0u);
  // Only the call lowering is named; the other fields keep their defaults. The registry still owns
  // l and is declared before alone, so it is destroyed after it.
  alone.bindComponents(BoundComponents{.callLowering = l});
  EXPECT_EQ(&alone.callLowering(), l);
}

// Pooled data tables: a finished record gives its tables back emptied and
// unbound, and the next record's tables are those objects, renamed, with
// their buffers; a table whose buffer grew past the limit is freed.
TEST(MethodDataTablePool, TablesComeBackEmptyRenamedAndReused) {
  Method m(CallingConvention::MANAGED);
  // Declared outside the blocks because a record returns its tables when it is destroyed, so the
  // pool has to outlive every record that uses it.
  MethodDataTablePool pool;
  const qkrn::assembler::Symbol* symbols[2] = {};
  {
    MethodCompilationRecord record(m, &pool);
    MethodDataTable& a = record.newDataTable(28, "catchTable");
    MethodDataTable& b = record.newDataTable(8, "switch");
    // Gives the table one of each kind of state that reuse must clear: data, a fixup naming the
    // other table's symbol, a bound symbol and an alignment. Each is checked on the reused table
    // below.
    a.segment->addDWord(7);
    a.segment->addFixup(qkrn::assembler::bytes::FixupKind::ADDR32, b.symbol.get());
    a.segment->addDWord(0);
    a.segment->bind(a.symbol.get());
    a.segment->setAlignment(8);
    // Kept as bare addresses for comparison after the record is gone. The pool holds on to the
    // objects, so a match later means reuse and not a new object at a recycled address.
    symbols[0] = a.symbol.get();
    symbols[1] = b.symbol.get();
    // The pool counts only idle tables; those in use belong to the record until its block ends.
    EXPECT_EQ(pool.size(), 0u);
  }
  EXPECT_EQ(pool.size(), 2u);
  {
    MethodCompilationRecord record(m, &pool);
    MethodDataTable& t = record.newDataTable(12, "StringConstant1");
    // Either object will do, so the order in which the pool hands tables out is left open.
    EXPECT_TRUE(t.symbol.get() == symbols[0] || t.symbol.get() == symbols[1]);
    EXPECT_EQ(t.symbol->toString(), "StringConstant1");
    EXPECT_EQ(t.segment->length(), 0);
    EXPECT_TRUE(t.segment->getFixups().empty());
    EXPECT_TRUE(t.segment->labels().empty());
    EXPECT_FALSE(t.segment->isBound());
    EXPECT_EQ(t.segment->getAlignment(), 0);
    EXPECT_EQ(pool.size(), 1u);
    // A table that grew large is not kept.
    MethodDataTable& big = record.newDataTable(8, "big");
    // Each word takes 4 bytes, so the count is the smallest that passes the limit: were the limit
    // 4096, 1025 words would make 4100 bytes.
    for (int i = 0; i < MethodDataTablePool::kMaxCapacity / 4 + 1; ++i) big.segment->addDWord(i);
    // Zero because the second table is also in use now, not because it was freed; that is decided
    // when the record ends.
    EXPECT_EQ(pool.size(), 0u);
  }
  // Two tables went out and one came back: the small one was kept, the large one dropped.
  EXPECT_EQ(pool.size(), 1u);
  // Without a pool every table is new.
  MethodCompilationRecord plain(m);
  EXPECT_EQ(plain.newDataTable(4, "x").symbol->toString(), "x");
  EXPECT_EQ(pool.size(), 1u);
}

}  // namespace
}  // namespace qjit::be386
