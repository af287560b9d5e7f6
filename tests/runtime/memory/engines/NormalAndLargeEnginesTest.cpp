// NORMAL blocks hold variable-size chunks that, with the free chunks, tile
// the 16,240-byte cell area; LARGE objects get chunks of their own with
// the size beside the header. Exhausting the heap limit raises
// OutOfMemoryError from each engine, writes the log line and leaves the heap
// lock free.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/HeapLock.h"
#include "runtime/memory/MemorySettings.h"
#include "runtime/memory/OomLog.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/memory/jalloc/LargeEngine.h"
#include "runtime/memory/jalloc/NormalEngine.h"
#include "runtime/os/LogFile.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/memory/testing/TestHeap.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"
#include "tests/testing/ChildProcess.h"

namespace {

// One out-of-memory log entry: "[hh:mm:ss.mmm] <line>", then
// "  used/busy: <n>K/<n>K", each ending its line, and nothing else.
bool isOomEntry(const std::string& log, const std::string& line) {
  const std::string stamp = "[00:00:00.000] ";
  if (log.size() < stamp.size()) return false;
  for (size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = stamp[i] == '0';
    if (digit ? !std::isdigit(static_cast<unsigned char>(log[i])) : log[i] != stamp[i])
      return false;
  }
  size_t at = stamp.size();
  const std::string first = line + "\n  used/busy: ";
  if (log.compare(at, first.size(), first) != 0) return false;
  at += first.size();
  for (const char* tail : {"K/", "K\n"}) {
    const size_t digits = at;
    while (at < log.size() && std::isdigit(static_cast<unsigned char>(log[at]))) ++at;
    if (at == digits || log.compare(at, std::strlen(tail), tail) != 0) return false;
    at += std::strlen(tail);
  }
  return at == log.size();
}

using namespace qkrn::memory;
using jalloc::Allocator;
using qkrn::typedesc::TypeDesc;

const TypeDesc* prim(uint32_t code) {
  return reinterpret_cast<const TypeDesc*>(qkrn::typedesc::builtin::PrimTypeCode::typeDescOf(code));
}

uint64_t sizeOf(uint64_t ref) {
  return qkrn::jobject::HeapObj::sizeOf(reinterpret_cast<qkrn::jobject::HeapObj*>(ref - 0x11));
}

TEST(NormalEngine, ChunksAndFreeChunksTileTheBlock) {
  qvm::testing::ensureHeap();
  fixture::CoreKernel::get();
  qvm::testing::ThreadRecord t;
  // int[] lengths from 65 (264 bytes) to 2018 (8,072 bytes of elements).
  const int32_t lengths[] = {65, 100, 2018, 500, 1000, 66, 2000, 1500, 777, 1234, 70, 1999};
  std::map<uint64_t, std::map<uint64_t, uint64_t>> blocks;  // block -> offset -> bytes
  for (int round = 0; round < 4; ++round) {
    for (int32_t n : lengths) {
      const uint64_t ref = Allocator::newArray(t.ee(), prim(qkrn::typedesc::ETC_INT), n);
      ASSERT_NE(ref, 0u);
      const uint64_t header = ref - 0x11;
      // The object's size covers one granule more than it needs, and at most
      // the 256 bytes a chunk keeps when a remainder would be too small.
      const uint64_t request = ((48 + 4 * static_cast<uint64_t>(n) + 7) & ~7ull) + 8;
      EXPECT_GE(sizeOf(ref), request) << n;
      EXPECT_LE(sizeOf(ref), request + 256) << n;
      const uint64_t block = header & ~uint64_t{0x3fff};
      EXPECT_EQ(*reinterpret_cast<uint32_t*>(block), 0x7081b10cu);
      blocks[block][header - block] = sizeOf(ref);
    }
  }
  for (auto& [block, objects] : blocks) {
    // Walk the block by the size words: objects and free chunks tile it.
    uint64_t at = block + 136;
    uint32_t seenObjects = 0;
    while (at < block + 136 + 16240) {
      const uint32_t word = *reinterpret_cast<uint32_t*>(at);
      const uint64_t size = word & 0x3ff8;
      ASSERT_GT(size, 0u) << std::hex << at;
      if (word & jalloc::NormalEngine::FREE_TAG) {
        EXPECT_EQ(objects.count(at - block), 0u);
      } else {
        ASSERT_EQ(objects.count(at - block), 1u) << std::hex << at - block;
        EXPECT_EQ(objects[at - block], size);
        ++seenObjects;
      }
      at += size;
    }
    EXPECT_EQ(at, block + 136 + 16240);
    EXPECT_EQ(seenObjects, objects.size());
  }
}

TEST(LargeEngine, ChunksCarryTheirMagicSizeAndCommittedPages) {
  qvm::testing::ensureHeap();
  fixture::CoreKernel::get();
  qvm::testing::ThreadRecord t;
  struct Case {
    uint32_t code;
    int32_t length;
    uint64_t bytes;  // 48 + elements rounded to 8, + 8
  };
  const Case cases[] = {{qkrn::typedesc::ETC_INT, 2019, 8136},
                        {qkrn::typedesc::ETC_BYTE, 600000, 600056},
                        {qkrn::typedesc::ETC_LONG, 1 << 20, (8ull << 20) + 56}};
  for (const Case& c : cases) {
    const uint64_t ref = Allocator::newArray(t.ee(), prim(c.code), c.length);
    ASSERT_NE(ref, 0u);
    const uint64_t header = ref - 0x11;
    EXPECT_EQ(sizeOf(ref), c.bytes);
    auto* chunk = jalloc::LargeChunk::ofObjectHeader(header);
    EXPECT_EQ(chunk->magic, jalloc::LargeChunk::MAGIC);
    EXPECT_EQ(chunk->state, 2);
    EXPECT_GE(chunk->capacity, c.bytes + 104);
    EXPECT_EQ(jalloc::LargeEngine::youngList(), chunk);
    // The elements are committed and zero from the first to the last page.
    for (uint64_t at = header + 48; at < header + c.bytes - 8; at += 4096) {
      ASSERT_EQ(*reinterpret_cast<uint64_t*>(at), 0u);
      *reinterpret_cast<uint64_t*>(at) = ~0ull;
    }
    EXPECT_EQ(*reinterpret_cast<uint64_t*>(header + c.bytes - 16), 0u);
  }
}

// Each engine gives up under a small heap limit: the exception is pending,
// the heap lock is free and the log has the engine's line and the usage line.
TEST(Engines, ExhaustedHeapRaisesAndLogs) {
  struct Case {
    const char* engine;
    int32_t length;  // of an int[]
    const char* line;
  };
  const Case cases[] = {
      {"small", 10, "Exception OutOfMemoryError: unable to allocate small object: 88 bytes"},
      {"normal", 1000, "Exception OutOfMemoryError: unable to allocate normal object: 4056 bytes"},
      {"large", 100000,
       "Exception OutOfMemoryError: unable to allocate large object: 400056 bytes"}};
  for (const Case& c : cases) {
    char dir[] = "/tmp/qvm-oomXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    auto r = qvm::testing::runInChild([&] {
      if (chdir(dir) != 0) _exit(2);
      static OomLogSettings verbose{true};
      OomLogSettings::current = &verbose;
      qvm::testing::ensureHeap();
      fixture::CoreKernel::get();
      OomLog::open();
      rtalloc::MemorySettings::setHeapLimit(rtalloc::ChunkArea::inUseBytes() + 32 * 16384, 1);
      qvm::testing::ThreadRecord t;
      for (int i = 0; i < 100000; ++i) {
        if (Allocator::newArray(t.ee(), prim(qkrn::typedesc::ETC_INT), c.length) == 0) break;
      }
      const bool ok = t.pending() != 0 && !HeapLock::isHeld();
      _exit(ok ? 0 : 1);
    });
    EXPECT_EQ(r.exitCode(), 0) << c.engine << r.err;
    std::string log;
    for (const std::string& name : {std::string("vex.gc.oom.log")}) {
      std::string command = std::string("cat ") + dir + "/" + name + ".* 2>/dev/null";
      FILE* p = popen(command.c_str(), "r");
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) log.append(buffer, n);
      pclose(p);
    }
    EXPECT_TRUE(isOomEntry(log, c.line)) << c.engine << ":\n" << log;
    std::system((std::string("rm -rf ") + dir).c_str());
  }
}

}  // namespace
