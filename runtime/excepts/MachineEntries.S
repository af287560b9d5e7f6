/* Entries that compiled code calls with conventions no compiled method can
   express: the atomic primitives (without the bus lock on a single
   processor), the floating-point state defaults, rounding toward +/- infinity
   and the fix-ups of float-to-integer conversion. Arguments come in rcx,
   rdx, r8 (floating ones in xmm0); each entry changes only its result
   register (rax, or xmm0) and the flags. */

#include "runtime/common/MultiCPUenv.h"
#include "runtime/jobject/declared/ThreadLayout.h"

/* The kernel descriptor's cpuFeatures word; bit 0x40 is SSE4.1. */
#define Q2J_CPUFLAGS (VR_ComponentDescriptor + 88)
#define CPU_SSE41 0x40

        .section .rodata.qvm_machine_entries,"a",@progbits
        .p2align 2
.Lcw_default:   .short  0x023F          /* 53-bit precision, round to nearest */
.Lcw_extended:  .short  0x033F          /* 64-bit precision */
.Lcw_up:        .short  0x0A3F          /* round toward +infinity */
.Lcw_down:      .short  0x063F          /* round toward -infinity */
.Lmxcsr_default: .long  0x00001F80

        .text

.macro ENTRY name
        .globl  \name
        .hidden \name
        .type   \name, @function
        .p2align 4
\name:
.endm

.macro END name
        .size   \name, . - \name
.endm

/* ---- Atomic primitives: address in rcx ---- */

/* int cas32(uint32_t* address, uint32_t expected, uint32_t value) */
ENTRY AtomicOps_cas32
        movl    %edx, %eax
        cmpq    $0, Q2J_multiCPUenv(%rip)
        je      1f
        lock cmpxchgl %r8d, (%rcx)
        jmp     2f
1:      cmpxchgl %r8d, (%rcx)
2:      setz    %al
        movzbl  %al, %eax
        ret
END AtomicOps_cas32

ENTRY AtomicOps_cas64
        movq    %rdx, %rax
        cmpq    $0, Q2J_multiCPUenv(%rip)
        je      1f
        lock cmpxchgq %r8, (%rcx)
        jmp     2f
1:      cmpxchgq %r8, (%rcx)
2:      setz    %al
        movzbl  %al, %eax
        ret
END AtomicOps_cas64

/* A read-modify-write of the word at rcx by edx, locked only on several
   processors. */
.macro ATOMIC_RMW32 name, op
ENTRY AtomicOps_\name
        cmpq    $0, Q2J_multiCPUenv(%rip)
        je      1f
        lock \op %edx, (%rcx)
        ret
1:      \op    %edx, (%rcx)
        ret
END AtomicOps_\name
.endm

        ATOMIC_RMW32 or32, orl
        ATOMIC_RMW32 and32, andl
        ATOMIC_RMW32 add32, addl

/* 1 when the sum is 0. */
ENTRY AtomicOps_add32TestZero
        cmpq    $0, Q2J_multiCPUenv(%rip)
        je      1f
        lock addl %edx, (%rcx)
        jmp     2f
1:      addl    %edx, (%rcx)
2:      setz    %al
        movzbl  %al, %eax
        ret
END AtomicOps_add32TestZero

/* A full fence: a locked add of 0 at the stack top; nothing on a single
   processor. */
ENTRY AtomicOps_fence
        cmpq    $0, Q2J_multiCPUenv(%rip)
        je      1f
        lock addl $0, (%rsp)
1:      ret
END AtomicOps_fence

/* ---- Floating-point state ---- */

ENTRY FPU_reset
        fninit
        fldcw   .Lcw_default(%rip)
        ret
END FPU_reset

ENTRY FPU_loadDefaultControlWord
        fldcw   .Lcw_default(%rip)
        ret
END FPU_loadDefaultControlWord

ENTRY FPU_loadDefaultMXCSR
        ldmxcsr .Lmxcsr_default(%rip)
        ret
END FPU_loadDefaultMXCSR

ENTRY FPU_resetAll
        fninit
        fldcw   .Lcw_default(%rip)
        ldmxcsr .Lmxcsr_default(%rip)
        ret
END FPU_resetAll

ENTRY FPU_resetX87
        fninit
        fldcw   .Lcw_default(%rip)
        ret
END FPU_resetX87

/* ---- Rounding toward +/- infinity: the double in xmm0 ---- */

.macro ROUND name, mode, cw
ENTRY \name
        testl   $CPU_SSE41, Q2J_CPUFLAGS(%rip)
        jz      1f
        roundsd $\mode, %xmm0, %xmm0
        ret
1:      subq    $8, %rsp
        movsd   %xmm0, (%rsp)
        fldl    (%rsp)
        fldcw   \cw(%rip)
        frndint
        fldcw   .Lcw_default(%rip)
        fstpl   (%rsp)
        movsd   (%rsp), %xmm0
        addq    $8, %rsp
        ret
END \name
.endm

        ROUND   VR_ceil, 2, .Lcw_up
        ROUND   VR_floor, 1, .Lcw_down

/* ---- Fix-ups after a conversion gave the integer-indefinite value: the
   source in xmm0. NaN gives 0, a value above 0 the maximum, any other the
   minimum. ---- */

ENTRY VR_Adjust_F2I
        movd    %xmm0, %eax
        testl   $0x7FFFFFFF, %eax
        jz      .Lf2i_min               /* +0 or -0 */
        cmpl    $0x7F800000, %eax
        ja      .Lf2i_nan_or_negative   /* NaN with the sign clear, or negative */
        movl    $0x7FFFFFFF, %eax
        ret
.Lf2i_nan_or_negative:
        andl    $0x7FFFFFFF, %eax
        cmpl    $0x7F800000, %eax
        ja      .Lzero32
.Lf2i_min:
        movl    $0x80000000, %eax
        ret
.Lzero32:
        xorl    %eax, %eax
        ret
END VR_Adjust_F2I

ENTRY VR_Adjust_F2L
        movd    %xmm0, %eax
        testl   $0x7FFFFFFF, %eax
        jz      .Lf2l_min
        cmpl    $0x7F800000, %eax
        ja      .Lf2l_nan_or_negative
        movabsq $0x7FFFFFFFFFFFFFFF, %rax
        ret
.Lf2l_nan_or_negative:
        andl    $0x7FFFFFFF, %eax
        cmpl    $0x7F800000, %eax
        ja      .Lzero64
.Lf2l_min:
        movabsq $0x8000000000000000, %rax
        ret
.Lzero64:
        xorl    %eax, %eax
        ret
END VR_Adjust_F2L

/* The double's bits: NaN when (bits << 1) > (0x7FF0000000000000 << 1);
   checked on the shifted value so no second register is needed. */
.macro ADJUST_D name, max, min
ENTRY \name
        movq    %xmm0, %rax
        shlq    $1, %rax                /* sign out to CF */
        jc      2f
        jz      3f                      /* +0 */
        shrq    $1, %rax                /* positive: rax = bits */
        pushq   %rax
        movabsq $0x7FF0000000000000, %rax
        cmpq    %rax, (%rsp)
        popq    %rax
        ja      4f                      /* NaN */
        movabsq $\max, %rax
        ret
2:      shrq    $1, %rax                /* |bits| */
        pushq   %rax
        movabsq $0x7FF0000000000000, %rax
        cmpq    %rax, (%rsp)
        popq    %rax
        ja      4f
3:      movabsq $\min, %rax
        ret
4:      xorl    %eax, %eax
        ret
END \name
.endm

        ADJUST_D VR_Adjust_D2I, 0x7FFFFFFF, 0xFFFFFFFF80000000
        ADJUST_D VR_Adjust_D2L, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000


/* ---- x87 math: the argument and the result in xmm0 (VR_pow: x in xmm0, y
   in xmm1). The power runs under the 64-bit-precision control word and the
   default one is loaded again before the result is stored. ---- */

        .section .rodata.qvm_machine_entries
        .p2align 3
.Ltwo:          .double 2.0
.Lone:          .double 1.0
.Lminus_one:    .double -1.0
.Lzero:         .double 0.0
.Lnan:          .quad   0x7FF8000000000000
        .text

/* st0 = t on entry: leaves 2^t in st0 (nothing else on the stack). t is
   split into its nearest integer i and the fraction f = t - i; 2^f comes
   from f2xm1 and fscale multiplies by 2^i. When f is NaN (t infinite or
   NaN) the result is 1 scaled by i: +infinity, 0 or NaN. */
.macro POWER_OF_TWO
        fld     %st(0)
        frndint                         /* st0 = i, st1 = t */
        fxch    %st(1)
        fsub    %st(1), %st(0)          /* st0 = f, st1 = i */
        fucomi  %st(0), %st(0)
        jp      8f
        f2xm1
        fld1
        faddp
        jmp     9f
8:      fstp    %st(0)
        fld1
9:      fscale
        fstp    %st(1)
.endm

/* double VR_pow(double x, double y) (UNMANAGED: may change rax, rcx, rdx,
   r8-r11, xmm1-xmm5, xmm8, xmm9). */
ENTRY VR_pow
        ucomisd .Ltwo(%rip), %xmm1
        jp      .Lpow_general           /* y is NaN */
        je      .Lpow_square
        ucomisd .Lone(%rip), %xmm1
        je      .Lpow_done
        ucomisd .Lminus_one(%rip), %xmm1
        je      .Lpow_reciprocal
        ucomisd .Lzero(%rip), %xmm1
        je      .Lpow_one               /* y = +-0: exactly 1, even for NaN x */
.Lpow_general:
        subq    $24, %rsp
        movsd   %xmm0, (%rsp)
        movsd   %xmm1, 8(%rsp)
        xorl    %r8d, %r8d              /* 1: negate the result */
        movq    %xmm0, %rax
        btq     $63, %rax
        jnc     .Lpow_compute
        /* x is negative: what kind of number is y? */
        movq    %xmm1, %rcx
        btrq    $63, %rcx               /* |y| */
        movabsq $0x7FF0000000000000, %rdx
        cmpq    %rdx, %rcx
        jae     .Lpow_compute           /* y infinite or NaN: no sign, no NaN rule */
        movabsq $0x4340000000000000, %rdx
        cmpq    %rdx, %rcx
        jae     .Lpow_compute           /* |y| >= 2^53: an even integer */
        cvttsd2si %xmm1, %rcx
        cvtsi2sd %rcx, %xmm2
        ucomisd %xmm1, %xmm2
        jne     .Lpow_not_integer
        movl    %ecx, %r8d
        andl    $1, %r8d                /* odd: the result is negative */
        jmp     .Lpow_compute
.Lpow_not_integer:
        /* A negative, finite, non-zero x to a finite non-integer power. */
        btrq    $63, %rax               /* |x| */
        testq   %rax, %rax
        jz      .Lpow_compute
        movabsq $0x7FF0000000000000, %rdx
        cmpq    %rdx, %rax
        jae     .Lpow_compute
        addq    $24, %rsp
        movsd   .Lnan(%rip), %xmm0
        ret
.Lpow_compute:
        fldcw   .Lcw_extended(%rip)
        fldl    8(%rsp)
        fldl    (%rsp)
        fabs
        fyl2x                           /* st0 = y * log2|x| */
        POWER_OF_TWO
        fldcw   .Lcw_default(%rip)
        fstpl   (%rsp)
        movsd   (%rsp), %xmm0
        addq    $24, %rsp
        testl   %r8d, %r8d
        jz      .Lpow_done
        movq    %xmm0, %rax
        btcq    $63, %rax
        movq    %rax, %xmm0
        ret
.Lpow_square:
        mulsd   %xmm0, %xmm0
        ret
.Lpow_reciprocal:
        movsd   .Lone(%rip), %xmm1
        divsd   %xmm0, %xmm1
        movapd  %xmm1, %xmm0
        ret
.Lpow_one:
        movsd   .Lone(%rip), %xmm0
.Lpow_done:
        ret
END VR_pow

/* double VR_exp(double x) = 2^(x * log2 e) (VMCALL: only xmm0 changes). */
ENTRY VR_exp
        subq    $8, %rsp
        movsd   %xmm0, (%rsp)
        fldcw   .Lcw_extended(%rip)
        fldl    (%rsp)
        fldl2e
        fmulp
        POWER_OF_TWO
        fldcw   .Lcw_default(%rip)
        fstpl   (%rsp)
        movsd   (%rsp), %xmm0
        addq    $8, %rsp
        ret
END VR_exp

/* Leaves x in st1 and sqrt((1 - x)(1 + x)) in st0, the root taken under the
   64-bit-precision control word. */
.macro COSINE_OF_ARCSINE
        subq    $8, %rsp
        movsd   %xmm0, (%rsp)
        fldcw   .Lcw_extended(%rip)
        fldl    (%rsp)
        fld1
        fsub    %st(1), %st(0)          /* 1 - x */
        fld1
        fadd    %st(2), %st(0)          /* 1 + x */
        fmulp
        fsqrt
        fldcw   .Lcw_default(%rip)
.endm

/* double VR_asin(double x) = atan2(x, sqrt((1 - x)(1 + x))) (VMCALL). */
ENTRY VR_asin
        COSINE_OF_ARCSINE
        fpatan
        fstpl   (%rsp)
        movsd   (%rsp), %xmm0
        addq    $8, %rsp
        ret
END VR_asin

/* double VR_acos(double x) = atan2(sqrt((1 - x)(1 + x)), x) (VMCALL). */
ENTRY VR_acos
        COSINE_OF_ARCSINE
        fxch    %st(1)
        fpatan
        fstpl   (%rsp)
        movsd   (%rsp), %xmm0
        addq    $8, %rsp
        ret
END VR_acos

/* ---- Native linking, first stage ----
   A NativeLinkStub calls VR_LinkNative0 with the native method's number in
   r10 and its class's local type index in r11, the native call's own
   arguments (System V) untouched. */

/* The interface method table of the object in rcx for the interface
   descriptor in rax (an interface call site keeps the descriptor there):
   InterfaceCalls_getIVMT with the interface as its second argument. Only
   rax changes. */
ENTRY VR_GetInterfaceVMT
        pushq   %rdx
        movq    %rax, %rdx
        call    InterfaceCalls_getIVMT
        popq    %rdx
        ret
END VR_GetInterfaceVMT

/* Replaces the index by the descriptor from the kernel's local types table
   and goes on to VR_LinkNative1. */
ENTRY VR_LinkNative0
        movl    %r11d, %r11d
        movq    VR_ComponentDescriptor+0x28(%rip), %rax
        movq    (%rax,%r11,8), %r11
        jmp     VR_LinkNative1
END VR_LinkNative0

/* Keeps every argument register of a native call (rdi, rsi, rdx, rcx, r8,
   r9, xmm0-xmm7) around VR_LinkNative2 (environment, type descriptor,
   method number), which answers the native code or 0. With code the stub's
   return address is dropped and the native runs with the caller's
   arguments, returning straight to the stub's caller; with 0 the stub
   returns, the exception pending. Its frame has the compiled layout (the
   caller's rbp, then its own segment word, which names no class), so that
   a stack walk inside the linking (the stack trace of an
   UnsatisfiedLinkError) passes over it to the stub's caller. The
   environment (rdi) is the thread record: what the wrapper recorded for
   the call (the runtime-call record's frame address and base, the stack
   end and the register dump), which the linking's own transition replaces,
   is put back before the native runs, so that the native's first call sees
   the thread as every later call does. */
        .data
        .p2align 4
VR_LinkNative1_segment:
        .quad   0, 0, VR_LinkNative1
        .long   VR_LinkNative1_end - VR_LinkNative1
        .long   0, 0, 0
        .text
ENTRY VR_LinkNative1
        pushq   %rbp
        leaq    VR_LinkNative1_segment(%rip), %rbp
        pushq   %rbp
        movq    %rsp, %rbp
        andq    $-16, %rsp
        subq    $336, %rsp
        movq    EXECENV_rtCallList+RTCALL_frameAddr(%rdi), %rax
        movq    %rax, 176(%rsp)
        movq    EXECENV_rtCallList+RTCALL_frameBase(%rdi), %rax
        movq    %rax, 184(%rsp)
        movq    EXECENV_stackEnd(%rdi), %rax
        movq    %rax, 192(%rsp)
        movl    EXECENV_regDumpSize(%rdi), %eax
        movq    %rax, 200(%rsp)
        .irp    slot, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movq    EXECENV_regDump+\slot*8(%rdi), %rax
        movq    %rax, 208+\slot*8(%rsp)
        .endr
        movq    %rdi, 0(%rsp)
        movq    %rsi, 8(%rsp)
        movq    %rdx, 16(%rsp)
        movq    %rcx, 24(%rsp)
        movq    %r8, 32(%rsp)
        movq    %r9, 40(%rsp)
        movaps  %xmm0, 48(%rsp)
        movaps  %xmm1, 64(%rsp)
        movaps  %xmm2, 80(%rsp)
        movaps  %xmm3, 96(%rsp)
        movaps  %xmm4, 112(%rsp)
        movaps  %xmm5, 128(%rsp)
        movaps  %xmm6, 144(%rsp)
        movaps  %xmm7, 160(%rsp)
        movq    %rdi, %rcx
        movq    %r11, %rdx
        movl    %r10d, %r8d
        call    qvm_thunk_VR_LinkNative2
        movq    %rax, %r11
        movq    0(%rsp), %rdi
        movq    8(%rsp), %rsi
        movq    16(%rsp), %rdx
        movq    24(%rsp), %rcx
        movq    32(%rsp), %r8
        movq    40(%rsp), %r9
        movaps  48(%rsp), %xmm0
        movaps  64(%rsp), %xmm1
        movaps  80(%rsp), %xmm2
        movaps  96(%rsp), %xmm3
        movaps  112(%rsp), %xmm4
        movaps  128(%rsp), %xmm5
        movaps  144(%rsp), %xmm6
        movaps  160(%rsp), %xmm7
        movq    176(%rsp), %r10
        movq    %r10, EXECENV_rtCallList+RTCALL_frameAddr(%rdi)
        movq    184(%rsp), %r10
        movq    %r10, EXECENV_rtCallList+RTCALL_frameBase(%rdi)
        movq    192(%rsp), %r10
        movq    %r10, EXECENV_stackEnd(%rdi)
        movl    200(%rsp), %r10d
        movl    %r10d, EXECENV_regDumpSize(%rdi)
        .irp    slot, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movq    208+\slot*8(%rsp), %r10
        movq    %r10, EXECENV_regDump+\slot*8(%rdi)
        .endr
        leaq    8(%rbp), %rsp
        popq    %rbp
        testq   %r11, %r11
        jz      1f
        addq    $8, %rsp
        jmp     *%r11
1:      ret
        .p2align 4
VR_LinkNative1_end:
END VR_LinkNative1

        .section .note.GNU-stack,"",@progbits
