// The collector's laboratory: the algorithms of GcLab.java (binary trees,
// list churn, allocation on eight threads, a weak-reference round) run over
// our heap under a 16 MB heap limit, with the collector started as start-up
// starts it and collections on, on attached kernel threads that poll as
// compiled code does; their output must equal, byte for byte, what `java
// -Xmx16m -XX:+UseSerialGC GcLab` printed at build time.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "tests/runtime/memory/gc/MarkerFixture.h"
#include "tests/runtime/memory/gc/Mutators.h"
#include "tests/runtime/memory/gc/ReferenceClasses.h"
#include "tests/runtime/memory/testing/Collections.h"
#include "tests/testing/ChildProcess.h"

namespace gctest {
namespace {

using qkrn::memory::gc::GCInvocation;
using qkrn::memory::gc::GCPoints;

// Node: left, right, value.
const RefClass& nodeClass() {
  return refClass(2, 8);
}
uint64_t& left(uint64_t ref) {
  return slot(ref - 0x11, 16);
}
uint64_t& right(uint64_t ref) {
  return slot(ref - 0x11, 24);
}
int32_t& value(uint64_t ref) {
  return *reinterpret_cast<int32_t*>(ref - 0x11 + 32);
}

uint64_t newNode(ExecEnv* ee) {
  const uint64_t n = Allocator::newInstance(ee, nodeClass().td());
  if (n == 0) {
    std::printf("out of memory\n");
    std::fflush(stdout);
    std::_Exit(3);
  }
  return n;
}

uint64_t tree(ExecEnv* ee, int depth) {
  GCPoints::poll(ee);
  const uint64_t n = newNode(ee);
  if (depth > 0) {
    const uint64_t l = tree(ee, depth - 1);
    left(n) = l;
    const uint64_t r = tree(ee, depth - 1);
    right(n) = r;
  }
  return n;
}

int check(uint64_t n) {
  return left(n) == 0 ? 1 : 1 + check(left(n)) + check(right(n));
}

void binaryTrees(ExecEnv* ee) {
  const int max = 12;
  std::printf("stretch tree of depth %d\t check: %d\n", max + 1, check(tree(ee, max + 1)));
  const uint64_t longLived = tree(ee, max);
  for (int d = 4; d <= max; d += 2) {
    const int iterations = 1 << (max - d + 4);
    int sum = 0;
    for (int i = 0; i < iterations; ++i) sum += check(tree(ee, d));
    std::printf("%d\t trees of depth %d\t check: %d\n", iterations, d, sum);
  }
  std::printf("long lived tree of depth %d\t check: %d\n", max, check(longLived));
}

void listChurn(ExecEnv* ee) {
  uint64_t head = 0;
  int size = 0;
  for (int round = 0; round < 300; ++round) {
    for (int i = 0; i < 1000; ++i) {
      GCPoints::poll(ee);
      const uint64_t n = newNode(ee);
      value(n) = round * 1000 + i;
      left(n) = head;
      head = n;
      ++size;
    }
    uint64_t prev = 0;
    for (uint64_t n = head; n != 0; n = left(n)) {
      if (value(n) % 7 == round % 7) {
        if (prev == 0) {
          head = left(n);
        } else {
          left(prev) = left(n);
        }
        --size;
      } else {
        prev = n;
      }
    }
  }
  int64_t sum = 0;
  for (uint64_t n = head; n != 0; n = left(n)) sum += value(n);
  std::printf("list churn: %d nodes, sum %lld\n", size, static_cast<long long>(sum));
}

void eightThreads() {
  int64_t sums[8] = {};
  {
    std::vector<std::unique_ptr<Mutator>> threads;
    for (int t = 0; t < 8; ++t) {
      threads.push_back(std::make_unique<Mutator>([&sums, t](Mutator& self) {
        ExecEnv* ee = self.ee();
        const uint64_t ring = Allocator::newArray(
            ee, reinterpret_cast<const qkrn::typedesc::TypeDesc*>(nodeClass().td()), 100);
        if (ring == 0) std::_Exit(3);
        for (int j = 0; j < 20000; ++j) {
          GCPoints::poll(ee);
          const int32_t length = j % 100 + 1;
          const uint64_t a = Allocator::newArray(ee, prim(qkrn::typedesc::ETC_INT), length);
          if (a == 0) std::_Exit(3);
          auto* elements = reinterpret_cast<int32_t*>(a - 0x11 + 48);
          for (int k = 0; k < length; ++k) elements[k] = t + j + k;
          slot(ring - 0x11, 48 + 8 * (j % 100)) = a;
        }
        int64_t s = 0;
        for (int i = 0; i < 100; ++i) {
          const uint64_t a = slot(ring - 0x11, 48 + 8 * i);
          const int32_t length = *reinterpret_cast<int32_t*>(a - 0x11 + 32);
          for (int k = 0; k < length; ++k) s += reinterpret_cast<int32_t*>(a - 0x11 + 48)[k];
        }
        sums[t] = s;
      }));
    }
    for (auto& t : threads) t->join();
  }
  for (int t = 0; t < 8; ++t)
    std::printf("thread %d sum %lld\n", t, static_cast<long long>(sums[t]));
}

// The references and the kept nodes are made on a thread that then ends,
// so no stale word of a live stack keeps a node the program dropped.
void weakReferences() {
  ReferenceClasses& kinds = ReferenceClasses::get();
  static uint64_t refsRoot = 0, keptRoot = 0;
  qkrn::jobject::strings::DirectGlobalReferenceManager::add(&refsRoot);
  qkrn::jobject::strings::DirectGlobalReferenceManager::add(&keptRoot);
  Mutator maker([&](Mutator& self) {
    ExecEnv* ee = self.ee();
    const auto* elem = reinterpret_cast<const qkrn::typedesc::TypeDesc*>(nodeClass().td());
    refsRoot = Allocator::newArray(ee, elem, 1000);
    keptRoot = Allocator::newArray(ee, elem, 500);
    for (int i = 0; i < 1000; ++i) {
      const uint64_t n = newNode(ee);
      value(n) = i;
      const uint64_t r = Allocator::newInstance(ee, kinds.weak->td());
      if (r == 0) std::_Exit(3);
      referent(r - 0x11) = n;
      slot(refsRoot - 0x11, 48 + 8 * i) = r;
      if (i % 2 == 0) slot(keptRoot - 0x11, 48 + 8 * (i / 2)) = n;
    }
  });
  maker.join();
  GCInvocation::explicitCall(1);
  int cleared = 0, alive = 0;
  for (int i = 0; i < 1000; ++i) {
    const uint64_t n = referent(slot(refsRoot - 0x11, 48 + 8 * i) - 0x11);
    if (n == 0) {
      ++cleared;
    } else if (value(n) == i) {
      ++alive;
    }
  }
  std::printf("weak references: %d cleared, %d kept\n", cleared, alive);
}

std::string expectedOutput() {
  std::ifstream in(QVM_GCLAB_EXPECTED);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(GcLab, TheAlgorithmsPrintWhatJavaPrints) {
  const std::string expected = expectedOutput();
  ASSERT_FALSE(expected.empty()) << QVM_GCLAB_EXPECTED;
  const qvm::testing::ChildResult child = qvm::testing::runInChild([] {
    // Start-up: the object model, then the collector's threads (the main GC
    // thread, the background thread, the Invoker, the Finalizer), then the
    // permission to collect once the Invoker runs; a 16 MB heap.
    qvm::testing::ensureHeap(uint64_t{64} << 20);
    qkrn::memory::MemoryManager::setHeapLimit(uint64_t{16} << 20);
    listMarkerRecord(MarkerEnv::get().ee());
    qvm::testing::startCollector();
    if (!qkrn::memory::gc::Finalization::startFinalizerThread()) std::_Exit(4);
    Watchdog dog("gclab", 300);
    Mutator main([](Mutator& self) {
      binaryTrees(self.ee());
      listChurn(self.ee());
    });
    main.join();
    eightThreads();
    weakReferences();
    std::fflush(stdout);
    std::fprintf(stderr, "collections %llu\n",
                 static_cast<unsigned long long>(qkrn::memory::gc::GC::collectionCount()));
  });
  EXPECT_EQ(child.exitCode(), 0) << child.err;
  EXPECT_EQ(child.out, expected) << child.err;
  // Some 80 MB go through a heap of 16 MB: the collector reclaimed it
  // several times over.
  unsigned long long collections = 0;
  const size_t at = child.err.find("collections ");
  ASSERT_NE(at, std::string::npos) << child.err;
  ASSERT_EQ(std::sscanf(child.err.c_str() + at, "collections %llu", &collections), 1);
  EXPECT_GE(collections, 4u) << child.err;
}

}  // namespace
}  // namespace gctest
