// The privileged-action invoker; see PrivilegedInvoker.h.
#include "runtime/jobject/ThreadLayout.h"

        .data
        .p2align 4
        .globl  PrivilegedInvoker_segment, PrivilegedInvoker_actions
        .hidden PrivilegedInvoker_segment, PrivilegedInvoker_actions
// The code's segment: no class until the invoker class is described.
PrivilegedInvoker_segment:
        .quad   0, 0, PrivilegedInvoker_code
        .long   PrivilegedInvoker_codeEnd - PrivilegedInvoker_code
        .long   0, 0, 0
// {interface, offset of run} for PrivilegedAction, then for
// PrivilegedExceptionAction.
PrivilegedInvoker_actions:
        .quad   0, 0, 0, 0

        .text
        .p2align 4
        .globl  PrivilegedInvoker_code, PrivilegedInvoker_pad, PrivilegedInvoker_codeEnd
        .hidden PrivilegedInvoker_code, PrivilegedInvoker_pad, PrivilegedInvoker_codeEnd
        .globl  PrivilegedInvoker_runAction, PrivilegedInvoker_runExceptionAction
        .hidden PrivilegedInvoker_runAction, PrivilegedInvoker_runExceptionAction
        .type   PrivilegedInvoker_runAction, @function
        .type   PrivilegedInvoker_runExceptionAction, @function
PrivilegedInvoker_code:
PrivilegedInvoker_runAction:
        xorl    %eax, %eax
        jmp     1f
PrivilegedInvoker_runExceptionAction:
        movl    $16, %eax
// The frame header, then the record below it: [rbp - 24] the context with
// bit 0 cleared, [rbp - 16] the caller's class, [rbp - 8] the previous head.
// The frame is smaller than the reserve every compiled caller probes for.
1:      pushq   %rbp
        leaq    PrivilegedInvoker_segment(%rip), %rbp
        pushq   %rbp
        movq    %rsp, %rbp
        subq    $24, %rsp
        andq    $-2, %rdx
        movq    %rdx, 0(%rsp)
        movq    %r8, 8(%rsp)
        movq    EXECENV_privilegedFrames(%r15), %r8
        movq    %r8, 16(%rsp)
        movq    %rsp, EXECENV_privilegedFrames(%r15)
        leaq    PrivilegedInvoker_actions(%rip), %r8
        movq    (%r8,%rax), %rdx
        movq    8(%r8,%rax), %r8
        // The action's table (only rax changes); null for a null action.
        call    InterfaceCalls_getIVMT
        testq   %rax, %rax
        jz      3f
        movq    (%rax,%r8), %rax
        call    *%rax
// Back from run: the head is restored; an exception that returned here (the
// segment names no class yet) travels on.
2:      movq    -8(%rbp), %r10
        movq    %r10, EXECENV_privilegedFrames(%r15)
        cmpq    $0, EXECENV_exceptionObj(%r15)
        jne     4f
        movq    %rbp, %rsp
        addq    $8, %rsp
        popq    %rbp
        ret
3:      call    VR_ThrowNullPointerException
        jmp     2b
// The landing pad of the whole code: restores the head, forwards on.
PrivilegedInvoker_pad:
        movq    -8(%rbp), %r10
        movq    %r10, EXECENV_privilegedFrames(%r15)
4:      movq    %rbp, %rsp
        jmp     VR_ForwardException
        .p2align 4
PrivilegedInvoker_codeEnd:
        .size   PrivilegedInvoker_runAction, PrivilegedInvoker_runExceptionAction - PrivilegedInvoker_runAction
        .size   PrivilegedInvoker_runExceptionAction, PrivilegedInvoker_codeEnd - PrivilegedInvoker_runExceptionAction

        .section .note.GNU-stack,"",@progbits
