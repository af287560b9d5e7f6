// The constant-pool caches of invokedynamic sites and of the method-handle
// and method-type constants their bootstrap methods take: plain records laid
// down by the compiler in a component's writable data, filled here on the
// first execution of a site by up-calls into our class library's
// java.lang.invoke.MethodHandleNatives.
//
// Each record is linked once. The first thread that finds a record unlinked
// marks it as linking and runs the up-calls holding no lock; other threads
// wait on that record alone (GC-safe) and, when the owner fails, retry
// themselves. The owner stores the appendix (its slot registered as a root
// first), then the entry point with release order.
#pragma once

#include <cstdint>

#include "runtime/jit/IndyEntries.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::indy {

struct JavaObjCPCache {
  uint64_t hostClass;
  uint64_t resolvedObj;
};

struct MethodTypeCPCache : JavaObjCPCache {
  uint32_t signature;
};

struct MethodHandleCPCache : JavaObjCPCache {
  uint32_t clazz;
  uint32_t name;
  uint32_t sig;
  uint32_t refKind;
};

union InvokeDynamicCPCache_ArgValue {
  int32_t i;
  float f;
  int64_t l;
  double d;
  uint32_t str;
  uint64_t methodHandle;
  uint64_t methodType;
};

struct InvokeDynamicCPCache_Arg {
  uint32_t tag;
  uint32_t padding;
  InvokeDynamicCPCache_ArgValue value;
};

struct InvokeDynamicCPCache {
  uint64_t hostClass;
  uint64_t entryPoint;
  uint64_t appendix;
  uint32_t name;
  uint32_t signature;
  uint64_t bootMethod;
  uint32_t argsNum;
  uint32_t padding;
  InvokeDynamicCPCache_Arg args[1];
};

// The record of one MethodHandle.invoke or invokeExact instruction: the
// site's descriptor and name; the linked invoker and its appendix (the site's
// MethodType).
struct InvokeHandleCPCache {
  uint64_t hostClass;
  uint64_t entryPoint;
  uint64_t appendix;
  uint32_t name;
  uint32_t signature;
};

QVM_DECL_ASSERT_LAYOUT(JavaObjCPCache)
QVM_DECL_ASSERT_LAYOUT(InvokeHandleCPCache)
QVM_DECL_ASSERT_OFFSETS(MethodTypeCPCache)
QVM_DECL_ASSERT_LAYOUT(MethodHandleCPCache)
QVM_DECL_ASSERT_LAYOUT(InvokeDynamicCPCache_Arg)
QVM_DECL_ASSERT_OFFSETS(InvokeDynamicCPCache)

struct IndyLinking {
  // The entry point of the site, linked first when it is not yet; 0 with
  // the exception pending when linking fails (the site stays unlinked).
  static uint64_t resolveInvokeDynamic(thread::ExecEnv* ee, InvokeDynamicCPCache* cache) noexcept;
  // The invoker entry point of an invoke/invokeExact site, linked first
  // when it is not yet; 0 with the exception pending (the site stays
  // unlinked).
  static uint64_t resolveInvokeHandle(thread::ExecEnv* ee, InvokeHandleCPCache* cache) noexcept;
  // The MethodHandle of the constant, resolved once; 0 with the exception
  // pending.
  static uint64_t resolveMethodHandle(thread::ExecEnv* ee, MethodHandleCPCache* cache) noexcept;
  // The MethodType of the constant, resolved once; 0 with the exception
  // pending.
  static uint64_t resolveMethodType(thread::ExecEnv* ee, MethodTypeCPCache* cache) noexcept;
};

}  // namespace qkrn::indy
