// VR_CheckArrayStore (array in rcx, value in rdx): accepts the common stores
// without a call (null, any store into a one-dimensional Object[], a value
// of exactly the element class into a one-dimensional array) and hands
// every other store to the C++ check through its forwarding thunk, the
// caller's return address still on top, so a rejection raises
// ArrayStoreException at the caller's site. Changes only rax.
//
// References are the body's address plus one: the array's element-code
// bundle is at body + 8 (dimensions at + 11), its element type at + 24; the
// value's descriptor word is in its header, 8 bytes into the 16 before the
// body. TypeCheckEntries.cpp checks these offsets against the declarations.
        .intel_syntax noprefix
        .text
        .p2align 4
        .globl  VR_CheckArrayStore
        .hidden VR_CheckArrayStore
        .type   VR_CheckArrayStore, @function
VR_CheckArrayStore:
        test    rdx, rdx
        jz      1f
        cmp     dword ptr [rcx + 7], 0x01090006         // FOR_OBJECT_ARRAY_1D
        je      1f
        cmp     byte ptr [rcx + 10], 1
        jne     2f
        mov     rax, qword ptr [rdx - 9]
        cmp     rax, qword ptr [rcx + 23]
        je      1f
2:      jmp     qvm_thunk_qkrn_typechecks_checkArrayStore
1:      ret
        .size   VR_CheckArrayStore, . - VR_CheckArrayStore
        .section .note.GNU-stack,"",@progbits
