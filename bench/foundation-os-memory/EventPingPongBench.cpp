// Event ping-pong: two threads hand a turn back and forth through two
// auto-reset events; the reference does the same with a raw mutex, condition
// variable and flag per direction.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <atomic>
#include <thread>

#include "runtime/os/Event.h"

namespace {

using qkrn::os::Event;

// Measures the round trip of a turn between the benchmark thread and a partner thread, once with
// the runtime's events and once with this signal. The flag remembers a set that comes before the
// wait, and wait clears it under the mutex, so each set releases one wait.
struct RawSignal {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
  bool signalled = false;

  void set() {
    pthread_mutex_lock(&mutex);
    signalled = true;
    pthread_cond_signal(&condition);
    pthread_mutex_unlock(&mutex);
  }
  void wait() {
    pthread_mutex_lock(&mutex);
    while (!signalled) pthread_cond_wait(&condition, &mutex);
    signalled = false;
    pthread_mutex_unlock(&mutex);
  }
};

void BM_EventPingPong(benchmark::State& state) {
  Event ping, pong;
  Event::init(&ping, false);
  Event::init(&pong, false);
  std::atomic<bool> done{false};
  std::thread partner([&] {
    for (;;) {
      Event::wait(&ping);
      if (done.load(std::memory_order_acquire)) break;
      Event::set(&pong);
    }
  });
  for (auto _ : state) {
    Event::set(&ping);
    Event::wait(&pong);
  }
  // The flag must be stored before the last ping: the partner checks it only after waking, and
  // would otherwise answer and wait again, leaving join blocked.
  done.store(true, std::memory_order_release);
  Event::set(&ping);
  partner.join();
  Event::destroy(&ping);
  Event::destroy(&pong);
}
// Wall time is used because this thread sleeps during part of each round trip.
BENCHMARK(BM_EventPingPong)->UseRealTime();

void BM_RawMutexConditionPingPong(benchmark::State& state) {
  RawSignal ping, pong;
  std::atomic<bool> done{false};
  std::thread partner([&] {
    for (;;) {
      ping.wait();
      if (done.load(std::memory_order_acquire)) break;
      pong.set();
    }
  });
  for (auto _ : state) {
    ping.set();
    pong.wait();
  }
  done.store(true, std::memory_order_release);
  ping.set();
  partner.join();
}
BENCHMARK(BM_RawMutexConditionPingPong)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
