/* Compiled methods for the fault tests, in the compiled-code convention
   (arguments in rcx, rdx; the thread record in r15), each with a frame
   header naming its code segment (which the test describes with one site
   over the whole method) and, where it can fault, a landing pad. The kernel
   calls them through JavaCall; each faulting instruction carries a label.

   The pads record what the fault left in the thread record, take the
   exception and return normally. Scratch words of the test's thread record,
   past the declared record:
     0x7a0 rax after a normal return       0x7a8 rdx after a normal return
     0x7b0 exceptionIP at the pad          0x7b8 exceptionSegment there
     0x7c0 exceptionObj there              0x7c8 the pad reached (1 null
                                                 read, 2 division, 3 stack
                                                 overflow)
     0x7d0 rbx, 0x7d8 r12, 0x7e8 rsp at the stack-overflow pad */

#include "runtime/jobject/declared/ThreadLayout.h"

#define H_RAX 0x7a0
#define H_RDX 0x7a8
#define H_IP 0x7b0
#define H_SEGMENT 0x7b8
#define H_OBJ 0x7c0
#define H_POINT 0x7c8
#define H_RBX 0x7d0
#define H_R12 0x7d8
#define H_SP 0x7e8

        .data
        .p2align 3
        .globl  samples_segNullRead, samples_segDivide, samples_segTrapRead, samples_segRecurse
samples_segNullRead:    .zero 40
samples_segDivide:      .zero 40
samples_segTrapRead:    .zero 40
samples_segRecurse:     .zero 40

.macro PROLOGUE segment
        pushq   %rbp
        leaq    \segment(%rip), %rbp
        pushq   %rbp
        movq    %rsp, %rbp
.endm
.macro EPILOGUE
        movq    %rbp, %rsp
        addq    $8, %rsp
        popq    %rbp
        ret
.endm
/* At a pad: records the fault, takes the exception. */
.macro CATCH point
        movq    EXECENV_exceptionIP(%r15), %rax
        movq    %rax, H_IP(%r15)
        movq    EXECENV_exceptionSegment(%r15), %rax
        movq    %rax, H_SEGMENT(%r15)
        movq    EXECENV_exceptionObj(%r15), %rax
        movq    %rax, H_OBJ(%r15)
        movq    $0, EXECENV_exceptionObj(%r15)
        movq    $\point, H_POINT(%r15)
.endm

        .text

/* nullRead(address): reads through the address. */
        .p2align 4
        .globl  nullRead, nullRead_fault, nullRead_pad, nullRead_end
nullRead:
        PROLOGUE samples_segNullRead
nullRead_fault:
        movq    (%rcx), %rax
        movq    %rax, H_RAX(%r15)
        EPILOGUE
nullRead_pad:
        CATCH   1
        EPILOGUE
        .p2align 4
nullRead_end:

/* idiv32(dividend, divisor), idiv64(dividend, divisor): quotient and
   remainder of a normal return in the scratch. */
        .p2align 4
        .globl  idiv32, idiv32_fault, idiv64, idiv64_fault, divide_pad, divide_end
idiv32:
        PROLOGUE samples_segDivide
        movl    %edx, %r8d
        movl    %ecx, %eax
        cltd
idiv32_fault:
        idivl   %r8d
        jmp     1f
idiv64:
        PROLOGUE samples_segDivide
        movq    %rdx, %r8
        movq    %rcx, %rax
        cqto
idiv64_fault:
        idivq   %r8
1:      movq    %rax, H_RAX(%r15)
        movq    %rdx, H_RDX(%r15)
        EPILOGUE
divide_pad:
        CATCH   2
        EPILOGUE
        .p2align 4
divide_end:

/* trapRead(address): a read through a trap address with every other
   register holding a pattern: rbx, rsi, rdi, r8 .. r14 = 0x1100 + their
   number. No site: a safepoint raises nothing. */
        .p2align 4
        .globl  trapRead, trapRead_fault, trapRead_end
trapRead:
        PROLOGUE samples_segTrapRead
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        movq    $0x1103, %rbx
        movq    $0x1106, %rsi
        movq    $0x1107, %rdi
        movq    $0x1108, %r8
        movq    $0x1109, %r9
        movq    $0x110a, %r10
        movq    $0x110b, %r11
        movq    $0x110c, %r12
        movq    $0x110d, %r13
        movq    $0x110e, %r14
trapRead_fault:
        movq    (%rcx), %rax
        movq    %rax, H_RAX(%r15)
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        EPILOGUE
        .p2align 4
trapRead_end:

/* recurse(depth): endless recursion with a per-page probing prologue:
     frame header; push rbx; push r12; probe rsp-4096; probe rsp-8192
   then rbx := depth, r12 := ~depth and a call one level deeper. The level
   whose call overflowed catches the StackOverflowError at its pad, records
   its registers and returns; every level above returns normally. */
        .p2align 4
        .globl  recurse, recurse_pushRbx, recurse_pushR12, recurse_probe1, recurse_probe2
        .globl  recurse_returnPoint, recurse_pad, recurse_end
recurse:
        PROLOGUE samples_segRecurse
recurse_pushRbx:
        pushq   %rbx
recurse_pushR12:
        pushq   %r12
recurse_probe1:
        cmpq    %rsp, -4096(%rsp)
recurse_probe2:
        cmpq    %rsp, -8192(%rsp)
        movq    %rcx, %rbx
        movq    %rcx, %r12
        notq    %r12
        incq    %rcx
        call    recurse
recurse_returnPoint:
        movq    -8(%rbp), %rbx
        movq    -16(%rbp), %r12
        EPILOGUE
recurse_pad:
        CATCH   3
        movq    %rbx, H_RBX(%r15)
        movq    %r12, H_R12(%r15)
        movq    %rsp, H_SP(%r15)
        movq    -8(%rbp), %rbx
        movq    -16(%rbp), %r12
        EPILOGUE
        .p2align 4
recurse_end:

/* The same read outside every registered segment. */
        .globl  trapReadOutside
        .globl  trapReadOutside_fault
        .p2align 4
trapReadOutside:
trapReadOutside_fault:
        movq    (%rcx), %rax
        movq    %rax, H_RAX(%r15)
        ret

/* void saveContextSample(ExecEnv* ee) (C convention): every register but rcx
   (the record) and rsp holds 0x2200 + its number when VR_SaveContextToEE
   is called; the stack pointer at the call's return goes to scratch 0x7f0,
   the answer to 0x7f8. */
        .globl  saveContextSample
        .type   saveContextSample, @function
        .p2align 4
saveContextSample:
        pushq   %rbx
        pushq   %rbp
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $8, %rsp
        movq    %rdi, %rcx
        movq    %rsp, 0x7f0(%rcx)
        movq    $0x2200, %rax
        movq    $0x2202, %rdx
        movq    $0x2203, %rbx
        movq    $0x2205, %rbp
        movq    $0x2206, %rsi
        movq    $0x2207, %rdi
        movq    $0x2208, %r8
        movq    $0x2209, %r9
        movq    $0x220a, %r10
        movq    $0x220b, %r11
        movq    $0x220c, %r12
        movq    $0x220d, %r13
        movq    $0x220e, %r14
        movq    $0x220f, %r15
        call    VR_SaveContextToEE
        movq    %rax, 0x7f8(%rcx)
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbp
        popq    %rbx
        ret
        .size   saveContextSample, . - saveContextSample

        .section .note.GNU-stack, "", @progbits
