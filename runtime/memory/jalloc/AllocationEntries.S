// The VR_NEW family: the allocation entries compiled code calls.
//
// Convention of compiled code: r15 holds the thread record; arguments come in
// rcx, rdx, r8, r9; the result goes in rax; rbx, rsi, rdi, rbp, r12-r15,
// xmm6, xmm7 and xmm10-xmm15 survive the call. The multi-dimensional entries
// keep every register but rax.
//
// The fixed-size and sized entries carve a cell from the thread's heaplet
// without a call. Every other case enters the C++ allocator (Allocator.cpp)
// through the thunk generated for the routine from RuntimeEntries.def
// (qvm_thunk_<routine>: it moves the arguments to the C convention and keeps
// what C code may change but compiled code expects to survive; the
// multi-dimensional routines' thunks keep every register but rax). The
// entries keep no frame and push nothing before those calls, so the thunks
// record the transition at the entry's caller (the slot above their own
// return address): a walk or a raise inside the C++ allocator sees the
// compiled caller. Each entry
// reads through the thread's trap address before it returns, so that a
// collection can stop the thread there.
#include "runtime/memory/jalloc/AllocationEntryLayout.h"

        .intel_syntax noprefix

// A read through the thread's trap address (clobbers r11).
.macro POLL
        mov     r11, qword ptr [r15 + QA_EE_TRAP_ADDRESS]
        mov     r11, qword ptr [r11]
.endm

// After a call into C++: the poll, then the return, or, when the routine
// left an exception pending (NegativeArraySizeException, OutOfMemoryError,
// an error of the class's initialisation), the exception thrown into the
// compiled caller, whose return address is on top and whose frame base is
// still in rbp (ExceptionHandling_throw0 finds its landing pad; a caller
// without a frame header gets the null result with the exception pending).
.macro RETURN_OR_FORWARD
        POLL
        cmp     qword ptr [r15 + QA_EE_EXCEPTION_OBJ], 0
        jne     ExceptionHandling_throw0
        ret
.endm

.macro ENTRY name
        .globl  \name
        .hidden \name
        .type   \name, @function
        .p2align 4
\name:
.endm

.macro END name
        .size   \name, . - \name
.endm

// Clears the u64 words [base + from, base + to) through the scratch register
// `zero`, which must not be `base`.
.macro CLEAR_WORDS base, from, to, zero
        .if     \to > \from
        xor     \zero\()d, \zero\()d
        .set    qa_off, \from
        .rept   (\to - \from) >> 3
        mov     qword ptr [\base + qa_off], \zero
        .set    qa_off, qa_off + 8
        .endr
        .endif
.endm

// An entry that is nothing but a call into C++.
.macro CXX_ENTRY name, routine
        ENTRY   \name
        call    qvm_thunk_\routine
        RETURN_OR_FORWARD
        END     \name
.endm

        .text

// ---- Fixed-size instances: VR_NEWn (type descriptor) -------------------

.macro NEW_FIXED name, cell
        ENTRY   \name
        mov     eax, dword ptr [rcx + QA_TD_OBJ_TYPE_INFO]
        test    al, 1
        jz      2f
        mov     r8, qword ptr [r15 + QA_EE_SMALL_HEAPLETS + ((\cell >> 3) - 3) * 16]
        test    r8b, 1
        jnz     2f
        mov     r9d, r8d
        and     r9d, 0x3fff
        cmp     r9d, QA_BOUND(\cell)
        jae     2f
        lea     r9, [r8 + \cell]
        mov     qword ptr [r15 + QA_EE_SMALL_HEAPLETS + ((\cell >> 3) - 3) * 16], r9
        mov     r9, r8
        and     r9, -8
        and     eax, QA_TEMPLATE_CLEAR
        mov     qword ptr [r9], rax
        mov     qword ptr [r9 + 8], rcx
        mov     qword ptr [r9 + 0x10], 0
        test    r8b, 2
        jnz     1f
        CLEAR_WORDS r9, 0x18, \cell, r10
1:      test    al, QA_FINALIZABLE
        jnz     3f
        lea     rax, [r9 + 0x11]
        POLL
        ret
2:      mov     edx, \cell
        call    qvm_thunk_qkrn_alloc_newFixed
        RETURN_OR_FORWARD
3:      lea     rcx, [r9 + 0x11]
        call    qvm_thunk_qkrn_alloc_registerFinalizable
        RETURN_OR_FORWARD
        END     \name
.endm

        NEW_FIXED VR_NEW16, 24
        NEW_FIXED VR_NEW24, 24
        NEW_FIXED VR_NEW32, 32
        NEW_FIXED VR_NEW40, 40
        NEW_FIXED VR_NEW48, 48
        NEW_FIXED VR_NEW56, 56
        NEW_FIXED VR_NEW64, 64
        NEW_FIXED VR_NEW72, 72
        NEW_FIXED VR_NEW80, 80
        NEW_FIXED VR_NEW88, 88
        NEW_FIXED VR_NEW96, 96

// ---- VR_NEW (type descriptor): any instance --------------------------------

// The length of one `movups xmmword ptr [r9/r11 - d8], xmm0`.
        .set    QA_CLEAR_STORE_BYTES, 5

        ENTRY   VR_NEW
        mov     eax, dword ptr [rcx + QA_TD_OBJ_TYPE_INFO]
        test    al, 1
        jz      2f
        test    eax, QA_LARGE
        jnz     2f
        mov     r8d, eax
        and     r8d, QA_SIZE_MASK
        cmp     r8d, 256
        ja      2f
        mov     r9d, 24
        cmp     r8d, r9d
        cmovb   r8d, r9d
        lea     r10, [r15 + r8 * 2 + QA_EE_SMALL_HEAPLETS - 48]
        mov     r9, qword ptr [r10]
        test    r9b, 1
        jnz     2f
        mov     r11d, r9d
        and     r11d, 0x3fff
        cmp     r11d, dword ptr [r10 + QA_HEAPLET_HIGH]
        jae     2f
        lea     r11, [r9 + r8]
        mov     qword ptr [r10], r11
        mov     r10, r9
        and     r10, -8
        and     eax, QA_TEMPLATE_CLEAR & QA_FLAGS_MASK
        or      eax, r8d
        mov     qword ptr [r10], rax
        mov     qword ptr [r10 + 8], rcx
        mov     qword ptr [r10 + 0x10], 0
        test    r9b, 2
        jnz     1f
        // Clears [+0x18, end) without a loop: k = ceil((size - 0x18) / 16)
        // 16-byte stores ending at the cell's end, entered k stores before
        // the end of an unrolled run of 15. The lowest store may reach back
        // to +0x10, over the lock word just written as 0.
        lea     r11, [r10 + r8]
        lea     edx, [r8 - 0x18 + 15]
        shr     edx, 4
        lea     edx, [rdx + rdx * 4]
        lea     rcx, [rip + 5f]
        sub     rcx, rdx
        lea     r9, [r11 - 128]
        pxor    xmm0, xmm0
        jmp     rcx
4:      .set    qa_off, 112
        .rept   7
        movups  xmmword ptr [r9 - qa_off], xmm0
        .set    qa_off, qa_off - 16
        .endr
        .set    qa_off, 128
        .rept   8
        movups  xmmword ptr [r11 - qa_off], xmm0
        .set    qa_off, qa_off - 16
        .endr
5:
        .if     (5b - 4b) != 15 * QA_CLEAR_STORE_BYTES
        .error  "VR_NEW: the clearing stores must all have the same length"
        .endif
1:      test    al, QA_FINALIZABLE
        jnz     3f
        lea     rax, [r10 + 0x11]
        POLL
        ret
2:      call    qvm_thunk_qkrn_alloc_newInstance
        RETURN_OR_FORWARD
3:      lea     rcx, [r10 + 0x11]
        call    qvm_thunk_qkrn_alloc_registerFinalizable
        RETURN_OR_FORWARD
        END     VR_NEW

// ---- Sized primitive arrays: VR_NEW_ARRAYn (tag word, element, length) ---

.macro NEW_ARRAY_SIZED name, cell
        ENTRY   \name
        mov     r9, qword ptr [r15 + QA_EE_SMALL_HEAPLETS + ((\cell >> 3) - 3) * 16]
        test    r9b, 1
        jnz     2f
        mov     r10d, r9d
        and     r10d, 0x3fff
        cmp     r10d, QA_BOUND(\cell)
        jae     2f
        lea     r10, [r9 + \cell]
        mov     qword ptr [r15 + QA_EE_SMALL_HEAPLETS + ((\cell >> 3) - 3) * 16], r10
        mov     r10, r9
        and     r10, -8
        .if     \cell == 48
        mov     eax, QA_PRIM_ARRAY_TAGS | 48
        .else
        mov     eax, ecx
        .endif
        mov     qword ptr [r10], rax
        lea     rax, [rip + QKRN_ArrayTD]
        mov     qword ptr [r10 + 8], rax
        mov     qword ptr [r10 + 0x10], 0
        movzx   eax, byte ptr [rdx + QA_TD_ELEM_TYPE_CODE]
        shl     eax, 16
        or      eax, QA_BUNDLE_1D
        mov     qword ptr [r10 + 0x18], rax
        mov     eax, r8d
        mov     qword ptr [r10 + 0x20], rax
        mov     qword ptr [r10 + 0x28], rdx
        test    r9b, 2
        jnz     1f
        CLEAR_WORDS r10, 0x30, \cell, r9
1:      lea     rax, [r10 + 0x11]
        POLL
        ret
2:      mov     r9d, \cell
        call    qvm_thunk_qkrn_alloc_newArraySized
        RETURN_OR_FORWARD
        END     \name
.endm

        NEW_ARRAY_SIZED VR_NEW_ARRAY48, 48
        NEW_ARRAY_SIZED VR_NEW_ARRAY56, 56
        NEW_ARRAY_SIZED VR_NEW_ARRAY64, 64
        NEW_ARRAY_SIZED VR_NEW_ARRAY72, 72
        NEW_ARRAY_SIZED VR_NEW_ARRAY80, 80
        NEW_ARRAY_SIZED VR_NEW_ARRAY88, 88
        NEW_ARRAY_SIZED VR_NEW_ARRAY96, 96
        NEW_ARRAY_SIZED VR_NEW_ARRAY104, 104
        NEW_ARRAY_SIZED VR_NEW_ARRAY112, 112

// No array is smaller than 48 bytes: these forward to the generic routine.
        ENTRY   VR_NEW_ARRAY24
        jmp     Allocator_newArrayGeneric
        END     VR_NEW_ARRAY24
        ENTRY   VR_NEW_ARRAY32
        jmp     Allocator_newArrayGeneric
        END     VR_NEW_ARRAY32
        ENTRY   VR_NEW_ARRAY40
        jmp     Allocator_newArrayGeneric
        END     VR_NEW_ARRAY40

// ---- String pairs: VR_NEW_STRINGn (tag word of the char[], count) --------

.macro NEW_STRING_SIZED name, cell
        ENTRY   \name
        mov     r8, qword ptr [rip + QKRN_StringEntryRefs]
        test    r8, r8
        jz      2f
        test    byte ptr [r8 + QA_TD_OBJ_TYPE_INFO], 1
        jz      2f
        mov     r9, qword ptr [r15 + QA_EE_KEY_HEAPLETS + ((\cell >> 3) - 3) * 16]
        test    r9b, 1
        jnz     2f
        mov     r10d, r9d
        and     r10d, 0x3fff
        cmp     r10d, QA_BOUND(\cell)
        jae     2f
        lea     r10, [r9 + \cell]
        mov     qword ptr [r15 + QA_EE_KEY_HEAPLETS + ((\cell >> 3) - 3) * 16], r10
        and     r9, -8
        mov     qword ptr [r9], 0x4028
        mov     qword ptr [r9 + 8], r8
        mov     qword ptr [r9 + 0x10], 0
        lea     rax, [r9 + 0x39]
        mov     qword ptr [r9 + 0x18], rax
        mov     eax, edx
        mov     qword ptr [r9 + 0x20], rax
        mov     eax, ecx
        mov     qword ptr [r9 + 0x28], rax
        lea     rax, [rip + QKRN_ArrayTD]
        mov     qword ptr [r9 + 0x30], rax
        mov     qword ptr [r9 + 0x38], 0
        mov     qword ptr [r9 + 0x40], QA_BUNDLE_1D | 0x30000
        mov     eax, edx
        mov     qword ptr [r9 + 0x48], rax
        mov     rax, qword ptr [rip + QKRN_StringEntryRefs + 8]
        mov     qword ptr [r9 + 0x50], rax
        lea     rax, [r9 + 0x11]
        POLL
        ret
2:      mov     r8d, \cell
        call    qvm_thunk_qkrn_alloc_newStringSized
        RETURN_OR_FORWARD
        END     \name
.endm

        NEW_STRING_SIZED VR_NEW_STRING88, 88
        NEW_STRING_SIZED VR_NEW_STRING96, 96
        NEW_STRING_SIZED VR_NEW_STRING104, 104
        NEW_STRING_SIZED VR_NEW_STRING112, 112
        NEW_STRING_SIZED VR_NEW_STRING120, 120
        NEW_STRING_SIZED VR_NEW_STRING128, 128
        NEW_STRING_SIZED VR_NEW_STRING136, 136
        NEW_STRING_SIZED VR_NEW_STRING144, 144

// No string pair is smaller than 88 bytes: these forward to the generic
// routine.
        ENTRY   VR_NEW_STRING56
        jmp     Allocator_newStringGeneric
        END     VR_NEW_STRING56
        ENTRY   VR_NEW_STRING64
        jmp     Allocator_newStringGeneric
        END     VR_NEW_STRING64
        ENTRY   VR_NEW_STRING72
        jmp     Allocator_newStringGeneric
        END     VR_NEW_STRING72
        ENTRY   VR_NEW_STRING80
        jmp     Allocator_newStringGeneric
        END     VR_NEW_STRING80

// ---- Generic routines and the entries without a fast path ---------------

        // (tag word, element descriptor, length)
        CXX_ENTRY Allocator_newArrayGeneric, qkrn_alloc_newArrayGeneric
        // (tag word, count)
        CXX_ENTRY Allocator_newStringGeneric, qkrn_alloc_newStringGeneric
        // (length)
        CXX_ENTRY VR_NEW_OBJECT_ARRAY, qkrn_alloc_newObjectArray
        CXX_ENTRY VR_NEW_CHAR_ARRAY, qkrn_alloc_newCharArray
        // (element descriptor, dimensions, length)
        CXX_ENTRY VR_NEW_ARRAY_MD_1SPEC, qkrn_alloc_newArrayMD1Spec
        // (element descriptor, length 0, length 1)
        CXX_ENTRY VR_NEW_ARRAY_2D, qkrn_alloc_newArray2D
        // (array, new length, count to keep, no-in-place flag)
        CXX_ENTRY VR_EXPAND_ARRAY, qkrn_alloc_expandArray

        // (element descriptor, dimensions, count, u32 lengths outermost first)
        ENTRY   VR_NEW_ARRAY_MD
        call    qvm_thunk_qkrn_alloc_newArrayMD
        push    r11
        POLL
        pop     r11
        cmp     qword ptr [r15 + QA_EE_EXCEPTION_OBJ], 0
        jne     ExceptionHandling_throw0
        ret
        END     VR_NEW_ARRAY_MD

        // (element descriptor, dimensions, count, u64 slots innermost first)
        ENTRY   VR_NEW_ARRAY_MD_REVERSE
        call    qvm_thunk_qkrn_alloc_newArrayMDReverse
        push    r11
        POLL
        pop     r11
        cmp     qword ptr [r15 + QA_EE_EXCEPTION_OBJ], 0
        jne     ExceptionHandling_throw0
        ret
        END     VR_NEW_ARRAY_MD_REVERSE

// ---- Dispatchers: no frame, one compare, one size, one indirect jump -----

        // (element-size shift, element descriptor, length)
        ENTRY   VR_NEW_PRIMARRAY
        cmp     r8d, QA_MAX_PRIM_LENGTH
        ja      1f
        mov     r10d, r8d
        shl     r10d, cl
        add     r10d, 0x37
        and     r10d, -8
        cmp     r10d, QA_MAX_DISPATCHED_ARRAY_SIZE
        ja      1f
        mov     ecx, r10d
        or      ecx, QA_PRIM_ARRAY_TAGS
        mov     rax, -0x100000000
        or      rcx, rax
        shr     r10d, 3
        lea     rax, [rip + QKRN_ArrayDispatchTable]
        jmp     qword ptr [rax + r10 * 8]
1:      jmp     qword ptr [rip + QKRN_ArrayDispatchTable]
        END     VR_NEW_PRIMARRAY

        // (unused, element descriptor, length)
        ENTRY   VR_NEW_REFARRAY
        cmp     r8d, QA_MAX_REF_LENGTH
        ja      1f
        lea     r10d, [r8 * 8 + 0x37]
        and     r10d, -8
        mov     ecx, r10d
        or      ecx, QA_REF_ARRAY_TAGS
        mov     rax, -0x100000000
        or      rcx, rax
        shr     r10d, 3
        lea     rax, [rip + QKRN_ArrayDispatchTable]
        jmp     qword ptr [rax + r10 * 8]
1:      jmp     qword ptr [rip + QKRN_ArrayDispatchTable]
        END     VR_NEW_REFARRAY

        // (unused, count)
        ENTRY   VR_NEW_STRING
        cmp     edx, QA_MAX_KSTRING_CHARS
        ja      1f
        lea     r10d, [rdx * 2 + 0x37]
        and     r10d, -8
        mov     ecx, r10d
        or      ecx, QA_PRIM_ARRAY_TAGS
        mov     rax, -0x100000000
        or      rcx, rax
        shr     r10d, 3
        lea     rax, [rip + QKRN_StringDispatchTable]
        jmp     qword ptr [rax + r10 * 8]
1:      jmp     qword ptr [rip + QKRN_StringDispatchTable]
        END     VR_NEW_STRING

// ---- The kernel's own dispatch tables ------------------------------------

        .data
        .p2align 3
        .globl  QKRN_ArrayDispatchTable
        .hidden QKRN_ArrayDispatchTable
        .type   QKRN_ArrayDispatchTable, @object
QKRN_ArrayDispatchTable:
        .rept   6
        .quad   Allocator_newArrayGeneric
        .endr
        .quad   VR_NEW_ARRAY48, VR_NEW_ARRAY56, VR_NEW_ARRAY64, VR_NEW_ARRAY72
        .quad   VR_NEW_ARRAY80, VR_NEW_ARRAY88, VR_NEW_ARRAY96, VR_NEW_ARRAY104
        .quad   VR_NEW_ARRAY112
        .size   QKRN_ArrayDispatchTable, . - QKRN_ArrayDispatchTable

        .globl  QKRN_StringDispatchTable
        .hidden QKRN_StringDispatchTable
        .type   QKRN_StringDispatchTable, @object
QKRN_StringDispatchTable:
        .rept   6
        .quad   Allocator_newStringGeneric
        .endr
        .quad   VR_NEW_STRING88, VR_NEW_STRING96, VR_NEW_STRING104, VR_NEW_STRING112
        .quad   VR_NEW_STRING120, VR_NEW_STRING128, VR_NEW_STRING136, VR_NEW_STRING144
        .size   QKRN_StringDispatchTable, . - QKRN_StringDispatchTable

        .section .note.GNU-stack, "", @progbits
