// VR_MightInterfaceCast and InterfaceCalls_getIVMT (object in rcx,
// interface descriptor in rdx): the object's interface method table. Null
// answers null; a class word naming the interface answers the class
// descriptor less the word's distance; otherwise the class's complete
// super-interface list is scanned for the interface (types-table indices
// through the reflection record) and a listed one answers its table, the
// class word then naming it when the distance fits 16 bits. A class that
// does not list the interface, or has no record, goes to the C++ look-up
// through its thunk (the incompatible-class table). Changes only rax.
//
// Offsets: the class word at descriptor + 0x124, the interface number at
// + 0xa8, the record at + 0x18, the types table at + 0x20; in the record
// the list's length (u16) at + 0x3a and its 16-bit self-relative offset at
// + 0x3c, the table offsets' at + 0x40 (a negative one names an s32 holding
// the offset; an odd array holds s32 elements, an even one s16); the
// object's descriptor word 9 bytes below its reference. TypeCheckEntries.cpp
// checks them against the declarations.
        .intel_syntax noprefix
        .text

// The array that the 16-bit self-relative offset at record (rdi) + \field
// leads to, in \out; jumps to \none for none. Uses rax.
.macro  REL_OFFSET16 field, out, none
        movsx   rax, word ptr [rdi + \field]
        test    rax, rax
        jz      \none
        jg      11f
        movsxd  rax, dword ptr [rdi + rax]
        test    rax, rax
        jz      \none
11:     lea     \out, [rdi + rax]
.endm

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
        test    eax, eax
        jz      4f
        cmp     ax, word ptr [rdx + 0xa8]
        jne     4f
        shr     eax, 16
        neg     rax
        add     rax, rsi
        pop     rsi
        ret
        // The scan: rdi the record, r8 the list, r9 its length, r10 the
        // types table, r11 the position.
4:      push    rdi
        push    r8
        push    r9
        push    r10
        push    r11
        mov     rdi, qword ptr [rsi + 0x18]
        test    rdi, rdi
        jz      1f
        movzx   r9d, word ptr [rdi + 0x3a]
        REL_OFFSET16 0x3c, r8, 1f
        mov     r10, qword ptr [rsi + 0x20]
        xor     r11d, r11d
5:      cmp     r11d, r9d
        jae     1f
        movzx   eax, word ptr [r8 + 2 * r11]
        cmp     rdx, qword ptr [r10 + 8 * rax]
        je      6f
        inc     r11d
        jmp     5b
        // Found at r11: the table offset, narrow or wide.
6:      REL_OFFSET16 0x40, r8, 1f
        test    r8b, 1
        jnz     7f
        movsx   rax, word ptr [r8 + 2 * r11]
        jmp     8f
7:      movsxd  rax, dword ptr [r8 + 4 * r11 - 1]
8:      mov     r9, rax
        neg     r9                              // the distance below the descriptor
        add     rax, rsi                        // the table
        cmp     r9, 0xffff
        ja      9f
        shl     r9d, 16
        mov     r9w, word ptr [rdx + 0xa8]
        mov     dword ptr [rsi + 0x124], r9d
9:      pop     r11
        pop     r10
        pop     r9
        pop     r8
        pop     rdi
        pop     rsi
        ret
1:      pop     r11
        pop     r10
        pop     r9
        pop     r8
        pop     rdi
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
