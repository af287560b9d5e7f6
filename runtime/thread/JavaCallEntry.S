// Enters Java code from the kernel: r15 = the thread record, rbp = 0 (the
// end of the frame chain), arguments in rcx, rdx and r8.
        .text
// void qkrn_invokeJava(target rdi, record rsi, a0 rdx, a1 rcx, a2 r8)
        .globl  qkrn_invokeJava
        .hidden qkrn_invokeJava
        .type   qkrn_invokeJava, @function
        .p2align 4
qkrn_invokeJava:
        pushq   %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $8, %rsp
        movq    %rdi, %rax
        movq    %rsi, %r15
        movq    %rcx, %r9
        movq    %rdx, %rcx
        movq    %r9, %rdx
        xorl    %ebp, %ebp
        call    *%rax
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret
        .size   qkrn_invokeJava, . - qkrn_invokeJava

        .section .note.GNU-stack,"",@progbits
