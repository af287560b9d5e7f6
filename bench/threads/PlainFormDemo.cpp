// Demonstration: the reserving owner's fast path in the plain form (a byte
// store of STATUS, then a read-back) against a second holder's
// compare-and-swap, and the same race with the sound form (a locked
// compare-and-swap). Prints how often both threads were inside at once and
// how many plain counter updates were lost; the sound form must show none
// (exit status 1 otherwise).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/threads/BenchRecords.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/sync/SyncEntryPoints.h"

extern "C" {
void plainForm_ThinLock_tryOwnerEntry() noexcept;
uint64_t demoTry(void (*entry)() noexcept, qkrn::thread::ExecEnv* record, uint64_t ref);
}

namespace {

using qkrn::thread::ExecEnv;

struct Result {
  uint64_t overlaps;
  uint64_t lost;
};

Result race(void (*ownerEntry)() noexcept, double seconds) {
  uint64_t obj = benchthreads::newObject();
  ExecEnv* owner = benchthreads::newRecord();
  ExecEnv* other = benchthreads::newRecord();
  *reinterpret_cast<uint32_t*>(obj - 1) = owner->tmaskFree;
  volatile uint64_t counter = 0;
  std::atomic<int> inside{0};
  std::atomic<uint64_t> overlaps{0};
  std::atomic<bool> stop{false};
  uint64_t entries[2] = {0, 0};
  auto body = [&](ExecEnv* self, void (*entry)() noexcept, int who) {
    while (!stop.load(std::memory_order_relaxed)) {
      if (demoTry(entry, self, obj) == 0) continue;
      if (inside.fetch_add(1, std::memory_order_relaxed) != 0) ++overlaps;
      counter = counter + 1;
      ++entries[who];
      inside.fetch_sub(1, std::memory_order_relaxed);
      // The exits of the entries' thin paths, written out: after an overlap
      // the word may hold what no exit expects, and the demonstration goes
      // on rather than throwing.
      auto* word = reinterpret_cast<uint32_t*>(obj - 1);
      if (who == 0) {
        __atomic_store_n(word, self->tmaskFree, __ATOMIC_RELEASE);
      } else {
        __atomic_fetch_and(word, ~self->tmaskOther, __ATOMIC_RELEASE);
      }
    }
  };
  std::thread second([&] { body(other, &ThinLock_trySecondHolderEntry, 1); });
  std::thread first([&] { body(owner, ownerEntry, 0); });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  first.join();
  second.join();
  return {overlaps.load(), entries[0] + entries[1] - counter};
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  Result plain = race(&plainForm_ThinLock_tryOwnerEntry, seconds);
  Result sound = race(&ThinLock_tryOwnerEntry, seconds);
  std::printf("plain form: %llu overlaps, %llu lost updates\n",
              static_cast<unsigned long long>(plain.overlaps),
              static_cast<unsigned long long>(plain.lost));
  std::printf("sound form: %llu overlaps, %llu lost updates\n",
              static_cast<unsigned long long>(sound.overlaps),
              static_cast<unsigned long long>(sound.lost));
  return sound.overlaps == 0 && sound.lost == 0 ? 0 : 1;
}
