/* int32_t MetaCall_call0(MetaCall* call, ExecEnv* ee) (C convention).
   Reserves argsFrameSize + 64 bytes (aligned down to 16), has them filled by
   MetaCall_prepare0 (through its thunk, the record in r15), loads rcx, rdx,
   r8, r9 and xmm0-3 from the first 64 bytes, releases them so that stack
   slot 0 lies at the stack pointer and calls the target with the stack
   aligned and r15 = ee. A pending exception afterwards moves into the
   record (EXCEPTION); otherwise the result goes to returnValue by the
   return type (OK). Every callee-saved register of the caller is given
   back, r15 included.
   It has its own frame header naming a segment of type 0, outside the
   index, and no caller frame: a target that forwards an exception out of
   itself returns here with the exception pending, and walks pass over this
   frame to the thread's earlier transition. */

#include "runtime/jobject/declared/ThreadLayout.h"

#define MC_TARGET 8
#define MC_ARGS_FRAME_SIZE 16
#define MC_RET_TYPE 20
#define MC_INVOCATION_EXCEPTION 32
#define MC_RETURN_VALUE 40

        .data
        .p2align 4
MetaCall_call0_segment:
        .quad   0, 0, MetaCall_call0
        .long   MetaCall_call0_end - MetaCall_call0
        .long   0, 0, 0

        .text
        .globl  MetaCall_call0
        .hidden MetaCall_call0
        .type   MetaCall_call0, @function
        .p2align 4
MetaCall_call0:
        // The header {segment, no caller frame base, return address}, then
        // the caller's rbp below it: the caller is kernel code, whose rbp
        // need not be a frame base, so a walk goes on at the thread's
        // earlier transition instead of following it.
        pushq   $0
        leaq    MetaCall_call0_segment(%rip), %rax
        pushq   %rax
        pushq   %rbp
        leaq    8(%rsp), %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        movq    %rdi, %rbx
        movq    %rsi, %r15
        movslq  MC_ARGS_FRAME_SIZE(%rbx), %r12
        addq    $64, %r12
        subq    %r12, %rsp
        andq    $-16, %rsp
        movq    %rbx, %rcx
        movq    %rsp, %rdx
        movl    %r12d, %r8d
        call    qvm_thunk_MetaCall_prepare0
        cmpl    $2, %eax
        je      .Ldone
        movq    0(%rsp), %rcx
        movq    8(%rsp), %rdx
        movq    16(%rsp), %r8
        movq    24(%rsp), %r9
        movq    32(%rsp), %xmm0
        movq    40(%rsp), %xmm1
        movq    48(%rsp), %xmm2
        movq    56(%rsp), %xmm3
        addq    $64, %rsp
        call    *MC_TARGET(%rbx)
        movq    EXECENV_exceptionObj(%r15), %rcx
        testq   %rcx, %rcx
        jz      .Lreturned
        movq    %rcx, MC_INVOCATION_EXCEPTION(%rbx)
        movq    $0, EXECENV_exceptionObj(%r15)
        movl    $3, %eax
        jmp     .Ldone
.Lreturned:
        cmpl    $7, MC_RET_TYPE(%rbx)
        jne     1f
        movd    %xmm0, %eax
        movq    %rax, MC_RETURN_VALUE(%rbx)
        jmp     3f
1:      cmpl    $8, MC_RET_TYPE(%rbx)
        jne     2f
        movq    %xmm0, MC_RETURN_VALUE(%rbx)
        jmp     3f
2:      movq    %rax, MC_RETURN_VALUE(%rbx)
3:      movl    $4, %eax
.Ldone:
        leaq    -48(%rbp), %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        addq    $16, %rsp               // the code-segment and frame-base words
        ret
MetaCall_call0_end:
        .size   MetaCall_call0, . - MetaCall_call0

        .section .note.GNU-stack,"",@progbits
