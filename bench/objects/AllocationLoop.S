// bench_allocationLoop(entry, thread record, type descriptor, count):
// calls the entry `count` times as compiled code does (thread record in
// r15, the descriptor in rcx), keeping the C convention's saved registers.
        .intel_syntax noprefix
        .text
        .globl  bench_allocationLoop
        .type   bench_allocationLoop, @function
bench_allocationLoop:
        push    rbp
        push    rbx
        push    r12
        push    r13
        push    r14
        push    r15
        sub     rsp, 8
        mov     r12, rdi
        mov     r15, rsi
        mov     r13, rdx
        mov     r14, rcx
        test    r14, r14
        jz      2f
1:      mov     rcx, r13
        call    r12
        dec     r14
        jnz     1b
2:      add     rsp, 8
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     rbx
        pop     rbp
        ret
        .size   bench_allocationLoop, . - bench_allocationLoop
        .section .note.GNU-stack, "", @progbits
