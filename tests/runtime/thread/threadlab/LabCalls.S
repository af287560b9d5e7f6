// threadlab's calls of the monitor entries with the compiled-code register
// contract: reference in rcx, thread record in r15.
        .text
// void labCall(void (*entry)(), ExecEnv* record, uint64_t ref)
        .globl  labCall
        .type   labCall, @function
        .p2align 4
labCall:
        pushq   %r15
        movq    %rsi, %r15
        movq    %rdx, %rcx
        call    *%rdi
        popq    %r15
        ret
        .size   labCall, . - labCall

// The body of a lab thread as a Java method: entered with r15 = record and
// rbp = 0; calls labThreadBody(record, thread) in the C convention.
        .globl  labRun
        .type   labRun, @function
        .p2align 4
labRun:
        pushq   %rbp
        movq    %r15, %rdi
        movq    %rcx, %rsi
        call    labThreadBody
        popq    %rbp
        ret
        .size   labRun, . - labRun

        .section .note.GNU-stack,"",@progbits
