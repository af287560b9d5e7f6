// threadlab's calls of the monitor entries with the compiled-code register
// contract (reference in rcx, thread record in r15), and its faulting
// "compiled code".
#include "runtime/jobject/declared/ThreadLayout.h"

        .text
// void labCall(void (*entry)(), ExecEnv* record, uint64_t ref)
        .globl  labCall
        .type   labCall, @function
        .p2align 4
labCall:
        pushq   %r15
        movq    %rsi, %r15
        movq    %rdx, %rcx
        call    *%rdi
        popq    %r15
        ret
        .size   labCall, . - labCall

// The body of a lab thread as a Java method: entered with r15 = record and
// rbp = 0; calls labThreadBody(record, thread) in the C convention.
        .globl  labRun
        .type   labRun, @function
        .p2align 4
labRun:
        pushq   %rbp
        movq    %r15, %rdi
        movq    %rcx, %rsi
        call    labThreadBody
        popq    %rbp
        ret
        .size   labRun, . - labRun

// labNullRead(ref, result) is a compiled method (rcx = ref, rdx = the
// result record, r15 = the thread record, entered through JavaCall) with a
// frame header naming lab_segNullRead, which threadlab describes with one
// site whose landing pad is labNullReadPad: it reads the long field at body
// offset 8 of the object; a null reference raises NullPointerException,
// which the pad takes, storing 1 and the exception in the result record.
        .data
        .p2align 3
        .globl  lab_segNullRead
lab_segNullRead:
        .zero   40

        .text
        .p2align 4
        .globl  labNullRead, labNullReadPad, labNullReadEnd
labNullRead:
        pushq   %rbp
        leaq    lab_segNullRead(%rip), %rbp
        pushq   %rbp
        movq    %rsp, %rbp
        pushq   %rbx
        movq    %rdx, %rbx
        movq    $0, (%rbx)
        movq    $0, 8(%rbx)
        movq    7(%rcx), %rdx
        jmp     1f
labNullReadPad:
        movq    $1, (%rbx)
        movq    EXECENV_exceptionObj(%r15), %rax
        movq    %rax, 8(%rbx)
        movq    $0, EXECENV_exceptionObj(%r15)
1:      movq    -8(%rbp), %rbx
        movq    %rbp, %rsp
        addq    $8, %rsp
        popq    %rbp
        ret
        .p2align 4
labNullReadEnd:

// The lab's divisions: a code segment that threadlab registers with the
// fault handler's index, so that a fault inside it takes the compiled-code
// paths (MIN / -1 completes in place). Each routine is called in the C
// convention with the thread record first; it loads the record into r15 as
// compiled code keeps it.
        .p2align 4
        .globl  labCompiledStart
labCompiledStart:

// int32_t labDivide32(ExecEnv* record, int32_t a, int32_t b, int32_t* rem)
        .globl  labDivide32
        .type   labDivide32, @function
labDivide32:
        pushq   %r15
        movq    %rdi, %r15
        movq    %rdx, %r8
        movl    %esi, %eax
        cltd
        idivl   %r8d
        movl    %edx, (%rcx)
        popq    %r15
        ret
        .size   labDivide32, . - labDivide32

// int64_t labDivide64(ExecEnv* record, int64_t a, int64_t b, int64_t* rem)
        .globl  labDivide64
        .type   labDivide64, @function
labDivide64:
        pushq   %r15
        movq    %rdi, %r15
        movq    %rdx, %r8
        movq    %rsi, %rax
        cqto
        idivq   %r8
        movq    %rdx, (%rcx)
        popq    %r15
        ret
        .size   labDivide64, . - labDivide64

        .globl  labCompiledEnd
labCompiledEnd:

        .section .note.GNU-stack,"",@progbits
