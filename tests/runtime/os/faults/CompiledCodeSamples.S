/* "Compiled code" for the fault tests, in the compiled-code convention
   (arguments in rcx, rdx; the thread record in r15), between
   compiledSamples_start and compiledSamples_end, which the tests register as
   one code segment. Each faulting instruction carries a label.

   Scratch words of the test's thread record, past the declared record:
     0x7a0 the harness's stack pointer     0x7a8 rdx after a normal return
     0x7b0 exceptionIP at the resume point 0x7b8 exceptionSegment there
     0x7c0 exceptionObj there              0x7c8 the resume point reached
     0x7d0 rbx, 0x7d8 r12, 0x7e0 return address, 0x7e8 rsp at the
           stack-overflow resume point */

#include "runtime/jobject/ThreadLayout.h"

#define EE_EXCEPTION_OBJ EXECENV_exceptionObj
#define EE_EXCEPTION_IP EXECENV_exceptionIP
#define EE_EXCEPTION_SEGMENT EXECENV_exceptionSegment
#define EE_TRAP_ADDRESS EXECENV_gcPointTrapAddress
#define H_RSP 0x7a0
#define H_RDX 0x7a8
#define H_IP 0x7b0
#define H_SEGMENT 0x7b8
#define H_OBJ 0x7c0
#define H_POINT 0x7c8
#define H_RBX 0x7d0
#define H_R12 0x7d8
#define H_RET 0x7e0
#define H_SP 0x7e8

        .text

/* uint64_t callCompiled(void* ee, void* code, uint64_t a, uint64_t b)
   (C convention): calls code with rcx = a, rdx = b, r15 = ee. */
        .globl  callCompiled
        .type   callCompiled, @function
        .p2align 4
callCompiled:
        pushq   %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $8, %rsp
        movq    %rdi, %r15
        movq    %rsp, H_RSP(%r15)
        movq    %rdx, %rax
        movq    %rcx, %rdx
        movq    %rax, %rcx
        call    *%rsi
        movq    %rdx, H_RDX(%r15)
.Lleave:
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret
        .size   callCompiled, . - callCompiled

/* Resume-point doubles: record what the fault path left in the record and
   leave through the harness with the point's number in rax. */
        .globl  nullPointerDouble
        .globl  divisionByZeroDouble
        .globl  stackOverflowDouble
        .p2align 4
nullPointerDouble:
        movq    $1, %rax
        jmp     .Lrecord
divisionByZeroDouble:
        movq    $2, %rax
        jmp     .Lrecord
stackOverflowDouble:
        movq    %rbx, H_RBX(%r15)
        movq    %r12, H_R12(%r15)
        movq    (%rsp), %rcx
        movq    %rcx, H_RET(%r15)
        movq    %rsp, H_SP(%r15)
        movq    $3, %rax
.Lrecord:
        movq    EE_EXCEPTION_IP(%r15), %rcx
        movq    %rcx, H_IP(%r15)
        movq    EE_EXCEPTION_SEGMENT(%r15), %rcx
        movq    %rcx, H_SEGMENT(%r15)
        movq    EE_EXCEPTION_OBJ(%r15), %rcx
        movq    %rcx, H_OBJ(%r15)
        movq    %rax, H_POINT(%r15)
        movq    H_RSP(%r15), %rsp
        jmp     .Lleave

        .globl  compiledSamples_start
        .globl  compiledSamples_end
        .p2align 4
compiledSamples_start:

/* uint64_t nullRead(address) */
        .globl  nullRead
        .globl  nullRead_fault
nullRead:
nullRead_fault:
        movq    (%rcx), %rax
        ret

/* quotient in rax, remainder in rdx: idiv32(dividend, divisor) */
        .globl  idiv32
        .globl  idiv32_fault
idiv32:
        movl    %edx, %r8d
        movl    %ecx, %eax
        cltd
idiv32_fault:
        idivl   %r8d
        ret

        .globl  idiv64
        .globl  idiv64_fault
idiv64:
        movq    %rdx, %r8
        movq    %rcx, %rax
        cqto
idiv64_fault:
        idivq   %r8
        ret

/* A read through a trap address with every other register holding a
   pattern: rbx, rsi, rdi, r8 .. r14 = 0x1100 + their number. */
        .globl  trapRead
        .globl  trapRead_fault
trapRead:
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
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        ret

/* Endless recursion with a per-page probing prologue:
     push rbp; push rbx; push r12; probe rsp-4096; probe rsp-8192
   then rbx := depth, r12 := ~depth and a call one level deeper. */
        .globl  recurse
        .globl  recurse_pushRbx
        .globl  recurse_pushR12
        .globl  recurse_probe1
        .globl  recurse_probe2
        .globl  recurse_returnPoint
recurse:
        pushq   %rbp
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
        movq    %rsp, %rbp
        incq    %rcx
        call    recurse
recurse_returnPoint:
        popq    %r12
        popq    %rbx
        popq    %rbp
        ret

compiledSamples_end:

/* The same read outside every registered segment. */
        .globl  trapReadOutside
        .globl  trapReadOutside_fault
        .p2align 4
trapReadOutside:
trapReadOutside_fault:
        movq    (%rcx), %rax
        ret

/* void saveContextSample(void* ee) (C convention): every register but rcx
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
