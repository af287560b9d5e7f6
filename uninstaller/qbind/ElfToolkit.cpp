/*
 * Reads the tables of an ELF component and replaces its configuration section. Opening a toolkit
 * loads the ELF header, program headers and section table into members, and the readers then
 * locate their data through these cached copies with bounds-checked file reads. Readers answer
 * null for absent or malformed data, while failed writes throw FatalError. Writing copies the
 * component to a temporary file, lets a second toolkit rewrite that copy in place, renames it over
 * the original and reloads, so the cached headers match the file again.
 */
#include "uninstaller/qbind/ElfToolkit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::qbind {

using util::FatalError;

namespace {

// Assembles the value byte by byte, so it needs no alignment and does not depend on the byte order
// of the host: the bytes 01 02 00 00 give 0x201.
std::uint32_t read32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Reads exactly `count` bytes at the current position.
bool readFully(util::File& file, void* buffer, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    // One read may deliver fewer bytes than asked for, so the loop goes on until the count is met.
    // End of file and an error both count as failure; a count of 0 succeeds without reading.
    long got = file.read(bytes, count);
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

// Rounds up to a multiple of the alignment, which need not be a power of two but must not be 0:
// 100 with alignment 16 gives 115 / 16 * 16 = 112, and 112 stays 112.
std::uint64_t roundUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// The NUL-terminated text at `offset`, when it ends inside the bytes.
const char* textAt(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
  if (offset >= bytes.size()) return nullptr;
  // Without a NUL before the end of the vector, a caller treating the result as a C string would
  // run past the buffer.
  if (std::memchr(bytes.data() + offset, 0, bytes.size() - offset) == nullptr) return nullptr;
  return reinterpret_cast<const char*>(bytes.data() + offset);
}

// Largest distance, 1 MiB, by which a rewrite may move the tail of the file. The block-wise move
// in rewriteConfig depends on it, so it must not be raised beyond the size of a BlockBuffer block.
constexpr std::uint64_t kMaximumGrowth = 1 << 20;

}  // namespace

// Null means that the file was opened but is not a component of this width; a file that cannot be
// opened throws from load instead.
template <typename Width>
std::unique_ptr<ElfToolkit<Width>> ElfToolkit<Width>::open(const util::File& file,
                                                           bool forWriting) {
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<ElfToolkit> toolkit(new ElfToolkit(file));
  if (!toolkit->load(forWriting)) return nullptr;
  return toolkit;
}

// Opens the file and fills the cached headers. On success the file stays open for the readers; on
// rejection it is closed. An unusable section table is no reason to reject: sections_ then stays
// empty and findSection answers -1.
template <typename Width>
bool ElfToolkit<Width>::load(bool forWriting) {
  forWriting_ = forWriting;
  if (file_.open(forWriting ? util::kOpenReadWrite : util::kOpenRead) != 0)
    throw FatalError(util::kMsgCannotOpenFile, file_.path().c_str());
  std::int64_t size = file_.size();
  fileSize_ = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  programHeaders_.clear();
  sections_.clear();
  sectionNames_.clear();
  // Points into header_, which the condition below fills first; the order of its && operands keeps
  // the identification from being tested before it was read.
  const unsigned char* ident = header_.e_ident;
  bool accepted = file_.seek(util::kSeekStart, 0) == 0 &&
                  readFully(file_, &header_, sizeof header_) &&
                  std::memcmp(ident, ELFMAG, SELFMAG) == 0 && ident[EI_CLASS] == Width::kClass &&
                  ident[EI_DATA] == ELFDATA2LSB && ident[EI_VERSION] == EV_CURRENT &&
                  header_.e_machine == Width::kMachine && header_.e_shentsize == sizeof(Shdr) &&
                  header_.e_phentsize == sizeof(Phdr) && header_.e_phoff != 0 &&
                  header_.e_shoff != 0 && header_.e_phnum != 0 && header_.e_shnum != 0 &&
                  (header_.e_type == ET_EXEC || header_.e_type == ET_DYN);
  if (accepted) {
    std::uint64_t tableSize = static_cast<std::uint64_t>(header_.e_phnum) * sizeof(Phdr);
    // Comparing with the remaining space instead of adding offset and size avoids an overflow when
    // e_phoff is huge.
    accepted = header_.e_phoff <= fileSize_ && tableSize <= fileSize_ - header_.e_phoff &&
               file_.seek(util::kSeekStart, static_cast<std::int64_t>(header_.e_phoff)) == 0;
    if (accepted) {
      programHeaders_.resize(header_.e_phnum);
      accepted = readFully(file_, programHeaders_.data(), tableSize);
    }
  }
  if (!accepted) {
    file_.close();
    return false;
  }
  readSections();
  return true;
}

// Loads the section table and the section names together. The members are assigned only after both
// were read, so a failure halfway leaves both empty rather than a table without names.
template <typename Width>
void ElfToolkit<Width>::readSections() {
  std::uint64_t tableSize = static_cast<std::uint64_t>(header_.e_shnum) * sizeof(Shdr);
  if (header_.e_shstrndx == 0 || header_.e_shstrndx >= header_.e_shnum ||
      header_.e_shoff > fileSize_ || tableSize > fileSize_ - header_.e_shoff ||
      file_.seek(util::kSeekStart, static_cast<std::int64_t>(header_.e_shoff)) != 0)
    return;
  std::vector<Shdr> sections(header_.e_shnum);
  if (!readFully(file_, sections.data(), tableSize)) return;
  const Shdr& names = sections[header_.e_shstrndx];
  if (names.sh_type == SHT_NOBITS || names.sh_offset > fileSize_ ||
      names.sh_size > fileSize_ - names.sh_offset ||
      file_.seek(util::kSeekStart, static_cast<std::int64_t>(names.sh_offset)) != 0)
    return;
  // The added NUL ends a last name that has no terminator, so the strcmp in findSection stays
  // inside the buffer.
  std::vector<char> nameBytes(names.sh_size + 1, '\0');
  if (!readFully(file_, nameBytes.data(), names.sh_size)) return;
  sections_ = std::move(sections);
  sectionNames_ = std::move(nameBytes);
}

template <typename Width>
int ElfToolkit<Width>::elfClass() const {
  unsigned char elfClass = header_.e_ident[EI_CLASS];
  return elfClass == ELFCLASS32 ? 1 : elfClass == ELFCLASS64 ? 2 : 0;
}

// Answers the index of the first section with the name, or -1. Sections whose name offset lies
// outside the name table are passed over.
template <typename Width>
int ElfToolkit<Width>::findSection(const char* name) const {
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    std::uint64_t at = sections_[i].sh_name;
    if (at < sectionNames_.size() && std::strcmp(sectionNames_.data() + at, name) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// Last means last in the order of the program header table; addresses are not compared. Answers -1
// when there is no PT_LOAD entry.
template <typename Width>
int ElfToolkit<Width>::lastLoadSegment() const {
  int last = -1;
  for (std::size_t i = 0; i < programHeaders_.size(); ++i)
    if (programHeaders_[i].p_type == PT_LOAD) last = static_cast<int>(i);
  return last;
}

// Reads the whole range or nothing. The length is checked against the file size before the vector
// is allocated, so a corrupt header cannot ask for more memory than the file has bytes.
template <typename Width>
std::optional<std::vector<std::uint8_t>> ElfToolkit<Width>::readRange(std::uint64_t offset,
                                                                      std::uint64_t length) {
  if (offset > fileSize_ || length > fileSize_ - offset) return std::nullopt;
  std::vector<std::uint8_t> bytes(length);
  if (file_.seek(util::kSeekStart, static_cast<std::int64_t>(offset)) != 0 ||
      !readFully(file_, bytes.data(), length))
    return std::nullopt;
  return bytes;
}

// The index must be valid, as findSection answers it when not negative. SHT_NOBITS sections occupy
// no space in the file, so there is nothing to read.
template <typename Width>
std::optional<std::vector<std::uint8_t>> ElfToolkit<Width>::readSection(int index) {
  const Shdr& section = sections_[static_cast<std::size_t>(index)];
  if (section.sh_type == SHT_NOBITS) return std::nullopt;
  return readRange(section.sh_offset, section.sh_size);
}

// Walks the chain of import blocks until the end marker. A chain that breaks off or holds an
// unknown kind gives null, not the names found so far; an end marker right at the start gives an
// empty list.
template <typename Width>
std::unique_ptr<StringList> ElfToolkit<Width>::readImports(std::uint32_t minor,
                                                           std::uint32_t major) {
  if (!startup::hasImportExportTables(major, minor)) return nullptr;
  int index = findSection(startup::kImportSectionName);
  if (index < 0) return nullptr;
  auto bytes = readSection(index);
  if (!bytes || bytes->size() < 4 || read32(bytes->data()) != startup::kImportMagic) return nullptr;
  auto list = std::make_unique<StringList>();
  constexpr startup::ImportBlockLayout layout = Width::kImportBlock;
  std::uint64_t at = startup::kImportFirstBlock;
  for (;;) {
    if (at + 4 > bytes->size()) return nullptr;
    std::uint32_t kind = read32(bytes->data() + at);
    if (kind == startup::kImportKindEnd) return list;
    if (kind != startup::kImportKindComponent) return nullptr;
    if (at + layout.lengthOffset + 4 > bytes->size()) return nullptr;
    const char* name = textAt(*bytes, at + layout.nameOffset);
    if (name == nullptr) return nullptr;
    list->append(name);
    // The stored length counts from the length field itself, not from the start of the block. With
    // the field 8 bytes into a block at 16 and a length of 40, the next block is at 16 + 8 + 40 =
    // 64.
    at += static_cast<std::uint64_t>(read32(bytes->data() + at + layout.lengthOffset)) +
          layout.lengthOffset;
  }
}

// Collects the class names through an array of 32-bit offsets, each counted from the start of the
// section. One bad offset or unterminated name discards the whole result.
template <typename Width>
std::unique_ptr<ExportedClasses> ElfToolkit<Width>::readExports(std::uint32_t minor,
                                                                std::uint32_t major) {
  if (!startup::hasImportExportTables(major, minor)) return nullptr;
  int index = findSection(startup::kExportSectionName);
  if (index < 0) return nullptr;
  auto bytes = readSection(index);
  if (!bytes || bytes->size() < startup::kExportNameArrayOffset + 4 ||
      read32(bytes->data()) != startup::kExportMagic)
    return nullptr;
  std::uint64_t count = read32(bytes->data() + startup::kExportClassCountOffset);
  std::uint64_t array = read32(bytes->data() + startup::kExportNameArrayOffset);
  // The count is held in 64 bits, so count * 4 cannot wrap around. Subtracting array is valid only
  // because the first comparison has shown it to be within the section.
  if (array > bytes->size() || count * 4 > bytes->size() - array) return nullptr;
  auto classes = std::make_unique<ExportedClasses>(static_cast<int>(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const char* name = textAt(*bytes, read32(bytes->data() + array + 4 * i));
    if (name == nullptr) return nullptr;
    classes->add(name);
  }
  return classes;
}

// Lists the DT_NEEDED names as the dynamic linker would find them: through the program headers,
// without needing a section table. A component without such entries gives an empty list, not null.
template <typename Width>
std::unique_ptr<StringList> ElfToolkit<Width>::readNeeded() {
  const Phdr* dynamic = nullptr;
  for (const Phdr& header : programHeaders_)
    if (header.p_type == PT_DYNAMIC) {
      dynamic = &header;
      break;
    }
  if (dynamic == nullptr) return nullptr;
  auto bytes = readRange(dynamic->p_offset, dynamic->p_filesz);
  if (!bytes) return nullptr;
  std::size_t entryCount = bytes->size() / sizeof(Dyn);
  std::vector<Dyn> entries(entryCount);
  // Copying into real Dyn objects avoids misaligned access to the byte buffer; an incomplete entry
  // at the end is left out.
  std::memcpy(entries.data(), bytes->data(), entryCount * sizeof(Dyn));
  std::optional<std::uint64_t> address, size;
  std::size_t end = 0;
  // The names wait for a second pass, because DT_NEEDED entries may come before the entries that
  // locate the string table. The value of end bounds that pass too, so nothing after DT_NULL is
  // used.
  for (; end < entryCount && entries[end].d_tag != DT_NULL; ++end) {
    if (entries[end].d_tag == DT_STRTAB)
      address = entries[end].d_un.d_ptr;
    else if (entries[end].d_tag == DT_STRSZ)
      size = entries[end].d_un.d_val;
  }
  if (!address || !size || *size > fileSize_) return nullptr;
  const Phdr* segment = nullptr;
  // DT_STRTAB holds a virtual address, so the PT_LOAD segment containing the whole table is needed
  // to turn it into a file offset.
  for (const Phdr& header : programHeaders_)
    if (header.p_type == PT_LOAD && header.p_vaddr <= *address &&
        *address - header.p_vaddr <= header.p_memsz &&
        *size <= header.p_memsz - (*address - header.p_vaddr)) {
      segment = &header;
      break;
    }
  if (segment == nullptr) return nullptr;
  std::uint64_t delta = *address - segment->p_vaddr;
  // Memory beyond p_filesz is zero once loaded, and the table reproduces that. With p_vaddr
  // 0x1000, p_filesz 0x300 and a table of 0x80 bytes at 0x12C0, delta is 0x2C0, 0x40 bytes come
  // from the file and 0x40 stay zero.
  std::uint64_t available = delta >= segment->p_filesz ? 0 : segment->p_filesz - delta;
  std::uint64_t want = available < *size ? available : *size;
  std::vector<std::uint8_t> table(*size + 1, 0);  // the extra zero ends the last string
  if (want > 0) {
    auto stored = readRange(segment->p_offset + delta, want);
    if (!stored) return nullptr;
    std::memcpy(table.data(), stored->data(), want);
  }
  auto list = std::make_unique<StringList>();
  for (std::size_t i = 0; i < end; ++i)
    if (entries[i].d_tag == DT_NEEDED && entries[i].d_un.d_val < *size)
      list->append(reinterpret_cast<const char*>(table.data() + entries[i].d_un.d_val));
  return list;
}

// Accepts the section only where the last PT_LOAD segment starts at the same file offset and
// covers it, the same layout rewriteConfig insists on.
template <typename Width>
std::unique_ptr<ConfigBlock> ElfToolkit<Width>::readConfig() {
  int index = findSection(startup::kConfigSectionName);
  int load = lastLoadSegment();
  if (index < 0 || load < 0) return nullptr;
  const Shdr& section = sections_[static_cast<std::size_t>(index)];
  const Phdr& segment = programHeaders_[static_cast<std::size_t>(load)];
  if (segment.p_offset != section.sh_offset || segment.p_filesz < section.sh_size) return nullptr;
  auto bytes = readRange(section.sh_offset, section.sh_size);
  if (!bytes) return nullptr;
  return std::make_unique<ConfigBlock>(file_, std::move(*bytes));
}

// Never returns, so callers may use an index straight after the check that leads here.
template <typename Width>
void ElfToolkit<Width>::refuse() const {
  throw FatalError(util::kMsgInvalidComponent, file_.path().c_str());
}

template <typename Width>
void ElfToolkit<Width>::writeAt(std::uint64_t offset, const void* bytes, std::size_t count) {
  if (file_.seek(util::kSeekStart, static_cast<std::int64_t>(offset)) != 0 ||
      file_.write(bytes, count) != 0)
    throw FatalError(util::kMsgCannotWriteFile, file_.path().c_str());
}

// Replaces the block within the open file and adjusts the headers. All layout checks come before
// the first write. A block that fits the old aligned space leaves the rest of the file where it
// is; a larger one pushes everything behind the section back.
template <typename Width>
void ElfToolkit<Width>::rewriteConfig(const ConfigBlock& block) {
  const std::uint64_t n = block.size();
  int index = findSection(startup::kConfigSectionName);
  int load = lastLoadSegment();
  if (index < 0 || load < 0) refuse();
  Shdr& config = sections_[static_cast<std::size_t>(index)];
  Phdr& segment = programHeaders_[static_cast<std::size_t>(load)];
  if (segment.p_offset != config.sh_offset || segment.p_filesz < config.sh_size) refuse();
  const std::uint64_t segmentEnd = segment.p_offset + segment.p_filesz;
  // Section 0 is the reserved null entry. Any other section with bytes inside the segment would be
  // damaged or misplaced by the rewrite.
  for (std::size_t i = 1; i < sections_.size(); ++i) {
    const Shdr& other = sections_[i];
    if (static_cast<int>(i) == index || other.sh_type == SHT_NOBITS || other.sh_size == 0) continue;
    if (other.sh_offset < segmentEnd && other.sh_offset + other.sh_size > segment.p_offset)
      refuse();
  }
  const std::uint64_t alignment = config.sh_addralign == 0 ? 1 : config.sh_addralign;
  // A copy is needed, as config refers to the table entry, whose size is replaced later.
  const std::uint64_t old = config.sh_size;
  const std::uint64_t rounded = roundUp(old, alignment);
  const std::uint64_t end = config.sh_offset + rounded;
  for (std::size_t i = 1; i < sections_.size(); ++i) {
    const Shdr& other = sections_[i];
    if (other.sh_offset <= config.sh_offset || static_cast<int>(i) == index) continue;
    std::uint64_t otherAlignment = other.sh_addralign == 0 ? 1 : other.sh_addralign;
    // The tail moves by a multiple of this section's alignment, which keeps later sections aligned
    // only if their own alignment divides it: 16 serves a section aligned to 8, but not one
    // aligned to 32.
    if (alignment % otherAlignment != 0 || other.sh_offset < end) refuse();
  }
  // These two positions serve the branch without a move; growth may change e_shoff and computes
  // its positions anew.
  const std::uint64_t sectionHeaderAt =
      header_.e_shoff + static_cast<std::uint64_t>(index) * sizeof(Shdr);
  const std::uint64_t segmentHeaderAt =
      header_.e_phoff + static_cast<std::uint64_t>(load) * sizeof(Phdr);

  // With an old size of 100 and alignment 16, the space is 112. A block of 90 bytes gives p_filesz
  // 96, and one of 110 still fits with 112. Then p_filesz must not exceed p_memsz, which stays
  // unchanged.
  if (n < rounded) {
    std::uint64_t fileSize = roundUp(n, alignment);
    if (fileSize > segment.p_memsz) refuse();
    writeAt(config.sh_offset, block.data(), n);
    config.sh_size = n;
    writeAt(sectionHeaderAt, &config, sizeof config);
    segment.p_filesz = fileSize;
    writeAt(segmentHeaderAt, &segment, sizeof segment);
    return;
  }

  // Only the header of this segment is updated after the move, so no other used segment may begin
  // at or after its file offset.
  for (std::size_t i = 0; i < programHeaders_.size(); ++i)
    if (static_cast<int>(i) != load && programHeaders_[i].p_offset >= segment.p_offset &&
        programHeaders_[i].p_type != PT_NULL)
      refuse();
  // At least 0, since n is not below rounded here. Growing from 100 to 150 bytes with alignment 16
  // gives delta 64: the tail moves from 112 to 176 bytes after the section start, which leaves
  // room for the 150.
  const std::uint64_t delta = roundUp(n - old, alignment);
  if (delta > kMaximumGrowth) refuse();

  BlockBuffer first(file_), second(file_);
  BlockBuffer* a = &first;
  BlockBuffer* b = &second;
  // The first tail block must be in memory before the padded block is written, because that write
  // covers the first delta bytes of the tail.
  bool last = a->readAt(end) != 0;
  // The new block and zeros up to where the moved tail will begin.
  std::vector<std::uint8_t> padded(rounded + delta, 0);
  std::memcpy(padded.data(), block.data(), n);
  writeAt(config.sh_offset, padded.data(), padded.size());
  // Every block is read before the one before it is written: the growth never
  // exceeds a block, so nothing is overwritten before it was read.
  while (a->length() > 0) {
    std::uint64_t next = a->position() + a->length();
    bool nextIsLast = true;
    if (!last) nextIsLast = b->readAt(next) != 0;
    a->writeAt(a->position() + delta);
    std::swap(a, b);
    last = nextIsLast;
  }
  // The section header table moved along if it lay behind the section, so the ELF header must
  // point to its new place before the table is written there.
  if (config.sh_offset < header_.e_shoff) {
    header_.e_shoff += delta;
    writeAt(0, &header_, sizeof header_);
  }
  for (std::size_t i = 1; i < sections_.size(); ++i)
    if (sections_[i].sh_offset > config.sh_offset && static_cast<int>(i) != index)
      sections_[i].sh_offset += delta;
  config.sh_size = n;
  if (file_.seek(util::kSeekStart, static_cast<std::int64_t>(header_.e_shoff)) != 0) refuse();
  if (file_.write(sections_.data(), sections_.size() * sizeof(Shdr)) != 0)
    throw FatalError(util::kMsgCannotWriteFile, file_.path().c_str());
  segment.p_filesz += delta;
  segment.p_memsz += delta;
  writeAt(header_.e_phoff + static_cast<std::uint64_t>(load) * sizeof(Phdr), &segment,
          sizeof segment);
}

// Until the rename, failures leave the original file untouched and remove the temporary one.
// Requires a loaded section table with a configuration section.
template <typename Width>
void ElfToolkit<Width>::writeConfig(const ConfigBlock& block) {
  if (sections_.empty() || findSection(startup::kConfigSectionName) < 0) refuse();
  // Build the new file beside the original, with its permissions, and put it
  // in place only when it is complete and on disk.
  const std::string& original = file_.nativePath();
  struct stat status;
  if (::stat(original.c_str(), &status) != 0)
    throw FatalError(util::kMsgCannotReadFile, file_.path().c_str());
  // Being in the same directory keeps both names on one file system, which rename needs to replace
  // the original in a single step.
  std::string temporary = original + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw FatalError(util::kMsgCannotWriteFile, file_.path().c_str());
  ::close(fd);
  util::File copy(temporary.c_str());
  try {
    if (copy.open(util::kOpenWrite) != 0 || file_.seek(util::kSeekStart, 0) != 0)
      throw FatalError(util::kMsgCannotWriteFile, copy.path().c_str());
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
      long got = file_.read(buffer.data(), buffer.size());
      if (got < 0) throw FatalError(util::kMsgCannotReadFile, file_.path().c_str());
      if (got == 0) break;
      if (copy.write(buffer.data(), static_cast<std::size_t>(got)) != 0)
        throw FatalError(util::kMsgCannotWriteFile, copy.path().c_str());
    }
    // mkstemp creates the file for its owner alone, so the mode is carried over; the mask drops
    // the file type and keeps the permission, set-ID and sticky bits.
    if (::fchmod(copy.descriptor(), status.st_mode & 07777) != 0 || copy.close() != 0)
      throw FatalError(util::kMsgCannotWriteFile, copy.path().c_str());
    {
      std::unique_ptr<ElfToolkit> target = open(copy, true);
      if (!target) refuse();
      target->rewriteConfig(block);
      // The contents must reach the disk before the rename, or a crash could leave the original
      // name on an incomplete file.
      if (::fsync(target->file_.descriptor()) != 0)
        throw FatalError(util::kMsgCannotWriteFile, copy.path().c_str());
    }
    if (::rename(temporary.c_str(), original.c_str()) != 0)
      throw FatalError(util::kMsgCannotWriteFile, file_.path().c_str());
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // Continue with the new file.
  file_.close();
  // The old descriptor still refers to the replaced file, and the cached headers describe it, so
  // both are renewed by path. A failure here throws with the new file already in place.
  if (!load(forWriting_)) refuse();
}

// The member definitions are visible only in this source file, so each width must be instantiated
// here, matching the extern declarations in the header.
template class ElfToolkit<Elf32Width>;
template class ElfToolkit<Elf64Width>;

}  // namespace uninstaller::qbind
