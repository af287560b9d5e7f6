// A kernel object whose only use is its Java monitor: the locks of class
// loading exist before java.lang.Object has a descriptor, so each is a
// permanent object of the SpecialObjTD marker type in static storage.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::classload {

struct KernelLockObject {
  alignas(16) unsigned char storage[32];

  // Formats the header (a later call starts the object over: tests).
  void init() noexcept;
  // The object's reference (odd), for the monitor operations.
  uint64_t ref() const noexcept { return reinterpret_cast<uint64_t>(storage) + 16 + 1; }
};

// Keeps the thread's pending exception aside for a scope (monitor
// operations on the way out of a failed operation), then puts it back.
class PendingAside {
 public:
  explicit PendingAside(thread::ExecEnv* ee) noexcept;
  ~PendingAside();
  PendingAside(const PendingAside&) = delete;
  PendingAside& operator=(const PendingAside&) = delete;

 private:
  thread::ExecEnv* ee_;
  uint64_t pending_;
};

// Holds the monitor of an object for a scope. A failed entry (an exception
// is then pending) is reported by entered().
class MonitorScope {
 public:
  MonitorScope(thread::ExecEnv* ee, uint64_t ref) noexcept;
  ~MonitorScope();
  MonitorScope(const MonitorScope&) = delete;
  MonitorScope& operator=(const MonitorScope&) = delete;
  bool entered() const noexcept { return entered_; }

 private:
  thread::ExecEnv* ee_;
  uint64_t ref_;
  bool entered_;
};

}  // namespace qkrn::classload
