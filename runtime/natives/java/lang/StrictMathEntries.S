/* VR_sin, VR_cos and VR_tan: compiled code's strict sine, cosine and
   tangent, the argument and the result in xmm0. Each keeps every other
   register (the general ones the C convention may change, xmm1-xmm15 and
   the flags), aligns the stack to 16 bytes and calls the function bound by
   StrictMathBinding with the C convention. */

        .text

.macro STRICT_MATH_ENTRY name, function
        .globl  \name
        .hidden \name
        .type   \name, @function
        .p2align 4
\name:
        pushfq
        pushq   %rbp
        movq    %rsp, %rbp
        andq    $-16, %rsp
        subq    $320, %rsp
        movq    %rax, 0(%rsp)
        movq    %rcx, 8(%rsp)
        movq    %rdx, 16(%rsp)
        movq    %rsi, 24(%rsp)
        movq    %rdi, 32(%rsp)
        movq    %r8, 40(%rsp)
        movq    %r9, 48(%rsp)
        movq    %r10, 56(%rsp)
        movq    %r11, 64(%rsp)
        movdqa  %xmm1, 80(%rsp)
        movdqa  %xmm2, 96(%rsp)
        movdqa  %xmm3, 112(%rsp)
        movdqa  %xmm4, 128(%rsp)
        movdqa  %xmm5, 144(%rsp)
        movdqa  %xmm6, 160(%rsp)
        movdqa  %xmm7, 176(%rsp)
        movdqa  %xmm8, 192(%rsp)
        movdqa  %xmm9, 208(%rsp)
        movdqa  %xmm10, 224(%rsp)
        movdqa  %xmm11, 240(%rsp)
        movdqa  %xmm12, 256(%rsp)
        movdqa  %xmm13, 272(%rsp)
        movdqa  %xmm14, 288(%rsp)
        movdqa  %xmm15, 304(%rsp)
        call    *\function(%rip)
        movq    0(%rsp), %rax
        movq    8(%rsp), %rcx
        movq    16(%rsp), %rdx
        movq    24(%rsp), %rsi
        movq    32(%rsp), %rdi
        movq    40(%rsp), %r8
        movq    48(%rsp), %r9
        movq    56(%rsp), %r10
        movq    64(%rsp), %r11
        movdqa  80(%rsp), %xmm1
        movdqa  96(%rsp), %xmm2
        movdqa  112(%rsp), %xmm3
        movdqa  128(%rsp), %xmm4
        movdqa  144(%rsp), %xmm5
        movdqa  160(%rsp), %xmm6
        movdqa  176(%rsp), %xmm7
        movdqa  192(%rsp), %xmm8
        movdqa  208(%rsp), %xmm9
        movdqa  224(%rsp), %xmm10
        movdqa  240(%rsp), %xmm11
        movdqa  256(%rsp), %xmm12
        movdqa  272(%rsp), %xmm13
        movdqa  288(%rsp), %xmm14
        movdqa  304(%rsp), %xmm15
        movq    %rbp, %rsp
        popq    %rbp
        popfq
        ret
        .size   \name, . - \name
.endm

STRICT_MATH_ENTRY VR_sin, qkrn_strictMathSin
STRICT_MATH_ENTRY VR_cos, qkrn_strictMathCos
STRICT_MATH_ENTRY VR_tan, qkrn_strictMathTan

        .section .note.GNU-stack,"",@progbits
