// Exceptions in run-time compiled code: javac-built classes over the class
// library, compiled by the shipped libqjit.so, their static methods called
// as compiled code calls them. Each compiled frame names its code-segment
// record, which the kernel indexes when the class is bound, so an exception
// thrown by Java code or raised by the runtime for a null reference or a
// division by zero reaches the compiled handler of its own or a calling
// method, and one nobody catches comes back to the native caller pending.
// The oracle is java running the same calls (ThrowsOracle, ManyArgsOracle).
#include "runtime/classload/LibraryObjects.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "tests/runtime/jit/JavaRunFixture.h"

namespace {

using namespace jitrun;
using qkrn::excepts::CodeSegmentIndex;
using qkrn::excepts::StandardExceptions;
using qvm::testing::ExceptionObjects;

// One argument of a call: its kind letter (I, J or D) and value.
struct Arg {
  char kind;
  int64_t i = 0;
  double d = 0;
};
thread_local const std::vector<Arg>* currentArgs = nullptr;

void prepareTyped(MetaCall*, MetaCallArgsBuffer* b) noexcept {
  for (const Arg& a : *currentArgs) {
    if (a.kind == 'D') {
      b->addDouble(a.d);
    } else if (a.kind == 'J') {
      b->addLong(a.i);
    } else {
      b->addInt(static_cast<int32_t>(a.i));
    }
  }
}

Arg I(int64_t v) {
  return {'I', v, 0};
}
Arg J(int64_t v) {
  return {'J', v, 0};
}
Arg D(double v) {
  return {'D', 0, v};
}

class ExceptionsRun : public ClassLibraryRun {
 protected:
  void SetUp() override {
    ClassLibraryRun::SetUp();
    if (!HasFatalFailure()) useLibraryExceptions();
  }

  // A test class of a fresh application loader, compiled.
  ClassOrInterfTypeDesc* compileClass(const char* name) {
    const uint64_t cls = load(name);
    return cls == 0 ? nullptr : compile(cls);
  }
  // The method's index in td; fails the test when it is not there.
  int32_t method(ClassOrInterfTypeDesc* td, const char* name, const char* descriptor) {
    const int32_t i = Members::findDeclaredMethod(td, name, descriptor);
    EXPECT_GE(i, 0) << name << descriptor;
    return i;
  }
  // Calls a static method with the stack-argument size its class's
  // description gives; the meta-call's outcome, the record filled.
  int32_t invoke(ClassOrInterfTypeDesc* td, const char* name, const char* descriptor,
                 const std::vector<Arg>& args, MetaCall& mc, int32_t retType = 5) {
    const int32_t i = method(td, name, descriptor);
    if (i < 0) return -1;
    const uint64_t code = td->methodCodeAddress(static_cast<uint32_t>(i));
    EXPECT_NE(code, 0u) << name;
    if (code == 0) return -1;
    MetaCall::init(&mc, &prepareTyped, code,
                   static_cast<int32_t>(Members::stackParamSize(td, static_cast<uint32_t>(i))),
                   retType);
    currentArgs = &args;
    return MetaCall::invoke(self.get(), &mc);
  }
  // "label value" of a call that must return normally.
  std::string line(ClassOrInterfTypeDesc* td, const char* name, const char* descriptor,
                   const std::vector<Arg>& args, bool wide = false) {
    MetaCall mc;
    const int32_t state = invoke(td, name, descriptor, args, mc);
    EXPECT_EQ(state, MetaCall::OK) << name << descriptor << ": " << describe(mc);
    const int64_t v = wide ? static_cast<int64_t>(mc.returnValue)
                           : static_cast<int64_t>(static_cast<int32_t>(mc.returnValue));
    return std::string(name) + " " + std::to_string(v) + "\n";
  }
  // "label Class: message" of a call whose exception nobody catches, as
  // java prints a caught Throwable's class and message ("returned" when
  // the call returns).
  std::string uncaughtLine(ClassOrInterfTypeDesc* td, const char* name, int32_t x) {
    MetaCall mc;
    const int32_t state = invoke(td, name, "(I)I", {I(x)}, mc);
    if (state == MetaCall::OK) return std::string(name) + " returned\n";
    EXPECT_EQ(state, MetaCall::EXCEPTION) << name;
    EXPECT_EQ(StandardExceptions::pending(ee()), 0u) << "the exception moved into the record";
    return std::string(name) + " " + describe(mc) + "\n";
  }
  static std::string describe(const MetaCall& mc) {
    const uint64_t e = mc.invocationException;
    if (e == 0) return "(no exception)";
    std::string message = ExceptionObjects::message(e);
    if (message == "<null>") message = "null";
    return ExceptionObjects::className(e) + ": " + message;
  }
  static std::string throwsOracle() {
    // Java 8 words the runtime's exceptions without the code details.
    return oracle("-XX:-ShowCodeDetailsInExceptionMessages p.ThrowsOracle");
  }
};

// Each compiled method's frame names its code-segment record: the record
// is indexed, covers the method's code and lies outside it, and its class
// is the compiled class.
TEST_F(ExceptionsRun, CompiledMethodsHaveIndexedCodeSegmentRecords) {
  ClassOrInterfTypeDesc* td = compileClass("p.ManyArgs");
  ASSERT_NE(td, nullptr);
  const std::pair<const char*, const char*> methods[] = {
      {"ints", "(IJIJIJI)J"}, {"mixed", "(DIDIDIDIDID)D"}, {"fourInts", "(IIII)I"}};
  for (const auto& [name, descriptor] : methods) {
    const int32_t i = method(td, name, descriptor);
    ASSERT_GE(i, 0);
    const uint64_t code = td->methodCodeAddress(static_cast<uint32_t>(i));
    qkrn::jobject::CodeSegment* segment = CodeSegmentIndex::find(code);
    ASSERT_NE(segment, nullptr) << name;
    EXPECT_EQ(segment->start, code) << name;
    EXPECT_GT(segment->length, 0u) << name;
    EXPECT_EQ(segment->type, reinterpret_cast<uint64_t>(td)) << name;
    const auto record = reinterpret_cast<uint64_t>(segment);
    EXPECT_TRUE(record < code || record >= code + segment->length)
        << name << ": the record is data, not the method's code";
    // The prologue names the record: its RIP-relative lea (after
    // `push rbp`) reaches the record's address.
    const auto* bytes = reinterpret_cast<const uint8_t*>(code);
    ASSERT_EQ(bytes[0], 0x55) << name << ": push rbp";
    ASSERT_EQ(bytes[1], 0x48) << name;
    ASSERT_EQ(bytes[2], 0x8d) << name << ": lea";
    ASSERT_EQ(bytes[3], 0x2d) << name << ": rbp, [rip + disp32]";
    int32_t disp;
    std::memcpy(&disp, bytes + 4, 4);
    EXPECT_EQ(code + 8 + static_cast<int64_t>(disp), record) << name;
  }
}

// Thrown and caught in one method, across frames, through finally blocks,
// rethrown, replaced on the way up, thrown by the class library's code,
// raised by the runtime (null references, division by zero, here and in a
// callee) and matched against handlers in table order.
// The runtime's raises are instances of the class library's classes (the
// fixture binds them as start-up does), so `catch (ArithmeticException e)`
// and `catch (RuntimeException e)` in compiled code catch them; those of the
// allocation entries are thrown into the compiled caller, not left pending.
TEST_F(ExceptionsRun, CaughtExceptionsRunAsOnJava) {
  ClassOrInterfTypeDesc* td = compileClass("p.Throws");
  ASSERT_NE(td, nullptr);
  std::string got;
  got += line(td, "catchHere", "(I)I", {I(5)});
  got += line(td, "catchHere", "(I)I", {I(-1)});
  got += line(td, "acrossFrames", "(I)I", {I(0)});
  got += line(td, "acrossFrames", "(I)I", {I(4)});
  got += line(td, "withFinally", "(I)I", {I(1)});
  got += line(td, "withFinally", "(I)I", {I(-1)});
  got += line(td, "finallyOnTheWayOut", "(I)I", {I(1)});
  got += line(td, "finallyOnTheWayOut", "(I)I", {I(-1)});
  got += line(td, "rethrow", "(I)I", {I(1)});
  got += line(td, "rethrow", "(I)I", {I(-3)});
  got += line(td, "wrapped", "(I)I", {I(0)});
  got += line(td, "wrapped", "(I)I", {I(2)});
  got += line(td, "otherClass", "(I)I", {I(-8)});
  got += line(td, "otherClass", "(I)I", {I(8)});
  got += line(td, "nullArray", "(I)I", {I(3)});
  got += line(td, "nullArray", "(I)I", {I(0)});
  got += line(td, "nullField", "(I)I", {I(9)});
  got += line(td, "nullField", "(I)I", {I(0)});
  got += line(td, "nullInCallee", "(I)I", {I(6)});
  got += line(td, "nullInCallee", "(I)I", {I(0)});
  got += line(td, "divide", "(II)I", {I(17), I(5)});
  got += line(td, "divide", "(II)I", {I(17), I(0)});
  got += line(td, "divide", "(II)I", {I(INT32_MIN), I(-1)});
  got += line(td, "remainder", "(JJ)J", {J(-17), J(5)}, true);
  got += line(td, "remainder", "(JJ)J", {J(17), J(0)}, true);
  got += line(td, "divideInCallee", "(II)I", {I(40), I(8)});
  got += line(td, "divideInCallee", "(II)I", {I(40), I(0)});
  for (int k = 0; k <= 5; ++k) got += line(td, "which", "(I)I", {I(k)});
  for (int k = 0; k <= 6; ++k) got += line(td, "arrays", "(I)I", {I(k)});

  // The oracle's uncaught lines belong to the next case.
  std::istringstream lines(throwsOracle());
  std::string expected;
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("uncaught", 0) != 0) expected += l + "\n";
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(StandardExceptions::pending(ee()), 0u) << takePending(ee());
}

// An exception nobody in the compiled frames catches comes back to the
// native caller: the call ends with it pending (the meta-call moves it into
// its record), the object of the class and message java reports, and the
// thread runs compiled code normally afterwards.
TEST_F(ExceptionsRun, UncaughtExceptionsReachTheNativeCallerPending) {
  ClassOrInterfTypeDesc* td = compileClass("p.Throws");
  ASSERT_NE(td, nullptr);
  std::string got;
  got += uncaughtLine(td, "uncaught", -1);
  got += uncaughtLine(td, "uncaught", 5);
  got += uncaughtLine(td, "uncaughtMessage", 3);
  got += uncaughtLine(td, "uncaughtFromLibrary", 3);
  got += uncaughtLine(td, "uncaughtDivide", 3);
  got += uncaughtLine(td, "uncaughtNull", 3);
  std::istringstream lines(throwsOracle());
  std::string expected, caughtAfter;
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("uncaught", 0) == 0) expected += l + "\n";
    // The oracle's second catchHere line is catchHere(-1)'s.
    if (l.rfind("catchHere ", 0) == 0) caughtAfter = l + "\n";
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(line(td, "catchHere", "(I)I", {I(-1)}), caughtAfter);
}

// A static initializer that throws an exception: the first use of the class
// fails with ExceptionInInitializerError whose getCause (the library class's
// `exception`) is the thrown exception, every later use with
// NoClassDefFoundError without a cause (Java 8's answer).
TEST_F(ExceptionsRun, AFailedStaticInitializerKeepsItsCauseThenTheClassIsUnusable) {
  ClassOrInterfTypeDesc* td = compileClass("p.BadInit");
  ASSERT_NE(td, nullptr);
  using qkrn::classload::LibraryObjects;
  std::string got;
  for (const char* label : {"first", "again"}) {
    MetaCall mc;
    const int32_t state = invoke(td, "get", "(I)I", {I(1)}, mc);
    if (state == MetaCall::OK) {
      got += std::string(label) + " returned " +
             std::to_string(static_cast<int32_t>(mc.returnValue)) + "\n";
      continue;
    }
    const uint64_t thrown = mc.invocationException;
    ASSERT_NE(thrown, 0u) << label;
    const std::string name = ExceptionObjects::className(thrown);
    got += std::string(label) + " " + name;
    if (name == "java.lang.ExceptionInInitializerError") {
      // getCause answers the error's `exception`.
      const uint64_t cause = *LibraryObjects::field<uint64_t>(
          thrown,
          LibraryObjects::instanceFieldOffsetOf(thrown, "exception", "Ljava/lang/Throwable;"));
      ASSERT_NE(cause, 0u) << "the initializer's exception is kept";
      got +=
          " cause " + ExceptionObjects::className(cause) + ": " + ExceptionObjects::message(cause);
    } else {
      // Java 8's NoClassDefFoundError has no cause; newer releases chain
      // the first failure.
      const uint64_t cause =
          qkrn::memory::heapword::fieldU64(thrown, qkrn::excepts::ExceptionClasses::CAUSE_OFFSET);
      EXPECT_TRUE(cause == 0 || cause == thrown) << label;
    }
    got += "\n";
  }
  EXPECT_EQ(got, oracle("p.BadInitOracle"));
}

// The class description gives each method's stack-passed arguments in
// 8-byte slots: a meta-call sized by it fills exactly the slots the
// compiled method reads (a wrong size is a fatal unused-slots error or
// misplaced arguments), and a method whose arguments all fit in registers
// has none.
TEST_F(ExceptionsRun, StackArgumentSizesOfTheDescriptionFitTheCompiledCalls) {
  ClassOrInterfTypeDesc* td = compileClass("p.ManyArgs");
  ASSERT_NE(td, nullptr);
  const struct {
    const char* name;
    const char* descriptor;
    uint32_t bytes;  // 8 per argument beyond 4 integer and 4 floating ones
  } sizes[] = {
      {"ints", "(IJIJIJI)J", 24}, {"mixed", "(DIDIDIDIDID)D", 24}, {"fourInts", "(IIII)I", 0}};
  for (const auto& s : sizes) {
    const int32_t i = method(td, s.name, s.descriptor);
    ASSERT_GE(i, 0);
    EXPECT_EQ(Members::stackParamSize(td, static_cast<uint32_t>(i)), s.bytes) << s.name;
  }

  std::string got = line(td, "ints", "(IJIJIJI)J",
                         {I(1), J(int64_t{1} << 33), I(-3), J(40), I(5), J(-6), I(7)}, true);
  MetaCall mc;
  EXPECT_EQ(invoke(td, "mixed", "(DIDIDIDIDID)D",
                   {D(0.5), I(1), D(1.5), I(2), D(2.5), I(3), D(3.5), I(4), D(4.5), I(5), D(5.5)},
                   mc, MetaCall::DOUBLE),
            MetaCall::OK)
      << describe(mc);
  got += "mixed " + std::to_string(static_cast<int64_t>(mc.returnValue)) + "\n";
  got += line(td, "fourInts", "(IIII)I", {I(1), I(2), I(3), I(4)});
  EXPECT_EQ(got, oracle("p.ManyArgsOracle"));
}

}  // namespace
