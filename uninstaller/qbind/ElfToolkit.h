// The ELF toolkit, one template over the width: 32-bit x86 and 64-bit x86-64
// components share every algorithm and differ only in their structures.
#pragma once

#include <elf.h>
#include <optional>
#include <vector>

#include "startup/ComponentFormats.h"
#include "uninstaller/qbind/BinToolkit.h"

namespace uninstaller::qbind {

// The structures and constants that select the 32-bit variant. Both kClass and kMachine must match
// in load, so an x86-64 file with 32-bit ELF structures is refused by either width.
struct Elf32Width {
  using Ehdr = Elf32_Ehdr;
  using Phdr = Elf32_Phdr;
  using Shdr = Elf32_Shdr;
  using Dyn = Elf32_Dyn;
  static constexpr unsigned char kClass = ELFCLASS32;
  static constexpr std::uint16_t kMachine = EM_386;
  static constexpr startup::ImportBlockLayout kImportBlock = startup::kImportBlock32;
};

struct Elf64Width {
  using Ehdr = Elf64_Ehdr;
  using Phdr = Elf64_Phdr;
  using Shdr = Elf64_Shdr;
  using Dyn = Elf64_Dyn;
  static constexpr unsigned char kClass = ELFCLASS64;
  static constexpr std::uint16_t kMachine = EM_X86_64;
  static constexpr startup::ImportBlockLayout kImportBlock = startup::kImportBlock64;
};

// Instances come from open, which loads the headers before handing them out. The methods share one
// file position, so each read or write sequence has to seek first.
template <typename Width>
class ElfToolkit : public BinToolkit {
 public:
  using Ehdr = typename Width::Ehdr;
  using Phdr = typename Width::Phdr;
  using Shdr = typename Width::Shdr;
  using Dyn = typename Width::Dyn;

  // Answers null when the file is not a component of this width.
  static std::unique_ptr<ElfToolkit> open(const util::File& file, bool forWriting);

  int isSharedObject() const override { return header_.e_type == ET_DYN ? 1 : 0; }
  int elfClass() const override;
  int formatCode() const override { return 1; }
  // Tests only for the section name; readConfig can still answer null when the section and the
  // last load segment do not line up.
  int hasConfig() const override { return findSection(startup::kConfigSectionName) >= 0 ? 1 : 0; }
  std::unique_ptr<StringList> readImports(std::uint32_t minor, std::uint32_t major) override;
  std::unique_ptr<StringList> readNeeded() override;
  std::unique_ptr<ExportedClasses> readExports(std::uint32_t minor, std::uint32_t major) override;
  std::unique_ptr<ConfigBlock> readConfig() override;
  void writeConfig(const ConfigBlock& block) override;

  const Ehdr& header() const { return header_; }

 private:
  // Leaves the file unopened and the header zeroed until load runs.
  explicit ElfToolkit(const util::File& file) : file_(file) {}
  bool load(bool forWriting);
  void readSections();
  int findSection(const char* name) const;
  int lastLoadSegment() const;
  std::optional<std::vector<std::uint8_t>> readRange(std::uint64_t offset, std::uint64_t length);
  std::optional<std::vector<std::uint8_t>> readSection(int index);
  // The in-place rewrite, run on a private copy of the file.
  void rewriteConfig(const ConfigBlock& block);
  [[noreturn]] void refuse() const;
  void writeAt(std::uint64_t offset, const void* bytes, std::size_t count);

  util::File file_;
  // Size at the time of load, the limit for all range checks; rewriteConfig does not update it.
  std::uint64_t fileSize_ = 0;
  Ehdr header_{};
  std::vector<Phdr> programHeaders_;
  // Empty when the table or its names could not be read.
  std::vector<Shdr> sections_;
  std::vector<char> sectionNames_;
  // Kept so that writeConfig can reopen the replaced file in the same mode.
  bool forWriting_ = false;
};

// Keeps other source files from instantiating the members, whose definitions they cannot see.
extern template class ElfToolkit<Elf32Width>;
extern template class ElfToolkit<Elf64Width>;
using ELFToolkit32 = ElfToolkit<Elf32Width>;
using ELFToolkit64 = ElfToolkit<Elf64Width>;

}  // namespace uninstaller::qbind
