// The constructors of the stand-in exception classes (ExceptionStandIns.h),
// entered as compiled code enters a method (`this` in rcx, a reference, that
// is the object address + 1; the String in rdx).
        .intel_syntax noprefix
        .text

// <init>()V: the fields are already clear.
        .globl  ExceptionStandIns_initNoArgs
        .hidden ExceptionStandIns_initNoArgs
        .type   ExceptionStandIns_initNoArgs, @function
        .p2align 4
ExceptionStandIns_initNoArgs:
        ret
        .size   ExceptionStandIns_initNoArgs, . - ExceptionStandIns_initNoArgs

// <init>(Ljava/lang/String;)V: detailMessage = the String.
        .globl  ExceptionStandIns_initString
        .hidden ExceptionStandIns_initString
        .type   ExceptionStandIns_initString, @function
        .p2align 4
ExceptionStandIns_initString:
        mov     qword ptr [rcx + 8 - 1], rdx
        ret
        .size   ExceptionStandIns_initString, . - ExceptionStandIns_initString

        .section .note.GNU-stack,"",@progbits
