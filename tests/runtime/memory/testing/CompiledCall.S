// qvm_callCompiled(CompiledCall* call): see CompiledCall.h.
        .intel_syntax noprefix

// The caller's frame base: a frame header without a code segment, as
// hand-written code keeps, so that an entry forwarding an exception leaves
// it pending and returns here. Its address is rbp's canary.
        .data
        .p2align 4
qvm_callCompiledHeader:
        .quad   0, 0, 0
qvm_callCompiledHeaderAddress:
        .quad   qvm_callCompiledHeader

        .text
        .globl  qvm_callCompiled
        .type   qvm_callCompiled, @function

// Canaries: negative 32-bit immediates, so every compare covers all 64 bits.
.macro CHECK reg, value, bit
        cmp     \reg, \value
        je      1f
        or      qword ptr [rax + 56], \bit
1:
.endm

// Loads a canary into both halves of an xmm register through r11.
.macro SETX reg, value
        mov     r11, \value
        movq    \reg, r11
        punpcklqdq \reg, \reg
.endm

// Compares both halves of an xmm register through rbx.
.macro CHECKX reg, value, bit
        movq    rbx, \reg
        CHECK   rbx, \value, \bit
        pextrq  rbx, \reg, 1
        CHECK   rbx, \value, \bit
.endm

qvm_callCompiled:
        push    rbp
        push    rbx
        push    r12
        push    r13
        push    r14
        push    r15
        push    rdi
        mov     rax, rdi
        SETX    xmm6, -0x6060606
        SETX    xmm7, -0x7070707
        SETX    xmm10, -0x10101010
        SETX    xmm11, -0x11111111
        SETX    xmm12, -0x12121212
        SETX    xmm13, -0x13131313
        SETX    xmm14, -0x14141414
        SETX    xmm15, -0x15151515
        cmp     qword ptr [rax + 48], 0
        je      2f
        SETX    xmm0, -0x20202020
        SETX    xmm1, -0x21212121
        SETX    xmm2, -0x22222222
        SETX    xmm3, -0x23232323
        SETX    xmm4, -0x24242424
        SETX    xmm5, -0x25252525
        SETX    xmm8, -0x28282828
        SETX    xmm9, -0x29292929
        mov     r10, -0x3a3a3a3a
        mov     r11, -0x3b3b3b3b
2:      mov     rbx, -0x1b1b1b1b
        mov     rsi, -0x1c1c1c1c
        mov     rdi, -0x1d1d1d1d
        lea     rbp, [rip + qvm_callCompiledHeader]
        mov     r12, -0x2c2c2c2c
        mov     r13, -0x2d2d2d2d
        mov     r14, -0x2e2e2e2e
        mov     r15, qword ptr [rax + 8]
        mov     rcx, qword ptr [rax + 16]
        mov     rdx, qword ptr [rax + 24]
        mov     r8, qword ptr [rax + 32]
        mov     r9, qword ptr [rax + 40]
        call    qword ptr [rax]
        xchg    rax, qword ptr [rsp]
        mov     qword ptr [rax + 56], 0
        CHECK   rsi, -0x1c1c1c1c, 2
        CHECK   rdi, -0x1d1d1d1d, 4
        CHECK   rbp, "qword ptr [rip + qvm_callCompiledHeaderAddress]", 8
        CHECK   r12, -0x2c2c2c2c, 0x10
        CHECK   r13, -0x2d2d2d2d, 0x20
        CHECK   r14, -0x2e2e2e2e, 0x40
        CHECK   r15, "qword ptr [rax+8]", 0x80
        CHECK   rbx, -0x1b1b1b1b, 1
        CHECKX  xmm6, -0x6060606, 0x100
        CHECKX  xmm7, -0x7070707, 0x200
        CHECKX  xmm10, -0x10101010, 0x400
        CHECKX  xmm11, -0x11111111, 0x800
        CHECKX  xmm12, -0x12121212, 0x1000
        CHECKX  xmm13, -0x13131313, 0x2000
        CHECKX  xmm14, -0x14141414, 0x4000
        CHECKX  xmm15, -0x15151515, 0x8000
        cmp     qword ptr [rax + 48], 0
        je      3f
        CHECK   rcx, "qword ptr [rax+16]", 0x10000
        CHECK   rdx, "qword ptr [rax+24]", 0x10000
        CHECK   r8, "qword ptr [rax+32]", 0x10000
        CHECK   r9, "qword ptr [rax+40]", 0x10000
        CHECK   r10, -0x3a3a3a3a, 0x10000
        CHECK   r11, -0x3b3b3b3b, 0x10000
        CHECKX  xmm0, -0x20202020, 0x20000
        CHECKX  xmm1, -0x21212121, 0x20000
        CHECKX  xmm2, -0x22222222, 0x20000
        CHECKX  xmm3, -0x23232323, 0x20000
        CHECKX  xmm4, -0x24242424, 0x20000
        CHECKX  xmm5, -0x25252525, 0x20000
        CHECKX  xmm8, -0x28282828, 0x20000
        CHECKX  xmm9, -0x29292929, 0x20000
3:      pop     rbx
        mov     qword ptr [rax + 64], rbx
        mov     rax, rbx
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     rbx
        pop     rbp
        ret
        .size   qvm_callCompiled, . - qvm_callCompiled
        .section .note.GNU-stack, "", @progbits
