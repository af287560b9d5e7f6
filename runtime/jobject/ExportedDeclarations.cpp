// libqkrn's copy of the declared values.
#include "runtime/jobject/declared/ExportedDeclarations.h"

#include "runtime/util/Export.h"

QVM_DEFINE_DECLARED_VALUES(qkrn_declaredValues, QKRN_EXPORT)
