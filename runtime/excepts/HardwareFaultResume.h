// The resume points of hardware faults in compiled code. The fault handler
// records the faulting instruction in the thread record's `exceptionIP` and
// resumes the thread at one of them, with the faulting frame current:
//   hardwareNullPointerHandler     the throw entry of NullPointerException
//                                  (a new one with stack traces on) runs as
//                                  if called from the faulting instruction,
//                                  so the site covering that instruction
//                                  names the landing pad;
//   hardwareDivisionByZeroHandler  the same with ArithmeticException
//                                  ("/ by zero");
//   hardwareStackOverflowHandler   the fault path has undone the partly
//                                  built frame and made the StackOverflowError
//                                  pending: restores the guard page and
//                                  forwards the error from the overflowing
//                                  call to its caller's landing pad.
#pragma once

extern "C" {
// Entered by changing the interrupted instruction pointer, not called.
void hardwareNullPointerHandler() noexcept;
void hardwareDivisionByZeroHandler() noexcept;
void hardwareStackOverflowHandler() noexcept;
}
