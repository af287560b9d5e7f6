// Java methods as test routines: each is entered as compiled code enters a
// method (r15 = thread record, rbp = 0, arguments in rcx, rdx, r8), records
// r15 and rbp, and calls a C++ function (record, a0, a1, a2) that the test
// installs in its slot.
        .text
.macro SHIM name, slot
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        movq    %rbp, shimLastRbp(%rip)
        movq    %r15, shimLastR15(%rip)
        pushq   %rbp
        movq    %r15, %rdi
        movq    %rcx, %rsi
        movq    %r8, %rcx
        movq    \slot(%rip), %rax
        testq   %rax, %rax
        jz      1f
        call    *%rax
1:      popq    %rbp
        ret
        .size   \name, . - \name
.endm

        SHIM    shimRun, shimRunTarget
        SHIM    shimExit, shimExitTarget
        SHIM    shimDispatch, shimDispatchTarget
        SHIM    shimThreadInit, shimThreadInitTarget
        SHIM    shimGroupInit, shimGroupInitTarget
        SHIM    shimChildGroupInit, shimChildGroupInitTarget
        SHIM    shimShutdown, shimShutdownTarget

        .data
        .p2align 3
        .globl  shimLastRbp, shimLastR15
shimLastRbp:    .quad 0
shimLastR15:    .quad 0
        .globl  shimRunTarget, shimExitTarget, shimDispatchTarget
        .globl  shimThreadInitTarget, shimGroupInitTarget, shimChildGroupInitTarget
shimRunTarget:  .quad 0
shimExitTarget: .quad 0
shimDispatchTarget: .quad 0
shimThreadInitTarget: .quad 0
shimGroupInitTarget: .quad 0
shimChildGroupInitTarget: .quad 0
        .globl  shimShutdownTarget
shimShutdownTarget: .quad 0

        .section .note.GNU-stack,"",@progbits
