// libqjit's copy of the declared values: the compiler reads the layouts the
// kernel declares from the same header.
#include "runtime/util/Export.h"
#include "runtime/util/declared/ExportedDeclarations.h"

QVM_DEFINE_DECLARED_VALUES(qjit_declaredValues, QJIT_EXPORT)
