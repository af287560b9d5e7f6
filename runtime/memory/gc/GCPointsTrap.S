/* The GC-point trampoline. The fault handler sends a thread whose poll read
   an armed trap page here instead of letting the read run. It steps over the
   interrupted code's 128-byte red zone, keeps the flags, rax and rcx on the
   stack, calls the handler through its VMCALL thunk (which keeps every other
   register) with the stack aligned to 16, and continues at the answered
   address with every register, the flags and the stack as they were:
   `ret $128` pops the answer and the red-zone gap in one instruction, so no
   word the return depends on ever lies below the stack pointer. */

        .text
        .globl  GCPoints_TrapHandler
        .hidden GCPoints_TrapHandler
        .type   GCPoints_TrapHandler, @function
        .p2align 4
GCPoints_TrapHandler:
        leaq    -128(%rsp), %rsp
        pushq   %rax                    /* the resume address goes here */
        pushfq
        pushq   %rax
        pushq   %rcx
        movq    %rsp, %rcx
        andq    $-16, %rsp
        pushq   %rcx
        pushq   %rcx
        cld
        call    qvm_thunk_VR_GCPointHandler
        movq    (%rsp), %rsp
        movq    %rax, 24(%rsp)
        popq    %rcx
        popq    %rax
        popfq
        ret     $128
        .size   GCPoints_TrapHandler, . - GCPoints_TrapHandler

        .section .note.GNU-stack, "", @progbits
