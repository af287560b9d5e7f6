// VR_MightInterfaceCast and InterfaceCalls_getIVMT (object in rcx,
// interface descriptor in rdx): the object's interface method table. Null
// answers null; a class word naming the interface answers the class
// descriptor less the word's distance; otherwise the class's complete
// super-interface list is scanned for the interface (types-table indices
// through the reflection record) and a listed one answers its table, the
// class word then naming it when the distance fits 16 bits. A class that
// does not list the interface, or has no record, goes to the C++ look-up
// through its thunk (the incompatible-class table). Changes only rax.
// qkrn_getInterfaceVMT, the look-up of the interface-dispatch stubs, takes
// the same cached path; IFaceOps_weakCastNoCache and
// IFaceOps_weakCastFromRich (below) answer distances by the same scan.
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

// The table of the interface in rdx that the super-interface list of the
// class in rsi names, in rax; jumps to \none when the class has no record or
// does not list the interface. Uses rdi and r8-r11: rdi the record, r8 the
// list, r9 its length, r10 the types table, r11 the position.
.macro  SCAN none
        mov     rdi, qword ptr [rsi + 0x18]
        test    rdi, rdi
        jz      \none
        movzx   r9d, word ptr [rdi + 0x3a]
        REL_OFFSET16 0x3c, r8, \none
        mov     r10, qword ptr [rsi + 0x20]
        xor     r11d, r11d
5:      cmp     r11d, r9d
        jae     \none
        movzx   eax, word ptr [r8 + 2 * r11]
        cmp     rdx, qword ptr [r10 + 8 * rax]
        je      6f
        inc     r11d
        jmp     5b
        // Found at r11: the table offset, narrow or wide.
6:      REL_OFFSET16 0x40, r8, \none
        test    r8b, 1
        jnz     7f
        movsx   rax, word ptr [r8 + 2 * r11]
        jmp     8f
7:      movsxd  rax, dword ptr [r8 + 4 * r11 - 1]
8:      add     rax, rsi
.endm

// The cached look-up of the interface in rdx for the class descriptor in
// rsi, the caller's rsi on top of the stack: the class word naming the
// interface answers at once; otherwise the scan answers and fills the class
// word. Either answer returns in rax with rsi restored. A class that has no
// record or does not list the interface jumps to \miss, rsi restored and
// the caller's return address on top.
.macro  CACHED_LOOKUP miss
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
4:      push    rdi
        push    r8
        push    r9
        push    r10
        push    r11
        SCAN    1f
        mov     r9, rsi
        sub     r9, rax                         // the distance below the descriptor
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
        pop     rsi
        jmp     \miss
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
        CACHED_LOOKUP qvm_thunk_qkrn_typechecks_mightInterfaceCast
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

// qkrn_getInterfaceVMT (receiver in rcx, plain or interface-typed; interface
// descriptor in rdx), which every interface-dispatch stub calls with the
// caller's arguments live: the receiver's table for the interface by the
// same cached look-up, without a call when the class word or the scan
// answers. Null, and a class that has no record or does not list the
// interface, go to the register-saving bridge into the C++ look-up, which
// answers 0 for a class lacking the interface (the stub then raises
// IncompatibleClassChangeError). Changes only rax.
        .p2align 4
        .globl  qkrn_getInterfaceVMT
        .hidden qkrn_getInterfaceVMT
        .type   qkrn_getInterfaceVMT, @function
qkrn_getInterfaceVMT:
        push    rsi
        mov     rsi, rcx
        test    sil, 1
        jnz     1f
        shr     rsi, 16                         // an interface-typed value: the reference above its distance
        jz      2f
1:      mov     rsi, qword ptr [rsi - 9]
        CACHED_LOOKUP qkrn_getInterfaceVMT_slow
2:      pop     rsi
        jmp     qkrn_getInterfaceVMT_slow
        .size   qkrn_getInterfaceVMT, . - qkrn_getInterfaceVMT
// IFaceOps_weakCastNoCache (object in rcx, interface descriptor in rdx): the
// distance of the object's table for the interface below its class
// descriptor, by the same scan, reading and filling no cache; a class that
// does not list the interface goes to the C++ operation's thunk (the
// distance of the incompatible-class table). Null answers -1. Changes only
// rax.
        .p2align 4
        .globl  IFaceOps_weakCastNoCache
        .hidden IFaceOps_weakCastNoCache
        .type   IFaceOps_weakCastNoCache, @function
IFaceOps_weakCastNoCache:
        test    rcx, rcx
        jz      3f
        push    rsi
        push    rdi
        push    r8
        push    r9
        push    r10
        push    r11
        mov     rsi, qword ptr [rcx - 9]
        SCAN    1f
        neg     rax
        add     rax, rsi
        pop     r11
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
        pop     rsi
        jmp     qvm_thunk_qkrn_typechecks_weakCastNoCache
3:      mov     rax, -1
        ret
        .size   IFaceOps_weakCastNoCache, . - IFaceOps_weakCastNoCache

// IFaceOps_weakCastFromRich (value in rcx, interface descriptor in rdx): the
// distance an enriched (even) value carries in its low 16 bits, or, for a
// plain (odd) reference, IFaceOps_weakCastNoCache's answer.
        .p2align 4
        .globl  IFaceOps_weakCastFromRich
        .hidden IFaceOps_weakCastFromRich
        .type   IFaceOps_weakCastFromRich, @function
IFaceOps_weakCastFromRich:
        test    cl, 1
        jnz     IFaceOps_weakCastNoCache
        mov     eax, ecx
        and     eax, 0xfff8
        ret
        .size   IFaceOps_weakCastFromRich, . - IFaceOps_weakCastFromRich
        .section .note.GNU-stack,"",@progbits
