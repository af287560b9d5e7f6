// The component descriptor "CDES": what a compiled component tells the
// kernel about itself. The component's start-up code fills the addresses of
// its tables, the loader completes it with section ranges and machine facts
// and links it into the component registry; from then on it is the kernel's
// handle on the component. The object model reads its types table, literal
// data, member-name pool and import areas; the allocator fills its dispatch
// tables.
//
// Addresses inside a component are often stored as 32-bit offsets from its
// base address (RVAs); 0 stands for no address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/jobject/declared/ExportedDeclarations.h"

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

  static constexpr uint32_t kMagic = 0x53454443;  // "CDES"
  static constexpr uint32_t kVersion = 5;

  // Clears all 344 bytes and sets the magic (the version stays 0); for the
  // in-memory component of code compiled at run time.
  static void init(ComponentDescriptor* cd) noexcept {
    std::memset(static_cast<void*>(cd), 0, sizeof *cd);
    cd->magic = kMagic;
    cd->encryptionKey = 0;
  }

  // This component's own descriptor (the kernel's).
  static ComponentDescriptor* ofThisComponent() noexcept;

  // The dynamic loader's handle of the component's module.
  static void* moduleHandle(const ComponentDescriptor* cd) noexcept {
    return reinterpret_cast<void*>(cd->handle);
  }

  // The component's file path, made on first request (under the registry
  // lock) and kept in fullName.
  static const char* getFileName(ComponentDescriptor* cd) noexcept;

  static void* rvaToAddress(const ComponentDescriptor* cd, uint32_t rva) noexcept {
    return rva == 0 ? nullptr : reinterpret_cast<void*>(cd->baseAddress + rva);
  }
  static uint32_t addressToRva(const ComponentDescriptor* cd, const void* address) noexcept {
    if (address == nullptr) return 0;
    return static_cast<uint32_t>(reinterpret_cast<uint64_t>(address) - cd->baseAddress);
  }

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
  static void relocate(const ComponentDescriptor* cd, uint64_t* words, size_t count) noexcept {
    if (cd->imageRelocationDelta == 0) return;
    for (size_t i = 0; i < count; ++i) relocate(cd, &words[i]);
  }

  // Words of the configuration header (0 when the block is absent or too
  // short to hold them).
  static uint32_t configWord(const ComponentDescriptor* cd, uint32_t offset) noexcept {
    if (cd->parametersBlock == 0 || uint64_t{offset} + 4 > cd->paramsBlockLen) return 0;
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(cd->parametersBlock + offset), 4);
    return word;
  }
  static uint32_t getProductMajor(const ComponentDescriptor* cd) noexcept {
    return configWord(cd, 8);
  }
  static uint32_t getProductMinor(const ComponentDescriptor* cd) noexcept {
    return configWord(cd, 12);
  }
  // The Java version code, 0 when it names no supported Java family.
  static uint32_t getJavaVersionCode(const ComponentDescriptor* cd) noexcept;
};
QVM_DECL_ASSERT_LAYOUT(ComponentDescriptor)
static_assert(sizeof(ComponentDescriptor) == 344 && alignof(ComponentDescriptor) == 8);
static_assert(ComponentDescriptor::kMagic ==
              jobject::ExportedDeclarations::ComponentDescriptor::MAGIC_VAL);
static_assert(ComponentDescriptor::kVersion ==
              jobject::ExportedDeclarations::ComponentDescriptor::VERSION_VAL);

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
