// The standalone harness's entry into compiled methods and the runtime
// entries they call, in the catalogue's conventions (arguments in RCX, RDX,
// R8, R9; every register but the result preserved).
//
// cg_enter(CgCall*) calls a compiled method with the VEX convention: r15 the
// fake thread record, rbp 0, canaries in every register the convention
// preserves (rbx, rsi, rdi, r12-r14, xmm6, xmm7, xmm10-xmm15), the register
// and stack arguments as CgCall gives them; after the return it records
// rax, xmm0 and a bit for every preserved register that changed.
        .intel_syntax noprefix
        .text

// struct CgCall field offsets.
#define CALL_CODE 0
#define CALL_GPR 8
#define CALL_XMM 40
#define CALL_NSTACK 72
#define CALL_STACK 80
#define CALL_EE 88
#define CALL_RAX 96
#define CALL_XMM0 104
#define CALL_CLOBBERED 112

        .globl cg_enter
        .type cg_enter, @function
cg_enter:
        push    rbp
        push    rbx
        push    r12
        push    r13
        push    r14
        push    r15
        push    rdi
        mov     [rip + cg_current], rdi
        // The stack arguments, 16-byte aligned at the call.
        mov     rcx, [rdi + CALL_NSTACK]
        mov     rax, rcx
        and     rax, 1
        shl     rax, 3
        sub     rsp, rax
        mov     [rip + cg_pad], rax
        mov     rsi, [rdi + CALL_STACK]
1:      test    rcx, rcx
        jz      2f
        dec     rcx
        push    qword ptr [rsi + 8 * rcx]
        jmp     1b
2:      mov     rbx, [rip + cg_canary_rbx]
        mov     rsi, [rip + cg_canary_rsi]
        mov     r12, [rip + cg_canary_r12]
        mov     r13, [rip + cg_canary_r13]
        mov     r14, [rip + cg_canary_r14]
        movq    xmm6, [rip + cg_canary_xmm + 0]
        movq    xmm7, [rip + cg_canary_xmm + 8]
        movq    xmm10, [rip + cg_canary_xmm + 16]
        movq    xmm11, [rip + cg_canary_xmm + 24]
        movq    xmm12, [rip + cg_canary_xmm + 32]
        movq    xmm13, [rip + cg_canary_xmm + 40]
        movq    xmm14, [rip + cg_canary_xmm + 48]
        movq    xmm15, [rip + cg_canary_xmm + 56]
        movq    xmm0, [rdi + CALL_XMM + 0]
        movq    xmm1, [rdi + CALL_XMM + 8]
        movq    xmm2, [rdi + CALL_XMM + 16]
        movq    xmm3, [rdi + CALL_XMM + 24]
        mov     r15, [rdi + CALL_EE]
        mov     rcx, [rdi + CALL_GPR + 0]
        mov     rdx, [rdi + CALL_GPR + 8]
        mov     r8, [rdi + CALL_GPR + 16]
        mov     r9, [rdi + CALL_GPR + 24]
        mov     rax, [rdi + CALL_CODE]
        mov     rdi, [rip + cg_canary_rdi]
        xor     ebp, ebp
        call    rax
        mov     r11, [rip + cg_current]
        mov     [r11 + CALL_RAX], rax
        movq    [r11 + CALL_XMM0], xmm0
        xor     eax, eax
        cmp     rbx, [rip + cg_canary_rbx]
        setne   al
        xor     ecx, ecx
        cmp     rsi, [rip + cg_canary_rsi]
        setne   cl
        shl     ecx, 1
        or      eax, ecx
        xor     ecx, ecx
        cmp     rdi, [rip + cg_canary_rdi]
        setne   cl
        shl     ecx, 2
        or      eax, ecx
        xor     ecx, ecx
        cmp     r12, [rip + cg_canary_r12]
        setne   cl
        shl     ecx, 3
        or      eax, ecx
        xor     ecx, ecx
        cmp     r13, [rip + cg_canary_r13]
        setne   cl
        shl     ecx, 4
        or      eax, ecx
        xor     ecx, ecx
        cmp     r14, [rip + cg_canary_r14]
        setne   cl
        shl     ecx, 5
        or      eax, ecx
        xor     ecx, ecx
        cmp     r15, [r11 + CALL_EE]
        setne   cl
        shl     ecx, 6
        or      eax, ecx
        xor     ecx, ecx
        test    rbp, rbp
        setne   cl
        shl     ecx, 7
        or      eax, ecx
.irp n, 0, 1, 2, 3, 4, 5, 6, 7
        .if \n == 0
        movq    rcx, xmm6
        .elseif \n == 1
        movq    rcx, xmm7
        .elseif \n == 2
        movq    rcx, xmm10
        .elseif \n == 3
        movq    rcx, xmm11
        .elseif \n == 4
        movq    rcx, xmm12
        .elseif \n == 5
        movq    rcx, xmm13
        .elseif \n == 6
        movq    rcx, xmm14
        .else
        movq    rcx, xmm15
        .endif
        xor     edx, edx
        cmp     rcx, [rip + cg_canary_xmm + 8 * \n]
        setne   dl
        shl     edx, 8 + \n
        or      eax, edx
.endr
        mov     [r11 + CALL_CLOBBERED], rax
        // Back to the frame of cg_enter: the saved rdi sits above the stack
        // arguments and the pad.
        mov     rcx, [r11 + CALL_NSTACK]
        lea     rsp, [rsp + 8 * rcx]
        add     rsp, [rip + cg_pad]
        pop     rdi
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     rbx
        pop     rbp
        ret
        .size cg_enter, . - cg_enter

// Saves every general and XMM register but rsp, aligns the stack and calls
// the C helper with rdi, rsi as set before; restores all but rax.
.macro CALL_PRESERVING helper
        push    rbp
        mov     rbp, rsp
        and     rsp, -16
        push    rax
        push    rcx
        push    rdx
        push    rbx
        push    rsi
        push    rdi
        push    r8
        push    r9
        push    r10
        push    r11
        push    r12
        push    r13
        push    r14
        push    r15
        sub     rsp, 256
.irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  [rsp + 16 * \n], xmm\n
.endr
        call    \helper
.irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        movdqu  xmm\n, [rsp + 16 * \n]
.endr
        add     rsp, 256
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     r11
        pop     r10
        pop     r9
        pop     r8
        pop     rdi
        pop     rsi
        pop     rbx
        pop     rdx
        pop     rcx
        add     rsp, 8
        mov     rsp, rbp
        pop     rbp
.endm

// A throw: the helper records the exception and the throw site (the return
// address minus one) in the thread record and answers the catch entry of
// the method the site is in; the frame (rbp) is that method's. Like the
// kernel's throw entries it keeps every register the convention preserves
// (the method's frame may save none of rsi, rdi and the xmm ones).
.macro THROW_ENTRY name, kind
        .globl \name
        .type \name, @function
\name:
        push    rsi
        push    rdi
        mov     rsi, [rsp + 16]
        mov     edi, \kind
        mov     rdx, rcx
        CALL_PRESERVING cg_throw
        pop     rdi
        pop     rsi
        jmp     rax
        .size \name, . - \name
.endm

        THROW_ENTRY cg_stub_VR_ThrowArithmeticException, 1
        THROW_ENTRY cg_stub_VR_ThrowNullPointerException, 2
        THROW_ENTRY cg_stub_VR_ThrowArrayIndexOutOfBoundsException, 3
        // Reached from the array entries (their return address on top).
        THROW_ENTRY cg_throw_negative_array_size, 4
        // VR_Throw: the exception in RCX (null: NullPointerException).
        THROW_ENTRY cg_stub_VR_Throw, 0
        // VR_ThrowClassCastExceptionByObj: the object in RCX.
        THROW_ENTRY cg_stub_VR_ThrowClassCastExceptionByObj, 5
        // The pending exception again, from the call site of a method whose
        // frame it left (the site is pushed as the return address).
        THROW_ENTRY cg_throw_pending, 6
        THROW_ENTRY cg_throw_array_store, 7

// Where a method that an exception leaves returns to (its return address
// replaced by cg_baseline_catch): throws the pending exception again at the
// call site in the caller.
        .globl cg_rethrow_in_caller
        .type cg_rethrow_in_caller, @function
cg_rethrow_in_caller:
        push    qword ptr [rip + cg_rethrow_site]
        jmp     cg_throw_pending
        .size cg_rethrow_in_caller, . - cg_rethrow_in_caller

// cg_stub_VR_BaselineCatch(table, sp): searches the table for the pending exception
// at the recorded site; with a handler, resumes there on the stack `sp` with
// the exception pushed; without, returns (the catch entry then tears the
// frame down and the exception stays pending).
        .globl cg_stub_VR_BaselineCatch
        .type cg_stub_VR_BaselineCatch, @function
cg_stub_VR_BaselineCatch:
        mov     [rip + cg_catch_frame], rbp
        push    rsi
        push    rdi
        mov     rdi, rcx
        mov     rsi, rdx
        CALL_PRESERVING cg_baseline_catch
        pop     rdi
        pop     rsi
        test    rax, rax
        jz      1f
        mov     rsp, [rip + cg_resume_sp]
        push    qword ptr [rip + cg_resume_exception]
        jmp     rax
1:      ret
        .size cg_stub_VR_BaselineCatch, . - cg_stub_VR_BaselineCatch

.macro PLAIN_ENTRY name, helper
        .globl \name
        .type \name, @function
\name:
        push    rsi
        push    rdi
        mov     rdi, rcx
        mov     rsi, rdx
        CALL_PRESERVING \helper
        pop     rdi
        pop     rsi
        ret
        .size \name, . - \name
.endm

        PLAIN_ENTRY cg_stub_VR_MonitorEnter, cg_monitor_enter
        PLAIN_ENTRY cg_stub_VR_MonitorExit, cg_monitor_exit
        // The unlock of a synchronized native method whose call threw.
        PLAIN_ENTRY cg_stub_VR_UnlockOnThrow, cg_monitor_exit
        PLAIN_ENTRY cg_stub_VR_SaveContextToEE, cg_save_context
        PLAIN_ENTRY cg_stub_VR_FatalError, cg_fatal_error
// The meta entries: the helper answers 0 when the member's class failed
// to initialise (its exception pending), and the entry throws it.
.macro META_ENTRY name, helper
        .globl \name
        .type \name, @function
\name:
        push    rsi
        push    rdi
        mov     rdi, rcx
        mov     rsi, rdx
        CALL_PRESERVING \helper
        pop     rdi
        pop     rsi
        test    rax, rax
        jz      cg_throw_pending
        ret
        .size \name, . - \name
.endm

        META_ENTRY cg_stub_VR_MetaGetStaticFieldAddr, cg_meta_static_field
        META_ENTRY cg_stub_VR_MetaGetMethodAddr, cg_meta_method_addr


// cg_call_static(code, thread): calls a compiled static method without
// arguments (a static initialiser) from C, with the thread record in R15;
// keeps the C convention's registers.
        .globl cg_call_static
        .type cg_call_static, @function
cg_call_static:
        push    rbp
        push    rbx
        push    r12
        push    r13
        push    r14
        push    r15
        sub     rsp, 8
        mov     r15, rsi
        xor     ebp, ebp
        call    rdi
        add     rsp, 8
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     rbx
        pop     rbp
        ret
        .size cg_call_static, . - cg_call_static

// Entries whose convention keeps every register but the result (RSI and
// RDI included): the C helper takes the first two arguments.
.macro KEEPING_ENTRY name, helper
        .globl \name
        .type \name, @function
\name:
        push    rdi
        push    rsi
        mov     rdi, rcx
        mov     rsi, rdx
        CALL_PRESERVING \helper
        pop     rsi
        pop     rdi
        ret
        .size \name, . - \name
.endm

        // VR_NEW(type descriptor): a zeroed instance.
        KEEPING_ENTRY cg_stub_VR_NEW, cg_new_object
        // The lookup's slow path: the C helper makes the table.
        KEEPING_ENTRY cg_interface_table_slow, cg_interface_table

// VR_MightInterfaceCast(object, interface): the interface table of the
// object's class, from the directory of (interface, table) pairs at +0x120
// of its descriptor (zero-terminated); keeps every register but RAX.
        .globl cg_stub_VR_MightInterfaceCast
        .type cg_stub_VR_MightInterfaceCast, @function
cg_stub_VR_MightInterfaceCast:
        mov     rax, [rcx - 9]
        mov     rax, [rax + 0x120]
1:      cmp     [rax], rdx
        je      2f
        cmp     qword ptr [rax], 0
        je      cg_interface_table_slow
        add     rax, 16
        jmp     1b
2:      mov     rax, [rax + 8]
        ret
        .size cg_stub_VR_MightInterfaceCast, . - cg_stub_VR_MightInterfaceCast
        // VR_iis0(object, interface): 1 when the object's class implements it.
        KEEPING_ENTRY cg_stub_VR_iis0, cg_implements


// VR_NEW_REFARRAY(0, element class, length): an array of references whose
// class word is the element's descriptor; a negative length throws.
        .globl cg_stub_VR_NEW_REFARRAY
        .type cg_stub_VR_NEW_REFARRAY, @function
cg_stub_VR_NEW_REFARRAY:
        push    rdi
        push    rsi
        mov     edi, 3
        mov     rsi, rdx
        mov     rdx, r8
        CALL_PRESERVING cg_new_primarray
        pop     rsi
        pop     rdi
        test    rax, rax
        jz      cg_throw_negative_array_size
        ret
        .size cg_stub_VR_NEW_REFARRAY, . - cg_stub_VR_NEW_REFARRAY


// Entries that check and keep every register: the C helper takes the first
// two arguments and answers 0 when the entry must throw, which it does
// through `thrower` (its return address on top).
.macro CHECK_ENTRY name, helper, thrower
        .globl \name
        .type \name, @function
\name:
        push    rax
        push    rdi
        push    rsi
        mov     rdi, rcx
        mov     rsi, rdx
        CALL_PRESERVING \helper
        test    eax, eax
        pop     rsi
        pop     rdi
        pop     rax
        jz      \thrower
        ret
        .size \name, . - \name
.endm

        // VR_InterfaceCheckCast(object, interface): null or an implementer
        // passes, else ClassCastException.
        CHECK_ENTRY cg_stub_VR_InterfaceCheckCast, cg_cast_admits, cg_stub_VR_ThrowClassCastExceptionByObj
        // VR_CheckArrayStore(array, value): ArrayStoreException for a value
        // the array's element class does not admit.
        CHECK_ENTRY cg_stub_VR_CheckArrayStore, cg_array_admits, cg_throw_array_store
        // Q2J_INIT_CLASS(type descriptor): throws the pending exception when
        // the initialisation failed.
        CHECK_ENTRY cg_stub_Q2J_INIT_CLASS, cg_init_class, cg_throw_pending

// java.lang.Object.<init>: nothing to do.
        .globl cg_object_init
        .type cg_object_init, @function
cg_object_init:
        ret
        .size cg_object_init, . - cg_object_init

// A call through an abstract method's table entry.
        .globl cg_stub_abstract
        .type cg_stub_abstract, @function
cg_stub_abstract:
        and     rsp, -16
        call    cg_abstract_called
        .size cg_stub_abstract, . - cg_stub_abstract

// VR_NEW_PRIMARRAY(element shift, array class, length): a third argument;
// a negative length (the helper answers 0) throws.
        .globl cg_stub_VR_NEW_PRIMARRAY
        .type cg_stub_VR_NEW_PRIMARRAY, @function
cg_stub_VR_NEW_PRIMARRAY:
        push    rsi
        push    rdi
        mov     rdi, rcx
        mov     rsi, rdx
        mov     rdx, r8
        CALL_PRESERVING cg_new_primarray
        pop     rdi
        pop     rsi
        test    rax, rax
        jz      cg_throw_negative_array_size
        ret
        .size cg_stub_VR_NEW_PRIMARRAY, . - cg_stub_VR_NEW_PRIMARRAY

// VR_NEW_ARRAY_MD_REVERSE(element class, dimensions, count, lengths).
        .globl cg_stub_VR_NEW_ARRAY_MD_REVERSE
        .type cg_stub_VR_NEW_ARRAY_MD_REVERSE, @function
cg_stub_VR_NEW_ARRAY_MD_REVERSE:
        push    rsi
        push    rdi
        mov     rdi, rcx
        mov     rsi, rdx
        mov     rdx, r8
        mov     rcx, r9
        CALL_PRESERVING cg_new_array_md
        pop     rdi
        pop     rsi
        test    rax, rax
        jz      cg_throw_negative_array_size
        ret
        .size cg_stub_VR_NEW_ARRAY_MD_REVERSE, . - cg_stub_VR_NEW_ARRAY_MD_REVERSE

// For the harness's self-test: changes every register the trampoline
// checks (r15 and rbp included) and returns.
        .globl cg_clobber_preserved
        .type cg_clobber_preserved, @function
cg_clobber_preserved:
        not     rbx
        not     rsi
        not     rdi
        not     r12
        not     r13
        not     r14
        not     r15
        not     rbp
        pcmpeqd xmm6, xmm6
        pcmpeqd xmm7, xmm7
        pcmpeqd xmm10, xmm10
        pcmpeqd xmm11, xmm11
        pcmpeqd xmm12, xmm12
        pcmpeqd xmm13, xmm13
        pcmpeqd xmm14, xmm14
        pcmpeqd xmm15, xmm15
        ret
        .size cg_clobber_preserved, . - cg_clobber_preserved

        .data
        .p2align 3
cg_current:     .quad 0
cg_pad:         .quad 0
        .globl cg_resume_sp, cg_resume_exception
cg_resume_sp:   .quad 0
cg_resume_exception: .quad 0
        .globl cg_catch_frame, cg_rethrow_site
cg_catch_frame: .quad 0
cg_rethrow_site: .quad 0
        .globl cg_canary_rbx, cg_canary_rsi, cg_canary_rdi, cg_canary_r12, cg_canary_r13
        .globl cg_canary_r14, cg_canary_xmm
cg_canary_rbx:  .quad 0x1111111111111b0b
cg_canary_rsi:  .quad 0x222222222222251e
cg_canary_rdi:  .quad 0x333333333333301d
cg_canary_r12:  .quad 0x4444444444444012
cg_canary_r13:  .quad 0x5555555555555013
cg_canary_r14:  .quad 0x6666666666666014
cg_canary_xmm:  .quad 0x7777777777777006, 0x7777777777777007, 0x7777777777777010
                .quad 0x7777777777777011, 0x7777777777777012, 0x7777777777777013
                .quad 0x7777777777777014, 0x7777777777777015
        .section .note.GNU-stack, "", @progbits
