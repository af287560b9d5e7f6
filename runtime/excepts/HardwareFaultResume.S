#include "runtime/jobject/declared/ThreadLayout.h"
/* Resume points of hardware faults; see HardwareFaultResume.h. */

        .text

/* A null dereference or a division by zero: the throw entry runs as if
   called from the faulting instruction, whose region then names the landing
   pad (rax is kept). */
.macro THROW_FROM_FAULT name, entry
        .globl  \name
        .hidden \name
        .type   \name, @function
        .p2align 4
\name:
        pushq   %rax
        movq    EXECENV_exceptionIP(%r15), %rax
        incq    %rax
        xchgq   %rax, (%rsp)
        jmp     \entry
        .size   \name, . - \name
.endm

THROW_FROM_FAULT hardwareNullPointerHandler, VR_ThrowNullPointerException
THROW_FROM_FAULT hardwareDivisionByZeroHandler, VR_ThrowArithmeticException

/* A stack overflow in a prologue, undone by the fault path: the return
   address into the caller is on top and the StackOverflowError pending.
   The guard page is restored (its entry keeps every register but rax; rcx
   passes the stack pointer), then throw0 forwards the error to the
   caller's landing pad. */
        .globl  hardwareStackOverflowHandler
        .hidden hardwareStackOverflowHandler
        .type   hardwareStackOverflowHandler, @function
        .p2align 4
hardwareStackOverflowHandler:
        pushq   %rcx
        pushq   %rax
        leaq    16(%rsp), %rcx
        call    qvm_thunk_VirtualMemory_restoreGuardPage
        popq    %rax
        popq    %rcx
        jmp     ExceptionHandling_throw0
        .size   hardwareStackOverflowHandler, . - hardwareStackOverflowHandler

        .section .note.GNU-stack, "", @progbits
