// Reading a loaded module's dynamic section and program headers.
#include "runtime/os/ElfImage.h"

#include <link.h>

#include <cstring>

namespace qkrn::os {

namespace {

// The dynamic loader relocates the address entries of a writable dynamic
// section in place; a read-only one keeps link-time values, which still need
// the load bias.
uintptr_t dynamicAddress(const struct link_map* module, Elf64_Addr value) noexcept {
  if (module->l_addr != 0 && value < module->l_addr) return module->l_addr + value;
  return value;
}

}  // namespace

ElfSection* ElfImage::findSection(ElfSection* destination, const void* handle,
                                  const char* name) noexcept {
  const auto* module = static_cast<const struct link_map*>(handle);
  if (module == nullptr || module->l_ld == nullptr) return nullptr;
  const char* strings = nullptr;
  const Elf64_Sym* symbols = nullptr;
  const Elf32_Word* hash = nullptr;
  uint64_t stringsSize = 0;
  bool haveStringsSize = false;
  for (const Elf64_Dyn* entry = module->l_ld; entry->d_tag != DT_NULL; ++entry) {
    switch (entry->d_tag) {
      case DT_STRTAB:
        strings = reinterpret_cast<const char*>(dynamicAddress(module, entry->d_un.d_ptr));
        break;
      case DT_SYMTAB:
        symbols = reinterpret_cast<const Elf64_Sym*>(dynamicAddress(module, entry->d_un.d_ptr));
        break;
      case DT_HASH:
        hash = reinterpret_cast<const Elf32_Word*>(dynamicAddress(module, entry->d_un.d_ptr));
        break;
      case DT_STRSZ:
        stringsSize = entry->d_un.d_val;
        haveStringsSize = true;
        break;
      default:
        break;
    }
  }
  if (strings == nullptr || symbols == nullptr || hash == nullptr) return nullptr;

  // The hash table's chain count is the number of dynamic symbols.
  const Elf32_Word count = hash[1];
  const size_t nameLength = std::strlen(name);
  for (Elf32_Word i = 0; i < count; ++i) {
    const Elf64_Sym& symbol = symbols[i];
    if (ELF64_ST_TYPE(symbol.st_info) != STT_SECTION) continue;
    if (haveStringsSize && symbol.st_name + nameLength >= stringsSize) continue;
    if (std::strcmp(strings + symbol.st_name, name) != 0) continue;
    destination->address = module->l_addr + symbol.st_value;
    destination->size = symbol.st_size;
    return destination;
  }
  return nullptr;
}

ElfSection* ElfImage::findText(ElfSection* destination, const void* handle) noexcept {
  return findSection(destination, handle, ".text");
}

ElfSection* ElfImage::findGot(ElfSection* destination, const void* handle) noexcept {
  return findSection(destination, handle, ".got");
}

ElfSection* ElfImage::lastLoadSegment(ElfSection* destination, const void* handle,
                                      const Elf64_Ehdr* header) noexcept {
  const auto* module = static_cast<const struct link_map*>(handle);
  const auto* base = reinterpret_cast<const unsigned char*>(header);
  bool found = false;
  Elf64_Phdr last{};
  for (Elf64_Half i = 0; i < header->e_phnum; ++i) {
    // Copied out, since an entry size other than the standard one may leave
    // entries unaligned.
    Elf64_Phdr entry;
    std::memcpy(&entry, base + header->e_phoff + static_cast<uint64_t>(i) * header->e_phentsize,
                sizeof entry);
    if (entry.p_type == PT_LOAD) {
      last = entry;
      found = true;
    }
  }
  if (!found) return nullptr;
  destination->address = module->l_addr + last.p_vaddr;
  destination->size = last.p_memsz;
  return destination;
}

}  // namespace qkrn::os
