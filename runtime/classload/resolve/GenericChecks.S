// VR_GenericCast and VR_GenericInstanceof (object in rcx, absent descriptor
// in rdx): the checks of compiled code against a type that was absent when
// it was compiled. Answered without a call for null (cast: null; test:
// false, before any resolution) and, once the descriptor has been resolved
// to a class, by the superclass-display test: the cast answers the object
// or leaves the failure to the C++ body, the test answers 1 or 0. Unresolved
// descriptors, interfaces and arrays go, arguments untouched and the
// caller's return address on top, to the forwarding thunks of the C++
// bodies (resolving, raising at the caller's site). Changes only rax.
//
// Offsets: the resolved descriptor at absent descriptor + 0x10; the tag
// (u16) at descriptor + 8, class tag 3, interface tag 4; a class's level (u32) at + 0xb4,
// its ancestors at levels 1-6 from + 0xb8, the rest behind the pointer at
// + 0xe8; the object's descriptor word 9 bytes below its reference.
// AbsentTypeEntries.cpp checks them against the declarations.
        .intel_syntax noprefix
        .text

// Sets ZF when the class in r10 is the class in rax or one of its
// subclasses (rax: a class descriptor); uses r11.
.macro  IS_SUBCLASS
        mov     r11d, dword ptr [rax + 0xb4]
        test    r11d, r11d
        jz      7f                              // java.lang.Object: always
        cmp     r11d, dword ptr [r10 + 0xb4]
        ja      6f
        cmp     r11d, 6
        ja      5f
        cmp     rax, qword ptr [r10 + 8 * r11 + 0xb0]
        jmp     7f
5:      mov     r10, qword ptr [r10 + 0xe8]
        cmp     rax, qword ptr [r10 + 8 * r11 - 56]
        jmp     7f
6:      test    rsp, rsp                        // clears ZF (rsp is never 0)
7:
.endm

        .p2align 4
        .globl  VR_GenericCast
        .hidden VR_GenericCast
        .type   VR_GenericCast, @function
VR_GenericCast:
        test    rcx, rcx
        jz      2f
        mov     rax, qword ptr [rdx + 0x10]
        test    rax, rax
        jz      3f
        cmp     word ptr [rax + 8], 3
        jne     3f
        push    r10
        push    r11
        mov     r10, qword ptr [rcx - 9]
        IS_SUBCLASS
        pop     r11
        pop     r10
        jne     3f
        mov     rax, rcx
        ret
2:      xor     eax, eax
        ret
3:      jmp     qvm_thunk_qkrn_resolve_genericCast
        .size   VR_GenericCast, . - VR_GenericCast

        .p2align 4
        .globl  VR_GenericInstanceof
        .hidden VR_GenericInstanceof
        .type   VR_GenericInstanceof, @function
VR_GenericInstanceof:
        test    rcx, rcx
        jz      2f
        mov     rax, qword ptr [rdx + 0x10]
        test    rax, rax
        jz      3f
        cmp     word ptr [rax + 8], 3
        jne     3f
        push    r10
        push    r11
        mov     r10, qword ptr [rcx - 9]
        IS_SUBCLASS
        pop     r11
        pop     r10
        sete    al
        movzx   eax, al
        ret
2:      xor     eax, eax
        ret
3:      jmp     qvm_thunk_qkrn_resolve_genericInstanceof
        .size   VR_GenericInstanceof, . - VR_GenericInstanceof
// VR_MetaGetInterfaceVMT (object in rcx, absent descriptor in rdx): the
// object's method table for an interface that was absent at compile time.
// Null answers null before any resolution; a descriptor resolved to an
// interface answers through VR_MightInterfaceCast (which keeps every
// register but rax); the rest goes to the C++ body's forwarding thunk
// (resolving, IncompatibleClassChangeError for a class).
        .p2align 4
        .globl  VR_MetaGetInterfaceVMT
        .hidden VR_MetaGetInterfaceVMT
        .type   VR_MetaGetInterfaceVMT, @function
VR_MetaGetInterfaceVMT:
        test    rcx, rcx
        jz      2f
        mov     rax, qword ptr [rdx + 0x10]
        test    rax, rax
        jz      3f
        cmp     word ptr [rax + 8], 4
        jne     3f
        push    rdx
        mov     rdx, rax
        call    VR_MightInterfaceCast
        pop     rdx
        ret
2:      xor     eax, eax
        ret
3:      jmp     qvm_thunk_qkrn_resolve_metaGetInterfaceVMT
        .size   VR_MetaGetInterfaceVMT, . - VR_MetaGetInterfaceVMT
// VR_MetaArrayCast and VR_MetaArrayInstanceof (object in rcx, dimensions in
// edx, absent element descriptor in r8): the checks against an array type
// whose element was absent at compile time. Null answers without a call
// (cast: null; test: false, before any resolution); once the element is
// resolved, an array of exactly those dimensions whose element is the
// resolved type, or a class below a resolved class (the superclass
// display), is accepted without a call. The rest (unresolved elements,
// interfaces, primitives, other shapes and every failure) goes, arguments
// untouched and the caller's return address on top, to the forwarding
// thunks of the C++ bodies. Changes only rax. The array tag is bit 30 of
// the header word 0x11 below the reference; the dimensions (u8) are at
// reference + 10 and the element descriptor at + 23.

// Falls through when the array in rcx has edx dimensions over the resolved
// element of r8 or a subclass of it; jumps to \slow otherwise. Uses r10 and
// r11.
.macro  ARRAY_ACCEPTS slow
        mov     rax, qword ptr [r8 + 0x10]
        test    rax, rax
        jz      \slow
        test    dword ptr [rcx - 0x11], 0x40000000
        jz      \slow
        movzx   r11d, byte ptr [rcx + 10]
        cmp     r11d, edx
        jne     \slow
        mov     r10, qword ptr [rcx + 23]
        cmp     r10, rax
        je      8f
        cmp     word ptr [rax + 8], 3
        jne     \slow
        cmp     word ptr [r10 + 8], 3
        jne     \slow
        IS_SUBCLASS
        jne     \slow
8:
.endm

        .p2align 4
        .globl  VR_MetaArrayCast
        .hidden VR_MetaArrayCast
        .type   VR_MetaArrayCast, @function
VR_MetaArrayCast:
        test    rcx, rcx
        jz      2f
        push    r10
        push    r11
        ARRAY_ACCEPTS 3f
        pop     r11
        pop     r10
        mov     rax, rcx
        ret
2:      xor     eax, eax
        ret
3:      pop     r11
        pop     r10
        jmp     qvm_thunk_qkrn_resolve_metaArrayCast
        .size   VR_MetaArrayCast, . - VR_MetaArrayCast

        .p2align 4
        .globl  VR_MetaArrayInstanceof
        .hidden VR_MetaArrayInstanceof
        .type   VR_MetaArrayInstanceof, @function
VR_MetaArrayInstanceof:
        test    rcx, rcx
        jz      2f
        push    r10
        push    r11
        ARRAY_ACCEPTS 3f
        pop     r11
        pop     r10
        mov     eax, 1
        ret
2:      xor     eax, eax
        ret
3:      pop     r11
        pop     r10
        jmp     qvm_thunk_qkrn_resolve_metaArrayInstanceof
        .size   VR_MetaArrayInstanceof, . - VR_MetaArrayInstanceof
        .section .note.GNU-stack,"",@progbits
