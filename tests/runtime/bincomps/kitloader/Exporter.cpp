// The exported elements of the binder cases' exporter.
#include "tests/testing/ExportedElement.h"

QVM_EXPORTED_ELEMENT(kbx_p_A_0)
QVM_EXPORTED_ELEMENT(kbx_p_A_2)
QVM_EXPORTED_ELEMENT(kbx_Aa_0)
QVM_EXPORTED_ELEMENT(kbx_BB_0)
QVM_EXPORTED_ELEMENT(kbx_BB_1)
