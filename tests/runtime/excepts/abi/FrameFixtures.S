// Compiled-convention methods for the walk tests: each keeps the frame
// header (caller's frame base, its own code-segment record), probes below
// its frame and either calls the next method or, at depth 0 (rcx), leaves
// compiled code through a transition that notes the return-address slot and
// the frame base in the thread record (r15) and calls the kernel callback.
#include "runtime/jobject/declared/ThreadLayout.h"
#include "tests/runtime/excepts/testing/CompiledFrame.inc"

        .data
        .p2align 4
        .globl  abi_segM0, abi_segM1, abi_segM2, abi_kernelCallback
abi_segM0:      .zero 40
abi_segM1:      .zero 40
abi_segM2:      .zero 40
abi_kernelCallback: .quad 0

// A compiled method: name, its segment, the method it calls when rcx > 0.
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
1:      call    abi_callKernel
\name\()_kret:
2:      movq    %rbp, %rsp
        popq    %rax
        popq    %rbp
        ret
        .p2align 4
\name\()_end:
.endm

        COMPILED abi_M0, abi_segM0, abi_M1
        COMPILED abi_M1, abi_segM1, abi_M2
        COMPILED abi_M2, abi_segM2, abi_callKernel

// A hand-written helper's frame (code segment 0) that calls abi_M0.
        .text
        .p2align 4
        .globl  abi_H, abi_H_ret
abi_H:
        pushq   %rbp
        pushq   $0
        movq    %rsp, %rbp
        subq    $8, %rsp
        call    abi_M0
abi_H_ret:
        movq    %rbp, %rsp
        popq    %rax
        popq    %rbp
        ret

// Calls the position query with the frame base 0x1234.
        .p2align 4
        .globl  abi_queryFromAsm, abi_query_ret
abi_queryFromAsm:
        pushq   %rbp
        movq    $0x1234, %rbp
        call    FrameWalk_queryCurrentFrameInfo
abi_query_ret:
        popq    %rbp
        ret

// The transition out of compiled code: the slot of the return address into
// the caller and the caller's frame base go into the embedded record around
// the call of the kernel callback (System V, the thread record in rdi).
        .p2align 4
        .globl  abi_callKernel
abi_callKernel:
        movq    %rsp, EXECENV_rtCallList + RTCALL_frameAddr(%r15)
        movq    %rbp, EXECENV_rtCallList + RTCALL_frameBase(%r15)
        pushq   %rbx
        movq    %r15, %rdi
        call    *abi_kernelCallback(%rip)
        movq    $0, EXECENV_rtCallList + RTCALL_frameAddr(%r15)
        popq    %rbx
        ret

        .section .note.GNU-stack,"",@progbits
