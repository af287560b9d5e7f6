// The component toolkit on files built here by gcc, as and ld, held against
// readelf and objcopy: reading the dynamic section, the configuration block
// and the import and export tables, and rewriting the configuration block.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <cstring>

#include "tests/uninstaller/TestSupport.h"
#include "uninstaller/qbind/BinToolkit.h"
#include "uninstaller/qbind/ElfToolkit.h"
#include "uninstaller/util/Exceptions.h"
#include "uninstaller/util/Messages.h"
#include "uninstaller/util/QString.h"

namespace uninstaller::qbind {
namespace {

using ::uninstaller::testing::readFile;
using ::uninstaller::testing::runShell;
using ::uninstaller::testing::shellQuoted;
using ::uninstaller::testing::TempDir;
using ::uninstaller::testing::writeFile;

// The block the fixtures carry: 3.10, Java 8091, name key 0x5A, then records.
std::string blockSource(const std::vector<std::uint32_t>& records, std::uint32_t count) {
  // Nine words, 36 bytes, form the header, and the record count is word 6. The count is passed
  // apart from the records so that filler words can follow them: executable() gives eleven words
  // but a count of 3, as its last two are zeros.
  std::string words = "0x00425043, 4, 3, 10, 0, 8091, " + std::to_string(count) + ", 0x5A, 7";
  for (std::uint32_t word : records) words += ", " + std::to_string(word);
  return words;
}

// The block is read through volatile pointers, so the values come from the loaded section at run
// time and not from constants folded in by the compiler; after a rewrite the output therefore
// shows the new block. A record is a type, a length in bytes and its data rounded up to whole
// words: for a length of 8 the step is 2 + (8 + 3) / 4 = 4 words.
const char* kProgram = R"(#include <stdio.h>
#include <stdint.h>
__attribute__((section("config"), used, aligned(16))) static const uint32_t block[] = {BLOCK};
int main(void) {
  const volatile uint32_t *p = block;
  uint32_t count = p[6];
  const volatile uint32_t *r = p + 9;
  printf("count=%u", count);
  for (uint32_t i = 0; i < count; ++i) {
    printf(" %u:%u", r[0], r[2]);
    r += 2 + (r[1] + 3) / 4;
  }
  printf("\n");
  return 0;
}
)";

// Builds the ELF files for one test in a temporary directory. The constructor derives the linker
// script first, because executable() and sharedObject() link with it; static32() brings a script
// of its own.
class Fixtures {
 public:
  Fixtures() {
    // ld prints its default script between two lines of equals signs; the first sed keeps that
    // range and the second drops the two lines themselves.
    std::string script = runShell("ld --verbose | sed -n '/^=====/,/^=====/p' | sed '1d;$d'");
    std::string marker = "  _end = .; PROVIDE (end = .);";
    std::size_t at = script.find(marker);
    EXPECT_NE(at, std::string::npos);
    // Inserted just before _end, the section comes after the rest of the loaded image. The address
    // moves to another page but keeps its offset within the page: with a page size of 0x1000,
    // 0x4010 becomes 0x5010. KEEP holds the section even when the linker discards unreferenced
    // ones.
    script.insert(at,
                  "  . = ALIGN(CONSTANT (MAXPAGESIZE)) + (. & (CONSTANT (MAXPAGESIZE) - 1));\n"
                  "  config : ALIGN(16) { KEEP (*(config)) }\n");
    writeFile(dir / "config.ld", script);
  }

  // An executable whose block is 72 bytes (the header and three number
  // records) in a section of 80: the section header is then set to the
  // block's size, which is not a multiple of the alignment.
  std::string executable(const std::string& name, bool configLast = true, bool bulk = false) {
    std::string source = kProgram;
    // Header and records make 20 words, 80 bytes; the two zero words at the end are the 8 bytes
    // that setConfigSize() later cuts from the section's size.
    source.replace(source.find("BLOCK"), 5, blockSource({2, 4, 1024, 1, 4, 64, 9, 4, 1, 0, 0}, 3));
    writeFile(dir / (name + ".c"), source);
    std::string output = dir / name;
    // Without the script the linker places the section by its own rules, which gives the file
    // whose block does not begin the last segment.
    std::string link = configLast ? " -Wl,-T," + (dir / "config.ld") : "";
    int status = -1;
    std::string log =
        runShell("gcc -O1 -o " + output + " " + (dir / (name + ".c")) + link + " 2>&1", &status);
    EXPECT_EQ(status, 0) << log;
    if (bulk) {
      // A non-loaded section of 2.5 MiB after the block: the tail then moves
      // in several blocks.
      std::string bytes(2621440 + 13, '\0');
      // i * 7 alone repeats every 256 bytes, so all 4 KiB pages would look alike; adding i / 4096
      // makes neighbouring pages differ, and a block copied to the wrong page shows up in the
      // hash.
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
      writeFile(dir / "bulk.bin", bytes);
      EXPECT_EQ(runShell("objcopy --add-section .bulk=" + (dir / "bulk.bin") + " " + output +
                         " && echo ok"),
                "ok\n");
    }
    // Comes after objcopy, which writes the file anew with its section headers; the patched size
    // has to be the last change.
    if (configLast) setConfigSize(output, 72);
    return output;
  }

  // Rewrites the sh_size of the section "config".
  static void setConfigSize(const std::string& path, std::uint64_t size) {
    // Changes one header field and leaves the contents and program headers alone, so the 8 zero
    // bytes beyond the block stay in the file. Handles 64-bit files, as its structures show.
    std::string bytes = readFile(path);
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    auto sectionAt = [&](std::size_t i) { return header.e_shoff + i * sizeof(Elf64_Shdr); };
    Elf64_Shdr names;
    // Section names are offsets into the string table that e_shstrndx selects, so this header is
    // needed before any name can be compared.
    std::memcpy(&names, bytes.data() + sectionAt(header.e_shstrndx), sizeof names);
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
      Elf64_Shdr section;
      std::memcpy(&section, bytes.data() + sectionAt(i), sizeof section);
      if (std::strcmp(bytes.data() + names.sh_offset + section.sh_name, "config") == 0) {
        section.sh_size = size;
        std::memcpy(bytes.data() + sectionAt(i), &section, sizeof section);
      }
    }
    // The mode keeps the file executable, since a test runs it after the rewrite.
    writeFile(path, bytes, 0755);
  }

  std::string sharedObject(const std::string& name) {
    std::string source = kProgram;
    // One record gives 12 words, 48 bytes, already a multiple of 16, so this file needs no
    // setConfigSize().
    source.replace(source.find("BLOCK"), 5, blockSource({2, 4, 1024}, 1));
    writeFile(dir / (name + ".c"), source);
    std::string output = dir / name;
    int status = -1;
    // With --no-as-needed a shared library named by -l gets its NEEDED entry though the code uses
    // none of its symbols, which gives the dynamic section more to list.
    std::string log =
        runShell("gcc -shared -fPIC -o " + output + " " + (dir / (name + ".c")) + " -Wl,-T," +
                     (dir / "config.ld") + " -Wl,--no-as-needed -lm -lpthread 2>&1",
                 &status);
    EXPECT_EQ(status, 0) << log;
    return output;
  }

  // Assembled and linked without gcc or a C library, so no 32-bit development files are needed and
  // the result has no dynamic section. The code just exits with status 0, and the block is 12
  // words, 48 bytes.
  std::string static32(const std::string& name) {
    writeFile(dir / (name + ".s"), R"(  .section .text
  .globl _start
_start:
  movl $1, %eax
  movl $0, %ebx
  int $0x80
  .section .data
value: .long 5
  .section config, "a"
  .balign 16
  .long 0x00425043, 4, 3, 10, 0, 8091, 1, 0x5A, 7, 2, 4, 77
)");
    // Explicit program headers put config alone in the third and last PT_LOAD. Each address step
    // goes to a new page with the same offset in it, so segments with different rights share no
    // page in memory.
    writeFile(dir / (name + ".ld"),
              R"(PHDRS { text PT_LOAD FILEHDR PHDRS; data PT_LOAD; conf PT_LOAD; }
SECTIONS {
  . = 0x08048000 + SIZEOF_HEADERS;
  .text : { *(.text) } :text
  . = ALIGN(0x1000) + (. & 0xfff);
  .data : { *(.data) } :data
  .bss : { *(.bss) } :data
  . = ALIGN(0x1000) + (. & 0xfff);
  config : ALIGN(16) { KEEP (*(config)) } :conf
}
)");
    int status = -1;
    std::string log = runShell("as --32 -o " + (dir / (name + ".o")) + " " + (dir / (name + ".s")) +
                                   " && ld -m elf_i386 -T " + (dir / (name + ".ld")) + " -o " +
                                   (dir / name) + " " + (dir / (name + ".o")) + " 2>&1",
                               &status);
    EXPECT_EQ(status, 0) << log;
    return dir / name;
  }

  // Public because the tests also put their own patched, dumped and merged files here.
  TempDir dir;
};

std::wstring wide(const std::string& text) {
  return util::fromNativePath(text);
}

class ElfToolkits : public ::testing::Test {
 protected:
  // Tests compare message texts, so the language must not depend on the environment.
  void SetUp() override { util::selectLanguage(util::kLanguageEnglish); }
  Fixtures fixtures;
};

// Takes the text between brackets from lines such as "(NEEDED) Shared library: [libc.so.6]", in
// file order, since the comparison with the toolkit's list is ordered.
std::vector<std::string> neededByReadelf(const std::string& path) {
  std::string dump = runShell("readelf -dW " + path + " | grep '(NEEDED)'");
  std::vector<std::string> names;
  for (std::size_t at = 0; (at = dump.find('[', at)) != std::string::npos; ++at)
    names.push_back(dump.substr(at + 1, dump.find(']', at) - at - 1));
  return names;
}

// Copies the list into a vector, which gtest can compare and print element by element.
std::vector<std::string> items(const StringList& list) {
  std::vector<std::string> result;
  for (int i = 0; i < list.count(); ++i) result.push_back(list.at(i));
  return result;
}

TEST_F(ElfToolkits, ReadsWhatReadelfAndObjcopySee) {
  for (const std::string& path : {fixtures.executable("prog"), fixtures.sharedObject("lib.so")}) {
    SCOPED_TRACE(path);
    ComponentBinder binder(util::File(wide(path)), false);
    BinToolkit& toolkit = binder.toolkit();
    EXPECT_EQ(toolkit.elfClass(), 2);
    EXPECT_EQ(toolkit.formatCode(), 1);
    EXPECT_EQ(toolkit.reserved1() + toolkit.reserved4(), 0);
    auto needed = toolkit.readNeeded();
    ASSERT_NE(needed, nullptr);
    EXPECT_EQ(items(*needed), neededByReadelf(path));
    // Two empty lists would also be equal, so this makes the comparison above mean something.
    EXPECT_FALSE(items(*needed).empty());
    auto block = binder.readConfig(false);
    // The block is already in memory at this point: given no output name, objcopy also rewrites
    // its input. The dump is as long as sh_size says, so for "prog" the toolkit must report 72
    // bytes and not the 80 that were linked.
    runShell("objcopy --dump-section config=" + (fixtures.dir / "dumped") + " " + path);
    std::string dumped = readFile(fixtures.dir / "dumped");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->data()), block->size()), dumped);
    // The same arguments pass the version gate in the import table test, so the null here comes
    // from the absent table.
    EXPECT_EQ(toolkit.readImports(10, 3), nullptr) << "no import table";
  }
  ComponentBinder shared(util::File(wide(fixtures.dir / "lib.so")), false);
  EXPECT_EQ(shared.toolkit().isSharedObject(), 1);
  std::string program32 = fixtures.static32("prog32");
  ComponentBinder binder32(util::File(wide(program32)), false);
  EXPECT_EQ(binder32.toolkit().elfClass(), 1);
  EXPECT_EQ(binder32.toolkit().readNeeded(), nullptr) << "static: no dynamic section";
  auto block32 = binder32.readConfig(false);
  ASSERT_NE(block32, nullptr);
  // Nine header words and one record of three: 12 * 4 = 48.
  EXPECT_EQ(block32->size(), 48u);
  EXPECT_NE(block32->recordData(2), nullptr);
}

TEST_F(ElfToolkits, RefusesOtherFormats) {
  std::string path = fixtures.executable("prog");
  struct Row {
    const char* name;
    std::size_t offset;
    char value;
  };
  // Each row changes one byte of the ELF header: 5 is the data encoding, 18 the low byte of the
  // machine, 4 the class, where just 1 and 2 are defined, and 1 the 'E' of the magic.
  const Row rows[] = {
      {"big-endian", 5, 2}, {"machine", 18, 40}, {"class", 4, 3}, {"magic", 1, 'X'}};
  for (const Row& row : rows) {
    // Read again for every row, so that patches do not add up and each refusal has a single cause.
    std::string bytes = readFile(path);
    bytes[row.offset] = row.value;
    writeFile(fixtures.dir / "patched", bytes);
    try {
      ComponentBinder binder(util::File(wide(fixtures.dir / "patched")), false);
      // Reached when the constructor accepted the file; an exception of another type would leave
      // the test body and fail it as well.
      ADD_FAILURE() << row.name;
    } catch (const util::FatalError& error) {
      EXPECT_EQ(error.message(),
                L"Unable to bind " + wide(fixtures.dir / "patched") + L": unrecognized file format")
          << row.name;
    }
  }
  writeFile(fixtures.dir / "text", "not an executable at all, long enough to read a header....");
  EXPECT_THROW(ComponentBinder(util::File(wide(fixtures.dir / "text")), false), util::FatalError);
  EXPECT_THROW(ComponentBinder(util::File(wide(fixtures.dir / "missing")), false),
               util::FatalError);
  // A well-formed ELF file without a config section gets past the format check, and the different
  // message tells the two refusals apart.
  std::string plain = runShell("cp /bin/true " + (fixtures.dir / "noconfig") + " && echo ok");
  try {
    ComponentBinder binder(util::File(wide(fixtures.dir / "noconfig")), false);
    ADD_FAILURE();
  } catch (const util::FatalError& error) {
    EXPECT_NE(error.message().find(L"invalid component"), std::wstring::npos);
  }
}

// Least significant byte first, as the tables store their words: 20 becomes 14 00 00 00 in
// hexadecimal.
std::string le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

TEST_F(ElfToolkits, ImportAndExportTablesBehindTheVersionGate) {
  std::string path = fixtures.sharedObject("lib.so");
  // Import table, 64-bit layout: kind, 8 bytes, length at 12, name at 20.
  auto component = [](const std::string& name) {
    // Adds one to four zero bytes, so a name is terminated even when its length is already a
    // multiple of 4: 11 characters become 12, and 8 become 12.
    std::string padded = name + std::string(4 - name.size() % 4, '\0');
    // The stored length counts from its own field at offset 12. For "libfirst.so" the block has 20
    // + 12 = 32 bytes and the field holds 20, so the next block starts at 12 + 20 = 32.
    std::uint32_t blockSize = static_cast<std::uint32_t>(20 + padded.size());
    return le32(1) + le32(0) + le32(0) + le32(blockSize - 12) + le32(0) + padded;
  };
  // After the magic, kind 1 introduces a component and kind 3 ends the table.
  std::string imports =
      "JIMP" + component("libfirst.so") + component("libsecond-longer.so") + le32(3);
  // The first component is valid but kind 2 follows where the end is due; the expected result is
  // null, not a list of what was read so far.
  std::string badEnd = "JIMP" + component("libfirst.so") + le32(2);
  std::string masked;
  for (char c : std::string("org/x/Exported"))
    masked.push_back(
        static_cast<char>(startup::maskNameByte(static_cast<std::uint8_t>(c), startup::kNameKey)));
  // Seven words fill bytes 0 to 27. The word at 8 is the count, the one at 16 points to 20, where
  // the two name offsets begin: 28 for the masked name and 28 + 14 + 1 = 43 for "plain".
  std::string exports = "JEXP" + le32(0) + le32(2) + le32(0) + le32(20) + le32(28) +
                        le32(28 + masked.size() + 1) + masked + std::string(1, '\0') + "plain" +
                        std::string(1, '\0');
  struct Row {
    const char* name;
    std::string importBytes;
    bool importsRead;
  };
  const Row rows[] = {
      {"good", imports, true}, {"bad end", badEnd, false}, {"bad magic", "JIMX" + le32(3), false}};
  for (const Row& row : rows) {
    writeFile(fixtures.dir / "imp.bin", row.importBytes);
    writeFile(fixtures.dir / "exp.bin", exports);
    std::string target = fixtures.dir / "tables.so";
    int status = -1;
    // Writing to a separate target keeps lib.so as built, so every row starts from the same file.
    runShell("objcopy --add-section jimport=" + (fixtures.dir / "imp.bin") +
                 " --add-section jexport=" + (fixtures.dir / "exp.bin") + " " + path + " " + target,
             &status);
    ASSERT_EQ(status, 0);
    auto toolkit = BinToolkit::open(util::File(wide(target)), false);
    ASSERT_NE(toolkit, nullptr);
    // The arguments are minor and major version, combined as major * 100 + minor: (0, 3) is 300
    // and refused, (10, 3) is 310 and read. For exports, (99, 2) is 299 and (0, 4) is 400.
    EXPECT_EQ(toolkit->readImports(0, 3), nullptr) << "300 is below the gate";
    auto list = toolkit->readImports(10, 3);
    EXPECT_EQ(list != nullptr, row.importsRead) << row.name;
    if (list) {
      EXPECT_EQ(items(*list), (std::vector<std::string>{"libfirst.so", "libsecond-longer.so"}));
    }
    EXPECT_EQ(toolkit->readExports(99, 2), nullptr);
    // Checked in every row, so a refused import table must not keep the export table from being
    // read.
    auto classes = toolkit->readExports(0, 4);
    ASSERT_NE(classes, nullptr);
    ASSERT_EQ(classes->count(), 2);
    // The file holds this name masked, so equality shows that reading unmasks it. The second name
    // was stored unmasked, and just the count covers it.
    EXPECT_EQ(classes->at(0), "org/x/Exported");
  }
}

// Everything of the file that a rewrite must not change.
struct Snapshot {
  std::string bulk;
  std::string symbols;
  std::string comment;
  std::string symtab;
  std::string strtab;
};

Snapshot snapshot(const std::string& path) {
  Snapshot s;
  s.symbols = runShell("readelf -sW " + path);
  // A hash stands in for megabytes of dump text. Without a .bulk section both snapshots hash the
  // same output, so the comparison still holds.
  s.bulk = runShell("readelf -x .bulk " + path + " 2>/dev/null | md5sum");
  for (auto [name, field] : {std::pair<const char*, std::string*>{".comment", &s.comment},
                             {".symtab", &s.symtab},
                             {".strtab", &s.strtab}}) {
    *field = runShell("readelf -x " + std::string(name) + " " + path + " | tail -n +3");
  }
  return s;
}

std::unique_ptr<ConfigBlock> blockWith(const ConfigBlock& source, int numbers,
                                       bool withString = false) {
  // The tests rely on this copy having the source's header without its records: they expect a
  // count of exactly the records added here.
  auto block = std::make_unique<ConfigBlock>(source);
  // Consecutive values make a lost or reordered record visible in the program's output.
  for (int i = 0; i < numbers; ++i) block->addNumber(2, static_cast<std::uint32_t>(100 + i));
  if (withString) block->addString(8, "abcdefg");  // 16 bytes with its head
  return block;
}

TEST_F(ElfToolkits, WritesConfigurationsInPlaceAndByGrowing) {
  struct Row {
    const char* name;
    int numbers;  // number records: 12 bytes each after the 36-byte header
    bool withString;
    bool bulk;
  };
  // The fixture's block is 72 bytes, aligned 16: 80 rounded.
  const Row rows[] = {{"smaller", 1, false, false},
                      {"larger within the rounded size", 2, true, false},
                      {"several alignment units", 30, false, false},
                      {"several units before a tail of several blocks", 60, false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string path = fixtures.executable("prog", true, row.bulk);
    std::string before = readFile(path);
    Snapshot old = snapshot(path);
    // Held by pointer so that the file can be closed halfway through the loop body, before the
    // rewritten program is run.
    auto binderPointer = std::make_unique<ComponentBinder>(util::File(wide(path)), true);
    ComponentBinder& binder = *binderPointer;
    auto original = binder.readConfig(false);
    std::uint32_t oldSize = original->size();
    auto block = blockWith(*original, row.numbers, row.withString);
    try {
      binder.writeConfig(*block);
    } catch (const util::Exception& error) {
      FAIL() << util::toUtf8(error.message());
    }

    // Taken from the header the toolkit holds after the write, and before the reset below destroys
    // it; the cast throws if the toolkit is not the 64-bit one.
    const std::uint64_t sectionTableAt =
        dynamic_cast<ELFToolkit64&>(binder.toolkit()).header().e_shoff;
    binderPointer.reset();  // closes the file, so that it can run
    int status = -1;
    // The order of the redirections matters: errors go to the captured output first, then the
    // normal listing is discarded, so any text left is a complaint about the file's structure.
    std::string warnings = runShell("readelf -S -l -W " + path + " 2>&1 >/dev/null", &status);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(status, 0);
    Snapshot now = snapshot(path);
    EXPECT_EQ(now.bulk, old.bulk);
    EXPECT_EQ(now.symbols, old.symbols);
    EXPECT_EQ(now.comment, old.comment);
    EXPECT_EQ(now.symtab, old.symtab);
    EXPECT_EQ(now.strtab, old.strtab);
    // Running the program shows that the system loader maps the new block, which a comparison of
    // file bytes alone would not.
    std::string output = runShell(path);
    std::string expected = "count=" + std::to_string(row.numbers + (row.withString ? 1 : 0));
    for (int i = 0; i < row.numbers; ++i) expected += " 2:" + std::to_string(100 + i);
    // The program prints the first data word of the string record, "abcd" read as a little-endian
    // number.
    if (row.withString) expected += " 8:" + std::to_string(0x64636261u);
    EXPECT_EQ(output, expected + "\n");
    auto reread = ComponentBinder(util::File(wide(path)), false).readConfig(false);
    EXPECT_EQ(reread->size(), block->size());
    EXPECT_EQ(std::memcmp(reread->data(), block->data(), block->size()), 0);
    // (72 + 15) / 16 * 16 = 80, the space the old block may use without moving anything.
    std::uint64_t rounded = (oldSize + 15) / 16 * 16;
    std::string after = readFile(path);
    if (block->size() < rounded) {
      EXPECT_EQ(after.size(), before.size());
      EXPECT_EQ(sectionTableAt, reinterpret_cast<const Elf64_Ehdr*>(before.data())->e_shoff);
    } else {
      // Growth is counted from the old size of 72 and rounded up to the alignment: for 396 bytes
      // it is (324 + 15) / 16 * 16 = 336, and for 756 bytes 688.
      std::uint64_t delta = (block->size() - oldSize + 15) / 16 * 16;
      EXPECT_EQ(after.size(), before.size() + delta);
      // The section header table lies behind the block, so its offset must grow by the same amount
      // as the file.
      EXPECT_EQ(sectionTableAt,
                reinterpret_cast<const Elf64_Ehdr*>(before.data())->e_shoff + delta);
    }
  }
}

TEST_F(ElfToolkits, RefusalsAndFailuresLeaveTheFileUnchanged) {
  std::string path = fixtures.executable("prog");
  std::string elsewhere = fixtures.executable("orphan", false);
  std::string before = readFile(path);
  {
    ComponentBinder binder(util::File(wide(path)), true);
    // 36 + 90000 * 12 = 1,080,036 bytes, against 1,048,576 in a MiB. The enclosing braces close
    // the file before it is compared.
    auto huge = blockWith(*binder.readConfig(false), 90000);  // over 1 MiB of growth
    EXPECT_THROW(binder.writeConfig(*huge), util::FatalError);
  }
  EXPECT_EQ(readFile(path), before);
  {
    std::string orphanBefore = readFile(elsewhere);
    // Opening this file succeeds; the refusal is expected from writeConfig() below.
    ComponentBinder binder(util::File(wide(elsewhere)), true);
    EXPECT_EQ(binder.toolkit().readConfig(), nullptr) << "config does not begin the last segment";
    // Taken from the well-formed program, so the block itself gives no ground for refusal and the
    // target's layout must be the cause.
    auto block = ComponentBinder(util::File(wide(path)), false).readConfig(false);
    try {
      binder.writeConfig(*block);
      ADD_FAILURE() << "rewrote a block that is not the last segment";
    } catch (const util::FatalError& error) {
      EXPECT_NE(error.message().find(L"invalid component"), std::wstring::npos);
    }
    EXPECT_EQ(readFile(elsewhere), orphanBefore);
  }
  // A write that fails midway: the file limit stops the growing copy.
  pid_t child = fork();
  // A child process takes the file size limit, which would otherwise also bind the rest of the
  // test run.
  if (child == 0) {
    // Past the limit the system sends SIGXFSZ, which kills by default; with the signal ignored the
    // write fails with an error the toolkit can handle.
    signal(SIGXFSZ, SIG_IGN);
    // 64 bytes of slack are far too few: 400 records make a block of 4,836 bytes, which needs
    // 4,768 more than the old one.
    struct rlimit limit = {before.size() + 64, before.size() + 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      ComponentBinder binder(util::File(wide(path)), true);
      binder.writeConfig(*blockWith(*binder.readConfig(false), 400));
      _exit(0);
    } catch (const util::FatalError&) {
      // The expected way out. Unwinding has already destroyed the binder, while _exit skips the
      // destructors of the fixtures, whose directory the parent still uses. Codes 0 and 4 stand
      // for an unexpected success and another exception.
      _exit(3);
    } catch (...) {
      _exit(4);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(readFile(path), before);
  // The pattern wants a dot and exactly six characters after "prog", as in a temporary copy's
  // name, so prog.c does not count. grep exits with 1 when it counts zero, hence the "|| true".
  EXPECT_EQ(runShell("ls " + fixtures.dir.path() + " | grep -c 'prog\\.......$' || true"), "0\n")
      << "no copy left behind";
}

}  // namespace
}  // namespace uninstaller::qbind
