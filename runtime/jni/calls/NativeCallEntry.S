// The call of a native procedure from the native-call bridge: the thread's
// runtime-call record notes, for as long as the procedure runs, the slot that
// holds the return address of the call and the frame base of this routine.
// The routine is called from kernel code, which keeps no frame header: its
// own header names no code segment and no caller frame, so a walk from the
// procedure passes it and goes on at the thread's earlier transition.
#include "runtime/jobject/declared/ThreadLayout.h"

        .text
// void qkrn_callNativeProcedure(record rdi, procedure rsi, argument rdx)
        .globl  qkrn_callNativeProcedure
        .hidden qkrn_callNativeProcedure
        .type   qkrn_callNativeProcedure, @function
        .p2align 4
qkrn_callNativeProcedure:
        // The header {no segment, no caller frame base, return address},
        // then the caller's rbp below it.
        pushq   $0
        pushq   $0
        pushq   %rbp
        leaq    8(%rsp), %rbp
        pushq   %rbx
        subq    $8, %rsp
        movq    %rdi, %rbx
        leaq    -8(%rsp), %rax
        movq    %rax, EXECENV_rtCallList + RTCALL_frameAddr(%rbx)
        movq    %rbp, EXECENV_rtCallList + RTCALL_frameBase(%rbx)
        movq    %rdx, %rdi
        call    *%rsi
        .globl  qkrn_nativeCallReturnPoint
        .hidden qkrn_nativeCallReturnPoint
qkrn_nativeCallReturnPoint:
        movq    $0, EXECENV_rtCallList + RTCALL_frameAddr(%rbx)
        addq    $8, %rsp
        popq    %rbx
        popq    %rbp
        addq    $16, %rsp
        ret
        .size   qkrn_callNativeProcedure, . - qkrn_callNativeProcedure

        .section .note.GNU-stack,"",@progbits
