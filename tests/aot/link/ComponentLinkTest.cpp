// qlink's fixup kinds end to end: hand-made modules linked by qlink, the kit
// description made from its lines, GNU as and ld making a shared component,
// the kit's post-link pass, then readelf, nm and the file's bytes as the
// oracles. Hashes come from `java` (String.hashCode), not from our code.
#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "aot/link/Linker.h"
#include "aot/omf/OmfFormat.h"
#include "aot/omf/OmfReader.h"
#include "tests/compiler/omf/ModuleBuilder.h"

namespace qvm::link {
namespace component_link {

using omf::testing::Builder;
using omf::testing::Bytes;
using omf::testing::cat;
using omf::testing::text;
using omf::testing::u32;

// Runs the command through the shell and returns what it writes to standard output. Error output
// is not captured unless the command redirects it, and the exit status is dropped, so a caller
// that needs the status has to echo it into the output. A pipe that cannot be opened gives an
// empty string, the same as a silent command.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

// ---- A module described by its parts -------------------------------------

struct Fix {
  // Passed through as a raw number so that a test can ask for a kind in a place where the linker
  // has to refuse it.
  uint8_t kind;
  uint32_t offset;
  uint8_t targetKind;
  // Counts from one in the list that targetKind selects: the module's segments, externals or
  // strings. With E, 2 means the second entry of Module::externals, so reordering a list silently
  // retargets its fixups.
  uint32_t index;
};
struct Seg {
  uint8_t segmentClass;
  Bytes bytes;
  // Offsets are relative to this segment's own bytes. The addend is not part of Fix; it is
  // whatever value already sits in bytes at that offset.
  std::vector<Fix> fixups;
  uint8_t align = 3;
};
struct Ext {
  // Left implicit because the module tables write a plain external as a braced string, {"_3b"},
  // which copy-list-initialization rejects for an explicit constructor.
  Ext(std::string n) : name(std::move(n)) {}  // NOLINT: a plain external
  Ext(std::string n, std::string c, std::string cls, uint32_t index, uint8_t member)
      : name(std::move(n)),
        component(std::move(c)),
        className(std::move(cls)),
        exportIndex(index),
        memberKind(member) {}
  std::string name;
  std::string component;  // non-empty: an ImportRecord follows
  std::string className;
  // Becomes the last part of the import's slot name: class java.lang.Object with index 3 is looked
  // up later as qvm.jimp:libqkrn.so:java.lang.Object:3.
  uint32_t exportIndex = 0;
  uint8_t memberKind = 0;
};
// One literal of a module. The kind decides which of the two text members build() reads; the other
// is ignored and stays empty in the tables below.
struct Str {
  uint8_t kind;
  std::u16string units;  // kind 2
  std::string bytes;     // kind 1
};
struct Pub {
  // Counts from one over Module::segments and is cut to a single byte when written, so it has to
  // stay below 256.
  int32_t segment;
  std::string name;
  uint32_t offset;
  uint8_t kind;
};
// Input of build(). List positions are significant, since fixups and publics refer to segments,
// externals and strings by their place in these vectors.
struct Module {
  std::string className;  // internal form
  std::vector<Seg> segments;
  std::vector<Ext> externals;
  std::vector<Str> strings;
  std::vector<Pub> publics;
  // The order fixes the numbering the tests rely on: entry k of module i is found in the shared
  // object as qvm.exp.i.k.
  std::vector<std::string> exports;
};

// Puts a two-byte length, low byte first, before the characters: "_3b" starts with 03 00. The
// length is cut to 16 bits, so names must stay under 65536 bytes.
Bytes name16(const std::string& s) {
  return cat(
      {{static_cast<uint8_t>(s.size()), static_cast<uint8_t>(s.size() >> 8)}, text(s, false)});
}

// Serializes the parts in a fixed record order: header, names, externals with their imports,
// strings, segment definitions, data with fixups, publics, export table, end. Externals, strings
// and segments carry no number of their own in their records, so their order of writing is what
// the one-based indexes in Fix and Pub count.
Bytes build(const Module& m) {
  std::string link = m.className;
  // Turns the internal form into the dotted one, p/A into p.A. The dotted form is what gets hashed
  // for class publics and for the export table.
  for (char& c : link) c = c == '/' ? '.' : c;
  Builder b;
  b.prefix();
  b.record(
      omf::kModuleHeader,
      cat({{0, omf::kClassModule}, text(""), text(m.className), text(link), {11, 0, 1, 3, 0, 2}}));
  b.record(omf::kNames, {0, 5, '_', 'T', 'E', 'X', 'T'});
  for (const Ext& e : m.externals) {
    b.record(omf::kExternals, cat({name16(e.name), {0}}));
    // The import record does not say which external it belongs to by number, so it has to be
    // written directly after that external and before the next one.
    if (!e.component.empty()) {
      uint32_t h = omf::nameHash(reinterpret_cast<const uint8_t*>(e.className.data()),
                                 static_cast<int32_t>(e.className.size()));
      b.record(omf::kImport, cat({text(e.component),
                                  u32(h),
                                  text(e.className),
                                  u32(1),
                                  u32(e.exportIndex),
                                  {e.memberKind},
                                  text(e.name)}));
    }
  }
  // Wide text is written low byte first, two bytes for each UTF-16 unit; byte text goes out
  // unchanged.
  for (const Str& s : m.strings) {
    Bytes chars;
    if (s.kind == 1) {
      chars = text(s.bytes, false);
    } else {
      for (char16_t c : s.units) {
        chars.push_back(static_cast<uint8_t>(c));
        chars.push_back(static_cast<uint8_t>(c >> 8));
      }
    }
    uint32_t count =
        s.kind == 1 ? static_cast<uint32_t>(s.bytes.size()) : static_cast<uint32_t>(s.units.size());
    b.record(omf::kString, cat({{s.kind}, u32(count), chars}));
  }
  // Segments are all declared before any data is written. A segment's number is therefore its
  // place in the list, even when it later gets no data record.
  for (const Seg& s : m.segments) {
    b.record(omf::kSegment,
             cat({{0, 2, s.segmentClass}, u32(static_cast<uint32_t>(s.bytes.size())), {s.align}}));
  }
  for (size_t n = 0; n < m.segments.size(); ++n) {
    const Seg& s = m.segments[n];
    // A segment skipped here loses its fixups too, since there are no stored bytes for them to
    // patch. Numbering is unaffected because n still advances.
    if (s.segmentClass == omf::kBss || s.bytes.empty()) continue;
    // Carries the one-based segment number and start offset 0: the whole content goes out in a
    // single record.
    b.record(omf::kData, cat({{static_cast<uint8_t>(n + 1)}, u32(0), s.bytes}));
    Bytes e;
    for (const Fix& f : s.fixups)
      e = cat({e, {f.kind}, u32(f.offset), {f.targetKind}, u32(f.index)});
    // The fixup payload names no segment, so the record has to come straight after the data record
    // it patches. Moving it behind another segment's data would attach it to the wrong bytes.
    if (!e.empty()) b.record(omf::kFixups, e);
  }
  for (const Pub& p : m.publics) {
    Bytes payload =
        cat({{static_cast<uint8_t>(p.segment)}, name16(p.name), u32(p.offset), {p.kind}});
    // A class public has four more bytes than other publics, the hash of the dotted class name.
    // The hash in the export table is computed from the same string, so the two agree.
    if (p.kind == omf::kPublicClass) {
      payload = cat({payload, u32(omf::nameHash(reinterpret_cast<const uint8_t*>(link.data()),
                                                static_cast<int32_t>(link.size())))});
    }
    b.record(omf::kPublic, payload);
  }
  if (!m.exports.empty()) {
    Bytes payload = cat({u32(omf::nameHash(reinterpret_cast<const uint8_t*>(link.data()),
                                           static_cast<int32_t>(link.size()))),
                         text(link), u32(static_cast<uint32_t>(m.exports.size()))});
    // Appending in list order keeps the position of each name, which the count written before them
    // must match.
    for (const std::string& s : m.exports) payload = cat({payload, text(s)});
    b.record(omf::kExportTable, payload);
  }
  b.record(omf::kModuleEnd, {});
  return b.out;
}

// Stores the low width bytes of value, least significant first: value 3 with width 2 gives 03 00.
// There is no bounds check, so at + width must not exceed the size of bytes, and width may be at
// most 8.
void put(Bytes& bytes, uint32_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A class descriptor of `size` bytes (tag 3, one code-table entry).
Bytes classDescriptor(uint32_t size = 0x140) {
  // The size has to reach at least 0x11c for the two writes below. The default 0x140 also leaves
  // room for the one 8-byte code-table entry at 0x130, which ends at 0x138.
  Bytes d(size, 0);
  put(d, 8, 3, 2);      // tag: class
  put(d, 0x118, 1, 4);  // codeTableLen
  return d;
}

// ---- The shared object and what the oracles say of it --------------------

struct Image {
  // Contents of libc.so after the post-link pass, so reads see what that pass wrote and not just
  // what ld produced.
  std::vector<uint8_t> file;
  std::vector<Elf64_Shdr> sections;
  std::map<std::string, uint64_t> symbols;  // nm
  std::map<uint64_t, int64_t> relative;     // R_X86_64_RELATIVE: offset -> addend
  // Whole readelf lines, kept as text so that a failing test can print the offending relocation.
  std::vector<std::string> otherRelocations;

  // Maps a link-time address to its place in the file. The range of n bytes must lie entirely in
  // one allocated section that has file contents; NOBITS sections are skipped because nothing is
  // stored for them. For a section at address 0x2000 and file offset 0x1000, address 0x2010 maps
  // to 0x1010.
  std::optional<uint64_t> fileOffset(uint64_t address, uint64_t n) const {
    for (const Elf64_Shdr& s : sections) {
      if ((s.sh_flags & SHF_ALLOC) && s.sh_type != SHT_NOBITS && address >= s.sh_addr &&
          address + n <= s.sh_addr + s.sh_size)
        return s.sh_offset + (address - s.sh_addr);
    }
    return std::nullopt;
  }
  // Reads up to 8 bytes, zero-extended, which relies on a little-endian host. Callers that want a
  // signed displacement cast the result to int32_t themselves. A missing address records a test
  // failure and yields 0, so the test goes on and reports its other mismatches too.
  uint64_t read(uint64_t address, int width) const {
    auto at = fileOffset(address, static_cast<uint64_t>(width));
    if (!at) {
      ADD_FAILURE() << "no bytes at " << std::hex << address;
      return 0;
    }
    uint64_t v = 0;
    std::memcpy(&v, file.data() + *at, static_cast<size_t>(width));
    return v;
  }
  // An unknown name records a failure and gives 0, so later address checks in the same test may
  // fail as a consequence.
  uint64_t symbol(const std::string& name) const {
    auto it = symbols.find(name);
    if (it == symbols.end()) {
      ADD_FAILURE() << "no symbol " << name;
      return 0;
    }
    return it->second;
  }
  // The word an entry holds at run time: its RELATIVE addend.
  int64_t relocatedTo(uint64_t address) const {
    // Looks for a relocation at exactly this address. The addend comes from readelf's listing
    // rather than from the bytes of the word, and -1 stands for a missing relocation, after a
    // failure is recorded.
    auto it = relative.find(address);
    if (it == relative.end()) {
      ADD_FAILURE() << "no R_X86_64_RELATIVE at " << std::hex << address;
      return -1;
    }
    return it->second;
  }
};

// Owns a scratch directory for one test. If creation fails, path_ stays empty and the destructor
// removes nothing. The object has to live as long as anything still reads or writes files under
// path().
class TempDir {
 public:
  TempDir() {
    // A writable array is required here: mkdtemp replaces the trailing X characters in place.
    char dir[] = "/tmp/qlink-component-XXXXXX";
    if (::mkdtemp(dir) != nullptr) path_ = dir;
  }
  ~TempDir() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Links the modules with qlink, makes the kit description, assembles and
// links a shared component and runs the kit's post-link pass over it.
std::optional<Image> makeComponent(const std::vector<Module>& modules, const TempDir& dir,
                                   const LinkOptions& options, std::string* kitLines = nullptr) {
  std::vector<omf::OmfFile> files;
  for (size_t i = 0; i < modules.size(); ++i) {
    // The object name M0.obj, M1.obj and so on follows the position in the list, which is also the
    // first number in the qvm.exp symbols.
    files.push_back(omf::readOmf(build(modules[i]), "M" + std::to_string(i) + ".obj"));
  }
  LinkResult linked = link(files, options);
  // Copied before the external tools run, so the caller gets the lines even when assembling or
  // linking fails.
  if (kitLines != nullptr) *kitLines = linked.kitLines;
  const std::string& d = dir.path();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the commands below read it. The same holds for the next line.
  std::ofstream(d + "/linked.S") << linked.assembly;
  std::ofstream(d + "/component.spec") << "record RTComponent \"libqkrn.so\"\n" << linked.kitLines;
  const std::string source = QVM_SOURCE_DIR;
  const std::string generated = QVM_GENERATED_DIR;
  // The steps are chained with &&, so the first failure stops the rest and its exit status is the
  // one reported. Order matters: the generated kit.S must exist before gcc compiles it, and the
  // post-link pass edits the libc.so that the link has just made.
  std::string commands =
      "python3 " + source + "/startup/kit/generate_component.py --description " + d +
      "/component.spec --output " + d + "/kit.S --name-key-header " + source +
      "/runtime/natives/ImportNameKey.h --set PRODUCT_MAJOR=11 --set PRODUCT_MINOR=0 "
      "--set JAVA_VERSION_CODE=8091 --set PROFILE_NAME=x --set COMPATIBILITY_TEXT=x && "
      "as --64 -o " +
      d + "/linked.o " + d + "/linked.S && " + "gcc -c -I" + source + " -I" + generated + " -o " +
      d + "/kit.o " + d + "/kit.S && " + "gcc -shared -nostdlib -Wl,-T," + source +
      "/startup/kit/component.ld -Wl,--hash-style=both" + " -o " + d + "/libc.so " + d +
      "/linked.o " + d + "/kit.o && " + "python3 " + source +
      "/startup/kit/postlink.py --no-init " + d + "/libc.so";
  // The subshell lets one redirection cover the error output of the whole chain, and the echoed
  // status stands in for the exit code that run() drops.
  std::string log = run("(" + commands + ") 2>&1; echo status $?");
  if (log.find("status 0") == std::string::npos) {
    // Prints the generated assembly with the tools' log, since an assembler message refers to
    // lines of that text.
    ADD_FAILURE() << log << "\n" << linked.assembly;
    return std::nullopt;
  }
  Image image;
  std::ifstream in(d + "/libc.so", std::ios::binary);
  image.file.assign(std::istreambuf_iterator<char>(in), {});
  Elf64_Ehdr eh;
  // Headers are copied out with memcpy because the byte vector gives no alignment or type
  // guarantee for an ELF struct.
  std::memcpy(&eh, image.file.data(), sizeof eh);
  for (int i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    // Steps by the entry size the file states, starting at the section table's offset.
    std::memcpy(&sh, image.file.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    image.sections.push_back(sh);
  }
  std::istringstream nm(run("nm " + d + "/libc.so"));
  for (std::string line; std::getline(nm, line);) {
    // "0000000000001000 t name with: colons"
    if (line.size() < 20 || line[16] != ' ') continue;
    // Columns 0 to 15 hold the address in hex, column 17 the type letter, and the name is the rest
    // from column 19. Cutting by column keeps a name whole even if it contains spaces. A name that
    // occurs twice keeps its last address.
    image.symbols[line.substr(19)] = std::stoull(line.substr(0, 16), nullptr, 16);
  }
  std::istringstream relocations(run("readelf -rW " + d + "/libc.so"));
  for (std::string line; std::getline(relocations, line);) {
    std::istringstream fields(line);
    std::string offset, info, type;
    fields >> offset >> info >> type;
    // Skips readelf's titles and blank lines: for those the third word is missing or is not a
    // relocation type.
    if (type.rfind("R_X86_64_", 0) != 0) continue;
    if (type == "R_X86_64_RELATIVE") {
      std::string addend;
      // A RELATIVE relocation has no symbol, so the fourth column is directly the addend, printed
      // in hex like the offset.
      fields >> addend;
      image.relative[std::stoull(offset, nullptr, 16)] =
          static_cast<int64_t>(std::stoull(addend, nullptr, 16));
    } else {
      image.otherRelocations.push_back(line);
    }
  }
  return image;
}

// java.lang.String.hashCode of each text, from `java` itself.
std::vector<int32_t> javaHashes(const std::vector<std::string>& texts, const TempDir& dir) {
  // Runs the source file directly with the java launcher, which compiles it in memory, and returns
  // one hash per text in the order given.
  const std::string program = dir.path() + "/Hash.java";
  std::ofstream(program) << "public class Hash { public static void main(String[] a) {"
                            " for (String s : a) System.out.println(s.hashCode()); } }\n";
  // The encoding settings here and the UTF-8 locale on the run() call make non-ASCII arguments
  // arrive intact; otherwise the accented literal would hash to something else.
  std::string command = "java -Dfile.encoding=UTF-8 -Dsun.jnu.encoding=UTF-8 " + program;
  // Quoting is plain single quotes, so a text must not contain one itself.
  for (const std::string& t : texts) command += " '" + t + "'";
  std::istringstream out(run("LC_ALL=C.UTF-8 " + command));
  std::vector<int32_t> hashes;
  // If java fails there are fewer lines than texts, so callers check the size before indexing the
  // result.
  for (std::string line; std::getline(out, line);) hashes.push_back(std::stoi(line));
  return hashes;
}

// Short aliases that keep the fixup tables below readable as columns of kind, offset, target kind
// and index.
constexpr uint8_t S = omf::kTargetSegment, E = omf::kTargetExternal, T = omf::kTargetString;

// Two classes: p.A uses every fixup kind qlink makes; p.B is called, used
// as an array element and shares a literal.
std::vector<Module> twoClasses() {
  // Laid out so that every expected value can be computed from offsets given here. The main test
  // reads these offsets back by number, so moving a field means changing it there as well.
  Module a;
  a.className = "p/A";
  a.externals = {
      {"_3b"},                                                                    // 1
      {"_2java_lang_Object_hashCode@k", "libqkrn.so", "java.lang.Object", 3, 2},  // 2
      {"LINK_LocalTypesTable"},                                                   // 3
      {"_1p_A"},                                                                  // 4
      {"_1java_lang_Object@k", "libqkrn.so", "java.lang.Object", 0, 5},           // 5
      {"[_1p_B"},                                                                 // 6
      {"_1p_B"},                                                                  // 7
      {"VR_NEW_REFARRAY"},                                                        // 8
  };
  // The texts select different paths: a short byte string, a wide one with a surrogate pair, and a
  // 200-byte one that ends up as a long reference.
  a.strings = {
      {1, u"", "toString"}, {2, u"caf\u00e9\U0001F600", ""}, {1, u"", std::string(200, 'n')}};
  Bytes code(32, 0x90);
  // The fixup offsets 1, 6 and 11 are each one past an 0xE8 call opcode at 0, 5 and 10, where the
  // 4-byte displacement starts.
  Seg text{omf::kCode, code, {{2, 1, E, 1}, {2, 6, E, 2}, {2, 11, E, 8}}, 4};
  // Two calls: the writer stores the code definition's addend (-4 for a
  // call's displacement) plus 4.
  text.bytes[0] = 0xE8;
  put(text.bytes, 1, 0, 4);
  text.bytes[5] = 0xE8;
  put(text.bytes, 6, 0, 4);
  text.bytes[10] = 0xE8;  // a runtime procedure of the copied slots
  put(text.bytes, 11, 0, 4);
  Seg td{omf::kDataClass,
         classDescriptor(),
         {{10, 0x20, E, 3},
          {13, 0x98, S, 1},
          {11, 0xa0, S, 1},
          {4, 0xb8, E, 4},
          {4, 0xc0, E, 5},
          {4, 0xc8, E, 6},
          {12, 0x130, E, 2}}};
  Bytes data(64, 0);
  put(data, 24, 4, 4);  // kind 7's stored addend
  put(data, 32, 8, 8);  // kind 10's stored addend
  // Fields sit 8 bytes apart so that even a full-word fixup cannot overlap its neighbour.
  Seg dat{omf::kDataClass,
          data,
          {{9, 0, E, 5},
           {5, 8, T, 2},
           {6, 16, T, 1},
           {7, 24, S, 1},
           {10, 32, S, 1},
           {8, 40, E, 1},
           {6, 48, T, 3}}};
  // This order gives the numbers used elsewhere: 1 is code, 2 the descriptor, 3 the data. The
  // targets written as S, 1 above and the publics below depend on it.
  a.segments = {text, td, dat};
  a.publics = {{1, "_0p_A_code", 0, omf::kPublicCode},
               {2, "_1p_A", 0, omf::kPublicClass},
               {3, "_0p_A_data", 0, omf::kPublicData}};
  a.exports = {"_1p_A", "_0p_A_code", "_0p_A_data"};

  Module b;
  b.className = "p/B";
  // The same text as A's second literal but numbered 1 here, so the test can tell a merge by
  // content from a mere match of local numbers.
  b.strings = {{2, u"caf\u00e9\U0001F600", ""}};
  Bytes bdata(8, 0);
  b.segments = {{omf::kCode, Bytes(16, 0xC3), {}, 4},
                {omf::kDataClass, classDescriptor(), {}},
                {omf::kDataClass, bdata, {{5, 0, T, 1}}}};
  b.publics = {{1, "_3b", 0, omf::kPublicCode},
               {2, "_1p_B", 0, omf::kPublicClass},
               {3, "_0p_B_data", 0, omf::kPublicData}};
  // Exporting _3b gives the target of A's call a symbol of its own, qvm.exp.1.1, to compare the
  // displacement with.
  b.exports = {"_1p_B", "_3b", "_0p_B_data"};
  return {a, b};
}

TEST(ComponentLink, EveryFixupKindBecomesItsFieldInASharedComponent) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string kit;
  std::optional<Image> made = makeComponent(twoClasses(), dir, {}, &kit);
  ASSERT_TRUE(made.has_value());
  const Image& im = *made;
  // The last number follows each module's exports list: 0 is the descriptor, 1 the code and 2 the
  // data.
  const uint64_t descA = im.symbol("qvm.exp.0.0"), codeA = im.symbol("qvm.exp.0.1"),
                 dataA = im.symbol("qvm.exp.0.2"), descB = im.symbol("qvm.exp.1.0"),
                 codeB = im.symbol("qvm.exp.1.1"), dataB = im.symbol("qvm.exp.1.2");
  const uint64_t hashCodeSlot = im.symbol("qvm.jimp:libqkrn.so:java.lang.Object:3");
  const uint64_t objectSlot = im.symbol("qvm.jimp:libqkrn.so:java.lang.Object:0");

  // No dynamic relocation but RELATIVE ones.
  EXPECT_TRUE(im.otherRelocations.empty()) << im.otherRelocations.front();
  // Kind 10: one RELATIVE per word, the target plus the stored addend.
  EXPECT_EQ(im.relocatedTo(dataA + 32), static_cast<int64_t>(codeA + 8));
  // A's external LINK_LocalTypesTable has no definition in either module; the linker binds it to
  // the component's own table.
  const uint64_t table = im.symbol("VR_TypesTable");
  EXPECT_EQ(im.relocatedTo(descA + 0x20), static_cast<int64_t>(table));
  // RVA kinds: no relocation, the RVA itself in the file.
  for (uint64_t field : {descA + 0x98, descA + 0xa0, descA + 0x130, dataA + 24, dataA + 40}) {
    EXPECT_EQ(im.relative.count(field), 0u) << std::hex << field;
  }
  EXPECT_EQ(im.read(descA + 0x98, 4), codeA);    // 13
  EXPECT_EQ(im.read(descA + 0xa0, 8), codeA);    // 11, nativeDesc
  // The field held 4 before linking, so the result must be codeA + 4. An overwritten rather than
  // added value would read codeA.
  EXPECT_EQ(im.read(dataA + 24, 4), codeA + 4);  // 7, with its addend
  EXPECT_EQ(im.read(dataA + 40, 4), codeB);      // 8, in the component
  // 12, imported: a 6-byte jmp [slot] over the JIMP slot.
  const uint64_t thunk = im.read(descA + 0x130, 8);
  // The bytes FF 25 read as a little-endian 16-bit number, the x86-64 opcode of jmp through a
  // rip-relative memory word.
  EXPECT_EQ(im.read(thunk, 2), 0x25FFu);
  // The displacement counts from the end of the instruction, and the instruction is 2 opcode bytes
  // plus 4 displacement bytes, hence thunk + 6.
  EXPECT_EQ(thunk + 6 + static_cast<int32_t>(im.read(thunk + 2, 4)), hashCodeSlot);
  // Kind 2: the call to B, and the call to the import through the thunk.
  EXPECT_EQ(codeA + 5 + static_cast<int32_t>(im.read(codeA + 1, 4)), codeB);
  // The second call starts at offset 5 and ends at 10, so 10 is the base of its displacement.
  // Landing on the same thunk as the code-table word shows that the two uses share one.
  EXPECT_EQ(codeA + 10 + static_cast<int32_t>(im.read(codeA + 6, 4)), thunk);
  // The runtime procedure: a thunk over its slot of the entry-table copy
  // (slot 12, after the copy's 16-byte header).
  const uint64_t procedure = codeA + 15 + static_cast<int32_t>(im.read(codeA + 11, 4));
  EXPECT_EQ(im.read(procedure, 2), 0x25FFu);
  // With 8-byte slots, slot 12 lies at 16 + 96 = 112 bytes from the symbol.
  EXPECT_EQ(procedure + 6 + static_cast<int32_t>(im.read(procedure + 2, 4)),
            im.symbol("VR_RTMethodTable") + 16 + 8 * 12);

  // The types table: header before entry 0, entries by kind 4 indexes.
  const uint64_t header = table - 80;
  EXPECT_EQ(im.read(header + 0x4c, 4), 0x54540003u);
  EXPECT_EQ(im.read(header + 0x00, 4), 0u);  // tableBase
  EXPECT_EQ(im.read(header + 0x08, 8), 0u);  // no next table
  const uint32_t total = static_cast<uint32_t>(im.read(header + 0x04, 4));
  EXPECT_EQ(total, 5u);  // 0, [p.B, java.lang.Object, p.A, p.B
  // Kind 4 stores a 2-byte index local to this table, so the width of 2 matters.
  const uint64_t indexA = im.read(descA + 0xb8, 2), indexObject = im.read(descA + 0xc0, 2),
                 indexArray = im.read(descA + 0xc8, 2);
  EXPECT_EQ(im.relocatedTo(table + 8 * indexA), static_cast<int64_t>(descA));
  // An imported class is entered through its JIMP slot, while an exported one points straight at
  // its descriptor, as the line above checks.
  EXPECT_EQ(im.relocatedTo(table + 8 * indexObject), static_cast<int64_t>(objectSlot));
  EXPECT_EQ(im.read(dataA + 0, 4), indexObject);  // kind 9: tableBase 0 + local
  // No module defines this descriptor; it exists because A refers to "[_1p_B", and its element
  // word must lead back to p.B.
  const auto arrayDesc = static_cast<uint64_t>(im.relocatedTo(table + 8 * indexArray));
  EXPECT_EQ(im.read(arrayDesc + 8, 2), 1u);  // tag ARRAY
  EXPECT_EQ(im.read(arrayDesc + 0xb, 1), 1u);
  EXPECT_EQ(im.relocatedTo(arrayDesc + 0x18), static_cast<int64_t>(descB));
  // Ranges: arrays from 1, then imported, exported, absent.
  EXPECT_EQ(im.read(header + 0x14, 4), 1u);
  EXPECT_EQ(im.read(header + 0x18, 4), 1u);
  EXPECT_EQ(im.read(header + 0x20, 4), 1u);
  // Read rather than assumed, since the hash loop below uses it to find the exported entries.
  // Entry 0 plus 1 array, 1 import and 2 exports add up to the total of 5.
  const uint32_t exportedBase = static_cast<uint32_t>(im.read(header + 0x24, 4));
  ASSERT_EQ(im.read(header + 0x28, 4), 2u);
  EXPECT_EQ(im.read(header + 0x3c, 4), 0u);
  // The hash index: java's hashes of the dotted names, ascending as signed.
  std::vector<int32_t> h = javaHashes({"p.A", "p.B", "caf\u00e9\U0001F600"}, dir);
  ASSERT_EQ(h.size(), 3u);
  const auto hashes = static_cast<uint64_t>(im.relocatedTo(header + 0x30));
  // Keyed by descriptor because which of the two classes sorts first depends on their hashes.
  std::map<int64_t, int32_t> byDescriptor = {{static_cast<int64_t>(descA), h[0]},
                                             {static_cast<int64_t>(descB), h[1]}};
  int32_t previous = INT32_MIN;
  for (uint32_t i = 0; i < 2; ++i) {
    const auto hash = static_cast<int32_t>(im.read(hashes + 4 * i, 4));
    // Compared as signed values, with equality allowed so that colliding hashes would still count
    // as ordered.
    EXPECT_LE(previous, hash);
    previous = hash;
    // The two arrays run in parallel: hash i belongs to entry exportedBase + i. This catches a
    // table whose hashes were sorted without moving the entries along.
    EXPECT_EQ(hash, byDescriptor[im.relocatedTo(table + 8 * (exportedBase + i))]);
  }

  // Kind 5: one literal number for the text both classes hold.
  const uint32_t literal = static_cast<uint32_t>(im.read(dataA + 8, 4));
  EXPECT_EQ(im.read(dataB, 4), literal);
  // Records are 12 bytes: hash, offset and length, 4 bytes each. Literal 2, for example, would
  // start 24 bytes in.
  const uint64_t info = im.symbol("VR_GlobalJavaStringsInfo") + 12 * literal;
  EXPECT_EQ(static_cast<int32_t>(im.read(info, 4)), h[2]);
  const uint64_t chars = im.symbol("VR_JavaStringChars");
  const uint64_t offset = im.read(info + 4, 4), length = im.read(info + 8, 4);
  // Six units, not five characters, because U+1F600 takes two. The check is fatal since the loop
  // below indexes want by this length.
  ASSERT_EQ(length, 6u);
  const char16_t want[] = u"caf\u00e9\U0001F600";
  for (uint64_t i = 0; i < length; ++i) {
    // The offset counts 16-bit units, so it is doubled, and the first unit lies 32 bytes after the
    // symbol.
    EXPECT_EQ(im.read(chars + 32 + 2 * (offset + i), 2), static_cast<uint64_t>(want[i]));
  }
  EXPECT_GE(im.read(chars + 16, 4), length);               // the array's length
  EXPECT_NE(im.fileOffset(chars - 16, 16), std::nullopt);  // room for its header
  // Kind 6: a short reference (offset, length 8) and a long one (bit 31).
  const uint32_t name = static_cast<uint32_t>(im.read(dataA + 16, 4));
  // The top byte is the length and the low 24 bits the offset in the pool: 0x08000010 would mean 8
  // bytes at offset 16.
  ASSERT_EQ(name >> 24, 8u);
  const uint64_t pool = im.symbol("VR_ByteStringChars");
  std::string stored;
  for (uint32_t i = 0; i < 8; ++i)
    stored.push_back(static_cast<char>(im.read(pool + (name & 0xFFFFFF) + i, 1)));
  EXPECT_EQ(stored, "toString");
  const uint32_t longName = static_cast<uint32_t>(im.read(dataA + 48, 4));
  ASSERT_EQ(longName & 0x80000000u, 0x80000000u);
  // The low 31 bits pick an 8-byte record of offset and length, used here because the 200-byte
  // text takes the long form.
  const uint64_t entry = im.symbol("VR_GlobalByteStringsInfo") + 8 * (longName & 0x7FFFFFFF);
  EXPECT_EQ(im.read(entry + 4, 4), 200u);
  // Checks the last byte, index 199, so a truncated copy of the text would show.
  EXPECT_EQ(im.read(pool + im.read(entry, 4) + 199, 1), static_cast<uint64_t>('n'));

  // The kit's lines: the imported class with both elements, both classes
  // exported with their symbols.
  EXPECT_NE(kit.find("import \"libqkrn.so\"\nclass \"java.lang.Object\" 0 3\n"), std::string::npos)
      << kit;
  EXPECT_NE(kit.find("eclass \"p.A\" qvm.exp.0.0 qvm.exp.0.1 qvm.exp.0.2\n"), std::string::npos)
      << kit;
}

TEST(ComponentLink, TypesTablesChainPastTheirLimit) {
  // Three classes of three types each (own class, two imports) in tables
  // of at most 5 entries: each class gets its own table.
  std::vector<Module> modules;
  // One class alone needs entry 0, itself, x.X and its own x.Y, 4 entries. Two classes sharing a
  // table would need 1 + 2 + 1 + 2 = 6, over the limit of 5, so sharing x.X is not enough to
  // combine them.
  for (int i = 0; i < 3; ++i) {
    Module m;
    m.className = "q/C" + std::to_string(i);
    const std::string self = "_1q_C" + std::to_string(i);
    m.externals = {
        {self},
        {"_1x_X@k", "libx.so", "x.X", 0, 5},
        {"_1x_Y" + std::to_string(i) + "@k", "libx.so", "x.Y" + std::to_string(i), 0, 5}};
    Bytes data(16, 0);
    m.segments = {{omf::kDataClass, classDescriptor(), {{4, 0xb8, E, 1}, {10, 0x20, E, 1}}},
                  {omf::kDataClass, data, {{9, 0, E, 2}, {9, 4, E, 3}, {9, 8, E, 1}}},
                  {omf::kCode, Bytes(16, 0xC3), {}, 4}};
    // Replaces the kind 10 fixup from the initializer, leaving the descriptor with two kind 4
    // fields: its own class at 0xb8 and x.X at 0xc0. It has to happen before the module is copied
    // into the vector.
    m.segments[0].fixups[1] = {4, 0xc0, E, 2};
    m.publics = {{1, self, 0, omf::kPublicClass},
                 {2, "_0q_C" + std::to_string(i), 0, omf::kPublicData}};
    m.exports = {self, "_0q_C" + std::to_string(i)};
    modules.push_back(m);
  }
  // The first module names LINK_LocalTypesTable from its descriptor.
  modules[0].externals.push_back({"LINK_LocalTypesTable"});
  // Index 4 is the external appended just above, after the three that every module has.
  modules[0].segments[0].fixups.push_back({10, 0x20, E, 4});
  TempDir dir;
  LinkOptions options;
  options.typesTableLimit = 5;
  std::optional<Image> made = makeComponent(modules, dir, options);
  ASSERT_TRUE(made.has_value());
  const Image& im = *made;
  uint64_t table = im.symbol("VR_TypesTable");
  EXPECT_EQ(im.relocatedTo(im.symbol("qvm.exp.0.0") + 0x20), static_cast<int64_t>(table));
  // Sum of the totals of the tables already visited, so the expected bases are 0, 4 and 8.
  uint32_t base = 0;
  for (int i = 0; i < 3; ++i) {
    const uint64_t header = table - 80;
    EXPECT_EQ(im.read(header, 4), base) << i;
    const uint32_t total = static_cast<uint32_t>(im.read(header + 4, 4));
    EXPECT_EQ(total, 4u) << i;
    const uint64_t desc = im.symbol("qvm.exp." + std::to_string(i) + ".0");
    const uint64_t data = im.symbol("qvm.exp." + std::to_string(i) + ".1");
    // Kind 9 is component-wide: this table's base plus the local index
    // that kind 4 gives.
    const uint64_t self = im.read(desc + 0xb8, 2), x = im.read(desc + 0xc0, 2);
    // For instance, local index 3 in the second table must be stored as 4 + 3 = 7. The data fields
    // hold the component-wide number while the descriptor keeps the local one.
    EXPECT_EQ(im.read(data + 8, 4), base + self) << i;
    EXPECT_EQ(im.read(data + 0, 4), base + x) << i;
    EXPECT_EQ(im.relocatedTo(table + 8 * self), static_cast<int64_t>(desc)) << i;
    // The tables of all three classes must lead to the same slot for x.X: an import is repeated
    // per table, but its slot is not.
    EXPECT_EQ(im.relocatedTo(table + 8 * x),
              static_cast<int64_t>(im.symbol("qvm.jimp:libx.so:x.X:0")))
        << i;
    base += total;
    if (i < 2) {
      // The link leads to the next table's entry 0, not to its header, which is why the loop
      // subtracts 80 again.
      table = static_cast<uint64_t>(im.relocatedTo(header + 8));
    } else {
      // The end of the chain is a plain zero word. A RELATIVE relocation here would turn it into a
      // non-null address at load time.
      EXPECT_EQ(im.relative.count(header + 8), 0u);
      EXPECT_EQ(im.read(header + 8, 8), 0u);
    }
  }
}

// Each case adds a bad fixup to an otherwise fixed module and expects link() to throw a LinkError
// whose text says where and why. Nothing is assembled, so this needs no external tools.
TEST(ComponentLink, FixupsTheirFieldCannotTakeAreRefusedByName) {
  struct Case {
    const char* what;
    // Go into segment 2, the descriptor, while dataFixups go into segment 3; the messages mention
    // those numbers.
    std::vector<Fix> descriptorFixups;
    std::vector<Fix> dataFixups;
    const char* message;
  };
  // Messages print offsets in decimal: 0xa0 is 160, 0x130 is 304 and 0xb8 is 184. In the overlap
  // case, the 8-byte field at 0 covers bytes 0 to 7 and so collides with the one at 4.
  const Case cases[] = {
      {"kind 10 in nativeDesc",
       {{10, 0xa0, S, 1}},
       {},
       "descriptor _1p_A (segment 2, offset 0): fixup kind 10 at offset 160 in nativeDesc, which "
       "the kernel relocates: a double relocation"},
      {"kind 10 in the code table",
       {{10, 0x130, S, 1}},
       {},
       "fixup kind 10 at offset 304 in codeTable, which the kernel relocates"},
      {"kind 2 in the code table", {{2, 0x134, S, 1}}, {}, "lies inside the field codeTable"},
      {"kind 4 where the descriptor takes none",
       {{4, 0x60, E, 1}},
       {},
       "fixup kind 4 at offset 96 (field offset 96), where the descriptor takes none"},
      {"kind 13 in typesTable", {{13, 0x20, S, 1}}, {}, "in typesTable, which cannot take it"},
      {"kind 10 into another component",
       {},
       {{10, 0, E, 2}},
       "M0.obj (p/A): fixup kind 10 at offset 0 of segment 3 is refused: an address in another "
       "component (libqkrn.so)"},
      {"kind 7 into another component",
       {},
       {{7, 0, E, 2}},
       "fixup kind 7 at offset 0 of segment 3 is refused: an RVA in another component"},
      {"overlapping fields",
       {},
       {{10, 0, S, 1}, {2, 4, S, 1}},
       "fixup kind 10 at offset 0 of segment 3 is refused: its field overlaps the fixup at offset "
       "4"},
      {"kind 4 naming no type",
       {{4, 0xb8, E, 3}},
       {},
       "fixup kind 4 at offset 184 of segment 2 names VR_NEW, which is no type"},
  };
  for (const Case& c : cases) {
    Module a;
    a.className = "p/A";
    // Indexes in the cases refer to this order: 1 the class itself, 2 the import from libqkrn.so,
    // 3 a name that is no type.
    a.externals = {{"_1p_A"},
                   {"_2java_lang_Object_hashCode@k", "libqkrn.so", "java.lang.Object", 3, 2},
                   {"VR_NEW"}};
    a.segments = {{omf::kCode, Bytes(16, 0x90), {}, 4},
                  {omf::kDataClass, classDescriptor(), c.descriptorFixups},
                  {omf::kDataClass, Bytes(16, 0), c.dataFixups}};
    a.publics = {{2, "_1p_A", 0, omf::kPublicClass}};
    std::vector<omf::OmfFile> files = {omf::readOmf(build(a), "M0.obj")};
    try {
      link(files, {.allowUndefined = true});
      // Reached when link() accepts the module, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.what << ": linked";
    } catch (const LinkError& e) {
      // Searches for a part of the text, because several cases give just the distinctive piece of
      // the message.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

// Works on the assembly text alone. With libqkrn.so declared as the image being built, its imports
// must be plain symbol references, without slots or import lines for the kit.
TEST(ComponentLink, ImportsOfTheImageTheOutputJoinsAreItsOwnSymbols) {
  std::vector<omf::OmfFile> files;
  std::vector<Module> modules = twoClasses();
  for (size_t i = 0; i < modules.size(); ++i) {
    files.push_back(omf::readOmf(build(modules[i]), "M" + std::to_string(i) + ".obj"));
  }
  LinkOptions options;
  options.allowUndefined = true;
  // The single difference that matters from the main test, where the same modules reach libqkrn.so
  // through a slot and a thunk.
  options.selfComponents = {"libqkrn.so"};
  LinkResult linked = link(files, options);
  // The call is direct; the types table's entry is a word holding the
  // descriptor; the code-table word is an RVA of the symbol; no JIMP slot.
  EXPECT_NE(linked.assembly.find("\t.long \"_2java_lang_Object_hashCode@k\" - . - 4 + 0\n"),
            std::string::npos);
  EXPECT_NE(linked.assembly.find(":\t.quad \"_1java_lang_Object@k\"\n"), std::string::npos);
  EXPECT_NE(linked.assembly.find(":\t.quad \"_2java_lang_Object_hashCode@k\" - . + 0\n"),
            std::string::npos);
  EXPECT_EQ(linked.assembly.find("qvm.jimp:"), std::string::npos);
  EXPECT_EQ(linked.kitLines.find("import"), std::string::npos) << linked.kitLines;
}

TEST(ComponentLink, RuntimeEntriesAreTheKernelsSymbolsInsideItAndSlotsOutside) {
  // Builds a one-call module: 0xE8 at offset 0 and a kind 2 fixup on the displacement at 1. The
  // entry's name is the sole variable, so differing results come from the name and the options.
  auto moduleCalling = [](const std::string& entry) {
    Module a;
    a.className = "p/A";
    a.externals = {{entry}};
    Bytes code(8, 0x90);
    code[0] = 0xE8;
    put(code, 1, 0, 4);
    a.segments = {{omf::kCode, code, {{2, 1, E, 1}}, 4}};
    a.publics = {{1, "_0p_A", 0, omf::kPublicCode}};
    return std::vector<omf::OmfFile>{omf::readOmf(build(a), "M0.obj")};
  };
  // Inside libqkrn a thunk entry is its thunk, called directly.
  LinkOptions kernel;
  // Selects direct references to the runtime's own symbols; the default options used further down
  // treat the output as an outside component.
  kernel.inKernel = true;
  const std::string inside = link(moduleCalling("VR_EntryPoint"), kernel).assembly;
  EXPECT_NE(inside.find("\t.long qvm_thunk_VR_EntryPoint - . - 4 + 0\n"), std::string::npos)
      << inside;
  // From a component: a slot beyond the copy, and kernel data, are refused.
  struct Case {
    const char* entry;
    const char* message;
  };
  // A copy of 148 slots has indexes 0 to 147, so slot 151 falls outside it. The second entry fails
  // for another reason, being data instead of a procedure.
  const Case cases[] = {
      {"VR_MonitorEnter",
       "M0.obj (p/A): runtime entry VR_MonitorEnter (entry slot 151) lies beyond the component's "
       "copy of the entry table (148 slots)"},
      {"VR_PI_DIVIDE_FOUR",
       "M0.obj (p/A): runtime entry VR_PI_DIVIDE_FOUR is kernel data, which a component cannot "
       "reach"},
  };
  for (const Case& c : cases) {
    try {
      link(moduleCalling(c.entry), {});
      ADD_FAILURE() << c.entry << ": linked";
    } catch (const LinkError& e) {
      // Compares the whole message, unlike the substring search in the fixup cases, so a change of
      // wording in the linker has to be repeated here.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace component_link
}  // namespace qvm::link
