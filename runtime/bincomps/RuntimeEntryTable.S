// The kernel's runtime entry table, its placeholders, and the kernel's own
// descriptor and copy of the table, all made from the X-macro list of
// RuntimeEntries.def.
#define QVM_COPY_BINDING .globl
#define QVM_KERNEL_DESCRIPTOR 1
#include "runtime/common/MultiCPUenv.h"
#include "runtime/bincomps/RuntimeEntryCopy.inc"

// The placeholder of an entry not built yet: writes the entry's name and
// "\r\n" to standard output and ends the process with status 42. Compiled
// code may call it with any stack alignment, so the stack is aligned first.
#define QVM_PLACEHOLDER(label, name_directives)                               \
        .p2align 4;                                                         \
        .type label, @function;                                             \
label:  leaq label##_name(%rip), %rdi;                                      \
        andq $-16, %rsp;                                                    \
        call _ZN4qkrn9bootstrap16placeholderEntryEPKc;                      \
        ud2;                                                                \
        .size label, . - label;                                             \
        .pushsection .rodata.str1.1,"aMS",@progbits,1;                      \
label##_name: name_directives;                                              \
        .popsection

#define QVM_RUNTIME_ENTRY_LIST
#define QVM_RUNTIME_ENTRY(slot, name, convention, kind) \
        QVM_PLACEHOLDER(.Lplaceholder_##name, .asciz #name)
#define QVM_RUNTIME_ENTRY_AT(slot, name, convention, kind, address)
#define QVM_RUNTIME_RESERVED(slot) \
        QVM_PLACEHOLDER(.Lreserved_##slot, .ascii "reserved runtime entry "; .asciz #slot)

        .text
#include "runtime/bincomps/RuntimeEntries.inc"

#undef QVM_RUNTIME_ENTRY
#undef QVM_RUNTIME_ENTRY_AT
#undef QVM_RUNTIME_RESERVED
#define QVM_RUNTIME_ENTRY(slot, name, convention, kind) .quad .Lplaceholder_##name
#define QVM_RUNTIME_ENTRY_AT(slot, name, convention, kind, address) .quad address
#define QVM_RUNTIME_RESERVED(slot) .quad .Lreserved_##slot

// Read-only after relocation.
        .section .data.rel.ro.VR_KernelEntryTable,"aw",@progbits
        .p2align 3
        .globl VR_KernelEntryTable
        .hidden VR_KernelEntryTable
        .type VR_KernelEntryTable, @object
VR_KernelEntryTable:
        .long QVM_RUNTIME_ENTRY_COUNT, QVM_RUNTIME_ENTRY_MINIMUM, QVM_RUNTIME_ENTRIES_COPIED, 0
#include "runtime/bincomps/RuntimeEntries.inc"
        .size VR_KernelEntryTable, . - VR_KernelEntryTable

        .section .note.GNU-stack,"",@progbits
