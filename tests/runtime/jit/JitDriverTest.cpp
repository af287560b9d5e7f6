// The driver over a stand-in compiler library (dlopen'ed like libqjit):
// the library path, the missing-library, missing-factory and null-instance
// texts, a retry after a failed load, each outcome of a compilation as the
// exception the caller receives (the compiler's failures, faulty output,
// refused runtime symbols, exceptions of the type queries, the kernel's own
// finish), a program the library emits placed and run (far calls through
// stubs that objdump reads back, string literals registered as collector
// roots), and the statistics' lines and progress file read back from the
// file system.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/JitDriver.h"
#include "runtime/jit/JitSettings.h"
#include "runtime/jit/RTSProc.h"
#include "runtime/jit/RTSymbolResolver.h"
#include "runtime/jit/mem/CompilerOutputHandlerImpl.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/jit/JitTestThread.h"
#include "tests/runtime/jit/PlacedListing.h"

namespace {

using qkrn::jit::testing::placedListing;

using qkrn::RTSProc;
using qkrn::excepts::StandardExceptions;
using qkrn::jit::JitDriver;
using qkrn::jit::JitSettings;
using qkrn::jit::JitStatistics;
using qkrn::jit::mem::CompilerOutputHandlerImpl;
using qkrn::jit::mem::JitMemoryPoolImpl;
using qvm::testing::JitPools;
using qvm::testing::JitTestThread;

// The stand-in compiler asks only the class's name: the query raises the
// exception a case names (none: the test fails) and reaches the compiler as
// the kernel's queries do, JavaExceptionPending of the pending exception's
// kind. Every other query is a failure of the test.
class ScriptedQueries final : public qkrn::common::jit::TypeInfoProvider {
 public:
  using CT = qkrn::common::jit::CompiledType;
  using CR = qkrn::common::jit::ClassRef;
  const char* raisedClass = nullptr;
  const char* raisedMessage = nullptr;

  uint64_t getName(CR) override {
    if (raisedClass == nullptr) return fail();
    qkrn::thread::ExecEnv* ee = qkrn::os::ThreadLocalStorage::get();
    StandardExceptions::raiseNamed(ee, raisedClass, raisedMessage);
    throw qkrn::common::jit::JavaExceptionPending(JitDriver::pendingKind(ee));
  }
  CT asCompiled(CR) override { return fail(); }
  int32_t getAccessFlags(CT) override { return fail(); }
  int32_t getArrayDimensions(CT) override { return fail(); }
  CT getArrayElementType(CT) override { return fail(); }
  CR getClassObject(CT) override { return fail(); }
  uint64_t getComponentName(CT) override { return fail(); }
  int32_t getFieldModifiers(CT, int32_t) override { return fail(); }
  uint64_t getFieldName(CT, int32_t) override { return fail(); }
  int32_t getFieldOffset(CT, int32_t) override { return fail(); }
  uint64_t getFieldSig(CT, int32_t) override { return fail(); }
  CT getFieldType(CT, int32_t) override { return fail(); }
  int32_t getFieldsNum(CT) override { return fail(); }
  CT getHostClass(CT) override { return fail(); }
  CT getHostClassOf(CR) override { return fail(); }
  int32_t getInheritanceLevel(CT) override { return fail(); }
  int32_t getInterfacesNum(CT) override { return fail(); }
  int32_t getMethodModifiers(CT, int32_t) override { return fail(); }
  uint64_t getMethodName(CT, int32_t) override { return fail(); }
  uint64_t getMethodParamSig(CT, int32_t, int32_t) override { return fail(); }
  CT getMethodParamType(CT, int32_t, int32_t) override { return fail(); }
  uint64_t getMethodReturnSig(CT, int32_t) override { return fail(); }
  CT getMethodReturnType(CT, int32_t) override { return fail(); }
  uint64_t getMethodSig(CT, int32_t) override { return fail(); }
  int32_t getMethodVirtualNum(CT, int32_t) override { return fail(); }
  int32_t getMethodsNum(CT) override { return fail(); }
  int32_t getModifiers(CT) override { return fail(); }
  int32_t getObjectSize(CT) override { return fail(); }
  CT getSuperInterface(CT, int32_t) override { return fail(); }
  CT getSuperclass(CT) override { return fail(); }
  int32_t getTypeKind(CT) override { return fail(); }
  int32_t getVMTCapacity(CT) override { return fail(); }
  int32_t getVerificationErrorCode(CT) override { return fail(); }
  uint64_t getVerificationErrorMessage(CT) override { return fail(); }
  uint64_t getBytecode(CR) override { return fail(); }
  int32_t getBytecodeChecksum(CR) override { return fail(); }
  int32_t getClassloaderID(CR) override { return fail(); }
  int32_t getID(CR) override { return fail(); }
  CR getImport(CR, std::string_view) override { return fail(); }
  bool isCompiled(CR) override { return fail() != 0; }
  bool needVerify(CR) override { return fail() != 0; }
  bool isTrustedClass(CR) override { return fail() != 0; }
  bool ignoreClassFileVersion() override { return fail() != 0; }

 private:
  static int32_t fail() {
    ADD_FAILURE() << "the stand-in compiler asked an unexpected query";
    return 0;
  }
};

struct Outcome {
  bool placed;
  std::string className;
  std::string message;
  // The failure's cause: "<class>: <message>", or "" for none.
  std::string cause;
};

Outcome compileOnce(JitTestThread& t, JitPools& pools, const char* mode,
                    qkrn::common::jit::ClassRef cls = 0, const char* raisedClass = nullptr,
                    const char* raisedMessage = nullptr) {
  setenv("QVM_FAKE_JIT_MODE", mode, 1);
  ScriptedQueries queries;
  queries.raisedClass = raisedClass;
  queries.raisedMessage = raisedMessage;
  qkrn::bincomps::ComponentDescriptor* cd =
      JitDriver::runCompiler(t.record.ee(), cls, "p.Example", 0, 0, queries, pools.handler);
  Outcome o{cd != nullptr, "", "", ""};
  if (const uint64_t failure = t.record.pending(); failure != 0) {
    o.className = StandardExceptions::lastClassName ? StandardExceptions::lastClassName : "";
    o.message = StandardExceptions::lastMessage ? StandardExceptions::lastMessage : "";
    const uint64_t cause =
        qkrn::memory::heapword::fieldU64(failure, qkrn::excepts::ExceptionClasses::CAUSE_OFFSET);
    if (cause != 0) {
      o.cause = qvm::testing::ExceptionObjects::className(cause) + ": " +
                qvm::testing::ExceptionObjects::message(cause);
    }
    t.record.clearPending();
  }
  unsetenv("QVM_FAKE_JIT_MODE");
  return o;
}

TEST(JitDriver, LibraryPathIsBuiltFromJavaHomeAndVersions) {
  JitDriver::setLibraryPathForTesting(nullptr);
  const std::string path = JitDriver::libraryPath();
  EXPECT_NE(path.find("/vexrt/libqjit"), std::string::npos) << path;
  EXPECT_EQ(path.substr(path.size() - 3), ".so");
}

TEST(JitDriver, LoadingFailuresNameTheirCauseAndALaterRequestRetries) {
  JitTestThread t;
  const std::string missing = testing::TempDir() + "qvm-no-such-libqjit.so";
  JitDriver::setLibraryPathForTesting(missing.c_str());
  EXPECT_EQ(JitDriver::newCompiler(t.record.ee()), nullptr);
  EXPECT_FALSE(JitDriver::isLoaded());
  EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.InternalError");
  const std::string message = StandardExceptions::lastMessage;
  EXPECT_EQ(message.rfind("Unable to load JIT compiler library \"" + missing + "\": ", 0), 0u)
      << message;
  EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  t.record.clearPending();

  JitDriver::setLibraryPathForTesting(QVM_NO_FACTORY_LIBRARY);
  EXPECT_EQ(JitDriver::newCompiler(t.record.ee()), nullptr);
  EXPECT_TRUE(JitDriver::isLoaded());
  EXPECT_STREQ(StandardExceptions::lastMessage,
               "Unable to find JIT compiler class "
               "com.corvantis.t2n.compiler.JIT_RT_intfModule$Compiler");
  t.record.clearPending();

  // The real library at the same moment: loaded on the retry.
  JitDriver::setLibraryPathForTesting(QVM_FAKE_JIT_LIBRARY);
  setenv("QVM_FAKE_JIT_MODE", "null", 1);
  EXPECT_EQ(JitDriver::newCompiler(t.record.ee()), nullptr);
  EXPECT_STREQ(StandardExceptions::lastMessage, "Unable to create instance of JIT compiler");
  t.record.clearPending();
  unsetenv("QVM_FAKE_JIT_MODE");
  qkrn::common::jit::JITCompiler* compiler = JitDriver::newCompiler(t.record.ee());
  ASSERT_NE(compiler, nullptr);
  EXPECT_EQ(t.record.pending(), 0u);
  delete compiler;
}

TEST(JitDriver, EachOutcomeReachesTheCallerAsItsException) {
  JitTestThread t;
  JitPools pools;
  JitDriver::setLibraryPathForTesting(QVM_FAKE_JIT_LIBRARY);
  constexpr const char* kFailed = "JIT compiler failed to compile p.Example";
  const struct {
    const char* mode;
    // The exception the class-name query raises, if the mode asks it.
    const char* raisedClass;
    const char* raisedMessage;
    bool placed;
    const char* className;
    const char* message;
    const char* cause;
  } cases[] = {
      {"emit", nullptr, nullptr, true, "", "", ""},
      // The compiler's own failure: an InternalError of its text as the cause.
      {"entry-error", nullptr, nullptr, false, "java.lang.InternalError", kFailed,
       "java.lang.InternalError: cannot compile"},
      // Any other C++ exception: the failure without a cause.
      {"foreign-error", nullptr, nullptr, false, "java.lang.InternalError", kFailed, ""},
      // Faulty output and refused symbols: the handler's error as the cause.
      {"bad-output", nullptr, nullptr, false, "java.lang.InternalError", kFailed,
       "java.lang.InternalError: JIT output: appendSegment: unknown segment 5"},
      {"bad-rt-symbol", nullptr, nullptr, false, "java.lang.InternalError", kFailed,
       "java.lang.InternalError: Invalid RT symbol: VR_RTStat"},
      // Out of memory in the pools passes unchanged.
      {"oom", nullptr, nullptr, false, "java.lang.OutOfMemoryError",
       "Not enough memory for JIT compilation: increase vex.jit.memory.reserve value", ""},
      // A query's exception: out of memory and thread death pass unchanged,
      // any other becomes the cause, also when the compiler then gives up
      // with its own failure.
      {"query", "java.lang.OutOfMemoryError", "no memory for the name", false,
       "java.lang.OutOfMemoryError", "no memory for the name", ""},
      {"query", "java.lang.ThreadDeath", nullptr, false, "java.lang.ThreadDeath", "", ""},
      {"query", "java.lang.IllegalArgumentException", "no such name", false,
       "java.lang.InternalError", kFailed, "java.lang.IllegalArgumentException: no such name"},
      {"query-then-error", "java.lang.IllegalArgumentException", "no such name", false,
       "java.lang.InternalError", kFailed, "java.lang.IllegalArgumentException: no such name"},
      // An exception of the kernel's finish reaches the caller unwrapped.
      {"unplaced-label", nullptr, nullptr, false, "java.lang.InternalError",
       "JIT output: finish: symbol 2 of the compilation was never defined", ""},
      {"null", nullptr, nullptr, false, "java.lang.InternalError",
       "Unable to create instance of JIT compiler", ""},
  };
  for (const auto& c : cases) {
    const Outcome o = compileOnce(t, pools, c.mode, 0, c.raisedClass, c.raisedMessage);
    EXPECT_EQ(o.placed, c.placed) << c.mode;
    EXPECT_EQ(o.className, c.className) << c.mode;
    EXPECT_EQ(o.message, c.message) << c.mode;
    EXPECT_EQ(o.cause, c.cause) << c.mode;
    if (o.placed) {
      // The output ran through finish: the data word holds the code's address
      // and the code runs.
      const auto& seg = pools.handler.segments().get(1);
      const uint64_t entry = *reinterpret_cast<const uint64_t*>(seg.base);
      EXPECT_EQ(reinterpret_cast<int (*)()>(entry)(), 7);
      EXPECT_EQ(pools.handler.descriptor()->loadedByJIT, 1);
      pools.handler.release();
    }
    EXPECT_EQ(pools.handler.descriptor(), nullptr) << c.mode << ": tables released";
  }
  // With vex.jit.stat: the memory a compilation took, and the total at exit.
  JitSettings::stat = true;
  testing::internal::CaptureStdout();
  const uint64_t before = pools.code.used() + pools.data.used();
  const Outcome placed = compileOnce(t, pools, "emit");
  const uint64_t after = pools.code.used() + pools.data.used();
  pools.handler.release();
  JitDriver::printTotals(&pools.handler);
  JitSettings::stat = false;
  EXPECT_TRUE(placed.placed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[JIT compiler] used mem delta: " + std::to_string(after - before) +
                " bytes\n[JIT compiler] total used mem: " + std::to_string(after) + " bytes\n");
  // A C++ allocation failure is an OutOfMemoryError.
  const Outcome o = compileOnce(t, pools, "bad-alloc");
  EXPECT_FALSE(o.placed);
  EXPECT_EQ(o.className, "java.lang.OutOfMemoryError");
  // Component names count from the first call on.
  const std::string a = JitDriver::nextComponentName();
  const std::string b = JitDriver::nextComponentName();
  EXPECT_EQ(a.rfind("$jittomem", 0), 0u);
  EXPECT_EQ(std::stoi(b.substr(9)), std::stoi(a.substr(9)) + 1);
  EXPECT_EQ(b.substr(b.size() - 3), ".so");
}

template <typename T>
T readAt(uint64_t address) {
  T v;
  std::memcpy(&v, reinterpret_cast<const void*>(address), sizeof v);
  return v;
}

// The address a rel32 word at `word` leads to (it counts from the word's end).
uint64_t relativeTarget(uint64_t word) {
  return word + 4 + static_cast<uint64_t>(int64_t{readAt<int32_t>(word)});
}

}  // namespace

// The method the far calls of the stand-in's program reach: compiled code
// of a class whose component lies in the test binary, beyond 2 GiB of the
// run-time code memory.
extern "C" __attribute__((noinline)) int qvmJitDriverTestFarMethod() {
  return 40;
}

namespace {

uint32_t beyondReachCodeTable[1];

// A compiled class whose method 0 is qvmJitDriverTestFarMethod, through a
// method-code table as compiled components lay it out (the table in the
// test binary's data, within 4 GiB of its code).
struct ClassBeyondReach {
  qkrn::bincomps::ComponentDescriptor cd{};
  qkrn::typedesc::ClassOrInterfTypeDesc td{};
  ClassBeyondReach() {
    cd.baseAddress = reinterpret_cast<uint64_t>(&qvmJitDriverTestFarMethod) - 16;
    beyondReachCodeTable[0] = 16;
    td.compDesc = reinterpret_cast<uint64_t>(&cd);
    td.methodCodeTable =
        static_cast<uint32_t>(reinterpret_cast<uint64_t>(beyondReachCodeTable) - cd.baseAddress);
  }
};

// A far-jump stub: objdump reads it as an indirect jmp through a rip-relative
// cell; the cell's address, or 0 when the listing is not that.
uint64_t stubCell(uint64_t stub) {
  const std::string listing = placedListing(stub, 6);
  EXPECT_NE(listing.find("jmp    *"), std::string::npos) << listing;
  EXPECT_NE(listing.find("(%rip)"), std::string::npos) << listing;
  const size_t hash = listing.find("# 0x");
  if (hash == std::string::npos) {
    ADD_FAILURE() << listing;
    return 0;
  }
  return std::stoull(listing.substr(hash + 2), nullptr, 16);
}

std::u16string javaText(uint64_t s) {
  return std::u16string(reinterpret_cast<const char16_t*>(qkrn::jobject::JavaString::chars(s)),
                        static_cast<size_t>(qkrn::jobject::JavaString::count(s)));
}

// A program emitted by the stand-in library through its side of the
// interface is placed by the driver's finish: the code runs (the far call
// through a stub, the near call and the rip-relative operand give 142),
// every far call or jump gets a stub of its own whose cell holds the
// target, and each data word holds what its fixup kind makes of its symbol,
// read in the layout compiled components use.
TEST(JitDriver, AProgramEmittedThroughTheLibraryIsPlacedAndRuns) {
  using qkrn::jobject::strings::DirectGlobalReferenceManager;
  using qkrn::jobject::strings::StringPool;
  JitTestThread t;
  ASSERT_TRUE(StringPool::init());
  JitPools pools;
  ClassBeyondReach beyond;
  const uint64_t farMethod = reinterpret_cast<uint64_t>(&qvmJitDriverTestFarMethod);
  const uint64_t kernelRoutine =
      qkrn::compilerinterface::RTSymbolResolver::resolve(t.record.ee(), RTSProc::VR_MonitorEnter);
  ASSERT_NE(kernelRoutine, 0u);
  ASSERT_TRUE(pools.handler.reach().isFar(farMethod)) << "the test binary lies beyond 2 GiB";
  ASSERT_TRUE(pools.handler.reach().isFar(kernelRoutine));
  JitDriver::setLibraryPathForTesting(QVM_FAKE_JIT_LIBRARY);
  const Outcome o =
      compileOnce(t, pools, "program", reinterpret_cast<qkrn::common::jit::ClassRef>(&beyond.td));
  ASSERT_TRUE(o.placed) << o.className << ": " << o.message << " (" << o.cause << ")";
  CompilerOutputHandlerImpl& h = pools.handler;
  const qkrn::bincomps::ComponentDescriptor* cd = h.descriptor();
  ASSERT_NE(cd, nullptr);
  const uint64_t mainAt = h.segments().get(0).base;
  const uint64_t nearAt = h.segments().get(1).base;
  const uint64_t dataAt = h.segments().get(2).base;
  const uint64_t typeAt = h.segments().get(3).base;
  const uint64_t tailAt = h.segments().get(5).base;
  EXPECT_EQ(mainAt % 16, 0u);
  EXPECT_EQ(h.segments().get(4).base % 32, 0u);
  EXPECT_EQ(h.segments().get(4).uninitialized, 1);
  EXPECT_EQ(reinterpret_cast<int (*)()>(mainAt)(), 142);

  // The near call is direct; each far call or jump has its own stub (two
  // to the same method, two to the same kernel routine), in reach of the
  // code, its cell holding the target.
  EXPECT_EQ(relativeTarget(mainAt + 16), nearAt);
  const struct {
    uint64_t word;
    uint64_t target;
  } farBranches[] = {{mainAt + 5, farMethod},
                     {tailAt + 1, farMethod},
                     {tailAt + 6, kernelRoutine},
                     {tailAt + 11, kernelRoutine}};
  std::vector<uint64_t> stubs, cells;
  for (const auto& b : farBranches) {
    const uint64_t stub = relativeTarget(b.word);
    EXPECT_FALSE(h.reach().isFar(stub));
    const uint64_t cell = stubCell(stub);
    ASSERT_NE(cell, 0u);
    EXPECT_EQ(readAt<uint64_t>(cell), b.target);
    EXPECT_EQ(cell % 8, 0u);
    stubs.push_back(stub);
    cells.push_back(cell);
  }
  std::sort(stubs.begin(), stubs.end());
  std::sort(cells.begin(), cells.end());
  EXPECT_EQ(std::unique(stubs.begin(), stubs.end()), stubs.end()) << "one stub per fixup";
  EXPECT_EQ(std::unique(cells.begin(), cells.end()), cells.end()) << "one cell per stub";

  EXPECT_EQ(readAt<uint64_t>(dataAt + 8), nearAt);
  EXPECT_EQ(readAt<uint32_t>(dataAt + 16), dataAt + 4 - cd->baseAddress);
  EXPECT_EQ(readAt<uint32_t>(dataAt + 20), 5u << 24) << "hello: offset 0, length 5";
  EXPECT_EQ(readAt<uint32_t>(dataAt + 28), 0x80000000u) << "the first long byte string";
  EXPECT_EQ(readAt<uint64_t>(dataAt + 32), reinterpret_cast<uint64_t>(cd));
  EXPECT_EQ(readAt<uint64_t>(dataAt + 64), kernelRoutine);
  const char* chars = reinterpret_cast<const char*>(cd->byteStringChars);
  EXPECT_EQ(std::string(chars, 5 + 200), "hello" + std::string(200, 'z'));

  // The string literals: one interned object per text, the one any other
  // interning of the text answers, each word a root of the collector.
  auto* words = reinterpret_cast<uint64_t*>(dataAt + 40);
  EXPECT_EQ(javaText(words[0]), u"hello");
  EXPECT_EQ(words[1], words[0]);
  EXPECT_EQ(javaText(words[2]), u"w\u00f6rld");
  EXPECT_EQ(StringPool::intern(t.record.ee(),
                               qkrn::jobject::JavaString::newStringUTF(t.record.ee(), "hello")),
            words[0]);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(DirectGlobalReferenceManager::isRegistered(&words[i])) << i;

  // The local types table: slot 0, the generated descriptor, the absent one.
  auto* slots = reinterpret_cast<const uint64_t*>(cd->typesTable);
  const auto* header = qkrn::typedesc::TypesTable::header(const_cast<uint64_t*>(slots));
  EXPECT_EQ(header->totalTDs, 3u);
  EXPECT_EQ(header->exportedNum, 1u);
  EXPECT_EQ(header->absentNum, 1u);
  EXPECT_EQ(slots[header->exportedBase], typeAt);
  EXPECT_EQ(slots[header->absentBase], qkrn::typedesc::TypesTable::ABSENT_MARK);
  EXPECT_EQ(readAt<uint64_t>(header->absentTypesTable),
            typeAt + sizeof(qkrn::typedesc::ElemTypeDesc));
  EXPECT_EQ(readAt<uint16_t>(dataAt + 24), header->exportedBase);
  EXPECT_EQ(readAt<uint16_t>(dataAt + 26), header->absentBase);
  pools.handler.release();
  StringPool::resetForTests();
}

TEST(JitStatistics, TheProgressFileHoldsTheRunningClassCount) {
  const std::string path = testing::TempDir() + "qvm-jit-progress";
  JitSettings::progressFile = path.c_str();
  JitStatistics::resetForTesting();
  JitStatistics::init();
  EXPECT_TRUE(JitStatistics::logging());
  auto readCount = [&] {
    int32_t count = -1;
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::read(fd, &count, sizeof count), static_cast<ssize_t>(sizeof count));
    close(fd);
    return count;
  };
  testing::internal::CaptureStdout();
  JitStatistics::logCompile("p.A");
  JitStatistics::logFinished(3);
  EXPECT_EQ(readCount(), 3);
  JitStatistics::logCompile("p.B");
  JitStatistics::logFinished(0);
  JitStatistics::logCompile("p.C");
  JitStatistics::logFinished(2);
  EXPECT_EQ(readCount(), 5);
  JitStatistics::printTotals();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing logged without loud";
  EXPECT_EQ(JitStatistics::totalClasses(), 5);
  JitSettings::progressFile = nullptr;
  unlink(path.c_str());

  JitSettings::loud = true;
  JitStatistics::resetForTesting();
  JitStatistics::init();
  testing::internal::CaptureStdout();
  JitStatistics::logCompile("p.Loud");
  JitStatistics::logFinished(2);
  JitStatistics::printTotals();
  const std::string out = testing::internal::GetCapturedStdout();
  JitSettings::loud = false;
  EXPECT_NE(out.find("[JIT compiler] compile p.Loud\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[JIT compiler] compilation finished in "), std::string::npos) << out;
  EXPECT_NE(out.find("ms, classes: 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("JITCompiler: total compilation time: "), std::string::npos) << out;
  JitStatistics::resetForTesting();
}

}  // namespace
