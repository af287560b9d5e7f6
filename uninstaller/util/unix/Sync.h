// Thin wrappers over POSIX threads: a lock interface, a mutex, a scoped lock,
// a condition variable and an event.
#pragma once

#include <pthread.h>
#include <memory>

namespace uninstaller::util {

class lock {
 public:
  virtual ~lock() = default;
  virtual void acquire() = 0;
  virtual void release() = 0;
};

// Not recursive.
class mutex : public lock {
 public:
  mutex();
  ~mutex() override;
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;
  void acquire() override;
  void release() override;
  pthread_mutex_t* native() { return &mutex_; }

 private:
  pthread_mutex_t mutex_;
};

class ScopedLock {
 public:
  explicit ScopedLock(lock& held) : held_(held) { held_.acquire(); }
  ~ScopedLock() { held_.release(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  lock& held_;
};

class Condition {
 public:
  explicit Condition(mutex& with);
  ~Condition();
  Condition(const Condition&) = delete;
  Condition& operator=(const Condition&) = delete;
  // The caller holds the mutex; answers the POSIX result.
  int wait();
  void signal();
  void broadcast();

 private:
  pthread_cond_t condition_;
  mutex* mutex_;
};

struct EventState {
  EventState(int manualReset, int signalled)
      : condition(guard), manualReset(manualReset), signalled(signalled) {}
  mutex guard;
  Condition condition;
  int manualReset;
  int signalled;
};

// An auto-reset event releases one waiter per set and clears itself; a
// manual-reset event releases every waiter and stays set until reset.
class Event {
 public:
  Event(int manualReset, int initiallySignalled);
  virtual ~Event();
  void set();
  void reset();
  void pulse();
  int isSet();
  void wait();

 private:
  std::unique_ptr<EventState> state_;
};

}  // namespace uninstaller::util
