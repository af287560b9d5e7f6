// The hand-written touch of a stack page below the stack pointer.
#pragma once

extern "C" {

// Moves the stack pointer to the address (below the current one), stores a
// zero word there and moves it back, so that the system grows the stack
// mapping down to it in one step. The plain name follows the compiled-code
// convention (the address in rcx); the "_c" twin takes it in the C
// convention's first register, for callers in the kernel.
void ThreadStack_touch(void* address) noexcept;
void ThreadStack_touch_c(void* address) noexcept;
}
