// qkrn_getInterfaceVMT_slow: the receiver (rcx, plain or interface-typed)
// and an interface descriptor (rdx) give the receiver's interface method
// table in rax, or 0, from the C++ look-up. qkrn_getInterfaceVMT (in
// runtime/typechecks/InterfaceTableLookup.S) answers class-word and scan
// hits itself and comes here for the rest, with the caller's arguments
// live: this bridge keeps every register but rax, the volatile ones
// (general and all sixteen xmm) saved around the call, with the stack
// aligned for it.
        .intel_syntax noprefix
        .text
        .p2align 4
        .globl  qkrn_getInterfaceVMT_slow
        .hidden qkrn_getInterfaceVMT_slow
        .type   qkrn_getInterfaceVMT_slow, @function
qkrn_getInterfaceVMT_slow:
        push    rbp
        mov     rbp, rsp
        and     rsp, -16
        sub     rsp, 0x140
        mov     [rsp + 0x00], rcx
        mov     [rsp + 0x08], rdx
        mov     [rsp + 0x10], rsi
        mov     [rsp + 0x18], rdi
        mov     [rsp + 0x20], r8
        mov     [rsp + 0x28], r9
        mov     [rsp + 0x30], r10
        mov     [rsp + 0x38], r11
        movdqu  [rsp + 0x40], xmm0
        movdqu  [rsp + 0x50], xmm1
        movdqu  [rsp + 0x60], xmm2
        movdqu  [rsp + 0x70], xmm3
        movdqu  [rsp + 0x80], xmm4
        movdqu  [rsp + 0x90], xmm5
        movdqu  [rsp + 0xa0], xmm6
        movdqu  [rsp + 0xb0], xmm7
        movdqu  [rsp + 0xc0], xmm8
        movdqu  [rsp + 0xd0], xmm9
        movdqu  [rsp + 0xe0], xmm10
        movdqu  [rsp + 0xf0], xmm11
        movdqu  [rsp + 0x100], xmm12
        movdqu  [rsp + 0x110], xmm13
        movdqu  [rsp + 0x120], xmm14
        movdqu  [rsp + 0x130], xmm15
        mov     rdi, rcx
        mov     rsi, rdx
        call    qkrn_getInterfaceVMT_lookup
        mov     rcx, [rsp + 0x00]
        mov     rdx, [rsp + 0x08]
        mov     rsi, [rsp + 0x10]
        mov     rdi, [rsp + 0x18]
        mov     r8, [rsp + 0x20]
        mov     r9, [rsp + 0x28]
        mov     r10, [rsp + 0x30]
        mov     r11, [rsp + 0x38]
        movdqu  xmm0, [rsp + 0x40]
        movdqu  xmm1, [rsp + 0x50]
        movdqu  xmm2, [rsp + 0x60]
        movdqu  xmm3, [rsp + 0x70]
        movdqu  xmm4, [rsp + 0x80]
        movdqu  xmm5, [rsp + 0x90]
        movdqu  xmm6, [rsp + 0xa0]
        movdqu  xmm7, [rsp + 0xb0]
        movdqu  xmm8, [rsp + 0xc0]
        movdqu  xmm9, [rsp + 0xd0]
        movdqu  xmm10, [rsp + 0xe0]
        movdqu  xmm11, [rsp + 0xf0]
        movdqu  xmm12, [rsp + 0x100]
        movdqu  xmm13, [rsp + 0x110]
        movdqu  xmm14, [rsp + 0x120]
        movdqu  xmm15, [rsp + 0x130]
        mov     rsp, rbp
        pop     rbp
        ret
        .size   qkrn_getInterfaceVMT_slow, . - qkrn_getInterfaceVMT_slow
        .section .note.GNU-stack,"",@progbits
