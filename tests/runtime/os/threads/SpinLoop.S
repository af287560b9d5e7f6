/* A lock-free loop for the suspension stress: counts in a word that only
   this thread writes until the stop byte becomes non-zero.
   void spinLoop(uint64_t* counter, const volatile uint8_t* stop)  (C convention) */

        .text
        .globl  spinLoop
        .globl  spinLoop_loopStart
        .globl  spinLoop_loopEnd
        .type   spinLoop, @function
        .p2align 4
spinLoop:
spinLoop_loopStart:
        incq    (%rdi)
        cmpb    $0, (%rsi)
        je      spinLoop_loopStart
spinLoop_loopEnd:
        ret
        .size   spinLoop, . - spinLoop

        .section .note.GNU-stack, "", @progbits
