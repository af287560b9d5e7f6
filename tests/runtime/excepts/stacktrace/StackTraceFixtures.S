// Compiled-convention methods for the stack-trace tests: st_M0 calls st_M1,
// which calls st_M2, while rcx counts down; the method reached at rcx = 0
// leaves compiled code through a transition that notes its return-address
// slot and frame base in the thread record (r15) and calls the kernel
// callback (System V, the thread record in rdi).
#include "runtime/jobject/declared/ThreadLayout.h"
#include "tests/runtime/excepts/testing/CompiledFrame.inc"

        .data
        .p2align 4
        .globl  st_segM0, st_segM1, st_segM2, st_kernelCallback
st_segM0:       .zero 40
st_segM1:       .zero 40
st_segM2:       .zero 40
st_kernelCallback: .quad 0

.macro COMPILED name, segment, callee
        .text
        .p2align 4
        .globl  \name, \name\()_ret, \name\()_kret, \name\()_end
\name:
        PROLOGUE \segment
        testq   %rcx, %rcx
        jz      1f
        decq    %rcx
        call    \callee
\name\()_ret:
        jmp     2f
1:      call    st_callKernel
\name\()_kret:
2:      movq    %rbp, %rsp
        popq    %rax
        popq    %rbp
        ret
        .p2align 4
\name\()_end:
.endm

        COMPILED st_M0, st_segM0, st_M1
        COMPILED st_M1, st_segM1, st_M2
        COMPILED st_M2, st_segM2, st_callKernel

        .text
        .p2align 4
        .globl  st_callKernel
st_callKernel:
        movq    %rsp, EXECENV_rtCallList + RTCALL_frameAddr(%r15)
        movq    %rbp, EXECENV_rtCallList + RTCALL_frameBase(%r15)
        pushq   %rbx
        movq    %r15, %rdi
        call    *st_kernelCallback(%rip)
        movq    $0, EXECENV_rtCallList + RTCALL_frameAddr(%r15)
        popq    %rbx
        ret

        .section .note.GNU-stack,"",@progbits
