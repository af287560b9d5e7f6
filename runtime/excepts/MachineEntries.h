// Entries written in assembly for compiled code (MachineEntries.S): they
// take their arguments in rcx, rdx and r8 (floating ones in xmm0) and change
// only their result register and the flags, so C++ does not call them
// directly; the declarations give their addresses.
#pragma once

extern "C" {
void AtomicOps_cas32() noexcept;
void AtomicOps_cas64() noexcept;
void AtomicOps_or32() noexcept;
void AtomicOps_and32() noexcept;
void AtomicOps_add32() noexcept;
void AtomicOps_add32TestZero() noexcept;
void AtomicOps_fence() noexcept;
void VR_pow() noexcept;
void VR_exp() noexcept;
void VR_asin() noexcept;
void VR_acos() noexcept;
void VR_ceil() noexcept;
void VR_floor() noexcept;
void VR_Adjust_F2I() noexcept;
void VR_Adjust_D2I() noexcept;
void VR_Adjust_F2L() noexcept;
void VR_Adjust_D2L() noexcept;
void VR_LinkNative0() noexcept;
void VR_GetInterfaceVMT() noexcept;
void VR_LinkNative1() noexcept;

// These change nothing but the floating-point state, so C++ calls them.
void FPU_reset() noexcept;
void FPU_loadDefaultControlWord() noexcept;
void FPU_loadDefaultMXCSR() noexcept;
void FPU_resetAll() noexcept;
void FPU_resetX87() noexcept;
}
