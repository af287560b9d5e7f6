// SystemJavaThread.run() as compiled code enters it: the thread record in
// r15, the thread object in rcx. Calls SystemJavaThread::run(record, thread)
// in the C convention, which keeps r15 and the other callee-saved registers.
        .text
        .globl  SystemJavaThread_run
        .hidden SystemJavaThread_run
        .type   SystemJavaThread_run, @function
        .p2align 4
SystemJavaThread_run:
        pushq   %rbp
        movq    %r15, %rdi
        movq    %rcx, %rsi
        call    qkrn_systemJavaThreadRun
        popq    %rbp
        ret
        .size   SystemJavaThread_run, . - SystemJavaThread_run

        .section .note.GNU-stack,"",@progbits
