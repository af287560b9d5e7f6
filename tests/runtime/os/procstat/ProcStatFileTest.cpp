#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/memory/gc/sections/testing/GCSafeCounter.h"
#include "runtime/os/OSErrorInfo.h"
#include "runtime/os/ProcStat.h"
#include "runtime/util/BStringBuffer.h"

namespace {

using qkrn::memory::gc::sections::testing::GCSafeCounter;
using qkrn::os::OSErrorInfo;
using qkrn::os::ProcStat;
using qkrn::util::BStringBuffer;

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Fields of a stat line split after its last ')': an independent parse.
std::vector<std::string> independentFields(const std::string& text) {
  std::vector<std::string> fields = {
      text.substr(0, text.find(' ')),
      text.substr(text.find('('), text.rfind(')') + 1 - text.find('('))};
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  while (rest >> field) fields.push_back(field);
  return fields;
}

TEST(ProcStatFile, SelfStatGivesTheProcessFields) {
  BStringBuffer buffer;
  ASSERT_EQ(ProcStat::readSelfStat(&buffer), &buffer);
  std::vector<std::string> oracle = independentFields(fileText("/proc/self/stat"));
  EXPECT_EQ(ProcStat::parseField(&buffer, 1, nullptr), static_cast<uint64_t>(getpid()));
  // Field 28, the start of the main stack, is fixed for the process's life.
  EXPECT_EQ(ProcStat::startStack(ProcStat::text(&buffer)), std::stoull(oracle[27]));
  EXPECT_NE(ProcStat::startStack(ProcStat::text(&buffer)), 0u);
  ProcStat::freeBuffer(&buffer);
}

TEST(ProcStatFile, UnreadableFilesGiveNullAndAFreedBuffer) {
  BStringBuffer buffer;
  EXPECT_EQ(ProcStat::readTaskStat(&buffer, 0x7ffffff0), nullptr);
  EXPECT_FALSE(buffer.isOnHeap());
  EXPECT_FALSE(ProcStat::readFile(&buffer, "/nonexistent/stat"));
  EXPECT_EQ(buffer.getLen(), 0);
}

// A thread named "a) b": its command name holds ") ", yet field 14 (user
// time) is found where an independent parse finds it.
TEST(ProcStatFile, ThreadWithParenthesisInItsNameHasItsCpuFieldsFound) {
  std::atomic<pid_t> tid{0};
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    prctl(PR_SET_NAME, "a) b", 0, 0, 0);
    // Earn 100 ms of user time, then publish the thread id and idle.
    auto cpuNanos = [] {
      timespec now;
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
      return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
    };
    int64_t until = cpuNanos() + 100'000'000;
    volatile uint64_t sink = 0;
    // Reading a thread CPU clock is a system call: read it rarely, so that
    // the time is spent in user mode.
    while (cpuNanos() < until) {
      for (int i = 0; i < 200'000; ++i) sink = sink + 1;
    }
    tid = static_cast<pid_t>(syscall(SYS_gettid));
    while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (tid.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // Read ours first, then the oracle's: the counters only grow.
  BStringBuffer buffer;
  ASSERT_NE(ProcStat::readTaskStat(&buffer, tid.load()), nullptr);
  std::string path = "/proc/self/task/" + std::to_string(tid.load()) + "/stat";
  std::vector<std::string> oracle = independentFields(fileText(path));
  stop = true;
  worker.join();

  EXPECT_EQ(oracle[1], "(a) b)");
  const char* text = ProcStat::text(&buffer);
  EXPECT_EQ(std::string(ProcStat::fieldAt(&buffer, 2), 6), "(a) b)");
  int64_t user = ProcStat::userTime(text);
  EXPECT_GT(user, 0);
  EXPECT_LE(user, std::stoll(oracle[13]));
  EXPECT_LE(ProcStat::systemTime(text), std::stoll(oracle[14]));
  for (int n = 4; n <= 20; ++n) {
    std::string field(ProcStat::fieldAt(&buffer, n));
    field = field.substr(0, field.find(' '));
    if (n != 14 && n != 15 && n != 10 && n != 12) {  // skip counters that move
      EXPECT_EQ(field, oracle[n - 1]) << "field " << n;
    }
  }
  ProcStat::freeBuffer(&buffer);
}

TEST(ProcStatFile, GCAwareTwinsBehaveAsPlainInsideBalancedRegions) {
  GCSafeCounter counter;
  BStringBuffer buffer;
  ASSERT_TRUE(ProcStat::readFile_gc_aware(&buffer, "/proc/self/stat"));
  OSErrorInfo error;
  EXPECT_EQ(ProcStat::parseField_gc_aware(&buffer, 1, &error), static_cast<uint64_t>(getpid()));
  EXPECT_EQ(error.get(), 0);
  EXPECT_FALSE(ProcStat::readFile_gc_aware(&buffer, "/nonexistent/stat"));
  EXPECT_EQ(counter.enters(), 3);
  EXPECT_TRUE(counter.balanced());
}

TEST(ProcStatFile, ExportedFormsCallTheirOperations) {
  BStringBuffer buffer;
  ASSERT_NE(ProcStat::readSelfStat(&buffer), nullptr);
  const char* state = ProcStat::fieldAt(&buffer, 3);
  EXPECT_EQ(ProcStat_skipStateField(state), ProcStat::fieldAt(&buffer, 4));
  ProcStat_freeBuffer(&buffer);
  EXPECT_FALSE(buffer.isOnHeap());
}

}  // namespace
