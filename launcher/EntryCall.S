// Calls a runtime entry through the compiled components' convention for
// UNMANAGED entries: integer arguments in rcx, rdx, r8, r9, the fifth on the
// stack, no shadow area. The caller's callee-saved registers are kept here,
// whatever the entry preserves.
//
//   void qrun_callEntry(void* entry, a, b, c, d, e)
//   (System V: rdi, rsi, rdx, rcx, r8, r9)
        .text
        .globl  qrun_callEntry
        .hidden qrun_callEntry
        .type   qrun_callEntry, @function
qrun_callEntry:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        pushq   %r9                 // e: the stack argument (keeps rsp 16-aligned)
        movq    %rdi, %rax          // entry
        movq    %r8, %r9            // d
        movq    %rcx, %r8           // c
        movq    %rsi, %rcx          // a
        callq   *%rax               // b is already in rdx
        leaq    -40(%rbp), %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        .cfi_def_cfa %rsp, 8
        ret
        .cfi_endproc
        .size   qrun_callEntry, .-qrun_callEntry
        .section .note.GNU-stack,"",@progbits
