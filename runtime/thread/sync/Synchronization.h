// Monitor entry and exit on lock words: the thin-lock protocol with its slow
// paths, inflation, and the operations that release and re-take a monitor
// completely.
//
// The hand-written entries (VR_MonitorEnter, VR_LockObj, VR_MonitorExit,
// VR_FreeObj; ThinLockEntries.S) take the uncontended cases themselves and
// call lockSlow and unlockSlow for the rest. Kernel C++ code enters and exits
// monitors through enter and exit here, which take the same fast paths in
// C++ and share the slow routines. Every routine that can fail leaves an
// exception pending in the thread record and answers false.
//
// Inline sequences for the code generator (the sound form): entry
//     mov   eax, [rcx-1]
//     cmp   eax, [r15+tmaskFree]
//     jne   call_lock            ; -> call VR_LockObj
//     mov   edx, [r15+tmaskLocked1]
//     lock cmpxchg [rcx-1], edx   ; STATUS set by a locked instruction
//     jne   call_lock
//   exit
//     test  byte [rcx-0x11], 1    ; flat-contention bit
//     jnz   call_free             ; -> call VR_FreeObj
//     mov   eax, [rcx-1]
//     cmp   eax, [r15+tmaskLocked1]
//     jne   call_free
//     mov   eax, [r15+tmaskFree]
//     mov   [rcx-1], eax          ; the holder alone writes the word now
// On a single processor (Q2J_multiCPUenv 0) the lock prefix may be dropped.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::thread::sync {

struct Synchronization {
  // Complete monitor entry and exit for kernel code.
  static bool enter(ExecEnv* self, uint64_t ref) noexcept;
  static bool exit(ExecEnv* self, uint64_t ref) noexcept;

  // The slow paths of the hand-written entries.
  static bool lockSlow(ExecEnv* self, uint64_t ref) noexcept;
  static bool unlockSlow(ExecEnv* self, uint64_t ref) noexcept;

  // Inflates the thin lock that `self` holds: its holds move into a new
  // monitor, and back-off waiters are woken.
  static bool switchToHeavySync(ExecEnv* self, uint64_t ref) noexcept;
  // Gives the object a monitor, entering and leaving it once.
  static bool forceInflate(ExecEnv* self, uint64_t ref) noexcept;
  // Lets go of every hold of `self` and answers how many there were; takes
  // them again.
  static uint32_t releaseAll(ExecEnv* self, uint64_t ref) noexcept;
  static bool reacquire(ExecEnv* self, uint64_t ref, uint32_t count) noexcept;
};

}  // namespace qkrn::thread::sync
