// Sections through synthetic dynamic sections, and the last loadable
// segment against readelf.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/os/ElfImage.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace qkrn::os {
namespace {

// A module image built in memory: string table, symbol table, SysV hash
// table and dynamic section, described by a link map entry the way the
// dynamic loader describes a loaded module.
class SyntheticModule {
 public:
  // relocated: the dynamic section holds absolute addresses (as the loader
  // leaves a writable one); otherwise offsets from the load bias.
  explicit SyntheticModule(bool relocated, bool withHash = true) : image_(4096, 0) {
    char* base = image_.data();
    const char names[] = "\0.jedata\0.text\0.jidata\0.got\0";
    std::memcpy(base + kStrings, names, sizeof names);
    Elf64_Sym* symbols = reinterpret_cast<Elf64_Sym*>(base + kSymbols);
    symbols[1] = section(1, 0x100, 0x20);   // .jedata
    symbols[2] = function(9, 0x400, 0x80);  // ".text" but a function, not a section
    symbols[3] = section(9, 0x600, 0x90);   // .text
    symbols[4] = section(15, 0x700, 0x18);  // .jidata
    Elf32_Word* hash = reinterpret_cast<Elf32_Word*>(base + kHash);
    hash[0] = 1;  // buckets
    hash[1] = 5;  // chains: the number of symbols
    bias_ = relocated ? 0x10000 : reinterpret_cast<uintptr_t>(base);
    const uintptr_t addressBase = relocated ? reinterpret_cast<uintptr_t>(base) : 0;
    Elf64_Dyn* dynamic = reinterpret_cast<Elf64_Dyn*>(base + kDynamic);
    int i = 0;
    dynamic[i].d_tag = DT_STRTAB;
    dynamic[i++].d_un.d_ptr = addressBase + kStrings;
    dynamic[i].d_tag = DT_SYMTAB;
    dynamic[i++].d_un.d_ptr = addressBase + kSymbols;
    if (withHash) {
      dynamic[i].d_tag = DT_HASH;
      dynamic[i++].d_un.d_ptr = addressBase + kHash;
    }
    dynamic[i].d_tag = DT_STRSZ;
    dynamic[i++].d_un.d_val = sizeof names;
    dynamic[i].d_tag = DT_NULL;
    module_.l_addr = bias_;
    module_.l_ld = dynamic;
    module_.l_name = const_cast<char*>("synthetic");
  }
  const void* handle() const { return &module_; }
  uintptr_t bias() const { return bias_; }

 private:
  static constexpr size_t kStrings = 0x100;
  static constexpr size_t kSymbols = 0x200;
  static constexpr size_t kHash = 0x400;
  static constexpr size_t kDynamic = 0x500;
  static Elf64_Sym section(Elf64_Word name, Elf64_Addr value, Elf64_Xword size) {
    Elf64_Sym s{};
    s.st_name = name;
    s.st_info = ELF64_ST_INFO(STB_LOCAL, STT_SECTION);
    s.st_value = value;
    s.st_size = size;
    return s;
  }
  static Elf64_Sym function(Elf64_Word name, Elf64_Addr value, Elf64_Xword size) {
    Elf64_Sym s = section(name, value, size);
    s.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
    return s;
  }
  std::vector<char> image_;
  uintptr_t bias_;
  struct link_map module_ {};
};

TEST(ElfImage, SectionSymbolsOfSyntheticDynamicSectionsAreFound) {
  for (bool relocated : {true, false}) {
    SyntheticModule module(relocated);
    struct Case {
      const char* name;
      bool found;
      uint64_t value;
      uint64_t size;
    } cases[] = {
        {".jedata", true, 0x100, 0x20},
        {".text", true, 0x600, 0x90},  // the function of the same name is passed over
        {".jidata", true, 0x700, 0x18},
        {".got", false, 0, 0},  // a name in the table but no symbol
        {".data", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
      ElfSection section{};
      ElfSection* result = ElfImage::findSection(&section, module.handle(), c.name);
      EXPECT_EQ(result != nullptr, c.found) << c.name << (relocated ? " relocated" : " offsets");
      if (result != nullptr) {
        EXPECT_EQ(result, &section);
        EXPECT_EQ(section.address, module.bias() + c.value) << c.name;
        EXPECT_EQ(section.size, c.size) << c.name;
      }
    }
    ElfSection text{};
    ASSERT_NE(ElfImage::findText(&text, module.handle()), nullptr);
    EXPECT_EQ(text.address, module.bias() + 0x600);
    EXPECT_EQ(ElfImage::findGot(&text, module.handle()), nullptr);
  }
}

TEST(ElfImage, AModuleWithoutAHashTableHasNoSections) {
  SyntheticModule module(true, false);
  ElfSection section{};
  EXPECT_EQ(ElfImage::findSection(&section, module.handle(), ".jedata"), nullptr);
}

struct LoadSegment {
  uint64_t virtualAddress = 0;
  uint64_t memorySize = 0;
};

// The last LOAD line of readelf -lW.
LoadSegment lastLoadFromReadelf(const std::string& file) {
  const std::string listing = testing::shellOutput("readelf -lW " + testing::shellQuote(file));
  std::istringstream lines(listing);
  std::string line;
  LoadSegment last;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string type, offset, virtualAddress, physicalAddress, fileSize, memorySize;
    fields >> type >> offset >> virtualAddress >> physicalAddress >> fileSize >> memorySize;
    if (type != "LOAD") continue;
    last.virtualAddress = std::stoull(virtualAddress, nullptr, 16);
    last.memorySize = std::stoull(memorySize, nullptr, 16);
  }
  return last;
}

TEST(ElfImage, TheLastLoadSegmentOfTheKernelLibraryMatchesReadelf) {
  const char* library = std::getenv("QKRN_SHARED_LIBRARY");
  ASSERT_NE(library, nullptr);
  void* handle = ::dlopen(library, RTLD_LAZY);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  const auto* module = static_cast<const struct link_map*>(handle);
  // A shared library's first segment starts at address 0: its ELF header is
  // at the load bias.
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(module->l_addr);
  ASSERT_EQ(std::memcmp(header->e_ident, ELFMAG, SELFMAG), 0);

  const LoadSegment expected = lastLoadFromReadelf(library);
  ASSERT_NE(expected.memorySize, 0u);
  ElfSection segment{};
  ASSERT_EQ(ElfImage::lastLoadSegment(&segment, handle, header), &segment);
  EXPECT_EQ(segment.address, module->l_addr + expected.virtualAddress);
  EXPECT_EQ(segment.size, expected.memorySize);

  // The kernel is a compiled component: it carries the section symbol of its
  // export table, and no symbol of a name it lacks.
  EXPECT_EQ(ElfImage::findSection(&segment, handle, ".jedata"), &segment);
  EXPECT_EQ(ElfImage::findSection(&segment, handle, ".nosuchsection"), nullptr);
  ::dlclose(handle);
}

TEST(ElfImage, HeadersWithoutLoadSegmentsGiveNothing) {
  struct {
    Elf64_Ehdr header;
    Elf64_Phdr programHeaders[2];
  } image{};
  image.header.e_phoff = offsetof(decltype(image), programHeaders);
  image.header.e_phentsize = sizeof(Elf64_Phdr);
  image.header.e_phnum = 2;
  image.programHeaders[0].p_type = PT_DYNAMIC;
  image.programHeaders[1].p_type = PT_NOTE;
  struct link_map module {};
  ElfSection segment{};
  EXPECT_EQ(ElfImage::lastLoadSegment(&segment, &module, &image.header), nullptr);
  image.header.e_phnum = 0;
  EXPECT_EQ(ElfImage::lastLoadSegment(&segment, &module, &image.header), nullptr);
}

}  // namespace
}  // namespace qkrn::os
