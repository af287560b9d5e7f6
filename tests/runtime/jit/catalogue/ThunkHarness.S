// The thunk harness: calls a thunk twin with a chosen value in every general
// and vector register, chosen stack words and a chosen stack alignment, and
// records every register afterwards (also when an exception is forwarded
// into it, at its landing pad); the probe that the twins call instead of a
// body; and the exception path the forwarding twins jump to.
#include "runtime/jobject/declared/ThreadLayout.h"

        .intel_syntax noprefix

// HarnessState (ThunkHarnessTest.cpp)
#define HS_GPR_IN      0
#define HS_GPR_OUT     128
#define HS_XMM_IN      256
#define HS_XMM_OUT     512
#define HS_STACK       768
#define HS_MISALIGN    840
#define HS_TARGET      848
#define HS_RSP_AT_CALL 856
#define HS_RSP_AFTER   864
#define HS_FLAGS_AFTER 872
#define HS_CAUGHT      880
#define HS_CAUGHT_RET  888
#define HS_RETURN      896
#define HS_SAVED_RSP   904
#define HS_SET_DF      912

// ProbeRecord
#define PR_ARGS   0
#define PR_XMM    48
#define PR_RSP    112
#define PR_FLAGS  120
#define PR_EE     128
#define PR_FADDR  136
#define PR_FBASE  144
#define PR_RAISE  152
#define PR_CALLS  160

// GPR numbering of the state: rax rcx rdx rbx rsp rbp rsi rdi r8-r15.
.macro GPR_LOAD base
        mov     rax, qword ptr [\base + HS_GPR_IN + 0]
        mov     rcx, qword ptr [\base + HS_GPR_IN + 8]
        mov     rdx, qword ptr [\base + HS_GPR_IN + 16]
        mov     rbx, qword ptr [\base + HS_GPR_IN + 24]
        mov     rbp, qword ptr [\base + HS_GPR_IN + 40]
        mov     rsi, qword ptr [\base + HS_GPR_IN + 48]
        mov     r8, qword ptr [\base + HS_GPR_IN + 64]
        mov     r9, qword ptr [\base + HS_GPR_IN + 72]
        mov     r10, qword ptr [\base + HS_GPR_IN + 80]
        mov     r11, qword ptr [\base + HS_GPR_IN + 88]
        mov     r12, qword ptr [\base + HS_GPR_IN + 96]
        mov     r13, qword ptr [\base + HS_GPR_IN + 104]
        mov     r14, qword ptr [\base + HS_GPR_IN + 112]
        mov     r15, qword ptr [\base + HS_GPR_IN + 120]
        mov     rdi, qword ptr [\base + HS_GPR_IN + 56]
.endm

        .bss
        .p2align 3
harness_state:  .quad 0
harness_target: .quad 0
harness_rax:    .quad 0
        .globl  qvm_probe_record
        .p2align 4
qvm_probe_record:
        .zero   176

        .text

// void qvm_harness_call(HarnessState* state)
// The call is also a compiled method's call site: a test that makes rbp a
// frame header whose code segment it describes over this method (from
// qvm_harness_call to qvm_harness_call_end, landing pad
// qvm_harness_call_pad) receives an exception that a production thunk
// forwards into its caller at the pad, which records the registers as the
// return does and sets caught to 2.
        .globl  qvm_harness_call
        .type   qvm_harness_call, @function
        .p2align 4
qvm_harness_call:
        push    rbx
        push    rbp
        push    r12
        push    r13
        push    r14
        push    r15
        mov     qword ptr [rdi + HS_SAVED_RSP], rsp
        mov     qword ptr [rip + harness_state], rdi
        mov     rax, qword ptr [rdi + HS_TARGET]
        mov     qword ptr [rip + harness_target], rax
        and     rsp, -16
        sub     rsp, 64
        sub     rsp, qword ptr [rdi + HS_MISALIGN]
        .irp    i, 0, 1, 2, 3, 4, 5, 6, 7
        mov     rax, qword ptr [rdi + HS_STACK + 8 * \i]
        mov     qword ptr [rsp + 8 * \i], rax
        .endr
        mov     qword ptr [rdi + HS_RSP_AT_CALL], rsp
        lea     rax, [rip + .Lreturned]
        mov     qword ptr [rdi + HS_RETURN], rax
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movups  xmm\n, xmmword ptr [rdi + HS_XMM_IN + 16 * \n]
        .endr
        cmp     qword ptr [rdi + HS_SET_DF], 0
        je      1f
        std
1:      GPR_LOAD rdi
        call    qword ptr [rip + harness_target]
.Lreturned:
        mov     qword ptr [rip + harness_rax], rax
        mov     rax, qword ptr [rip + harness_state]
.Ldump:
        mov     qword ptr [rax + HS_GPR_OUT + 8], rcx
        mov     qword ptr [rax + HS_GPR_OUT + 16], rdx
        mov     qword ptr [rax + HS_GPR_OUT + 24], rbx
        mov     qword ptr [rax + HS_GPR_OUT + 40], rbp
        mov     qword ptr [rax + HS_GPR_OUT + 48], rsi
        mov     qword ptr [rax + HS_GPR_OUT + 56], rdi
        mov     qword ptr [rax + HS_GPR_OUT + 64], r8
        mov     qword ptr [rax + HS_GPR_OUT + 72], r9
        mov     qword ptr [rax + HS_GPR_OUT + 80], r10
        mov     qword ptr [rax + HS_GPR_OUT + 88], r11
        mov     qword ptr [rax + HS_GPR_OUT + 96], r12
        mov     qword ptr [rax + HS_GPR_OUT + 104], r13
        mov     qword ptr [rax + HS_GPR_OUT + 112], r14
        mov     qword ptr [rax + HS_GPR_OUT + 120], r15
        mov     rcx, qword ptr [rip + harness_rax]
        mov     qword ptr [rax + HS_GPR_OUT + 0], rcx
        mov     qword ptr [rax + HS_RSP_AFTER], rsp
        pushfq
        pop     rcx
        mov     qword ptr [rax + HS_FLAGS_AFTER], rcx
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movups  xmmword ptr [rax + HS_XMM_OUT + 16 * \n], xmm\n
        .endr
        cld
        mov     rsp, qword ptr [rax + HS_SAVED_RSP]
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     rbp
        pop     rbx
        ret
// Entered by forwarding with the registers as the thunk left them and the
// return address consumed.
        .globl  qvm_harness_call_pad
qvm_harness_call_pad:
        mov     qword ptr [rip + harness_rax], rax
        mov     rax, qword ptr [rip + harness_state]
        mov     qword ptr [rax + HS_CAUGHT], 2
        jmp     .Ldump
        .globl  qvm_harness_call_end
qvm_harness_call_end:
        .size   qvm_harness_call, . - qvm_harness_call

// Where a forwarding twin throws: the caller's return address on top of the
// stack, the registers as the thunk left them.
        .globl  qvm_twin_throw0
        .type   qvm_twin_throw0, @function
        .p2align 4
qvm_twin_throw0:
        mov     qword ptr [rip + harness_rax], rax
        mov     rax, qword ptr [rip + harness_state]
        mov     qword ptr [rax + HS_CAUGHT], 1
        pop     qword ptr [rax + HS_CAUGHT_RET]
        jmp     .Ldump
        .size   qvm_twin_throw0, . - qvm_twin_throw0

// The probe the twins call in place of a body (System V): records the
// argument registers, rsp, the flags, the thread record the thunk holds in
// r12 and its transition record, raises when asked, then changes every
// scratch register and answers markers in rax and xmm0.
        .globl  qvm_thunk_probe
        .type   qvm_thunk_probe, @function
        .p2align 4
qvm_thunk_probe:
        lea     rax, [rip + qvm_probe_record]
        mov     qword ptr [rax + PR_ARGS + 0], rdi
        mov     qword ptr [rax + PR_ARGS + 8], rsi
        mov     qword ptr [rax + PR_ARGS + 16], rdx
        mov     qword ptr [rax + PR_ARGS + 24], rcx
        mov     qword ptr [rax + PR_ARGS + 32], r8
        mov     qword ptr [rax + PR_ARGS + 40], r9
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7
        movq    qword ptr [rax + PR_XMM + 8 * \n], xmm\n
        .endr
        mov     qword ptr [rax + PR_RSP], rsp
        pushfq
        pop     r10
        mov     qword ptr [rax + PR_FLAGS], r10
        mov     qword ptr [rax + PR_EE], r12
        mov     r10, qword ptr [r12 + EXECENV_rtCallList + RTCALL_frameAddr]
        mov     qword ptr [rax + PR_FADDR], r10
        mov     r10, qword ptr [r12 + EXECENV_rtCallList + RTCALL_frameBase]
        mov     qword ptr [rax + PR_FBASE], r10
        mov     r10, qword ptr [rax + PR_RAISE]
        test    r10, r10
        jz      1f
        mov     qword ptr [r12 + EXECENV_exceptionObj], r10
1:      add     qword ptr [rax + PR_CALLS], 1
        mov     rcx, 0x5C5C000000000001
        mov     rdx, 0x5C5C000000000002
        mov     rsi, 0x5C5C000000000006
        mov     rdi, 0x5C5C000000000007
        mov     r8, 0x5C5C000000000008
        mov     r9, 0x5C5C000000000009
        mov     r10, 0x5C5C00000000000A
        mov     r11, 0x5C5C00000000000B
        pcmpeqd xmm1, xmm1
        .irp    n, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqa  xmm\n, xmm1
        .endr
        mov     rax, 0x3FF8000000000000
        movq    xmm0, rax
        mov     rax, 0x6D61726B65720000
        ret
        .size   qvm_thunk_probe, . - qvm_thunk_probe

        .section .note.GNU-stack,"",@progbits
