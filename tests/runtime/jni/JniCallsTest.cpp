// JNI calls of compiled Java methods, driven from C (JniCallsScript.c, gcc
// against the platform's jni.h): javac-built classes (tests/runtime/jni/java)
// found by FindClass through the class road, compiled by the shipped
// libqjit.so over java.lang.Object from the class library, their method IDs
// looked up and called through every Call<Type>Method form, NewObject and
// the member-ID functions. The oracle is java running the same calls
// (JniTargetOracle).
#include "runtime/jni/JNI.h"
#include "runtime/jni/JniIds.h"
#include "runtime/jni/LocalRefsPool.h"
#include "runtime/jni/calls/JNIMetaCall.h"
#include "runtime/jobject/strings/StringPool.h"
#include "tests/runtime/jit/JavaRunFixture.h"
#include "tests/runtime/jni/JniTestLibrary.h"

#include <sstream>

namespace {

using namespace jitrun;
using qkrn::jni::JNI;
using qkrn::jni::JniIds;
using qkrn::jni::JNIMethodDesc;
using qkrn::thread::ExecEnv;

class JniCalls : public JavaRun {
 protected:
  JniCalls() { fromClassLibrary = true; }

  void SetUp() override {
    JavaRun::SetUp();
    // As start-up does: the string pool, the compiler interface's class and
    // the arguments record, then java.lang.Object from the class library.
    ASSERT_TRUE(qkrn::jobject::strings::StringPool::init());
    const uint64_t compilerInterface = ClassLoading::loadClass(
        ee(), 0, "com.corvantis.vex.runtime.compilerinterface.CompilerInterface");
    ASSERT_NE(compilerInterface, 0u) << takePending(ee());
    ASSERT_TRUE(JitDriver::fillArguments(ee())) << takePending(ee());
    const uint64_t object = ClassLoading::loadClass(ee(), 0, "java.lang.Object");
    ASSERT_NE(object, 0u) << takePending(ee());
    ASSERT_NE(compile(object), nullptr);
    ASSERT_TRUE(JniIds::initNumbering());
    env()->jniFunctions = JNI::functionTable();
    if (env()->localRefsPool.objects == 0) {
      ASSERT_NE(qkrn::jni::LocalRefsPool::createPlain(&env()->localRefsPool), nullptr);
    }
    // FindClass asks the system loader (no caller class is looked for yet).
    savedSystemLoader = qkrn::classload::StandardClassLoaders::systemLoader;
    qkrn::classload::StandardClassLoaders::systemLoader = app;
  }
  void TearDown() override {
    qkrn::classload::StandardClassLoaders::systemLoader = savedSystemLoader;
    JavaRun::TearDown();
  }

  ExecEnv* env() { return static_cast<ExecEnv*>(ee()); }
  // Runs native code: the thread SAFE, as between JNI calls.
 public:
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
  // The oracle's lines of the calls whose Java code throws are left out:
  // an exception thrown inside run-time compiled code is not forwarded yet
  // (see the disabled case below).
  std::istringstream lines(oracle("p.JniTargetOracle"));
  std::string expected;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ctorFail ", 0) == 0 || line.rfind("check-1 ", 0) == 0) continue;
    expected += line + "\n";
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(env()->exceptionObj, 0u) << takePending(ee());
}

// Ready for exceptions thrown by run-time compiled code: forwarding one out
// of the compiled method reads the method's code as its code segment
// record (CodeSegments::findExceptionSite) and crashes. Then a constructor
// and a method that throw leave their exception pending and answer null/0.
TEST_F(JniCalls, DISABLED_MethodsThatThrowLeaveTheirExceptionPending) {
  EXPECT_EQ(runScript(this, true), oracle("p.JniTargetOracle"));
}

}  // namespace
