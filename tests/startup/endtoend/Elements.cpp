// The exported elements of libcompa.so and libcompb.so (COMPONENT_A or
// COMPONENT_B), whose public aliases compdemo looks up to check its slots,
// and whether the component was registered when its constructors ran.
#include "runtime/bincomps/ThisComponent.h"
#include "tests/testing/ExportedElement.h"

#ifdef COMPONENT_A
#define QVM_REGISTERED_AT_CONSTRUCTOR compa_registered_at_constructor
#else
#define QVM_REGISTERED_AT_CONSTRUCTOR compb_registered_at_constructor
#endif

// The start-up code runs as DT_INIT, which the dynamic loader calls before
// the .init_array constructors: a constructor finds the component registered.
extern "C" {
__attribute__((visibility("default"))) int QVM_REGISTERED_AT_CONSTRUCTOR = -1;
}

namespace {
__attribute__((constructor)) void recordRegistration() {
  QVM_REGISTERED_AT_CONSTRUCTOR = VR_ComponentDescriptor.registered;
}
}  // namespace

#ifdef COMPONENT_A
QVM_EXPORTED_ELEMENT(compa_comp_a_Alpha_0)
QVM_EXPORTED_ELEMENT(compa_comp_a_Alpha_1)
#endif
#ifdef COMPONENT_B
QVM_EXPORTED_ELEMENT(compb_Aa_0)
QVM_EXPORTED_ELEMENT(compb_Aa_2)
QVM_EXPORTED_ELEMENT(compb_BB_0)
QVM_EXPORTED_ELEMENT(compb_BB_1)
#endif
