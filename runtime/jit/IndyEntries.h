// The bodies of the runtime entries that link invokedynamic sites,
// MethodHandle.invoke/invokeExact sites and method-handle and method-type
// constants (runtime/indy), declared for the thunks.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}
namespace qkrn::indy {
struct InvokeDynamicCPCache;
struct InvokeHandleCPCache;
struct MethodHandleCPCache;
struct MethodTypeCPCache;
}  // namespace qkrn::indy

// The site's entry point, linking the record first when it is not yet; 0
// with the exception pending.
extern "C" uint64_t VR_ResolveInvokeDynamic_body(qkrn::thread::ExecEnv* ee,
                                                 qkrn::indy::InvokeDynamicCPCache* cache) noexcept;

// The invoker entry point of an invoke/invokeExact site, linking the record
// first when it is not yet; 0 with the exception pending.
extern "C" uint64_t VR_ResolveInvokeHandle_body(qkrn::thread::ExecEnv* ee,
                                                qkrn::indy::InvokeHandleCPCache* cache) noexcept;

// The MethodHandle of an ldc constant, resolved once; 0 with the exception
// pending.
extern "C" uint64_t VR_ResolveMethodHandleConstant_body(
    qkrn::thread::ExecEnv* ee, qkrn::indy::MethodHandleCPCache* cache) noexcept;

// The MethodType of an ldc constant, resolved once; 0 with the exception
// pending.
extern "C" uint64_t VR_ResolveMethodTypeConstant_body(
    qkrn::thread::ExecEnv* ee, qkrn::indy::MethodTypeCPCache* cache) noexcept;
