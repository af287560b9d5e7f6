// The exported elements of libcompa.so and libcompb.so (COMPONENT_A or
// COMPONENT_B), whose public aliases compdemo looks up to check its slots.
#include "tests/testing/ExportedElement.h"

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
