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
// interfaces, primitives, other shapes and every failure, but the tests'
// refusals answered below) goes, arguments
// untouched and the caller's return address on top, to the forwarding
// thunks of the C++ bodies. Changes only rax. The array tag is bit 30 of
// the header word 0x11 below the reference; the dimensions (u8) are at
// reference + 10 and the element descriptor at + 23.

// Falls through when the array in rcx has edx dimensions over the element
// descriptor in rax or a subclass of it; jumps to \slow otherwise. Uses r10
// and r11.
.macro  ARRAY_ACCEPTS_ELEMENT slow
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

// ARRAY_ACCEPTS_ELEMENT over the resolved element of the absent descriptor
// in r8; an unresolved one jumps to \slow.
.macro  ARRAY_ACCEPTS slow
        mov     rax, qword ptr [r8 + 0x10]
        test    rax, rax
        jz      \slow
        ARRAY_ACCEPTS_ELEMENT \slow
.endm

// Answers 0 (ret) when the descriptor in rax is a class other than
// java.lang.Object, for which ARRAY_ACCEPTS_ELEMENT has taken every array
// that is an instance (see below); falls through otherwise.
.macro  ARRAY_REFUSES_DEFINITELY
        cmp     word ptr [rax + 8], 3
        jne     9f
        cmp     dword ptr [rax + 0xb4], 0
        je      9f
        xor     eax, eax
        ret
9:
.endm

// One entry of the four: \name checks against \absent (1: r8 is an absent
// descriptor; 0: r8 is the element's descriptor) for a \cast (1: answers the
// object; 0: a test, answers 1 or 0) and leaves the rest to \thunk.
.macro  ARRAY_CHECK name, absent, cast, thunk
        .p2align 4
        .globl  \name
        .hidden \name
        .type   \name, @function
\name:
        test    rcx, rcx
        jz      2f
        push    r10
        push    r11
        .if     \absent
        ARRAY_ACCEPTS 3f
        .else
        mov     rax, r8
        ARRAY_ACCEPTS_ELEMENT 3f
        .endif
        pop     r11
        pop     r10
        .if     \cast
        mov     rax, rcx
        .else
        mov     eax, 1
        .endif
        ret
2:      xor     eax, eax
        ret
3:      pop     r11
        pop     r10
        .if     \cast == 0
        .if     \absent
        mov     rax, qword ptr [r8 + 0x10]
        test    rax, rax
        jz      4f
        .else
        mov     rax, r8
        .endif
        ARRAY_REFUSES_DEFINITELY
        .endif
4:      jmp     \thunk
        .size   \name, . - \name
.endm

// The tests also answer false without a call when the element is (resolved
// to) a class other than java.lang.Object (level above 0): only an array of
// exactly those dimensions over that class or a subclass is such an array,
// and ARRAY_ACCEPTS_ELEMENT has taken every one of them (a deeper array's
// elements are arrays, which are below java.lang.Object alone; an array of
// interfaces or primitives is below no such class).
        ARRAY_CHECK VR_MetaArrayCast, 1, 1, qvm_thunk_qkrn_resolve_metaArrayCast
        ARRAY_CHECK VR_MetaArrayInstanceof, 1, 0, qvm_thunk_qkrn_resolve_metaArrayInstanceof

// VR_ArrayCast and VR_ArrayIs (object in rcx, dimensions in edx, element
// descriptor in r8): the same checks against an array type whose element
// was known when the caller was compiled, answered the same way without a
// call; the rest goes to the forwarding thunks of the C++ bodies
// (TypeCheckEntries.cpp), arguments untouched.
        ARRAY_CHECK VR_ArrayCast, 0, 1, qvm_thunk_qkrn_typechecks_arrayCast
        ARRAY_CHECK VR_ArrayIs, 0, 0, qvm_thunk_qkrn_typechecks_arrayIs
        .section .note.GNU-stack,"",@progbits
