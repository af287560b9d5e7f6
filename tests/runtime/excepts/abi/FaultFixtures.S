// Compiled methods that fault: abi_N reads through its argument inside a
// try region (every register holding a canary); abi_RS calls abi_R, which
// recurses with the largest prologue shape until a probe meets the guard
// page. The pads dump the registers (abi_dump) and store 1 in abi_result.
#include "runtime/jobject/declared/ThreadLayout.h"
#include "tests/runtime/excepts/testing/CompiledFrame.inc"

        .data
        .p2align 3
        .globl  abi_segN, abi_segRS, abi_segR, abi_segE, abi_segC, abi_segD, abi_segEA, abi_segEB, abi_depth
        .globl  abi_quotient, abi_remainder
abi_segN:       .zero 40
abi_segRS:      .zero 40
abi_segR:       .zero 40
abi_segE:       .zero 40
abi_segC:       .zero 40
abi_segD:       .zero 40
abi_segEA:      .zero 40
abi_segEB:      .zero 40
        .globl  abi_segT, abi_traceHook
abi_segT:       .zero 40
abi_traceHook:  .quad 0
        .globl  abi_args
abi_args:       .quad 0, 0, 0
abi_quotient:   .quad 0
abi_remainder:  .quad 0
abi_depth:      .quad 0

#define GPR(n) abi_canaries + 8 * n(%rip)
#define XMM(n) abi_canaries + 128 + 16 * n(%rip)

// The return point of a call (result 2) and the landing pad (result 1) of a
// caller, then its end.
.macro RESULT_EXITS name
\name\()_ret:
        movq    $2, abi_result(%rip)
        EPILOGUE
\name\()_pad:
        movq    $1, abi_result(%rip)
        EPILOGUE
        .p2align 4
\name\()_end:
.endm

.macro DUMP
        DUMP_REGISTERS abi_dump
        movq    $1, abi_result(%rip)
.endm

        .text
        .p2align 4
        .globl  abi_N, abi_N_fault, abi_N_pad, abi_N_end
abi_N:
        PROLOGUE abi_segN
        movq    GPR(0), %rax
        movq    GPR(2), %rdx
        movq    GPR(3), %rbx
        movq    GPR(6), %rsi
        movq    GPR(7), %rdi
        movq    GPR(8), %r8
        movq    GPR(9), %r9
        movq    GPR(10), %r10
        movq    GPR(11), %r11
        movq    GPR(12), %r12
        movq    GPR(13), %r13
        movq    GPR(14), %r14
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  XMM(\n), %xmm\n
        .endr
abi_N_fault:
        movl    8(%rcx), %eax
        movq    $2, abi_result(%rip)
        EPILOGUE
abi_N_pad:
        DUMP
        EPILOGUE
        .p2align 4
abi_N_end:

        .globl  abi_RS, abi_RS_ret, abi_RS_pad, abi_RS_end
abi_RS:
        PROLOGUE abi_segRS
        movq    GPR(3), %rbx
        movq    GPR(6), %rsi
        movq    GPR(7), %rdi
        movq    GPR(12), %r12
        movq    GPR(13), %r13
        movq    GPR(14), %r14
        movq    $0, abi_depth(%rip)
        call    abi_R
abi_RS_ret:
        movq    $2, abi_result(%rip)
        EPILOGUE
abi_RS_pad:
        DUMP
        EPILOGUE
        .p2align 4
abi_RS_end:

// The largest prologue: frame header, three pushes, sub, the probe load.
        .globl  abi_R, abi_R_ret, abi_R_pad, abi_R_end
abi_R:
        pushq   %rbp
        leaq    abi_segR(%rip), %rbp
        pushq   %rbp
        movq    %rsp, %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        subq    $0x40, %rsp
        movl    -0xc40(%rbp), %eax
        incq    abi_depth(%rip)
        movq    $7, %rbx
        movq    $8, %r12
        movq    $9, %r13
        call    abi_R
abi_R_ret:
        movq    -8(%rbp), %rbx
        movq    -16(%rbp), %r12
        movq    -24(%rbp), %r13
        EPILOGUE
abi_R_pad:
        movq    -8(%rbp), %rbx
        movq    -16(%rbp), %r12
        movq    -24(%rbp), %r13
        FORWARD
        .p2align 4
abi_R_end:

// Calls the entry in rcx inside a try region, every other register holding
// a canary.
        .globl  abi_E, abi_E_ret, abi_E_pad, abi_E_end
abi_E:
        PROLOGUE abi_segE
        movq    GPR(0), %rax
        movq    GPR(2), %rdx
        movq    GPR(3), %rbx
        movq    GPR(6), %rsi
        movq    GPR(7), %rdi
        movq    GPR(8), %r8
        movq    GPR(9), %r9
        movq    GPR(10), %r10
        movq    GPR(11), %r11
        movq    GPR(12), %r12
        movq    GPR(13), %r13
        movq    GPR(14), %r14
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  XMM(\n), %xmm\n
        .endr
        call    *%rcx
abi_E_ret:
        movq    $2, abi_result(%rip)
        EPILOGUE
abi_E_pad:
        DUMP
        EPILOGUE
        .p2align 4
abi_E_end:

// Calls the entry in rcx with the argument in rdx (passed in rcx) inside a
// try region, every other register but r11 holding a canary.
        .globl  abi_EA, abi_EA_ret, abi_EA_pad, abi_EA_end
abi_EA:
        PROLOGUE abi_segEA
        movq    %rcx, %r11
        movq    %rdx, %rcx
        movq    GPR(0), %rax
        movq    GPR(2), %rdx
        movq    GPR(3), %rbx
        movq    GPR(6), %rsi
        movq    GPR(7), %rdi
        movq    GPR(8), %r8
        movq    GPR(9), %r9
        movq    GPR(10), %r10
        movq    GPR(12), %r12
        movq    GPR(13), %r13
        movq    GPR(14), %r14
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  XMM(\n), %xmm\n
        .endr
        call    *%r11
abi_EA_ret:
        movq    $2, abi_result(%rip)
        EPILOGUE
abi_EA_pad:
        DUMP
        EPILOGUE
        .p2align 4
abi_EA_end:

// Calls the entry in rcx with rcx, rdx and r8 from abi_args inside a try
// region, every other register but r11 holding a canary; the pad and the
// return point both dump the registers.
        .globl  abi_EB, abi_EB_ret, abi_EB_pad, abi_EB_end
abi_EB:
        PROLOGUE abi_segEB
        movq    %rcx, %r11
        movq    abi_args(%rip), %rcx
        movq    abi_args + 8(%rip), %rdx
        movq    abi_args + 16(%rip), %r8
        movq    GPR(0), %rax
        movq    GPR(3), %rbx
        movq    GPR(6), %rsi
        movq    GPR(7), %rdi
        movq    GPR(9), %r9
        movq    GPR(10), %r10
        movq    GPR(12), %r12
        movq    GPR(13), %r13
        movq    GPR(14), %r14
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  XMM(\n), %xmm\n
        .endr
        call    *%r11
abi_EB_ret:
        DUMP
        movq    $2, abi_result(%rip)
        EPILOGUE
abi_EB_pad:
        DUMP
        EPILOGUE
        .p2align 4
abi_EB_end:

// A constructor taking an int (compiled convention: `this` in rcx, the int
// in rdx): stores it in the object's second field word.
        .globl  abi_initInt
abi_initInt:
        movq    %rdx, 15(%rcx)
        ret

// Divides rcx by rdx inside a try region, in 32 bits (abi_D32) and 64 bits
// (abi_D64); the normal path stores quotient and remainder.
        .globl  abi_D, abi_D32_fault, abi_D64, abi_D64_fault, abi_D_pad, abi_D_end
abi_D:
        PROLOGUE abi_segD
        movl    %ecx, %eax
        movl    %edx, %r8d
        cltd
abi_D32_fault:
        idivl   %r8d
        movslq  %eax, %rax
        movslq  %edx, %rdx
        jmp     1f
abi_D64:
        PROLOGUE abi_segD
        movq    %rcx, %rax
        movq    %rdx, %r8
        cqto
abi_D64_fault:
        idivq   %r8
1:      movq    %rax, abi_quotient(%rip)
        movq    %rdx, abi_remainder(%rip)
        movq    $2, abi_result(%rip)
        EPILOGUE
abi_D_pad:
        movq    $1, abi_result(%rip)
        EPILOGUE
        .p2align 4
abi_D_end:

// Calls the entry in rcx with rdx and r8 as its rcx and rdx inside a try
// region.
        .globl  abi_T, abi_T_ret, abi_T_pad, abi_T_end
abi_T:
        PROLOGUE abi_segT
        movq    %rcx, %r11
        movq    %rdx, %rcx
        movq    %r8, %rdx
        call    *%r11
        RESULT_EXITS abi_T

// Constructors that a trace test binds to exception classes: each leaves
// compiled code through a transition that notes its return-address slot and
// frame base (as the call of a throwable's fill-in native does), calls
// abi_traceHook (System V: thread record, this) and goes on in the stand-in's
// own constructor (ExceptionStandIns.S).
.macro TRACE_INIT name, kernel
        .globl  \name
        .p2align 4
\name:
        movq    %rsp, EXECENV_rtCallList + RTCALL_frameAddr(%r15)
        movq    %rbp, EXECENV_rtCallList + RTCALL_frameBase(%r15)
        pushq   %rcx
        pushq   %rdx
        pushq   %rsi
        pushq   %rdi
        subq    $8, %rsp
        movq    %r15, %rdi
        movq    %rcx, %rsi
        call    *abi_traceHook(%rip)
        movq    $0, EXECENV_rtCallList + RTCALL_frameAddr(%r15)
        addq    $8, %rsp
        popq    %rdi
        popq    %rsi
        popq    %rdx
        popq    %rcx
        jmp     \kernel
.endm
        TRACE_INIT abi_traceInitNoArgs, ExceptionStandIns_initNoArgs
        TRACE_INIT abi_traceInitString, ExceptionStandIns_initString

// Calls the native (System V) function in rcx inside a try region.
        .globl  abi_C, abi_C_ret, abi_C_pad, abi_C_end
abi_C:
        PROLOGUE abi_segC
        andq    $-16, %rsp
        call    *%rcx
        RESULT_EXITS abi_C

        .section .note.GNU-stack,"",@progbits
