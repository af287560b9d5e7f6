/* A compiled-convention target for meta-calls: records rcx, rdx, r8, r9,
   xmm0-3, the stack pointer, r15 and the eight words above its return
   address into metaSeen, then answers by metaMode: 0 returns rax =
   0x1122334455667788 and xmm0 = 0x3ff8000040490fdb; 1 leaves the exception
   0xe0e1 pending in the record in r15. */
#include "runtime/jobject/declared/ThreadLayout.h"

        .bss
        .p2align 4
        .globl  metaSeen
metaSeen:
        .zero   8 * 20
        .globl  metaMode
metaMode:
        .zero   8

        .text
        .globl  metaTarget
        .type   metaTarget, @function
        .p2align 4
metaTarget:
        movq    %rcx, metaSeen+0(%rip)
        movq    %rdx, metaSeen+8(%rip)
        movq    %r8, metaSeen+16(%rip)
        movq    %r9, metaSeen+24(%rip)
        movq    %xmm0, metaSeen+32(%rip)
        movq    %xmm1, metaSeen+40(%rip)
        movq    %xmm2, metaSeen+48(%rip)
        movq    %xmm3, metaSeen+56(%rip)
        movq    %rsp, metaSeen+64(%rip)
        movq    %r15, metaSeen+72(%rip)
        xorl    %eax, %eax
1:      movq    8(%rsp,%rax,8), %rcx
        leaq    metaSeen+80(%rip), %rdx
        movq    %rcx, (%rdx,%rax,8)
        incl    %eax
        cmpl    $8, %eax
        jb      1b
        cmpq    $1, metaMode(%rip)
        je      2f
        movabsq $0x3ff8000040490fdb, %rax
        movq    %rax, %xmm0
        movabsq $0x1122334455667788, %rax
        ret
2:      movq    $0xe0e1, EXECENV_exceptionObj(%r15)
        xorl    %eax, %eax
        ret
        .size   metaTarget, . - metaTarget

        .section .note.GNU-stack,"",@progbits
