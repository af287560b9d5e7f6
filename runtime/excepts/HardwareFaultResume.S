#include "runtime/jobject/ThreadLayout.h"
/* Resume points of hardware faults; see HardwareFaultResume.h. */

        .data
        .p2align 3
        .globl  HardwareFaultResume_targets
        .hidden HardwareFaultResume_targets
HardwareFaultResume_targets:
        .quad   .Lnull_resume
        .quad   .Ldivision_resume
        .quad   .Loverflow_resume
        .globl  HardwareFaultResume_defaults
        .hidden HardwareFaultResume_defaults
HardwareFaultResume_defaults:
        .quad   .Lnull_resume
        .quad   .Ldivision_resume
        .quad   .Loverflow_resume

        .text

#define RESUME_POINT(name, index)               \
        .globl  name;                           \
        .hidden name;                           \
        .type   name, @function;                \
        .p2align 4;                             \
name:                                           \
        jmp     *HardwareFaultResume_targets + 8 * index(%rip); \
        .size   name, . - name

RESUME_POINT(hardwareNullPointerHandler, 0)
RESUME_POINT(hardwareDivisionByZeroHandler, 1)
RESUME_POINT(hardwareStackOverflowHandler, 2)

/* A null dereference or a division by zero: the throw entry runs as if
   called from the faulting instruction, whose region then names the landing
   pad (rax is kept). */
#define THROW_FROM_FAULT(label, entry)          \
        .p2align 4;                             \
label:                                          \
        pushq   %rax;                           \
        movq    EXECENV_exceptionIP(%r15), %rax; \
        incq    %rax;                           \
        xchgq   %rax, (%rsp);                   \
        jmp     entry

THROW_FROM_FAULT(.Lnull_resume, VR_ThrowNullPointerException)
THROW_FROM_FAULT(.Ldivision_resume, VR_ThrowArithmeticException)

/* A stack overflow in a prologue, undone by the fault path: the return
   address into the caller is on top and the StackOverflowError pending, so
   throw0 forwards it to the caller's landing pad. The guard pages stay in
   place on this system: there is nothing to restore. */
        .p2align 4
.Loverflow_resume:
        jmp     ExceptionHandling_throw0

        .section .note.GNU-stack, "", @progbits
