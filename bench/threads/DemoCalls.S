// The demonstration's calls of the entries with the compiled-code register
// contract.
#include "runtime/jobject/declared/ThreadLayout.h"

        .text
// uint64_t demoTry(void (*entry)(), ExecEnv* record, uint64_t ref)
        .globl  demoTry
        .type   demoTry, @function
demoTry:
        pushq   %r15
        movq    %rsi, %r15
        movq    %rdx, %rcx
        call    *%rdi
        popq    %r15
        ret
        .size   demoTry, . - demoTry

        .section .note.GNU-stack,"",@progbits
