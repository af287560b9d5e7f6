// Temporary seam: ExceptionHandling_throw0, where a forwarding thunk jumps
// with the exception pending and the caller's return address on top of the
// stack, until exception dispatch provides it. This stand-in is weak, so the
// real dispatcher (or a test's) replaces it without further change; called,
// it ends the process with a fatal error.
        .intel_syntax noprefix
        .text
        .p2align 4
        .weak   ExceptionHandling_throw0
        .hidden ExceptionHandling_throw0
        .type   ExceptionHandling_throw0, @function
ExceptionHandling_throw0:
        and     rsp, -16
        lea     rdi, [rip + .Lno_dispatch]
        call    VR_FatalError
        ud2
        .size   ExceptionHandling_throw0, . - ExceptionHandling_throw0

        .section .rodata.str1.1,"aMS",@progbits,1
.Lno_dispatch:
        .asciz  "ExceptionHandling.throw0: no exception dispatch"

        .section .note.GNU-stack,"",@progbits
