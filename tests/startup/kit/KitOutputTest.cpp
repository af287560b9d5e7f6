// The files the component kit writes, held against binutils and java.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/bincomps/ConfigurationRecords.h"
#include "runtime/bincomps/ExportSection.h"
#include "runtime/bincomps/ImportSection.h"
#include "runtime/natives/ImportNameKey.h"
#include "runtime/util/TextScrambler.h"

namespace {

using qkrn::bincomps::ByteSpan;
using qkrn::bincomps::ConfigurationRecord;
using qkrn::bincomps::ConfigurationRecords;
using qkrn::bincomps::ExportEntry;
using qkrn::bincomps::ExportSection;
using qkrn::bincomps::ImportClassRecord;
using qkrn::bincomps::ImportExporterRecord;
using qkrn::bincomps::ImportSection;
using qkrn::bincomps::MutableByteSpan;
using qkrn::natives::kImportNameKey;
using qkrn::util::TextScrambler;

// The command's error output is merged in, so a failure message shows what the tool said. A
// non-zero exit fails the test, but the output is still returned. ASSERT needs a void function,
// hence EXPECT and the null checks on pipe.
std::string run(const std::string& command) {
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  std::string out;
  char buffer[4096];
  size_t n;
  while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.append(buffer, n);
  }
  EXPECT_EQ(pipe == nullptr ? -1 : pclose(pipe), 0) << command << "\n" << out;
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// Base 16 takes the digits with or without 0x, and readelf prints both forms: bare in section and
// symbol tables, prefixed in program headers and the dynamic section. Text that is not hexadecimal
// throws.
uint64_t hex(const std::string& s) {
  return std::stoull(s, nullptr, 16);
}

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> result;
  std::istringstream in(line);
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

// The zero defaults matter: sections(file)[name] of a missing section gives size 0, which the
// tests check for.
struct Section {
  uint64_t address = 0;
  uint64_t size = 0;
};

// "readelf -SW": "[nr] name type address offset size ...".
std::map<std::string, Section> sections(const std::string& file) {
  std::map<std::string, Section> result;
  for (const std::string& line : lines(run("readelf -SW " + file))) {
    const size_t close = line.find(']');
    if (line.find('[') == std::string::npos || close == std::string::npos) continue;
    // The number is cut off first because "[ 1]" would split into two words and "[10]" into one.
    // After the cut the name is word 0, the address word 2 and the size word 4.
    const std::vector<std::string> w = words(line.substr(close + 1));
    if (w.size() < 5 || w[0] == "Name") continue;
    result[w[0]] = {hex(w[2]), hex(w[4])};
  }
  return result;
}

struct Symbol {
  uint64_t value;
  uint64_t size;
  std::string type;
  std::string bind;
  std::string visibility;
};

// The symbols of one table of "readelf -sW" (".dynsym" or ".symtab"):
// "nr: value size type bind visibility index name".
std::map<std::string, Symbol> symbols(const std::string& file, const std::string& table) {
  std::map<std::string, Symbol> result;
  bool inTable = false;
  for (const std::string& line : lines(run("readelf -sW " + file))) {
    if (line.rfind("Symbol table '", 0) == 0) {
      inTable = line.find("'" + table + "'") != std::string::npos;
    }
    const std::vector<std::string> w = words(line);
    // The heading row also has eight words and ends its first in a colon, so it is excluded by
    // name. A symbol without a name has only seven words and drops out.
    if (!inTable || w.size() != 8 || w[0].back() != ':' || w[0] == "Num:") continue;
    // Base 0 reads the size as decimal or, with 0x, as hexadecimal, since readelf changes to the
    // latter for large sizes. Of equal names the last row stays.
    result[w[7]] = {hex(w[1]), std::stoull(w[2], nullptr, 0), w[3], w[4], w[5]};
  }
  return result;
}

// The scratch file is named after the section alone, so each call overwrites the previous dump of
// that section; the bytes are read back before returning. The stream iterator keeps every byte,
// whitespace included.
std::vector<uint8_t> sectionBytes(const std::string& file, const std::string& name) {
  const std::string out = ::testing::TempDir() + "kit_section_" + name;
  run("objcopy -O binary --only-section=" + name + " " + file + " " + out);
  std::ifstream in(out, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// java.lang.String.hashCode of every name the tests ask about, from one run
// of java.
int32_t javaHash(const std::string& name) {
  // A name has to be listed here before a test may ask for it; any other fails the test and yields
  // 0.
  static const std::vector<std::string> names = {
      "Aa", "BB", "C#", "zzzzzzzz", "com.example.Main", "java.lang.Object", "a.b.C"};
  // The initialiser runs on the first call only, so later calls start no java process. The
  // command's error output is merged, so an extra line would shift the hashes; the count check
  // catches that.
  static const std::map<std::string, int32_t> hashes = [] {
    std::string command = std::string(JAVA) + " " + HASH_CODES_SOURCE;
    for (const std::string& n : names) command += " '" + n + "'";
    std::map<std::string, int32_t> result;
    std::vector<std::string> out = lines(run(command));
    EXPECT_EQ(out.size(), names.size());
    for (size_t i = 0; i < names.size() && i < out.size(); ++i)
      result[names[i]] = std::stoi(out[i]);
    return result;
  }();
  auto found = hashes.find(name);
  EXPECT_NE(found, hashes.end()) << name;
  return found == hashes.end() ? 0 : found->second;
}

const char* const kFiles[] = {KIT_EXPORTER, KIT_EXECUTABLE_NOPIE, KIT_EXECUTABLE_PIE};

TEST(KitOutput, ConfigIsTheLastReadOnlyLoadSegment) {
  for (const char* file : kFiles) {
    std::string lastFlags;
    uint64_t lastAddress = 0;
    uint64_t lastSize = 0;
    // "LOAD offset vaddr paddr filesz memsz flags... align"
    for (const std::string& line : lines(run(std::string("readelf -lW ") + file))) {
      const std::vector<std::string> w = words(line);
      if (w.size() < 8 || w[0] != "LOAD") continue;
      lastAddress = hex(w[2]);
      lastSize = hex(w[5]);
      lastFlags.clear();
      // readelf prints the flags in columns, so "R E" comes as two words. Words 6 up to the last
      // but one are joined again, the last being the alignment: of nine words, 6 and 7 give "R E".
      for (size_t i = 6; i + 1 < w.size(); ++i) lastFlags += (lastFlags.empty() ? "" : " ") + w[i];
    }
    const Section config = sections(file)["config"];
    EXPECT_NE(config.size, 0u) << file;
    // An equal start and an equal memory size mean that the segment holds this section and nothing
    // else.
    EXPECT_EQ(lastAddress, config.address) << file;
    EXPECT_EQ(lastSize, config.size) << file;
    EXPECT_EQ(lastFlags, "R") << file;
    EXPECT_EQ(config.address % 4096, 0u) << file;
  }
}

TEST(KitOutput, SectionSymbolsEqualTheSections) {
  const std::map<std::string, std::string> named = {
      {".text", ".text"}, {".got", ".got"}, {".jidata", "jimport"}, {".jedata", "jexport"}};
  for (const char* file : kFiles) {
    auto all = sections(file);
    auto dynamic = symbols(file, ".dynsym");
    for (const auto& [symbol, section] : named) {
      // Checked first because the lookups below would insert an empty symbol for a missing name.
      ASSERT_EQ(dynamic.count(symbol), 1u) << file << " " << symbol;
      EXPECT_EQ(dynamic[symbol].type, "SECTION") << file << " " << symbol;
      EXPECT_EQ(dynamic[symbol].value, all[section].address) << file << " " << symbol;
      EXPECT_EQ(dynamic[symbol].size, all[section].size) << file << " " << symbol;
      EXPECT_NE(all[section].size, 0u) << file << " " << section;
    }
  }
}

TEST(KitOutput, DynamicSectionHasHashInitAndFini) {
  for (const char* file : kFiles) {
    const std::string dynamic = run(std::string("readelf -dW ") + file);
    EXPECT_NE(dynamic.find("(HASH)"), std::string::npos) << file;
    EXPECT_NE(dynamic.find("(FINI)"), std::string::npos) << file;
    uint64_t init = 0;
    for (const std::string& line : lines(dynamic)) {
      const std::vector<std::string> w = words(line);
      if (w.size() == 3 && w[1] == "(INIT)") init = hex(w[2]);
    }
    EXPECT_NE(init, 0u) << file;
    EXPECT_EQ(init, symbols(file, ".symtab")["qvm_component_init"].value) << file;
    // The start-up code looks for the kernel at run time; a needed entry would make the dynamic
    // loader demand it before that code runs.
    EXPECT_EQ(dynamic.find("libqkrn"), std::string::npos) << "no DT_NEEDED on the kernel";
  }
}

TEST(KitOutput, DescriptorAndEntryCopyAreHidden) {
  for (const char* file : kFiles) {
    auto local = symbols(file, ".symtab");
    auto dynamic = symbols(file, ".dynsym");
    // The second size fits 148 copied entries of 8 bytes, 1184 bytes, plus 16 bytes of header.
    for (const auto& [name, size] : std::map<std::string, uint64_t>{{"VR_ComponentDescriptor", 344},
                                                                    {"VR_RTMethodTable", 1200}}) {
      ASSERT_EQ(local.count(name), 1u) << file << " " << name;
      EXPECT_EQ(local[name].size, size) << file << " " << name;
      // Hidden: made local in a shared object, kept weak and hidden in an
      // executable; never in the dynamic symbol table.
      EXPECT_TRUE(local[name].bind == "LOCAL" || local[name].visibility == "HIDDEN")
          << file << " " << name;
      EXPECT_EQ(local[name].type, "OBJECT") << file << " " << name;
      EXPECT_EQ(dynamic.count(name), 0u) << file << " " << name;
    }
  }
}

// Export entries hold the RVAs of their element symbols, names are masked
// with the kernel's key and hashes are java's String.hashCode.
TEST(KitOutput, ExportTableHoldsRvasHashesAndMaskedNames) {
  struct Class {
    std::string name;
    std::vector<std::string> elements;
  };
  const std::vector<Class> classes = {{"Aa", {"kit_Aa_0", "", "kit_Aa_2"}},
                                      {"BB", {"kit_BB_0"}},
                                      {"C#", {"kit_C_0", "kit_C_1"}},
                                      {"zzzzzzzz", {"kit_z_0"}},
                                      {"com.example.Main", {"kit_Main_0", "kit_Main_1"}}};
  for (const char* file : kFiles) {
    auto local = symbols(file, ".symtab");
    std::vector<uint8_t> bytes = sectionBytes(file, "jexport");
    ASSERT_EQ(bytes.size(), sections(file)["jexport"].size);
    ExportSection exports;
    ASSERT_TRUE(exports.open(ByteSpan{bytes.data(), bytes.size()}).ok()) << file;
    EXPECT_EQ(exports.timeStamp(), 1700000001u);
    ASSERT_EQ(exports.classCount(), classes.size());
    // The order is ascending but not strict, because two of the classes share a hash: Aa is
    // 65*31+97 and BB is 66*31+66, both 2112.
    for (uint32_t i = 1; i < exports.classCount(); ++i) {
      EXPECT_LE(exports.hashAt(i - 1), exports.hashAt(i));
    }
    for (const Class& c : classes) {
      std::string masked = c.name;
      for (char& ch : masked) {
        // The unmasking function is used to mask here; the test relies on the one transform
        // working in both directions, as the round trip below applies it to the stored names.
        ch = static_cast<char>(
            TextScrambler::unscrambleByte(static_cast<uint8_t>(ch), kImportNameKey));
      }
      EXPECT_NE(masked, c.name);
      ExportEntry entry{};
      const int32_t hash = javaHash(c.name);
      // The hash is taken of the plain name, while the text passed is the masked one. For Aa and
      // BB the hash alone cannot decide, so both lookups give the right elements only if the name
      // is compared too.
      ASSERT_TRUE(exports.lookup(masked.c_str(), hash, &entry).ok()) << file << " " << c.name;
      ASSERT_EQ(entry.count, c.elements.size());
      for (uint32_t k = 0; k < entry.count; ++k) {
        // An empty name stands for an index with no symbol, such as element 1 of Aa, whose entry
        // must be 0. Otherwise the symbol's value is compared as readelf prints it, with no base
        // subtracted.
        const uint64_t expected = c.elements[k].empty() ? 0 : local[c.elements[k]].value;
        EXPECT_EQ(entry.rva(k), expected) << file << " " << c.name << " " << k;
        // Without this, a symbol missing from the table would read as 0 and match an entry of 0.
        if (!c.elements[k].empty()) {
          EXPECT_NE(expected, 0u);
        }
      }
    }
    // Every stored name round-trips through the kernel's unmasking.
    for (uint32_t i = 0; i < exports.classCount(); ++i) {
      const ByteSpan span{bytes.data(), bytes.size()};
      // The word at offset 16 gives the start of a table of 4-byte name offsets, one per class:
      // for i = 2 the offset is read 8 bytes into it. The string is a copy, so unmasking leaves
      // the section bytes alone.
      std::string name(span.text(span.u32(span.u32(16) + 4 * i)));
      TextScrambler::unscramble(name.data(), kImportNameKey);
      bool known = false;
      for (const Class& c : classes) known = known || c.name == name;
      EXPECT_TRUE(known) << name;
    }
  }
  EXPECT_EQ(javaHash("Aa"), javaHash("BB"));
}

TEST(KitOutput, ConfigurationAndImportTablesAsSpecified) {
  std::vector<uint8_t> config = sectionBytes(KIT_EXPORTER, "config");
  std::vector<std::string> texts;
  ASSERT_EQ(ConfigurationRecords::forEach(ByteSpan{config.data(), config.size()},
                                          [&](const ConfigurationRecord& r) {
                                            std::string text = r.text();
                                            // Record 6 is stored masked, and the key given here
                                            // restores it; the check before unmasking shows that
                                            // the stored text is not the plain name.
                                            if (r.id == 6) {
                                              EXPECT_NE(text, "com.example.Main");
                                              TextScrambler::unscramble(text.data(), 0x37);
                                            }
                                            texts.push_back(text);
                                            return true;
                                          }),
            qkrn::bincomps::ConfigurationStatus::Ok);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"libqkrn.so", "1.8.0_91", "com.example.Main", "1.8.0_91"}));

  std::vector<uint8_t> imports = sectionBytes(KIT_EXPORTER, "jimport");
  std::vector<std::string> seen;
  // Both callbacks append to one list, so it also records the order: classes come right after the
  // exporter they are imported from.
  ASSERT_TRUE(ImportSection::walk(
                  MutableByteSpan{imports.data(), imports.size()},
                  [&](const ImportExporterRecord& e) {
                    seen.push_back(std::string(e.name) + " " + std::to_string(e.timeStamp));
                    return true;
                  },
                  [&](const ImportClassRecord& c) {
                    std::string name = c.name;
                    TextScrambler::unscramble(name.data(), kImportNameKey);
                    // The comparison prints as 1 or 0, so "java.lang.Object 1 0 3" means that the
                    // hash agrees and elements 0 and 3 are imported.
                    std::string line = name + " " + std::to_string(c.hash == javaHash(name));
                    for (uint32_t k = 0; k < c.count; ++k)
                      line += " " + std::to_string(c.element(k));
                    seen.push_back(line);
                    return true;
                  })
                  .ok());
  EXPECT_EQ(seen, (std::vector<std::string>{"libkit_other.so 1700000000", "java.lang.Object 1 0 3",
                                            "a.b.C 1 1", "libqkrn.so 0"}));
}

}  // namespace
