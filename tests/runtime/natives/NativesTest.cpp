// The class library's natives through their exported adapters: each call
// goes as a native method's wrapper makes it (the thread SAFE around the
// call, the adapter's JNI name looked up in the process), on a real thread
// record whose exceptions are real objects of the test heap.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/filesys/vfs/VirtualFile.h"
#include "runtime/filesys/vfs/VirtualFileSystem.h"
#include "runtime/jni/JNI.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/jobject/strings/StringPool.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/natives/java/io/IOUtils.h"
#include "runtime/natives/java/io/RandomAccessFileNatives.h"
#include "runtime/natives/java/lang/ClassNatives.h"
#include "runtime/natives/java/lang/ThreadObjects.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/sync/Synchronization.h"
#include "runtime/typedesc/ArrayTypeRegistry.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/AssertionDirectives.h"
#include "runtime/vmopts/VMOptions.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/natives/NativesTestSupport.h"
#include "tests/runtime/thread/testing/ThreadTestSupport.h"

// One adapter named here pulls the adapters' object, which defines them all,
// out of the kernel's static library.
extern "C" int32_t Java_java_lang_Object_hashCode(qkrn::thread::ExecEnv*, uint64_t) noexcept;

namespace {

using namespace threadtest;
using qkrn::jni::JNI;
using qkrn::jobject::JavaArray;
using qkrn::jobject::JavaObj;
using qkrn::jobject::JavaString;
using qkrn::memory::jalloc::Allocator;
using qkrn::natives::JavaThreadObjects;
using qkrn::natives::io::IOUtils;
using qkrn::thread::JavaThread;
using qkrn::thread::sync::Synchronization;
using qkrn::typedesc::TypeDesc;
using Clock = std::chrono::steady_clock;

// Looks the descriptor up by its type code. The cast gives it the type that the allocator and
// classOf take, so one helper serves both element types and class objects.
const TypeDesc* prim(uint32_t code) {
  return reinterpret_cast<const TypeDesc*>(qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(code));
}

// The descriptor comes from the shared fixture, so arrays and class objects built from it can be
// compared with the fixture's own.
const TypeDesc* objectType() {
  return reinterpret_cast<const TypeDesc*>(fixture::CoreKernel::get().object);
}

const TypeDesc* stringType() {
  return reinterpret_cast<const TypeDesc*>(fixture::CoreKernel::get().string);
}

// Nothing checks that the reference is an array: reading the length or elements through any other
// object's reference would yield unrelated memory.
JavaArray* arrayOf(uint64_t ref) {
  return reinterpret_cast<JavaArray*>(JavaObj::fromReference(ref));
}

template <typename T>
T* elements(uint64_t ref) {
  // T must have the width of the array's element type, because indexing steps by sizeof(T).
  // References are read as uint64_t and chars as uint16_t.
  return reinterpret_cast<T*>(arrayOf(ref)->firstElement());
}

class Natives : public ::testing::Test {
 protected:
  void SetUp() override {
    // The monitor layer once per process, shared with the class-loading
    // fixture of this program.
    startExceptions();
    // Uses the record behind self, which is also the one ee will point to. Exceptions are started
    // first, and ee is prepared last, once the process-wide parts exist.
    classloadtest::startProcess(self.get());
    // The pool belongs to the process while SetUp runs for each test, so later tests find it
    // ready. Strings interned by one test therefore remain for the next.
    if (!qkrn::jobject::strings::StringPool::isInitialized()) {
      ASSERT_TRUE(qkrn::jobject::strings::StringPool::init());
    }
    ee = self.get();
    nativestest::prepareRecord(ee);
  }
  // A failed ASSERT leaves a test early, perhaps with an exception pending. Clearing it here keeps
  // it from outliving the test body.
  void TearDown() override { ee->exceptionObj = 0; }

  // Calls the adapter exported under `name` as a native wrapper does.
  template <typename R, typename... Args>
  R call(const char* name, Args... args) {
    // R has to be spelled out, while the argument types are deduced exactly as passed. Callers
    // therefore write uint64_t{0} or int64_t{-1}: a bare 0 would go as an int where the adapter
    // expects a reference or a long. Static natives take a leading uint64_t{0} in the place of
    // their class.
    return nativestest::callAdapter<R>(ee, name, args...);
  }

  // The pending exception's class and message, cleared.
  std::string take() {
    // Gives "" when nothing is pending, the class alone when there is no message, and otherwise
    // "class: message", as in "java.io.IOException: Invalid file". Comparing with "" is thus the
    // check that a call raised nothing.
    if (ee->exceptionObj == 0) return "";
    std::string out = exceptionClass(ee);
    const std::string message = qvm::testing::ExceptionObjects::message(ee->exceptionObj);
    if (message != "<null>") out += ": " + message;
    // Clearing the exception lets the next adapter call start with none pending, so one take()
    // belongs to one call.
    ee->exceptionObj = 0;
    return out;
  }

  uint64_t newArray(uint32_t code, int32_t n) {
    const uint64_t a = Allocator::newArray(ee, prim(code), n);
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value. After a failure the caller goes on with 0.
    EXPECT_NE(a, 0u);
    return a;
  }
  // elem is the innermost type and dims the dimensions of the whole array: objectType() with 1 and
  // n = 4 gives Object[4], and int with 2 and n = 4 gives int[4][], whose rows are null.
  uint64_t newRefArray(const TypeDesc* elem, uint32_t dims, int32_t n) {
    const uint64_t a =
        dims == 1 ? Allocator::newArray(ee, elem, n) : Allocator::newArrayDims(ee, elem, dims, n);
    EXPECT_NE(a, 0u);
    return a;
  }
  uint64_t string(const char* text) { return JavaString::newStringUTF(ee, text); }
  // Each UTF-16 unit is cut to its low byte, so the result is faithful for ASCII text. Tests with
  // other characters compare the units themselves.
  std::string text(uint64_t s) {
    std::string out;
    for (int32_t i = 0; i < JavaString::count(s); ++i) {
      out += static_cast<char>(JavaString::chars(s)[i]);
    }
    return out;
  }

  // The record outlives the objects below, since members are destroyed in the reverse of their
  // declaration order.
  ThreadRecord self;
  // Set in SetUp from self and not owned. Adapters are called with it, and take() reads the
  // exception from it.
  ExecEnv* ee = nullptr;
  TestObjects objects;
};

// ---- Adapters ----

TEST_F(Natives, EveryNameOfTheExportsFragmentIsAnAdapterOfThisProcess) {
  std::ifstream in(QVM_NATIVES_EXPORTS);
  // The path is a build-time macro. Printing it tells a missing list file apart from a missing
  // adapter.
  ASSERT_TRUE(in) << QVM_NATIVES_EXPORTS;
  // Comparing addresses shows that the process-wide lookup reaches the adapter linked into this
  // program, and not just some symbol of the same name.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "Java_java_lang_Object_hashCode"),
            reinterpret_cast<void*>(&Java_java_lang_Object_hashCode));
  int names = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank lines and lines starting with '#' hold no symbol name and are not counted.
    if (line.empty() || line[0] == '#') continue;
    ++names;
    EXPECT_NE(dlsym(RTLD_DEFAULT, line.c_str()), nullptr) << line;
  }
  // Without a lower limit an empty or truncated list would pass, since the loop would then check
  // nothing.
  EXPECT_GT(names, 50);
}

TEST_F(Natives, AnObjectResultIsALocalReferenceAndARaiseLeavesNull) {
  const uint64_t a = newArray(qkrn::typedesc::ETC_INT, 3);
  // Taken after the array is made, so that the later difference counts what the adapter itself
  // records.
  const uint32_t before = ee->localRefsPool.index;
  const uint64_t copy = call<uint64_t>("Java_java_lang_Object_clone", a);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(ee->localRefsPool.index, before + 1) << "the result is recorded";
  const uint64_t* entries = reinterpret_cast<const uint64_t*>(ee->localRefsPool.objects);
  // The old index is the slot of the new entry: the pool stores at index and then advances it by
  // one.
  EXPECT_EQ(entries[before], copy);
  // A raise: null, nothing recorded, the exception pending for the wrapper.
  EXPECT_EQ(call<uint64_t>("Java_java_lang_System_mapLibraryName", uint64_t{0}, uint64_t{0}), 0u);
  // Still one above the start, which is the entry of the clone. The failed call has added none.
  EXPECT_EQ(ee->localRefsPool.index, before + 1);
  EXPECT_EQ(take(), "java.lang.NullPointerException");
}

// ---- Double and Float bits ----

TEST_F(Natives, FloatingBitsPassUnchangedNaNPayloadsIncluded) {
  // Zero, the sign bit alone, infinity, a signalling NaN, a negative quiet NaN with a payload, 1.0
  // and the smallest subnormal: values that a conversion through arithmetic could alter.
  const uint64_t longs[] = {0,
                            0x8000000000000000ull,
                            0x7ff0000000000000ull,
                            0x7ff0000000000001ull,
                            0xfff8dead0000beefull,
                            0x3ff0000000000000ull,
                            0x0000000000000001ull};
  for (uint64_t bits : longs) {
    double d;
    std::memcpy(&d, &bits, 8);
    // The comparison is made on integers because NaN differs from itself and 0.0 equals -0.0, so
    // comparing the doubles could not prove that the bits are unchanged.
    EXPECT_EQ(static_cast<uint64_t>(
                  call<int64_t>("Java_java_lang_Double_doubleToRawLongBits", uint64_t{0}, d)),
              bits);
    const double back = call<double>("Java_java_lang_Double_longBitsToDouble", uint64_t{0},
                                     static_cast<int64_t>(bits));
    EXPECT_EQ(std::memcmp(&back, &bits, 8), 0) << std::hex << bits;
  }
  // The same kinds at 32 bits. 0x7f800001 and 0x7fbfffff both have the quiet bit clear, so
  // quieting them on the way would change the pattern.
  const uint32_t ints[] = {0, 0x80000000u, 0x7f800001u, 0xffc0beefu, 0x7fbfffffu, 1};
  for (uint32_t bits : ints) {
    float f;
    std::memcpy(&f, &bits, 4);
    EXPECT_EQ(static_cast<uint32_t>(
                  call<int32_t>("Java_java_lang_Float_floatToRawIntBits", uint64_t{0}, f)),
              bits);
    const float back =
        call<float>("Java_java_lang_Float_intBitsToFloat", uint64_t{0}, static_cast<int32_t>(bits));
    EXPECT_EQ(std::memcmp(&back, &bits, 4), 0) << std::hex << bits;
  }
}

// Worked cases: 5 / 3 is about 1.67, so n is 2 and the result 5 - 6 = -1. 5.5 / 2 is 2.75, so n is
// 3 and the result -0.5. 6.5 / 2 is 3.25, so n is again 3 and the result 0.5. Unlike fmod, the
// result can have the sign opposite to the dividend.
TEST_F(Natives, IEEERemainderRoundsTheQuotientToTheNearestEvenInteger) {
  struct Case {
    double a, b, expected;
  };
  // As the divisor, infinity gives the dividend back (n is 0); as the dividend it gives NaN,
  // checked after the table.
  const double inf = INFINITY;
  // The documented API's rules: a - b * n, n nearest a / b, ties to even.
  const Case cases[] = {{5.0, 3.0, -1.0},
                        {5.5, 2.0, -0.5},
                        {6.5, 2.0, 0.5},
                        {-5.0, 3.0, 1.0},
                        {3.0, inf, 3.0},
                        {0.0, 1.0, 0.0},
                        {1e300, 3.0, std::remainder(1e300, 3.0)}};
  for (const Case& c : cases) {
    EXPECT_EQ(call<double>("Java_java_lang_StrictMath_IEEEremainder", uint64_t{0}, c.a, c.b),
              c.expected)
        << c.a << " " << c.b;
  }
  // NaN compares unequal even to itself, so these results cannot be rows of the table and are
  // tested with isnan.
  EXPECT_TRUE(
      std::isnan(call<double>("Java_java_lang_StrictMath_IEEEremainder", uint64_t{0}, 1.0, 0.0)));
  EXPECT_TRUE(
      std::isnan(call<double>("Java_java_lang_StrictMath_IEEEremainder", uint64_t{0}, inf, 2.0)));
}

// ---- Object: identity hash, class, clone ----

TEST_F(Natives, TheIdentityHashIsTheHeaderAddressMarkedHashedOrTheStoredWord) {
  const uint64_t o = objects.make(24);
  // The header pointer is kept across the calls so that the test can see what taking the hash does
  // to the header word.
  auto* header = JavaObj::headerOfReference(o);
  EXPECT_EQ(header->tsWord & qkrn::jobject::tags::HASHED, 0u);
  const int32_t h = call<int32_t>("Java_java_lang_Object_hashCode", o);
  // A reference is the object's address plus a tag of 1, and the header lies 16 bytes before that
  // address, so subtracting 0x11 gives the header's address. The hash is its low 32 bits.
  EXPECT_EQ(static_cast<uint32_t>(h), static_cast<uint32_t>(o - 0x11));
  EXPECT_NE(header->tsWord & qkrn::jobject::tags::HASHED, 0u) << "taking the hash marks it";
  // With the mark masked off the word is 40, the 24 bytes asked for plus the 16 byte header. A
  // hash that disturbed these bits would corrupt the size.
  EXPECT_EQ(header->tsWord & ~qkrn::jobject::tags::HASHED, 40u) << "no other bit changes";
  // The second call meets an object that is already marked and must answer the same value.
  EXPECT_EQ(call<int32_t>("Java_java_lang_Object_hashCode", o), h);
  EXPECT_EQ(call<int32_t>("Java_java_lang_System_identityHashCode", uint64_t{0}, o), h);
  // Null has the identity hash 0 and raises nothing.
  EXPECT_EQ(call<int32_t>("Java_java_lang_System_identityHashCode", uint64_t{0}, uint64_t{0}), 0);
  // Moved by the collector: the word in the object's last four bytes.
  const uint64_t moved = objects.make(24);
  auto* movedHeader = JavaObj::headerOfReference(moved);
  // Set by hand to imitate a moved object. Its address no longer gives the hash, so the adapter
  // has to read the stored word: the last 4 of the object's 40 bytes.
  movedHeader->tsWord |= qkrn::jobject::tags::HASH_STORED;
  *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(movedHeader) + 40 - 4) = 0x5eed1234u;
  EXPECT_EQ(static_cast<uint32_t>(call<int32_t>("Java_java_lang_Object_hashCode", moved)),
            0x5eed1234u);
}

TEST_F(Natives, CloneCopiesArraysAndCloneableInstancesOnly) {
  const uint64_t a = newArray(qkrn::typedesc::ETC_LONG, 5);
  // The elements are 1, 1024 and so on up to 1 << 40. The last needs more than 32 bits, so a copy
  // with too narrow elements would show.
  for (int i = 0; i < 5; ++i) elements<int64_t>(a)[i] = int64_t{1} << (10 * i);
  const uint64_t copy = call<uint64_t>("Java_java_lang_Object_clone", a);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, a);
  EXPECT_EQ(arrayOf(copy)->length, 5u);
  // 40 bytes are 5 longs of 8 bytes.
  EXPECT_EQ(std::memcmp(elements<int64_t>(copy), elements<int64_t>(a), 40), 0);
  // java.lang.String is not Cloneable here.
  const uint64_t s = string("text");
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Object_clone", s), 0u);
  EXPECT_EQ(take(), "java.lang.CloneNotSupportedException");
  // With the template's Cloneable bit, the instance is copied.
  auto* stringTD = fixture::CoreKernel::get().string;
  // The descriptor is shared by the whole process, so the bit is set for one call and cleared
  // right after it, ahead of the ASSERT that could leave the test.
  stringTD->objTypeInfo |= 4;
  const uint64_t s2 = call<uint64_t>("Java_java_lang_Object_clone", s);
  stringTD->objTypeInfo &= ~4u;
  ASSERT_NE(s2, 0u);
  // A new object with equal text: the instance was copied, not handed back.
  EXPECT_NE(s2, s);
  EXPECT_EQ(text(s2), "text");
  EXPECT_EQ(take(), "");
}

TEST_F(Natives, GetClassOfArraysFollowsElementTypeAndDimensions) {
  const uint64_t ints1 = newArray(qkrn::typedesc::ETC_INT, 1);
  // A different length from the first int array. Both must answer the same class, since length is
  // no part of an array's type.
  const uint64_t ints2 = newArray(qkrn::typedesc::ETC_INT, 7);
  const uint64_t longs = newArray(qkrn::typedesc::ETC_LONG, 1);
  const uint64_t ints2d = newRefArray(prim(qkrn::typedesc::ETC_INT), 2, 2);
  const uint64_t objs = newRefArray(objectType(), 1, 2);
  const uint64_t c1 = call<uint64_t>("Java_java_lang_Object_getClass", ints1);
  ASSERT_NE(c1, 0u) << take();
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Object_getClass", ints2), c1);
  const uint64_t cl = call<uint64_t>("Java_java_lang_Object_getClass", longs);
  const uint64_t c2 = call<uint64_t>("Java_java_lang_Object_getClass", ints2d);
  EXPECT_NE(cl, c1);
  EXPECT_NE(c2, c1);
  // Together with the two checks above, this makes int[], long[] and int[][] three distinct
  // classes: neither the element type nor the dimension count may be dropped.
  EXPECT_NE(c2, cl);
  const uint64_t co = call<uint64_t>("Java_java_lang_Object_getClass", objs);
  // For Object[] the class is the registry's own object array descriptor, expressed as a tagged
  // reference.
  EXPECT_EQ(co, JavaObj::toReference(qkrn::typedesc::ArrayTypeRegistry::objectArrayTypeDesc()));
  const uint64_t s = string("x");
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Object_getClass", s),
            fixture::CoreKernel::get().string->classObject);
  EXPECT_EQ(take(), "");
}

// ---- Object: wait and notify ----

TEST_F(Natives, WaitAndNotifyCheckTheirArgumentsAndTheOwner) {
  const uint64_t o = objects.make();
  // The negative timeout comes before the owner test.
  call<void>("Java_java_lang_Object_wait", o, int64_t{-1});
  EXPECT_EQ(take(), "java.lang.IllegalArgumentException: timeout value is negative");
  call<void>("Java_java_lang_Object_wait", o, int64_t{0});
  // A timeout of 0 passes the argument check, so this call reaches the owner test and fails there.
  EXPECT_EQ(take(), "java.lang.IllegalMonitorStateException");
  call<void>("Java_java_lang_Object_notify", o);
  EXPECT_EQ(take(), "java.lang.IllegalMonitorStateException");
  call<void>("Java_java_lang_Object_notifyAll", o);
  EXPECT_EQ(take(), "java.lang.IllegalMonitorStateException");
  // Held twice through the thin lock's reservation: notify is allowed.
  ASSERT_TRUE(Synchronization::enter(ee, o));
  // The second enter makes the depth 2, so the timed wait below has to give up both levels and
  // take both back.
  ASSERT_TRUE(Synchronization::enter(ee, o));
  call<void>("Java_java_lang_Object_notify", o);
  call<void>("Java_java_lang_Object_notifyAll", o);
  EXPECT_EQ(take(), "");
  // A timed wait returns after its time and holds the monitor again.
  const auto start = Clock::now();
  call<void>("Java_java_lang_Object_wait", o, int64_t{30});
  // Nobody notifies this object, so it is the timeout that ends the wait.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(take(), "");
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Thread_holdsLock", uint64_t{0}, o), 1);
  ASSERT_TRUE(Synchronization::exit(ee, o));
  // The second exit succeeds only if the wait restored the depth of 2. After it the monitor is
  // free, as the next check shows.
  ASSERT_TRUE(Synchronization::exit(ee, o));
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Thread_holdsLock", uint64_t{0}, o), 0);
}

// The thread layer raises InterruptedException through its binding, which
// ThreadObjects::bindExceptions fills with the kernel's raises.
class BoundExceptions {
 public:
  // The binding is process-wide. An object of this class fills it for one test and puts the former
  // one back on every way out, failed assertions included.
  BoundExceptions() { qkrn::natives::lang::ThreadObjects::bindExceptions(); }
  ~BoundExceptions() { JavaThreadObjects::binding = saved_; }

 private:
  // The initializer runs before the constructor's body, so this copy holds the binding as it was
  // before bindExceptions changed it.
  JavaThreadObjects::Binding saved_ = JavaThreadObjects::binding;
};

TEST_F(Natives, AnInterruptBeforeOrDuringAWaitRaisesAndClearsTheFlag) {
  BoundExceptions bound;
  const uint64_t o = objects.make();
  ASSERT_TRUE(Synchronization::enter(ee, o));
  // The flag is set before the wait starts. The timeout of 0 means no limit, so the wait must
  // notice the flag on its own: nothing else would wake it.
  JavaThread::setInterrupted(ee);
  call<void>("Java_java_lang_Object_wait", o, int64_t{0});
  EXPECT_EQ(take(), "java.lang.InterruptedException: operation interrupted");
  // Raising the exception consumes the interrupt. If the flag stayed set, the second wait would
  // raise at once without having been woken.
  EXPECT_EQ(ee->interrupted, 0);
  // Woken by another thread's interrupt while it waits without limit.
  std::thread waker([record = ee] {
    // Gives the main thread time to enter the wait. Should the interrupt come earlier, the wait
    // finds the flag at its start and raises the same exception, so the result does not hang on
    // timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The flag goes up before the event is signalled, so a waiter that the event wakes finds the
    // reason for it.
    JavaThread::setInterrupted(record);
    JavaThread::signalInterruptEvent(record);
  });
  call<void>("Java_java_lang_Object_wait", o, int64_t{0});
  // The thread works on this test's record through a plain pointer, so it has to end before the
  // record does.
  waker.join();
  EXPECT_EQ(take(), "java.lang.InterruptedException: operation interrupted");
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Thread_holdsLock", uint64_t{0}, o), 1)
      << "the monitor is held again when the exception is raised";
  ASSERT_TRUE(Synchronization::exit(ee, o));
}

// ---- Thread ----

TEST_F(Natives, SleepYieldsAtZeroRefusesNegativeAndIsInterruptible) {
  BoundExceptions bound;
  JavaThread::setInterrupted(ee);
  call<void>("Java_java_lang_Thread_sleep", uint64_t{0}, int64_t{0});
  EXPECT_EQ(take(), "");
  // The yield neither raises nor uses up the interrupt; the flag set here is the one that the 1000
  // ms sleep further down meets.
  EXPECT_EQ(ee->interrupted, 1) << "sleep(0) leaves the flag set";
  call<void>("Java_java_lang_Thread_sleep", uint64_t{0}, int64_t{-1});
  // The flag is still set at this point, yet the argument error is reported: the negative value is
  // tested before the interrupt.
  EXPECT_EQ(take(), "java.lang.IllegalArgumentException: timeout value is negative");
  call<void>("Java_java_lang_Thread_sleep", uint64_t{0}, int64_t{1000});
  // This interrupt is the flag left over from the start of the test, so the call raises instead of
  // sleeping.
  EXPECT_EQ(take(), "java.lang.InterruptedException: operation interrupted");
  EXPECT_EQ(ee->interrupted, 0);
  // The base for the count is read after the interrupted call, so the difference belongs to the
  // one completed sleep below.
  const int32_t waited = ee->waitedCount;
  auto start = Clock::now();
  call<void>("Java_java_lang_Thread_sleep", uint64_t{0}, int64_t{30});
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_EQ(ee->waitedCount, waited + 1);
  // The sleep must set the state back to runnable when it returns.
  EXPECT_EQ(ee->threadState, THREAD_STATE_RUNNABLE);
  EXPECT_EQ(take(), "");
  // An interrupt ends a long sleep at once.
  std::thread waker([record = ee] {
    // Lets the long sleep begin first, so that the event and not the flag alone has to end it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    JavaThread::setInterrupted(record);
    JavaThread::signalInterruptEvent(record);
  });
  start = Clock::now();
  call<void>("Java_java_lang_Thread_sleep", uint64_t{0}, int64_t{20000});
  waker.join();
  // The interrupt comes after about 50 ms and the full sleep is 20 s, so a limit of 10 s separates
  // the two outcomes even on a slow machine.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(take(), "java.lang.InterruptedException: operation interrupted");
}

TEST_F(Natives, ThreadObjectsFollowTheirRecordThroughEetop) {
  // A reference, so the offsets written below take effect in the thread layer itself. The copy in
  // saved is put back at the end.
  auto& fields = JavaThreadObjects::binding.fields;
  const auto saved = fields;
  // Offsets count from the untagged object address. The four fields fill bytes 8 to 31, which is
  // why the thread objects are made with 32.
  fields.eetop = 8;
  fields.threadStatus = 16;
  fields.stillborn = 20;
  fields.throwableFromStop = 24;
  const uint64_t mine = objects.make(32);
  const uint64_t unstarted = objects.make(32);
  // eetop links the Java object to its record, and setThreadObject links back. The other object
  // keeps eetop at 0, which is how a thread that was never started is told apart.
  JavaThreadObjects::eetop(mine) = reinterpret_cast<uint64_t>(ee);
  ee->setThreadObject(mine);
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Thread_currentThread", uint64_t{0}), mine);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Thread_isAlive", mine), 1);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Thread_isAlive", unstarted), 0);
  // Interrupting a thread that never started has no lasting effect.
  call<void>("Java_java_lang_Thread_interrupt0", unstarted);
  // With no record behind the object there is nowhere to keep the flag, so it reads as clear.
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Thread_isInterrupted", unstarted, uint8_t{0}), 0);
  call<void>("Java_java_lang_Thread_interrupt0", mine);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Thread_isInterrupted", mine, uint8_t{0}), 1);
  // An argument of 1 answers the old value and clears it: this call gives 1 and the next one 0.
  // The call before passed 0 and left the flag as it was.
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Thread_isInterrupted", mine, uint8_t{1}), 1);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Thread_isInterrupted", mine, uint8_t{0}), 0);
  // start0 of a started thread.
  call<void>("Java_java_lang_Thread_start0", mine);
  EXPECT_EQ(take(), "java.lang.IllegalThreadStateException");
  // stop0: null, a thread never started (stillborn), the current thread.
  call<void>("Java_java_lang_Thread_stop0", unstarted, uint64_t{0});
  EXPECT_EQ(take(), "java.lang.NullPointerException");
  // stop0 takes any throwable here. An ordinary exception object is enough, since the test
  // compares references.
  const uint64_t death = qvm::testing::ExceptionObjects::get().make(
      qkrn::excepts::ExceptionCode::IllegalStateException, "stopped");
  call<void>("Java_java_lang_Thread_stop0", unstarted, death);
  EXPECT_EQ(take(), "");
  // The thread has no record to stop, so the request is kept as a mark on the object and raises
  // nothing.
  EXPECT_EQ(JavaThreadObjects::stillborn(unstarted), 1);
  call<void>("Java_java_lang_Thread_stop0", mine, death);
  EXPECT_EQ(ee->exceptionObj, death) << "the current thread raises the throwable at once";
  // Drops the exception so that the next check sees just its own.
  take();
  EXPECT_EQ(call<int32_t>("Java_java_lang_Thread_countStackFrames", mine), 0);
  call<void>("Java_java_lang_Thread_holdsLock", uint64_t{0}, uint64_t{0});
  EXPECT_EQ(take(), "java.lang.NullPointerException");
  // The thread object is detached while the test's offsets still hold, and the saved offsets come
  // back after that.
  ee->setThreadObject(0);
  fields = saved;
}

// ---- Class ----

uint64_t classOf(const TypeDesc* td, uint32_t dims = 0) {
  // dims is the number of array dimensions around the type: 0 gives the class of int, 1 that of
  // int[], 2 that of int[][]. The class function takes a non-const descriptor, hence the cast.
  return VR_GetClassObject(const_cast<TypeDesc*>(td), dims);
}

TEST_F(Natives, PrimitiveAndArrayClassesAnswerTheirKindsAndSupertypes) {
  const uint64_t intClass = classOf(prim(qkrn::typedesc::ETC_INT));
  const uint64_t objectClass = classOf(objectType());
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Class_getPrimitiveClass", uint64_t{0}, string("int")),
            intClass);
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Class_getPrimitiveClass", uint64_t{0}, string("void")),
            classOf(prim(qkrn::typedesc::ETC_VOID)));
  // The wrapper's name is no primitive's name. The answer is null with no exception, which the
  // final take() of this test confirms.
  EXPECT_EQ(
      call<uint64_t>("Java_java_lang_Class_getPrimitiveClass", uint64_t{0}, string("Integer")), 0u);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Class_isPrimitive", intClass), 1);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Class_isArray", intClass), 0);
  // 0x411 is 0x400 + 0x10 + 0x1: abstract, final and public in the class file format's access
  // flags.
  EXPECT_EQ(call<int32_t>("Java_java_lang_Class_getModifiers", intClass), 0x411);
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Class_getSuperclass", intClass), 0u);
  const uint64_t none = call<uint64_t>("Java_java_lang_Class_getInterfaces0", intClass);
  // A primitive has no interfaces, and the answer for that is an empty array, not null.
  ASSERT_NE(none, 0u);
  EXPECT_EQ(arrayOf(none)->length, 0u);

  const uint64_t ints = classOf(prim(qkrn::typedesc::ETC_INT), 1);
  const uint64_t ints2 = classOf(prim(qkrn::typedesc::ETC_INT), 2);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Class_isArray", ints2), 1);
  // Each call strips one dimension: int[][] gives int[], that gives int, and int itself gives
  // null.
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Class_getComponentType", ints2), ints);
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Class_getComponentType", ints), intClass);
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Class_getComponentType", intClass), 0u);
  // The superclass of any array class is Object, even for int[][], whose component is int[].
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Class_getSuperclass", ints2), objectClass);
  EXPECT_EQ(call<int32_t>("Java_java_lang_Class_getModifiers", ints), 0x411);
  const uint64_t both = call<uint64_t>("Java_java_lang_Class_getInterfaces0", ints);
  ASSERT_NE(both, 0u);
  // Cloneable and Serializable (the fixture's interfaces have no class
  // objects to compare).
  EXPECT_EQ(arrayOf(both)->length, 2u);

  const uint64_t stringClass = classOf(stringType());
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Class_getSuperclass", stringClass), objectClass);
  // Object is the root, so it answers null, just as the primitive did.
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Class_getSuperclass", objectClass), 0u);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Class_isInterface", stringClass), 0);
  const uint64_t name = call<uint64_t>("Java_java_lang_Class_getName0", stringClass);
  ASSERT_NE(name, 0u) << take();
  EXPECT_EQ(text(name), "java.lang.String");
  // The same reference both times: the name is not built anew for each call.
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Class_getName0", stringClass), name) << "interned";
  // String.intern: equal strings give one object.
  const uint64_t a = string("java.lang.String");
  // The argument is a separate object with equal text. Interning gives back the name object, so
  // class names and interned strings share one pool.
  EXPECT_EQ(call<uint64_t>("Java_java_lang_String_intern", a), name);
  // Two distinct objects of equal text. The first one interned becomes the shared one, so b
  // answers itself and c answers b. The text must not have been interned earlier in this process,
  // because the pool lasts across tests.
  const uint64_t b = string("fresh text"), c = string("fresh text");
  EXPECT_EQ(call<uint64_t>("Java_java_lang_String_intern", b), b);
  EXPECT_EQ(call<uint64_t>("Java_java_lang_String_intern", c), b);
  // Covers every call above: none of the null answers came with an exception.
  EXPECT_EQ(take(), "");
}

TEST_F(Natives, InstanceAndAssignabilityTests) {
  const uint64_t stringClass = classOf(stringType());
  const uint64_t objectClass = classOf(objectType());
  // Null is an instance of no class, and asking is not an error.
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Class_isInstance", stringClass, uint64_t{0}), 0);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Class_isInstance", stringClass, string("s")), 1);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Class_isInstance", objectClass, string("s")), 1);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Class_isInstance", stringClass,
                          newArray(qkrn::typedesc::ETC_INT, 1)),
            0);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Class_isAssignableFrom", objectClass, stringClass), 1);
  EXPECT_EQ(call<uint8_t>("Java_java_lang_Class_isAssignableFrom", stringClass, objectClass), 0);
  EXPECT_EQ(take(), "");
  // The return value is ignored here, since an exception is what the call is expected to leave.
  call<uint8_t>("Java_java_lang_Class_isAssignableFrom", stringClass, uint64_t{0});
  EXPECT_EQ(take(), "java.lang.NullPointerException");
  call<uint64_t>("Java_java_lang_Class_forName0", uint64_t{0}, string("java/lang/String"),
                 uint8_t{1}, uint64_t{0}, uint64_t{0});
  // The name has to use dots. With slashes even an existing class is refused, and the message
  // repeats the name as it was given.
  EXPECT_EQ(take(), "java.lang.ClassNotFoundException: java/lang/String");
  call<uint64_t>("Java_java_lang_Class_forName0", uint64_t{0}, uint64_t{0}, uint8_t{1}, uint64_t{0},
                 uint64_t{0});
  EXPECT_EQ(take(), "java.lang.NullPointerException");
}

TEST(AssertionStatus, TheFirstMatchingDirectiveDecidesAndDefaultsFollowTheLoader) {
  using qkrn::natives::lang::ClassNatives;
  using qkrn::vmopts::AssertionDirectives;
  using qkrn::vmopts::VMOptions;
  // The options are in command line order. boot tells whether the class belongs to the boot
  // loader, which decides whether -ea or -esa supplies the default.
  struct Case {
    std::vector<const char*> options;
    const char* name;
    bool boot;
    bool expected;
  };
  // Package directives match whole name parts: p... covers p.C and p.q.C, but not pX.C, nor a
  // class named p, which lies in no package. With -ea:p... and -da:p.q... together, p.q.C answers
  // false while p.r.C, matched by the first alone, answers true.
  const Case cases[] = {
      {{"-ea:p..."}, "p.q.C", false, true},
      {{"-ea:p..."}, "p.C", false, true},
      {{"-ea:p..."}, "pX.C", false, false},
      {{"-ea:p..."}, "p", false, false},
      // The unnamed package covers classes without a package only.
      {{"-ea:..."}, "C", false, true},
      {{"-ea:..."}, "p.C", false, false},
      {{"-ea:p...", "-da:p.q..."}, "p.q.C", false, false},
      {{"-ea:p...", "-da:p.q..."}, "p.r.C", false, true},
      {{"-ea:p...", "-da:p.C"}, "p.C", false, false},
      {{"-ea"}, "p.C", false, true},
      {{"-ea"}, "java.lang.String", true, false},
      {{"-esa"}, "java.lang.String", true, true},
      {{"-esa"}, "p.C", false, false},
      {{"-ea", "-da:p.C"}, "p.C", false, false},
  };
  for (const Case& c : cases) {
    // Directives pile up in process-wide state, so each case has to begin from an empty list.
    AssertionDirectives::resetForTesting();
    std::string label;
    for (const char* option : c.options) {
      ASSERT_TRUE(VMOptions::parseAssertionDirective(option, false)) << option;
      // The label gathers the options, so a failure prints the full command line of its case.
      label += std::string(option) + " ";
    }
    EXPECT_EQ(ClassNatives::assertionStatusOf(c.name, c.boot), c.expected) << label << c.name;
  }
  // Leaves no directives behind for the tests that run later in this process.
  AssertionDirectives::resetForTesting();
}

TEST_F(Natives, TheBoundThreadLayerRaisesTheKernelsExceptionsAndReadsCharArrayNames) {
  using qkrn::natives::lang::ThreadObjects;
  BoundExceptions bound;
  // A reference to the live binding, which the constructor above has just filled. The functions
  // are called through it, the way the thread layer calls them.
  auto& b = JavaThreadObjects::binding;
  b.throwThreadDeath(ee);
  EXPECT_EQ(take(), "java.lang.ThreadDeath");
  b.throwOutOfMemory(ee, "unable to create new native thread");
  EXPECT_EQ(take(), "java.lang.OutOfMemoryError: unable to create new native thread");
  b.throwArrayIndex(ee);
  EXPECT_EQ(take(), "java.lang.ArrayIndexOutOfBoundsException");
  auto& exceptions = qvm::testing::ExceptionObjects::get();
  EXPECT_TRUE(
      b.isExactlyOutOfMemoryError(exceptions.make(qkrn::excepts::ExceptionCode::OutOfMemoryError)));
  // StackOverflowError is a VirtualMachineError just like OutOfMemoryError, so a test by their
  // common parent would wrongly accept it.
  EXPECT_FALSE(b.isExactlyOutOfMemoryError(
      exceptions.make(qkrn::excepts::ExceptionCode::StackOverflowError)));
  EXPECT_FALSE(b.isExactlyOutOfMemoryError(0));
  EXPECT_EQ(text(b.newString(ee, "main")), "main");
  // A name of 300 characters beyond ASCII is cut at the buffer's 255 bytes,
  // never inside a character.
  const auto savedFields = JavaThreadObjects::binding.fields;
  JavaThreadObjects::binding.fields.name = 8;
  const uint64_t t = objects.make(16);
  const uint64_t chars = newArray(qkrn::typedesc::ETC_CHAR, 300);
  // 'T' takes one byte in UTF-8 and each following 0xe9 takes two, so the full name would need 1 +
  // 299 * 2 = 599 bytes.
  for (int i = 0; i < 300; ++i) elements<uint16_t>(chars)[i] = i == 0 ? 'T' : 0xe9;
  // The name field holds a char[] reference, not a String.
  JavaThreadObjects::name(t) = chars;
  const std::string name = b.nameOf(t);
  // 255 is 1 for 'T' plus 127 characters of 2 bytes.
  EXPECT_EQ(name.size(), 255u);
  EXPECT_EQ(name.substr(0, 3), "T\xc3\xa9");
  JavaThreadObjects::name(t) = 0;
  // A null name reads as an empty string, so callers get text to print in either case.
  EXPECT_STREQ(b.nameOf(t), "");
  // The current thread's inherited context through its adapter.
  ThreadObjects::inheritedContextOffset = 8;
  // A plain string is enough, because the test checks which reference comes back and not its type.
  const uint64_t context = string("a context stand-in");
  const uint64_t me = objects.make(16);
  *reinterpret_cast<uint64_t*>(me - 1 + 8) = context;
  ee->setThreadObject(me);
  EXPECT_EQ(call<uint64_t>("Java_java_security_AccessController_getInheritedAccessControlContext",
                           uint64_t{0}),
            context);
  // The record lets go of the thread object before the offsets that describe that object are
  // reset.
  ee->setThreadObject(0);
  ThreadObjects::inheritedContextOffset = -1;
  JavaThreadObjects::binding.fields = savedFields;
  // A class without the fields (no reflection record) is refused, naming
  // the first missing one, and changes nothing.
  const char* missing = nullptr;
  // String's descriptor has no eetop field to find. The checks below show that the refusal names
  // it and leaves the offsets as they were.
  EXPECT_FALSE(ThreadObjects::bindThreadClass(fixture::CoreKernel::get().string, &missing));
  EXPECT_STREQ(missing, "eetop");
  EXPECT_EQ(JavaThreadObjects::binding.fields.eetop, savedFields.eetop);
}

// ---- System ----

TEST_F(Natives, MapLibraryNameAcceptsUpTo240Characters) {
  const uint64_t z =
      call<uint64_t>("Java_java_lang_System_mapLibraryName", uint64_t{0}, string("z"));
  ASSERT_NE(z, 0u);
  EXPECT_EQ(text(z), "libz.so");
  const std::string longest(240, 'n');
  const uint64_t l =
      call<uint64_t>("Java_java_lang_System_mapLibraryName", uint64_t{0}, string(longest.c_str()));
  ASSERT_NE(l, 0u);
  EXPECT_EQ(text(l), "lib" + longest + ".so");
  const std::string tooLong(241, 'n');
  EXPECT_EQ(
      call<uint64_t>("Java_java_lang_System_mapLibraryName", uint64_t{0}, string(tooLong.c_str())),
      0u);
  EXPECT_EQ(take(), "java.lang.IllegalArgumentException: name too long");
}

TEST_F(Natives, ClocksAgreeWithTheSystemClocks) {
  // Read just before the adapter, so the two times differ by little more than the cost of the
  // call.
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
  const int64_t millis = call<int64_t>("Java_java_lang_System_currentTimeMillis", uint64_t{0});
  // A full second of tolerance allows for a delay between the two readings, yet still exposes a
  // wrong unit or epoch.
  EXPECT_LE(std::llabs(millis - wall), 1000);
  const int64_t n1 = call<int64_t>("Java_java_lang_System_nanoTime", uint64_t{0});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int64_t n2 = call<int64_t>("Java_java_lang_System_nanoTime", uint64_t{0});
  // The sleep lasts at least 20 ms, so a smaller difference would mean a wrong unit or a clock
  // that lags. There is no upper limit, since a sleep may overrun.
  EXPECT_GE(n2 - n1, 20'000'000);
}

TEST_F(Natives, EnvironmentValuesAreDecodedAsUtf8) {
  // x, e-acute, U+1F600 (a surrogate pair) and a stray byte.
  ASSERT_EQ(setenv("QVM_NATIVES_TEST_VALUE", "x\xc3\xa9\xf0\x9f\x98\x80\xff", 1), 0);
  const uint64_t v = call<uint64_t>("Java_java_lang_System_getenv0", uint64_t{0},
                                    string("QVM_NATIVES_TEST_VALUE"));
  ASSERT_NE(v, 0u) << take();
  // U+1F600 less 0x10000 is 0xf600. Its upper ten bits, 0x3d, give 0xd83d and its lower ten,
  // 0x200, give 0xde00. The byte 0xff begins no UTF-8 sequence and becomes the replacement
  // character 0xfffd.
  const std::vector<uint16_t> expected = {'x', 0xe9, 0xd83d, 0xde00, 0xfffd};
  EXPECT_EQ(
      std::vector<uint16_t>(JavaString::chars(v), JavaString::chars(v) + JavaString::count(v)),
      expected);
  unsetenv("QVM_NATIVES_TEST_VALUE");
  // An unset variable answers null without an exception, unlike a null name, which raises.
  EXPECT_EQ(call<uint64_t>("Java_java_lang_System_getenv0", uint64_t{0},
                           string("QVM_NATIVES_TEST_VALUE")),
            0u);
  EXPECT_EQ(take(), "");
  call<uint64_t>("Java_java_lang_System_getenv0", uint64_t{0}, uint64_t{0});
  EXPECT_EQ(take(), "java.lang.NullPointerException");
}

TEST_F(Natives, ReflectiveArraysAddOneDimensionToTheirComponent) {
  const uint64_t intClass = classOf(prim(qkrn::typedesc::ETC_INT));
  // The component is int, so the result's class is int[], as the comparison with classOf at one
  // dimension shows.
  const uint64_t ints =
      call<uint64_t>("Java_java_lang_reflect_Array_newArray", uint64_t{0}, intClass, 3);
  ASSERT_NE(ints, 0u) << take();
  EXPECT_EQ(arrayOf(ints)->length, 3u);
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Object_getClass", ints),
            classOf(prim(qkrn::typedesc::ETC_INT), 1));
  // The component is itself an array class here: int[] plus the new dimension gives int[][].
  const uint64_t grid = call<uint64_t>("Java_java_lang_reflect_Array_newArray", uint64_t{0},
                                       classOf(prim(qkrn::typedesc::ETC_INT), 1), 2);
  ASSERT_NE(grid, 0u) << take();
  EXPECT_EQ(call<uint64_t>("Java_java_lang_Object_getClass", grid),
            classOf(prim(qkrn::typedesc::ETC_INT), 2));
  EXPECT_EQ(elements<uint64_t>(grid)[0], 0u) << "rows are not made";
  // Void has a class object but can be no array's component.
  call<uint64_t>("Java_java_lang_reflect_Array_newArray", uint64_t{0},
                 classOf(prim(qkrn::typedesc::ETC_VOID)), 1);
  EXPECT_EQ(take(), "java.lang.IllegalArgumentException");
  call<uint64_t>("Java_java_lang_reflect_Array_newArray", uint64_t{0}, intClass, -1);
  EXPECT_EQ(take(), "java.lang.NegativeArraySizeException");
  call<uint64_t>("Java_java_lang_reflect_Array_newArray", uint64_t{0}, uint64_t{0}, 1);
  EXPECT_EQ(take(), "java.lang.NullPointerException");
}

// ---- System.arraycopy ----

struct CopyCase {
  const char* label;
  // Arrays: i int[], l long[], o Object[], s String[], d int[][].
  char src, dst;
  // True makes the source array serve as the destination too, and dst is then not used.
  bool same;
  int32_t srcPos, dstPos, length;
  const char* expected;  // the exception, "" for none
};

TEST_F(Natives, ArrayCopyChecksInTheirOrder) {
  // Every array has 4 elements. Position 4 with length 0 is allowed since 4 + 0 does not exceed 4,
  // while position 5 is refused even for no elements. 2 + 3 and 3 + 2 both make 5 and are out of
  // bounds.  1 + 0x7fffffff would turn negative in 32 bits and slip past a plain comparison.
  const CopyCase cases[] = {
      {"int[] into long[]", 'i', 'l', false, 0, 0, 1, "java.lang.ArrayStoreException"},
      {"int[] into Object[]", 'i', 'o', false, 0, 0, 1, "java.lang.ArrayStoreException"},
      {"Object[] into int[]", 'o', 'i', false, 0, 0, 1, "java.lang.ArrayStoreException"},
      {"int[][] into Object[]", 'd', 'o', false, 0, 0, 4, ""},
      {"int[][] into int[]", 'd', 'i', false, 0, 0, 1, "java.lang.ArrayStoreException"},
      {"int[] into int[][]", 'i', 'd', false, 0, 0, 1, "java.lang.ArrayStoreException"},
      {"length 0 at the end", 'i', 'i', false, 4, 4, 0, ""},
      {"length 0 beyond the end", 'i', 'i', false, 5, 0, 0,
       "java.lang.ArrayIndexOutOfBoundsException"},
      {"negative length", 'i', 'i', false, 0, 0, -1, "java.lang.ArrayIndexOutOfBoundsException"},
      {"negative source position", 'i', 'i', false, -1, 0, 1,
       "java.lang.ArrayIndexOutOfBoundsException"},
      {"destination too short", 'i', 'i', false, 0, 2, 3,
       "java.lang.ArrayIndexOutOfBoundsException"},
      {"bounds of a checked copy", 'o', 's', false, 3, 0, 2,
       "java.lang.ArrayIndexOutOfBoundsException"},
      {"String[] into Object[]", 's', 'o', false, 0, 0, 4, ""},
      {"a large length that would wrap", 'i', 'i', false, 1, 0, 0x7fffffff,
       "java.lang.ArrayIndexOutOfBoundsException"},
  };
  for (const CopyCase& c : cases) {
    // Fresh arrays for each case, so no case sees another's elements. References start as null, so
    // the cases that copy them test the types and bounds alone.
    auto make = [&](char kind) -> uint64_t {
      switch (kind) {
        case 'i':
          return newArray(qkrn::typedesc::ETC_INT, 4);
        case 'l':
          return newArray(qkrn::typedesc::ETC_LONG, 4);
        case 'o':
          return newRefArray(objectType(), 1, 4);
        case 's':
          return newRefArray(stringType(), 1, 4);
        default:
          // The remaining letter is 'd', an int[4][] with null rows.
          return newRefArray(prim(qkrn::typedesc::ETC_INT), 2, 4);
      }
    };
    const uint64_t src = make(c.src);
    const uint64_t dst = c.same ? src : make(c.dst);
    call<void>("Java_java_lang_System_arraycopy", uint64_t{0}, src, c.srcPos, dst, c.dstPos,
               c.length);
    // The table uses "" for success, which is also what take() returns when nothing is pending.
    EXPECT_EQ(take(), c.expected) << c.label;
  }
  // Null comes first, even with a negative length; a non-array next.
  const uint64_t ints = newArray(qkrn::typedesc::ETC_INT, 4);
  call<void>("Java_java_lang_System_arraycopy", uint64_t{0}, uint64_t{0}, 0, ints, 0, -1);
  // The length of -1 is wrong as well, so this shows which of the two checks comes first.
  EXPECT_EQ(take(), "java.lang.NullPointerException");
  call<void>("Java_java_lang_System_arraycopy", uint64_t{0}, string("s"), -5, ints, 0, 1);
  // The source position of -5 would fail the bounds test, so the type of the source is examined
  // before any position.
  EXPECT_EQ(take(), "java.lang.ArrayStoreException");
}

TEST_F(Natives, ACheckedCopyKeepsTheElementsBeforeTheFirstMisfit) {
  // Object[] {s0, null, int[], s3} into String[]: two copied, then the
  // exception.
  const uint64_t src = newRefArray(objectType(), 1, 4);
  const uint64_t s0 = string("a"), s3 = string("d");
  const uint64_t misfit = newArray(qkrn::typedesc::ETC_INT, 1);
  elements<uint64_t>(src)[0] = s0;
  elements<uint64_t>(src)[1] = 0;
  elements<uint64_t>(src)[2] = misfit;
  elements<uint64_t>(src)[3] = s3;
  const uint64_t dst = newRefArray(stringType(), 1, 4);
  const uint64_t marker = string("m");
  // A marker in every slot makes written and untouched slots distinguishable. Null would not do,
  // since null is among the copied values.
  for (int i = 0; i < 4; ++i) elements<uint64_t>(dst)[i] = marker;
  call<void>("Java_java_lang_System_arraycopy", uint64_t{0}, src, 0, dst, 0, 4);
  EXPECT_EQ(take(), "java.lang.ArrayStoreException");
  EXPECT_EQ(elements<uint64_t>(dst)[0], s0);
  // Null fits any element type, so it is copied and does not stop the copy.
  EXPECT_EQ(elements<uint64_t>(dst)[1], 0u);
  EXPECT_EQ(elements<uint64_t>(dst)[2], marker);
  // s3 would have fitted, but the copy ends at the misfit and does not skip over it.
  EXPECT_EQ(elements<uint64_t>(dst)[3], marker);
  // Object[] of Strings only into String[]: all copied.
  elements<uint64_t>(src)[2] = s3;
  // The arrays' declared types are the same as before; the elements alone decide that this copy
  // succeeds.
  call<void>("Java_java_lang_System_arraycopy", uint64_t{0}, src, 0, dst, 0, 4);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(elements<uint64_t>(dst)[2], s3);
  // String[][] into String[]: the first non-null element misfits.
  const uint64_t nested = newRefArray(stringType(), 2, 3);
  elements<uint64_t>(nested)[2] = newRefArray(stringType(), 1, 1);
  call<void>("Java_java_lang_System_arraycopy", uint64_t{0}, nested, 0, dst, 0, 3);
  EXPECT_EQ(take(), "java.lang.ArrayStoreException");
  // This slot held s0 after the previous copy, so null here proves that the leading elements were
  // written before the exception.
  EXPECT_EQ(elements<uint64_t>(dst)[0], 0u);
  EXPECT_EQ(elements<uint64_t>(dst)[1], 0u);
}

TEST_F(Natives, CopiesWithinAndBetweenArraysMatchAMemmoveModel) {
  // Seeded copies of every element size, up, down and between arrays, at
  // lengths around the 16-byte head and the bulk copy, against memmove.
  std::mt19937 random(20260218);
  const uint32_t codes[] = {qkrn::typedesc::ETC_BYTE, qkrn::typedesc::ETC_CHAR,
                            qkrn::typedesc::ETC_INT, qkrn::typedesc::ETC_LONG};
  const uint32_t sizes[] = {1, 2, 4, 8};
  // The element size changes every round and the within/between choice every four rounds, so each
  // of the 8 combinations gets 50 rounds. The generator's fixed seed repeats the same cases on
  // every run.
  for (int round = 0; round < 400; ++round) {
    const int k = round % 4;
    const int32_t n = 1 + static_cast<int32_t>(random() % 700);
    const uint64_t a = newArray(codes[k], n);
    const uint64_t b = newArray(codes[k], n);
    auto* bytesA = reinterpret_cast<uint8_t*>(arrayOf(a)->firstElement());
    auto* bytesB = reinterpret_cast<uint8_t*>(arrayOf(b)->firstElement());
    const size_t total = static_cast<size_t>(n) * sizes[k];
    for (size_t i = 0; i < total; ++i) {
      bytesA[i] = static_cast<uint8_t>(random());
      bytesB[i] = static_cast<uint8_t>(random());
    }
    // The length is drawn first, from 0 to n, and then both positions from 0 to n - length, so
    // every case is within bounds. With n = 10 and length 7 the positions run from 0 to 3.
    const int32_t length = static_cast<int32_t>(random() % static_cast<uint32_t>(n + 1));
    const int32_t srcPos = static_cast<int32_t>(random() % static_cast<uint32_t>(n - length + 1));
    const int32_t dstPos = static_cast<int32_t>(random() % static_cast<uint32_t>(n - length + 1));
    const bool within = (round / 4) % 2 == 0;
    // The model starts as the destination's content before the call. It has to be built first,
    // because the adapter changes that array in place.
    std::vector<uint8_t> model(within ? bytesA : bytesB, (within ? bytesA : bytesB) + total);
    std::memmove(model.data() + static_cast<size_t>(dstPos) * sizes[k],
                 bytesA + static_cast<size_t>(srcPos) * sizes[k],
                 static_cast<size_t>(length) * sizes[k]);
    call<void>("Java_java_lang_System_arraycopy", uint64_t{0}, a, srcPos, within ? a : b, dstPos,
               length);
    ASSERT_EQ(take(), "");
    // The whole destination is compared, not just the copied part, so a byte written outside the
    // range fails too.
    ASSERT_EQ(std::memcmp(model.data(), within ? bytesA : bytesB, total), 0)
        << "size " << sizes[k] << " n " << n << " " << srcPos << "->" << dstPos << " x" << length
        << (within ? " within" : " between");
  }
}

// ---- java.io: file descriptors and streams ----

// FileDescriptor {int fd @8; long virtualFile @16} and a stream whose
// FileDescriptor field lies at 8, as objects without reflection records.
class FileNatives : public Natives {
 protected:
  void SetUp() override {
    // The base part comes first: it sets ee, which the file system's start below needs.
    Natives::SetUp();
    // The file system lives as long as the process, so the first test starts it and later ones
    // reuse it.
    if (qkrn::filesys::vfs::VirtualFileSystem::instance() == nullptr) {
      ASSERT_TRUE(qkrn::filesys::vfs::VirtualFileSystem::init(ee));
    }
    // These offsets stand for the fields that reflection would supply. They match the shapes that
    // newStream builds: a descriptor reference at 8, fd at 8 and virtualFile at 16.
    IOUtils::setLayoutForTests(8, 8, 16);
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // picked.
    char pattern[] = "/tmp/qvm-natives-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The offsets are process-wide too, so they are set back to -1 for tests that do not use these
    // objects.
    IOUtils::setLayoutForTests(-1, -1, -1);
    std::string command = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Natives::TearDown();
  }
  uint64_t newStream() {
    // 24 bytes end right after the long at 16, and the stream's 16 bytes right after its one
    // reference at 8.
    const uint64_t descriptor = objects.make(24);
    const uint64_t stream = objects.make(16);
    *reinterpret_cast<uint64_t*>(stream - 1 + 8) = descriptor;
    return stream;
  }
  static uint64_t descriptorOf(uint64_t stream) {
    // Field access by hand: taking the tag of 1 off the reference gives the address that the
    // offsets count from.
    return *reinterpret_cast<uint64_t*>(stream - 1 + 8);
  }
  static int64_t virtualFileOf(uint64_t stream) {
    // Zero means closed. A nonzero value is the open file's record, kept in a Java long.
    return *reinterpret_cast<int64_t*>(descriptorOf(stream) - 1 + 16);
  }
  uint64_t bytes(const std::string& content) {
    const uint64_t a = newArray(qkrn::typedesc::ETC_BYTE, static_cast<int32_t>(content.size()));
    std::memcpy(arrayOf(a)->firstElement(), content.data(), content.size());
    return a;
  }
  static std::string fileText(const std::string& path) {
    // Binary mode, and the whole file at once, so zero bytes and bytes above 0x7f arrive
    // unchanged.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir;
};

TEST_F(FileNatives, StreamsWriteReadAndCloseTheirFiles) {
  const std::string path = dir + "/out.bin";
  const uint64_t out = newStream();
  call<void>("Java_java_io_FileOutputStream_open0", out, string(path.c_str()), uint8_t{0});
  ASSERT_EQ(take(), "");
  EXPECT_NE(virtualFileOf(out), 0);
  const uint64_t data = bytes("xxhello, worldyy");
  // Offset 2 and length 12 pick "hello, world" out of the padded text, so a write that ignored
  // either would leave an x or y in the file.
  call<void>("Java_java_io_FileOutputStream_writeBytes", out, data, 2, 12, uint8_t{0});
  // Just the low eight bits are written: 0x1ff puts the byte 0xff in the file.
  call<void>("Java_java_io_FileOutputStream_write", out, 0x1ff, uint8_t{0});
  EXPECT_EQ(take(), "");
  call<void>("Java_java_io_FileOutputStream_close0", out);
  // The close sets the field to zero, which is what makes the second close silent and the later
  // write fail.
  EXPECT_EQ(virtualFileOf(out), 0);
  EXPECT_EQ(fileText(path), std::string("hello, world\xff", 13));
  // Closing twice is silent; writing after the close is refused.
  call<void>("Java_java_io_FileOutputStream_close0", out);
  EXPECT_EQ(take(), "");
  call<void>("Java_java_io_FileOutputStream_write", out, 1, uint8_t{0});
  EXPECT_EQ(take(), "java.io.IOException: Invalid file");
  // Zero bytes need no file; bad ranges and null come before the file.
  call<void>("Java_java_io_FileOutputStream_writeBytes", out, data, 0, 0, uint8_t{0});
  EXPECT_EQ(take(), "");
  // 10 + 7 is 17 and the array has 16 bytes. The stream is closed, so an answer about the range
  // and not about the file shows which is tested first.
  call<void>("Java_java_io_FileOutputStream_writeBytes", out, data, 10, 7, uint8_t{0});
  EXPECT_EQ(take(), "java.lang.IndexOutOfBoundsException");
  call<void>("Java_java_io_FileOutputStream_writeBytes", out, uint64_t{0}, 0, 1, uint8_t{0});
  EXPECT_EQ(take(), "java.lang.NullPointerException");

  const uint64_t in = newStream();
  call<void>("Java_java_io_FileInputStream_open0", in, string(path.c_str()));
  ASSERT_EQ(take(), "");
  // 12 bytes of text plus the single 0xff.
  EXPECT_EQ(call<int32_t>("Java_java_io_FileInputStream_available", in), 13);
  EXPECT_EQ(call<int32_t>("Java_java_io_FileInputStream_read0", in), 'h');
  EXPECT_EQ(call<int64_t>("Java_java_io_FileInputStream_skip", in, int64_t{6}), 6);
  // A negative count moves back. The position goes from 1 after the read to 7 and then to 5, where
  // the comma is.
  EXPECT_EQ(call<int64_t>("Java_java_io_FileInputStream_skip", in, int64_t{-2}), -2);
  const uint64_t buffer = newArray(qkrn::typedesc::ETC_BYTE, 20);
  // 8 bytes are left from position 5 to the end at 13. Fewer than the 19 asked for is a normal
  // result.
  EXPECT_EQ(call<int32_t>("Java_java_io_FileInputStream_readBytes", in, buffer, 1, 19), 8);
  // The data starts at index 1, as the offset asked. The comma is inserted in front of the 7 bytes
  // " world\xff" to make the expected 8.
  EXPECT_EQ(std::string(arrayOf(buffer)->firstElement() + 1, 8),
            std::string(" world\xff", 7).insert(0, ","));
  // At the end of the file the answer is -1; 0 is kept for requests of no bytes.
  EXPECT_EQ(call<int32_t>("Java_java_io_FileInputStream_readBytes", in, buffer, 0, 5), -1);
  EXPECT_EQ(call<int32_t>("Java_java_io_FileInputStream_read0", in), -1);
  EXPECT_EQ(call<int32_t>("Java_java_io_FileInputStream_available", in), 0);
  EXPECT_EQ(call<int64_t>("Java_java_io_FileInputStream_skip", in, int64_t{100}), 100)
      << "skipping past the end answers the full count";
  call<void>("Java_java_io_FileInputStream_close0", in);
  // A request for no bytes succeeds even though the stream is closed, as on the writing side.
  EXPECT_EQ(call<int32_t>("Java_java_io_FileInputStream_readBytes", in, buffer, 0, 0), 0);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(call<int32_t>("Java_java_io_FileInputStream_read0", in), -1);
  EXPECT_EQ(take(), "java.io.IOException: Invalid file");
  // A missing file.
  // A missing file: the file system's FileNotFoundException (raised by name)
  // passes through and the descriptor stays closed.
  const std::string missing = dir + "/none/such";
  const uint64_t none = newStream();
  call<void>("Java_java_io_FileInputStream_open0", none, string(missing.c_str()));
  EXPECT_NE(ee->exceptionObj, 0u);
  EXPECT_EQ(virtualFileOf(none), 0);
  take();
}

TEST_F(FileNatives, AppendingAddsAtTheEnd) {
  const std::string path = dir + "/log";
  for (const char* line : {"one\n", "two\n"}) {
    // A new stream for each line, so the second one has to find the end of the existing file
    // instead of continuing at a kept position.
    const uint64_t out = newStream();
    call<void>("Java_java_io_FileOutputStream_open0", out, string(path.c_str()), uint8_t{1});
    call<void>("Java_java_io_FileOutputStream_writeBytes", out, bytes(line), 0, 4, uint8_t{1});
    call<void>("Java_java_io_FileOutputStream_close0", out);
    ASSERT_EQ(take(), "");
  }
  EXPECT_EQ(fileText(path), "one\ntwo\n");
}

TEST_F(FileNatives, RandomAccessFilesSeekAndChangeTheirLength) {
  using qkrn::natives::io::RandomAccessFileNatives;
  struct Mode {
    int32_t mode;
    uint32_t vfs;
  };
  // Bit 1 prevails over bit 2, so mode 3 maps like mode 1. Added to mode 2, bit 4 adds 0x100 and
  // bit 8 adds 0x200. Mode 14 has both, and bit 4 prevails.
  const Mode modes[] = {{1, 0x1}, {3, 0x1}, {2, 0x23}, {6, 0x123}, {10, 0x223}, {14, 0x123}};
  for (const Mode& m : modes) EXPECT_EQ(RandomAccessFileNatives::openMode(m.mode), m.vfs) << m.mode;

  const std::string path = dir + "/raf";
  const uint64_t raf = newStream();
  call<void>("Java_java_io_RandomAccessFile_open0", raf, string(path.c_str()), 2);
  ASSERT_EQ(take(), "");
  call<void>("Java_java_io_RandomAccessFile_writeBytes", raf, bytes("0123456789"), 0, 10);
  EXPECT_EQ(call<int64_t>("Java_java_io_RandomAccessFile_getFilePointer", raf), 10);
  EXPECT_EQ(call<int64_t>("Java_java_io_RandomAccessFile_length", raf), 10);
  call<void>("Java_java_io_RandomAccessFile_seek0", raf, int64_t{4});
  // Reading moves the pointer from 4 to 5, so the X below replaces the '5' and leaves the pointer
  // at 6.
  EXPECT_EQ(call<int32_t>("Java_java_io_RandomAccessFile_read0", raf), '4');
  call<void>("Java_java_io_RandomAccessFile_write0", raf, 'X');
  // Shorter than the pointer: the pointer moves to the new end.
  call<void>("Java_java_io_RandomAccessFile_setLength", raf, int64_t{3});
  // The pointer was at 6, beyond the new length of 3, and is pulled back to it.
  EXPECT_EQ(call<int64_t>("Java_java_io_RandomAccessFile_getFilePointer", raf), 3);
  // Longer: the pointer stays.
  call<void>("Java_java_io_RandomAccessFile_seek0", raf, int64_t{1});
  call<void>("Java_java_io_RandomAccessFile_setLength", raf, int64_t{8});
  EXPECT_EQ(call<int64_t>("Java_java_io_RandomAccessFile_getFilePointer", raf), 1);
  // The file grows from 3 bytes to 8 without a write.
  EXPECT_EQ(call<int64_t>("Java_java_io_RandomAccessFile_length", raf), 8);
  EXPECT_EQ(take(), "");
  call<void>("Java_java_io_RandomAccessFile_setLength", raf, int64_t{-1});
  // The length is refused before anything changes, as the 8 bytes found after the close show.
  EXPECT_EQ(take(), "java.io.IOException: Negative length");
  call<void>("Java_java_io_RandomAccessFile_close0", raf);
  // "012" is what the cut left, and the 5 added bytes read as zeros. The X was cut off and does
  // not come back when the file grows.
  EXPECT_EQ(fileText(path), std::string("012\0\0\0\0\0", 8));
  // On a closed file the negative offset is reported first.
  call<void>("Java_java_io_RandomAccessFile_seek0", raf, int64_t{-1});
  EXPECT_EQ(take(), "java.io.IOException: Negative seek offset");
  call<void>("Java_java_io_RandomAccessFile_seek0", raf, int64_t{0});
  EXPECT_EQ(take(), "java.io.IOException: Invalid file");
  call<void>("Java_java_io_FileDescriptor_sync", descriptorOf(raf));
  EXPECT_EQ(take(), "java.io.SyncFailedException: Invalid file");
}

TEST_F(FileNatives, TheStandardStreamsAreDescriptorsOverTheProcesssOwnStreams) {
  // A FileDescriptor-shaped class: fd at 8, virtualFile at 16.
  auto* td = classloadtest::makePreparedClass("qvmtest.StandardDescriptor", nullptr);
  // The size and the type word agree with the objects made by make(24): 24 bytes of object plus a
  // header of 16, 40 in all.
  td->size = 24;
  td->objTypeInfo = 16 + 24;
  const uint64_t cls = td->classObject;
  // Standard output goes to a file while the stream writes.
  std::fflush(stdout);
  // Keeps the real standard output for the return. The flush above comes first, or text already
  // buffered would end up in the test's file.
  const int saved = ::dup(1);
  const std::string path = dir + "/stdout";
  const int file = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  // From here until the second dup2 the process's output goes to the file, so no fatal assertion
  // stands in between: leaving early would keep it redirected.
  ASSERT_EQ(::dup2(file, 1), 1);
  ::close(file);
  const uint64_t out =
      call<uint64_t>("Java_java_io_FileDescriptor_standardStream", cls, int32_t{1});
  const uint64_t stream = objects.make(16);
  // A plain if instead of an ASSERT, so that the real standard output is restored even when no
  // descriptor came back. The check follows afterwards.
  if (out != 0) {
    *reinterpret_cast<uint64_t*>(stream - 1 + 8) = out;
    // 19 is the length of the text with its newline.
    call<void>("Java_java_io_FileOutputStream_writeBytes", stream, bytes("to standard output\n"), 0,
               19, uint8_t{0});
  }
  ::dup2(saved, 1);
  ::close(saved);
  ASSERT_NE(out, 0u) << take();
  EXPECT_EQ(take(), "");
  EXPECT_EQ(*reinterpret_cast<int32_t*>(out - 1 + 8), -1) << "no descriptor number";
  // The open file hangs on virtualFile alone, since the fd field holds -1.
  EXPECT_NE(virtualFileOf(stream), 0);
  EXPECT_EQ(fileText(path), "to standard output\n");
  // Standard output stays open for the process: the test lets go of its
  // record without closing the descriptor.
  auto* record = reinterpret_cast<qkrn::natives::io::StreamFile*>(
      __atomic_exchange_n(IOUtils::virtualFileField(out), int64_t{0}, __ATOMIC_ACQ_REL));
  // The exchange took the record out of the object, so the object now counts as closed and the
  // test owns the record.
  ASSERT_NE(record, nullptr);
  // The file is let go first because its pointer is read from the record, which the next call
  // frees.
  qkrn::filesys::vfs::VirtualFile::release(record->file);
  qkrn::memory::rtalloc::RuntimeAllocator::checkedInstance.release(record);
}

// The number of the lowest free descriptor: the one the next open gets.
int nextDescriptorNumber() {
  // POSIX gives an open the lowest free number, so closing the probe makes its number the next one
  // given out. This holds as long as no other thread opens or closes a descriptor meanwhile.
  const int probe = ::open("/dev/null", O_RDONLY);
  ::close(probe);
  return probe;
}

TEST_F(FileNatives, ASecondCloseNeverClosesADescriptorNumberReusedInBetween) {
  const std::string path = dir + "/f";
  const uint64_t out = newStream();
  // Asked right before the open, so that this is the number the stream is going to receive.
  const int number = nextDescriptorNumber();
  call<void>("Java_java_io_FileOutputStream_open0", out, string(path.c_str()), uint8_t{0});
  ASSERT_EQ(take(), "");
  call<void>("Java_java_io_FileOutputStream_close0", out);
  // The system hands the number out again.
  const int other = ::open("/dev/null", O_RDONLY);
  // The test rests on this: the first close really freed the number, and the system gave the same
  // one to another file.
  ASSERT_EQ(other, number);
  call<void>("Java_java_io_FileOutputStream_close0", out);
  // F_GETFD fails with -1 on a closed descriptor, so any other answer means the new file is still
  // open.
  EXPECT_NE(fcntl(other, F_GETFD), -1) << "the second close closed another file";
  ::close(other);
}

TEST_F(FileNatives, WritersAndTwoClosersShareOneStreamSafely) {
  // Eight threads write through one stream while two others close it: every
  // write either lands whole or reports "Invalid file", the file is closed
  // once, and no thread touches a freed file (ASan watches the build).
  const std::string path = dir + "/shared";
  const uint64_t out = newStream();
  // Opened for appending, so writes from different threads follow one another instead of covering
  // the same bytes.
  call<void>("Java_java_io_FileOutputStream_open0", out, string(path.c_str()), uint8_t{1});
  ASSERT_EQ(take(), "");
  // One array for all writers, which read it and do not change it. Its 16 distinct characters make
  // a torn or mixed write recognisable.
  const uint64_t chunk = bytes("0123456789abcdef");
  // Holds every thread back until all ten exist, so that they really compete.
  std::atomic<bool> go{false};
  // Every write ends in written or refused. other counts unexpected exceptions, from the closers
  // too, and must stay 0.
  std::atomic<int> written{0}, refused{0}, other{0};
  auto writer = [&] {
    // Each thread needs its own record, since a pending exception is kept there and a shared one
    // would mix up the threads' results.
    ThreadRecord record;
    ExecEnv* r = record.get();
    r->jniFunctions = JNI::functionTable();
    r->rtCallList = {RTCALL_NO_FRAMES, 0, 0};
    // The address is looked up once, ahead of the start signal, so the loop below holds nothing
    // but the writes themselves.
    auto* write =
        reinterpret_cast<void (*)(ExecEnv*, uint64_t, uint64_t, int32_t, int32_t, uint8_t)>(
            dlsym(RTLD_DEFAULT, "Java_java_io_FileOutputStream_writeBytes"));
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 2000; ++i) {
      write(r, out, chunk, 0, 16, 1);
      if (r->exceptionObj == 0) {
        written.fetch_add(1);
        continue;
      }
      // Both the class and the message have to match to count as refused; an IOException for
      // another reason goes to other.
      const std::string message = qvm::testing::ExceptionObjects::message(r->exceptionObj);
      (exceptionClass(r) == "java.io.IOException" && message == "Invalid file" ? refused : other)
          .fetch_add(1);
      // Cleared on each round, or one refusal would be counted again for the next write.
      r->exceptionObj = 0;
    }
    JNI::enterFromNative(nullptr, r);
  };
  auto closer = [&] {
    ThreadRecord record;
    ExecEnv* r = record.get();
    auto* close = reinterpret_cast<void (*)(ExecEnv*, uint64_t)>(
        dlsym(RTLD_DEFAULT, "Java_java_io_FileOutputStream_close0"));
    while (!go.load()) std::this_thread::yield();
    // Lets the writers get going, so that the closes fall into the middle of their work.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    close(r, out);
    // Whichever closer comes second must be silent, so neither may leave an exception.
    if (r->exceptionObj != 0) other.fetch_add(1);
    JNI::enterFromNative(nullptr, r);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back(writer);
  threads.emplace_back(closer);
  threads.emplace_back(closer);
  go.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(other.load(), 0);
  // 8 writers with 2000 writes each make 16000, and each write has exactly one outcome.
  EXPECT_EQ(written.load() + refused.load(), 8 * 2000);
  EXPECT_EQ(virtualFileOf(out), 0);
  const std::string content = fileText(path);
  // A write that landed in part, or one that was refused after putting bytes in the file, would
  // break this equality.
  EXPECT_EQ(content.size(), static_cast<size_t>(written.load()) * 16)
      << "every write that was not refused landed whole";
  // Each 16 byte block must be one whole chunk. Two writes mixed together could keep the total
  // size right but would fail here.
  for (size_t i = 0; i + 16 <= content.size(); i += 16) {
    ASSERT_EQ(content.compare(i, 16, "0123456789abcdef"), 0) << "at " << i;
  }
}

}  // namespace
