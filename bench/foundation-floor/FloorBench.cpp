// The foundation's hot paths against the C library doing the same work.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>

#include "runtime/os/CriticalSection.h"
#include "runtime/util/BStringBuffer.h"

namespace {

// A message of the shape the kernel formats most: text, a path, numbers of
// both signs, hexadecimal and a pointer.
constexpr const char* kFormat = "Unable to open %s: %d entries, status %d, flags %x at %p";
const char* const kPath = "/opt/app/lib/libcomponent.so";
void* const kAddress = reinterpret_cast<void*>(0x7f3a12345678);

void BM_AppendFormat(benchmark::State& state) {
  std::int32_t count = 0;
  for (auto _ : state) {
    qkrn::util::BStringBuffer buffer;
    buffer.appendFormat(kFormat, kPath, count, -count, 0xBEEFu + static_cast<unsigned>(count),
                        kAddress);
    benchmark::DoNotOptimize(buffer.chars());
    ++count;
  }
}
BENCHMARK(BM_AppendFormat);

// Called through a pointer so that the compiler cannot fold the call.
int (*volatile snprintfFn)(char*, std::size_t, const char*, ...) = std::snprintf;

void BM_Snprintf(benchmark::State& state) {
  std::int32_t count = 0;
  for (auto _ : state) {
    char buffer[1024];
    snprintfFn(buffer, sizeof buffer, kFormat, kPath, count, -count,
               0xBEEFu + static_cast<unsigned>(count), kAddress);
    benchmark::DoNotOptimize(buffer);
    ++count;
  }
}
BENCHMARK(BM_Snprintf);

void BM_CriticalSectionEnterLeave(benchmark::State& state) {
  qkrn::os::CriticalSection section;
  for (auto _ : state) {
    section.enter();
    benchmark::ClobberMemory();
    section.leave();
  }
}
BENCHMARK(BM_CriticalSectionEnterLeave);

void BM_RawRecursiveMutexLockUnlock(benchmark::State& state) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_t mutex;
  pthread_mutex_init(&mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  for (auto _ : state) {
    pthread_mutex_lock(&mutex);
    benchmark::ClobberMemory();
    pthread_mutex_unlock(&mutex);
  }
  pthread_mutex_destroy(&mutex);
}
BENCHMARK(BM_RawRecursiveMutexLockUnlock);

}  // namespace

BENCHMARK_MAIN();
