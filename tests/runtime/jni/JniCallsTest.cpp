// JNI calls of compiled Java methods, driven from C (JniCallsScript.c, gcc
// against the platform's jni.h): javac-built classes (tests/runtime/jni/java)
// found by FindClass through the class road, compiled by the shipped
// libqjit.so over java.lang.Object from the class library, their method IDs
// looked up and called through every Call<Type>Method form, NewObject and
// the member-ID functions. The oracle is java running the same calls
// (JniTargetOracle).
#include "runtime/bootstrap/JavaCalls.h"
#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoaderUpcalls.h"
#include "runtime/classload/LibraryObjects.h"
#include "runtime/classload/nativelibs/NativeLibrariesLoading.h"
#include "runtime/classload/nativelibs/NativeMethodsLinking.h"
#include "runtime/excepts/CallStackWalker.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/stacktrace/Backtrace.h"
#include "runtime/excepts/stacktrace/StackTrace.h"
#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/jni/JNI.h"
#include "runtime/jni/JNIFieldAccess.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JniIds.h"
#include "runtime/jni/LocalRefsPool.h"
#include "runtime/jni/MemberLookup.h"
#include "runtime/jni/calls/JNIMetaCall.h"
#include "runtime/jni/calls/NativeCall.h"
#include "runtime/jni/jvm/JVMInterface.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/HeapWords.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/natives/java/io/IOUtils.h"
#include "runtime/natives/java/security/AccessControllerNatives.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/jit/JavaRunFixture.h"
#include "tests/runtime/jni/JniTestLibrary.h"
#include "tests/testing/ChildProcess.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

extern "C" uint64_t
Java_java_security_AccessController_doPrivileged__Ljava_security_PrivilegedAction_2(
    qkrn::thread::ExecEnv* env, uint64_t cls, uint64_t action) noexcept;
extern "C" uint64_t Java_sun_reflect_NativeMethodAccessorImpl_invoke0(qkrn::thread::ExecEnv* env,
                                                                      uint64_t cls, uint64_t method,
                                                                      uint64_t receiver,
                                                                      uint64_t args) noexcept;
extern "C" uint64_t Java_sun_reflect_NativeConstructorAccessorImpl_newInstance0(
    qkrn::thread::ExecEnv* env, uint64_t cls, uint64_t constructor, uint64_t args) noexcept;

namespace {

using namespace jitrun;
using qkrn::jni::JNI;
using qkrn::jni::JniIds;
using qkrn::jni::JNIMethodDesc;
using qkrn::thread::ExecEnv;
using qkrn::typedesc::Members;

class JniCalls : public ClassLibraryRun {
 protected:
  void SetUp() override {
    ClassLibraryRun::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(JniIds::initNumbering());
    env()->jniFunctions = JNI::functionTable();
    if (env()->localRefsPool.objects == 0) {
      ASSERT_NE(qkrn::jni::LocalRefsPool::createPlain(&env()->localRefsPool), nullptr);
    }
    // FindClass from these host-side calls (no Java frame on the stack) asks
    // the system loader.
    savedSystemLoader = qkrn::classload::StandardClassLoaders::systemLoader;
    qkrn::classload::StandardClassLoaders::systemLoader = app;
  }
  void TearDown() override {
    qkrn::classload::StandardClassLoaders::systemLoader = savedSystemLoader;
    ClassLibraryRun::TearDown();
  }

  // Runs native code: the thread SAFE, as between JNI calls.
 public:
  ExecEnv* env() { return static_cast<ExecEnv*>(ee()); }
  template <typename Body>
  auto nativeCall(Body body) {
    JNI::leaveToNative(nullptr, env());
    auto result = body(static_cast<void*>(env()));
    JNI::enterFromNative(nullptr, env());
    return result;
  }

 protected:
  uint64_t savedSystemLoader = 0;
};

// The script's lines, made from C.
std::string runScript(JniCalls* t, bool withThrows) {
  std::vector<char> out(16384);
  const int written = t->nativeCall([&](void* e) {
    return jnitest_runCalls(e, out.data(), static_cast<int>(out.size()), withThrows ? 1 : 0);
  });
  const std::string got(out.data());
  EXPECT_GT(written, 0) << got;
  EXPECT_LT(static_cast<size_t>(written), out.size() - 1) << "the script's output was cut";
  return got;
}

// Every form of every return type, instance, static and non-virtual calls,
// interface dispatch and overriding, constructors through all three
// NewObject forms, an argument array, a null receiver.
TEST_F(JniCalls, EveryCallFormAnswersAsJavaDoes) {
  const std::string got = runScript(this, false);
  // The oracle's lines of the calls whose Java code throws are left out
  // (the case below checks them).
  std::istringstream lines(oracle("p.JniTargetOracle"));
  std::string expected;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ctorFail ", 0) == 0 || line.rfind("check-1 ", 0) == 0) continue;
    expected += line + "\n";
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(env()->exceptionObj, 0u) << takePending(ee());
}

// The same calls, those that throw included, from the two places native
// code runs: a thread with no compiled frames (a C host's attached thread)
// and a native method called through the kernel's native-call bridge; each
// call then starts a fresh head of the thread's transition chain, and an
// exception thrown in the called Java code comes back to the C caller
// pending.
TEST_F(JniCalls, TheCallsRunFromAHostThreadAndFromANativeMethod) {
  const std::string expected = oracle("p.JniTargetOracle");
  const auto saved = env()->rtCallList;
  env()->rtCallList = {RTCALL_NO_FRAMES, 0, 0};
  EXPECT_EQ(runScript(this, true), expected) << "a host thread";

  // A fresh loader: the classes anew, their statics fresh.
  qkrn::classload::StandardClassLoaders::systemLoader = newLoader();
  // Compiled code calls the native method: no native call in progress.
  env()->rtCallList = {0, 0, 0};
  std::string got;
  struct Call {
    JniCalls* test;
    std::string* out;
  } call{this, &got};
  qkrn::jni::NativeCallRecord record{[](void* argument) noexcept {
                                       auto* c = static_cast<Call*>(argument);
                                       std::vector<char> out(16384);
                                       jnitest_runCalls(c->test->env(), out.data(),
                                                        static_cast<int>(out.size()), 1);
                                       *c->out = out.data();
                                     },
                                     &call, 0};
  qkrn::jni::NativeCall::invoke(env(), &record);
  EXPECT_EQ(got, expected) << "a native method";
  EXPECT_EQ(env()->rtCallList.frameAddr, 0u) << "the bridge gives the chain back";
  env()->rtCallList = saved;
  EXPECT_EQ(env()->exceptionObj, 0u) << takePending(ee());
}

// ExceptionDescribe takes the pending exception and leaves none pending,
// also when printing fails: here System (from the class library, initialised
// on the way) has no err stream yet, as before start-up sets it, so nothing
// is printed. With nothing pending it does nothing.
TEST_F(JniCalls, ExceptionDescribeLeavesNoExceptionPending) {
  const uint64_t cls = load("p.JniTarget");
  ASSERT_NE(compile(cls), nullptr);
  auto* ctor = static_cast<JNIMethodDesc*>(
      nativeCall([&](void* e) { return jnitest_getMethodID(e, cls, "<init>", "(I)V", 0); }));
  ASSERT_NE(ctor, nullptr);
  const uint64_t object = nativeCall([&](void* e) { return jnitest_newObjectA(e, cls, ctor); });
  ASSERT_NE(object, 0u) << takePending(ee());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  nativeCall([&](void* e) {
    jnitest_exceptionDescribe(e);
    return 0;
  });
  EXPECT_EQ(env()->exceptionObj, 0u);
  env()->exceptionObj = object;
  const uint32_t locals = env()->localRefsPool.index;
  nativeCall([&](void* e) {
    jnitest_exceptionDescribe(e);
    return 0;
  });
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(env()->exceptionObj, 0u) << takePending(ee());
  EXPECT_EQ(env()->localRefsPool.index, locals) << "its local references go with its frame";
  EXPECT_EQ(out + err, "");
  const uint64_t system = ClassLoading::findLoadedClass(ee(), 0, "java.lang.System");
  ASSERT_NE(system, 0u) << "the printing path loaded System";
  EXPECT_NE(ClassObject::typeDescOf(ClassObject::fromReference(system)), nullptr)
      << "and compiled it to read its err stream";
}

// A constructor and a method whose compiled code throws leave their
// exception pending and answer null/0: the exception is forwarded out of
// the compiled frames through their code-segment records.
TEST_F(JniCalls, MethodsThatThrowLeaveTheirExceptionPending) {
  EXPECT_EQ(runScript(this, true), oracle("p.JniTargetOracle"));
}

// The look-up rules of method IDs: one permanent record per method (the
// same address on every look-up, also through a subclass), records of one
// class chained in blocks of eight, the accessor of the method's own return
// type; constructors only among the class's own methods; a static flag that
// differs from the request, or no such method, raises NoSuchMethodError
// with the name.
TEST_F(JniCalls, MethodIdsArePermanentRecordsFoundByTheLookupRules) {
  const uint64_t cls = load("p.JniTarget");
  const uint64_t sub = load("p.JniTargetSub");
  const uint64_t object = ClassLoading::loadClass(ee(), 0, "java.lang.Object");
  ASSERT_NE(cls, 0u);
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  auto lookup = [&](uint64_t c, const char* name, const char* sig, bool isStatic) {
    return static_cast<JNIMethodDesc*>(nativeCall(
        [&](void* e) { return jnitest_getMethodID(e, c, name, sig, isStatic ? 1 : 0); }));
  };

  JNIMethodDesc* positive = lookup(cls, "positive", "(I)Z", false);
  ASSERT_NE(positive, nullptr) << takePending(ee());
  EXPECT_EQ(lookup(cls, "positive", "(I)Z", false), positive);
  EXPECT_EQ(lookup(sub, "positive", "(I)Z", false), positive) << "inherited: the declaring class's";
  EXPECT_EQ(positive->td, td);
  EXPECT_EQ(positive->methodIndex, Members::findDeclaredMethod(td, "positive", "(I)Z"));
  EXPECT_EQ(positive->isStatic, 0);
  EXPECT_EQ(positive->accessor,
            qkrn::jni::ProfilingCalls::selectAccessor(td, positive->methodIndex, false));
  JNIMethodDesc* sGet = lookup(cls, "sGet", "()I", true);
  ASSERT_NE(sGet, nullptr) << takePending(ee());
  EXPECT_EQ(sGet->isStatic, 1);
  // Accessors follow the return type and the static flag.
  EXPECT_NE(sGet->accessor, lookup(cls, "check", "(I)I", false)->accessor);
  EXPECT_EQ(lookup(cls, "kind", "()I", false)->accessor,
            lookup(cls, "check", "(I)I", false)->accessor);
  EXPECT_NE(lookup(cls, "narrow", "(I)B", false)->accessor, positive->accessor);

  // Every method of the class: distinct records, the same on a second pass.
  std::vector<JNIMethodDesc*> ids;
  for (uint32_t i = 0; i < Members::methodNum(td); ++i) {
    const bool isStatic = (Members::methodModifiers(td, i) & 0x8) != 0;
    ids.push_back(JniIds::methodID(ee(), td, i, isStatic));
  }
  ASSERT_GT(ids.size(), 2 * qkrn::jni::JNIMethodBlock::RECORDS) << "spans several blocks";
  EXPECT_EQ(std::set<JNIMethodDesc*>(ids.begin(), ids.end()).size(), ids.size());
  for (uint32_t i = 0; i < Members::methodNum(td); ++i) {
    const bool isStatic = (Members::methodModifiers(td, i) & 0x8) != 0;
    EXPECT_EQ(JniIds::methodID(ee(), td, i, isStatic), ids[i]) << i;
    EXPECT_EQ(ids[i]->methodIndex, i);
  }

  const struct {
    uint64_t cls;
    const char* name;
    const char* sig;
    bool isStatic;
  } missing[] = {
      {sub, "<init>", "()V", false},     // Object's constructor is not JniTargetSub's
      {cls, "positive", "(I)Z", true},   // an instance method asked as static
      {cls, "sGet", "()I", false},       // a static method asked as instance
      {cls, "absent", "()V", false},     // none of that name
      {cls, "positive", "(J)Z", false},  // none of that descriptor
  };
  for (const auto& m : missing) {
    EXPECT_EQ(lookup(m.cls, m.name, m.sig, m.isStatic), nullptr) << m.name;
    EXPECT_EQ(takePending(ee()), std::string("java.lang.NoSuchMethodError: ") + m.name);
  }
  EXPECT_NE(lookup(object, "<init>", "()V", false), nullptr) << takePending(ee());
}

// Field IDs: the short form for an instance field with a small index and
// offset, the long form for a static field, the declaring class's number,
// the same ID through a subclass; a wrong static flag or descriptor raises
// NoSuchFieldError with the name.
TEST_F(JniCalls, FieldIdsEncodeTheDeclaringClassAndTheField) {
  const uint64_t cls = load("p.JniTarget");
  const uint64_t sub = load("p.JniTargetSub");
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  auto lookup = [&](uint64_t c, const char* name, const char* sig, bool isStatic) {
    return nativeCall(
        [&](void* e) { return jnitest_getFieldID(e, c, name, sig, isStatic ? 1 : 0); });
  };
  auto indexOf = [&](const char* name, const char* sig) {
    const int32_t i = Members::findField(td, name, sig);
    EXPECT_GE(i, 0) << name;
    return static_cast<uint32_t>(i);
  };
  const uint64_t number = JniIds::classNumber(td);
  for (const char* name : {"base", "wide"}) {
    const char* sig = name[0] == 'b' ? "I" : "J";
    const uint32_t i = indexOf(name, sig);
    const auto offset = static_cast<uint64_t>(Members::fieldOffset(td, i));
    ASSERT_LE(offset, 0xffu);
    const uint64_t id = lookup(cls, name, sig, false);
    EXPECT_EQ(id, number << 16 | uint64_t{i + 1} << 8 | offset) << name;
    EXPECT_EQ(JniIds::fieldClass(id), td);
    EXPECT_EQ(JniIds::fieldIndex(id), i);
    EXPECT_EQ(JniIds::shortOffset(id), offset);
    EXPECT_EQ(lookup(sub, name, sig, false), id) << "through the subclass";
  }
  const uint32_t created = indexOf("created", "I");
  EXPECT_EQ(lookup(cls, "created", "I", true), number << 16 | JniIds::LONG_FORM | (created + 1));
  EXPECT_EQ(takePending(ee()), "");

  const struct {
    const char* name;
    const char* sig;
    bool isStatic;
  } missing[] = {
      {"created", "I", false},  // static asked as instance
      {"base", "I", true},      // instance asked as static
      {"base", "J", false},     // another descriptor
      {"absent", "I", false},
  };
  for (const auto& m : missing) {
    EXPECT_EQ(lookup(cls, m.name, m.sig, m.isStatic), 0u) << m.name;
    EXPECT_EQ(takePending(ee()), std::string("java.lang.NoSuchFieldError: ") + m.name);
  }
}

// checkFieldAccess1 passes sound accesses (a subclass's object and class
// included) and ends every misuse with its own "Incorrect JNI use: " text at
// its line, the field written as ClassName.field; the table's reference
// store through an ID with the long-interface bit ends in the two-word
// interface cast's report and stores nothing.
TEST_F(JniCalls, FieldAccessChecksAndTheLongInterfaceStore) {
  using qkrn::jni::JNIFieldAccess;
  const uint64_t cls = load("p.JniTarget");
  const uint64_t sub = load("p.JniTargetSub");
  const uint64_t stringClass = load("java.lang.String");
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  ASSERT_NE(compile(sub), nullptr);
  auto lookup = [&](const char* name, const char* sig, bool isStatic) {
    return nativeCall(
        [&](void* e) { return jnitest_getFieldID(e, cls, name, sig, isStatic ? 1 : 0); });
  };
  const uint64_t base = lookup("base", "I", false);
  const uint64_t wide = lookup("wide", "J", false);
  const uint64_t shape = lookup("shape", "Lp/JniShape;", false);
  const uint64_t created = lookup("created", "I", true);
  ASSERT_NE(base * wide * shape * created, 0u) << takePending(ee());
  const uint64_t object = nativeCall([&](void* e) { return jnitest_allocObject(e, sub); });
  const uint64_t text = nativeCall([&](void* e) { return jnitest_newStringUTF(e, "text"); });
  ASSERT_NE(object, 0u);
  ASSERT_NE(text, 0u);

  const struct {
    bool isStatic;
    uint64_t obj, clazz, id, value;
    uint32_t access;
  } sound[] = {
      {false, object, 0, base, 0, JNIFieldAccess::INT},
      {false, object, 0, wide, 0, JNIFieldAccess::LONG},
      {false, object, 0, shape, object, JNIFieldAccess::OBJECT},
      {false, object, 0, shape, 0, JNIFieldAccess::OBJECT},
      {true, 0, cls, created, 0, JNIFieldAccess::INT},
      {true, 0, sub, created, 0, JNIFieldAccess::INT},
  };
  for (const auto& c : sound) {
    auto r = qvm::testing::runInChild([&] {
      JNIFieldAccess::checkFieldAccess1(c.isStatic, c.obj, c.clazz, c.id, c.value, c.access);
      std::printf("passed");
    });
    EXPECT_EQ(r.out, "passed") << r.err;
  }

  const struct {
    bool isStatic;
    uint64_t obj, clazz, id, value;
    uint32_t access;
    int line;
    const char* text;
  } misuse[] = {
      {false, object, 0, 0, 0, JNIFieldAccess::INT, 166, "Incorrect JNI use: fieldID == 0"},
      {true, 0, cls, base, 0, JNIFieldAccess::INT, 179,
       "Incorrect JNI use: trying to access instance field p.JniTarget.base as static"},
      {false, object, 0, created, 0, JNIFieldAccess::INT, 181,
       "Incorrect JNI use: trying to access static field p.JniTarget.created as instance"},
      {true, 0, stringClass, created, 0, JNIFieldAccess::INT, 187,
       "Incorrect JNI use: incompatible class java.lang.String is used to access static field "
       "p.JniTarget.created"},
      {false, 0, 0, base, 0, JNIFieldAccess::INT, 192,
       "Incorrect JNI use: trying to access instance field p.JniTarget.base of null object"},
      {false, text, 0, base, 0, JNIFieldAccess::INT, 196,
       "Incorrect JNI use: trying to access instance field p.JniTarget.base of incompatible "
       "object"},
      {false, object, 0, shape, text, JNIFieldAccess::OBJECT, 203,
       "Incorrect JNI use: trying to set field p.JniTarget.shape to incompatible object"},
      {false, object, 0, base, 0, JNIFieldAccess::LONG, 209,
       "Incorrect JNI use: trying to access field p.JniTarget.base with incompatible access "
       "type"},
      {false, object, 0, wide, 0, JNIFieldAccess::INT, 209,
       "Incorrect JNI use: trying to access field p.JniTarget.wide with incompatible access "
       "type"},
      {false, object, 0, base, 0, 10, 209,
       "Incorrect JNI use: trying to access field p.JniTarget.base with incompatible access "
       "type"},
  };
  for (const auto& c : misuse) {
    auto r = qvm::testing::runInChild([&] {
      JNIFieldAccess::checkFieldAccess1(c.isStatic, c.obj, c.clazz, c.id, c.value, c.access);
      std::printf("passed");
    });
    EXPECT_EQ(r.exitCode(), 9) << c.text << "\n" << r.out;
    EXPECT_NE(r.err.find("runtime error at runtime/jni/JNIFieldAccess:" + std::to_string(c.line)),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(std::string("\n") + c.text + "\n"), std::string::npos) << r.err;
  }

  // The table's SetObjectField (slot 104) with the long-interface bit.
  using SetObjectField = void (*)(void*, uint64_t, uint64_t, uint64_t);
  const auto setObjectField =
      reinterpret_cast<SetObjectField>(static_cast<const void* const*>(JNI::functionTable())[104]);
  for (const uint64_t value : {object, uint64_t{0}}) {
    auto r = qvm::testing::runInChild([&] {
      nativeCall([&](void* e) {
        setObjectField(e, object, shape | JniIds::LONG_INTERFACE, value);
        return 0;
      });
      std::printf("stored");
    });
    EXPECT_EQ(r.exitCode(), 9) << r.out;
    EXPECT_NE(r.err.find(value == 0 ? "runtime error at runtime/jobject/LongInterface:33"
                                    : "runtime error at runtime/jobject/LongInterface:40"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\nLongInterface should not be used on amd64\n"), std::string::npos);
  }
  // The plain ID stores, and the field reads back.
  nativeCall([&](void* e) {
    setObjectField(e, object, shape, object);
    return 0;
  });
  EXPECT_EQ(*static_cast<uint64_t*>(JNIFieldAccess::fieldAddress(object, shape)), object);
  // The store barrier: an object whose header carries the flag gets its
  // block marked before the store, through the table and through
  // putObjectField.
  qkrn::jobject::HeapObj* header = qkrn::jobject::Ref(object).header();
  auto* block = qkrn::memory::jalloc::HeapBlock::of(qkrn::jobject::Ref(object).headerAddress());
  const uint8_t saved = block->outgoingRefs;
  for (const bool flagged : {false, true}) {
    block->outgoingRefs = 0;
    if (flagged) header->tsWord |= qkrn::jobject::tags::KEY_OBJECT;
    nativeCall([&](void* e) {
      setObjectField(e, object, shape, 0);
      return 0;
    });
    EXPECT_EQ(block->outgoingRefs, flagged ? 1 : 0) << flagged;
    block->outgoingRefs = 0;
    JNIFieldAccess::putObjectField(env(), object, shape, object);
    header->tsWord &= ~qkrn::jobject::tags::KEY_OBJECT;
    EXPECT_EQ(block->outgoingRefs, flagged ? 1 : 0) << flagged;
  }
  block->outgoingRefs = saved;
  EXPECT_EQ(*static_cast<uint64_t*>(JNIFieldAccess::fieldAddress(object, shape)), object);
}

// An exception pending before a call is pending after it, the call having
// run; the variadic accessors count calls up to 10 and the A form does not;
// a call with too little stack left raises StackOverflowError and runs
// nothing.
TEST_F(JniCalls, PendingExceptionsCallCountersAndTheStackReserve) {
  const uint64_t cls = load("p.JniTarget");
  ASSERT_NE(compile(cls), nullptr);
  auto* sGet = static_cast<JNIMethodDesc*>(
      nativeCall([&](void* e) { return jnitest_getMethodID(e, cls, "sGet", "()I", 1); }));
  auto* sSet = static_cast<JNIMethodDesc*>(
      nativeCall([&](void* e) { return jnitest_getMethodID(e, cls, "sSet", "(I)V", 1); }));
  ASSERT_NE(sGet, nullptr);
  ASSERT_NE(sSet, nullptr);
  nativeCall([&](void* e) {
    jnitest_callStaticVoidInt(e, cls, sSet, 41);
    return 0;
  });

  // Some exception object, pending across a call.
  EXPECT_EQ(nativeCall([&](void* e) { return jnitest_getMethodID(e, cls, "absent", "()V", 0); }),
            nullptr);
  const uint64_t pending = env()->exceptionObj;
  ASSERT_NE(pending, 0u);
  EXPECT_EQ(nativeCall([&](void* e) { return jnitest_callStaticInt(e, cls, sGet); }), 41);
  EXPECT_EQ(env()->exceptionObj, pending);
  env()->exceptionObj = 0;

  const uint8_t before = sGet->callCounter;
  for (int i = 0; i < 12; ++i) {
    nativeCall([&](void* e) { return jnitest_callStaticInt(e, cls, sGet); });
  }
  EXPECT_EQ(sGet->callCounter, 10) << "from " << int{before};
  nativeCall([&](void* e) { return jnitest_callIntA(e, cls, sGet, nullptr); });
  EXPECT_EQ(sGet->callCounter, 10);

  // The stack base just below this frame: no call has room.
  ASSERT_TRUE(qkrn::excepts::PreallocatedExceptions::init(ee())) << takePending(ee());
  const uint64_t stackBase = env()->stackBase;
  env()->stackBase = reinterpret_cast<uint64_t>(__builtin_frame_address(0)) - 8192;
  nativeCall([&](void* e) {
    jnitest_callStaticVoidInt(e, cls, sSet, 99);
    return 0;
  });
  env()->stackBase = stackBase;
  // The thread's preallocated StackOverflowError (start-up makes it; none
  // here), and no conversion's IllegalArgumentException.
  EXPECT_EQ(env()->exceptionObj, qkrn::excepts::PreallocatedExceptions::stackOverflowError());
  env()->exceptionObj = 0;
  EXPECT_EQ(nativeCall([&](void* e) { return jnitest_callStaticInt(e, cls, sGet); }), 41)
      << "the method did not run";
}

// The JVM interface's class-name and OS-file services, called as the shim
// calls them: Class.getName's text for classes, arrays and primitives (a
// null class raises NullPointerException and answers null); a new OS file
// in the descriptor's `virtualFile` (the streams' open-file record over it),
// its `fd` untouched.
TEST_F(JniCalls, TheClassNameAndOsFileServicesOfTheJvmInterface) {
  using qkrn::jni::jvm::JVMInterface;
  using qkrn::typedesc::TypeDesc;
  using qkrn::typedesc::builtin::PrimTypeCode;
  auto* const* table = JVMInterface::table();
  auto getClassName = reinterpret_cast<uint64_t (*)(void*, uint64_t)>(table[2]);
  auto setOSFile = reinterpret_cast<void (*)(void*, uint64_t, int32_t)>(table[10]);
  const uint64_t cls = load("p.JniTarget");
  ASSERT_NE(compile(cls), nullptr);
  auto* intType = reinterpret_cast<TypeDesc*>(PrimTypeCode::typeDescForLetter('I'));
  const struct {
    uint64_t cls;
    const char* name;
  } classes[] = {
      {cls, "p.JniTarget"},
      {ClassLoading::loadClass(ee(), 0, "java.lang.Object"), "java.lang.Object"},
      {VR_GetClassObject(intType, 0), "int"},
      {VR_GetClassObject(intType, 1), "[I"},
      {VR_GetClassObject(ClassObject::typeDescOf(ClassObject::fromReference(cls)), 2),
       "[[Lp.JniTarget;"},
  };
  for (const auto& c : classes) {
    ASSERT_NE(c.cls, 0u) << c.name;
    const uint64_t name = nativeCall([&](void* e) { return getClassName(e, c.cls); });
    ASSERT_NE(name, 0u) << c.name << takePending(ee());
    const std::u16string chars(
        reinterpret_cast<const char16_t*>(qkrn::jobject::JavaString::chars(name)),
        static_cast<size_t>(qkrn::jobject::JavaString::count(name)));
    EXPECT_EQ(std::string(chars.begin(), chars.end()), c.name);
  }
  EXPECT_EQ(nativeCall([&](void* e) { return getClassName(e, 0); }), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.NullPointerException: ");

  const uint64_t fdClass = load("p.JniFileDescriptor");
  auto* fdType = compile(fdClass);
  ASSERT_NE(fdType, nullptr);
  auto* ctor = static_cast<JNIMethodDesc*>(
      nativeCall([&](void* e) { return jnitest_getMethodID(e, fdClass, "<init>", "()V", 0); }));
  ASSERT_NE(ctor, nullptr) << takePending(ee());
  const uint64_t descriptor =
      nativeCall([&](void* e) { return jnitest_newObjectA(e, fdClass, ctor); });
  ASSERT_NE(descriptor, 0u) << takePending(ee());
  const auto fdOffset = static_cast<uint32_t>(Members::builtInFieldOffset(fdType, "fd", "I"));
  const auto fileOffset =
      static_cast<uint32_t>(Members::builtInFieldOffset(fdType, "virtualFile", "J"));
  EXPECT_EQ(qkrn::memory::heapword::fieldS32(descriptor, fdOffset), 7) << "the constructor ran";
  EXPECT_EQ(qkrn::memory::heapword::fieldU64(descriptor, fileOffset), 0u);
  // The offsets of this descriptor class, looked up afresh.
  qkrn::natives::io::IOUtils::setLayoutForTests(-1, -1, -1);
  const int handle = ::dup(2);
  ASSERT_GE(handle, 0);
  nativeCall([&](void* e) {
    setOSFile(e, descriptor, handle);
    return 0;
  });
  EXPECT_EQ(takePending(ee()), "");
  // The field holds the streams' open-file record over the new file, with
  // the descriptor as its one user.
  auto* record = reinterpret_cast<qkrn::natives::io::StreamFile*>(
      qkrn::memory::heapword::fieldU64(descriptor, fileOffset));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->users, 1u);
  auto* file = static_cast<qkrn::filesys::vfs::OSVirtualFile*>(record->file);
  EXPECT_EQ(file->handle(), handle);
  EXPECT_EQ(qkrn::memory::heapword::fieldS32(descriptor, fdOffset), 7);
  // The last user's release closes the descriptor.
  qkrn::memory::heapword::fieldU64(descriptor, fileOffset) = 0;
  qkrn::natives::io::IOUtils::release(env(), record);
  EXPECT_EQ(::fcntl(handle, F_GETFD), -1) << "closed";
  qkrn::natives::io::IOUtils::setLayoutForTests(-1, -1, -1);
}

// The JVM interface's services over the class library's natives and the
// stack inspection, called as the shim calls them from a thread that runs no
// Java code: Thread.sleep's body (0 yields; a negative time raises, the
// exception pending), System.arraycopy's body (a copy, then its null check),
// and the caller queries, which find no Java frame (null, nothing pending).
TEST_F(JniCalls, TheSleepCopyAndCallerServicesOfTheJvmInterface) {
  using qkrn::jni::jvm::JVMInterface;
  using qkrn::typedesc::TypeDesc;
  using qkrn::typedesc::builtin::PrimTypeCode;
  auto* const* table = JVMInterface::table();
  auto sleep = reinterpret_cast<void (*)(void*, uint64_t, int64_t)>(table[3]);
  auto latestLoader = reinterpret_cast<uint64_t (*)(void*)>(table[5]);
  auto callerClass = reinterpret_cast<uint64_t (*)(void*, int32_t)>(table[6]);
  auto arrayCopy =
      reinterpret_cast<void (*)(void*, uint64_t, uint64_t, int32_t, uint64_t, int32_t, int32_t)>(
          table[9]);

  nativeCall([&](void* e) {
    sleep(e, 0, 0);
    return 0;
  });
  EXPECT_EQ(takePending(ee()), "");
  nativeCall([&](void* e) {
    sleep(e, 0, -1);
    return 0;
  });
  EXPECT_EQ(takePending(ee()), "java.lang.IllegalArgumentException: timeout value is negative");

  auto* intType = reinterpret_cast<const TypeDesc*>(PrimTypeCode::typeDescForLetter('I'));
  const uint64_t ints = qkrn::memory::jalloc::Allocator::newArray(ee(), intType, 6);
  ASSERT_NE(ints, 0u);
  auto* elements = reinterpret_cast<int32_t*>(
      static_cast<qkrn::jobject::JavaArray*>(
          static_cast<void*>(qkrn::jobject::JavaObj::fromReference(ints)))
          ->firstElement());
  for (int32_t i = 0; i < 6; ++i) elements[i] = 10 + i;
  nativeCall([&](void* e) {
    arrayCopy(e, 0, ints, 0, ints, 2, 3);
    return 0;
  });
  EXPECT_EQ(takePending(ee()), "");
  EXPECT_EQ(std::vector<int32_t>(elements, elements + 6),
            (std::vector<int32_t>{10, 11, 10, 11, 12, 15}))
      << "an overlapping copy moves as through a temporary";
  nativeCall([&](void* e) {
    arrayCopy(e, 0, 0, 0, ints, 0, 1);
    return 0;
  });
  EXPECT_EQ(takePending(ee()).rfind("java.lang.NullPointerException", 0), 0u);

  EXPECT_EQ(nativeCall([&](void* e) { return callerClass(e, 0); }), 0u);
  EXPECT_EQ(nativeCall([&](void* e) { return latestLoader(e); }), 0u);
  EXPECT_EQ(takePending(ee()), "");
}

// Stack-trace elements of call sites in run-time compiled code: each names
// the method whose code holds the site; a method with bytecode through its
// line record (the class's SourceFile, the line of the method's first
// instruction for a site in its prologue), a native one through the class's
// method table (no file, line -2). The oracle of the names is javap's member
// list.
TEST_F(JniCalls, CallSitesInCompiledMethodsNameTheirMethodsAsJavapListsThem) {
  const uint64_t cls = load("p.JniTarget");
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  std::set<std::string> named;
  int sites = 0;
  auto text = [](uint64_t s) {
    if (s == 0) return std::string("<null>");
    const std::u16string chars(
        reinterpret_cast<const char16_t*>(qkrn::jobject::JavaString::chars(s)),
        static_cast<size_t>(qkrn::jobject::JavaString::count(s)));
    return std::string(chars.begin(), chars.end());
  };
  for (uint32_t i = 0; i < Members::methodNum(td); ++i) {
    const uint64_t code = td->methodCodeAddress(i);
    if (code == 0 || (code & 1) != 0) continue;
    const uint64_t element = qkrn::excepts::stacktrace::StackTrace::resolveCallSite(
        env(), 0, td->asTypeDesc(), code + 4, -1);
    ASSERT_NE(element, 0u) << takePending(ee());
    ++sites;
    using qkrn::classload::LibraryObjects;
    auto field = [&](const char* name, const char* signature) {
      return *LibraryObjects::field<uint64_t>(
          element, LibraryObjects::instanceFieldOffsetOf(element, name, signature));
    };
    EXPECT_EQ(text(field("declaringClass", "Ljava/lang/String;")), "p.JniTarget");
    const int32_t line = *LibraryObjects::field<int32_t>(
        element, LibraryObjects::instanceFieldOffsetOf(element, "lineNumber", "I"));
    if ((Members::methodModifiers(td, i) & 0x100) != 0) {
      EXPECT_EQ(field("fileName", "Ljava/lang/String;"), 0u);
      EXPECT_EQ(line, -2);
    } else {
      EXPECT_EQ(text(field("fileName", "Ljava/lang/String;")), "JniTarget.java");
      EXPECT_GT(line, 0);
    }
    named.insert(text(field("methodName", "Ljava/lang/String;")));
  }
  EXPECT_GT(sites, 20);
  // javap -p: "name(...)" of each method, constructors as <init>.
  std::set<std::string> listed;
  std::istringstream lines(
      capture("javap -p " + shellQuote(std::string(QVM_JIT_CLASSES) + "/p/JniTarget.class")));
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find('(');
    if (open == std::string::npos || line.find(");") == std::string::npos) continue;
    const size_t start = line.rfind(' ', open) + 1;
    const std::string name = line.substr(start, open - start);
    listed.insert(name == "p.JniTarget" ? "<init>" : name);
  }
  EXPECT_EQ(named, listed);

  // Through a backtrace: an inlined entry before its physical one reads
  // "<unknown>", line -1; the physical one (a method with bytecode) its file
  // and line; the marker of traces turned off reads "Unknown".
  using qkrn::excepts::stacktrace::Backtrace;
  uint64_t code = 0;
  for (uint32_t i = 0; code == 0 && i < Members::methodNum(td); ++i) {
    if ((td->methodCodeAddress(i) & 1) == 0) code = td->methodCodeAddress(i);
  }
  const uint64_t backtrace = Backtrace::newBacktrace(env(), 2);
  ASSERT_NE(backtrace, 0u);
  Backtrace::setFrame(backtrace, 0, reinterpret_cast<uint64_t>(td), 1);
  Backtrace::setFrame(backtrace, 1, reinterpret_cast<uint64_t>(td), code + 4);
  auto describe = [&](uint64_t element) {
    using qkrn::classload::LibraryObjects;
    auto string = [&](const char* name) {
      return text(*LibraryObjects::field<uint64_t>(
          element, LibraryObjects::instanceFieldOffsetOf(element, name, "Ljava/lang/String;")));
    };
    const int32_t line = *LibraryObjects::field<int32_t>(
        element, LibraryObjects::instanceFieldOffsetOf(element, "lineNumber", "I"));
    return string("declaringClass") + "." + string("methodName") + " " + string("fileName") + " " +
           std::to_string(line);
  };
  const uint64_t inlined = Backtrace::getElement(env(), backtrace, 0);
  ASSERT_NE(inlined, 0u) << takePending(ee());
  EXPECT_EQ(describe(inlined), "p.JniTarget.<unknown> <null> -1");
  const uint64_t physical = Backtrace::getElement(env(), backtrace, 1);
  ASSERT_NE(physical, 0u) << takePending(ee());
  EXPECT_NE(describe(physical).find(" JniTarget.java "), std::string::npos) << describe(physical);
  const uint64_t marker = qkrn::excepts::stacktrace::StackTrace::unknownTraceMarker(env());
  ASSERT_NE(marker, 0u);
  EXPECT_EQ(Backtrace::depth(env(), marker), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const uint64_t unknown = Backtrace::getElement(env(), marker, i);
    ASSERT_NE(unknown, 0u) << takePending(ee());
    EXPECT_EQ(describe(unknown), "Unknown.<unknown> <null> -1");
  }
}

// A native method called from compiled Java code looks at the stack: the
// JVM interface's caller class counts the native's own frame as 0 and its
// compiled caller as 1 (both p.JniCaller) and finds nothing beyond the
// kernel's call; a stack trace taken there names probe (a native method,
// line -2) and then call (its line, 9).
struct ProbeSeen {
  uint64_t callers[3];
  std::vector<std::string> frames;
};
ProbeSeen probeSeen;

int32_t probeNative(void* env, uint64_t, int32_t depth) noexcept {
  auto* table = qkrn::jni::jvm::JVMInterface::table();
  auto callerClass = reinterpret_cast<uint64_t (*)(void*, int32_t)>(table[6]);
  for (int32_t i = 0; i < 3; ++i) {
    probeSeen.callers[i] = qkrn::jni::JNIReference::decode(callerClass(env, i));
  }
  auto* ee = static_cast<ExecEnv*>(env);
  qkrn::jni::FromNative in(ee);
  using qkrn::excepts::stacktrace::Backtrace;
  const uint64_t backtrace = qkrn::excepts::stacktrace::StackTrace::capture(ee, false);
  for (int32_t i = 0; i < Backtrace::depth(ee, backtrace); ++i) {
    const uint64_t element = Backtrace::getElement(ee, backtrace, i);
    if (element == 0) break;
    using qkrn::classload::LibraryObjects;
    auto text = [&](const char* name) {
      const uint64_t s = *LibraryObjects::field<uint64_t>(
          element, LibraryObjects::instanceFieldOffsetOf(element, name, "Ljava/lang/String;"));
      const std::u16string chars(
          reinterpret_cast<const char16_t*>(qkrn::jobject::JavaString::chars(s)),
          static_cast<size_t>(qkrn::jobject::JavaString::count(s)));
      return std::string(chars.begin(), chars.end());
    };
    const int32_t line = *LibraryObjects::field<int32_t>(
        element, LibraryObjects::instanceFieldOffsetOf(element, "lineNumber", "I"));
    probeSeen.frames.push_back(text("declaringClass") + "." + text("methodName") + " " +
                               std::to_string(line));
  }
  return depth * 10;
}

TEST_F(JniCalls, ANativeCalledFromCompiledCodeSeesItsCallersAndItsStackTrace) {
  const uint64_t cls = load("p.JniCaller");
  auto* td = compile(cls);
  ASSERT_NE(td, nullptr);
  ASSERT_TRUE(qkrn::classload::nativelibs::NativeMethodsLinking::registerNative(
      static_cast<qkrn::typedesc::ClassTypeDesc*>(td), "probe", "(I)I",
      reinterpret_cast<void*>(&probeNative)));
  probeSeen = {};
  // Called from the kernel (not from compiled code): the call opens its own
  // transition, so the walk ends at the kernel's call.
  const auto saved = env()->rtCallList;
  env()->rtCallList = {RTCALL_NO_FRAMES, 0, 0};
  EXPECT_EQ(call(td, "call", "(I)I", {{4}, {false}}), 41);
  env()->rtCallList = saved;
  EXPECT_EQ(probeSeen.callers[0], cls);
  EXPECT_EQ(probeSeen.callers[1], cls);
  EXPECT_EQ(probeSeen.callers[2], 0u);
  EXPECT_EQ(probeSeen.frames,
            (std::vector<std::string>{"p.JniCaller.probe -2", "p.JniCaller.call 9"}))
      << "the native's own frame, then its caller's call on line 9";
}

// Backtraces that reflection or JNI could have written: words that are no
// type descriptor, call sites outside every segment or in another class's,
// inlined entries without their physical frame. Each such frame reads
// ("Unknown", "<unknown>", no file, -1); a pair a capture could have written
// still names its method. 10^4 seeded pairs.
TEST_F(JniCalls, ForgedBacktracesReadUnknownFramesAndNeverTheirWords) {
  const uint64_t cls = load("p.JniTarget");
  ClassOrInterfTypeDesc* td = compile(cls);
  ASSERT_NE(td, nullptr);
  uint64_t code = 0;
  for (uint32_t i = 0; code == 0 && i < Members::methodNum(td); ++i) {
    if ((td->methodCodeAddress(i) & 1) == 0 && (Members::methodModifiers(td, i) & 0x100) == 0) {
      code = td->methodCodeAddress(i);
    }
  }
  ASSERT_NE(code, 0u);
  using qkrn::classload::LibraryObjects;
  using qkrn::excepts::stacktrace::Backtrace;
  const uint64_t self = reinterpret_cast<uint64_t>(td);
  uint64_t local = 0;
  const uint64_t typeWords[] = {
      0, 1, self, self + 8, reinterpret_cast<uint64_t>(&local), 0xdeadbeefdeadbeefull, code};
  const uint64_t siteWords[] = {
      0, 1, 1, 2, code + 4, code + 4, self, reinterpret_cast<uint64_t>(&local), 0x7fffffffffffull};
  std::mt19937_64 random(48);
  auto pick = [&](const auto& table) { return table[random() % std::size(table)]; };
  auto text = [](uint64_t s) {
    if (s == 0) return std::string("<null>");
    const std::u16string chars(
        reinterpret_cast<const char16_t*>(qkrn::jobject::JavaString::chars(s)),
        static_cast<size_t>(qkrn::jobject::JavaString::count(s)));
    return std::string(chars.begin(), chars.end());
  };
  constexpr int32_t kFrames = 8;
  int32_t named = 0;
  for (int round = 0; round < 10000 / kFrames; ++round) {
    const uint64_t backtrace = Backtrace::newBacktrace(env(), kFrames);
    ASSERT_NE(backtrace, 0u);
    std::vector<std::pair<uint64_t, uint64_t>> pairs;
    for (int32_t i = 0; i < kFrames; ++i) {
      pairs.emplace_back(random() % 4 == 0 ? random() : pick(typeWords),
                         random() % 4 == 0 ? random() : pick(siteWords));
      Backtrace::setFrame(backtrace, i, pairs.back().first, pairs.back().second);
    }
    auto genuine = [&](int32_t i) { return pairs[i].first == self && pairs[i].second == code + 4; };
    for (int32_t i = 0; i < kFrames; ++i) {
      bool expected = genuine(i);
      if (pairs[i].second == 1) {
        int32_t physical = i + 1;
        while (physical < kFrames && pairs[physical].second == 1) ++physical;
        expected = physical < kFrames && genuine(physical) && pairs[i].first == self;
      }
      const uint64_t element = Backtrace::getElement(env(), backtrace, i);
      ASSERT_NE(element, 0u) << takePending(ee());
      auto field = [&](const char* name) {
        return text(*LibraryObjects::field<uint64_t>(
            element, LibraryObjects::instanceFieldOffsetOf(element, name, "Ljava/lang/String;")));
      };
      const int32_t line = *LibraryObjects::field<int32_t>(
          element, LibraryObjects::instanceFieldOffsetOf(element, "lineNumber", "I"));
      SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(i));
      if (expected) {
        ++named;
        EXPECT_EQ(field("declaringClass"), "p.JniTarget");
      } else {
        EXPECT_EQ(field("declaringClass") + "." + field("methodName") + " " + field("fileName") +
                      " " + std::to_string(line),
                  "Unknown.<unknown> <null> -1");
      }
    }
  }
  EXPECT_GT(named, 0) << "some seeded pairs are ones a capture writes";
}

// The kernel's doPrivileged (bound to a test class that declares it as
// AccessController does) from compiled code: the action's run calls a
// native that walks the stack. The record doPrivileged pushed lands on the
// doPrivileged frame (not on run's frames), names the caller's class and no
// context; the access-control context of that stack (boot-loader classes
// without domains, a privileged frame without context) is null.
// The classes belong to a loader that is not the system loader: the
// compiler takes a name its parsing did not bind from the boot loader for
// the system loader's classes (that loader asks its parent first), and
// this fixture's boot class path holds the p classes too, so JniPrivileged
// would call a boot-loader copy of JniController whose native is unbound.
struct PrivilegedSeen {
  std::vector<std::string> classes;
  std::vector<uint64_t> records;
  uint64_t callerType = 0;
  uint64_t context = 1;
  uint64_t stackContext = 1;
};
PrivilegedSeen privilegedSeen;

int32_t inspectNative(void* env, uint64_t) noexcept {
  auto* ee = static_cast<ExecEnv*>(env);
  qkrn::jni::FromNative in(ee);
  qkrn::excepts::CallStackWalker walker;
  qkrn::excepts::CallStackWalker::init(ee,
                                       qkrn::excepts::CallStackWalker::SKIP_REFLECTIVE |
                                           qkrn::excepts::CallStackWalker::SKIP_RUNTIME,
                                       &walker);
  qkrn::excepts::CallStackEntry e;
  while (walker.next(&e)) {
    privilegedSeen.classes.push_back(
        reinterpret_cast<const qkrn::typedesc::ElemTypeDesc*>(e.type)->nameText());
    privilegedSeen.records.push_back(reinterpret_cast<uint64_t>(e.privilegedFrame));
    if (e.privilegedFrame != nullptr) {
      privilegedSeen.callerType = e.privilegedFrame->callerType;
      privilegedSeen.context = e.privilegedFrame->contextReference();
    }
  }
  privilegedSeen.stackContext =
      qkrn::natives::security::AccessControllerNatives::getStackAccessControlContext(ee);
  return 0;
}

TEST_F(JniCalls, DoPrivilegedHandsItsRecordToItsOwnFrame) {
  qkrn::classload::StandardClassLoaders::systemLoader = newLoader();
  const uint64_t controller = load("p.JniController");
  auto* controllerTd = compile(controller);
  ASSERT_NE(controllerTd, nullptr);
  ASSERT_TRUE(qkrn::classload::nativelibs::NativeMethodsLinking::registerNative(
      static_cast<qkrn::typedesc::ClassTypeDesc*>(controllerTd), "doPrivileged",
      "(Ljava/security/PrivilegedAction;)Ljava/lang/Object;",
      reinterpret_cast<void*>(
          &Java_java_security_AccessController_doPrivileged__Ljava_security_PrivilegedAction_2)));
  const uint64_t cls = load("p.JniPrivileged");
  auto* td = compile(cls);
  ASSERT_NE(td, nullptr);
  ASSERT_TRUE(qkrn::classload::nativelibs::NativeMethodsLinking::registerNative(
      static_cast<qkrn::typedesc::ClassTypeDesc*>(td), "inspect", "()I",
      reinterpret_cast<void*>(&inspectNative)));
  privilegedSeen = {};
  const auto saved = env()->rtCallList;
  env()->rtCallList = {RTCALL_NO_FRAMES, 0, 0};
  EXPECT_EQ(call(td, "go", "()I", {{}, {}}), 1);
  env()->rtCallList = saved;
  EXPECT_EQ(privilegedSeen.classes,
            (std::vector<std::string>{"p.JniPrivileged", "p.JniPrivileged", "p.JniController",
                                      "p.JniPrivileged"}));
  ASSERT_EQ(privilegedSeen.records.size(), 4u);
  EXPECT_EQ(privilegedSeen.records[0], 0u);
  EXPECT_EQ(privilegedSeen.records[1], 0u);
  EXPECT_NE(privilegedSeen.records[2], 0u) << "the doPrivileged frame";
  EXPECT_EQ(privilegedSeen.records[3], 0u);
  EXPECT_EQ(privilegedSeen.callerType, reinterpret_cast<uint64_t>(td));
  EXPECT_EQ(privilegedSeen.context, 0u);
  EXPECT_EQ(privilegedSeen.stackContext, 0u);
  EXPECT_EQ(env()->privilegedFrames, 0u) << "popped";
}

// ThrowNew: the class's (String) constructor with the message, or its
// no-argument one for a null message, makes the pending exception, and no
// local reference stays; a class without that constructor answers -1 with
// NoSuchMethodError pending. ThrowNew checks no class: the library's String
// (whose copy constructor takes the message) stands in for an exception
// class, which the run-time compiler cannot compile yet.
TEST_F(JniCalls, ThrowNewConstructsThePendingException) {
  const uint64_t string = ClassLoading::loadClass(ee(), 0, "java.lang.String");
  const uint64_t object = ClassLoading::loadClass(ee(), 0, "java.lang.Object");
  auto* stringType = compile(string);
  ASSERT_NE(stringType, nullptr);
  for (const char* text : {"boom", ""}) {
    const uint32_t locals = env()->localRefsPool.index;
    EXPECT_EQ(nativeCall([&](void* e) { return jnitest_throwNew(e, string, text); }), 0);
    const uint64_t thrown = env()->exceptionObj;
    ASSERT_NE(thrown, 0u) << text;
    env()->exceptionObj = 0;
    EXPECT_EQ(env()->localRefsPool.index, locals) << "the string's and the object's references go";
    EXPECT_EQ(qkrn::jobject::JavaObj::headerOfReference(thrown)->typeDesc,
              reinterpret_cast<uint64_t>(stringType));
    const auto* chars = qkrn::jobject::JavaString::chars(thrown);
    EXPECT_EQ(std::string(chars, chars + qkrn::jobject::JavaString::count(thrown)), text);
  }
  // A null message: the no-argument constructor.
  EXPECT_EQ(nativeCall([&](void* e) { return jnitest_throwNew(e, object, nullptr); }), 0);
  const uint64_t plain = env()->exceptionObj;
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(
      qkrn::jobject::JavaObj::headerOfReference(plain)->typeDesc,
      reinterpret_cast<uint64_t>(ClassObject::typeDescOf(ClassObject::fromReference(object))));
  env()->exceptionObj = 0;
  // Object has no (String) constructor.
  EXPECT_EQ(nativeCall([&](void* e) { return jnitest_throwNew(e, object, "x"); }), -1);
  EXPECT_EQ(takePending(ee()), "java.lang.NoSuchMethodError: <init>");
}

// Method.invoke and Constructor.newInstance of the class library, called
// through JNI on the reflection objects ToReflectedMethod makes, reach the
// kernel's invoke0 and newInstance0: unboxing and widening of every
// primitive kind, references checked against the parameter types, argument
// counts, receivers (null, of another class, of a subclass that overrides,
// an interface method), results boxed anew, a static initialiser run first,
// stack arguments, an exception of the member wrapped in
// InvocationTargetException, an abstract class. Every case of
// java/reflect-cases.txt, the members' text (toString of Method,
// Constructor and Field) and the ID round trips answer as java 17 does
// (JniReflectOracle), but for the reviewed texts below: the kernel words a
// primitive that does not widen "type mismatch", a reference of another
// class "parameter type mismatch", and an argument that is no wrapper at
// all has no message, where java 17 says "argument type mismatch" for each.
using qkrn::classload::nativelibs::NativeLibrariesLoading;

class JniReflection : public JniCalls {
 protected:
  void* savedJavaLibrary = nullptr;
  std::vector<std::pair<qkrn::typedesc::CoreClass, qkrn::typedesc::ClassOrInterfTypeDesc*>>
      savedWrappers;
  std::vector<std::pair<int32_t, qkrn::excepts::ExceptionClasses::Class>> savedExceptions;

  void SetUp() override {
    JniCalls::SetUp();
    if (HasFatalFailure()) return;
    struct Bound {
      const char* cls;
      const char* name;
      const char* signature;
      void* body;
    };
    const Bound natives[] = {
        {"sun.reflect.NativeMethodAccessorImpl", "invoke0",
         "(Ljava/lang/reflect/Method;Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;",
         reinterpret_cast<void*>(&Java_sun_reflect_NativeMethodAccessorImpl_invoke0)},
        {"sun.reflect.NativeConstructorAccessorImpl", "newInstance0",
         "(Ljava/lang/reflect/Constructor;[Ljava/lang/Object;)Ljava/lang/Object;",
         reinterpret_cast<void*>(&Java_sun_reflect_NativeConstructorAccessorImpl_newInstance0)},
    };
    // The "java" library is the program itself, which exports the class
    // library's natives (the staged one would bring a second kernel).
    savedJavaLibrary = NativeLibrariesLoading::javaLibrary;
    NativeLibrariesLoading::javaLibrary = dlopen(nullptr, RTLD_LAZY);
    ASSERT_NE(NativeLibrariesLoading::javaLibrary, nullptr);
    // The wrapper classes registered as start-up registers them: the
    // class library's, compiled.
    using qkrn::typedesc::CoreClass;
    using qkrn::typedesc::CoreTypeDescs;
    static constexpr std::pair<CoreClass, const char*> kWrappers[] = {
        {CoreClass::Byte, "java.lang.Byte"},           {CoreClass::Boolean, "java.lang.Boolean"},
        {CoreClass::Character, "java.lang.Character"}, {CoreClass::Short, "java.lang.Short"},
        {CoreClass::Integer, "java.lang.Integer"},     {CoreClass::Long, "java.lang.Long"},
        {CoreClass::Float, "java.lang.Float"},         {CoreClass::Double, "java.lang.Double"}};
    for (const auto& [core, name] : kWrappers) {
      savedWrappers.emplace_back(core, CoreTypeDescs::get(core));
      auto* td = compile(ClassLoading::loadClass(ee(), 0, name));
      ASSERT_NE(td, nullptr) << name;
      CoreTypeDescs::registerCore(core, td);
    }
    // The kernel raises the library's classes of the exceptions, as after
    // start-up's binding (the tests' stand-ins have no names
    // that Java code can read).
    using qkrn::excepts::ExceptionClasses;
    for (int32_t c = 0; c < qkrn::excepts::kExceptionCodeCount; ++c) {
      const uint64_t cls = ClassLoading::loadClass(ee(), 0, ExceptionClasses::lookup(c)->name);
      if (cls == 0) {
        takePending(ee());  // a class our library does not have
        continue;
      }
      savedExceptions.emplace_back(c, *ExceptionClasses::lookup(c));
      auto* td = compile(cls);
      ASSERT_NE(td, nullptr) << ExceptionClasses::lookup(c)->name;
      auto constructor = [td](const char* descriptor) {
        const int32_t i = Members::findDeclaredMethod(td, "<init>", descriptor);
        return i < 0 ? nullptr
                     : reinterpret_cast<ExceptionClasses::Constructor>(
                           td->methodCodeAddress(static_cast<uint32_t>(i)));
      };
      ExceptionClasses::bindLibraryClass(c, static_cast<qkrn::typedesc::ClassTypeDesc*>(td),
                                         constructor("()V"), constructor("(Ljava/lang/String;)V"));
    }
    // The accessors' natives are bound as the linker would find them too.
    for (const Bound& n : natives) {
      auto* td = compile(ClassLoading::loadClass(ee(), 0, n.cls));
      ASSERT_NE(td, nullptr) << n.cls;
      ASSERT_TRUE(qkrn::classload::nativelibs::NativeMethodsLinking::registerNative(
          static_cast<qkrn::typedesc::ClassTypeDesc*>(td), n.name, n.signature, n.body));
    }
  }

  void TearDown() override {
    for (const auto& [code, c] : savedExceptions) {
      qkrn::excepts::ExceptionClasses::bindLibraryClass(code, c.td, c.noArgs, c.withString);
    }
    for (const auto& [core, td] : savedWrappers) {
      qkrn::typedesc::CoreTypeDescs::registerCore(core, td);
    }
    NativeLibrariesLoading::javaLibrary = savedJavaLibrary;
    JniCalls::TearDown();
  }

  static std::string casesText() {
    std::ifstream in(QVM_JNI_REFLECT_CASES);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(JniReflection, ReflectiveCallsAndReflectionObjectsAnswerAsJava17Does) {
  const std::string cases = casesText();
  ASSERT_FALSE(cases.empty());
  std::vector<char> out(32768);
  const int written = nativeCall([&](void* e) {
    return jnitest_runReflection(e, cases.c_str(), out.data(), static_cast<int>(out.size()));
  });
  const std::string got(out.data());
  ASSERT_GT(written, 0) << got;
  ASSERT_LT(static_cast<size_t>(written), out.size() - 1) << "the script's output was cut";

  const std::map<std::string, std::string> reviewed = {
      {"short-of-int", "type mismatch"},
      {"short-of-char", "type mismatch"},
      {"char-of-byte", "type mismatch"},
      {"byte-of-short", "type mismatch"},
      {"add-boolean", "type mismatch"},
      {"add-long", "type mismatch"},
      {"add-float", "type mismatch"},
      {"not-int", "type mismatch"},
      {"float-of-double", "type mismatch"},
      {"double-of-boolean", "type mismatch"},
      {"new-mismatch", "type mismatch"},
      {"add-string", "null"},
      {"base-of-string", "parameter type mismatch"}};
  const std::string javaText = "argument type mismatch";
  const std::string oracleCall = "-XX:-ShowCodeDetailsInExceptionMessages p.JniReflectOracle " +
                                 shellQuote(QVM_JNI_REFLECT_CASES);
  std::istringstream lines(oracle(oracleCall.c_str()));
  std::string expected;
  size_t replaced = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto it = reviewed.find(line.substr(0, line.find(' ')));
    const size_t at = line.rfind(javaText);
    if (it != reviewed.end() && at != std::string::npos) {
      line.replace(at, javaText.size(), it->second);
      ++replaced;
    }
    expected += line + "\n";
  }
  EXPECT_EQ(replaced, reviewed.size()) << "each reviewed divergence is seen on java";
  EXPECT_EQ(got, expected);
  EXPECT_EQ(env()->exceptionObj, 0u) << takePending(ee());
}

// The types a Method and a Constructor carry (the script sees only their
// counts: a copy of a Class[] needs start-up's array class): the classes of
// the parameter, exception and return types, arrays and array dimensions
// included, as java 17 names them.
TEST_F(JniReflection, ReflectionObjectsCarryTheMembersTypes) {
  const uint64_t cls = load("p.JniReflectAbstract");
  auto* td = compile(cls);
  ASSERT_NE(td, nullptr);
  qkrn::jni::FromNative in(env());
  auto names = [](uint64_t array) {
    std::string out;
    const auto* a = reinterpret_cast<const qkrn::jobject::JavaArray*>(
        qkrn::jobject::JavaObj::fromReference(array));
    const auto* elements =
        reinterpret_cast<const uint64_t*>(const_cast<qkrn::jobject::JavaArray*>(a)->firstElement());
    for (uint32_t k = 0; k < a->length; ++k) {
      out += (k == 0 ? "" : ",") +
             std::string(ClassObject::nameOf(ClassObject::fromReference(elements[k])));
    }
    return out;
  };
  auto field = [](uint64_t object, const char* name, const char* signature) {
    const int32_t offset =
        qkrn::classload::LibraryObjects::instanceFieldOffsetOf(object, name, signature);
    EXPECT_GE(offset, 0) << name;
    return offset < 0 ? 0 : *qkrn::classload::LibraryObjects::field<uint64_t>(object, offset);
  };
  const int32_t namesIndex =
      Members::findDeclaredMethod(td, "names", "([[Ljava/lang/String;[I)[Ljava/lang/String;");
  ASSERT_GE(namesIndex, 0);
  auto* id = JniIds::methodID(env(), td, static_cast<uint32_t>(namesIndex), true);
  const uint64_t method = qkrn::jni::MemberLookup::toReflectedMethod(env(), id);
  ASSERT_NE(method, 0u) << takePending(ee());
  EXPECT_EQ(names(field(method, "parameterTypes", "[Ljava/lang/Class;")),
            "[[Ljava.lang.String;,[I");
  EXPECT_EQ(names(field(method, "exceptionTypes", "[Ljava/lang/Class;")), "java.lang.Exception");
  EXPECT_STREQ(ClassObject::nameOf(
                   ClassObject::fromReference(field(method, "returnType", "Ljava/lang/Class;"))),
               "[Ljava.lang.String;");
  EXPECT_STREQ(
      ClassObject::nameOf(ClassObject::fromReference(field(method, "clazz", "Ljava/lang/Class;"))),
      "p.JniReflectAbstract");
  const int32_t valueIndex = Members::findDeclaredMethod(td, "value", "()I");
  ASSERT_GE(valueIndex, 0);
  const uint64_t value = qkrn::jni::MemberLookup::toReflectedMethod(
      env(), JniIds::methodID(env(), td, static_cast<uint32_t>(valueIndex), false));
  ASSERT_NE(value, 0u) << takePending(ee());
  EXPECT_EQ(names(field(value, "parameterTypes", "[Ljava/lang/Class;")), "");
  EXPECT_EQ(names(field(value, "exceptionTypes", "[Ljava/lang/Class;")), "java.io.IOException");
  EXPECT_STREQ(ClassObject::nameOf(
                   ClassObject::fromReference(field(value, "returnType", "Ljava/lang/Class;"))),
               "int");
}

// The natives themselves, entered as a native wrapper enters them, where
// the class library's Java side would have refused first: a null argument
// array for a method with parameters has no message; a member whose slot is
// not one of its class's refuses the call; too little stack refuses it
// before any argument is converted; FromReflectedField of a Method
// raises ClassCastException; a null reflection object raises
// NullPointerException.
TEST_F(JniReflection, TheNativesRefuseWhatTheJavaSideDoesNotCheck) {
  const uint64_t cls = load("p.JniReflect");
  ASSERT_NE(compile(cls), nullptr);
  auto* add = static_cast<JNIMethodDesc*>(
      nativeCall([&](void* e) { return jnitest_getMethodID(e, cls, "add", "(II)I", 1); }));
  ASSERT_NE(add, nullptr) << takePending(ee());
  qkrn::jni::FromNative in(env());
  const uint64_t method = qkrn::jni::MemberLookup::toReflectedMethod(env(), add);
  ASSERT_NE(method, 0u) << takePending(ee());
  EXPECT_EQ(qkrn::jni::MemberLookup::fromReflectedMethod(env(), method), add);

  auto invoke0 = [&](uint64_t m, uint64_t args) {
    qkrn::jni::JNI::leaveToNative(nullptr, env());
    const uint64_t r = Java_sun_reflect_NativeMethodAccessorImpl_invoke0(env(), 0, m, 0, args);
    qkrn::jni::JNI::enterFromNative(nullptr, env());
    return r;
  };
  EXPECT_EQ(invoke0(method, 0), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.IllegalArgumentException: ");
  EXPECT_EQ(invoke0(0, 0), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.NullPointerException: ");

  // With 11,264 bytes of stack or less left the call is refused before its
  // arguments are looked at (a String for an int would raise
  // IllegalArgumentException).
  auto* objectClass = compile(ClassLoading::loadClass(ee(), 0, "java.lang.Object"));
  ASSERT_NE(objectClass, nullptr);
  const uint64_t args = qkrn::memory::jalloc::Allocator::newArray(
      ee(), reinterpret_cast<const qkrn::typedesc::TypeDesc*>(objectClass), 2);
  ASSERT_NE(args, 0u);
  auto* argArray =
      reinterpret_cast<qkrn::jobject::JavaArray*>(qkrn::jobject::JavaObj::fromReference(args));
  reinterpret_cast<uint64_t*>(argArray->firstElement())[0] =
      qkrn::jobject::JavaString::newStringUTF(ee(), "x");
  const uint64_t keptBase = env()->stackBase;
  const auto here = reinterpret_cast<uint64_t>(__builtin_frame_address(0));
  env()->stackBase = here - 4096;
  EXPECT_EQ(invoke0(method, args), 0u);
  env()->stackBase = keptBase;
  // The thread's preallocated StackOverflowError (start-up makes it; none
  // here), and no conversion's IllegalArgumentException.
  EXPECT_EQ(env()->exceptionObj, qkrn::excepts::PreallocatedExceptions::stackOverflowError());
  env()->exceptionObj = 0;
  EXPECT_EQ(invoke0(method, args), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.IllegalArgumentException: ") << "then converted";

  const int32_t slotOffset =
      qkrn::classload::LibraryObjects::instanceFieldOffsetOf(method, "slot", "I");
  ASSERT_GE(slotOffset, 0);
  int32_t& slot = *qkrn::classload::LibraryObjects::field<int32_t>(method, slotOffset);
  const int32_t kept = slot;
  for (const int32_t bad : {-1, 100000}) {
    slot = bad;
    EXPECT_EQ(invoke0(method, 0), 0u) << bad;
    EXPECT_EQ(takePending(ee()),
              "java.lang.IllegalArgumentException: no such member slot in its declaring class")
        << bad;
  }
  slot = kept;

  EXPECT_EQ(qkrn::jni::MemberLookup::fromReflectedField(env(), method), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.ClassCastException: ");
  EXPECT_EQ(qkrn::jni::MemberLookup::fromReflectedMethod(env(), 0), nullptr);
  EXPECT_EQ(takePending(ee()), "java.lang.NullPointerException: ");
  EXPECT_EQ(qkrn::jni::MemberLookup::fromReflectedField(env(), 0), 0u);
  EXPECT_EQ(takePending(ee()), "java.lang.NullPointerException: ");
}

// The class loaders' upcalls over the class library's ClassLoader (what
// start-up installs): a library loaded by path for the boot loader (one
// without JNI_OnLoad) is found by ClassLoader.findNative, symbol by symbol
// as the dynamic loader finds it, and its path is the one name of
// loadedLibraryNames; loading it again adds nothing.
TEST_F(JniReflection, TheLoaderUpcallsFindNativesInTheLibrariesALoaderLoaded) {
  using qkrn::bootstrap::JavaCalls;
  using qkrn::classload::ClassLoaderUpcalls;
  auto* loaderClass = compile(ClassLoading::loadClass(ee(), 0, "java.lang.ClassLoader"));
  ASSERT_NE(loaderClass, nullptr);
  ASSERT_TRUE(qkrn::classload::ClassInitialization::ensureInitialized(ee(), loaderClass))
      << takePending(ee());
  const uint64_t load =
      JavaCalls::findMethod(loaderClass, "loadLibrary", "(Ljava/lang/Class;Ljava/lang/String;Z)V");
  ASSERT_NE(load, 0u);
  const char* path = QVM_LIBRARY_WITHOUT_ONLOAD;
  // The path as a String made by the library's own constructor (the kernel's
  // strings take the fixture's stand-in String class).
  auto* stringClass = compile(ClassLoading::loadClass(ee(), 0, "java.lang.String"));
  ASSERT_NE(stringClass, nullptr);
  const uint64_t fromChars = JavaCalls::findMethod(stringClass, "<init>", "([C)V");
  ASSERT_NE(fromChars, 0u);
  auto javaString = [&](const char* text) {
    const auto n = static_cast<int32_t>(std::strlen(text));
    const uint64_t chars = qkrn::memory::jalloc::Allocator::newArray(
        ee(),
        reinterpret_cast<const qkrn::typedesc::TypeDesc*>(
            qkrn::typedesc::builtin::PrimTypeCode::typeDescForLetter('C')),
        n);
    auto* a =
        reinterpret_cast<qkrn::jobject::JavaArray*>(qkrn::jobject::JavaObj::fromReference(chars));
    for (int32_t i = 0; i < n; ++i) {
      reinterpret_cast<uint16_t*>(a->firstElement())[i] = static_cast<uint8_t>(text[i]);
    }
    const uint64_t string = qkrn::memory::jalloc::Allocator::newInstance(
        ee(), static_cast<qkrn::typedesc::ClassTypeDesc*>(stringClass));
    const uint64_t args[] = {string, chars};
    JavaCalls::call(env(), fromChars, args, 2);
    return string;
  };
  for (int time = 0; time < 2; ++time) {
    const uint64_t name = javaString(path);
    ASSERT_NE(name, 0u);
    const uint64_t args[] = {0, name, 1};
    JavaCalls::call(env(), load, args, 3);
    ASSERT_EQ(env()->exceptionObj, 0u) << takePending(ee());
  }
  ClassLoaderUpcalls* saved = ClassLoaderUpcalls::current;
  JavaCalls::installLoaderUpcalls();
  ClassLoaderUpcalls* up = ClassLoaderUpcalls::current;
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr) << "the library stays loaded";
  for (const char* symbol : {"jsin", "jcos", "jtan"}) {
    EXPECT_EQ(up->findNative(env(), 0, symbol), dlsym(handle, symbol)) << symbol;
    EXPECT_NE(up->findNative(env(), 0, symbol), nullptr) << symbol;
  }
  EXPECT_EQ(up->findNative(env(), 0, "Java_no_Such_native"), nullptr);
  EXPECT_EQ(env()->exceptionObj, 0u) << takePending(ee());
  std::vector<std::string> names;
  up->forEachLoadedLibraryName(
      [](const char* name, void* arg) noexcept {
        static_cast<std::vector<std::string>*>(arg)->push_back(name);
      },
      &names);
  EXPECT_EQ(names, std::vector<std::string>{path});
  dlclose(handle);
  ClassLoaderUpcalls::current = saved;
}

}  // namespace
