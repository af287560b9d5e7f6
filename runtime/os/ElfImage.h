// The sections and segments of a loaded module, found through the dynamic
// loader's record of it: section symbols of its dynamic symbol table, and
// the program headers of its ELF header.
#pragma once

#include <elf.h>

#include <cstdint>

namespace qkrn::os {

// A found section or segment: its address and its size in bytes.
struct ElfSection {
  uint64_t address;
  uint64_t size;
};

class ElfImage {
 public:
  // The section symbol (STT_SECTION) named name in the module's dynamic
  // symbol table: destination filled with load bias + value and size, or
  // null when the module lacks DT_STRTAB, DT_SYMTAB or DT_HASH or has no such
  // symbol.
  static ElfSection* findSection(ElfSection* destination, const void* handle,
                                 const char* name) noexcept;
  static ElfSection* findText(ElfSection* destination, const void* handle) noexcept;
  static ElfSection* findGot(ElfSection* destination, const void* handle) noexcept;
  // The last PT_LOAD segment of the program headers of header: load bias +
  // its virtual address and its memory size, or null when there is none.
  static ElfSection* lastLoadSegment(ElfSection* destination, const void* handle,
                                     const Elf64_Ehdr* header) noexcept;
};

}  // namespace qkrn::os
