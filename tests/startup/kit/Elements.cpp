// The exported elements of the kit's test component.
#include "tests/testing/ExportedElement.h"

QVM_EXPORTED_ELEMENT(kit_Aa_0)
QVM_EXPORTED_ELEMENT(kit_Aa_2)
QVM_EXPORTED_ELEMENT(kit_BB_0)
QVM_EXPORTED_ELEMENT(kit_C_0)
QVM_EXPORTED_ELEMENT(kit_C_1)
QVM_EXPORTED_ELEMENT(kit_z_0)
QVM_EXPORTED_ELEMENT(kit_Main_0)
QVM_EXPORTED_ELEMENT(kit_Main_1)
