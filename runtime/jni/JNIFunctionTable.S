// The JNIEnv function table: 233 slots, 0-3 null, 4-232 from
// JNIFunctions.inc, each of kind built or dispatch (any other kind names
// no macro here, so the assembler refuses it). A dispatch slot (the
// variadic Call<Type>Method and CallStatic<Type>Method) is an entry that
// jumps through the method ID's first word (the third argument, rdx) with
// every argument register unchanged: the accessor of the method's own
// return type does the call.

        .macro  qvm_jni_entry_built name
        .endm

        .macro  qvm_jni_entry_dispatch name
        .text
        .p2align 4
        .globl  qkrn_jni_\name
        .hidden qkrn_jni_\name
        .type   qkrn_jni_\name, @function
qkrn_jni_\name:
        jmp     *(%rdx)
        .size   qkrn_jni_\name, . - qkrn_jni_\name
        .endm

        .macro  qvm_jni_slot_built name
        .quad   qkrn_jni_\name
        .endm
        .macro  qvm_jni_slot_dispatch name
        .quad   qkrn_jni_\name
        .endm

#define QVM_JNI_SLOT(slot, name, kind) qvm_jni_entry_##kind name
#include "runtime/jni/JNIFunctions.inc"
#undef QVM_JNI_SLOT

        .section .data.rel.ro, "aw"
        .p2align 3
        .globl  qkrn_jniFunctionTable
        .hidden qkrn_jniFunctionTable
        .type   qkrn_jniFunctionTable, @object
qkrn_jniFunctionTable:
        .quad   0, 0, 0, 0
#define QVM_JNI_SLOT(slot, name, kind) qvm_jni_slot_##kind name
#include "runtime/jni/JNIFunctions.inc"
#undef QVM_JNI_SLOT
        .size   qkrn_jniFunctionTable, . - qkrn_jniFunctionTable

        .section .note.GNU-stack,"",@progbits
