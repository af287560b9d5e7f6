// The hand-written monitor entries, as C++ declares them. They follow the
// compiled-code register contract (reference in rcx, thread record in r15),
// so C++ never calls them directly: kernel code uses Synchronization, and
// tests call them through an assembly harness.
#pragma once

#include <cstdint>

extern "C" {
void VR_MonitorEnter() noexcept;
void VR_LockObj() noexcept;
void VR_MonitorExit() noexcept;
void VR_FreeObj() noexcept;
void VR_UnlockOnThrow() noexcept;
void VR_HeavyMonitorEnter() noexcept;
void VR_HeavyMonitorExit() noexcept;
void FlatContention_backOff() noexcept;
void Synchronization_switchToHeavySync() noexcept;
void EnterCriticalSectionManaged() noexcept;
// The two thin entries alone (eax 1 when entered), for race tests.
void ThinLock_tryOwnerEntry() noexcept;
void ThinLock_trySecondHolderEntry() noexcept;
extern const uint64_t LockRoutines_codeSegment[8];
}
