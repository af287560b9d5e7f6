// The local-type adapters of the compiled-code interface: compiled code names
// a class by its index in the local types table (the low 32 bits of rcx);
// each adapter replaces the index by the type descriptor, calls the entry
// that takes the descriptor (through the kernel's entry table, so the entry
// bound there is the one that runs), gives rcx back and returns, or forwards
// the exception that entry left pending to the compiled caller. rax and the
// other argument registers reach the called entry unchanged; like the
// entries they call, the adapters keep every register but the result.
// Each has its own frame header naming a segment of type 0, outside the
// index: forwarding returns into it with the exception pending, and walks
// pass over it.
#pragma once

// The entry-table slots the adapters call (checked against the generated
// slot list in LocalTypeAdapters.cpp).
#define QVM_SLOT_Q2J_INIT_CLASS 215
#define QVM_SLOT_VRS_Activate 99
#define QVM_SLOT_VR_ThrowNewThrowable1 181
#define QVM_SLOT_VR_ThrowNewThrowableByInt1 182
#define QVM_SLOT_VR_ThrowNewThrowableByString1 183
#define QVM_SLOT_VRS_ThrowClassCastException 102
#define QVM_SLOT_VRS_ThrowInstantiationError 103

#ifndef __ASSEMBLER__
extern "C" {
// Class initialisation of the class at the index (Q2J_INIT_CLASS).
void VR_Clinit() noexcept;
// Activation of the class at the index (VRS_Activate).
void VR_Activate() noexcept;
// A new instance of the class at the index through its no-argument
// constructor, thrown (VR_ThrowNewThrowable1).
void VR_ThrowNewThrowable0() noexcept;
// The same with the constructor in rdx and a String in r8.
void VR_ThrowNewThrowableByString0() noexcept;
// The same with the constructor in rdx and an int in r8.
void VR_ThrowNewThrowableByInt0() noexcept;
// ClassCastException naming the class at the index.
void VR_ThrowClassCastException() noexcept;
// InstantiationError naming the class at the index.
void VR_ThrowInstantiationError() noexcept;
}
#endif
