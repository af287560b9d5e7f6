/*
 * Fills in the tables that describe the assembly invoker: the action interfaces with their run
 * offsets, and the code segment that covers both entries. Describing the invoker also tells the
 * stack walker which class it is, so segment and walker setting change together.
 */
#include "runtime/excepts/PrivilegedInvoker.h"

#include "runtime/excepts/CallStackWalker.h"

extern "C" {
extern qkrn::jobject::CodeSegment PrivilegedInvoker_segment;
// Per kind: the interface descriptor, then the offset of `run`.
extern uint64_t PrivilegedInvoker_actions[4];
}

namespace qkrn::excepts {

// Each kind owns two neighbouring words: EXCEPTION_ACTION (1) puts its descriptor in word 2 and
// the offset in word 3.
void PrivilegedInvoker::setActionInterface(Kind kind, typedesc::InterfTypeDesc* iface,
                                           int64_t runOffset) noexcept {
  PrivilegedInvoker_actions[2 * kind] = reinterpret_cast<uint64_t>(iface);
  PrivilegedInvoker_actions[2 * kind + 1] = static_cast<uint64_t>(runOffset);
}

void PrivilegedInvoker::describe(typedesc::ClassOrInterfTypeDesc* invokerClass,
                                 const uint32_t sitesInfo[2]) noexcept {
  jobject::CodeSegment* s = &PrivilegedInvoker_segment;
  s->start = reinterpret_cast<uint64_t>(PrivilegedInvoker_code);
  s->length = static_cast<uint32_t>(reinterpret_cast<uint64_t>(PrivilegedInvoker_codeEnd) -
                                    reinterpret_cast<uint64_t>(PrivilegedInvoker_code));
  s->inlineListCache = 0;
  s->xSitesInfoAndFlags[0] = invokerClass != nullptr ? sitesInfo[0] : 0;
  s->xSitesInfoAndFlags[1] = invokerClass != nullptr ? sitesInfo[1] : 0;
  // Stored after the other fields with release order, so a reader that acquires the new class also
  // sees its code range and site table.
  __atomic_store_n(&s->type, reinterpret_cast<uint64_t>(invokerClass), __ATOMIC_RELEASE);
  CallStackWalkerSettings::privilegedInvoker =
      invokerClass != nullptr ? invokerClass->asTypeDesc() : nullptr;
}

jobject::CodeSegment* PrivilegedInvoker::segment() noexcept {
  return &PrivilegedInvoker_segment;
}

}  // namespace qkrn::excepts
