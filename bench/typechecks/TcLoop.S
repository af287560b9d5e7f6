// The benchmark's compiled caller: n rounds of casting objs[i & 3] to an
// interface through a catalogue entry and calling the table's first method
// on it, as compiled code does (object in rcx, interface in rdx, record in
// r8, thread record in r15). The loop keeps its state in the registers the
// entries' convention preserves (rbx, rbp, rsi, rdi, r12-r15).
//
// System V arguments: rdi = entry, rsi = objs (4 references), rdx = n,
// rcx = interface descriptor, r8 = record, r9 = thread record. Answers the
// sum of the method's results.
//
// tc_bench_castDistance: the entry answers the distance of the table below
// the object's class descriptor (IFaceOps_cast).
// tc_bench_castTable: the entry answers the table's address (VR_icast0).
        .intel_syntax noprefix
        .text

.macro  TC_LOOP name, distance
        .p2align 4
        .globl  \name
        .type   \name, @function
\name:
        push    rbx
        push    rbp
        push    r12
        push    r13
        push    r14
        push    r15
        sub     rsp, 8
        mov     rbx, rdi
        mov     r12, rsi
        mov     r14, rdx
        mov     rsi, rcx
        mov     rdi, r8
        mov     r15, r9
        xor     r13d, r13d
        xor     ebp, ebp
        test    r14, r14
        jz      2f
1:      mov     eax, ebp
        and     eax, 3
        mov     rcx, qword ptr [r12 + 8 * rax]
        mov     rdx, rsi
        mov     r8, rdi
        call    rbx
        mov     ecx, ebp
        and     ecx, 3
        mov     rcx, qword ptr [r12 + 8 * rcx]
.if \distance
        mov     rdx, qword ptr [rcx - 9]
        sub     rdx, rax
        call    qword ptr [rdx]
.else
        call    qword ptr [rax]
.endif
        add     r13, rax
        inc     rbp
        cmp     rbp, r14
        jb      1b
2:      mov     rax, r13
        add     rsp, 8
        pop     r15
        pop     r14
        pop     r13
        pop     r12
        pop     rbp
        pop     rbx
        ret
        .size   \name, . - \name
.endm

        TC_LOOP tc_bench_castDistance, 1
        TC_LOOP tc_bench_castTable, 0

// The interface method every table names: answers 1.
        .p2align 4
        .globl  tc_bench_m
        .type   tc_bench_m, @function
tc_bench_m:
        mov     eax, 1
        ret
        .size   tc_bench_m, . - tc_bench_m
        .section .note.GNU-stack,"",@progbits
