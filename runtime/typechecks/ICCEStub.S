// The target of every entry of an incompatible-class interface method table.
// Entered by an interface call (the caller's return address on top, its
// arguments ignored), it jumps to a forwarding thunk that makes a new
// IncompatibleClassChangeError pending and throws it into the caller, so the
// error is raised at the call site with the caller's registers.
//
// Temporary: the forwarding thunk is the internal entry
// qkrn_typechecks_raiseICCE until VR_ThrowIncompatibleClassChangeError0 is
// bound; this symbol then becomes a second name of that entry.
        .intel_syntax noprefix
        .text
        .p2align 4
        .globl  __qx__throwICCEStub__
        .hidden __qx__throwICCEStub__
        .type   __qx__throwICCEStub__, @function
__qx__throwICCEStub__:
        jmp     qvm_thunk_qkrn_typechecks_raiseICCE
        .size   __qx__throwICCEStub__, . - __qx__throwICCEStub__
        .section .note.GNU-stack,"",@progbits
