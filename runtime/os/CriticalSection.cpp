/*
 * Creates and destroys the recursive mutex in place, reporting each failing pthread step with its
 * own error code.
 */
#include "runtime/os/CriticalSection.h"

#include "runtime/util/GCSafeHooks.h"

namespace qkrn::os {

void CriticalSection::init() noexcept {
  pthread_mutexattr_t attributes;
  int rc = pthread_mutexattr_init(&attributes);
  if (rc != 0) QKRN_OS_FAILURE(rc, "pthread_mutexattr_init() failed");
  // The default type would not promise that an owner can enter again.
  rc = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  if (rc != 0) QKRN_OS_FAILURE(rc, "pthread_mutexattr_settype() failed");
  rc = pthread_mutex_init(&mutex, &attributes);
  if (rc != 0) QKRN_OS_FAILURE(rc, "pthread_mutex_init() failed");
  // The initialised mutex no longer depends on the attributes.
  rc = pthread_mutexattr_destroy(&attributes);
  if (rc != 0) QKRN_OS_FAILURE(rc, "pthread_mutexattr_destroy() failed");
}

void CriticalSection::init_gc_aware() noexcept {
  util::runGCSafe([&] { init(); });
}

// No thread may still hold the mutex here.
void CriticalSection::destroy() noexcept {
  int rc = pthread_mutex_destroy(&mutex);
  if (rc != 0) QKRN_OS_FAILURE(rc, "pthread_mutex_destroy() failed");
}

}  // namespace qkrn::os
