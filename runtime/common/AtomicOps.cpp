#include "runtime/common/AtomicOps.h"

// A multiprocessor until start-up says otherwise: the locked forms are right
// on every machine.
constinit uint32_t qkrn_multiCPUenv = 1;
