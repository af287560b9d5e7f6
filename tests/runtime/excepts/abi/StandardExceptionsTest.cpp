// The standard exceptions: every code's class against java 17's own view of
// it (superclasses, constructors, abstractness), creation with and without a
// message, the fatal cases in child processes, raising from runtime code, and
// every throw entry called through the kernel's entry table from a compiled
// method, whose landing pad receives the exception of the entry's class and
// message with every register the entry keeps; the local-type adapters
// reaching the class road's linking and initialisation, and walks from
// inside an allocation entry's slow path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/bincomps/ThisComponent.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/QString.h"
#include "runtime/common/KernelClassDesc.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/ExceptionHandling.h"
#include "runtime/excepts/ExceptionSettings.h"
#include "runtime/excepts/FormattedExceptions.h"
#include "runtime/excepts/FrameWalk.h"
#include "runtime/excepts/LocalTypeAdapters.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/ThrowEntries.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/jalloc/AllocationEntryBodies.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/typechecks/TypeCheckEntries.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/excepts/abi/CompiledClassBuilder.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/excepts/testing/ExceptionStandIns.h"
#include "tests/testing/ChildProcess.h"

extern "C" {
extern qkrn::jobject::CodeSegment abi_segEA;
void abi_EA() noexcept;
extern const char abi_EA_ret[], abi_EA_pad[], abi_EA_end[];
extern qkrn::jobject::CodeSegment abi_segEB;
void abi_EB() noexcept;
extern const char abi_EB_ret[], abi_EB_pad[], abi_EB_end[];
extern uint64_t abi_args[3];
void abi_initInt() noexcept;
extern uint64_t abi_canaries[16 + 32];
extern uint64_t abi_dump[16 + 32 + 2];
extern uint64_t abi_result;
}

namespace {

using qkrn::excepts::ExceptionClasses;
using qkrn::excepts::ExceptionCode;
using qkrn::excepts::ExceptionSettings;
using qkrn::excepts::FormattedExceptions;
using qkrn::excepts::PreallocatedExceptions;
using qkrn::excepts::StandardExceptions;
using qkrn::jobject::JavaString;
using qkrn::thread::ExecEnv;
using qvm::testing::ExceptionObjects;

ExceptionCode code(int32_t n) {
  return static_cast<ExceptionCode>(n);
}

// The dotted names from a class up to java.lang.Object, the class excluded.
std::vector<std::string> superclasses(const qkrn::typedesc::ClassTypeDesc* td) {
  std::vector<std::string> out;
  for (uint32_t level = td->level; level-- > 0;) {
    if (level == 0) {
      out.push_back("java.lang.Object");
    } else {
      out.push_back(td->ancestorAt(level, nullptr)->nameText());
    }
  }
  return out;
}

// The compiled callers' segments in the index and the register canaries,
// once per process.
void registerCallers() {
  static bool done = false;
  if (done) return;
  done = true;
  qvm::testing::describeFixture(&abi_segEA, reinterpret_cast<const void*>(abi_EA), abi_EA_end,
                                abi_EA_pad);
  qkrn::excepts::CodeSegmentIndex::insert(&abi_segEA);
  qvm::testing::describeFixture(&abi_segEB, reinterpret_cast<const void*>(abi_EB), abi_EB_end,
                                abi_EB_pad);
  qkrn::excepts::CodeSegmentIndex::insert(&abi_segEB);
  for (int i = 0; i < 48; ++i) abi_canaries[i] = 0x7a7a000000000000ull + 0x1111 * i;
}

class StandardExceptionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ExceptionObjects::get();
    registerCallers();
  }
  void SetUp() override {
    std::memset(record, 0, sizeof record);
    self = reinterpret_cast<ExecEnv*>(record);
    qkrn::memory::jalloc::ThreadLocalMMData::of(self)->init();
    self->rtCallList = {-3, 0, 0};
  }
  void TearDown() override {
    ExceptionSettings::stackTraceOption = true;
    qkrn::memory::MemoryManager::lockHeap();
    qkrn::memory::jalloc::engines::normal::ThreadLocalFreeObjPool::release(
        &qkrn::memory::jalloc::ThreadLocalMMData::of(self)->pool);
    qkrn::memory::MemoryManager::unlockHeap();
  }
  uint64_t string(const char* text) { return JavaString::newStringUTF(self, text); }

  alignas(16) unsigned char record[0x800];
  ExecEnv* self;
};

// Each code's class has Java's superclasses and constructors; the abstract
// VirtualMachineError is the one class never created. An instance made
// without a message has none, except SyncFailedException (no no-argument
// constructor), whose message is empty; made with one, it carries it, and an
// empty message is no message.
TEST_F(StandardExceptionsTest, EveryCodeIsItsJavaClassWithJavasConstructors) {
  std::string command = std::string(QVM_JAVA) + " " + EXCEPTION_CLASSES_PROBE;
  for (int32_t n = 0; n < qkrn::excepts::kExceptionCodeCount; ++n) {
    const ExceptionClasses::Class* c = ExceptionClasses::lookup(n);
    ASSERT_NE(c, nullptr) << n;
    command += std::string(" ") + c->name;
  }
  std::string output;
  FILE* java = popen(command.c_str(), "r");
  ASSERT_NE(java, nullptr);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, java)) > 0;) output.append(buffer, n);
  ASSERT_EQ(pclose(java), 0) << output;
  std::istringstream lines(output);
  for (int32_t n = 0; n < qkrn::excepts::kExceptionCodeCount; ++n) {
    const ExceptionClasses::Class* c = ExceptionClasses::lookup(n);
    SCOPED_TRACE(c->name);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream words(line);
    std::string name, kind, noArgs, withString;
    words >> name >> kind >> noArgs >> withString;
    EXPECT_EQ(name, c->name);
    EXPECT_EQ(kind == "abstract", n == 21);
    EXPECT_EQ(noArgs == "noargs", c->noArgs != nullptr);
    EXPECT_EQ(withString == "string", c->withString != nullptr);
    std::vector<std::string> javaSupers;
    for (std::string s; words >> s;) javaSupers.push_back(s);
    EXPECT_EQ(superclasses(c->td), javaSupers);
    EXPECT_EQ(ExceptionClasses::codeOf(c->name), n);
    if (n == 21) continue;

    const uint64_t plain = StandardExceptions::create(self, code(n));
    ASSERT_NE(plain, 0u);
    EXPECT_EQ(self->exceptionObj, 0u);
    EXPECT_EQ(ExceptionObjects::className(plain), c->name);
    EXPECT_TRUE(ExceptionClasses::isThrowable(plain));
    EXPECT_EQ(ExceptionObjects::message(plain), c->noArgs != nullptr ? "<null>" : "");
    const uint64_t empty = StandardExceptions::createWithMessage(self, code(n), string(""));
    EXPECT_EQ(ExceptionObjects::className(empty), c->name);
    EXPECT_EQ(ExceptionObjects::message(empty), ExceptionObjects::message(plain));
    EXPECT_EQ(
        ExceptionObjects::message(StandardExceptions::newStandardException(self, code(n), nullptr)),
        ExceptionObjects::message(plain));
    if (c->withString == nullptr) continue;
    const uint64_t named = StandardExceptions::newStandardException(self, code(n), "why not");
    EXPECT_EQ(ExceptionObjects::className(named), c->name);
    EXPECT_EQ(ExceptionObjects::message(named), "why not");
  }
  EXPECT_EQ(ExceptionClasses::lookup(50), nullptr);
  EXPECT_EQ(ExceptionClasses::lookup(-1), nullptr);
  EXPECT_EQ(ExceptionClasses::codeOf("java.io.FileNotFoundException"), -1);
}

TEST_F(StandardExceptionsTest, CreatingTheImpossibleIsFatal) {
  struct Case {
    const char* what;
    int32_t code;
    bool withMessage;
    const char* text;
  };
  const Case cases[] = {
      {"abstract", 21, false, "Unable to create VirtualMachineError instance: it is abstract"},
      {"abstract, with a message", 21, true,
       "Unable to create VirtualMachineError instance: it is abstract"},
      {"code 50", 50, false, "Unknown exception code 50"},
      {"code 1000, with a message", 1000, true, "Unknown exception code 1000"},
      {"negative", -1, false, "Unknown exception code -1"},
      {"ThreadDeath with a message", 43, true,
       "Unable to create ThreadDeath instance with message: no appropriate constructor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = qvm::testing::runInChild([&] {
      if (c.withMessage) {
        StandardExceptions::newStandardException(self, code(c.code), "m");
      } else {
        StandardExceptions::create(self, code(c.code));
      }
    });
    EXPECT_EQ(result.exitCode(), 9);
    EXPECT_NE(result.err.find("runtime error at runtime/excepts/StandardExceptions:"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(std::string("\n") + c.text + "\n"), std::string::npos) << result.err;
  }
}

// Before start-up binds the exceptions' classes (the core-class bootstrap,
// before Throwable) a raise is told by the by-name placeholder with its
// class and message, by every raise operation, and an earlier pending
// exception still stays; a direct creation is fatal, naming the class and
// the asker.
TEST_F(StandardExceptionsTest, BeforeTheClassesAreBoundRaisesAreThePlaceholderAndCreationIsFatal) {
  auto raises = qvm::testing::runInChild([&] {
    ExceptionClasses::unbindLibraryClasses();
    const uint64_t placeholder = StandardExceptions::placeholder();
    StandardExceptions::throwCode(self, ExceptionCode::InternalError, "no class yet");
    if (self->exceptionObj != placeholder) std::_Exit(1);
    if (std::strcmp(StandardExceptions::lastClassName, "java.lang.InternalError") != 0 ||
        std::strcmp(StandardExceptions::lastMessage, "no class yet") != 0) {
      std::_Exit(2);
    }
    self->exceptionObj = 0;
    StandardExceptions::raiseNamed(self, "java.lang.NoClassDefFoundError", "a/B");
    if (self->exceptionObj != placeholder ||
        std::strcmp(StandardExceptions::lastClassName, "java.lang.NoClassDefFoundError") != 0) {
      std::_Exit(3);
    }
    self->exceptionObj = 0;
    StandardExceptions::throwWithCause(self, ExceptionCode::ExceptionInInitializerError,
                                       placeholder);
    if (self->exceptionObj != placeholder) std::_Exit(4);
    self->exceptionObj = 0;
    StandardExceptions::raiseFromRuntime(self, ExceptionCode::InterruptedException);
    if (self->exceptionObj != placeholder) std::_Exit(5);
    self->exceptionObj = 0x1234;
    StandardExceptions::raiseFromRuntime(self, ExceptionCode::InterruptedException);
    if (self->exceptionObj != 0x1234) std::_Exit(6);
    self->exceptionObj = 0;
    if (StandardExceptions::canCreate(self, ExceptionCode::InternalError)) std::_Exit(7);
    std::_Exit(0);
  });
  EXPECT_EQ(raises.exitCode(), 0) << raises.err;

  struct Case {
    const char* what;
    void (*ask)(qkrn::thread::ExecEnv* ee);
    const char* text;
  };
  const Case cases[] = {
      {"create",
       [](qkrn::thread::ExecEnv* ee) {
         StandardExceptions::create(ee, ExceptionCode::ArithmeticException);
       },
       "An exception java.lang.ArithmeticException was asked for by "},
      {"with a message String",
       [](qkrn::thread::ExecEnv* ee) {
         StandardExceptions::createWithMessage(ee, ExceptionCode::IOException,
                                               JavaString::newStringUTF(ee, "m"));
       },
       "An exception java.io.IOException was asked for by "},
      {"with a text",
       [](qkrn::thread::ExecEnv* ee) {
         StandardExceptions::newStandardException(ee, ExceptionCode::NumberFormatException, "x");
       },
       "An exception java.lang.NumberFormatException was asked for by "},
      {"the virtual machine's",
       [](qkrn::thread::ExecEnv* ee) {
         StandardExceptions::vmException(ee, ExceptionCode::NullPointerException);
       },
       "An exception java.lang.NullPointerException was asked for by "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = qvm::testing::runInChild([&] {
      ExceptionClasses::unbindLibraryClasses();
      c.ask(self);
      std::_Exit(0);
    });
    EXPECT_EQ(result.exitCode(), 9);
    const size_t at = result.err.find(c.text);
    ASSERT_NE(at, std::string::npos) << result.err;
    // The asker is this test's lambda, at its place in this file.
    const std::string rest = result.err.substr(at, result.err.find('\n', at) - at);
    EXPECT_NE(rest.find("StandardExceptionsTest.cpp:"), std::string::npos) << rest;
    EXPECT_NE(rest.find(" before its class is bound"), std::string::npos) << rest;
  }
}

// Runtime code without a Java frame raises through raiseFromRuntime: the new
// exception becomes pending unless one already is, which then stays.
TEST_F(StandardExceptionsTest, RaiseFromRuntimeKeepsAnEarlierPendingException) {
  StandardExceptions::raiseFromRuntime(self, ExceptionCode::InterruptedException);
  const uint64_t first = self->exceptionObj;
  EXPECT_EQ(ExceptionObjects::className(first), "java.lang.InterruptedException");
  StandardExceptions::raiseFromRuntime(self, ExceptionCode::InternalError);
  EXPECT_EQ(self->exceptionObj, first);
  self->exceptionObj = 0;
  StandardExceptions::throwCode(self, ExceptionCode::ClassNotFoundException, "a.B");
  EXPECT_EQ(ExceptionObjects::className(self->exceptionObj), "java.lang.ClassNotFoundException");
  EXPECT_EQ(ExceptionObjects::message(self->exceptionObj), "a.B");
}

// Runtime code that names its exception by class, with or without a
// formatted message, raises a real object when the class has a code: the
// string, file, allocation and type-check paths among them. A class without
// a code (java.io.FileNotFoundException) is still the by-name placeholder.
TEST_F(StandardExceptionsTest, RaisesByNameMakeRealObjectsForClassesWithACode) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    const char* className;
    const char* message;
  };
  const Case cases[] = {
      {"by name",
       [&] { StandardExceptions::raiseNamed(self, "java.lang.RuntimeException", "boom"); },
       "java.lang.RuntimeException", "boom"},
      {"by name, no message",
       [&] { StandardExceptions::raiseNamed(self, "java.util.zip.DataFormatException", nullptr); },
       "java.util.zip.DataFormatException", "<null>"},
      {"formatted",
       [&] {
         FormattedExceptions::raise(self, "java.util.zip.ZipException", "bad %s #%d", "entry", 7);
       },
       "java.util.zip.ZipException", "bad entry #7"},
      {"string index", [&] { FormattedExceptions::stringIndexOutOfBounds(self, -3); },
       "java.lang.StringIndexOutOfBoundsException", "String index out of range: -3"},
      {"string index, no index", [&] { FormattedExceptions::stringIndexOutOfBounds(self); },
       "java.lang.StringIndexOutOfBoundsException", "<null>"},
      {"virtual file",
       [&] { qkrn::filesys::vfs::VFSHelpers::throwIOException(self, "Seeking out of the file"); },
       "java.io.IOException", "Seeking out of the file"},
      {"null into the intern table",
       [&] { EXPECT_EQ(qkrn::common::QStringInternTable::putString(self, 0, 0), 0u); },
       "java.lang.NullPointerException", "<null>"},
      {"multi-array without dimensions",
       [&] { EXPECT_EQ(qkrn_alloc_newArrayMD(self, nullptr, 1, 0, nullptr), 0u); },
       "java.lang.IllegalArgumentException", "<null>"},
      {"multi-array of 256 dimensions",
       [&] { EXPECT_EQ(qkrn_alloc_newArrayMD1Spec(self, nullptr, 256, 1), 0u); },
       "java.lang.IllegalArgumentException", "<null>"},
      {"incompatible class", [&] { VR_ThrowIncompatibleClassChangeError0_body(self); },
       "java.lang.IncompatibleClassChangeError", "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    self->exceptionObj = 0;
    c.raise();
    const uint64_t e = self->exceptionObj;
    ASSERT_NE(e, 0u);
    ASSERT_NE(e, StandardExceptions::placeholder());
    EXPECT_EQ(ExceptionObjects::className(e), c.className);
    EXPECT_EQ(ExceptionObjects::message(e), c.message);
    EXPECT_STREQ(StandardExceptions::lastClassName, c.className);
  }
  self->exceptionObj = 0;
  FormattedExceptions::raise(self, "java.io.FileNotFoundException", "%s", "gone");
  EXPECT_EQ(self->exceptionObj, StandardExceptions::placeholder());
  EXPECT_STREQ(StandardExceptions::lastClassName, "java.io.FileNotFoundException");
  EXPECT_STREQ(StandardExceptions::lastMessage, "gone");
  self->exceptionObj = 0;

  // A scratch record (never a thread's, so without a memory-manager area)
  // cannot hold an object: a raise on it only tells failure, through the
  // placeholder, and allocates nothing.
  alignas(16) unsigned char scratch[0x800] = {};
  const uint64_t used = qkrn::memory::MemoryManager::used();
  qkrn::filesys::vfs::VFSHelpers::throwIOException(reinterpret_cast<ExecEnv*>(scratch),
                                                   "Unknown seek mode");
  EXPECT_EQ(StandardExceptions::pending(reinterpret_cast<ExecEnv*>(scratch)),
            StandardExceptions::placeholder());
  EXPECT_STREQ(StandardExceptions::lastClassName, "java.io.IOException");
  EXPECT_STREQ(StandardExceptions::lastMessage, "Unknown seek mode");
  StandardExceptions::throwCode(reinterpret_cast<ExecEnv*>(scratch), ExceptionCode::InternalError,
                                "x");
  EXPECT_EQ(StandardExceptions::pending(reinterpret_cast<ExecEnv*>(scratch)),
            StandardExceptions::placeholder());
  EXPECT_STREQ(StandardExceptions::lastClassName, "java.lang.InternalError");
  EXPECT_EQ(qkrn::memory::MemoryManager::used(), used);
}

// The first Java-level start-up step made the five shared exceptions (the
// fixture runs it with stack traces off), each of its class and without a
// message; running the step again keeps them.
TEST_F(StandardExceptionsTest, TheFirstJavaLevelStepMakesTheSharedExceptions) {
  struct Shared {
    uint64_t (*get)() noexcept;
    const char* className;
  };
  const Shared shared[] = {
      {PreallocatedExceptions::outOfMemoryError, "java.lang.OutOfMemoryError"},
      {PreallocatedExceptions::negativeArraySizeException, "java.lang.NegativeArraySizeException"},
      {PreallocatedExceptions::stackOverflowError, "java.lang.StackOverflowError"},
      {PreallocatedExceptions::nullPointerException, "java.lang.NullPointerException"},
      {PreallocatedExceptions::arrayIndexOutOfBoundsException,
       "java.lang.ArrayIndexOutOfBoundsException"},
  };
  ASSERT_TRUE(PreallocatedExceptions::isInitialised());
  std::vector<uint64_t> before;
  for (const Shared& s : shared) {
    const uint64_t e = s.get();
    ASSERT_NE(e, 0u) << s.className;
    EXPECT_EQ(ExceptionObjects::className(e), s.className);
    EXPECT_EQ(ExceptionObjects::message(e), "<null>") << s.className;
    before.push_back(e);
  }
  // The out-of-memory instance is a collector root (a direct global
  // reference): once a handler drops it nothing else holds it.
  EXPECT_TRUE(qkrn::jobject::strings::DirectGlobalReferenceManager::isRegistered(
      &StandardExceptions::preallocatedOutOfMemoryError));
  EXPECT_TRUE(qkrn::bootstrap::Init::initJava0(self));
  EXPECT_EQ(self->exceptionObj, 0u);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(shared[i].get(), before[i]);
  // The out-of-memory raise hands out the shared instance.
  StandardExceptions::throwOutOfMemoryError(self);
  EXPECT_EQ(self->exceptionObj, before[0]);
  self->exceptionObj = 0;
}

// Every throw entry (through its entry-table slot when it has one), called
// from a compiled method inside a try region with its argument.
TEST_F(StandardExceptionsTest, EveryThrowEntryDeliversItsClassAndMessageToThePad) {
  using Slot = qkrn::bincomps::RuntimeEntrySlot;
  const uint64_t aString = string("x");
  const auto* exceptionTD = ExceptionClasses::lookup(25)->td;
  const auto bytes = [](const char* text) { return reinterpret_cast<uint64_t>(text); };
  const auto E = [](uint32_t slot) { return VR_KernelEntryTable.entries[slot]; };
  const auto A = [](void (*entry)() noexcept) { return reinterpret_cast<uint64_t>(entry); };
  struct Case {
    const char* what;
    uint64_t entry;
    uint64_t argument;
    const char* className;  // java.lang.
    const char* message;
    uint64_t identical;  // the preallocated object expected, or 0
  };
  const uint64_t nase = PreallocatedExceptions::negativeArraySizeException();
  const uint64_t aioobe = PreallocatedExceptions::arrayIndexOutOfBoundsException();
  ASSERT_NE(aioobe, 0u);
  const Case cases[] = {
      {"", E(Slot::VR_ThrowAbstractMethodError), bytes("a.B.m()V"), "AbstractMethodError",
       "a.B.m()V", 0},
      {"", E(Slot::VR_ThrowAbstractMethodError0), 0, "AbstractMethodError", "<null>", 0},
      {"traces on", E(Slot::VR_ThrowArrayIndexOutOfBoundsException), 0,
       "ArrayIndexOutOfBoundsException", "<null>", 0},
      {"traces off", E(Slot::VR_ThrowArrayIndexOutOfBoundsException), 0,
       "ArrayIndexOutOfBoundsException", "<null>", aioobe},
      {"", E(Slot::VR_ThrowArithmeticException), 0, "ArithmeticException", "/ by zero", 0},
      {"", E(Slot::VR_ThrowArrayStoreException), 0, "ArrayStoreException", "<null>", 0},
      {"", E(Slot::VR_ThrowClassCastExceptionByName), bytes("p.Q"), "ClassCastException", "p.Q", 0},
      {"", E(Slot::VR_ThrowClassCastExceptionByObj), aString, "ClassCastException",
       "java.lang.String", 0},
      {"", E(Slot::VRS_ThrowClassCastException), reinterpret_cast<uint64_t>(exceptionTD),
       "ClassCastException", "java.lang.Exception", 0},
      {"", E(Slot::VR_ThrowClassCircularityError), bytes("c"), "ClassCircularityError", "c", 0},
      {"", E(Slot::VR_ThrowClassFormatError), bytes("f"), "ClassFormatError", "f", 0},
      {"", E(Slot::VR_ThrowIllegalAccessError), bytes("i"), "IllegalAccessError", "i", 0},
      {"", E(Slot::VR_ThrowIllegalAccessError0), 0, "IllegalAccessError", "<null>", 0},
      {"", E(Slot::StandardExceptions_throwIllegalMonitorStateException), 0,
       "IllegalMonitorStateException", "<null>", 0},
      {"", E(Slot::VR_ThrowIncompatibleClassChangeError), bytes("icc"),
       "IncompatibleClassChangeError", "icc", 0},
      {"", E(Slot::VR_ThrowIncompatibleClassChangeError0), 0, "IncompatibleClassChangeError",
       "<null>", 0},
      {"", E(Slot::VRS_ThrowInstantiationError), reinterpret_cast<uint64_t>(exceptionTD),
       "InstantiationError", "java.lang.Exception", 0},
      {"", E(Slot::VR_ThrowNegativeArraySizeException), 0, "NegativeArraySizeException", "<null>",
       nase},
      {"", E(Slot::VR_ThrowNoClassDefFoundError), bytes("a/b/C"), "NoClassDefFoundError", "a/b/C",
       0},
      {"", E(Slot::VR_ThrowNoSuchFieldError), bytes("fld"), "NoSuchFieldError", "fld", 0},
      {"", E(Slot::VR_ThrowNoSuchMethodError), bytes("mth"), "NoSuchMethodError", "mth", 0},
      {"traces on", E(Slot::VR_ThrowNullPointerException), 0, "NullPointerException", "<null>", 0},
      {"traces off", E(Slot::VR_ThrowNullPointerException), 0, "NullPointerException", "<null>",
       PreallocatedExceptions::nullPointerException()},
      {"", E(Slot::VR_ThrowUnsupportedClassVersionError), bytes("v 99"),
       "UnsupportedClassVersionError", "v 99", 0},
      {"", E(Slot::VR_ThrowVerifyError), bytes("\xc3\xa9t\xc3\xa9"), "VerifyError", "?t?", 0},
      {"no Throwable", E(Slot::VR_Throw), aString, "ClassCastException", "java.lang.String", 0},
      {"", A(StandardExceptions_throwIllegalArgumentException), 0, "IllegalArgumentException",
       "<null>", 0},
      {"", A(StandardExceptions_throwInstantiationException), 0, "InstantiationException", "<null>",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + c.what);
    ExceptionSettings::stackTraceOption = std::strcmp(c.what, "traces off") != 0;
    abi_result = 0;
    self->exceptionObj = 0;
    std::memset(abi_dump, 0, sizeof abi_dump);
    qkrn::thread::JavaCall::invoke(self, abi_EA, c.entry, c.argument);
    ASSERT_EQ(abi_result, 1u);
    EXPECT_EQ(ExceptionObjects::className(self->exceptionObj),
              std::string("java.lang.") + c.className);
    EXPECT_EQ(ExceptionObjects::message(self->exceptionObj), c.message);
    if (c.identical != 0) {
      EXPECT_EQ(self->exceptionObj, c.identical);
    } else {
      EXPECT_NE(self->exceptionObj, PreallocatedExceptions::nullPointerException());
      EXPECT_NE(self->exceptionObj, aioobe);
    }
    EXPECT_EQ(self->exceptionIP, reinterpret_cast<uint64_t>(abi_EA_ret) - 1);
    EXPECT_EQ(self->rtCallList.frameAddr, -3);
    EXPECT_EQ(abi_dump[1], c.argument);
    for (int r : {0, 2, 3, 6, 7, 8, 9, 10, 12, 13, 14}) {
      EXPECT_EQ(abi_dump[r], abi_canaries[r]) << "register " << r;
    }
    for (int x = 0; x < 32; ++x) {
      EXPECT_EQ(abi_dump[16 + x], abi_canaries[16 + x]) << "xmm word " << x;
    }
  }
}

// A class whose definition failed carries its error's code and message
// (a member-name reference of its component, masked): throwing it gives that
// error through the register-preserving entry.
TEST_F(StandardExceptionsTest, ADefinitionErrorIsThrownWithItsRecordedCodeAndMessage) {
  static fixture::ComponentImage image(0x5c);
  struct Case {
    int32_t code;
    const char* message;
    const char* className;
  };
  const Case cases[] = {
      {12, "t.Broken: class changed", "java.lang.IncompatibleClassChangeError"},
      {18 | 0x30000, "t/Missing", "java.lang.NoClassDefFoundError"},
      {20, "Bad type on operand stack", "java.lang.VerifyError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    auto* td = image.newClass("t.Broken");
    td->setModifier(qkrn::typedesc::mods::CLASS_DEF_ERROR);
    td->initAndErrorData.errCode = static_cast<uint32_t>(c.code);
    td->initAndErrorData.errMsg = image.name(c.message);
    abi_result = 0;
    self->exceptionObj = 0;
    std::memset(abi_dump, 0, sizeof abi_dump);
    qkrn::thread::JavaCall::invoke(self, abi_EA,
                                   reinterpret_cast<uint64_t>(StandardExceptions_throwWithMessage),
                                   reinterpret_cast<uint64_t>(td));
    ASSERT_EQ(abi_result, 1u);
    EXPECT_EQ(ExceptionObjects::className(self->exceptionObj), c.className);
    EXPECT_EQ(ExceptionObjects::message(self->exceptionObj), c.message);
    EXPECT_EQ(abi_dump[1], reinterpret_cast<uint64_t>(td));
    for (int r : {0, 2, 3, 6, 7, 8, 9, 10, 12, 13, 14}) {
      EXPECT_EQ(abi_dump[r], abi_canaries[r]) << "register " << r;
    }
  }
}

// ThrowPatterns: an instance of the named class, built by the constructor
// compiled code passes; a class that is no Throwable gives
// ClassCastException naming it, and its constructor does not run.
TEST_F(StandardExceptionsTest, NewThrowablesRunTheGivenConstructorOrFailAsACast) {
  static qkrn::common::KernelClassDesc plain = {};
  plain.build("t.NotAThrowable", qvm::testing::ExceptionStandIns::INSTANCE_SIZE, 1);
  auto* illegalState = ExceptionClasses::lookup(41)->td;

  VR_ThrowNewThrowableByString1_body(self, illegalState, ExceptionStandIns_initString,
                                     string("state"));
  EXPECT_EQ(ExceptionObjects::className(self->exceptionObj), "java.lang.IllegalStateException");
  EXPECT_EQ(ExceptionObjects::message(self->exceptionObj), "state");

  self->exceptionObj = 0;
  VR_ThrowNewThrowableByInt1_body(self, illegalState, abi_initInt, -5);
  const uint64_t byInt = self->exceptionObj;
  ASSERT_EQ(ExceptionObjects::className(byInt), "java.lang.IllegalStateException");
  uint64_t field;
  std::memcpy(&field, reinterpret_cast<const char*>(byInt - 1) + 16, 8);
  EXPECT_EQ(static_cast<int64_t>(field), -5);

  // A class without member information has no constructor to find: its
  // instance is thrown as allocated.
  self->exceptionObj = 0;
  VR_ThrowNewThrowable1_body(self, illegalState);
  EXPECT_EQ(ExceptionObjects::className(self->exceptionObj), "java.lang.IllegalStateException");
  EXPECT_EQ(ExceptionObjects::message(self->exceptionObj), "<null>");

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    self->exceptionObj = 0;
    if (round == 0) {
      VR_ThrowNewThrowableByString1_body(self, plain.td(), ExceptionStandIns_initString,
                                         string("never"));
    } else if (round == 1) {
      VR_ThrowNewThrowableByInt1_body(self, plain.td(), abi_initInt, 7);
    } else {
      VR_ThrowNewThrowable1_body(self, plain.td());
    }
    EXPECT_EQ(ExceptionObjects::className(self->exceptionObj), "java.lang.ClassCastException");
    EXPECT_EQ(ExceptionObjects::message(self->exceptionObj), "t.NotAThrowable");
  }
}

// The local-type adapters, called from a compiled method inside a try
// region: each maps the index in the low half of rcx through the kernel's
// local types table and hands the descriptor, with rdx and r8 as the caller
// gave them, to its entry; the exception that entry throws reaches the
// caller's pad with rcx given back and every other register kept.
TEST_F(StandardExceptionsTest, LocalTypeAdaptersMapTheIndexAndForwardTheEntrysException) {
  static qkrn::common::KernelClassDesc plain = {};
  plain.build("t.NotAThrowableEither", qvm::testing::ExceptionStandIns::INSTANCE_SIZE, 1);
  static uint64_t types[8] = {};
  types[3] = reinterpret_cast<uint64_t>(ExceptionClasses::lookup(41)->td);  // IllegalState
  types[5] = reinterpret_cast<uint64_t>(ExceptionClasses::lookup(25)->td);  // Exception
  types[6] = reinterpret_cast<uint64_t>(plain.td());
  auto* tableSlot =
      reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(&VR_ComponentDescriptor) + 0x28);
  const uint64_t savedTable = *tableSlot;
  *tableSlot = reinterpret_cast<uint64_t>(types);

  const auto A = [](void (*entry)() noexcept) { return reinterpret_cast<uint64_t>(entry); };
  const uint64_t highJunk = 0x5eed000000000000ull;
  struct Case {
    const char* what;
    uint64_t entry;
    uint64_t args[3];
    const char* className;
    const char* message;
  };
  const Case cases[] = {
      {"new",
       A(VR_ThrowNewThrowable0),
       {highJunk | 3, 0x11, 0x22},
       "java.lang.IllegalStateException",
       "<null>"},
      {"new by String",
       A(VR_ThrowNewThrowableByString0),
       {3, A(ExceptionStandIns_initString), string("adapted")},
       "java.lang.IllegalStateException",
       "adapted"},
      {"new by int",
       A(VR_ThrowNewThrowableByInt0),
       {highJunk | 3, A(abi_initInt), 0xfffffffbull},
       "java.lang.IllegalStateException",
       "<null>"},
      {"new, no Throwable",
       A(VR_ThrowNewThrowable0),
       {6, 0, 0},
       "java.lang.ClassCastException",
       "t.NotAThrowableEither"},
      {"cast",
       A(VR_ThrowClassCastException),
       {highJunk | 5, 0x33, 0x44},
       "java.lang.ClassCastException",
       "java.lang.Exception"},
      {"instantiation",
       A(VR_ThrowInstantiationError),
       {5, 0x55, 0x66},
       "java.lang.InstantiationError",
       "java.lang.Exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    abi_result = 0;
    self->exceptionObj = 0;
    std::memset(abi_dump, 0, sizeof abi_dump);
    std::memcpy(abi_args, c.args, sizeof abi_args);
    qkrn::thread::JavaCall::invoke(self, abi_EB, c.entry, 0);
    ASSERT_EQ(abi_result, 1u);
    EXPECT_EQ(ExceptionObjects::className(self->exceptionObj), c.className);
    EXPECT_EQ(ExceptionObjects::message(self->exceptionObj), c.message);
    EXPECT_EQ(self->exceptionIP, reinterpret_cast<uint64_t>(abi_EB_ret) - 1);
    EXPECT_EQ(self->rtCallList.frameAddr, -3);
    EXPECT_EQ(abi_dump[1], c.args[0]);
    EXPECT_EQ(abi_dump[2], c.args[1]);
    EXPECT_EQ(abi_dump[8], c.args[2]);
    for (int r : {0, 3, 6, 7, 9, 10, 12, 13, 14}) {
      EXPECT_EQ(abi_dump[r], abi_canaries[r]) << "register " << r;
    }
    for (int x = 0; x < 32; ++x) {
      EXPECT_EQ(abi_dump[16 + x], abi_canaries[16 + x]) << "xmm word " << x;
    }
  }
  // The int constructor received the int sign-extended.
  uint64_t field = 0;
  abi_args[0] = 3;
  abi_args[1] = A(abi_initInt);
  abi_args[2] = 0xfffffffbull;
  self->exceptionObj = 0;
  qkrn::thread::JavaCall::invoke(self, abi_EB, A(VR_ThrowNewThrowableByInt0), 0);
  ASSERT_NE(self->exceptionObj, 0u);
  std::memcpy(&field, reinterpret_cast<const char*>(self->exceptionObj - 1) + 16, 8);
  EXPECT_EQ(static_cast<int64_t>(field), -5);
  self->exceptionObj = 0;

  *tableSlot = savedTable;
}

// What a walk from inside an allocation's slow path saw: the first compiled
// frame's call site and segment, and whether it had one.
struct SlowPathView {
  bool walked = false;
  bool found = false;
  uint64_t callSite = 0;
  qkrn::jobject::CodeSegment* segment = nullptr;
  bool raise = false;
};
SlowPathView gSlowPath;

// The initialiser of a class whose first instance is allocated by a slow
// path: walks the stack as a collection or a stack trace would, then
// returns or raises.
void walkingInit() noexcept {
  auto* ee = ExecEnv::current();
  qkrn::excepts::StackFrame frame{};
  gSlowPath.walked = true;
  const qkrn::excepts::StackFrame* first =
      qkrn::excepts::FrameWalk::start(reinterpret_cast<qkrn::jobject::ExecEnvLayout*>(ee), &frame);
  if (first != nullptr) {
    gSlowPath.found = true;
    gSlowPath.callSite = first->callSite;
    gSlowPath.segment = first->codeSegment;
  }
  if (gSlowPath.raise) {
    StandardExceptions::throwCode(ee, ExceptionCode::IllegalStateException, "in the slow path");
  }
}

// What the class initialisers of the adapter test did.
int gInitRuns = 0;
void countingInit() noexcept {
  ++gInitRuns;
}
void failingInit() noexcept {
  ++gInitRuns;
  StandardExceptions::raiseNamed(ExecEnv::current(), "java.lang.RuntimeException", "boom");
}

// The class initialisation and activation adapters reach the class road's
// bodies: compiled code names a prepared class by its local-type index, and
// the class is linked or initialised, or the failure reaches the caller's
// pad, with every register but r11 (the caller's scratch) as it was.
class LocalTypeClassEntriesTest : public classloadtest::LoadingTest {
 protected:
  void SetUp() override {
    ExceptionObjects::get();
    LoadingTest::SetUp();
    registerCallers();
    saved = *tableSlot();
    *tableSlot() = reinterpret_cast<uint64_t>(types);
  }
  void TearDown() override {
    *tableSlot() = saved;
    LoadingTest::TearDown();
  }
  static uint64_t* tableSlot() {
    return reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(&VR_ComponentDescriptor) + 0x28);
  }

  // Calls `entry` from the compiled caller with the index in rcx (junk in
  // its high half) and answers the exception that reached the pad ("" when
  // the call returned), after checking the registers either way.
  std::string call(void (*entry)() noexcept, uint32_t index) {
    auto* self = static_cast<ExecEnv*>(ee());
    const auto before = self->rtCallList;
    abi_result = 0;
    self->exceptionObj = 0;
    std::memset(abi_dump, 0, sizeof abi_dump);
    abi_args[0] = 0x6a6a000000000000ull | index;
    abi_args[1] = 0x1234;
    abi_args[2] = 0x5678;
    qkrn::thread::JavaCall::invoke(self, abi_EB, reinterpret_cast<uint64_t>(entry), 0);
    EXPECT_EQ(self->rtCallList.frameAddr, before.frameAddr);
    EXPECT_EQ(abi_dump[1], abi_args[0]);
    EXPECT_EQ(abi_dump[2], abi_args[1]);
    EXPECT_EQ(abi_dump[8], abi_args[2]);
    EXPECT_EQ(abi_dump[15], reinterpret_cast<uint64_t>(self));
    for (int r : {0, 3, 6, 7, 9, 10, 12, 13, 14}) {
      EXPECT_EQ(abi_dump[r], abi_canaries[r]) << "register " << r;
    }
    for (int x = 0; x < 32; ++x) {
      EXPECT_EQ(abi_dump[16 + x], abi_canaries[16 + x]) << "xmm word " << x;
    }
    if (abi_result == 2) {
      EXPECT_EQ(self->exceptionObj, 0u);
      return "";
    }
    EXPECT_EQ(abi_result, 1u);
    EXPECT_EQ(self->exceptionIP, reinterpret_cast<uint64_t>(abi_EB_ret) - 1);
    const uint64_t e = self->exceptionObj;
    self->exceptionObj = 0;
    return ExceptionObjects::className(e) + ": " + ExceptionObjects::message(e);
  }

  // A prepared class whose link-time check fails or holds.
  qkrn::typedesc::ClassTypeDesc* checkedClass(const char* name, bool failing) {
    auto& k = fixture::CoreKernel::get();
    auto* base = classloadtest::makePreparedClass((std::string(name) + "Base").c_str(), nullptr);
    auto* other = classloadtest::makePreparedClass((std::string(name) + "Other").c_str(), nullptr);
    auto* td = classloadtest::makePreparedClass(name, nullptr);
    auto* table = reinterpret_cast<uint64_t*>(td->typesTable);
    table[1] = reinterpret_cast<uint64_t>(base);
    table[2] = reinterpret_cast<uint64_t>(other);
    table[3] = reinterpret_cast<uint64_t>(
        classloadtest::makePreparedClass((std::string(name) + "Sub").c_str(), base));
    auto* list = static_cast<qkrn::classload::LinkCheck*>(
        k.image.raw(sizeof(qkrn::classload::LinkCheck) * 2, 8));
    list[0] = failing ? qkrn::classload::LinkCheck{2, 1, k.image.name("other is no base")}
                      : qkrn::classload::LinkCheck{3, 1, k.image.name("never")};
    list[1] = {0, 0, 0};
    td->verifyChecks =
        static_cast<int32_t>(reinterpret_cast<char*>(list) - reinterpret_cast<char*>(td));
    return td;
  }

  uint64_t types[8] = {};
  uint64_t saved = 0;
};

// The frameless allocation entries call their slow paths with nothing
// pushed; the transition those record names the compiled caller, so a walk
// from inside the slow path (here the class initialiser the class road runs
// for the first instance) starts at the caller's call site, the record is
// cleared once the entry returns, and an exception the slow path raises is
// thrown into the caller's landing pad.
TEST_F(LocalTypeClassEntriesTest, AWalkInsideAnAllocationSlowPathStartsAtTheCompiledCaller) {
  auto* self = static_cast<ExecEnv*>(ee());
  struct Case {
    const char* what;
    void (*entry)() noexcept;
    uint32_t size;
    bool raise;
  };
  const Case cases[] = {
      {"VR_NEW32", &VR_NEW32, 32, false},
      {"VR_NEW48", &VR_NEW48, 48, false},
      {"VR_NEW32, raising", &VR_NEW32, 32, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static qkrn::common::KernelClassDesc descs[3] = {};
    qkrn::common::KernelClassDesc& k = descs[n];
    const std::string name =
        std::string(c.raise ? "t.SlowPathRaising" : "t.SlowPathPlain") + std::to_string(n++);
    k.build(name.c_str(), c.size, 1);
    qkrn::typedesc::ClassTypeDesc* td =
        classloadtest::makePreparedClass(name.c_str(), nullptr, {}, &walkingInit);
    td->objTypeInfo = k.td()->objTypeInfo & ~1u;
    td->size = k.td()->size;
    td->initialized = 0;
    gSlowPath = {};
    gSlowPath.raise = c.raise;
    abi_result = 0;
    self->exceptionObj = 0;
    const auto before = self->rtCallList;
    abi_args[0] = reinterpret_cast<uint64_t>(td);
    abi_args[1] = 0;
    abi_args[2] = 0;
    self->exceptionIP = 0;
    qkrn::thread::JavaCall::invoke(self, abi_EB, reinterpret_cast<uint64_t>(c.entry), 0);
    // A raise is thrown into the caller: its landing pad (which stores 1), not
    // its return point (2).
    ASSERT_EQ(abi_result, c.raise ? 1u : 2u);
    ASSERT_TRUE(gSlowPath.walked) << "the slow path did not initialise the class";
    ASSERT_TRUE(gSlowPath.found) << "no compiled frame seen from the slow path";
    EXPECT_EQ(gSlowPath.callSite, reinterpret_cast<uint64_t>(abi_EB_ret) - 1);
    EXPECT_EQ(gSlowPath.segment, &abi_segEB);
    EXPECT_EQ(self->rtCallList.frameAddr, before.frameAddr) << "the transition cleared";
    if (c.raise) {
      EXPECT_EQ(abi_dump[0], 0u) << "no object";
      EXPECT_EQ(self->exceptionIP, reinterpret_cast<uint64_t>(abi_EB_ret) - 1);
      EXPECT_EQ(ExceptionObjects::className(self->exceptionObj),
                "java.lang.ExceptionInInitializerError");
      self->exceptionObj = 0;
    } else {
      EXPECT_EQ(self->exceptionObj, 0u);
      const uint64_t object = abi_dump[0];
      ASSERT_NE(object, 0u);
      EXPECT_EQ(ExceptionObjects::className(object), name);
      EXPECT_EQ(td->initialized, 1u);
    }
  }
}

TEST_F(LocalTypeClassEntriesTest, ActivationAndInitialisationReachTheClassRoad) {
  namespace mods = qkrn::typedesc::mods;
  auto* linked = checkedClass("t.AdaptedLinked", false);
  auto* broken = checkedClass("t.AdaptedBroken", true);
  auto* counted = classloadtest::makePreparedClass("t.AdaptedInit", nullptr, {}, &countingInit);
  auto* failing = classloadtest::makePreparedClass("t.AdaptedFail", nullptr, {}, &failingInit);
  types[2] = reinterpret_cast<uint64_t>(linked);
  types[3] = reinterpret_cast<uint64_t>(broken);
  types[4] = reinterpret_cast<uint64_t>(counted);
  types[7] = reinterpret_cast<uint64_t>(failing);

  // Activation links the class at the index, and only that one.
  EXPECT_FALSE(linked->hasModifier(mods::VERIFIED));
  EXPECT_EQ(call(&VR_Activate, 2), "");
  EXPECT_TRUE(linked->hasModifier(mods::VERIFIED));
  EXPECT_FALSE(broken->hasModifier(mods::VERIFIED));
  EXPECT_EQ(call(&VR_Activate, 2), "");
  // A failing link-time check reaches the caller's pad, on every activation.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(call(&VR_Activate, 3), "java.lang.VerifyError: other is no base") << attempt;
  }
  EXPECT_FALSE(broken->hasModifier(mods::VERIFIED));

  // Initialisation runs the initialiser once.
  gInitRuns = 0;
  EXPECT_EQ(counted->initialized, 0u);
  EXPECT_EQ(call(&VR_Clinit, 4), "");
  EXPECT_EQ(counted->initialized, 1u);
  EXPECT_EQ(call(&VR_Clinit, 4), "");
  EXPECT_EQ(gInitRuns, 1);
  // A failing initialiser: its error first, then NoClassDefFoundError, the
  // initialiser not run again.
  gInitRuns = 0;
  EXPECT_EQ(call(&VR_Clinit, 7), "java.lang.ExceptionInInitializerError: <null>");
  EXPECT_EQ(call(&VR_Clinit, 7), "java.lang.NoClassDefFoundError: t.AdaptedFail");
  EXPECT_EQ(gInitRuns, 1);
  EXPECT_EQ(failing->initialized, 0u);
}

}  // namespace
