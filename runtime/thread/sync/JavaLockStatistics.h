// The thread and lock dump: one entry per live Java thread with its state,
// the object it is blocked or waiting on (with the object's class) and the
// thread that holds that object's lock. The signal-file watcher prints it
// while the lock-statistics trigger file exists.
#pragma once

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::thread::sync {

struct JavaLockStatistics {
  // A separator line, then the entry of every record of the thread list
  // that has a thread object, in list order, to standard output. Holds the
  // thread-list lock (waiting for it GC-safe) for the whole dump.
  static void dump() noexcept;
  // One thread's entry to the file descriptor: its id and name, its state
  // line and, when another thread holds the lock it needs, that holder.
  static void dumpThread(int fd, const ExecEnv* record) noexcept;
};

}  // namespace qkrn::thread::sync
