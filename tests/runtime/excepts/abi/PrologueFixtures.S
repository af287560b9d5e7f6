// Prologue shapes, assembled by GNU as and never executed: each case runs
// from pro_<name> to its faulting instruction pro_<name>_fault.
        .text
.macro CASE name
        .p2align 4
        .globl  pro_\name, pro_\name\()_fault
pro_\name:
.endm
.macro FAULT name
pro_\name\()_fault:
.endm

        CASE firstPush
        FAULT firstPush
        pushq   %rbp

        // The largest shape: three pushes after the frame header, sub rsp,
        // the probe load through RBP.
        CASE largest
        pushq   %rbp
        leaq    pro_largest(%rip), %rbp
        pushq   %rbp
        movq    %rsp, %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        subq    $0x40, %rsp
        FAULT largest
        movl    -0xc40(%rbp), %eax

        // mov imm64 for the segment, mov rsp to rbp by 8B, a 32-bit sub, the
        // probe compare with a 32-bit displacement.
        CASE absolute
        pushq   %rbp
        movabsq $0x123456789a, %rbp
        pushq   %rbp
        movq    %rsp, %rbp
        .byte   0x48, 0x8b, 0xec        // mov rbp, rsp (8B form)
        subq    $0x1000, %rsp
        cmpq    %rsp, -0x2000(%rsp)
        pushq   %r14
        FAULT absolute
        cmpq    -0x3000(%rsp), %rsp

        // An unmanaged frame: push imm, a negative add, the faulting push.
        CASE unmanaged
        pushq   %rbp
        pushq   $0
        movq    %rsp, %rbp
        addq    $-0x20, %rsp
        movl    -8(%rbp), %ecx
        FAULT unmanaged
        pushq   %r15

        // Fatal shapes, each faulting after its bad instruction.
        CASE addPositive
        pushq   %rbp
        addq    $8, %rsp
        FAULT addPositive
        pushq   %rbx

        CASE subZero
        subq    $0, %rsp
        FAULT subZero
        pushq   %rbx

        CASE subOther
        subq    $8, %rbx
        FAULT subOther
        pushq   %rbx

        CASE movOther
        movq    %rsp, %rbx
        FAULT movOther
        pushq   %rbx

        CASE movImmOther
        movabsq $0x123456789a, %rax
        FAULT movImmOther
        pushq   %rbx

        CASE leaOther
        leaq    pro_leaOther(%rip), %rax
        FAULT leaOther
        pushq   %rbx

        CASE leaNotRip
        leaq    8(%rsp), %rbp
        FAULT leaNotRip
        pushq   %rbx

        CASE other
        nop
        FAULT other
        pushq   %rbx

        CASE tooMany
        .rept   65
        pushq   %rbx
        .endr
        FAULT tooMany
        pushq   %rbx

        CASE bounds
        subq    $0x1000, %rsp
        .globl  pro_bounds_inside
        .set    pro_bounds_inside, . - 2
        FAULT bounds
        pushq   %rbx

        // Instructions for the probe recognisers.
        CASE probes
        .globl  pro_loadNegative, pro_loadPositive, pro_loadOther, pro_compare8, pro_pushR9, pro_nop
pro_loadNegative:  movl -0x10(%rbp), %eax
pro_loadPositive:  movl 0x10(%rbp), %eax
pro_loadOther:     movl -0x10(%rbx), %eax
pro_compare8:      cmpq %rsp, -0x40(%rsp)
pro_pushR9:        pushq %r9
pro_nop:           nop

        .section .note.GNU-stack,"",@progbits
