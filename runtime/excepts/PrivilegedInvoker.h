// Runs a privileged action: pushes a PrivilegedFrame {context, caller's
// class, previous head} on the thread record's `privilegedFrames`, calls the
// action's `run` through its interface method table, and restores the head
// after the call, also when `run` throws (the exception then travels on to
// the invoker's caller). The stack walk hands the record to the invoker's
// frame, whose code segment names the invoker class.
//
// The entries (PrivilegedInvoker.S) take the compiled convention: the action
// in rcx, the AccessControlContext (or null) in rdx, the caller's class
// descriptor in r8, the thread record in r15; `run`'s result comes back in
// rax. A null action throws NullPointerException.
//
// TEMPORARY SEAM: java.security.PrivilegedAction and
// PrivilegedExceptionAction (their descriptors and the table offset of
// `run`) are set through `setActionInterface`, and the invoker class through
// `describe`; only tests set them. The class library's doPrivileged natives
// (AccessControllerNatives) push their privileged frame themselves and call
// `run` through the JNI meta-call, so Java code never reaches this invoker
// until they are routed through it (or it goes). Until the class is
// described, the code's segment names no class: forwarding then returns
// into the invoker, which restores the head and forwards on, and walks see
// no Java frame there.
#pragma once

#include <cstdint>

#include "runtime/jobject/ExportedDeclarations.h"
#include "runtime/typedesc/TypeDesc.h"

extern "C" {
void PrivilegedInvoker_runAction() noexcept;
void PrivilegedInvoker_runExceptionAction() noexcept;
// The invoker's code (both entries), its landing pad and its end.
extern const char PrivilegedInvoker_code[], PrivilegedInvoker_pad[], PrivilegedInvoker_codeEnd[];
}

namespace qkrn::excepts {

struct PrivilegedInvoker {
  enum Kind : int { ACTION = 0, EXCEPTION_ACTION = 1 };

  // The interface of `kind` and the offset of `run` in its method tables.
  static void setActionInterface(Kind kind, typedesc::InterfTypeDesc* iface,
                                 int64_t runOffset) noexcept;
  // Names the invoker class in the code's segment, with the site table the
  // class's description gives its code (one site from the start, whose pad
  // is PrivilegedInvoker_pad), and makes the class the one whose frames the
  // stack walk gives privileged records. A null class undoes it.
  static void describe(typedesc::ClassOrInterfTypeDesc* invokerClass,
                       const uint32_t sitesInfo[2]) noexcept;
  // The code's segment (in every frame header of the invoker).
  static jobject::CodeSegment* segment() noexcept;
};

}  // namespace qkrn::excepts
