/*
 * Wraps pthread mutexes and condition variables and builds an event from one of each plus an int
 * flag. The event's methods hold the guard while they touch the flag, and waiting on the condition
 * gives the guard up during sleep, so that another thread can get in to set it.
 */
#include "uninstaller/util/unix/Sync.h"

#include "uninstaller/util/Exceptions.h"

namespace uninstaller::util {

mutex::mutex() {
  if (pthread_mutex_init(&mutex_, nullptr) != 0) UNINSTALLER_FAIL();
}

mutex::~mutex() {
  pthread_mutex_destroy(&mutex_);
}
void mutex::acquire() {
  pthread_mutex_lock(&mutex_);
}
void mutex::release() {
  pthread_mutex_unlock(&mutex_);
}

Condition::Condition(mutex& with) : mutex_(&with) {
  if (pthread_cond_init(&condition_, nullptr) != 0) UNINSTALLER_FAIL();
}

Condition::~Condition() {
  pthread_cond_destroy(&condition_);
}
int Condition::wait() {
  return pthread_cond_wait(&condition_, mutex_->native());
}
void Condition::signal() {
  pthread_cond_signal(&condition_);
}
void Condition::broadcast() {
  pthread_cond_broadcast(&condition_);
}

Event::Event(int manualReset, int initiallySignalled)
    : state_(std::make_unique<EventState>(manualReset, initiallySignalled)) {}

Event::~Event() = default;

void Event::set() {
  ScopedLock held(state_->guard);
  state_->signalled = 1;
  if (state_->manualReset)
    state_->condition.broadcast();
  else
    state_->condition.signal();
}

void Event::reset() {
  ScopedLock held(state_->guard);
  state_->signalled = 0;
}

void Event::pulse() {
  ScopedLock held(state_->guard);
  state_->signalled = 0;
  if (state_->manualReset)
    state_->condition.broadcast();
  else
    state_->condition.signal();
}

int Event::isSet() {
  ScopedLock held(state_->guard);
  return state_->signalled;
}

void Event::wait() {
  ScopedLock held(state_->guard);
  // The flag is tested again after each wake-up, since a wake-up may be spurious or another waiter
  // may have cleared the flag first.
  while (state_->signalled == 0)
    if (state_->condition.wait() != 0) break;
  // Still under the guard, so after one set() a second waiter finds 0 and sleeps on.
  if (!state_->manualReset) state_->signalled = 0;
}

}  // namespace uninstaller::util
