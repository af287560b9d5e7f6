// VR_MightInterfaceCast and InterfaceCalls_getIVMT (object in rcx,
// interface descriptor in rdx): the object's interface method table. Null
// answers null; a class word naming the interface answers the class
// descriptor less the word's distance without a call; everything else goes
// to the C++ look-up through its thunk (scan, class word filled, or the
// incompatible-class table). Changes only rax.
//
// Offsets: the class word at descriptor + 0x124, the interface number at
// + 0xa8, the object's descriptor word 9 bytes below its reference;
// TypeCheckEntries.cpp checks them against the declarations.
        .intel_syntax noprefix
        .text
        .p2align 4
        .globl  VR_MightInterfaceCast
        .hidden VR_MightInterfaceCast
        .type   VR_MightInterfaceCast, @function
VR_MightInterfaceCast:
        test    rcx, rcx
        jz      3f
        push    rsi
        mov     rsi, qword ptr [rcx - 9]
        mov     eax, dword ptr [rsi + 0x124]
        cmp     ax, word ptr [rdx + 0xa8]
        jne     2f
        shr     eax, 16
        neg     rax
        add     rax, rsi
        pop     rsi
        ret
2:      pop     rsi
        jmp     qvm_thunk_qkrn_typechecks_mightInterfaceCast
3:      xor     eax, eax
        ret
        .size   VR_MightInterfaceCast, . - VR_MightInterfaceCast

// The same look-up under its own address (every catalogue entry has one).
        .p2align 4
        .globl  InterfaceCalls_getIVMT
        .hidden InterfaceCalls_getIVMT
        .type   InterfaceCalls_getIVMT, @function
InterfaceCalls_getIVMT:
        jmp     VR_MightInterfaceCast
        .size   InterfaceCalls_getIVMT, . - InterfaceCalls_getIVMT
        .section .note.GNU-stack,"",@progbits
