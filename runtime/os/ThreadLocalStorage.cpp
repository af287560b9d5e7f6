/*
 * Keeps one thread-specific key for the process, through which each thread stores and finds its
 * own record; init must succeed first.
 */
#include "runtime/os/ThreadLocalStorage.h"

#include <pthread.h>

#include <atomic>

#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/os/OSFailure.h"

namespace qkrn::os {

namespace {

constinit pthread_key_t key = 0;
constinit std::atomic<bool> created{false};

}  // namespace

bool ThreadLocalStorage::init() noexcept {
  // A repeated call keeps the existing key, as a new one would lose the records already stored.
  if (created.load(std::memory_order_acquire)) return true;
  int rc = ::pthread_key_create(&key, nullptr);
  if (rc != 0) {
    errorhandling::report::ErrorOutput::printf(
        "Unable to initialize TLS: pthread_key_create() failed with error %d", rc);
    return false;
  }
  created.store(true, std::memory_order_release);
  return true;
}

thread::ExecEnv* ThreadLocalStorage::get() noexcept {
  // Until creation the key variable holds 0, which may be a valid key belonging to other code.
  if (!created.load(std::memory_order_acquire)) return nullptr;
  return static_cast<thread::ExecEnv*>(::pthread_getspecific(key));
}

void ThreadLocalStorage::set(thread::ExecEnv* ee) noexcept {
  if (!created.load(std::memory_order_acquire)) return;
  int rc = ::pthread_setspecific(key, ee);
  if (rc != 0)
    OSFailure::report(rc, "pthread_setspecific() failed", "runtime/os/ThreadLocalStorage",
                      __LINE__);
}

}  // namespace qkrn::os
