/* Register capture and stack touch; see ContextPrimitives.h. */

/* Offsets in the thread record (they are checked against the declared */
/* layout by the thread tests): the register dump at 0x80 (16 words, RAX .. */
/* R15), the stack end at 0x48, the memory-manager data at 0x150. */

#define EE_STACK_END 0x48
#define EE_REG_DUMP 0x80
#define EE_MM_DATA 0x150

        .text

        .globl  VR_SaveContextToEE
        .hidden VR_SaveContextToEE
        .type   VR_SaveContextToEE, @function
        .p2align 4
VR_SaveContextToEE:
.Lsave:
        .cfi_startproc
        movq    %rax, EE_REG_DUMP + 0x00(%rcx)
        movq    %rcx, EE_REG_DUMP + 0x08(%rcx)
        movq    %rdx, EE_REG_DUMP + 0x10(%rcx)
        movq    %rbx, EE_REG_DUMP + 0x18(%rcx)
        leaq    8(%rsp), %rax  /* the caller's stack pointer */
        movq    %rax, EE_REG_DUMP + 0x20(%rcx)
        movq    %rax, EE_STACK_END(%rcx)
        movq    %rbp, EE_REG_DUMP + 0x28(%rcx)
        movq    %rsi, EE_REG_DUMP + 0x30(%rcx)
        movq    %rdi, EE_REG_DUMP + 0x38(%rcx)
        movq    %r8,  EE_REG_DUMP + 0x40(%rcx)
        movq    %r9,  EE_REG_DUMP + 0x48(%rcx)
        movq    %r10, EE_REG_DUMP + 0x50(%rcx)
        movq    %r11, EE_REG_DUMP + 0x58(%rcx)
        movq    %r12, EE_REG_DUMP + 0x60(%rcx)
        movq    %r13, EE_REG_DUMP + 0x68(%rcx)
        movq    %r14, EE_REG_DUMP + 0x70(%rcx)
        movq    %r15, EE_REG_DUMP + 0x78(%rcx)
        leaq    EE_MM_DATA(%rcx), %rax
        ret
        .cfi_endproc
        .size   VR_SaveContextToEE, . - VR_SaveContextToEE

        .globl  VR_SaveContextToEE_c
        .hidden VR_SaveContextToEE_c
        .type   VR_SaveContextToEE_c, @function
        .p2align 4
VR_SaveContextToEE_c:
        .cfi_startproc
        movq    %rdi, %rcx
        jmp     .Lsave
        .cfi_endproc
        .size   VR_SaveContextToEE_c, . - VR_SaveContextToEE_c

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
