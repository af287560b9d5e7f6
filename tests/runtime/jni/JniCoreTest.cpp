// The JNI core driven from C: the function table against jni.h (every slot
// built), local references and frames
// through the kernel's native-call bridge, global and weak-global storage,
// the exception functions, the fatal texts and the invocation interface.
// The native side is JniTestLibrary.c, built by gcc against the platform's
// jni.h; the thread record is the exception heap's record, so the
// exceptions the functions raise are real objects.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/bootstrap/Init.h"
#include "runtime/classload/nativelibs/NativeLibrariesLoading.h"
#include "runtime/classload/nativelibs/NativeMethodsLinking.h"
#include "runtime/jni/JNI.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JavaVMSupport.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/jni/LocalRefsPool.h"
#include "runtime/jni/calls/NativeCall.h"
#include "runtime/jni/jvm/JVMInterface.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/gref/GlobalReference.h"
#include "runtime/memory/gref/WeakGlobalReference.h"
#include "runtime/memory/jalloc/HeapBlock.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/rtalloc/PageTable.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/jni/JniTestLibrary.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::excepts::ExceptionCode;
using qkrn::jni::JavaVMSupport;
using qkrn::jni::JNI;
using qkrn::jni::LocalReference;
using qkrn::jni::LocalRefsPool;
using qkrn::jni::NativeCall;
using qkrn::jni::NativeCallRecord;
using qkrn::memory::gref::GlobalReference;
using qkrn::memory::gref::WeakGlobalReference;
using qkrn::thread::ExecEnv;
using qvm::testing::ExceptionObjects;
using qvm::testing::runInChild;

// Odd values stand for objects where only the reference is stored.
constexpr uint64_t kA = 0x10011, kB = 0x10031, kC = 0x10051;

// Fixture for the tests below. The thread record belongs to ExceptionObjects and outlives a single
// test, so SetUp puts back the fields a test can leave changed: local-reference index, pending
// exception and call list. Test bodies run with the thread in the native (SAFE) state. Code that
// has to run on the kernel's side of the boundary must be put between enterFromNative and
// leaveToNative, as callNative does.
class JniCore : public ::testing::Test {
 protected:
  // The fields of the record are set first and the thread leaves to native last, so the record is
  // complete before the thread counts as native. The function table goes into the record here
  // because the C side reaches every JNI function through the env pointer, which is this record.
  void SetUp() override {
    objects = &ExceptionObjects::get();
    ee = reinterpret_cast<ExecEnv*>(objects->record.bytes);
    ee->jniFunctions = JNI::functionTable();
    // Pool storage is created only when the record has none yet. Later tests on the same record
    // keep that storage, including any growth, so a test may rely on the index being 0 at its
    // start but not on a particular pool size.
    if (ee->localRefsPool.objects == 0) {
      ASSERT_NE(LocalRefsPool::createPlain(&ee->localRefsPool), nullptr);
    }
    ee->localRefsPool.index = 0;
    ee->exceptionObj = 0;
    ee->rtCallList = {RTCALL_NO_FRAMES, 0, 0};
    ExecEnv::setCurrent(ee);
    // Native code runs SAFE between JNI calls.
    JNI::leaveToNative(nullptr, ee);
  }
  // This undoes SetUp in reverse: the thread comes back from native first, and only then are the
  // pending exception dropped and the current thread unset. A test that ends early with an
  // exception pending therefore does not pass it on to the next test.
  void TearDown() override {
    JNI::enterFromNative(nullptr, ee);
    ee->exceptionObj = 0;
    ExecEnv::setCurrent(nullptr);
  }
  // The address of the thread record serves as the JNIEnv pointer, so no separate environment
  // object has to be kept in step with the record.
  void* env() { return ee; }
  uint32_t locals() const { return ee->localRefsPool.index; }
  // An empty string stands for no pending exception, so one comparison can check both that
  // something was raised and which class it has. The exception itself stays pending; a test that
  // goes on has to clear it.
  std::string pendingClass() const {
    return ee->exceptionObj == 0 ? "" : ExceptionObjects::className(ee->exceptionObj);
  }

  // Runs body(env) as a native method does: through the kernel's bridge.
  template <typename Body>
  void callNative(Body body) {
    // The bridge passes a single void pointer, so body and record travel together in this struct.
    // It can live on the stack because invoke runs the procedure before it returns.
    struct Call {
      Body* body;
      ExecEnv* ee;
    } call{&body, ee};
    // The lambda captures nothing, which lets it convert to the plain function pointer the record
    // holds; everything it needs comes through its argument. The 0 is the initial result, which
    // the bodies run this way do not use.
    NativeCallRecord record{[](void* argument) noexcept {
                              auto* c = static_cast<Call*>(argument);
                              (*c->body)(static_cast<void*>(c->ee));
                            },
                            &call, 0};
    // SetUp left the thread in native state, but the bridge is kernel code and makes its own
    // transition around the procedure, so the thread enters first and leaves again afterwards. An
    // ASSERT that fails inside body returns from body alone: the bridge still finishes and the
    // test goes on after callNative.
    JNI::enterFromNative(nullptr, ee);
    NativeCall::invoke(ee, &record);
    JNI::leaveToNative(nullptr, ee);
  }

  ExceptionObjects* objects = nullptr;
  ExecEnv* ee = nullptr;
};

// ---- The table ----

TEST_F(JniCore, SlotsSitWhereJniHPutsTheirFunctions) {
  // The C side compares the slot positions with the layout its own jni.h gives, and 0 means that
  // no slot is out of place. The first four entries are the reserved ones of the JNI table and
  // must be null.
  EXPECT_EQ(jnitest_firstMisplacedSlot(), 0);
  const auto* table = static_cast<void* const*>(JNI::functionTable());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table[i], nullptr) << i;
  // Collects the routine addresses. An insert that finds its address already present means two
  // slots lead to one function, which a plain null check would let through.
  std::set<void*> seen;
  for (uint32_t i = 4; i < JNI::TABLE_SLOTS; ++i) {
    EXPECT_NE(table[i], nullptr) << i;
    EXPECT_TRUE(seen.insert(table[i]).second) << "slot " << i << " shares its routine";
  }
}

struct Slot {
  uint32_t slot;
  const char* name;
  bool built;
};
// The list is expanded from the same include file for every slot, with the kind turned into text
// and compared at compile time. A row of kind dispatch gives built = true, just as built does; any
// other word gives false and fails the test below.
constexpr Slot kSlots[] = {
#define QVM_JNI_SLOT(slot, name, kind) \
  {slot, #name, std::string_view(#kind) == "built" || std::string_view(#kind) == "dispatch"},
#include "runtime/jni/JNIFunctions.inc"
#undef QVM_JNI_SLOT
};

TEST_F(JniCore, EverySlotFrom4To232IsBuilt) {
  // The list names each slot once, in order, and every one is the kernel's
  // function or a dispatch entry: no slot is left unbuilt.
  uint32_t expected = 4;
  // expected starts at 4 and rises by one per row, so a skipped, repeated or swapped slot shows up
  // as a mismatch with its name. After slot 232 it stands at 233, which also catches a list that
  // ends early.
  for (const Slot& s : kSlots) {
    EXPECT_EQ(s.slot, expected) << s.name;
    EXPECT_TRUE(s.built) << s.name;
    ++expected;
  }
  EXPECT_EQ(expected, 233u);
}

TEST_F(JniCore, GetVersionAnswers16WithoutPolling) {
  // A trap page that faults on every read: any poll would end the child.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  // The address of the record's trap-address field is worked out here, but the write to it happens
  // in the child. The parent's record keeps its own trap page and later tests can poll as usual.
  auto* fast =
      reinterpret_cast<uint64_t*>(reinterpret_cast<char*>(ee) + EXECENV_gcPointTrapAddressFast);
  auto r = runInChild([&] {
    *fast = reinterpret_cast<uint64_t>(page);
    // JNI version 1.6 is 0x00010006, printed in hex as 10006. The flush after it matters: the next
    // call is expected to kill the child, and text still in the stdio buffer would be lost with
    // it, making a good answer look like a missing one.
    std::printf("%x\n", jnitest_version(env()));
    std::fflush(stdout);
    // This is the counter-check. ExceptionCheck does poll, so it must fault on the unreadable
    // page; if it came back, "returned" would appear in the output and the trap page would prove
    // nothing about GetVersion.
    jnitest_exceptionCheck(env());
    std::printf("returned\n");
  });
  EXPECT_EQ(r.out, "10006\n") << "ExceptionCheck polls and faults";
  EXPECT_NE(r.status, 0);
  munmap(page, 4096);
}

TEST_F(JniCore, GetJavaVMAnswersTheProcesssOneMachine) {
  void* vm = nullptr;
  EXPECT_EQ(jnitest_getJavaVM(env(), &vm), 0);
  EXPECT_EQ(vm, JavaVMSupport::javaVM());
}

// ---- Local references and frames ----

TEST_F(JniCore, AThousandLocalReferencesGoWithTheNativeCall) {
  const uint32_t before = locals();
  int made = 0;
  callNative([&](void* e) { made = jnitest_makeLocals(e, kA, 1000); });
  EXPECT_EQ(made, 1000);
  EXPECT_EQ(locals(), before);
  // The index goes back to its earlier value but the pool keeps the room it grew to. Restoring the
  // count does not shrink the storage.
  EXPECT_GE(ee->localRefsPool.size, 1000u);
}

TEST_F(JniCore, AnUnpoppedFrameLeavesNoTrace) {
  // An entry made outside the native call gives the count a value to return to. It must survive
  // the call, while everything the native code added above it, its open frame included, must go.
  LocalReference::add(ee, kB);
  const uint32_t before = locals();
  int made = 0;
  callNative([&](void* e) { made = jnitest_pushFrameAndLeave(e, kA); });
  EXPECT_EQ(made, 5);
  EXPECT_EQ(locals(), before);
  // A later pop finds no marker of the native call.
  LocalReference::popFrame(ee);
  // With no marker in the pool, popFrame drops everything, kB included, and the count is 0. A
  // marker left behind by the native call would have stopped the pop there and kept kB.
  EXPECT_EQ(locals(), 0u);
}

TEST_F(JniCore, LocalReferenceFunctions) {
  callNative([&](void* e) {
    // The same object twice: the same value, two entries; one delete keeps one.
    EXPECT_EQ(jnitest_newLocalRef(e, kA), kA);
    EXPECT_EQ(jnitest_newLocalRef(e, kA), kA);
    EXPECT_EQ(locals(), 2u);
    jnitest_deleteLocalRef(e, kA);
    EXPECT_EQ(locals(), 1u);
    EXPECT_EQ(jnitest_newLocalRef(e, 0), 0u);
    jnitest_deleteLocalRef(e, 0);
    EXPECT_EQ(locals(), 1u);
    // A frame: its references go with the pop, the result survives in the
    // enclosing frame.
    EXPECT_EQ(jnitest_pushFrame(e, 4), 0);
    // One kA is left from the steps above. The frame adds kB and kC, and the pop removes both and
    // then records its result again in the enclosing frame, so the count is 1 + 1 = 2 and the
    // entries read kA, kC.
    jnitest_newLocalRef(e, kB);
    jnitest_newLocalRef(e, kC);
    EXPECT_EQ(jnitest_popFrame(e, kC), kC);
    EXPECT_EQ(locals(), 2u);
    const auto* entries = LocalRefsPool::entries(&ee->localRefsPool);
    EXPECT_EQ(entries[0], kA);
    EXPECT_EQ(entries[1], kC);
    EXPECT_EQ(jnitest_popFrame(e, 0), 0u) << "no marker: the pool empties";
    EXPECT_EQ(locals(), 0u);
    EXPECT_EQ(jnitest_isSameObject(e, kA, kA), 1);
    EXPECT_EQ(jnitest_isSameObject(e, kA, kB), 0);
    EXPECT_EQ(jnitest_isSameObject(e, 0, 0), 1);
  });
}

TEST_F(JniCore, EnsureLocalCapacityBounds) {
  struct Case {
    int capacity;
    int answer;
    const char* pending;
  };
  // The cases sit on the edges of the accepted range: 0 and 1048576 (2 to the power 20) pass, one
  // more or one less is refused. A refusal both answers -1 and leaves an IllegalArgumentException
  // pending.
  const Case cases[] = {{0, 0, ""},
                        {1048576, 0, ""},
                        {1048577, -1, "java.lang.IllegalArgumentException"},
                        {-1, -1, "java.lang.IllegalArgumentException"}};
  for (const Case& c : cases) {
    callNative([&](void* e) {
      EXPECT_EQ(jnitest_ensureLocalCapacity(e, c.capacity), c.answer) << c.capacity;
      EXPECT_EQ(pendingClass(), c.pending) << c.capacity;
      // Clearing after each case keeps the next one honest: a case that expects no exception would
      // otherwise see the one left by the case before it.
      jnitest_exceptionClear(e);
    });
  }
}

TEST_F(JniCore, AnExceptionPendingBeforeABracketedCallSurvivesIt) {
  const uint64_t pending = objects->make(ExceptionCode::ArithmeticException);
  callNative([&](void* e) {
    jnitest_throw(e, pending);
    EXPECT_EQ(jnitest_ensureLocalCapacity(e, 100), 0);
    EXPECT_EQ(ee->exceptionObj, pending) << "kept";
    // The ArithmeticException is still pending at this point, so the refused call has two
    // candidates. Its own exception wins, while the successful call above left the earlier one in
    // place.
    EXPECT_EQ(jnitest_ensureLocalCapacity(e, -1), -1);
    EXPECT_EQ(pendingClass(), "java.lang.IllegalArgumentException") << "replaced by its own";
    jnitest_exceptionClear(e);
  });
}

TEST_F(JniCore, ExceptionFunctions) {
  const uint64_t t = objects->make(ExceptionCode::ArithmeticException, "x");
  callNative([&](void* e) {
    EXPECT_EQ(jnitest_exceptionOccurred(e), 0u);
    EXPECT_EQ(jnitest_exceptionCheck(e), 0);
    EXPECT_EQ(jnitest_throw(e, 0), 0);
    EXPECT_EQ(jnitest_exceptionCheck(e), 0) << "Throw(NULL) leaves nothing pending";
    // The count is taken before Throw and compared after Throw, ExceptionCheck and
    // ExceptionOccurred. A rise of exactly one shows that ExceptionOccurred alone records a local
    // reference and that the other two add nothing.
    const uint32_t before = locals();
    EXPECT_EQ(jnitest_throw(e, t), 0);
    EXPECT_EQ(jnitest_exceptionCheck(e), 1);
    EXPECT_EQ(jnitest_exceptionOccurred(e), t);
    EXPECT_EQ(locals(), before + 1) << "a new local reference";
    EXPECT_EQ(jnitest_exceptionCheck(e), 1) << "still pending";
    jnitest_exceptionClear(e);
    EXPECT_EQ(jnitest_exceptionCheck(e), 0);
  });
  // A global handle thrown is its object.
  const uint64_t handle = GlobalReference::create(t);
  callNative([&](void* e) {
    jnitest_throw(e, handle);
    // Throw decodes its argument before storing it. The pending field holds the object reference
    // itself and not the handle, so code that reads the field needs no decoding step.
    EXPECT_EQ(ee->exceptionObj, t);
    jnitest_exceptionClear(e);
  });
  GlobalReference::deleteReference(handle);
}

TEST_F(JniCore, FatalTexts) {
  // call is a plain function pointer, so the lambdas in the table may not capture anything and get
  // the environment as their argument.
  struct Case {
    const char* what;
    void (*call)(void* env);
    const char* text;
  };
  const Case cases[] = {
      {"FatalError", [](void* e) { jnitest_fatalError(e, "the native's own words"); },
       "FATAL ERROR in native method: the native's own words"},
      {"DeleteLocalRef of a global handle",
       [](void* e) {
         // The handle is created through JNI inside the child, so it is a live global reference
         // and is refused for its kind, not for being stale. The global table of the parent is not
         // touched.
         const uint64_t g = jnitest_newGlobalRef(e, kA);
         jnitest_deleteLocalRef(e, g);
         std::printf("returned\n");
       },
       "FATAL ERROR in native method: JNI DeleteLocalRef : tried to delete non local reference"},
      {"DeleteLocalRef of a weak handle",
       [](void* e) {
         const uint64_t w = jnitest_newWeakGlobalRef(e, kA);
         jnitest_deleteLocalRef(e, w);
         std::printf("returned\n");
       },
       "FATAL ERROR in native method: JNI DeleteLocalRef : tried to delete non local reference"},
  };
  for (const Case& c : cases) {
    // Each case gets its own child because a fatal error ends the process. The child must exit
    // with a code other than 0 instead of dying from a signal, must not get as far as printing
    // "returned", and must show the text on either output stream.
    auto r = runInChild([&] { c.call(env()); });
    EXPECT_TRUE(r.exited() && r.exitCode() != 0) << c.what;
    EXPECT_EQ(r.out.find("returned"), std::string::npos) << c.what;
    EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << c.what << "\n" << r.out << r.err;
  }
}

// ---- Global and weak references ----

TEST_F(JniCore, ReferenceKinds) {
  callNative([&](void* e) {
    EXPECT_EQ(jnitest_newGlobalRef(e, 0), 0u);
    EXPECT_EQ(jnitest_newWeakGlobalRef(e, 0), 0u);
    const uint64_t g = jnitest_newGlobalRef(e, kA);
    const uint64_t w = jnitest_newWeakGlobalRef(e, kA);
    // Both kinds of handle carry 2 in their lowest two bits, while an object reference such as kA
    // (0x10011) carries 1. These bits tell a handle from an object but not a global from a weak
    // one, which is why the two predicates are checked in both directions below.
    EXPECT_EQ(g & 3, 2u);
    EXPECT_EQ(w & 3, 2u);
    // The numbers are those of jobjectRefType: 0 invalid, 1 local, 2 global, 3 weak global. Null
    // counts as invalid, and a plain object reference as local even if no local entry was made for
    // it.
    EXPECT_EQ(jnitest_refType(e, 0), 0);
    EXPECT_EQ(jnitest_refType(e, kA), 1);
    EXPECT_EQ(jnitest_refType(e, g), 2);
    EXPECT_EQ(jnitest_refType(e, w), 3);
    EXPECT_FALSE(GlobalReference::isGlobalReference(w));
    EXPECT_FALSE(WeakGlobalReference::isWeakGlobalReference(g));
    EXPECT_EQ(jnitest_isSameObject(e, g, w), 1);
    EXPECT_EQ(jnitest_isSameObject(e, g, kA), 1);
    EXPECT_EQ(jnitest_newLocalRef(e, g), kA) << "a handle decodes to its object";
    jnitest_deleteGlobalRef(e, g);
    jnitest_deleteWeakGlobalRef(e, w);
    // Once freed, a handle matches neither table and falls through to the answer for a local
    // reference. The answer 1 therefore does not prove that a reference is usable.
    EXPECT_EQ(jnitest_refType(e, g), 1) << "a freed handle is no global any more";
    EXPECT_EQ(jnitest_refType(e, w), 1);
  });
}

TEST_F(JniCore, TheSecondBlockOfGlobalsAndIndexReuse) {
  // The counters cover the whole process, so handles left by other code have to be reckoned with.
  // The test compares against this starting value instead of assuming an empty table.
  const int32_t startLive = GlobalReference::counters().live;
  std::vector<uint64_t> handles;
  // Brings the number of live handles to one more than two blocks can hold, so a third block must
  // exist. With 3 handles live at the start, 2 * BLOCK_SLOTS - 2 are created and the total is
  // still 2 * BLOCK_SLOTS + 1.
  const int32_t needed = 2 * GlobalReference::BLOCK_SLOTS + 1 - startLive;
  for (int32_t i = 0; i < needed; ++i) handles.push_back(GlobalReference::create(kA));
  EXPECT_GE(GlobalReference::counters().blocks, 3);
  for (uint64_t h : handles) EXPECT_EQ(qkrn::jni::JNIReference::decode(h), kA);
  const uint64_t freed = handles[1234];
  GlobalReference::deleteReference(freed);
  // Getting the same handle value back shows that a freed index is used before an untouched one.
  // It also makes handles[1234] live again, so the loop below deletes every element exactly once
  // and the live count returns to its start.
  EXPECT_EQ(GlobalReference::create(kB), freed) << "the freed index comes first";
  EXPECT_EQ(qkrn::jni::JNIReference::decode(freed), kB);
  for (uint64_t h : handles) GlobalReference::deleteReference(h);
  EXPECT_EQ(GlobalReference::counters().live, startLive);
}

// Fault: a second DeleteGlobalRef of one handle linked its index into the
// free list twice, so two later NewGlobalRef calls shared one slot.
TEST_F(JniCore, ADoubleDeleteGlobalRefIsCountedAndHandsNoSlotOutTwice) {
  const uint64_t g = GlobalReference::create(kA);
  // The snapshot is taken after the create, so a single delete appears as live - 1. All checks are
  // differences, because the counters carry on from earlier tests.
  const auto before = GlobalReference::counters();
  GlobalReference::deleteReference(g);
  GlobalReference::deleteReference(g);
  const auto after = GlobalReference::counters();
  EXPECT_EQ(after.deletes, before.deletes + 1);
  EXPECT_EQ(after.doubleDeletes, before.doubleDeletes + 1);
  EXPECT_EQ(after.live, before.live - 1);
  const uint64_t x = GlobalReference::create(kB);
  const uint64_t y = GlobalReference::create(kC);
  // Two creates are needed to see the free list's state: an index linked twice would be handed out
  // by both. Decoding each handle afterwards confirms that the second store did not overwrite the
  // first.
  EXPECT_NE(x, y);
  EXPECT_EQ(qkrn::jni::JNIReference::decode(x), kB);
  EXPECT_EQ(qkrn::jni::JNIReference::decode(y), kC);
  GlobalReference::deleteReference(x);
  GlobalReference::deleteReference(y);
}

TEST_F(JniCore, ADoubleDeleteWeakGlobalRefChangesTheCountsOnce) {
  const uint64_t w = WeakGlobalReference::create(kA);
  const auto before = WeakGlobalReference::counters();
  WeakGlobalReference::deleteReference(w);
  WeakGlobalReference::deleteReference(w);
  // An object reference is no handle at all. It is counted under notWeakDeletes and leaves the
  // other counters alone, so the three deletes together free one slot, count one double delete and
  // count one misuse.
  WeakGlobalReference::deleteReference(kA);
  const auto after = WeakGlobalReference::counters();
  EXPECT_EQ(after.deletes, before.deletes + 1);
  EXPECT_EQ(after.live, before.live - 1);
  EXPECT_EQ(after.doubleDeletes, before.doubleDeletes + 1);
  EXPECT_EQ(after.notWeakDeletes, before.notWeakDeletes + 1);
  EXPECT_EQ(after.totalFree, before.totalFree + 1);
}

// Compaction: a weak slot whose object lies in a page being compacted and
// carries the moved bit follows the object by its displacement, in both
// slot forms (the reference itself, or shifted left by 16); a slot of an
// unmoved object, of a moved object outside such a page, a cleared slot and
// a free slot keep their words. The page table and the objects are laid out
// by hand in a region of the child process.
TEST_F(JniCore, CompactionRelocatesTheWeakSlotsOfMovedObjects) {
  using qkrn::memory::gref::WeakRefTable;
  using qkrn::memory::rtalloc::PageTable;
  // The test replaces the process-wide page table with its own, so it runs in a child and leaves
  // the parent's heap description as it was.
  auto r = runInChild([&] {
    constexpr uint64_t kPage = PageTable::PAGE_SIZE;
    void* region =
        ::mmap(nullptr, 4 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) _exit(3);
    const auto base = reinterpret_cast<uint64_t>(region);
    // The table sits at the region's start: one word per page.
    PageTable::base = base;
    PageTable::entryCount = 4;
    auto* entries = reinterpret_cast<uint32_t*>(base);
    // Page 0 holds the table itself, page 2 is the one being compacted and page 3 is an ordinary
    // markable page. Only the evacuated tag differs between the last two, so the test can tell
    // whether that tag is consulted.
    entries[2] = PageTable::TAG_MARKABLE | PageTable::TAG_EVACUATED;
    entries[3] = PageTable::TAG_MARKABLE;
    // Builds an object header by hand and returns the reference to it, which is the header address
    // plus 0x11. In a moved object the typeDesc word holds the displacement, with a negative one
    // stored in two's complement. For page 2 and k = 1 the reference is base + 2 * kPage + 0x51; a
    // displacement of 0x4000 must turn it into base + 2 * kPage + 0x4051.
    auto object = [&](int page, int k, bool moved, int64_t displacement) {
      auto* h = reinterpret_cast<qkrn::jobject::HeapObj*>(base + page * kPage + 64 * k);
      h->tsWord = moved ? qkrn::jobject::tags::MOVED : 0;
      h->typeDesc = static_cast<uint64_t>(displacement);
      return reinterpret_cast<uint64_t>(h) + 0x11;
    };
    const uint64_t movedUp = object(2, 1, true, 0x4000);
    const uint64_t movedDown = object(2, 2, true, -0x8040);
    // These two carry a displacement although they must not be relocated. One lacks the moved bit
    // and the other lies outside the compacted page, so an update that skipped either check would
    // shift its slot by 0x40 and be noticed.
    const uint64_t inPlace = object(2, 3, false, 0x40);
    const uint64_t otherPage = object(3, 1, true, 0x40);
    const uint64_t plain = WeakGlobalReference::create(movedUp);
    // The slot's address is the handle without its tag, hence the minus 2. The word is overwritten
    // with the shifted form of the same reference so that the update meets both forms; the shift
    // loses nothing as long as the address fits in 48 bits.
    const uint64_t shifted = WeakGlobalReference::create(movedDown);
    *reinterpret_cast<uint64_t*>(shifted - 2) = movedDown << 16;
    const uint64_t stays = WeakGlobalReference::create(inPlace);
    const uint64_t elsewhere = WeakGlobalReference::create(otherPage);
    // The cleared and the freed slot both referred to movedUp, an object that does qualify for
    // relocation. If the update went by anything left of that reference, they would be counted and
    // changed.
    const uint64_t cleared = WeakGlobalReference::create(movedUp);
    WeakGlobalReference::clear(cleared);
    const uint64_t freed = WeakGlobalReference::create(movedUp);
    WeakGlobalReference::deleteReference(freed);
    // The word of a free slot is remembered as it is and compared as raw bits later, because the
    // handle no longer names a reference that could be read through the normal path.
    const uint64_t freeWord = *reinterpret_cast<uint64_t*>(freed - 2);

    // Six slots were set up and two of them qualify, plain and shifted, so the returned count must
    // be 2. The prints below then show which slots changed, which the count alone would not.
    std::printf("moved %u\n", WeakRefTable::updateMoved());
    std::printf("plain %d\n", WeakGlobalReference::read(plain) == movedUp + 0x4000);
    // The first value shows that the reference follows the object down by 0x8040. The second shows
    // that the word is still in the shifted form, since a relocated reference written back
    // unshifted would change the slot's form.
    std::printf("shifted %d %d\n", WeakGlobalReference::read(shifted) == movedDown - 0x8040,
                *reinterpret_cast<uint64_t*>(shifted - 2) == (movedDown - 0x8040) << 16);
    std::printf("stays %d\n", WeakGlobalReference::read(stays) == inPlace);
    std::printf("elsewhere %d\n", WeakGlobalReference::read(elsewhere) == otherPage);
    std::printf("cleared %d\n", WeakGlobalReference::read(cleared) == 0);
    std::printf("free %d\n", *reinterpret_cast<uint64_t*>(freed - 2) == freeWord);
    std::fflush(stdout);
  });
  EXPECT_EQ(r.exitCode(), 0);
  EXPECT_EQ(r.out, "moved 2\nplain 1\nshifted 1 1\nstays 1\nelsewhere 1\ncleared 1\nfree 1\n");
}

TEST_F(JniCore, StatisticsLines) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  GlobalReference::printStatistics(fds[1]);
  WeakGlobalReference::printStatistics(fds[1]);
  // The write end is closed before reading, so a printer that wrote nothing gives end of file and
  // a failed check instead of a read that waits forever. Both lines are already in the pipe, and
  // the buffer is one byte longer than the read to keep its terminator.
  close(fds[1]);
  char text[512] = {};
  ASSERT_GT(read(fds[0], text, sizeof text - 1), 0);
  close(fds[0]);
  const auto g = GlobalReference::counters();
  const auto w = WeakGlobalReference::counters();
  char expected[512];
  std::snprintf(expected, sizeof expected,
                " GRefs total %d, add %d, del %d\n WeakGRefs total %d in %d blocks, add %d, del %d"
                " | del misuses notweak/dbl %d/%d\n",
                g.live, g.adds, g.deletes, w.live, w.blocks, w.adds, w.deletes, w.notWeakDeletes,
                w.doubleDeletes);
  EXPECT_STREQ(text, expected);
}

// The weak table leaves its lock when no block can be had: another thread
// creates a weak reference after the failure.
TEST_F(JniCore, TheWeakTableReleasesItsLockWhenOutOfMemory) {
  auto r = runInChild([&] {
    // If the lock were still held, the second thread would wait forever and the join with it. The
    // alarm ends the child after 20 seconds, and the missing output then fails the test.
    alarm(20);
    std::vector<uint64_t> filler;
    // Uses up every free slot so that the next create has to ask for a new block. Without this the
    // forced failure below would not be reached.
    while (WeakGlobalReference::counters().totalFree > 0) {
      filler.push_back(WeakGlobalReference::create(kA));
    }
    // Exactly one block request fails. The create right after it uses that up and gives 0 with the
    // preallocated OutOfMemoryError pending; the create on the other thread asks again and gets
    // its block.
    WeakGlobalReference::failNextBlocks(1);
    const uint64_t failed = WeakGlobalReference::create(kA);
    std::printf(
        "failed %llu pending %d\n", static_cast<unsigned long long>(failed),
        ee->exceptionObj == qkrn::excepts::StandardExceptions::preallocatedOutOfMemoryError);
    uint64_t other = 0;
    std::thread([&] { other = WeakGlobalReference::create(kB); }).join();
    std::printf("other %d\n", other != 0 && WeakGlobalReference::read(other) == kB);
  });
  EXPECT_EQ(r.out, "failed 0 pending 1\nother 1\n") << r.err;
  EXPECT_EQ(r.exitCode(), 0) << r.signal();
}

TEST_F(JniCore, ArrayLengthOfARealArray) {
  // A body laid out as an array's: lock word, bundle, length at +16.
  alignas(16) uint64_t body[8] = {};
  // Index 4 of 32-bit words is byte 16, where the length lies. The reference passed below is the
  // address of the body plus 1, so no header in front of it is needed as long as only the length
  // is read.
  reinterpret_cast<uint32_t*>(body)[4] = 77;
  callNative([&](void* e) {
    EXPECT_EQ(jnitest_arrayLength(e, reinterpret_cast<uint64_t>(body) + 1), 77);
  });
}

// Fault: the bridge put the local-reference count back while the thread was
// still SAFE, so a collection in that window no longer saw the objects the
// native code had just made (and an object result that only a register
// held). The count must still include them when the thread turns UNSAFE,
// and an object result is read before it is restored.
TEST_F(JniCore, TheNativeCallRestoresLocalsOnlyAfterTheThreadIsUnsafe) {
  static ExecEnv* watched;
  static uint32_t atLeave;
  watched = ee;
  atLeave = 0;
  // The hook is a plain function pointer and cannot capture, which is why watched and atLeave are
  // static. Events of other threads are ignored. Each leave of this thread overwrites atLeave, so
  // the value checked is the one from the last leave before the hook is removed.
  qkrn::memory::gc::sections::GCSafe::setTestHook(
      [](qkrn::memory::gc::sections::GCSafeEvent event, ExecEnv* e) noexcept {
        if (event == qkrn::memory::gc::sections::GCSafeEvent::kLeave && e == watched) {
          atLeave = e->localRefsPool.index;
        }
      });
  const uint32_t before = locals();
  const uint64_t global = GlobalReference::create(kC);
  struct Call {
    ExecEnv* ee;
    uint64_t global;
  } call{ee, global};
  // The record starts with a global handle as its result, and the last field marks that result as
  // an object. The bridge must therefore replace the handle by the object it refers to, while the
  // procedure only creates three local references.
  NativeCallRecord record{[](void* argument) noexcept {
                            auto* c = static_cast<Call*>(argument);
                            jnitest_makeLocals(c->ee, kA, 3);
                          },
                          &call, global, true};
  JNI::enterFromNative(nullptr, ee);
  NativeCall::invoke(ee, &record);
  JNI::leaveToNative(nullptr, ee);
  // The hook is removed before the checks, so it no longer runs for later tests even when one of
  // these checks fails.
  qkrn::memory::gc::sections::GCSafe::setTestHook(nullptr);
  EXPECT_EQ(atLeave, before + 3) << "the native's references are still recorded";
  EXPECT_EQ(locals(), before);
  EXPECT_EQ(record.result, kC) << "a global handle result is its object";
  GlobalReference::deleteReference(global);
}

// Strings in modified UTF-8: U+0000 as C0 80, a supplementary character as
// two 3-byte surrogates, Latin-1 as 2 bytes.
TEST_F(JniCore, StringsRoundTripModifiedUtf8) {
  struct Case {
    const char* utf;
    int units;
  };
  // Each row gives the encoded bytes and the number of UTF-16 units. The third is 4 bytes for 3
  // units, the fourth 5 bytes for 3, the last 7 bytes for 3: two surrogates and the exclamation
  // mark. U+0000 is written without a zero byte, so strlen gives the full encoded length.
  const Case cases[] = {{"", 0},
                        {"plain", 5},
                        {"a\xc0\x80z", 3},
                        {"\xc3\xa9t\xc3\xa9", 3},
                        {"\xed\xa0\xbd\xed\xb8\x80!", 3}};
  for (const Case& c : cases) {
    callNative([&](void* e) {
      const uint64_t s = jnitest_newStringUTF(e, c.utf);
      ASSERT_NE(s, 0u) << c.utf;
      EXPECT_EQ(pendingClass(), "");
      EXPECT_EQ(jnitest_stringLength(e, s), c.units) << c.utf;
      EXPECT_EQ(jnitest_stringUTFLength(e, s), static_cast<int>(std::strlen(c.utf))) << c.utf;
      char back[64];
      EXPECT_EQ(jnitest_stringUTFChars(e, s, back, sizeof back), 1);
      EXPECT_STREQ(back, c.utf);
      // Through a global handle too.
      const uint64_t g = jnitest_newGlobalRef(e, s);
      EXPECT_EQ(jnitest_stringLength(e, g), c.units);
      jnitest_deleteGlobalRef(e, g);
    });
  }
}

TEST_F(JniCore, ObjectArraysCheckBoundsAndStores) {
  callNative([&](void* e) {
    const uint64_t text = jnitest_newStringUTF(e, "x");
    const uint64_t stringClass = jnitest_objectClass(e, text);
    ASSERT_NE(stringClass, 0u);
    const uint64_t filled = jnitest_newObjectArray(e, 3, stringClass, text);
    ASSERT_NE(filled, 0u) << pendingClass();
    EXPECT_EQ(jnitest_arrayLength(e, filled), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(jnitest_getElement(e, filled, i), text) << i;
    // The class of the array is taken from the array itself, so an array of arrays can be built
    // without looking up a class by name.
    const uint64_t arrayClass = jnitest_objectClass(e, filled);
    ASSERT_NE(arrayClass, 0u);
    EXPECT_NE(arrayClass, stringClass);
    const uint64_t nested = jnitest_newObjectArray(e, 2, arrayClass, 0);
    ASSERT_NE(nested, 0u) << pendingClass();
    EXPECT_EQ(jnitest_getElement(e, nested, 1), 0u);
    jnitest_setElement(e, nested, 1, filled);
    EXPECT_EQ(pendingClass(), "");
    EXPECT_EQ(jnitest_getElement(e, nested, 1), filled);
    // Bounds and store checks.
    for (int index : {-1, 3}) {
      EXPECT_EQ(jnitest_getElement(e, filled, index), 0u);
      EXPECT_EQ(pendingClass(), "java.lang.ArrayIndexOutOfBoundsException") << index;
      jnitest_exceptionClear(e);
      jnitest_setElement(e, filled, index, text);
      EXPECT_EQ(pendingClass(), "java.lang.ArrayIndexOutOfBoundsException") << index;
      jnitest_exceptionClear(e);
    }
    // nested is an array of string arrays and no string, so it cannot go into a string array. The
    // check for the old element afterwards shows that the type test comes before the store.
    jnitest_setElement(e, filled, 0, nested);
    EXPECT_EQ(pendingClass(), "java.lang.ArrayStoreException");
    jnitest_exceptionClear(e);
    EXPECT_EQ(jnitest_getElement(e, filled, 0), text) << "unchanged";
    jnitest_setElement(e, filled, 0, 0);
    EXPECT_EQ(jnitest_getElement(e, filled, 0), 0u) << "null always fits";
    // The initial element goes through the same type test as a later store. On failure the caller
    // gets 0 and not an array that is partly filled.
    EXPECT_EQ(jnitest_newObjectArray(e, 2, stringClass, nested), 0u);
    EXPECT_EQ(pendingClass(), "java.lang.ArrayStoreException");
    jnitest_exceptionClear(e);
    EXPECT_EQ(jnitest_newObjectArray(e, -1, stringClass, 0), 0u);
    EXPECT_EQ(pendingClass(), "java.lang.NegativeArraySizeException");
    jnitest_exceptionClear(e);
  });
}

// The shim and the "java" library from the native-library directory: both
// loaded and the table handed over with 0x455, the "java" library's strict
// math bound, or the failure's text.
TEST_F(JniCore, TheVMLibrariesLoadFromTheNativeLibraryDirectory) {
  using qkrn::jni::jvm::JVMInterface;
  // A writable array and not a string constant, because mkdtemp replaces the X characters in place
  // with the name it chose.
  char pattern[] = "/tmp/qvm-jni-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string shimPath = dir + "/vexvm/libjvm.so";
  const std::string javaPath = dir + "/libjava.so";
  auto link = [](const char* target, const std::string& at) {
    ASSERT_EQ(symlink(target, at.c_str()), 0) << at;
  };
  // Every attempt runs in a fresh child, so libraries and settings from one attempt cannot
  // influence the next. The parent only changes what lies in the directory between runs, and each
  // stage gets one step further than the one before it.
  auto run = [&] {
    return runInChild([&] {
      qkrn::classload::nativelibs::NativeLibrarySettings::directory = dir.c_str();
      const bool loaded = JVMInterface::loadVMLibraries();
      std::printf("%d", loaded);
      // On success four values are printed: loaded, the interface version in hex, whether the shim
      // hands back the very table it was given, and whether the handle is null after unloading.
      // Together they read "1 455 1 1".
      if (loaded) {
        auto version =
            reinterpret_cast<int (*)()>(dlsym(JVMInterface::shimHandle(), "JVM_InterfaceVersion"));
        auto table = reinterpret_cast<void* const* (*)()>(
            dlsym(JVMInterface::shimHandle(), "JVM_InterfaceTable"));
        std::printf(" %x %d", version(), table() == JVMInterface::table());
        JVMInterface::unloadVMLibraries();
        std::printf(" %d", JVMInterface::shimHandle() == nullptr);
      }
    });
  };
  // No shim at all.
  auto r = run();
  EXPECT_EQ(r.out, "0");
  EXPECT_NE(r.err.find("FATAL ERROR: Unable to load " + shimPath + " ("), std::string::npos)
      << r.err;
  // A library without JVM_Initialize in the shim's place.
  ASSERT_EQ(mkdir((dir + "/vexvm").c_str(), 0700), 0);
  // The test library can be loaded but does not define JVM_Initialize. This separates the symbol
  // lookup from the load itself, which the run before it covers.
  link(QVM_JNI_TEST_LIBRARY, shimPath);
  r = run();
  EXPECT_EQ(r.out, "0");
  EXPECT_NE(r.err.find("FATAL ERROR: Unable to find JVM_Initialize in " + shimPath),
            std::string::npos)
      << r.err;
  // The shim, but no "java" library.
  unlink(shimPath.c_str());
  link(QVM_SHIM_LIBRARY, shimPath);
  r = run();
  EXPECT_EQ(r.out, "0");
  EXPECT_NE(r.err.find("FATAL ERROR: Unable to load " + javaPath + " ("), std::string::npos)
      << r.err;
  // A "java" library without the strict sine, cosine and tangent.
  link(QVM_JNI_TEST_LIBRARY, javaPath);
  r = run();
  EXPECT_EQ(r.out, "0");
  // The comparison is exact: all three missing functions are reported, in this order, so the
  // lookup goes on after the first failure and answers 0 only at the end.
  EXPECT_EQ(r.err, "ERROR: Unable to find jsin in " + javaPath +
                       "\nERROR: Unable to find jcos in " + javaPath +
                       "\nERROR: Unable to find jtan in " + javaPath + "\n");
  // Both (the stand-in "java" library defines the three).
  unlink(javaPath.c_str());
  link(QVM_LIBRARY_WITHOUT_ONLOAD, javaPath);
  r = run();
  EXPECT_EQ(r.out, "1 455 1 1") << r.err;
  EXPECT_EQ(r.err, "");
  // The links go first and the inner directory before the outer one, since rmdir removes only
  // empty directories.
  unlink(javaPath.c_str());
  unlink(shimPath.c_str());
  rmdir((dir + "/vexvm").c_str());
  rmdir(dir.c_str());
}

// The runtime class's native `invoke(J)V` is bound to invoke0, which runs a
// record's procedure.
TEST_F(JniCore, NativeCallInvokeIsRegisteredAndRunsTheRecord) {
  using qkrn::classload::nativelibs::NativeMethodDesc;
  using qkrn::classload::nativelibs::NativeMethodsLinking;
  using qkrn::typedesc::CoreClass;
  using qkrn::typedesc::CoreTypeDescs;
  auto& k = fixture::CoreKernel::get();
  // The class gets two method table entries, and the + 2 adds room for its one native method: one
  // word for the active entry and one for the saved one.
  constexpr uint32_t vmt = 2;
  auto* td = k.image.newClass("com.corvantis.vex.runtime.jni.NativeCall", 0, vmt + 2);
  td->vmtLen = vmt;
  td->nativeNum = 1;
  auto* desc = static_cast<NativeMethodDesc*>(k.image.raw(sizeof(NativeMethodDesc), 8));
  *desc = {k.image.name("invoke"), k.image.name("(J)V"), 0};
  td->nativeDesc = reinterpret_cast<uint64_t>(desc);
  NativeMethodsLinking::nativeSlot(td, 0) = 0x51000;
  NativeMethodsLinking::savedSlot(td, 0) = 0x51000;
  // CoreTypeDescs is shared by the whole process. The hand-built class is registered just long
  // enough for lookupInvoke to find it, and the previous one is put back before the ASSERT below,
  // so a failure there cannot leave the replacement behind.
  auto* saved = CoreTypeDescs::get(CoreClass::NativeCall);
  CoreTypeDescs::registerCore(CoreClass::NativeCall, td);
  NativeCall::lookupInvoke();
  CoreTypeDescs::registerCore(CoreClass::NativeCall, saved);
  ASSERT_EQ(NativeMethodsLinking::nativeSlot(td, 0),
            reinterpret_cast<uint64_t>(&NativeCall::invoke0));
  int ran = 0;
  NativeCallRecord record{nullptr, &ran, 0};
  NativeCall::withProcedure(&record,
                            [](void* argument) noexcept { ++*static_cast<int*>(argument); });
  auto* entry =
      reinterpret_cast<void (*)(void*, uint64_t, int64_t)>(NativeMethodsLinking::nativeSlot(td, 0));
  // Calls the bound entry through the slot with the arguments of a native method taking a long:
  // the environment, a class reference, which is 0 here, and the record's address as the number.
  // The procedure raises ran to 1, which shows that it ran exactly once.
  entry(env(), 0, NativeCall::addressOf(&record));
  EXPECT_EQ(ran, 1);
}

// FindClass: a dotted name and a class that no loader finds give
// NoClassDefFoundError with the name as native code passed it, the second
// caused by the loader's ClassNotFoundException; an array name loads.
TEST_F(JniCore, FindClassNamesAndFailures) {
  // Reads the cause reference straight out of the exception object's memory at its field offset.
  // The argument must be a real object, so callers check the pending class first.
  auto causeOf = [](uint64_t e) {
    uint64_t cause;
    std::memcpy(&cause,
                reinterpret_cast<const char*>(qkrn::jobject::JavaObj::fromReference(e)) +
                    qkrn::excepts::ExceptionClasses::CAUSE_OFFSET,
                8);
    return cause;
  };
  // Starting the process and class loading is kernel work on this thread, so it is done on the
  // kernel's side and not in the native state SetUp left.
  JNI::enterFromNative(nullptr, ee);
  classloadtest::startProcess(ee);
  classloadtest::startClassLoading(ee);
  JNI::leaveToNative(nullptr, ee);
  callNative([&](void* e) {
    EXPECT_EQ(jnitest_findClass(e, "java.lang.String"), 0u);
    // An ASSERT and not an EXPECT, because the next line reads the message of the pending
    // exception and needs one to be there.
    ASSERT_EQ(pendingClass(), "java.lang.NoClassDefFoundError");
    EXPECT_EQ(ExceptionObjects::message(ee->exceptionObj), "java.lang.String");
    jnitest_exceptionClear(e);

    EXPECT_EQ(jnitest_findClass(e, "no/such/Klass"), 0u);
    ASSERT_EQ(pendingClass(), "java.lang.NoClassDefFoundError");
    EXPECT_EQ(ExceptionObjects::message(ee->exceptionObj), "no/such/Klass");
    const uint64_t cause = causeOf(ee->exceptionObj);
    ASSERT_NE(cause, 0u);
    EXPECT_EQ(ExceptionObjects::className(cause), "java.lang.ClassNotFoundException");
    jnitest_exceptionClear(e);

    const uint64_t ints = jnitest_findClass(e, "[I");
    EXPECT_EQ(pendingClass(), "");
    ASSERT_NE(ints, 0u);
    EXPECT_EQ(jnitest_findClass(e, "[I"), ints) << "one class object";
  });
}

TEST_F(JniCore, StringCopiesRegionsAndCriticalAccess) {
  callNative([&](void* e) {
    const uint64_t empty = jnitest_newString(e, nullptr, 0);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(jnitest_stringLength(e, empty), 0);
    // Covers every encoded width: a takes 1 byte, U+0000 and U+00E9 take 2 each, and the two
    // surrogates 3 each, which adds up to the 11 bytes expected below.
    const uint16_t units[] = {'a', 0, 0xe9, 0xd83d, 0xde00};
    const uint64_t s = jnitest_newString(e, units, 5);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(jnitest_stringLength(e, s), 5);
    EXPECT_EQ(jnitest_stringUTFLength(e, s), 1 + 2 + 2 + 3 + 3);
    // The buffer is filled with ones and is one unit longer than the string. The sixth unit
    // turning to 0 shows that the copied characters are followed by a terminator.
    uint16_t copy[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(jnitest_stringChars(e, s, copy, 6), 1);
    EXPECT_EQ(std::vector<uint16_t>(copy, copy + 6),
              (std::vector<uint16_t>{'a', 0, 0xe9, 0xd83d, 0xde00, 0}));
    // Starts at 7 so that the 0 checked next must have been written by the call. It means no copy
    // was made, and the pointer is indeed the string's own character storage.
    int isCopy = 7;
    const uint16_t* in = jnitest_stringCritical(e, s, &isCopy);
    EXPECT_EQ(isCopy, 0);
    EXPECT_EQ(in, qkrn::jobject::JavaString::chars(s));
    // Regions: the bounds of GetStringRegion and GetStringUTFRegion.
    uint16_t region[4] = {7, 7, 7, 7};
    jnitest_stringRegion(e, s, 2, 2, region);
    EXPECT_EQ(region[0], 0xe9);
    EXPECT_EQ(region[1], 0xd83d);
    EXPECT_EQ(region[2], 7);
    jnitest_stringRegion(e, s, 5, 0, region);
    EXPECT_EQ(pendingClass(), "") << "start = length with no units";
    struct Bad {
      int start;
      int length;
    };
    // The string has 5 units. Start 6 is past the end even for no units, -1 is below it, 4 + 2 = 6
    // runs over, and a negative length is refused from any start.
    for (Bad b : {Bad{6, 0}, Bad{-1, 1}, Bad{4, 2}, Bad{0, -1}}) {
      jnitest_stringRegion(e, s, b.start, b.length, region);
      EXPECT_EQ(pendingClass(), "java.lang.StringIndexOutOfBoundsException") << b.start;
      jnitest_exceptionClear(e);
    }
    char utf[16];
    std::memset(utf, 'x', sizeof utf);
    // Units 1 and 2 are U+0000 and U+00E9, giving 4 bytes. The buffer was filled with x, so the
    // comparison also needs the call to write a terminator behind them.
    jnitest_stringUTFRegion(e, s, 1, 2, utf);
    EXPECT_STREQ(utf, "\xc0\x80\xc3\xa9");
    const uint64_t three = jnitest_newStringUTF(e, "abc");
    std::memset(utf, 'x', sizeof utf);
    // Start 5 lies past the end of a 3-unit string, yet a length of 0 is accepted here and only
    // the terminator is written. GetStringRegion is stricter and refused the pair 6, 0 above.
    jnitest_stringUTFRegion(e, three, 5, 0, utf);
    EXPECT_EQ(utf[0], 0);
    EXPECT_EQ(pendingClass(), "") << "no units: nothing examined";
    std::memset(utf, 'x', sizeof utf);
    jnitest_stringUTFRegion(e, three, 3, 1, utf);
    EXPECT_EQ(pendingClass(), "java.lang.StringIndexOutOfBoundsException");
    EXPECT_EQ(utf[0], 'x') << "nothing written";
    jnitest_exceptionClear(e);
  });
}

TEST_F(JniCore, MonitorsEnterAndExitAsSynchronizedDoes) {
  auto r = runInChild([&] {
    // The thread masks are set in the child only, so the record of the parent stays without them.
    ExecEnv::setThreadMasks(ee, 5);
    callNative([&](void* e) {
      const uint64_t o = jnitest_newStringUTF(e, "lock");
      std::printf("enter %d\n", jnitest_monitorEnter(e, o));
      std::printf("again %d\n", jnitest_monitorEnter(e, o));
      std::printf("exit %d\n", jnitest_monitorExit(e, o));
      std::printf("exit %d\n", jnitest_monitorExit(e, o));
      // Two enters were matched by two exits, so the thread no longer owns the monitor and a third
      // exit must fail. The answer is stored first because the order in which function arguments
      // are evaluated is unspecified, and pendingClass must run after the exit.
      const int answer = jnitest_monitorExit(e, o);
      std::printf("exit %d %s\n", answer, pendingClass().c_str());
    });
  });
  EXPECT_EQ(r.out,
            "enter 0\nagain 0\nexit 0\nexit 0\nexit -1 java.lang.IllegalMonitorStateException\n")
      << r.err;
}

void firstNative() noexcept {}
void secondNative() noexcept {}

// RegisterNatives binds by name and signature; an entry that names no
// native method stops the call with NoSuchMethodError, the entries before
// it staying bound; an interface is refused without an exception;
// UnregisterNatives puts the link stubs back.
TEST_F(JniCore, RegisterAndUnregisterNatives) {
  using qkrn::classload::nativelibs::NativeMethodDesc;
  using qkrn::classload::nativelibs::NativeMethodsLinking;
  using qkrn::typedesc::classobj::ClassObject;
  auto& k = fixture::CoreKernel::get();
  // Two native methods need two active and two saved entries behind the method table, hence vmt +
  // 2 * n words.
  constexpr uint32_t vmt = 2, n = 2;
  auto* td = k.image.newClass("a.Registered", 0, vmt + 2 * n);
  td->vmtLen = vmt;
  td->nativeNum = n;
  auto* desc = static_cast<NativeMethodDesc*>(k.image.raw(sizeof(NativeMethodDesc) * n, 8));
  desc[0] = {k.image.name("first"), k.image.name("()V"), 0};
  desc[1] = {k.image.name("second"), k.image.name("(I)I"), 0};
  td->nativeDesc = reinterpret_cast<uint64_t>(desc);
  // Active and saved entries start with the same value, but a different one per method. After
  // unregistering, each active entry must show the value of its own index again, so mixed-up
  // entries would be noticed.
  for (uint32_t i = 0; i < n; ++i) {
    NativeMethodsLinking::nativeSlot(td, i) = 0x52000 + i;
    NativeMethodsLinking::savedSlot(td, i) = 0x52000 + i;
  }
  const uint64_t cls = qkrn::jobject::JavaObj::toReference(ClassObject::create(td->asTypeDesc()));
  auto* iface = k.image.newInterface("a.Face");
  const uint64_t faceClass =
      qkrn::jobject::JavaObj::toReference(ClassObject::create(iface->asTypeDesc()));
  auto slot = [&](uint32_t i) { return NativeMethodsLinking::nativeSlot(td, i); };
  const auto f1 = reinterpret_cast<uint64_t>(&firstNative);
  const auto f2 = reinterpret_cast<uint64_t>(&secondNative);
  callNative([&](void* e) {
    void* first = reinterpret_cast<void*>(&firstNative);
    void* second = reinterpret_cast<void*>(&secondNative);
    // The middle entry has a known name but the wrong signature, so it matches no method: name and
    // signature must both agree. The last entry is the correct form of it and is used alone in the
    // second call.
    const JniNativeMethod partly[] = {
        {"first", "()V", first}, {"second", "()V", second}, {"second", "(I)I", second}};
    EXPECT_EQ(jnitest_registerNatives(e, cls, partly, 3), -1);
    EXPECT_EQ(pendingClass(), "java.lang.NoSuchMethodError");
    jnitest_exceptionClear(e);
    EXPECT_EQ(slot(0), f1) << "bound before the failing entry";
    EXPECT_EQ(slot(1), 0x52001u) << "not reached";
    EXPECT_EQ(jnitest_registerNatives(e, cls, partly + 2, 1), 0);
    EXPECT_EQ(slot(1), f2);
    EXPECT_EQ(jnitest_registerNatives(e, faceClass, partly, 1), -1);
    EXPECT_EQ(pendingClass(), "") << "an interface: refused without an exception";
    EXPECT_EQ(jnitest_unregisterNatives(e, faceClass), -1);
    EXPECT_EQ(jnitest_unregisterNatives(e, cls), 0);
    EXPECT_EQ(slot(0), 0x52000u);
    EXPECT_EQ(slot(1), 0x52001u);
  });
}

TEST_F(JniCore, PrimitiveArraysOfEveryWidth) {
  callNative([&](void* e) {
    // Arrays made in the C code count as five local references, and element access adds one more
    // per open access. A rise of exactly 5 means every access was closed again.
    const uint32_t before = locals();
    EXPECT_EQ(jnitest_primitiveArrays(e), 0);
    EXPECT_EQ(locals(), before + 5) << "the five arrays; every element access was released";
  });
  callNative([&](void* e) {
    const uint64_t a = jnitest_newIntArray(e, 4);
    ASSERT_NE(a, 0u);
    struct Case {
      int start;
      int length;
      bool raises;
    };
    // The array has 4 elements. With a length of 0 any start passes, even 99 or -5, as no element
    // is touched. With elements to copy, the range must fit: 3 + 2 = 5 is too far, and a negative
    // start or length is refused.
    const Case cases[] = {{0, 4, false}, {4, 0, false}, {99, 0, false}, {-5, 0, false},
                          {4, 1, true},  {3, 2, true},  {-1, 1, true},  {0, -1, true}};
    for (const Case& c : cases) {
      // Every range is run with set 0 and 1 and must give the same answer both times, so the two
      // directions cannot drift apart in their bounds check.
      for (int set = 0; set < 2; ++set) {
        EXPECT_EQ(jnitest_intRegion(e, a, c.start, c.length, set), c.raises ? 1 : 0)
            << c.start << "," << c.length << " set " << set;
        if (c.raises) {
          EXPECT_EQ(pendingClass(), "java.lang.ArrayIndexOutOfBoundsException");
        }
        jnitest_exceptionClear(e);
      }
    }
    EXPECT_EQ(jnitest_newIntArray(e, -1), 0u);
    EXPECT_EQ(pendingClass(), "java.lang.NegativeArraySizeException");
    jnitest_exceptionClear(e);
  });
}

// GetStringCritical pins the block of the string's character array and
// records the string until ReleaseStringCritical; NewString with no
// characters for a positive length raises NullPointerException.
TEST_F(JniCore, StringCriticalPinsUntilTheReleaseAndNewStringRefusesNull) {
  callNative([&](void* e) {
    const uint64_t s = jnitest_newStringUTF(e, "pinned text");
    ASSERT_NE(s, 0u);
    // The pin belongs to the block holding the character array, not to the block of the string
    // object, because the returned pointer leads into the array. The local reference, in contrast,
    // is counted for the call as a whole.
    const uint64_t value = qkrn::jobject::JavaString::value(s);
    auto* block = qkrn::memory::jalloc::HeapBlock::of(qkrn::jobject::Ref(value).headerAddress());
    // The count is taken as found and compared by difference, as the block may hold other pinned
    // objects.
    const uint32_t pins = block->pinCount;
    const uint32_t before = locals();
    const uint16_t* chars = jnitest_getStringCritical(e, s);
    EXPECT_EQ(chars, qkrn::jobject::JavaString::chars(s));
    EXPECT_EQ(block->pinCount, pins + 1);
    EXPECT_EQ(locals(), before + 1);
    jnitest_releaseStringCritical(e, s, chars);
    EXPECT_EQ(block->pinCount, pins);
    EXPECT_EQ(locals(), before);

    EXPECT_EQ(jnitest_newString(e, nullptr, 3), 0u);
    EXPECT_EQ(pendingClass(), "java.lang.NullPointerException");
    jnitest_exceptionClear(e);
    const uint64_t empty = jnitest_newString(e, nullptr, 0);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(jnitest_stringLength(e, empty), 0);
  });
}

// SetObjectArrayElement passes the store barrier: a store into an array
// whose header carries the barrier flag marks its block as holding modified
// references; a store into any other array leaves the mark alone.
TEST_F(JniCore, SetObjectArrayElementPassesTheStoreBarrier) {
  callNative([&](void* e) {
    const uint64_t text = jnitest_newStringUTF(e, "x");
    const uint64_t stringClass = jnitest_objectClass(e, text);
    const uint64_t array = jnitest_newObjectArray(e, 2, stringClass, 0);
    ASSERT_NE(array, 0u) << pendingClass();
    qkrn::jobject::HeapObj* header = qkrn::jobject::Ref(array).header();
    auto* block = qkrn::memory::jalloc::HeapBlock::of(qkrn::jobject::Ref(array).headerAddress());
    const uint8_t saved = block->outgoingRefs;
    // The unflagged round runs first and must leave the mark at 0. The flag is then set just for
    // the one store and removed again, so the array does not stay flagged. The element must be
    // stored in both rounds.
    for (const bool flagged : {false, true}) {
      block->outgoingRefs = 0;
      if (flagged) header->tsWord |= qkrn::jobject::tags::KEY_OBJECT;
      jnitest_setElement(e, array, 1, text);
      header->tsWord &= ~qkrn::jobject::tags::KEY_OBJECT;
      EXPECT_EQ(block->outgoingRefs, flagged ? 1 : 0) << flagged;
      EXPECT_EQ(jnitest_getElement(e, array, 1), text);
    }
    // The mark belongs to the block and speaks for every object in it, so the value found at the
    // start is put back.
    block->outgoingRefs = saved;
  });
}

// Element and critical access pin the array's block until the final
// release: one pin per access, JNI_COMMIT keeping its pin and its local
// reference, JNI_ABORT and 0 ending the access, and a release without a pin
// left taking the count no lower than 0.
TEST_F(JniCore, ElementAccessPinsTheBlockUntilTheFinalRelease) {
  callNative([&](void* e) {
    const uint64_t a = jnitest_newIntArray(e, 4);
    ASSERT_NE(a, 0u);
    auto* block = qkrn::memory::jalloc::HeapBlock::of(qkrn::jobject::Ref(a).headerAddress());
    const uint32_t pins = block->pinCount;
    const uint32_t before = locals();
    using Get = void* (*)(void*, uint64_t);
    using Release = void (*)(void*, uint64_t, void*, int);
    // Both ways of access share one set of rules, so the same steps run over a table of function
    // pairs.
    const struct {
      const char* name;
      Get get;
      Release release;
    } forms[] = {{"elements", jnitest_getIntElements, jnitest_releaseIntElements},
                 {"critical", jnitest_getCritical, jnitest_releaseCritical}};
    for (const auto& f : forms) {
      // Two accesses to one array give the same address but count separately: pins + 2 and two
      // local references. The commit changes neither, the abort takes one of each, and the last
      // release brings both back to the start.
      void* first = f.get(e, a);
      void* second = f.get(e, a);
      EXPECT_EQ(first, second) << f.name;
      EXPECT_EQ(block->pinCount, pins + 2) << f.name;
      EXPECT_EQ(locals(), before + 2) << f.name;
      f.release(e, a, second, 1);  // JNI_COMMIT
      EXPECT_EQ(block->pinCount, pins + 2) << f.name;
      EXPECT_EQ(locals(), before + 2) << f.name;
      f.release(e, a, second, 2);  // JNI_ABORT
      EXPECT_EQ(block->pinCount, pins + 1) << f.name;
      EXPECT_EQ(locals(), before + 1) << f.name;
      f.release(e, a, first, 0);
      EXPECT_EQ(block->pinCount, pins) << f.name;
      EXPECT_EQ(locals(), before) << f.name;
    }
    // A release with no pin left.
    block->pinCount = 0;
    // The count is unsigned, so lowering it from 0 would wrap to a huge number and leave the block
    // pinned for good. The true count is put back afterwards.
    jnitest_releaseIntElements(e, a, nullptr, 0);
    EXPECT_EQ(block->pinCount, 0u);
    block->pinCount = pins;
  });
}

TEST_F(JniCore, ClassQueriesAndAllocObject) {
  auto& k = fixture::CoreKernel::get();
  auto classOf = [](auto* td) {
    return VR_GetClassObject(reinterpret_cast<qkrn::typedesc::TypeDesc*>(td), 0);
  };
  const uint64_t objectClass = classOf(k.object);
  const uint64_t stringClass = classOf(k.string);
  uint64_t cloneableClass = classOf(k.cloneable);
  // The interface may not have a class object yet, in which case one is created here so that the
  // queries below have a reference to pass.
  if (cloneableClass == 0) {
    cloneableClass = qkrn::jobject::JavaObj::toReference(
        qkrn::typedesc::classobj::ClassObject::create(k.cloneable->asTypeDesc()));
  }
  ASSERT_NE(objectClass, 0u);
  ASSERT_NE(stringClass, 0u);
  ASSERT_NE(cloneableClass, 0u);
  callNative([&](void* e) {
    const uint64_t s = jnitest_newStringUTF(e, "s");
    const uint64_t strings = jnitest_newObjectArray(e, 1, stringClass, 0);
    EXPECT_EQ(jnitest_isInstanceOf(e, 0, stringClass), 1) << "null is an instance of any class";
    EXPECT_EQ(jnitest_isInstanceOf(e, s, stringClass), 1);
    EXPECT_EQ(jnitest_isInstanceOf(e, s, objectClass), 1);
    EXPECT_EQ(jnitest_isInstanceOf(e, strings, stringClass), 0);
    EXPECT_EQ(jnitest_isInstanceOf(e, strings, objectClass), 1);
    EXPECT_EQ(jnitest_isAssignableFrom(e, stringClass, objectClass), 1);
    EXPECT_EQ(jnitest_isAssignableFrom(e, objectClass, stringClass), 0);
    // A null class is an error here and raises NullPointerException, unlike IsInstanceOf above,
    // where a null object is a valid question with the answer 1.
    EXPECT_EQ(jnitest_isAssignableFrom(e, 0, stringClass), 0);
    EXPECT_EQ(pendingClass(), "java.lang.NullPointerException");
    jnitest_exceptionClear(e);
    // Object and interfaces both answer null, and without an exception, so a caller cannot read
    // the 0 as a failure. An array class answers Object, whatever its element type.
    EXPECT_EQ(jnitest_superclass(e, objectClass), 0u);
    EXPECT_EQ(pendingClass(), "");
    EXPECT_EQ(jnitest_superclass(e, stringClass), objectClass);
    EXPECT_EQ(jnitest_superclass(e, cloneableClass), 0u);
    EXPECT_EQ(jnitest_superclass(e, jnitest_objectClass(e, strings)), objectClass);
    // An interface cannot be instantiated, so the call gives 0 with InstantiationException
    // pending. A concrete class such as String yields a real object even though no constructor
    // runs.
    EXPECT_EQ(jnitest_allocObject(e, cloneableClass), 0u);
    EXPECT_EQ(pendingClass(), "java.lang.InstantiationException");
    EXPECT_EQ(ExceptionObjects::message(ee->exceptionObj), "<null>");
    jnitest_exceptionClear(e);
    const uint64_t fresh = jnitest_allocObject(e, stringClass);
    ASSERT_NE(fresh, 0u) << pendingClass();
    EXPECT_EQ(jnitest_objectClass(e, fresh), stringClass);
    // The new string has no character array at all, since its fields are zero. Asking for its
    // length must cope with that and answer 0.
    EXPECT_EQ(jnitest_stringLength(e, fresh), 0) << "no constructor ran: fields zero";
  });
}

}  // namespace
