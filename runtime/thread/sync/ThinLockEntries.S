// The monitor entries that compiled code calls, written to its register
// contract: the object reference in rcx, the thread record in r15.
//
//   VR_MonitorEnter, VR_LockObj   change only rax, rcx and rdx
//   VR_MonitorExit, VR_FreeObj    may change rax, rcx, rdx, r8-r11, xmm0-xmm5,
//                                 xmm8 and xmm9; their thin paths touch rax
//   VR_UnlockOnThrow              VR_MonitorExit around a pending exception
//   FlatContention_backOff, Synchronization_switchToHeavySync,
//   EnterCriticalSectionManaged   preserve every general and vector register
//
// The uncontended thin cases and the inflated entry and exit are taken here;
// everything else goes to the C++ slow routines (Synchronization.cpp) behind
// a frame header that names the lock routines' code segment. A slow routine
// that leaves an exception pending makes the entry leave through exception
// forwarding instead of returning.
//
// The reserving owner sets STATUS with a locked compare-and-swap from
// tmaskFree to tmaskLocked1 (no plain store and read-back: a read-back can be
// served from the store buffer before the store is visible, and then a second
// holder's compare-and-swap in between goes unseen). The lock prefix is
// skipped when Q2J_multiCPUenv is 0. Built with QVM_THINLOCK_PLAIN_FORM the
// file yields only the owner's fast path in the plain-store form, as
// plainForm_ThinLock_tryOwnerEntry, for the demonstration of the difference
// (bench/threads); the kernel never contains it.
#include "runtime/common/MultiCPUenv.h"
#include "runtime/jobject/declared/ThreadLayout.h"

#define LOCKWORD(ref) OBJREF_LOCKWORD(ref)
#define TSWORD(ref) OBJREF_TSWORD(ref)

// An instruction with a lock prefix that a single processor skips.
.macro LOCKED insn:vararg
        cmpq    $0, Q2J_multiCPUenv(%rip)
        je      .Lunlocked\@
        .byte   0xf0
.Lunlocked\@:
        \insn
.endm

.macro FUNCTION name
        .globl  \name
        .hidden \name
        .type   \name, @function
        .p2align 4
\name:
.endm

.macro END name
        .size   \name, . - \name
.endm

        .text

// The reserving owner's entry on a word that equals tmaskFree: STATUS set
// by a locked compare-and-swap; on failure (the word changed) on to FAIL.
// Changes rax and rdx.
.macro OWNER_FAST_ENTER fail
#ifdef QVM_THINLOCK_PLAIN_FORM
        // The plain form: a byte store of STATUS, then a read-back.
        movb    EXECENV_tmaskLocked1(%r15), %dl
        movb    %dl, LOCKWORD(%rcx)
        movl    LOCKWORD(%rcx), %eax
        testl   $LOCKWORD_OTHER_OR_SHAPE, %eax
        jz      .Lowner_in\@
        movb    EXECENV_tmaskFree(%r15), %dl
        movb    %dl, LOCKWORD(%rcx)
        jmp     \fail
.Lowner_in\@:
#else
        movl    EXECENV_tmaskFree(%r15), %eax
        movl    EXECENV_tmaskLocked1(%r15), %edx
        LOCKED  cmpxchgl %edx, LOCKWORD(%rcx)
        jne     \fail
#endif
.endm

#ifdef QVM_THINLOCK_PLAIN_FORM

// The owner's fast path alone: eax 1 when it entered, 0 when the word was
// not tmaskFree or the entry failed.
FUNCTION plainForm_ThinLock_tryOwnerEntry
        movl    LOCKWORD(%rcx), %eax
        cmpl    EXECENV_tmaskFree(%r15), %eax
        jne     1f
        OWNER_FAST_ENTER 1f
        movl    $1, %eax
        ret
1:      xorl    %eax, %eax
        ret
END plainForm_ThinLock_tryOwnerEntry

#else

// Calls the C routine FN(record, reference) behind a frame header, with every
// register but rax, rcx and rdx preserved (x87, MXCSR and vector registers by
// fxsave). A pending exception afterwards leaves through forwarding, with the
// frame header on top of the stack and rbp pointing at it.
.macro SLOW_CALL fn
        pushq   %rbp
        leaq    LockRoutines_codeSegment(%rip), %rax
        pushq   %rax
        movq    %rsp, %rbp
        pushq   %rsi
        pushq   %rdi
        pushq   %r8
        pushq   %r9
        pushq   %r10
        pushq   %r11
        pushq   %rbx
        movq    %rsp, %rbx
        subq    $512, %rsp
        andq    $-64, %rsp
        fxsave64 (%rsp)
        movq    %r15, %rdi
        movq    %rcx, %rsi
        call    \fn
        fxrstor64 (%rsp)
        movq    %rbx, %rsp
        popq    %rbx
        popq    %r11
        popq    %r10
        popq    %r9
        popq    %r8
        popq    %rdi
        popq    %rsi
        cmpq    $0, EXECENV_exceptionObj(%r15)
        jne     LockRoutines_forward
        addq    $8, %rsp
        popq    %rbp
.endm

        .globl  LockRoutines_begin
        .hidden LockRoutines_begin
LockRoutines_begin:

// rsp and rbp at a frame header: on to exception forwarding.
FUNCTION LockRoutines_forward
        jmp     VR_ForwardException
END LockRoutines_forward

FUNCTION VR_MonitorEnter
        movl    LOCKWORD(%rcx), %eax
        cmpl    EXECENV_tmaskFree(%r15), %eax
        jne     VR_LockObj
        OWNER_FAST_ENTER VR_LockObj
        ret
END VR_MonitorEnter

// The owner's fast path alone, and the second holder's entry alone, for
// tests that race the two: eax 1 when the thread entered, else 0 (nothing
// changed). Neither falls back to the complete entry.
FUNCTION ThinLock_tryOwnerEntry
        movl    LOCKWORD(%rcx), %eax
        cmpl    EXECENV_tmaskFree(%r15), %eax
        jne     1f
        OWNER_FAST_ENTER 1f
        movl    $1, %eax
        ret
1:      xorl    %eax, %eax
        ret
END ThinLock_tryOwnerEntry

FUNCTION ThinLock_trySecondHolderEntry
        movl    LOCKWORD(%rcx), %eax
        movl    %eax, %edx
        andl    $LOCKWORD_OWNER_MASK, %edx
        jz      1f
        cmpl    EXECENV_tmaskFree(%r15), %edx
        je      1f
        movl    %edx, %eax
        orl     EXECENV_tmaskOther(%r15), %edx
        LOCKED  cmpxchgl %edx, LOCKWORD(%rcx)
        jne     1f
        movl    $1, %eax
        ret
1:      xorl    %eax, %eax
        ret
END ThinLock_trySecondHolderEntry

FUNCTION VR_LockObj
        movl    LOCKWORD(%rcx), %eax
        testl   $LOCKWORD_SHAPE, %eax
        jnz     .Lenter_inflated
        testl   %eax, %eax
        jnz     .Lenter_reserved
        // Free: reserve it for this thread and hold it once.
        movl    EXECENV_tmaskLocked1(%r15), %edx
        LOCKED  cmpxchgl %edx, LOCKWORD(%rcx)
        jne     .Lenter_slow
        ret
.Lenter_reserved:
        movl    %eax, %edx
        andl    $LOCKWORD_OWNER_MASK, %edx
        cmpl    EXECENV_tmaskFree(%r15), %edx
        jne     .Lenter_as_other
        movl    %eax, %edx
        andl    $LOCKWORD_OWNER_HELD_MASK, %edx
        cmpl    EXECENV_tmaskLocked1(%r15), %edx
        je      .Lenter_again
        // Reserved for this thread and held by nobody: the owner's own
        // acquisition, not contention.
        cmpl    EXECENV_tmaskFree(%r15), %eax
        jne     .Lenter_slow
        movl    EXECENV_tmaskLocked1(%r15), %edx
        LOCKED  cmpxchgl %edx, LOCKWORD(%rcx)
        jne     .Lenter_slow
        ret
.Lenter_as_other:
        // Reserved for another thread: enter as its second holder, from
        // exactly its owner bits.
        testl   %edx, %edx
        jz      .Lenter_slow
        movl    %edx, %eax
        orl     EXECENV_tmaskOther(%r15), %edx
        LOCKED  cmpxchgl %edx, LOCKWORD(%rcx)
        jne     1f
        ret
1:      movl    %eax, %edx
        andl    $LOCKWORD_OTHER_OR_SHAPE, %edx
        cmpl    EXECENV_tmaskOther(%r15), %edx
        jne     .Lenter_slow
.Lenter_again:
        // eax: the word as held by this thread. Four holds go to a monitor.
        andl    $LOCKWORD_RCNT_MASK, %eax
        cmpl    $LOCKWORD_RCNT_MASK, %eax
        je      .Lenter_slow
        addb    $LOCKWORD_RCNT_BYTE_INC, LOCKWORD_RCNT_BYTE_OFFS + OBJREF_LOCKWORD(%rcx)
        ret
.Lenter_inflated:
        shrl    $LOCKWORD_MONITOR_ID_SHIFT, %eax
        movq    qkrn_monitorTable(%rip), %rdx
        movq    (%rdx,%rax,8), %rdx
        movq    %rcx, EXECENV_lockObj(%r15)
        movl    $THREAD_STATE_BLOCKED, EXECENV_threadState(%r15)
        incl    EXECENV_blockedCount(%r15)
        leaq    MONITOR_mutex(%rdx), %rcx
        call    EnterCriticalSectionManaged
        incl    MONITOR_lockCount(%rdx)
        movq    %r15, MONITOR_owner(%rdx)
        movl    $THREAD_STATE_RUNNABLE, EXECENV_threadState(%r15)
        movq    $0, EXECENV_lockObj(%r15)
        ret
.Lenter_slow:
        SLOW_CALL qkrn_syncLockSlow
        ret
END VR_LockObj

FUNCTION VR_MonitorExit
        testb   $TSWORD_FLC_MASK, TSWORD(%rcx)
        jnz     VR_FreeObj
        movl    LOCKWORD(%rcx), %eax
        cmpl    EXECENV_tmaskLocked1(%r15), %eax
        jne     VR_FreeObj
        // Only the holder writes the word while it holds it.
        movl    EXECENV_tmaskFree(%r15), %eax
        movl    %eax, LOCKWORD(%rcx)
        ret
END VR_MonitorExit

FUNCTION VR_FreeObj
        movl    LOCKWORD(%rcx), %eax
        testl   $LOCKWORD_SHAPE, %eax
        jnz     .Lfree_inflated
        movl    %eax, %edx
        andl    $LOCKWORD_OWNER_HELD_MASK, %edx
        cmpl    EXECENV_tmaskLocked1(%r15), %edx
        jne     .Lfree_other
        testb   $TSWORD_FLC_MASK, TSWORD(%rcx)
        jnz     .Lfree_slow
        testl   $LOCKWORD_RCNT_MASK, %eax
        jz      1f
        subl    $LOCKWORD_RCNT_INC, LOCKWORD(%rcx)
        ret
1:      movl    EXECENV_tmaskFree(%r15), %eax
        movl    %eax, LOCKWORD(%rcx)
        ret
.Lfree_other:
        movl    %eax, %edx
        andl    $LOCKWORD_OTHER_OR_SHAPE, %edx
        cmpl    EXECENV_tmaskOther(%r15), %edx
        jne     .Lfree_slow
        testb   $TSWORD_FLC_MASK, TSWORD(%rcx)
        jnz     .Lfree_slow
        testl   $LOCKWORD_RCNT_MASK, %eax
        jz      1f
        subb    $LOCKWORD_RCNT_BYTE_INC, LOCKWORD_RCNT_BYTE_OFFS + OBJREF_LOCKWORD(%rcx)
        ret
1:      // OTHER cleared; the reservation bits 16 and 17 stay.
        andw    $3, LOCKWORD_OTHER_WORD_OFFS + OBJREF_LOCKWORD(%rcx)
        ret
.Lfree_inflated:
        testb   $TSWORD_FLC_MASK, TSWORD(%rcx)
        jnz     1f
        LOCKED  orl $TSWORD_FLC_MASK, TSWORD(%rcx)
1:      shrl    $LOCKWORD_MONITOR_ID_SHIFT, %eax
        movq    qkrn_monitorTable(%rip), %rdx
        movq    (%rdx,%rax,8), %rdx
        cmpq    %r15, MONITOR_owner(%rdx)
        jne     .Lfree_slow
        decl    MONITOR_lockCount(%rdx)
        jnz     2f
        movq    $0, MONITOR_owner(%rdx)
2:      // Unlock the mutex directly, keeping what compiled code expects to
        // survive a call (rsi, rdi, xmm6, xmm7, xmm10-xmm15).
        pushq   %rbp
        leaq    LockRoutines_codeSegment(%rip), %rax
        pushq   %rax
        movq    %rsp, %rbp
        pushq   %rsi
        pushq   %rdi
        subq    $128, %rsp
        andq    $-16, %rsp
        movdqa  %xmm6, 0(%rsp)
        movdqa  %xmm7, 16(%rsp)
        movdqa  %xmm10, 32(%rsp)
        movdqa  %xmm11, 48(%rsp)
        movdqa  %xmm12, 64(%rsp)
        movdqa  %xmm13, 80(%rsp)
        movdqa  %xmm14, 96(%rsp)
        movdqa  %xmm15, 112(%rsp)
        leaq    MONITOR_mutex(%rdx), %rdi
        call    pthread_mutex_unlock@PLT
        testl   %eax, %eax
        jnz     .Lunlock_failed
        movdqa  0(%rsp), %xmm6
        movdqa  16(%rsp), %xmm7
        movdqa  32(%rsp), %xmm10
        movdqa  48(%rsp), %xmm11
        movdqa  64(%rsp), %xmm12
        movdqa  80(%rsp), %xmm13
        movdqa  96(%rsp), %xmm14
        movdqa  112(%rsp), %xmm15
        leaq    -16(%rbp), %rsp
        popq    %rdi
        popq    %rsi
        addq    $8, %rsp
        popq    %rbp
        ret
.Lunlock_failed:
        movl    %eax, %edi
        call    qkrn_syncMutexUnlockFailed
.Lfree_slow:
        SLOW_CALL qkrn_syncUnlockSlow
        ret
END VR_FreeObj

// Monitor entry and exit that always use a monitor (an IllegalMonitorState-
// Exception from the exit is forwarded).
FUNCTION VR_HeavyMonitorEnter
        SLOW_CALL qkrn_syncHeavyEnter
        ret
END VR_HeavyMonitorEnter

FUNCTION VR_HeavyMonitorExit
        SLOW_CALL qkrn_syncHeavyExit
        ret
END VR_HeavyMonitorExit

FUNCTION VR_UnlockOnThrow
        pushq   EXECENV_exceptionObj(%r15)
        movq    $0, EXECENV_exceptionObj(%r15)
        call    VR_MonitorExit
        popq    EXECENV_exceptionObj(%r15)
        ret
END VR_UnlockOnThrow

FUNCTION FlatContention_backOff
        pushq   %rax
        pushq   %rcx
        pushq   %rdx
        SLOW_CALL qkrn_syncBackOff
        popq    %rdx
        popq    %rcx
        popq    %rax
        ret
END FlatContention_backOff

FUNCTION Synchronization_switchToHeavySync
        pushq   %rax
        pushq   %rcx
        pushq   %rdx
        SLOW_CALL qkrn_syncSwitchToHeavySync
        popq    %rdx
        popq    %rcx
        popq    %rax
        ret
END Synchronization_switchToHeavySync

// Locks the critical section in rcx for compiled or hand-written code: the
// registers and the stack end go into the thread record first, then the
// thread is marked GC-safe and polls; it blocks on the mutex; then it is
// marked unsafe again and polls. Every register is preserved.
FUNCTION EnterCriticalSectionManaged
        movl    $EXECENV_REG_DUMP_SIZE, EXECENV_regDumpSize(%r15)
        movq    %rax, EXECENV_regDump_rax(%r15)
        movq    %rcx, EXECENV_regDump_rcx(%r15)
        movq    %rdx, EXECENV_regDump_rdx(%r15)
        movq    %rbx, EXECENV_regDump_rbx(%r15)
        leaq    8(%rsp), %rax
        movq    %rax, EXECENV_regDump_rsp(%r15)
        movq    %rax, EXECENV_stackEnd(%r15)
        movq    %rbp, EXECENV_regDump_rbp(%r15)
        movq    %rsi, EXECENV_regDump_rsi(%r15)
        movq    %rdi, EXECENV_regDump_rdi(%r15)
        movq    %r8, EXECENV_regDump_r8(%r15)
        movq    %r9, EXECENV_regDump_r9(%r15)
        movq    %r10, EXECENV_regDump_r10(%r15)
        movq    %r11, EXECENV_regDump_r11(%r15)
        movq    %r12, EXECENV_regDump_r12(%r15)
        movq    %r13, EXECENV_regDump_r13(%r15)
        movq    %r14, EXECENV_regDump_r14(%r15)
        movq    %r15, EXECENV_regDump_r15(%r15)
        movb    $GC_SAFETY_SAFE, EXECENV_gcSafetyState(%r15)
        movq    EXECENV_gcPointTrapAddressFast(%r15), %rax
        movq    (%rax), %rax
        movq    EXECENV_regDump_rax(%r15), %rax
        pushq   %rbp
        pushq   LockRoutines_codeSegment@GOTPCREL(%rip)
        movq    %rsp, %rbp
        pushq   %rax
        pushq   %rcx
        pushq   %rdx
        pushq   %rsi
        pushq   %rdi
        pushq   %r8
        pushq   %r9
        pushq   %r10
        pushq   %r11
        pushq   %rbx
        movq    %rsp, %rbx
        subq    $512, %rsp
        andq    $-64, %rsp
        fxsave64 (%rsp)
        movq    %rcx, %rdi
        call    pthread_mutex_lock@PLT
        testl   %eax, %eax
        jnz     .Llock_failed
        fxrstor64 (%rsp)
        // Unsafe again; the exchange orders the store before the poll.
        movb    $GC_SAFETY_UNSAFE, %al
        xchgb   %al, EXECENV_gcSafetyState(%r15)
        movq    EXECENV_gcPointTrapAddressFast(%r15), %rax
        movq    (%rax), %rax
        movq    %rbx, %rsp
        popq    %rbx
        popq    %r11
        popq    %r10
        popq    %r9
        popq    %r8
        popq    %rdi
        popq    %rsi
        popq    %rdx
        popq    %rcx
        popq    %rax
        addq    $8, %rsp
        popq    %rbp
        ret
.Llock_failed:
        movl    %eax, %edi
        call    qkrn_syncMutexLockFailed
END EnterCriticalSectionManaged

        .globl  LockRoutines_end
        .hidden LockRoutines_end
LockRoutines_end:

        .section .data.rel.ro, "aw"
        .p2align 6
// The lock routines' code segment, as the frame headers of their calls name
// it. Stack walks and exception forwarding accept it; it describes no Java
// method.
        .globl  LockRoutines_codeSegment
        .hidden LockRoutines_codeSegment
        .type   LockRoutines_codeSegment, @object
LockRoutines_codeSegment:
        .quad   LockRoutines_begin, LockRoutines_end
        .zero   48
        .size   LockRoutines_codeSegment, 64


#endif

        .section .note.GNU-stack,"",@progbits
