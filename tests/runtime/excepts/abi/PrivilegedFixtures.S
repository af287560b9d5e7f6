// Compiled-convention methods for the privileged-invoker tests. abi_PC calls
// the invoker entry in abi_pcEntry with its own arguments (action, context,
// caller's class) and stores the result in abi_pcResult; its pad stores 1 in
// abi_pcCaught. abi_PRun is the action's run: by abi_runMode it copies the
// thread's head privileged record (0), also calls the kernel callback from
// there (2), or throws abi_runThrow (1); its pad forwards.
#include "runtime/jobject/ThreadLayout.h"
#include "tests/runtime/excepts/testing/CompiledFrame.inc"

        .data
        .p2align 4
        .globl  abi_segPC, abi_segPRun, abi_pcEntry, abi_pcResult, abi_pcCaught
        .globl  abi_runMode, abi_runThrow, abi_runSaw
abi_segPC:      .zero 40
abi_segPRun:    .zero 40
abi_pcEntry:    .quad 0
abi_pcResult:   .quad 0
abi_pcCaught:   .quad 0
abi_runMode:    .quad 0
abi_runThrow:   .quad 0
abi_runSaw:     .zero 32    // the head, then its three words


        .text
        .p2align 4
        .globl  abi_PC, abi_PC_ret, abi_PC_pad, abi_PC_end
abi_PC:
        PROLOGUE abi_segPC
        call    *abi_pcEntry(%rip)
abi_PC_ret:
        movq    %rax, abi_pcResult(%rip)
        EPILOGUE
abi_PC_pad:
        movq    $1, abi_pcCaught(%rip)
        EPILOGUE
        .p2align 4
abi_PC_end:

        .globl  abi_PRun, abi_PRun_kret, abi_PRun_pad, abi_PRun_end
abi_PRun:
        PROLOGUE abi_segPRun
        cmpq    $1, abi_runMode(%rip)
        je      2f
        movq    EXECENV_privilegedFrames(%r15), %rax
        movq    %rax, abi_runSaw(%rip)
        movq    0(%rax), %rdx
        movq    %rdx, abi_runSaw + 8(%rip)
        movq    8(%rax), %rdx
        movq    %rdx, abi_runSaw + 16(%rip)
        movq    16(%rax), %rdx
        movq    %rdx, abi_runSaw + 24(%rip)
        cmpq    $2, abi_runMode(%rip)
        jne     1f
        call    abi_callKernel
abi_PRun_kret:
1:      movl    $0x5EC, %eax
        EPILOGUE
2:      movq    abi_runThrow(%rip), %rcx
        call    VR_Throw
        EPILOGUE
abi_PRun_pad:
        FORWARD
        .p2align 4
abi_PRun_end:

        .section .note.GNU-stack,"",@progbits
