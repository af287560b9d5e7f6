// The layout constants as an assembly file sees them, laid out as data so
// that the C++ side can hold them against the records' offsets.
#include "runtime/jobject/declared/ThreadLayout.h"

        .section .rodata
        .globl  threadLayoutAsmValues
        .p2align 3
threadLayoutAsmValues:
        .quad EXECENV_SIZE, EXECENV_ALLOCATED_SIZE
        .quad EXECENV_exceptionObj, EXECENV_tmaskFree, EXECENV_tmaskLocked1, EXECENV_tmaskOther
        .quad EXECENV_threadState, EXECENV_lockObj, EXECENV_blockedCount, EXECENV_regDump
        .quad EXECENV_regDumpSize, EXECENV_stackEnd, EXECENV_gcSafetyState
        .quad EXECENV_gcPointTrapAddressFast, EXECENV_waiting, EXECENV_interrupted
        .quad MONITOR_lockCount, MONITOR_owner, MONITOR_mutex, MONITOR_monitorID
        .quad LOCKWORD_OTHER_OR_SHAPE, LOCKWORD_OWNER_HELD_MASK
        .quad -1
        .section .note.GNU-stack,"",@progbits
