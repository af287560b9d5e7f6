// IFaceOps_cast (object in rcx, interface descriptor in rdx, the site's
// InterfCast1LCache record in r8): the distance of the object's interface
// method table below its class descriptor, -1 for null. Answered without a
// call when the record names the object's class (the table loaded before
// and after the distance agree, as the C++ record test does) or when the
// class word names the interface, whose table then fills the record; every
// other case goes, arguments untouched and the caller's return address on
// top, to the forwarding thunk of the C++ cast (scan, fill, or
// ClassCastException raised at the caller's site). Changes rax, r9-r11.
//
// Offsets: record distance at + 0, table at + 8; the class word at
// descriptor + 0x124, the interface number at + 0xa8; the object's
// descriptor word 9 bytes below its reference. TypeCheckEntries.cpp checks
// them against the declarations.
        .intel_syntax noprefix
        .text
        .p2align 4
        .globl  IFaceOps_cast
        .hidden IFaceOps_cast
        .type   IFaceOps_cast, @function
IFaceOps_cast:
        test    rcx, rcx
        jz      4f
        mov     r10, qword ptr [rcx - 9]        // the class descriptor
        mov     rax, qword ptr [r8 + 8]         // table, distance, table again
        mov     r9, qword ptr [r8]
        cmp     rax, 1                          // empty (0) or being filled (1)
        jbe     1f
        cmp     rax, qword ptr [r8 + 8]
        jne     1f
        add     r9, r10
        cmp     r9, rax
        jne     1f
        mov     rax, r10
        sub     rax, r9
        ret
1:      mov     r9d, dword ptr [r10 + 0x124]    // the class word
        test    r9d, r9d
        jz      3f
        cmp     r9w, word ptr [rdx + 0xa8]
        jne     3f
        shr     r9d, 16                         // its distance
        // Fill the record as one writer: claim the table word with the
        // filling marker, then the distance, then the table.
        mov     rax, qword ptr [r8 + 8]
        cmp     rax, 1
        je      2f
        mov     r11d, 1
        lock cmpxchg qword ptr [r8 + 8], r11
        jne     2f
        mov     r11, r9
        neg     r11
        mov     qword ptr [r8], r11
        mov     r11, r10
        sub     r11, r9
        mov     qword ptr [r8 + 8], r11
2:      mov     rax, r9
        ret
3:      jmp     qvm_thunk_qkrn_typechecks_cast
4:      mov     rax, -1
        ret
        .size   IFaceOps_cast, . - IFaceOps_cast
        .section .note.GNU-stack,"",@progbits
