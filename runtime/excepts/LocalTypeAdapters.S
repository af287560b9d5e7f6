// The local-type adapters; see LocalTypeAdapters.h.
#include "runtime/excepts/LocalTypeAdapters.h"
#include "runtime/jobject/declared/ThreadLayout.h"

// The kernel's entry table: a 16-byte header, then one word per slot.
#define ENTRY_WORD(slot) (VR_KernelEntryTable + 16 + 8 * (slot))
// The component descriptor's word holding the local types table.
#define LOCAL_TYPES_TABLE (VR_ComponentDescriptor + 0x28)

.macro ADAPTER name, slot
        .data
        .p2align 4
// The adapter's own segment: no class, outside the index.
\name\()_segment:
        .quad   0, 0, \name
        .long   \name\()_end - \name
        .long   0, 0, 0

        .text
        .globl  \name
        .hidden \name
        .type   \name, @function
        .p2align 4
\name:
        pushq   %rbp
        leaq    \name\()_segment(%rip), %rbp
        pushq   %rbp
        movq    %rsp, %rbp
        pushq   %rcx
        pushq   %rax
        movl    %ecx, %ecx
        movq    LOCAL_TYPES_TABLE(%rip), %rax
        movq    (%rax,%rcx,8), %rcx
        popq    %rax
        call    *ENTRY_WORD(\slot)(%rip)
        movq    -8(%rbp), %rcx
        cmpq    $0, EXECENV_exceptionObj(%r15)
        jne     1f
        leaq    8(%rbp), %rsp
        popq    %rbp
        ret
1:      movq    %rbp, %rsp
        jmp     VR_ForwardException
        .p2align 4
\name\()_end:
        .size   \name, . - \name
.endm

        ADAPTER VR_Clinit, QVM_SLOT_Q2J_INIT_CLASS
        ADAPTER VR_Activate, QVM_SLOT_VRS_Activate
        ADAPTER VR_ThrowNewThrowable0, QVM_SLOT_VR_ThrowNewThrowable1
        ADAPTER VR_ThrowNewThrowableByString0, QVM_SLOT_VR_ThrowNewThrowableByString1
        ADAPTER VR_ThrowNewThrowableByInt0, QVM_SLOT_VR_ThrowNewThrowableByInt1
        ADAPTER VR_ThrowClassCastException, QVM_SLOT_VRS_ThrowClassCastException
        ADAPTER VR_ThrowInstantiationError, QVM_SLOT_VRS_ThrowInstantiationError

        .section .note.GNU-stack,"",@progbits
