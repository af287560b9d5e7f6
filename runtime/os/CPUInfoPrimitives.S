# Processor identification primitives. System V calling convention: they are
# called from the kernel's own C++ code (CPUInfo), never from compiled code.

        .text

# int CPUInfo_hasCPUID(void): every x86-64 processor has CPUID.
        .globl  CPUInfo_hasCPUID
        .hidden CPUInfo_hasCPUID
        .type   CPUInfo_hasCPUID, @function
CPUInfo_hasCPUID:
        .cfi_startproc
        movl    $1, %eax
        ret
        .cfi_endproc
        .size   CPUInfo_hasCPUID, .-CPUInfo_hasCPUID

# int CPUInfo_osSavesSSEState(void): a 64-bit system always saves SSE state.
        .globl  CPUInfo_osSavesSSEState
        .hidden CPUInfo_osSavesSSEState
        .type   CPUInfo_osSavesSSEState, @function
CPUInfo_osSavesSSEState:
        .cfi_startproc
        movl    $1, %eax
        ret
        .cfi_endproc
        .size   CPUInfo_osSavesSSEState, .-CPUInfo_osSavesSSEState

# void CPUInfo_cpuid(uint32_t leaf, uint32_t subleaf, CpuidResults* out)
# Stores eax, ebx, ecx and edx at out + 0, 4, 8 and 12; rbx is callee-saved.
        .globl  CPUInfo_cpuid
        .hidden CPUInfo_cpuid
        .type   CPUInfo_cpuid, @function
CPUInfo_cpuid:
        .cfi_startproc
        pushq   %rbx
        .cfi_adjust_cfa_offset 8
        .cfi_rel_offset %rbx, 0
        movq    %rdx, %r8
        movl    %edi, %eax
        movl    %esi, %ecx
        cpuid
        movl    %eax, 0(%r8)
        movl    %ebx, 4(%r8)
        movl    %ecx, 8(%r8)
        movl    %edx, 12(%r8)
        popq    %rbx
        .cfi_adjust_cfa_offset -8
        .cfi_restore %rbx
        ret
        .cfi_endproc
        .size   CPUInfo_cpuid, .-CPUInfo_cpuid

# uint64_t CPUInfo_xgetbv(uint32_t index): EDX:EAX as one value.
        .globl  CPUInfo_xgetbv
        .hidden CPUInfo_xgetbv
        .type   CPUInfo_xgetbv, @function
CPUInfo_xgetbv:
        .cfi_startproc
        movl    %edi, %ecx
        xgetbv
        movl    %eax, %eax
        shlq    $32, %rdx
        orq     %rdx, %rax
        ret
        .cfi_endproc
        .size   CPUInfo_xgetbv, .-CPUInfo_xgetbv

        .section .note.GNU-stack, "", @progbits
