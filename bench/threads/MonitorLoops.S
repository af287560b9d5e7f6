// Tight loops of monitor entry and exit pairs, as compiled code runs them:
// through calls of the entries, or with the entry and exit fast paths
// inlined (the sequences documented in Synchronization.h).
#include "runtime/common/MultiCPUenv.h"
#include "runtime/jobject/declared/ThreadLayout.h"

        .text

// void benchCalledPairs(void (*enter)(), void (*exit)(), ExecEnv* record,
//                       uint64_t ref, uint64_t pairs, uint64_t depth)
        .globl  benchCalledPairs
        .type   benchCalledPairs, @function
        .p2align 4
benchCalledPairs:
        pushq   %rbx
        pushq   %rbp
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $8, %rsp
        movq    %rdi, %r12
        movq    %rsi, %r13
        movq    %rdx, %r15
        movq    %rcx, %rbx
        movq    %r8, %r14
        movq    %r9, %rbp
1:      movq    %rbp, (%rsp)
2:      movq    %rbx, %rcx
        call    *%r12
        decq    (%rsp)
        jnz     2b
        movq    %rbp, (%rsp)
3:      movq    %rbx, %rcx
        call    *%r13
        decq    (%rsp)
        jnz     3b
        decq    %r14
        jnz     1b
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbp
        popq    %rbx
        ret
        .size   benchCalledPairs, . - benchCalledPairs

// void benchInlinedPairs(ExecEnv* record, uint64_t ref, uint64_t pairs)
        .globl  benchInlinedPairs
        .type   benchInlinedPairs, @function
        .p2align 4
benchInlinedPairs:
        pushq   %rbx
        pushq   %r14
        pushq   %r15
        movq    %rdi, %r15
        movq    %rsi, %rbx
        movq    %rdx, %r14
        .p2align 4
1:      movl    OBJREF_LOCKWORD(%rbx), %eax
        cmpl    EXECENV_tmaskFree(%r15), %eax
        jne     5f
        movl    EXECENV_tmaskLocked1(%r15), %edx
        cmpq    $0, Q2J_multiCPUenv(%rip)
        je      2f
        .byte   0xf0
2:      cmpxchgl %edx, OBJREF_LOCKWORD(%rbx)
        jne     5f
3:      testb   $TSWORD_FLC_MASK, OBJREF_TSWORD(%rbx)
        jnz     6f
        movl    OBJREF_LOCKWORD(%rbx), %eax
        cmpl    EXECENV_tmaskLocked1(%r15), %eax
        jne     6f
        movl    EXECENV_tmaskFree(%r15), %eax
        movl    %eax, OBJREF_LOCKWORD(%rbx)
4:      decq    %r14
        jnz     1b
        popq    %r15
        popq    %r14
        popq    %rbx
        ret
5:      movq    %rbx, %rcx
        call    VR_LockObj
        jmp     3b
6:      movq    %rbx, %rcx
        call    VR_FreeObj
        jmp     4b
        .size   benchInlinedPairs, . - benchInlinedPairs

        .section .note.GNU-stack,"",@progbits
