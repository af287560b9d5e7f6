/*
 * Fits a method to a catalogue entry by overwriting its type, calling convention and link name and
 * adding the entry's flags.
 */
#include "compiler/fe/RuntimeProcMethod.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcO.h"

namespace qjit::fe {

int8_t RuntimeProcMethod::conventionOf(int32_t kind) {
  switch (kind) {
    case 0:
      return cc_STDCALL;
    case 1:
      return cc_C;
    case 2:
      return cc_MANAGED;
    case 3:
      return cc_RTCALL;
    case 4:
      return cc_VMCALL;
    case 5:
      return cc_GCAWARE;
    case 6:
      return cc_UNMANAGED;
    default:
      // No return follows, so this relies on failAt not coming back.
      u::Assert::failAt("src/u/CacheAPI", 1654);
  }
}

void RuntimeProcMethod::prepare(JMethod* method, const rts::RTSProcDesc& entry) {
  pcO::retypeFromCodes(method, NameTable::makeName(entry.signature));
  // An unknown convention code stops here, when the method is already retyped but its flags and
  // link name are still untouched.
  method->callConv = conventionOf(entry.convention);
  if (entry.flag17 != 0) method->flags |= 1u << 17;
  if (entry.flag19 != 0) method->flags |= 1u << 19;
  if (entry.flag18 != 0) method->flags |= 1u << 18;
  method->setLinkName(NameTable::makeName(entry.name));
}

}  // namespace qjit::fe
