/* Loops that poll for safepoints as compiled code does, with a known value
   in every general and vector register.

   uint64_t pollLoop(ExecEnv* ee, uint64_t* iterations, const uint8_t* stop,
                     uint64_t fast)
   (C convention) runs with the record in r15 until *stop is non-zero and
   answers a mask of the registers that lost their value: bit n for general
   register n (declared order rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8 ..
   r15; r11 holds the trap address and is not checked), bit 16 + n for xmm n,
   bit 32 for the direction flag, bit 33 for the flags of a comparison made
   just before the poll. fast 0: every iteration loads the slow trap address
   and reads through it. fast 1: the fast address is loaded once and the back
   edge targets the poll itself, so the loop is one block that branches to
   its own first instruction. */

#include "runtime/jobject/declared/ThreadLayout.h"

#define VALUE(n) (0x51000000 + (n))

        .text
        .globl  pollLoop
        .type   pollLoop, @function
        .p2align 4
pollLoop:
        pushq   %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $8, %rsp
        movq    %rsp, %rbp              /* kept: checked against rsp later */
        movq    %rdi, %r15
        movq    %rsi, %r13
        movq    %rdx, %r14
        movq    %rcx, %r11
        movq    $VALUE(16), %rax
        movq    %rax, %xmm0
        movq    $VALUE(17), %rax
        movq    %rax, %xmm1
        movq    $VALUE(18), %rax
        movq    %rax, %xmm2
        movq    $VALUE(19), %rax
        movq    %rax, %xmm3
        movq    $VALUE(20), %rax
        movq    %rax, %xmm4
        movq    $VALUE(21), %rax
        movq    %rax, %xmm5
        movq    $VALUE(22), %rax
        movq    %rax, %xmm6
        movq    $VALUE(23), %rax
        movq    %rax, %xmm7
        movq    $VALUE(24), %rax
        movq    %rax, %xmm8
        movq    $VALUE(25), %rax
        movq    %rax, %xmm9
        movq    $VALUE(26), %rax
        movq    %rax, %xmm10
        movq    $VALUE(27), %rax
        movq    %rax, %xmm11
        movq    $VALUE(28), %rax
        movq    %rax, %xmm12
        movq    $VALUE(29), %rax
        movq    %rax, %xmm13
        movq    $VALUE(30), %rax
        movq    %rax, %xmm14
        movq    $VALUE(31), %rax
        movq    %rax, %xmm15
        movq    $VALUE(0), %rax
        movq    $VALUE(1), %rcx
        movq    $VALUE(2), %rdx
        movq    $VALUE(3), %rbx
        movq    $VALUE(6), %rsi
        movq    $VALUE(7), %rdi
        movq    $VALUE(8), %r8
        movq    $VALUE(9), %r9
        movq    $VALUE(10), %r10
        movq    $VALUE(12), %r12
        testq   %r11, %r11
        jnz     .Lfast

.Lslow:
        movq    EXECENV_gcPointTrapAddress(%r15), %r11
        cmpq    $VALUE(0), %rax         /* sets ZF; the poll must keep it */
        movq    (%r11), %r11            /* the poll: an 8-byte read */
        jne     .Lflags
        incq    (%r13)
        cmpb    $0, (%r14)
        je      .Lslow
        jmp     .Lcheck

.Lfast:
        movq    EXECENV_gcPointTrapAddressFast(%r15), %r11
.Lself:
        testq   %r11, (%r11)            /* the poll, the back edge's target */
        incq    (%r13)
        cmpb    $0, (%r14)
        je      .Lself

.Lcheck:
        pushq   $0                      /* the mask */
#define CHECK(reg, n)                      \
        cmpq    $VALUE(n), reg;            \
        je      1f;                        \
        orq     $(1 << (n)), (%rsp);       \
1:
        CHECK(%rax, 0)
        CHECK(%rcx, 1)
        CHECK(%rdx, 2)
        CHECK(%rbx, 3)
        CHECK(%rsi, 6)
        CHECK(%rdi, 7)
        CHECK(%r8, 8)
        CHECK(%r9, 9)
        CHECK(%r10, 10)
        CHECK(%r12, 12)
        leaq    8(%rsp), %rax
        cmpq    %rax, %rbp
        je      1f
        orq     $(1 << 4), (%rsp)
1:
#define CHECKX(n)                          \
        movq    %xmm##n, %rax;             \
        cmpq    $VALUE(16 + n), %rax;      \
        je      1f;                        \
        movq    $1, %rax;                  \
        shlq    $(16 + n), %rax;           \
        orq     %rax, (%rsp);              \
1:
        CHECKX(0)
        CHECKX(1)
        CHECKX(2)
        CHECKX(3)
        CHECKX(4)
        CHECKX(5)
        CHECKX(6)
        CHECKX(7)
        CHECKX(8)
        CHECKX(9)
        CHECKX(10)
        CHECKX(11)
        CHECKX(12)
        CHECKX(13)
        CHECKX(14)
        CHECKX(15)
        pushfq
        popq    %rax
        testq   $0x400, %rax
        jz      1f
        movq    $1, %rax
        shlq    $32, %rax
        orq     %rax, (%rsp)
1:
        popq    %rax
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret

.Lflags:
        movq    $1, %rax
        shlq    $33, %rax
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret
        .size   pollLoop, . - pollLoop

        .section .note.GNU-stack,"",@progbits
