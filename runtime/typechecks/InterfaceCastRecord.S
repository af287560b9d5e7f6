// The record-cached interface casts of enriched references, object in rcx,
// interface descriptor in rdx, the site's record in r8; each answers the
// distance of the object's interface method table below its class
// descriptor, -1 for null. Answered without a call when the record names
// the object's class (the table loaded before and after the distance agree,
// as the C++ record test does) or when the class word names the interface,
// whose table then fills the record; every other case goes, arguments
// untouched and the caller's return address on top, to the thunk of the
// C++ operation. Changes rax and r9-r11 only.
//
// IFaceOps_cast: the C++ cast scans, fills, or raises ClassCastException at
// the caller's site. IFaceOps_weakCast: the C++ weak cast scans, fills, or
// answers the incompatible-class table's distance. IFaceOps_instof (an
// InterfInstanceofCacheEx record): -1 also when the record's or the class's
// negative entry names the class or interface; the C++ test does the rest.
// IFaceOps_enrich and IFaceOps_getObjectFromEop encode and decode enriched
// references.
//
// Offsets: record distance at + 0, table at + 8, false class at + 16; the
// class word at descriptor + 0x124, the class's negative instance-of entry
// at + 0x128, the interface number at + 0xa8; the object's descriptor word 9
// bytes below its reference. TypeCheckEntries.cpp checks them against the
// declarations.
        .intel_syntax noprefix
        .text

// Record hit: answers. Otherwise falls through with the class descriptor in
// r10 (null answers -1).
.macro  RECORD_HIT
        test    rcx, rcx
        jz      9f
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
9:      mov     rax, -1
        ret
1:
.endm

// Class-word hit: fills the record as one writer (the table word claimed
// with the filling marker, then the distance, then the table) and answers.
// Otherwise jumps to \slow.
.macro  CLASS_WORD_HIT slow
        mov     r9d, dword ptr [r10 + 0x124]    // the class word
        test    r9d, r9d
        jz      \slow
        cmp     r9w, word ptr [rdx + 0xa8]
        jne     \slow
        shr     r9d, 16                         // its distance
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
.endm

        .p2align 4
        .globl  IFaceOps_cast
        .hidden IFaceOps_cast
        .type   IFaceOps_cast, @function
IFaceOps_cast:
        RECORD_HIT
        CLASS_WORD_HIT qvm_thunk_qkrn_typechecks_cast
        .size   IFaceOps_cast, . - IFaceOps_cast

        .p2align 4
        .globl  IFaceOps_weakCast
        .hidden IFaceOps_weakCast
        .type   IFaceOps_weakCast, @function
IFaceOps_weakCast:
        RECORD_HIT
        CLASS_WORD_HIT qvm_thunk_qkrn_typechecks_weakCast
        .size   IFaceOps_weakCast, . - IFaceOps_weakCast

        .p2align 4
        .globl  IFaceOps_instof
        .hidden IFaceOps_instof
        .type   IFaceOps_instof, @function
IFaceOps_instof:
        RECORD_HIT
        cmp     r10, qword ptr [r8 + 16]        // the record's false class
        je      3f
        cmp     rdx, qword ptr [r10 + 0x128]    // the class's false interface
        je      3f
        jmp     qvm_thunk_qkrn_typechecks_instof
3:      mov     rax, -1
        ret
        .size   IFaceOps_instof, . - IFaceOps_instof

// (reference in rcx, distance in rdx): the reference shifted left by 16 plus
// the distance; null or a distance above 0xfff8 answers the reference.
        .p2align 4
        .globl  IFaceOps_enrich
        .hidden IFaceOps_enrich
        .type   IFaceOps_enrich, @function
IFaceOps_enrich:
        mov     rax, rcx
        test    rcx, rcx
        jz      1f
        cmp     rdx, 0xfff8
        ja      1f
        shl     rax, 16
        add     rax, rdx
1:      ret
        .size   IFaceOps_enrich, . - IFaceOps_enrich

// (value in rcx): the reference an enriched value designates.
        .p2align 4
        .globl  IFaceOps_getObjectFromEop
        .hidden IFaceOps_getObjectFromEop
        .type   IFaceOps_getObjectFromEop, @function
IFaceOps_getObjectFromEop:
        mov     rax, rcx
        test    cl, 1
        jnz     1f
        shr     rax, 16
1:      ret
        .size   IFaceOps_getObjectFromEop, . - IFaceOps_getObjectFromEop
        .section .note.GNU-stack,"",@progbits
