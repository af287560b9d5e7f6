/* strictmath_call(entry, x, result): calls a strict-math entry with x in
   xmm0 and every other general register (but rsp and rbp) and xmm1-xmm15
   holding canaries, stores the result from xmm0 and answers a mask of the
   registers the entry changed: bits 0-13 for rax, rcx, rdx, rsi, rdi,
   r8-r11, rbx, r12-r15, bit 15 for the flags, bits 16-30 for xmm1-xmm15
   (the carry flag, set before the call). */
        .section .rodata
        .p2align 4
.Lgpr:
        .quad   0x5a5a000101010101
        .quad   0x5a5a000202020202
        .quad   0x5a5a000303030303
        .quad   0x5a5a000404040404
        .quad   0x5a5a000505050505
        .quad   0x5a5a000606060606
        .quad   0x5a5a000707070707
        .quad   0x5a5a000808080808
        .quad   0x5a5a000909090909
        .quad   0x5a5a000a0a0a0a0a
        .quad   0x5a5a000b0b0b0b0b
        .quad   0x5a5a000c0c0c0c0c
        .quad   0x5a5a000d0d0d0d0d
        .quad   0x5a5a000e0e0e0e0e
        .p2align 4
.Lxmm:
        .quad   0, 0
        .quad   0x3c3c000001010101, 0xc3c3000002020202
        .quad   0x3c3c000002020202, 0xc3c3000004040404
        .quad   0x3c3c000003030303, 0xc3c3000006060606
        .quad   0x3c3c000004040404, 0xc3c3000008080808
        .quad   0x3c3c000005050505, 0xc3c300000a0a0a0a
        .quad   0x3c3c000006060606, 0xc3c300000c0c0c0c
        .quad   0x3c3c000007070707, 0xc3c300000e0e0e0e
        .quad   0x3c3c000008080808, 0xc3c3000010101010
        .quad   0x3c3c000009090909, 0xc3c3000012121212
        .quad   0x3c3c00000a0a0a0a, 0xc3c3000014141414
        .quad   0x3c3c00000b0b0b0b, 0xc3c3000016161616
        .quad   0x3c3c00000c0c0c0c, 0xc3c3000018181818
        .quad   0x3c3c00000d0d0d0d, 0xc3c300001a1a1a1a
        .quad   0x3c3c00000e0e0e0e, 0xc3c300001c1c1c1c
        .quad   0x3c3c00000f0f0f0f, 0xc3c300001e1e1e1e
        .text
        .globl  strictmath_call
        .type   strictmath_call, @function
        .p2align 4
strictmath_call:
        pushq   %rbp
        movq    %rsp, %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $24, %rsp
        movq    %rdi, 0(%rsp)       /* the entry */
        movq    %rsi, 8(%rsp)       /* where the result goes */
        movq    $0, 16(%rsp)        /* the mask */
        movdqu  .Lxmm+16(%rip), %xmm1
        movdqu  .Lxmm+32(%rip), %xmm2
        movdqu  .Lxmm+48(%rip), %xmm3
        movdqu  .Lxmm+64(%rip), %xmm4
        movdqu  .Lxmm+80(%rip), %xmm5
        movdqu  .Lxmm+96(%rip), %xmm6
        movdqu  .Lxmm+112(%rip), %xmm7
        movdqu  .Lxmm+128(%rip), %xmm8
        movdqu  .Lxmm+144(%rip), %xmm9
        movdqu  .Lxmm+160(%rip), %xmm10
        movdqu  .Lxmm+176(%rip), %xmm11
        movdqu  .Lxmm+192(%rip), %xmm12
        movdqu  .Lxmm+208(%rip), %xmm13
        movdqu  .Lxmm+224(%rip), %xmm14
        movdqu  .Lxmm+240(%rip), %xmm15
        movq    .Lgpr+0(%rip), %rax
        movq    .Lgpr+8(%rip), %rcx
        movq    .Lgpr+16(%rip), %rdx
        movq    .Lgpr+24(%rip), %rsi
        movq    .Lgpr+32(%rip), %rdi
        movq    .Lgpr+40(%rip), %r8
        movq    .Lgpr+48(%rip), %r9
        movq    .Lgpr+56(%rip), %r10
        movq    .Lgpr+64(%rip), %r11
        movq    .Lgpr+72(%rip), %rbx
        movq    .Lgpr+80(%rip), %r12
        movq    .Lgpr+88(%rip), %r13
        movq    .Lgpr+96(%rip), %r14
        movq    .Lgpr+104(%rip), %r15
        stc
        call    *0(%rsp)
        jnc     1f
        jmp     2f
1:      orq     $0x8000, 16(%rsp)
2:
        cmpq    .Lgpr+0(%rip), %rax
        je      3f
        orq     $1, 16(%rsp)
3:
        cmpq    .Lgpr+8(%rip), %rcx
        je      3f
        orq     $2, 16(%rsp)
3:
        cmpq    .Lgpr+16(%rip), %rdx
        je      3f
        orq     $4, 16(%rsp)
3:
        cmpq    .Lgpr+24(%rip), %rsi
        je      3f
        orq     $8, 16(%rsp)
3:
        cmpq    .Lgpr+32(%rip), %rdi
        je      3f
        orq     $16, 16(%rsp)
3:
        cmpq    .Lgpr+40(%rip), %r8
        je      3f
        orq     $32, 16(%rsp)
3:
        cmpq    .Lgpr+48(%rip), %r9
        je      3f
        orq     $64, 16(%rsp)
3:
        cmpq    .Lgpr+56(%rip), %r10
        je      3f
        orq     $128, 16(%rsp)
3:
        cmpq    .Lgpr+64(%rip), %r11
        je      3f
        orq     $256, 16(%rsp)
3:
        cmpq    .Lgpr+72(%rip), %rbx
        je      3f
        orq     $512, 16(%rsp)
3:
        cmpq    .Lgpr+80(%rip), %r12
        je      3f
        orq     $1024, 16(%rsp)
3:
        cmpq    .Lgpr+88(%rip), %r13
        je      3f
        orq     $2048, 16(%rsp)
3:
        cmpq    .Lgpr+96(%rip), %r14
        je      3f
        orq     $4096, 16(%rsp)
3:
        cmpq    .Lgpr+104(%rip), %r15
        je      3f
        orq     $8192, 16(%rsp)
3:
        movq    8(%rsp), %rax
        movsd   %xmm0, (%rax)
        movdqu  .Lxmm+16(%rip), %xmm0
        pcmpeqb %xmm1, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $65536, 16(%rsp)
4:
        movdqu  .Lxmm+32(%rip), %xmm0
        pcmpeqb %xmm2, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $131072, 16(%rsp)
4:
        movdqu  .Lxmm+48(%rip), %xmm0
        pcmpeqb %xmm3, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $262144, 16(%rsp)
4:
        movdqu  .Lxmm+64(%rip), %xmm0
        pcmpeqb %xmm4, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $524288, 16(%rsp)
4:
        movdqu  .Lxmm+80(%rip), %xmm0
        pcmpeqb %xmm5, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $1048576, 16(%rsp)
4:
        movdqu  .Lxmm+96(%rip), %xmm0
        pcmpeqb %xmm6, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $2097152, 16(%rsp)
4:
        movdqu  .Lxmm+112(%rip), %xmm0
        pcmpeqb %xmm7, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $4194304, 16(%rsp)
4:
        movdqu  .Lxmm+128(%rip), %xmm0
        pcmpeqb %xmm8, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $8388608, 16(%rsp)
4:
        movdqu  .Lxmm+144(%rip), %xmm0
        pcmpeqb %xmm9, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $16777216, 16(%rsp)
4:
        movdqu  .Lxmm+160(%rip), %xmm0
        pcmpeqb %xmm10, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $33554432, 16(%rsp)
4:
        movdqu  .Lxmm+176(%rip), %xmm0
        pcmpeqb %xmm11, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $67108864, 16(%rsp)
4:
        movdqu  .Lxmm+192(%rip), %xmm0
        pcmpeqb %xmm12, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $134217728, 16(%rsp)
4:
        movdqu  .Lxmm+208(%rip), %xmm0
        pcmpeqb %xmm13, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $268435456, 16(%rsp)
4:
        movdqu  .Lxmm+224(%rip), %xmm0
        pcmpeqb %xmm14, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $536870912, 16(%rsp)
4:
        movdqu  .Lxmm+240(%rip), %xmm0
        pcmpeqb %xmm15, %xmm0
        pmovmskb %xmm0, %eax
        cmpl    $0xffff, %eax
        je      4f
        orq     $1073741824, 16(%rsp)
4:
        movq    16(%rsp), %rax
        addq    $24, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret
        .size   strictmath_call, . - strictmath_call

        .section .note.GNU-stack,"",@progbits
