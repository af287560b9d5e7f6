// The catalogue's constant data entries: sign masks for floating-point code
// (16-aligned, so that compiled code may use them as packed operands), pi/4,
// the x87 control-word pairs and the extended-precision scale factors.
        .section .rodata.qvm_runtime_data,"a",@progbits

.macro DATUM name, align
        .p2align \align
        .globl  \name
        .hidden \name
        .type   \name, @object
\name:
.endm

        DATUM   VR_DOUBLE_SIGN_FLIP, 4
        .quad   0x8000000000000000, 0
        .size   VR_DOUBLE_SIGN_FLIP, 16
        DATUM   VR_DOUBLE_SIGN_MASK, 4
        .quad   0x7FFFFFFFFFFFFFFF, 0
        .size   VR_DOUBLE_SIGN_MASK, 16
        DATUM   VR_FLOAT_SIGN_FLIP, 4
        .long   0x80000000, 0, 0, 0
        .size   VR_FLOAT_SIGN_FLIP, 16
        DATUM   VR_FLOAT_SIGN_MASK, 4
        .long   0x7FFFFFFF, 0, 0, 0
        .size   VR_FLOAT_SIGN_MASK, 16
        DATUM   VR_PI_DIVIDE_FOUR, 3
        .quad   0x3FE921FB54442D18
        .size   VR_PI_DIVIDE_FOUR, 8
        DATUM   Q2J_FPPCW_default, 1
        .short  0x023F, 0x033F
        .size   Q2J_FPPCW_default, 4
        DATUM   Q2J_FPPCW_float, 1
        .short  0x003F, 0x0E3F
        .size   Q2J_FPPCW_float, 4
// 80-bit extended values: the 64-bit significand, then sign and exponent.
        DATUM   Q2J_FPP_K1, 4
        .quad   0x8000000000000000
        .short  0x03FF
        .size   Q2J_FPP_K1, 10
        DATUM   Q2J_FPP_K2, 4
        .quad   0x8000000000000000
        .short  0x7BFF
        .size   Q2J_FPP_K2, 10

        .section .note.GNU-stack,"",@progbits
