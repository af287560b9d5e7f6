/*
 * Compile-time check that the slot numbers spelled out as macros for the adapters equal the
 * generated entry table's, so that a renumbered table stops the build instead of sending an
 * adapter to another entry.
 */
#include "runtime/excepts/LocalTypeAdapters.h"

#include "runtime/bincomps/RuntimeEntryTable.h"

namespace {
using Slot = qkrn::bincomps::RuntimeEntrySlot;
static_assert(QVM_SLOT_Q2J_INIT_CLASS == Slot::Q2J_INIT_CLASS);
static_assert(QVM_SLOT_VRS_Activate == Slot::VRS_Activate);
static_assert(QVM_SLOT_VR_ThrowNewThrowable1 == Slot::VR_ThrowNewThrowable1);
static_assert(QVM_SLOT_VR_ThrowNewThrowableByInt1 == Slot::VR_ThrowNewThrowableByInt1);
static_assert(QVM_SLOT_VR_ThrowNewThrowableByString1 == Slot::VR_ThrowNewThrowableByString1);
static_assert(QVM_SLOT_VRS_ThrowClassCastException == Slot::VRS_ThrowClassCastException);
static_assert(QVM_SLOT_VRS_ThrowInstantiationError == Slot::VRS_ThrowInstantiationError);
}  // namespace
