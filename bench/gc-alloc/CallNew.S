# uint64_t bench_callNew(const void* entry, ExecEnv* ee, const void* td):
# calls an allocation entry as compiled code does (thread record in r15,
# the descriptor in rcx) and answers its rax.
    .text
    .globl bench_callNew
    .type bench_callNew, @function
bench_callNew:
    push %rbx
    push %rbp
    push %r12
    push %r13
    push %r14
    push %r15
    sub $8, %rsp
    mov %rsi, %r15
    mov %rdx, %rcx
    call *%rdi
    add $8, %rsp
    pop %r15
    pop %r14
    pop %r13
    pop %r12
    pop %rbp
    pop %rbx
    ret
    .size bench_callNew, . - bench_callNew
    .section .note.GNU-stack, "", @progbits
