/* The resume point of a safepoint trap; see GCPointsTrapHandler.h. */

        .data
        .p2align 3
        .globl  GCPointsTrapHandler_target
        .hidden GCPointsTrapHandler_target
GCPointsTrapHandler_target:
        .quad   .Ltrap_unavailable
        .globl  GCPointsTrapHandler_default
        .hidden GCPointsTrapHandler_default
GCPointsTrapHandler_default:
        .quad   .Ltrap_unavailable

        .section .rodata.str1.1, "aMS", @progbits, 1
.Ltrap_name:
        .asciz  "GCPoints_TrapHandler"

        .text
        .globl  GCPoints_TrapHandler
        .hidden GCPoints_TrapHandler
        .type   GCPoints_TrapHandler, @function
        .p2align 4
GCPoints_TrapHandler:
        jmp     *GCPointsTrapHandler_target(%rip)
        .size   GCPoints_TrapHandler, . - GCPoints_TrapHandler

        .p2align 4
.Ltrap_unavailable:
        leaq    .Ltrap_name(%rip), %rdi
        andq    $-16, %rsp
        call    HardwareFaultResume_unavailable
        ud2

        .section .note.GNU-stack, "", @progbits
