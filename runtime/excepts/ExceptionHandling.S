// Exception forwarding; see ExceptionHandling.h.
#include "runtime/excepts/ExceptionHandlingAsm.h"
#include "runtime/jobject/declared/ThreadLayout.h"

        .section .rodata
        .p2align 1
// The x87 control word forwarding restores: 53-bit precision, round to
// nearest, every exception masked.
.Lx87_default:
        .short  0x023F

        .data
        .p2align 4
// throw0's own segment: no class, outside the index.
        .p2align 4
throw0_segment:
        .quad   0, 0, ExceptionHandling_throw0
        .long   throw0_end - ExceptionHandling_throw0
        .long   0, 0, 0

        .text
// Jumped to with rsp = the frame base of the frame to leave.
        .globl  VR_ForwardException
        .hidden VR_ForwardException
        .type   VR_ForwardException, @function
        .p2align 4
VR_ForwardException:
        fldcw   .Lx87_default(%rip)
        pushq   %rcx
        pushq   %rdx
        movq    %r15, %rcx
        leaq    16(%rsp), %rdx
        call    ExceptionHandling_forwardException0
        popq    %rdx
        popq    %rcx
        addq    $8, %rsp                // the code-segment word
        popq    %rbp                    // the caller's frame base
        ret                             // its landing pad, or its return point
        .size   VR_ForwardException, . - VR_ForwardException

// (ee rcx, frameBase rdx): every general and xmm register kept.
#define GPR_AREA 80
#define XMM_AREA 256
        .globl  ExceptionHandling_forwardException0
        .hidden ExceptionHandling_forwardException0
        .type   ExceptionHandling_forwardException0, @function
        .p2align 4
ExceptionHandling_forwardException0:
        pushq   %rbp
        pushq   $0
        movq    %rsp, %rbp
        subq    $(GPR_AREA + XMM_AREA + 8), %rsp
        andq    $-16, %rsp
        movq    %rax, -8(%rbp)
        movq    %rcx, -16(%rbp)
        movq    %rdx, -24(%rbp)
        movq    %rbx, -32(%rbp)
        movq    %rsi, -40(%rbp)
        movq    %rdi, -48(%rbp)
        movq    %r8, -56(%rbp)
        movq    %r9, -64(%rbp)
        movq    %r10, -72(%rbp)
        movq    %r11, -80(%rbp)
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  %xmm\n, -(GPR_AREA + 16 * (\n + 1))(%rbp)
        .endr
        cld
        movq    %rcx, %rdi
        movq    %rdx, %rsi
        call    ExceptionHandling_forwardBody
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  -(GPR_AREA + 16 * (\n + 1))(%rbp), %xmm\n
        .endr
        movq    -8(%rbp), %rax
        movq    -16(%rbp), %rcx
        movq    -24(%rbp), %rdx
        movq    -32(%rbp), %rbx
        movq    -40(%rbp), %rsi
        movq    -48(%rbp), %rdi
        movq    -56(%rbp), %r8
        movq    -64(%rbp), %r9
        movq    -72(%rbp), %r10
        movq    -80(%rbp), %r11
        movq    %rbp, %rsp
        addq    $8, %rsp
        popq    %rbp
        ret
        .size   ExceptionHandling_forwardException0, . - ExceptionHandling_forwardException0

        .globl  ExceptionHandling_throw0
        .hidden ExceptionHandling_throw0
        .type   ExceptionHandling_throw0, @function
        .p2align 4
ExceptionHandling_throw0:
        pushq   %rbp
        leaq    throw0_segment(%rip), %rbp
        pushq   %rbp
        movq    %rsp, %rbp
        jmp     VR_ForwardException
throw0_end:
        .size   ExceptionHandling_throw0, . - ExceptionHandling_throw0

// A throw entry: a compiled runtime method with its own segment whose one
// site's landing pad restores every register and forwards again. `source`
// leaves the exception in rax (all registers are saved before it runs).
// While it runs, the thread record's runtime-call record names the entry's
// return address and its caller's frame base, as a thunk's transition does:
// the constructor that `source` runs through JavaCall then saves that
// record, and the stack trace it fills in walks on from the compiled caller
// (for a fault's resume point, the faulting instruction of the faulting
// method) instead of stopping at the constructor's frames.
.macro THROW_ENTRY name, source
        .data
        .p2align 4
\name\()_segment:
        .quad   0
        .quad   \name\()_type
        .quad   \name
        .long   \name\()_end - \name
        .long   0
        .long   0
        .long   1 | (3 << EH_SITE_KIND_SHIFT)
        .p2align 4
\name\()_type:
        .quad   0
        .short  EH_TD_TAG_CLASS
        .zero   EH_TD_METAINFO_OFFSET - EH_TD_TAG_OFFSET - 2
        .quad   \name\()_meta
        .zero   EH_CLASS_TD_SIZE - EH_TD_METAINFO_OFFSET - 8
        .p2align 3
\name\()_meta:
        .long   64                      // the site area follows the block
        .zero   60
        .long   0, -1, -1, \name\()_pad - \name

        .text
        .globl  \name
        .hidden \name
        .type   \name, @function
        .p2align 4
\name:
        pushq   %rbp
        leaq    \name\()_segment(%rip), %rbp
        pushq   %rbp
        movq    %rsp, %rbp
        subq    $(GPR_AREA + 8 + XMM_AREA), %rsp
        movq    %rax, -8(%rbp)
        movq    %rcx, -16(%rbp)
        movq    %rdx, -24(%rbp)
        movq    %rbx, -32(%rbp)
        movq    %rsi, -40(%rbp)
        movq    %rdi, -48(%rbp)
        movq    %r8, -56(%rbp)
        movq    %r9, -64(%rbp)
        movq    %r10, -72(%rbp)
        movq    %r11, -80(%rbp)
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  %xmm\n, -(GPR_AREA + 8 + 16 * (\n + 1))(%rbp)
        .endr
        andq    $-16, %rsp
        cld
        leaq    16(%rbp), %rax
        movq    %rax, EXECENV_rtCallList + RTCALL_frameAddr(%r15)
        movq    8(%rbp), %rax
        movq    %rax, EXECENV_rtCallList + RTCALL_frameBase(%r15)
        \source
        movq    $0, EXECENV_rtCallList + RTCALL_frameAddr(%r15)
        movq    %rax, EXECENV_exceptionObj(%r15)
        call    ExceptionHandling_throw0
        ud2
\name\()_pad:
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  -(GPR_AREA + 8 + 16 * (\n + 1))(%rbp), %xmm\n
        .endr
        movq    -8(%rbp), %rax
        movq    -16(%rbp), %rcx
        movq    -24(%rbp), %rdx
        movq    -32(%rbp), %rbx
        movq    -40(%rbp), %rsi
        movq    -48(%rbp), %rdi
        movq    -56(%rbp), %r8
        movq    -64(%rbp), %r9
        movq    -72(%rbp), %r10
        movq    -80(%rbp), %r11
        movq    %rbp, %rsp
        jmp     VR_ForwardException
        .p2align 4
\name\()_end:
        .size   \name, . - \name
.endm

// VR_Throw (exception rcx): never returns normally; null raises the
// NullPointerException, an object that is no Throwable ClassCastException.
.macro THROW_ARGUMENT
        movq    %r15, %rdi
        movq    %rcx, %rsi
        call    ExceptionHandling_thrownObject
.endm
        THROW_ENTRY VR_Throw, THROW_ARGUMENT

// VR_ThrowNullPointerException: the resume point of a null dereference
// enters it as if called from the faulting instruction.
.macro THROW_NULL_POINTER
        movq    %r15, %rdi
        call    ExceptionHandling_nullArgument
.endm
        THROW_ENTRY VR_ThrowNullPointerException, THROW_NULL_POINTER

// VR_ThrowArithmeticException: the resume point of a division by zero
// enters it as if called from the faulting instruction.
.macro THROW_ARITHMETIC
        movq    %r15, %rdi
        call    ExceptionHandling_divisionByZero
.endm
        THROW_ENTRY VR_ThrowArithmeticException, THROW_ARITHMETIC

// The throw entries of the preallocated errors: they allocate nothing, which
// is what the out-of-memory and stack-overflow paths rely on.
.macro THROW_STACK_OVERFLOW
        call    ExceptionHandling_preallocatedStackOverflowError
.endm
        THROW_ENTRY StandardExceptions_throwStackOverflowError, THROW_STACK_OVERFLOW
.macro THROW_OUT_OF_MEMORY
        call    ExceptionHandling_preallocatedOutOfMemoryError
.endm
        THROW_ENTRY StandardExceptions_throwOutOfMemoryError, THROW_OUT_OF_MEMORY

// The throw entries of new exceptions without a message, by code.
.macro THROW_ILLEGAL_ARGUMENT
        movq    %r15, %rdi
        movl    $35, %esi
        call    ExceptionHandling_standardException
.endm
        THROW_ENTRY StandardExceptions_throwIllegalArgumentException, THROW_ILLEGAL_ARGUMENT
.macro THROW_INSTANTIATION
        movq    %r15, %rdi
        movl    $29, %esi
        call    ExceptionHandling_standardException
.endm
        THROW_ENTRY StandardExceptions_throwInstantiationException, THROW_INSTANTIATION

// StandardExceptions_throwWithMessage (type descriptor rcx): the definition
// error recorded for a class whose descriptor carries CLASS_DEF_ERROR.
.macro THROW_DEFINITION_ERROR
        movq    %r15, %rdi
        movq    %rcx, %rsi
        call    ExceptionHandling_definitionError
.endm
        THROW_ENTRY StandardExceptions_throwWithMessage, THROW_DEFINITION_ERROR

// VR_BaselineCatch (table rcx, handler stack pointer rdx): called from the
// landing pad of a baseline-compiled method, whose frame base is current.
// Enters the handler that the method's exception table names, with the
// exception pushed on the handler's empty operand stack; otherwise forwards
// from the method's frame and returns to the pad, whose ordinary epilogue
// then reaches the caller's landing pad. rsi, rdi, xmm6, xmm7 and
// xmm10-xmm15 survive on both ways: a method that never writes them keeps
// no save of its own.
#define CATCH_XMM(k) -(24 + 16 * ((k) + 1))(%rbp)
// The frames the exception left (its thrower's, the runtime's below them,
// this entry's own) lie below the handler's stack pointer and may hold
// references to what the handler is about to drop; the handler's own calls
// reuse that stack, and a slot they never write (padding, an unwritten
// local) would keep such garbage reachable for the conservative stack scan.
// The handler enters with CATCH_CLEARED_BYTES below its stack pointer
// zeroed, never below the thread's managed stack limit. rax, rcx, rsi and
// rdi survive; r8-r10, which the search's C++ call has already clobbered,
// hold them meanwhile, so that no copy stays behind on the cleared stack.
#define CATCH_CLEARED_BYTES 16384
.macro CLEAR_ABANDONED_STACK
        movq    %rax, %r8
        movq    %rcx, %r9
        movq    %rdi, %r10
        leaq    -CATCH_CLEARED_BYTES(%rsp), %rdi
        movq    EXECENV_stackBase(%r15), %rcx
        cmpq    %rcx, %rdi
        cmovbq  %rcx, %rdi
        movq    %rsp, %rcx
        subq    %rdi, %rcx
        jbe     4f
        shrq    $3, %rcx
        xorl    %eax, %eax
        rep stosq
4:      movq    %r8, %rax
        movq    %r9, %rcx
        movq    %r10, %rdi
.endm
        .globl  VR_BaselineCatch
        .hidden VR_BaselineCatch
        .type   VR_BaselineCatch, @function
        .p2align 4
VR_BaselineCatch:
        pushq   %rbp
        pushq   $0
        movq    %rsp, %rbp
        pushq   %rdx
        pushq   %rsi
        pushq   %rdi
        subq    $(24 + 128), %rsp
        andq    $-16, %rsp
        movdqu  %xmm6, CATCH_XMM(0)
        movdqu  %xmm7, CATCH_XMM(1)
        movdqu  %xmm10, CATCH_XMM(2)
        movdqu  %xmm11, CATCH_XMM(3)
        movdqu  %xmm12, CATCH_XMM(4)
        movdqu  %xmm13, CATCH_XMM(5)
        movdqu  %xmm14, CATCH_XMM(6)
        movdqu  %xmm15, CATCH_XMM(7)
        cld
        movq    %r15, %rdi
        movq    %rcx, %rsi
        movq    %rsp, %rdx
        call    VR_BaselineCatch_body
        movdqu  CATCH_XMM(0), %xmm6
        movdqu  CATCH_XMM(1), %xmm7
        movdqu  CATCH_XMM(2), %xmm10
        movdqu  CATCH_XMM(3), %xmm11
        movdqu  CATCH_XMM(4), %xmm12
        movdqu  CATCH_XMM(5), %xmm13
        movdqu  CATCH_XMM(6), %xmm14
        movdqu  CATCH_XMM(7), %xmm15
        movq    -16(%rbp), %rsi
        movq    -24(%rbp), %rdi
        movq    (%rsp), %rcx            // the exception
        movq    -8(%rbp), %rdx          // the handler's stack pointer
        movq    %rbp, %rsp
        addq    $8, %rsp
        popq    %rbp                    // the method's frame base
        testq   %rax, %rax
        jz      1f
        movq    %rdx, %rsp
        CLEAR_ABANDONED_STACK
        pushq   %rcx
        jmp     *%rax
1:      popq    %r11                    // the return address into the pad
        movq    %r15, %rcx
        movq    %rbp, %rdx
        call    ExceptionHandling_forwardException0
        fldcw   .Lx87_default(%rip)
        jmp     *%r11
        .size   VR_BaselineCatch, . - VR_BaselineCatch

        .section .note.GNU-stack,"",@progbits
