// The address that assembly files reach through the Q2J_multiCPUenv operand.
#include "runtime/common/MultiCPUenv.h"
        .text
        .globl  flagAddressSeenByAssembly
        .type   flagAddressSeenByAssembly, @function
flagAddressSeenByAssembly:
        leaq    Q2J_multiCPUenv(%rip), %rax
        ret
        .size   flagAddressSeenByAssembly, . - flagAddressSeenByAssembly

        .section .note.GNU-stack,"",@progbits
