// libqjit's copy of the declared values: the compiler reads the layouts the
// kernel declares from the same header.
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/util/Export.h"

QVM_DEFINE_DECLARED_VALUES(qjit_declaredValues, QJIT_EXPORT)
