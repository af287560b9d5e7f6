// Calls the hand-written monitor entries as compiled code does (reference in
// rcx, thread record in r15) from C++.
#include "runtime/jobject/declared/ThreadLayout.h"

        .text

// void harnessCall(void (*entry)(), ExecEnv* record, uint64_t ref,
//                  HarnessRegisters* out)
// Puts a canary in every general register but rax, rcx, rdx, rsp, rbp and
// r15 and in every vector register, calls the entry as a compiled method
// whose frame header is harnessFrame (its segment, harnessSegment, which a
// test describes, covers the call with the landing pad below), and stores
// what the registers hold afterwards into *out (16 general registers in
// register number order, then xmm0-xmm15). An entry that forwards an
// exception returns to the pad, which counts it in harnessForwardCount.
        .globl  harnessCall
        .type   harnessCall, @function
        .p2align 4
harnessCall:
        pushq   %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        pushq   %rcx
        movq    %rdi, %rax
        movq    %rsi, %r15
        movq    %rdx, %rcx
        leaq    harnessVectorCanaries(%rip), %rdx
        movdqu  0(%rdx), %xmm0
        movdqu  16(%rdx), %xmm1
        movdqu  32(%rdx), %xmm2
        movdqu  48(%rdx), %xmm3
        movdqu  64(%rdx), %xmm4
        movdqu  80(%rdx), %xmm5
        movdqu  96(%rdx), %xmm6
        movdqu  112(%rdx), %xmm7
        movdqu  128(%rdx), %xmm8
        movdqu  144(%rdx), %xmm9
        movdqu  160(%rdx), %xmm10
        movdqu  176(%rdx), %xmm11
        movdqu  192(%rdx), %xmm12
        movdqu  208(%rdx), %xmm13
        movdqu  224(%rdx), %xmm14
        movdqu  240(%rdx), %xmm15
        movabsq $0xc3c3c3c3c3c30003, %rbx
        leaq    harnessFrame(%rip), %rbp
        movabsq $0xc3c3c3c3c3c30006, %rsi
        movabsq $0xc3c3c3c3c3c30007, %rdi
        movabsq $0xc3c3c3c3c3c30008, %r8
        movabsq $0xc3c3c3c3c3c30009, %r9
        movabsq $0xc3c3c3c3c3c3000a, %r10
        movabsq $0xc3c3c3c3c3c3000b, %r11
        movabsq $0xc3c3c3c3c3c3000c, %r12
        movabsq $0xc3c3c3c3c3c3000d, %r13
        movabsq $0xc3c3c3c3c3c3000e, %r14
        call    *%rax
        .globl  harnessCall_return
harnessCall_return:
        jmp     1f
        .globl  harnessCall_pad
harnessCall_pad:
        lock incl harnessForwardCount(%rip)
1:
        movq    (%rsp), %rax
        movq    %rcx, 8(%rax)
        movq    %rdx, 16(%rax)
        movq    %rbx, 24(%rax)
        movq    %rbp, 40(%rax)
        movq    %rsi, 48(%rax)
        movq    %rdi, 56(%rax)
        movq    %r8, 64(%rax)
        movq    %r9, 72(%rax)
        movq    %r10, 80(%rax)
        movq    %r11, 88(%rax)
        movq    %r12, 96(%rax)
        movq    %r13, 104(%rax)
        movq    %r14, 112(%rax)
        movq    %r15, 120(%rax)
        movq    $0, 0(%rax)
        movq    $0, 32(%rax)
        movdqu  %xmm0, 128(%rax)
        movdqu  %xmm1, 144(%rax)
        movdqu  %xmm2, 160(%rax)
        movdqu  %xmm3, 176(%rax)
        movdqu  %xmm4, 192(%rax)
        movdqu  %xmm5, 208(%rax)
        movdqu  %xmm6, 224(%rax)
        movdqu  %xmm7, 240(%rax)
        movdqu  %xmm8, 256(%rax)
        movdqu  %xmm9, 272(%rax)
        movdqu  %xmm10, 288(%rax)
        movdqu  %xmm11, 304(%rax)
        movdqu  %xmm12, 320(%rax)
        movdqu  %xmm13, 336(%rax)
        movdqu  %xmm14, 352(%rax)
        movdqu  %xmm15, 368(%rax)
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret
        .globl  harnessCall_end
harnessCall_end:
        .size   harnessCall, . - harnessCall

// void harnessCallPlain(void (*entry)(), ExecEnv* record, uint64_t ref):
// the call alone, for loops.
// The caller's frame header names no code segment, so an exception that
// an entry forwards returns here pending.
        .globl  harnessCallPlain
        .type   harnessCallPlain, @function
        .p2align 4
harnessCallPlain:
        pushq   %rbp
        pushq   %r15
        subq    $8, %rsp
        leaq    harnessPlainFrame(%rip), %rbp
        movq    %rsi, %r15
        movq    %rdx, %rcx
        call    *%rdi
        addq    $8, %rsp
        popq    %r15
        popq    %rbp
        ret
        .size   harnessCallPlain, . - harnessCallPlain

        .data
        .globl  harnessForwardCount
        .p2align 3
harnessForwardCount:
        .long   0
        .long   0
// The frame headers {code segment, caller frame base, return address} of
// the two callers.
        .globl  harnessFrame, harnessSegment
harnessFrame:
        .quad   harnessSegment, 0, 0
harnessPlainFrame:
        .quad   0, 0, 0
harnessSegment:
        .zero   40

        .section .rodata
        .globl  harnessVectorCanaries
        .p2align 4
harnessVectorCanaries:
        .quad 0x5a5a00005a5a0000, 0xa5a50000a5a50000
        .quad 0x5a5a00015a5a0001, 0xa5a50001a5a50001
        .quad 0x5a5a00025a5a0002, 0xa5a50002a5a50002
        .quad 0x5a5a00035a5a0003, 0xa5a50003a5a50003
        .quad 0x5a5a00045a5a0004, 0xa5a50004a5a50004
        .quad 0x5a5a00055a5a0005, 0xa5a50005a5a50005
        .quad 0x5a5a00065a5a0006, 0xa5a50006a5a50006
        .quad 0x5a5a00075a5a0007, 0xa5a50007a5a50007
        .quad 0x5a5a00085a5a0008, 0xa5a50008a5a50008
        .quad 0x5a5a00095a5a0009, 0xa5a50009a5a50009
        .quad 0x5a5a000a5a5a000a, 0xa5a5000aa5a5000a
        .quad 0x5a5a000b5a5a000b, 0xa5a5000ba5a5000b
        .quad 0x5a5a000c5a5a000c, 0xa5a5000ca5a5000c
        .quad 0x5a5a000d5a5a000d, 0xa5a5000da5a5000d
        .quad 0x5a5a000e5a5a000e, 0xa5a5000ea5a5000e
        .quad 0x5a5a000f5a5a000f, 0xa5a5000fa5a5000f

        .section .note.GNU-stack,"",@progbits
