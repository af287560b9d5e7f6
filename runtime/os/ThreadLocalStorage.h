// The thread-specific slot that holds the calling thread's record (ExecEnv).
// The fault handler finds the faulting thread's record here.
#pragma once

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::os {

struct ThreadLocalStorage {
  // Creates the key. On failure warns "Unable to initialize TLS:
  // pthread_key_create() failed with error %d" and answers false.
  static bool init() noexcept;
  // The calling thread's record; null before init or for a thread without.
  static thread::ExecEnv* get() noexcept;
  // Stores the calling thread's record; nothing before init.
  static void set(thread::ExecEnv* ee) noexcept;
};

}  // namespace qkrn::os
