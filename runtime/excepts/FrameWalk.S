// The caller's own position: its call site (the return address of this call
// minus 1) and its frame base register.
        .text
// void FrameWalk_queryCurrentFrameInfo(StackFrame::PrimaryFrameInfo* info rdi)
        .globl  FrameWalk_queryCurrentFrameInfo
        .hidden FrameWalk_queryCurrentFrameInfo
        .type   FrameWalk_queryCurrentFrameInfo, @function
        .p2align 4
FrameWalk_queryCurrentFrameInfo:
        movq    (%rsp), %rax
        decq    %rax
        movq    %rax, 0(%rdi)
        movq    %rbp, 8(%rdi)
        ret
        .size   FrameWalk_queryCurrentFrameInfo, . - FrameWalk_queryCurrentFrameInfo

        .section .note.GNU-stack,"",@progbits
