// The array entries under seeded random lengths, called as compiled code
// calls them: every array has the header, size and zero body its length
// gives, a negative length raises NegativeArraySizeException, multi-level
// arrays have every level their lengths give, and the heap walker finds the
// heap sound afterwards. The reversed multi-dimensional entry polls for a
// safepoint after each length it copies: the polls are counted by making the
// thread's trap page unreadable and stepping over each read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/engines/normal/FreeObjIndex.h"
#include "tests/runtime/memory/testing/ArrayChecks.h"
#include "tests/runtime/memory/testing/CompiledCall.h"
#include "tests/runtime/memory/testing/HeapWalker.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using namespace qvm::testing;
using namespace qkrn::memory;
using qkrn::typedesc::TypeDesc;
namespace decl = qkrn::jobject::ExportedDeclarations;

void env() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureHeap(uint64_t{256} << 20);
  fixture::CoreKernel::get();
  fixture::CoreKernel::get().object->objTypeInfo |= 1;
}

// One thread record for every case, so that the heap walker sees every
// heaplet and cache that holds memory.
ThreadRecord& thread() {
  static ThreadRecord record;
  return record;
}

HeapWalkReport walk() {
  HeapWalkOptions options;
  options.threads = {thread().mm()};
  return walkHeap(options);
}

// The size the header reports for an array of `length` elements of
// 1 << shift bytes: header and elements rounded up to 8, one granule more
// above 256 bytes (NORMAL and LARGE cells carry one).
uint64_t arrayBytes(int32_t length, uint32_t shift) {
  const uint64_t bytes = (0x30 + (uint64_t(uint32_t(length)) << shift) + 7) & ~uint64_t{7};
  return bytes > 256 ? bytes + 8 : bytes;
}

// A NORMAL cell may keep a rest too small to split off.
bool isNormal(uint64_t bytes, uint32_t tags) {
  return bytes > 256 && (tags & kLarge) == 0;
}

// A random length: mostly small, often at an engine boundary of the shift,
// sometimes large, sometimes negative.
int32_t randomLength(std::mt19937_64& random, uint32_t shift) {
  const uint32_t largestSmall = 8072u >> shift;
  const uint32_t normalStart = ((256u - 0x30) >> shift) + 1;
  switch (random() % 20) {
    case 0:
      return -static_cast<int32_t>(1 + random() % 0x7fffffff);
    case 1:
    case 2:
      return static_cast<int32_t>(largestSmall - 3 + random() % 7);
    case 3:
    case 4:
      return static_cast<int32_t>(normalStart - 3 + random() % 7);
    case 5:
      return static_cast<int32_t>(random() % (200000u >> shift));
    default:
      return static_cast<int32_t>(random() % 300);
  }
}

const char* kNegative = "java.lang.NegativeArraySizeException";

TEST(ArrayEntriesFuzz, RandomLengthsThroughEveryOneLevelEntry) {
  env();
  const TypeDesc* object = reinterpret_cast<const TypeDesc*>(fixture::CoreKernel::get().object);
  const uint32_t codeOfShift[4] = {qkrn::typedesc::ETC_BYTE, qkrn::typedesc::ETC_CHAR,
                                   qkrn::typedesc::ETC_INT, qkrn::typedesc::ETC_LONG};
  std::mt19937_64 random(0x5eed'a77a'15ULL);
  ThreadRecord& t = thread();
  for (int round = 0; round < 6000; ++round) {
    // 0: primitive dispatcher, 1: reference dispatcher, 2: Object[],
    // 3: char[], 4: the generic routine.
    const int kind = static_cast<int>(random() % 5);
    const uint32_t shift = kind == 0   ? static_cast<uint32_t>(random() % 4)
                           : kind == 3 ? 1
                           : kind == 4 ? static_cast<uint32_t>(random() % 4)
                                       : 3;
    const int32_t length = randomLength(random, shift);
    const TypeDesc* elem = kind == 1 || kind == 2 ? object : prim(codeOfShift[shift]);
    uint64_t clobbered = 0;
    uint64_t ref = 0;
    const uint64_t len = static_cast<uint32_t>(length);
    switch (kind) {
      case 0:
        ref = callEntry(reinterpret_cast<const void*>(VR_NEW_PRIMARRAY), t.ee(), shift,
                        reinterpret_cast<uint64_t>(elem), len, 0, &clobbered);
        break;
      case 1:
        ref = callEntry(reinterpret_cast<const void*>(VR_NEW_REFARRAY), t.ee(), 0,
                        reinterpret_cast<uint64_t>(elem), len, 0, &clobbered);
        break;
      case 2:
        ref = callEntry(reinterpret_cast<const void*>(VR_NEW_OBJECT_ARRAY), t.ee(), len, 0, 0, 0,
                        &clobbered);
        break;
      case 3:
        ref = callEntry(reinterpret_cast<const void*>(VR_NEW_CHAR_ARRAY), t.ee(), len, 0, 0, 0,
                        &clobbered);
        break;
      default:
        ref = callEntry(reinterpret_cast<const void*>(Allocator_newArrayGeneric), t.ee(), 0,
                        reinterpret_cast<uint64_t>(elem), len, 0, &clobbered);
        break;
    }
    SCOPED_TRACE("round " + std::to_string(round) + " kind " + std::to_string(kind) + " shift " +
                 std::to_string(shift) + " length " + std::to_string(length));
    ASSERT_EQ(clobbered, 0u);
    if (length < 0) {
      ASSERT_EQ(ref, 0u);
      ASSERT_NE(t.pending(), 0u);
      ASSERT_STREQ(qkrn::excepts::StandardExceptions::lastClassName, kNegative);
      t.clearPending();
      continue;
    }
    ASSERT_EQ(t.pending(), 0u);
    const bool leaf = elem != object || length == 0;
    const uint32_t tags = (leaf ? kPrimTags : kRefTags) |
                          (static_cast<uint32_t>(length) > (8072u >> shift) ? kLarge : 0);
    uint64_t bytes = arrayBytes(length, shift);
    if (isNormal(bytes, tags)) {
      const uint64_t size = objectSize(ref);
      ASSERT_GE(size, bytes);
      ASSERT_LE(size, bytes + jalloc::engines::normal::FreeChunk::SPLIT_SLACK);
      bytes = size;
    }
    checkArray(ref, elem, length, tags, bytes);
    if (HasFailure()) return;
  }
  const HeapWalkReport report = walk();
  EXPECT_TRUE(report.ok()) << report.summary();
}

// Checks an array made from `lengths` (outermost first, `count` of them) of
// `dims` dimensions, level by level.
void checkLevels(uint64_t ref, const TypeDesc* elem, uint32_t dims, const int32_t* lengths,
                 uint32_t count) {
  ASSERT_NE(ref, 0u);
  auto* a = reinterpret_cast<qkrn::jobject::JavaArray*>(ref - 1);
  ASSERT_EQ(a->dimensions, dims);
  ASSERT_EQ(a->length, static_cast<uint32_t>(lengths[0]));
  ASSERT_EQ(a->elemType, reinterpret_cast<uint64_t>(elem));
  const auto* subs = reinterpret_cast<const uint64_t*>(a->elements);
  for (int32_t i = 0; i < lengths[0]; ++i) {
    if (dims == 1) {
      ASSERT_EQ(reinterpret_cast<const int32_t*>(a->elements)[i], 0);
    } else if (count == 1) {
      ASSERT_EQ(subs[i], 0u) << "a level without its length stays null";
    } else {
      checkLevels(subs[i], elem, dims - 1, lengths + 1, count - 1);
    }
  }
}

TEST(ArrayEntriesFuzz, RandomShapesThroughTheMultiDimensionalEntries) {
  env();
  const TypeDesc* intTD = prim(qkrn::typedesc::ETC_INT);
  std::mt19937_64 random(0x3d3d'0001ULL);
  ThreadRecord& t = thread();
  for (int round = 0; round < 1500; ++round) {
    const uint32_t dims = 1 + static_cast<uint32_t>(random() % 4);
    const uint32_t count = 1 + static_cast<uint32_t>(random() % dims);
    int32_t lengths[4];
    int64_t slots[4];
    bool negative = false;
    for (uint32_t i = 0; i < count; ++i) {
      lengths[i] = random() % 25 == 0 ? -1 - static_cast<int32_t>(random() % 9)
                                      : static_cast<int32_t>(random() % 5);
      negative |= lengths[i] < 0;
      slots[count - 1 - i] = lengths[i];
    }
    const int entry = static_cast<int>(random() % 2);
    uint64_t clobbered = 0;
    const uint64_t ref = entry == 0
                             ? callEntry(reinterpret_cast<const void*>(VR_NEW_ARRAY_MD), t.ee(),
                                         reinterpret_cast<uint64_t>(intTD), dims, count,
                                         reinterpret_cast<uint64_t>(lengths), &clobbered, true)
                             : callEntry(reinterpret_cast<const void*>(VR_NEW_ARRAY_MD_REVERSE),
                                         t.ee(), reinterpret_cast<uint64_t>(intTD), dims, count,
                                         reinterpret_cast<uint64_t>(slots), &clobbered, true);
    SCOPED_TRACE("round " + std::to_string(round) + (entry == 0 ? " md" : " md reverse"));
    ASSERT_EQ(clobbered, 0u);
    if (negative) {
      ASSERT_EQ(ref, 0u);
      ASSERT_STREQ(qkrn::excepts::StandardExceptions::lastClassName, kNegative);
      t.clearPending();
      continue;
    }
    ASSERT_EQ(t.pending(), 0u);
    checkLevels(ref, intTD, dims, lengths, count);
    if (HasFailure()) return;
  }
  const HeapWalkReport report = walk();
  EXPECT_TRUE(report.ok()) << report.summary();
}

// Counts reads of one page: the page is unreadable; a read faults, is
// counted, and is let through once by making the page readable and
// single-stepping the reading instruction, after which the page is closed
// again.
struct ReadCounter {
  static inline char* page = nullptr;
  static inline std::atomic<int> reads{0};

  static void onFault(int, siginfo_t* info, void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    char* address = static_cast<char*>(info->si_addr);
    if (page == nullptr || address < page || address >= page + 4096) {
      // Not ours: the default action on the next try.
      signal(SIGSEGV, SIG_DFL);
      return;
    }
    reads.fetch_add(1);
    mprotect(page, 4096, PROT_READ);
    uc->uc_mcontext.gregs[REG_EFL] |= 0x100;  // trap after one instruction
  }
  static void onStep(int, siginfo_t*, void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    mprotect(page, 4096, PROT_NONE);
    uc->uc_mcontext.gregs[REG_EFL] &= ~0x100;
  }

  struct sigaction oldFault {
  }, oldStep{};
  ReadCounter() {
    page = static_cast<char*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    struct sigaction fault {};
    fault.sa_sigaction = &ReadCounter::onFault;
    fault.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &fault, &oldFault);
    struct sigaction step {};
    step.sa_sigaction = &ReadCounter::onStep;
    step.sa_flags = SA_SIGINFO;
    sigaction(SIGTRAP, &step, &oldStep);
  }
  ~ReadCounter() {
    sigaction(SIGSEGV, &oldFault, nullptr);
    sigaction(SIGTRAP, &oldStep, nullptr);
    munmap(page, 4096);
    page = nullptr;
  }
};

TEST(ArrayEntriesFuzz, ReversedLengthsPollAfterEachCopy) {
  env();
  const TypeDesc* intTD = prim(qkrn::typedesc::ETC_INT);
  ThreadRecord& t = thread();
  ReadCounter counter;
  ASSERT_NE(ReadCounter::page, MAP_FAILED);
  auto& trap =
      *reinterpret_cast<uint64_t*>(t.bytes + decl::ExecEnv::memoryManagerData_OFFS +
                                   decl::GCPoints_ThreadLocalData::gcPointTrapAddress_OFFS);
  const uint64_t unarmed = trap;
  for (uint32_t count : {1u, 2u, 3u, 7u, 40u, 255u}) {
    // The outermost length 0: one array, no further allocation.
    std::vector<int64_t> slots(count, 3);
    slots[count - 1] = 0;
    // A first call warms the heaplet up with the trap unarmed.
    ASSERT_NE(callEntry(reinterpret_cast<const void*>(VR_NEW_ARRAY_MD_REVERSE), t.ee(),
                        reinterpret_cast<uint64_t>(intTD), count, count,
                        reinterpret_cast<uint64_t>(slots.data()), nullptr, true),
              0u);
    ReadCounter::reads = 0;
    trap = reinterpret_cast<uint64_t>(ReadCounter::page);
    const uint64_t ref = callEntry(reinterpret_cast<const void*>(VR_NEW_ARRAY_MD_REVERSE), t.ee(),
                                   reinterpret_cast<uint64_t>(intTD), count, count,
                                   reinterpret_cast<uint64_t>(slots.data()), nullptr, true);
    trap = unarmed;
    ASSERT_NE(ref, 0u);
    EXPECT_EQ(reinterpret_cast<qkrn::jobject::JavaArray*>(ref - 1)->dimensions, count);
    // One poll per copied length, one more on the way back.
    EXPECT_EQ(ReadCounter::reads.load(), static_cast<int>(count) + 1) << count << " lengths";
  }
}

}  // namespace
