// The driver over a stand-in compiler library (dlopen'ed like libqjit):
// the library path, the missing-library, missing-factory and null-instance
// texts, a retry after a failed load, each outcome of a compilation as the
// exception the caller receives, a program the library emits placed and
// run, and the statistics' lines and progress file read back from the file
// system.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/bincomps/ComponentDescriptor.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/JitDriver.h"
#include "runtime/jit/JitSettings.h"
#include "runtime/jit/mem/CompilerOutputHandlerImpl.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/os/VirtualMemory.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/jit/JitTestThread.h"

namespace {

using qkrn::excepts::StandardExceptions;
using qkrn::jit::JitDriver;
using qkrn::jit::JitSettings;
using qkrn::jit::JitStatistics;
using qkrn::jit::mem::CompilerOutputHandlerImpl;
using qkrn::jit::mem::JitMemoryPoolImpl;
using qvm::testing::JitPools;
using qvm::testing::JitTestThread;

// No query is answered: the stand-in compiler asks none.
class NoQueries final : public qkrn::common::jit::TypeInfoProvider {
 public:
  using CT = qkrn::common::jit::CompiledType;
  using CR = qkrn::common::jit::ClassRef;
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
  uint64_t getName(CR) override { return fail(); }
  bool isCompiled(CR) override { return fail() != 0; }
  bool needVerify(CR) override { return fail() != 0; }
  bool isTrustedClass(CR) override { return fail() != 0; }
  bool ignoreClassFileVersion() override { return fail() != 0; }

 private:
  static int32_t fail() {
    ADD_FAILURE() << "the stand-in compiler asked a query";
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

Outcome compileOnce(JitTestThread& t, JitPools& pools, const char* mode) {
  setenv("QVM_FAKE_JIT_MODE", mode, 1);
  NoQueries queries;
  qkrn::bincomps::ComponentDescriptor* cd =
      JitDriver::runCompiler(t.record.bytes, 0, "p.Example", 0, 0, queries, pools.handler);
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
  EXPECT_EQ(JitDriver::newCompiler(t.record.bytes), nullptr);
  EXPECT_FALSE(JitDriver::isLoaded());
  EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.InternalError");
  const std::string message = StandardExceptions::lastMessage;
  EXPECT_EQ(message.rfind("Unable to load JIT compiler library \"" + missing + "\": ", 0), 0u)
      << message;
  EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
  t.record.clearPending();

  JitDriver::setLibraryPathForTesting(QVM_NO_FACTORY_LIBRARY);
  EXPECT_EQ(JitDriver::newCompiler(t.record.bytes), nullptr);
  EXPECT_TRUE(JitDriver::isLoaded());
  EXPECT_STREQ(StandardExceptions::lastMessage,
               "Unable to find JIT compiler class "
               "com.corvantis.t2n.compiler.JIT_RT_intfModule$Compiler");
  t.record.clearPending();

  // The real library at the same moment: loaded on the retry.
  JitDriver::setLibraryPathForTesting(QVM_FAKE_JIT_LIBRARY);
  setenv("QVM_FAKE_JIT_MODE", "null", 1);
  EXPECT_EQ(JitDriver::newCompiler(t.record.bytes), nullptr);
  EXPECT_STREQ(StandardExceptions::lastMessage, "Unable to create instance of JIT compiler");
  t.record.clearPending();
  unsetenv("QVM_FAKE_JIT_MODE");
  qkrn::common::jit::JITCompiler* compiler = JitDriver::newCompiler(t.record.bytes);
  ASSERT_NE(compiler, nullptr);
  EXPECT_EQ(t.record.pending(), 0u);
  delete compiler;
}

TEST(JitDriver, EachOutcomeReachesTheCallerAsItsException) {
  JitTestThread t;
  JitPools pools;
  JitDriver::setLibraryPathForTesting(QVM_FAKE_JIT_LIBRARY);
  const struct {
    const char* mode;
    bool placed;
    const char* className;
    const char* message;
    const char* cause;
  } cases[] = {
      {"emit", true, "", "", ""},
      {"entry-error", false, "java.lang.InternalError", "JIT compiler failed to compile p.Example",
       "java.lang.InternalError: cannot compile"},
      {"bad-output", false, "java.lang.InternalError", "JIT compiler failed to compile p.Example",
       "java.lang.InternalError: JIT output: appendSegment: unknown segment 5"},
      {"oom", false, "java.lang.OutOfMemoryError",
       "Not enough memory for JIT compilation: increase vex.jit.memory.reserve value", ""},
      {"null", false, "java.lang.InternalError", "Unable to create instance of JIT compiler", ""},
  };
  for (const auto& c : cases) {
    const Outcome o = compileOnce(t, pools, c.mode);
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

// A program emitted by the stand-in library through its side of the
// interface is placed by the driver's finish: the code runs (the near call
// and the rip-relative operand give 102), and each data word holds what its
// fixup kind makes of its symbol, read in the layout compiled components use.
TEST(JitDriver, AProgramEmittedThroughTheLibraryIsPlacedAndRuns) {
  JitTestThread t;
  JitPools pools;
  JitDriver::setLibraryPathForTesting(QVM_FAKE_JIT_LIBRARY);
  const Outcome o = compileOnce(t, pools, "program");
  ASSERT_TRUE(o.placed) << o.className << ": " << o.message << " (" << o.cause << ")";
  CompilerOutputHandlerImpl& h = pools.handler;
  const qkrn::bincomps::ComponentDescriptor* cd = h.descriptor();
  ASSERT_NE(cd, nullptr);
  const uint64_t mainAt = h.segments().get(0).base;
  const uint64_t nearAt = h.segments().get(1).base;
  const uint64_t dataAt = h.segments().get(2).base;
  const uint64_t typeAt = h.segments().get(3).base;
  EXPECT_EQ(mainAt % 16, 0u);
  EXPECT_EQ(h.segments().get(4).base % 32, 0u);
  EXPECT_EQ(reinterpret_cast<int (*)()>(mainAt)(), 102);
  EXPECT_EQ(readAt<uint64_t>(dataAt + 8), nearAt);
  EXPECT_EQ(readAt<uint32_t>(dataAt + 16), dataAt + 4 - cd->baseAddress);
  EXPECT_EQ(readAt<uint32_t>(dataAt + 20), 5u << 24) << "hello: offset 0, length 5";
  EXPECT_EQ(readAt<uint32_t>(dataAt + 28), 0x80000000u) << "the first long byte string";
  EXPECT_EQ(readAt<uint64_t>(dataAt + 32), reinterpret_cast<uint64_t>(cd));
  const char* chars = reinterpret_cast<const char*>(cd->byteStringChars);
  EXPECT_EQ(std::string(chars, 5 + 200), "hello" + std::string(200, 'z'));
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
