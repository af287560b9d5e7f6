// TEMPORARY SEAM (see ExceptionClasses.h): the constructors of the standard
// exception classes, entered as compiled code enters a method (`this` in rcx,
// a reference, that is the object address + 1; the String in rdx).
        .intel_syntax noprefix
        .text

// <init>()V: the fields are already clear.
        .globl  ExceptionClasses_initNoArgs
        .hidden ExceptionClasses_initNoArgs
        .type   ExceptionClasses_initNoArgs, @function
        .p2align 4
ExceptionClasses_initNoArgs:
        ret
        .size   ExceptionClasses_initNoArgs, . - ExceptionClasses_initNoArgs

// <init>(Ljava/lang/String;)V: detailMessage = the String.
        .globl  ExceptionClasses_initString
        .hidden ExceptionClasses_initString
        .type   ExceptionClasses_initString, @function
        .p2align 4
ExceptionClasses_initString:
        mov     qword ptr [rcx + 8 - 1], rdx
        ret
        .size   ExceptionClasses_initString, . - ExceptionClasses_initString

        .section .note.GNU-stack,"",@progbits
