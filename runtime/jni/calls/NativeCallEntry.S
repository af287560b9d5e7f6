// The call of a native procedure from the native-call bridge: the thread's
// runtime-call record notes the last Java frame for the stack walker, that
// is the slot that holds the return address of the call and the frame base
// of this routine, for as long as the procedure runs.
#include "runtime/jobject/ThreadLayout.h"

        .text
// void qkrn_callNativeProcedure(record rdi, procedure rsi, argument rdx)
        .globl  qkrn_callNativeProcedure
        .hidden qkrn_callNativeProcedure
        .type   qkrn_callNativeProcedure, @function
        .p2align 4
qkrn_callNativeProcedure:
        pushq   %rbp
        movq    %rsp, %rbp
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
        ret
        .size   qkrn_callNativeProcedure, . - qkrn_callNativeProcedure

        .section .note.GNU-stack,"",@progbits
