// Saving a thread's registers into its record, so that the collector can
// scan the thread while it is marked GC-safe.
#include "runtime/jobject/declared/ThreadLayout.h"

        .text

// Stores the 16 general registers into regDump of the record in REC, the
// caller's stack pointer (before the call) into its slot and into stackEnd,
// and answers the memory-manager data in rax.
.macro SAVE_CONTEXT rec
        movq    %rax, EXECENV_regDump_rax(\rec)
        movq    %rcx, EXECENV_regDump_rcx(\rec)
        movq    %rdx, EXECENV_regDump_rdx(\rec)
        movq    %rbx, EXECENV_regDump_rbx(\rec)
        leaq    8(%rsp), %rax
        movq    %rax, EXECENV_regDump_rsp(\rec)
        movq    %rax, EXECENV_stackEnd(\rec)
        movq    %rbp, EXECENV_regDump_rbp(\rec)
        movq    %rsi, EXECENV_regDump_rsi(\rec)
        movq    %rdi, EXECENV_regDump_rdi(\rec)
        movq    %r8, EXECENV_regDump_r8(\rec)
        movq    %r9, EXECENV_regDump_r9(\rec)
        movq    %r10, EXECENV_regDump_r10(\rec)
        movq    %r11, EXECENV_regDump_r11(\rec)
        movq    %r12, EXECENV_regDump_r12(\rec)
        movq    %r13, EXECENV_regDump_r13(\rec)
        movq    %r14, EXECENV_regDump_r14(\rec)
        movq    %r15, EXECENV_regDump_r15(\rec)
        leaq    EXECENV_memoryManagerData(\rec), %rax
        ret
.endm

// Compiled-code convention: the record in rcx. Changes rax only.
        .globl  VR_SaveContextToEE
        .hidden VR_SaveContextToEE
        .type   VR_SaveContextToEE, @function
        .p2align 4
VR_SaveContextToEE:
        SAVE_CONTEXT %rcx
        .size   VR_SaveContextToEE, . - VR_SaveContextToEE

// The same for kernel C++ code: the record in rdi.
        .globl  qkrn_saveContextToEE
        .hidden qkrn_saveContextToEE
        .type   qkrn_saveContextToEE, @function
        .p2align 4
qkrn_saveContextToEE:
        SAVE_CONTEXT %rdi
        .size   qkrn_saveContextToEE, . - qkrn_saveContextToEE

        .section .note.GNU-stack,"",@progbits
