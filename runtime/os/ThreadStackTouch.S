/* The touch of a stack page below the stack pointer; see ThreadStackTouch.h. */

        .text

        .globl  ThreadStack_touch
        .hidden ThreadStack_touch
        .type   ThreadStack_touch, @function
        .p2align 4
ThreadStack_touch:
.Ltouch:
        .cfi_startproc
        movq    %rsp, %rax
        movq    %rcx, %rsp
        movq    $0, (%rsp)
        movq    %rax, %rsp
        ret
        .cfi_endproc
        .size   ThreadStack_touch, . - ThreadStack_touch

        .globl  ThreadStack_touch_c
        .hidden ThreadStack_touch_c
        .type   ThreadStack_touch_c, @function
        .p2align 4
ThreadStack_touch_c:
        .cfi_startproc
        movq    %rdi, %rcx
        jmp     .Ltouch
        .cfi_endproc
        .size   ThreadStack_touch_c, . - ThreadStack_touch_c

        .section .note.GNU-stack, "", @progbits
