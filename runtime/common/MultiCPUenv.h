// The process-wide multiprocessor flag, `Q2J_multiCPUenv`: the multiCPUenv
// word of the kernel's own component descriptor. The loader sets it when it
// registers the kernel (1 with more than one configured processor, else 0);
// until then it holds 1, the form that is right on every machine. Compiled
// code reaches the same word through the runtime entry table; the kernel's
// atomic operations and hand-written lock routines read it here and leave
// out the bus lock, and kernel code its full fences, when it is 0.
//
// Included by C++ and by assembly files; in assembly the flag is an operand:
//     cmpq    $0, Q2J_multiCPUenv(%rip)
#pragma once

// Offset of the word in the descriptor.
#define Q2J_MULTICPUENV_OFFSET 0x50

#ifdef __ASSEMBLER__

#define Q2J_multiCPUenv (VR_ComponentDescriptor + Q2J_MULTICPUENV_OFFSET)

#else

#include <cstddef>
#include <cstdint>

#include "runtime/bincomps/ThisComponent.h"

static_assert(offsetof(qkrn::bincomps::ComponentDescriptor, multiCPUenv) == Q2J_MULTICPUENV_OFFSET);

namespace qkrn::common {

// Non-zero on a multiprocessor.
inline constexpr std::uint64_t& Q2J_multiCPUenv = VR_ComponentDescriptor.multiCPUenv;

}  // namespace qkrn::common

#endif
