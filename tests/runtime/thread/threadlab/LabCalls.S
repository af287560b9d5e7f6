// threadlab's calls of the monitor entries with the compiled-code register
// contract (reference in rcx, thread record in r15), and its faulting
// "compiled code".
#include "runtime/jobject/ThreadLayout.h"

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

// The lab's "compiled code": a code segment that threadlab registers with the
// fault handler's index, so that faults inside it take the compiled-code
// paths. Each routine is called in the C convention with the thread record
// first; it loads the record into r15 as compiled code keeps it.
        .p2align 4
        .globl  labCompiledStart
labCompiledStart:

// int labNullRead(ExecEnv* record, uint64_t ref): reads the long field at
// body offset 8 of the object; answers 0, or 1 when the read faulted on a
// null reference and the null-pointer resume point brought it to its
// handler.
        .globl  labNullRead
        .type   labNullRead, @function
labNullRead:
        pushq   %r15
        movq    %rdi, %r15
        xorl    %eax, %eax
        .globl  labNullReadPoint
labNullReadPoint:
        movq    7(%rsi), %rdx
        popq    %r15
        ret
        .globl  labNullReadHandler
labNullReadHandler:
        movl    $1, %eax
        popq    %r15
        ret
        .size   labNullRead, . - labNullRead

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

// The null-pointer resume point's target in the lab: the handler of the
// faulting instruction (exceptionIP), as an exception table would name it;
// any other fault ends the lab with status 3.
        .globl  labNullPointerResume
        .type   labNullPointerResume, @function
        .p2align 4
labNullPointerResume:
        movq    EXECENV_exceptionIP(%r15), %rax
        leaq    labNullReadPoint(%rip), %rdx
        cmpq    %rdx, %rax
        jne     1f
        jmp     labNullReadHandler
1:      andq    $-16, %rsp
        movl    $3, %edi
        call    _exit@PLT
        .size   labNullPointerResume, . - labNullPointerResume

        .section .note.GNU-stack,"",@progbits
