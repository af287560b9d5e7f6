/*
 * Builds the stub in a local array from fixed opcode bytes, patches in its three 32-bit operands,
 * and copies the finished 18 bytes to their place.
 */
#include "runtime/excepts/NativeLinkStub.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/MachineEntries.h"

namespace qkrn::excepts {

void NativeLinkStub::write(uint8_t* at, uint32_t method, uint32_t typeIndex,
                           const void* target) noexcept {
  if (target == nullptr) target = reinterpret_cast<const void*>(&VR_LinkNative0);
  // A relative call counts from the instruction after it: the call starts at byte 12 and takes 5,
  // hence 17.
  const int64_t distance = reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(at + 17);
  QKRN_ASSERT(distance == static_cast<int32_t>(distance));
  const auto rel = static_cast<int32_t>(distance);
  uint8_t code[SIZE] = {0x41, 0xBA, 0, 0, 0, 0, 0x41, 0xBB, 0, 0, 0, 0, 0xE8, 0, 0, 0, 0, 0xC3};
  std::memcpy(code + 2, &method, 4);
  std::memcpy(code + 8, &typeIndex, 4);
  std::memcpy(code + 13, &rel, 4);
  std::memcpy(at, code, SIZE);
}

}  // namespace qkrn::excepts
