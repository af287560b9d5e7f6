// Hand-written primitives that touch the stack pointer or capture the
// registers of their caller.
//
// The plain names follow the compiled-code convention (the argument in rcx);
// the "_c" twins take it in the C convention's first register, for callers in
// the kernel. Both capture the caller's registers as they stood at the call.
#pragma once

extern "C" {

// Stores the 16 general registers (RAX .. R15 order) into the thread
// record's register dump and the caller's stack pointer into its stack end;
// answers the record's memory-manager data. Callers set the dump size to 128
// first. Never fails.
void* VR_SaveContextToEE(void* ee) noexcept;
void* VR_SaveContextToEE_c(void* ee) noexcept;

// Moves the stack pointer to the address (below the current one), stores a
// zero word there and moves it back, so that the system grows the stack
// mapping down to it in one step.
void ThreadStack_touch(void* address) noexcept;
void ThreadStack_touch_c(void* address) noexcept;
}
