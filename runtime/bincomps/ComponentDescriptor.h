// The component descriptor "CDES": what a compiled component tells the
// kernel about itself. The object model reads its types table, literal data,
// member-name pool and import areas; the allocator fills its dispatch tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/jobject/ExportedDeclarations.h"

namespace qkrn::bincomps {

struct GlobalStringPool {
  uint64_t strings;
  uint64_t stringsInfo;
  uint64_t javaStringChars;
};
QVM_DECL_ASSERT_LAYOUT(GlobalStringPool)

struct ComponentDescriptor {
  uint32_t magic;
  uint32_t version;
  uint64_t handle;
  uint64_t next;
  uint64_t prev;
  uint32_t isEXE;
  uint32_t filler1;
  uint64_t typesTable;
  GlobalStringPool globalJavaStringsPool;
  uint64_t gcPointsTrapAddress;
  uint64_t multiCPUenv;
  uint32_t cpuFeatures;
  uint32_t reserved12;
  uint32_t reserved13;
  uint32_t reserved14;
  uint32_t codeSectionNumber_unused;
  uint32_t filler2;
  uint64_t codeSectionStart;
  uint64_t codeSectionEnd;
  uint64_t parametersBlock;
  uint32_t paramsBlockLen;
  uint32_t filler3;
  uint64_t idataSectionStart;
  uint64_t idataSectionEnd;
  uint64_t jidataSectionStart;
  uint64_t jidataSectionEnd;
  uint64_t fullName;
  uint64_t byteStringChars;
  uint8_t encryptionKey;
  uint8_t registered;
  uint8_t loadedByJIT;
  uint8_t showSplash;
  uint32_t reserved17;
  uint64_t globalByteStringsInfo;
  uint64_t imageRelocationDelta;
  uint64_t nullChecksTable;
  uint32_t reserved18;
  uint32_t filler4;
  uint64_t splashImageData;
  uint64_t multiAppSplash;
  uint64_t embeddedFileSys;
  uint64_t stackTraceInfo;
  uint64_t versionInfo;
  uint64_t baseAddress;
  uint64_t rtMethodTable;
  uint64_t reserved3;
  uint64_t compatibilityString;
  uint64_t refArrayDispTable;
  uint64_t primArrayDispTable;
  uint64_t keyStringDispTable;
  uint64_t keyPrimArrayDispTable;
  uint64_t workingSetMap;

  // True when the address lies in the ".got" area or in the import table.
  static bool isImportAddress(const ComponentDescriptor* cd, uint64_t address) noexcept {
    return (address >= cd->idataSectionStart && address < cd->idataSectionEnd) ||
           (address >= cd->jidataSectionStart && address < cd->jidataSectionEnd);
  }
  // When *word points into an import area, replaces it by the slot's value.
  static void resolveImportedReference(const ComponentDescriptor* cd, uint64_t* word) noexcept {
    if (isImportAddress(cd, *word)) *word = *reinterpret_cast<const uint64_t*>(*word);
  }
  // Adds the relocation delta to a non-zero image address.
  static void relocate(const ComponentDescriptor* cd, uint64_t* word) noexcept {
    if (*word != 0 && cd->imageRelocationDelta != 0) *word += cd->imageRelocationDelta;
  }
};
QVM_DECL_ASSERT_LAYOUT(ComponentDescriptor)

// Jumps through import slots in tables of code addresses.
struct ImportJumps {
  // A code address with bit 0 set is reached through a jump.
  static bool isImportJump(uint64_t address) noexcept { return (address & 1) != 0; }
  // The slot of a 6-byte indirect jump "ff 25 disp32" at `address`.
  static uint64_t slotAddress(uint64_t address) noexcept {
    int32_t displacement;
    __builtin_memcpy(&displacement, reinterpret_cast<const void*>(address + 2), 4);
    return address + 6 + static_cast<int64_t>(displacement);
  }
  static bool isIndirectJump(uint64_t address) noexcept {
    const auto* code = reinterpret_cast<const uint8_t*>(address);
    return code[0] == 0xff && code[1] == 0x25;
  }
  // Replaces every entry that is an indirect jump by the jump's target.
  static void replaceJumps(uint64_t* entries, uint32_t count) noexcept {
    for (uint32_t i = 0; i < count; ++i) {
      if (entries[i] != 0 && isIndirectJump(entries[i])) {
        entries[i] = *reinterpret_cast<const uint64_t*>(slotAddress(entries[i]));
      }
    }
  }
};

}  // namespace qkrn::bincomps
