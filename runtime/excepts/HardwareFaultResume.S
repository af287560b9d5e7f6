/* Resume points of hardware faults; see HardwareFaultResume.h. */

        .data
        .p2align 3
        .globl  HardwareFaultResume_targets
        .hidden HardwareFaultResume_targets
HardwareFaultResume_targets:
        .quad   .Lnull_unavailable
        .quad   .Ldivision_unavailable
        .quad   .Loverflow_unavailable
        .globl  HardwareFaultResume_defaults
        .hidden HardwareFaultResume_defaults
HardwareFaultResume_defaults:
        .quad   .Lnull_unavailable
        .quad   .Ldivision_unavailable
        .quad   .Loverflow_unavailable

        .section .rodata.str1.1, "aMS", @progbits, 1
.Lnull_name:
        .asciz  "hardwareNullPointerHandler"
.Ldivision_name:
        .asciz  "hardwareDivisionByZeroHandler"
.Loverflow_name:
        .asciz  "hardwareStackOverflowHandler"

        .text

#define RESUME_POINT(name, index)               \
        .globl  name;                           \
        .hidden name;                           \
        .type   name, @function;                \
        .p2align 4;                             \
name:                                           \
        jmp     *HardwareFaultResume_targets + 8 * index(%rip); \
        .size   name, . - name

RESUME_POINT(hardwareNullPointerHandler, 0)
RESUME_POINT(hardwareDivisionByZeroHandler, 1)
RESUME_POINT(hardwareStackOverflowHandler, 2)

/* The defaults: the process ends on the thread's own stack, realigned. */
#define UNAVAILABLE(label, text)                \
        .p2align 4;                             \
label:                                          \
        leaq    text(%rip), %rdi;               \
        andq    $-16, %rsp;                     \
        call    HardwareFaultResume_unavailable; \
        ud2

UNAVAILABLE(.Lnull_unavailable, .Lnull_name)
UNAVAILABLE(.Ldivision_unavailable, .Ldivision_name)
UNAVAILABLE(.Loverflow_unavailable, .Loverflow_name)

        .section .note.GNU-stack, "", @progbits
