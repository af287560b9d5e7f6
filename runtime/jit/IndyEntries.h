// The body of the runtime entry that links an invokedynamic site
// (runtime/indy), declared for the thunks.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}
namespace qkrn::indy {
struct InvokeDynamicCPCache;
}

// The site's entry point, linking the record first when it is not yet; 0
// with the exception pending.
extern "C" uint64_t VR_ResolveInvokeDynamic_body(qkrn::thread::ExecEnv* ee,
                                                 qkrn::indy::InvokeDynamicCPCache* cache) noexcept;
