// The native break-handler thread: it receives SIGINT, SIGTERM and SIGHUP
// for the whole process and raises them as Java signals 2, 15 and 1; SIGQUIT
// reaches it and is ignored. Every thread bound to a native-thread record
// blocks these four signals, so the kernel delivers them here; a thread that
// does not block them forwards what it receives. INT, TERM and HUP found
// ignored at start (SIG_IGN, read before the handlers are installed) keep
// SIG_IGN and Java state 1.
#pragma once

#include <pthread.h>

namespace qkrn::os {

struct OSSignalHandler {
  // Creates the break thread and waits until its handlers are installed.
  static void start() noexcept;
  static void breakHandler(int signal) noexcept;
  // The break thread's handle (0 before start).
  static pthread_t breakThread() noexcept;
  static bool isBreakThread() noexcept;
};

}  // namespace qkrn::os
