// Compiled-convention methods for the forwarding tests. abi_T0 loads canaries
// into the registers compiled callees keep and calls abi_T1, which calls
// abi_T2, which loads canaries into the registers VR_Throw keeps, changes the
// x87 control word and throws its argument (rcx). T0's landing pad dumps every
// register; T1's and T2's pads forward.
#include "runtime/jobject/declared/ThreadLayout.h"
#include "tests/runtime/excepts/testing/CompiledFrame.inc"

        .data
        .p2align 4
        .globl  abi_segT0, abi_segT1, abi_segT2, abi_segU, abi_canaries, abi_dump
abi_segT0:      .zero 40
abi_segT1:      .zero 40
abi_segT2:      .zero 40
abi_segU:       .zero 40
        .p2align 4
abi_canaries:   .zero 16 * 8 + 16 * 16      // 16 GPRs (register order), 16 xmm
abi_dump:       .zero 16 * 8 + 16 * 16 + 16 // the same, then the x87 control word
abi_x87_changed: .short 0x037F

#define GPR(n) abi_canaries + 8 * n(%rip)
#define XMM(n) abi_canaries + 128 + 16 * n(%rip)


        .text
        .p2align 4
        .globl  abi_T0, abi_T0_ret, abi_T0_pad, abi_T0_end
abi_T0:
        PROLOGUE abi_segT0
        movq    GPR(3), %rbx
        movq    GPR(6), %rsi
        movq    GPR(7), %rdi
        movq    GPR(12), %r12
        movq    GPR(13), %r13
        movq    GPR(14), %r14
        .irp    n, 6, 7, 10, 11, 12, 13, 14, 15
        movdqu  XMM(\n), %xmm\n
        .endr
        call    abi_T1
abi_T0_ret:
        xorl    %eax, %eax
        EPILOGUE
abi_T0_pad:
        DUMP_REGISTERS abi_dump
        fnstcw  abi_dump + 128 + 256(%rip)
        movl    $1, %eax
        EPILOGUE
        .p2align 4
abi_T0_end:

        .globl  abi_T1, abi_T1_ret, abi_T1_pad, abi_T1_end
abi_T1:
        PROLOGUE abi_segT1
        call    abi_T2
abi_T1_ret:
        EPILOGUE
abi_T1_pad:
        FORWARD
        .p2align 4
abi_T1_end:

        .globl  abi_T2, abi_T2_ret, abi_T2_pad, abi_T2_end
abi_T2:
        PROLOGUE abi_segT2
        fldcw   abi_x87_changed(%rip)
        movq    GPR(0), %rax
        movq    GPR(2), %rdx
        movq    GPR(8), %r8
        movq    GPR(9), %r9
        movq    GPR(10), %r10
        movq    GPR(11), %r11
        .irp    n, 0, 1, 2, 3, 4, 5, 8, 9
        movdqu  XMM(\n), %xmm\n
        .endr
        call    VR_Throw
abi_T2_ret:
        EPILOGUE
abi_T2_pad:
        FORWARD
        .p2align 4
abi_T2_end:

// A method whose site table is empty: forwarding into it finds no site.
        .globl  abi_U, abi_U_ret, abi_U_end
abi_U:
        PROLOGUE abi_segU
        call    VR_Throw
abi_U_ret:
        EPILOGUE
        .p2align 4
abi_U_end:

        .section .note.GNU-stack,"",@progbits

// A baseline-compiled method: abi_B throws its argument; its one landing pad
// loads the canaries of abi_catchCanaries into xmm6, xmm7, xmm10-xmm15, rsi
// and rdi and asks VR_BaselineCatch with the table at abi_baselineTable; its
// handler takes the exception from its operand stack into abi_caught and
// returns 2. Both the handler and the pad after the search store those
// registers (the low halves of the xmm ones) in abi_catchKept. abi_C0 calls it and stores the result in
// abi_result; its own pad stores 3 and the exception in abi_caught.
        .data
        .p2align 3
        .globl  abi_segB, abi_segC0, abi_baselineTable, abi_caught, abi_result
        .globl  abi_catchCanaries, abi_catchKept, abi_dirtyWords
abi_segB:       .zero 40
abi_segC0:      .zero 40
abi_baselineTable: .quad 0
abi_caught:     .quad 0
abi_result:     .quad 0
abi_catchCanaries: .zero 10 * 8
abi_catchKept:  .zero 10 * 8
abi_dirtyWords: .quad 0

// abi_B writes a pattern over the 16 KiB below its stack pointer before it
// throws, as deeper calls would have left data there; its handler counts the
// words of the 16 KiB below its stack pointer (the exception's slot left
// out) that are not zero, into abi_dirtyWords.
#define ABI_DIRTY_BYTES 16384
.macro DIRTY_STACK_BELOW
        movq    %rcx, %r9
        movq    %rdi, %r10
        leaq    -ABI_DIRTY_BYTES(%rsp), %rdi
        movl    $(ABI_DIRTY_BYTES / 8), %ecx
        movabsq $0x5a5a5a5a5a5a5a5a, %rax
        cld
        rep stosq
        movq    %r9, %rcx
        movq    %r10, %rdi
.endm
.macro COUNT_DIRTY_WORDS_BELOW
        leaq    8 - ABI_DIRTY_BYTES(%rsp), %rcx
        xorl    %eax, %eax
5:      cmpq    $0, (%rcx)
        setne   %dl
        movzbl  %dl, %edx
        addq    %rdx, %rax
        addq    $8, %rcx
        cmpq    %rsp, %rcx
        jb      5b
        movq    %rax, abi_dirtyWords(%rip)
.endm

.macro CATCH_XMMS op
        .irp    pair, "0,6", "1,7", "2,10", "3,11", "4,12", "5,13", "6,14", "7,15"
        CATCH_XMM \op, \pair
        .endr
        .ifc    \op, load
        movq    abi_catchCanaries + 64(%rip), %rsi
        movq    abi_catchCanaries + 72(%rip), %rdi
        .else
        movq    %rsi, abi_catchKept + 64(%rip)
        movq    %rdi, abi_catchKept + 72(%rip)
        .endif
.endm
.macro CATCH_XMM op, k, n
        .ifc    \op, load
        movq    abi_catchCanaries + 8 * \k(%rip), %xmm\n
        .else
        movq    %xmm\n, abi_catchKept + 8 * \k(%rip)
        .endif
.endm

        .text
        .p2align 4
        .globl  abi_B, abi_B_throw_ret, abi_B_pad, abi_B_handler, abi_B_end
abi_B:
        PROLOGUE abi_segB
        DIRTY_STACK_BELOW
        call    VR_Throw
abi_B_throw_ret:
        xorl    %eax, %eax
        EPILOGUE
abi_B_pad:
        CATCH_XMMS load
        movq    abi_baselineTable(%rip), %rcx
        leaq    -8(%rbp), %rdx
        call    VR_BaselineCatch
        CATCH_XMMS store
        EPILOGUE
abi_B_handler:
        CATCH_XMMS store
        COUNT_DIRTY_WORDS_BELOW
        popq    %rax
        movq    %rax, abi_caught(%rip)
        movl    $2, %eax
        EPILOGUE
        .p2align 4
abi_B_end:

        .globl  abi_C0, abi_C0_ret, abi_C0_pad, abi_C0_end
abi_C0:
        PROLOGUE abi_segC0
        call    abi_B
abi_C0_ret:
        movq    %rax, abi_result(%rip)
        EPILOGUE
abi_C0_pad:
        movq    EXECENV_exceptionObj(%r15), %rax
        movq    %rax, abi_caught(%rip)
        movq    $0, EXECENV_exceptionObj(%r15)
        movq    $3, abi_result(%rip)
        EPILOGUE
        .p2align 4
abi_C0_end:

// A compiled method that allocates an int[] of its argument's length (rcx)
// through the array dispatcher, as `newarray` does, and stores the array in
// abi_allocated; its landing pad stores the exception in abi_caught and 3 in
// abi_result.
        .data
        .p2align 3
        .globl  abi_segA, abi_intTD, abi_allocated
abi_segA:       .zero 40
abi_intTD:      .quad 0
abi_allocated:  .quad 0

        .text
        .p2align 4
        .globl  abi_A, abi_A_ret, abi_A_pad, abi_A_end
abi_A:
        PROLOGUE abi_segA
        movl    %ecx, %r8d
        movq    abi_intTD(%rip), %rdx
        movl    $2, %ecx
        call    VR_NEW_PRIMARRAY
abi_A_ret:
        movq    %rax, abi_allocated(%rip)
        EPILOGUE
abi_A_pad:
        movq    EXECENV_exceptionObj(%r15), %rax
        movq    %rax, abi_caught(%rip)
        movq    $0, EXECENV_exceptionObj(%r15)
        movq    $3, abi_result(%rip)
        EPILOGUE
        .p2align 4
abi_A_end:

        .section .note.GNU-stack,"",@progbits
