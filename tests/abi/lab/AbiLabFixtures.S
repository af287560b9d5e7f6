/* The ABI lab's compiled-convention methods (r15 = the thread record; every
   frame header names its code segment; R13 probing prologues).

   lab_M0(n rcx, t rdx): iterations 0..n-1; each calls lab_M1(i, t) and hands
   the value to lab_add(ee, value) (C); a GC point polls on the back edge.
   lab_M1 -> lab_M2 -> lab_M3: M3 acts by i mod 7 (null read, division by
   i mod 5, MIN / -1 in 32 and 64 bits, the baseline method lab_B, the
   native round trip lab_N, two plain values); the pads of M3 (depth 0) and
   M2 (depth 1) ask lab_catch(ee, i, depth) (C), which takes the exception
   or leaves it pending, and forward what is left. */
#include "runtime/jobject/declared/ThreadLayout.h"
#include "tests/runtime/excepts/testing/CompiledFrame.inc"

        .data
        .p2align 4
        .globl  lab_seg0, lab_seg1, lab_seg2, lab_seg3, lab_segB, lab_segN, lab_segJ
lab_seg0:       .zero 40
lab_seg1:       .zero 40
lab_seg2:       .zero 40
lab_seg3:       .zero 40
lab_segB:       .zero 40
lab_segN:       .zero 40
lab_segJ:       .zero 40
        .globl  lab_null, lab_minusOne, lab_level8, lab_baselineTable, lab_thrownByJ
lab_null:       .quad 0
lab_minusOne:   .quad -1
lab_level8:     .quad 0
lab_baselineTable: .quad 0
lab_thrownByJ:  .quad 0

/* The frame: rbp-8 and below hold `slots` bytes. */

        .text
        .p2align 4
        .globl  lab_M0, lab_M0_pad, lab_M0_end
lab_M0:
        PROLOGUE lab_seg0, 24
        movq    %rbx, -8(%rbp)
        movq    %r12, -16(%rbp)
        movq    %r13, -24(%rbp)
        movq    %rcx, %r12
        movq    %rdx, %r13
        xorl    %ebx, %ebx
1:      cmpq    %r12, %rbx
        jge     2f
        movq    %rbx, %rcx
        movq    %r13, %rdx
        call    lab_M1
        movq    %r15, %rdi
        movq    %rax, %rsi
        call    lab_add
        movq    EXECENV_gcPointTrapAddress(%r15), %r11
        testl   %eax, (%r11)
        incq    %rbx
        jmp     1b
2:      movq    -8(%rbp), %rbx
        movq    -16(%rbp), %r12
        movq    -24(%rbp), %r13
        EPILOGUE
lab_M0_pad:
        movq    -8(%rbp), %rbx
        movq    -16(%rbp), %r12
        movq    -24(%rbp), %r13
        FORWARD
        .p2align 4
lab_M0_end:

        .globl  lab_M1, lab_M1_pad, lab_M1_end
lab_M1:
        PROLOGUE lab_seg1
        call    lab_M2
        EPILOGUE
lab_M1_pad:
        FORWARD
        .p2align 4
lab_M1_end:

/* A pad that asks lab_catch(ee, i from rbp-8, depth): returns with the
   value when the exception was taken, else forwards it. */
.macro CATCHING_PAD depth, slots
        leaq    -\slots(%rbp), %rsp
        movq    %r15, %rdi
        movq    -8(%rbp), %rsi
        movl    $\depth, %edx
        call    lab_catch
        cmpq    $0, EXECENV_exceptionObj(%r15)
        jne     9f
        EPILOGUE
9:      FORWARD
.endm

        .globl  lab_M2, lab_M2_pad, lab_M2_end
lab_M2:
        PROLOGUE lab_seg2
        movq    %rcx, -8(%rbp)
        call    lab_M3
        EPILOGUE
lab_M2_pad:
        CATCHING_PAD 1, 8
        .p2align 4
lab_M2_end:

        .globl  lab_M3, lab_M3_pad, lab_M3_end
lab_M3:
        PROLOGUE lab_seg3, 24
        movq    %rcx, -8(%rbp)
        movq    %rdx, -16(%rbp)
        movl    %ecx, %eax
        xorl    %edx, %edx
        movl    $7, %r8d
        divl    %r8d
        cmpl    $0, %edx
        je      .Lnull
        cmpl    $1, %edx
        je      .Ldivision
        cmpl    $2, %edx
        je      .Lminimum
        cmpl    $3, %edx
        je      .Lbaseline
        cmpl    $4, %edx
        je      .Lnative
        cmpl    $5, %edx
        je      .Lplain5
        movq    -8(%rbp), %rax
        xorq    -16(%rbp), %rax
        jmp     .Lplain
.Lplain5:
        movq    -8(%rbp), %rax
        leaq    (%rax,%rax,2), %rax
        addq    -16(%rbp), %rax
.Lplain:
        movq    %rax, -24(%rbp)
        movq    %r15, %rdi
        call    lab_plain
        movq    -24(%rbp), %rax
        EPILOGUE
.Lnull:
        movq    lab_null(%rip), %rax
        movl    (%rax), %eax
        EPILOGUE
.Ldivision:
        movl    -8(%rbp), %eax
        xorl    %edx, %edx
        movl    $5, %r8d
        divl    %r8d
        movl    %edx, %r8d
        movl    -8(%rbp), %eax
        cltd
        idivl   %r8d
        movslq  %eax, %rax
        EPILOGUE
.Lminimum:
        movl    $0x80000000, %eax
        cltd
        idivl   lab_minusOne(%rip)
        movslq  %eax, %rcx
        movslq  %edx, %rsi
        movabsq $0x8000000000000000, %rax
        cqto
        idivq   lab_minusOne(%rip)
        addq    %rcx, %rax
        addq    %rsi, %rax
        addq    %rdx, %rax
        EPILOGUE
.Lbaseline:
        movq    lab_level8(%rip), %rcx
        call    lab_B
        EPILOGUE
.Lnative:
        call    lab_N
        EPILOGUE
lab_M3_pad:
        CATCHING_PAD 0, 24
        .p2align 4
lab_M3_end:

/* A baseline-compiled method: throws the exception in rcx; its pad asks
   VR_BaselineCatch with the table at lab_baselineTable, whose handler hands
   the exception to lab_level8Caught(ee, exception) (C) and returns its
   answer. */
        .globl  lab_B, lab_B_pad, lab_B_handler, lab_B_end
lab_B:
        PROLOGUE lab_segB
        call    VR_Throw
        xorl    %eax, %eax
        EPILOGUE
lab_B_pad:
        movq    lab_baselineTable(%rip), %rcx
        leaq    -8(%rbp), %rdx
        call    VR_BaselineCatch
        EPILOGUE
lab_B_handler:
        popq    %rsi
        leaq    -8(%rbp), %rsp
        movq    %r15, %rdi
        call    lab_level8Caught
        EPILOGUE
        .p2align 4
lab_B_end:

/* The native round trip: calls lab_native(ee) (C) and forwards the
   exception it leaves pending. */
        .globl  lab_N, lab_N_pad, lab_N_end
lab_N:
        PROLOGUE lab_segN
        movq    %r15, %rdi
        call    lab_native
        cmpq    $0, EXECENV_exceptionObj(%r15)
        jne     1f
        EPILOGUE
1:      FORWARD
lab_N_pad:
        FORWARD
        .p2align 4
lab_N_end:

/* The Java method the native calls back: throws lab_thrownByJ. */
        .globl  lab_J, lab_J_pad, lab_J_end
lab_J:
        PROLOGUE lab_segJ
        movq    lab_thrownByJ(%rip), %rcx
        call    VR_Throw
        EPILOGUE
lab_J_pad:
        FORWARD
        .p2align 4
lab_J_end:

        .section .note.GNU-stack,"",@progbits
