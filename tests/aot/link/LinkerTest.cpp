// qlink's first steps over hand-made modules: externals resolved by link
// name across modules, the assembly GNU as makes of it (objdump and readelf
// as the oracles of the fields and relocations), and every refusal by name.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "aot/link/Linker.h"
#include "aot/omf/OmfFormat.h"
#include "aot/omf/OmfReader.h"
#include "tests/compiler/omf/ModuleBuilder.h"

namespace qvm::link {
namespace {

using omf::testing::Builder;
using omf::testing::Bytes;
using omf::testing::cat;
using omf::testing::text;
using omf::testing::u32;

// Builds small object modules in memory, parses them with the project's reader and links them, in
// process for the Linker tests and through the qlink command for the last one. A Fixup is one
// relocation entry of such a module. module() turns lists of them into record bytes, file() parses
// those bytes into the OmfFile that linkModules takes, and run() captures what outside tools
// print. Results are checked as text: the assembly, the tools' reports or the message of the
// exception. Tests that write files work in a new temporary directory and remove it as their last
// step.
struct Fixup {
  uint8_t kind;
  uint32_t offset;
  uint8_t targetKind;
  uint32_t index;
};

// A class module: one code segment of 16 bytes (class `codeClass`) with the
// given fixups, one 8-byte data segment with `dataFixups`, a public code
// symbol at 0 and the externals named.
Bytes module(const std::string& cls, const std::string& symbol,
             const std::vector<std::string>& externals, const std::vector<Fixup>& fixups,
             const std::vector<Fixup>& dataFixups = {}, uint8_t codeClass = omf::kCode,
             uint8_t moduleKind = omf::kClassModule) {
  Builder b;
  b.prefix();
  b.record(omf::kModuleHeader,
           cat({{0, moduleKind}, text(cls + ".java"), text(cls), text(cls), {11, 0, 1, 3, 0, 2}}));
  // The leading 0 is an empty first name. Counting from 1, _TEXT is name 2 and _DATA name 3, the
  // numbers the two segment records below carry.
  b.record(omf::kNames, {0, 5, '_', 'T', 'E', 'X', 'T', 5, '_', 'D', 'A', 'T', 'A'});
  Bytes ext;
  for (const std::string& e : externals) {
    // The name length takes two bytes, the low one first, and the high one is fixed at 0, so a
    // name must stay under 256 characters. "_3b" becomes 3, 0, the name and a closing 0.
    ext.push_back(static_cast<uint8_t>(e.size()));
    ext.push_back(0);
    Bytes t = text(e, false);
    ext.insert(ext.end(), t.begin(), t.end());
    ext.push_back(0);
  }
  // A module without externals gets no record at all. Fixups refer to externals by position
  // counted from 1, so the order of the list matters.
  if (!ext.empty()) b.record(omf::kExternals, ext);
  b.record(omf::kSegment, cat({{0, 2, codeClass}, u32(16), {4}}));
  b.record(omf::kSegment, cat({{0, 3, omf::kDataClass}, u32(8), {3}}));
  Bytes code(16, 0);
  // Segment 1 is filled with zeros from offset 0, so each code fixup starts from a stored value of
  // 0.
  b.record(omf::kData, cat({{1}, u32(0), code}));
  auto entries = [](const std::vector<Fixup>& list) {
    Bytes e;
    // An entry takes ten bytes: one for the kind, four for the offset, one for the target kind and
    // four for the index. It does not say which segment it patches, so the fixup record has to
    // come straight after the data record of that segment.
    for (const Fixup& f : list) e = cat({e, {f.kind}, u32(f.offset), {f.targetKind}, u32(f.index)});
    return e;
  };
  if (!fixups.empty()) b.record(omf::kFixups, entries(fixups));
  b.record(omf::kData, cat({{2}, u32(0), Bytes(8, 0)}));
  if (!dataFixups.empty()) b.record(omf::kFixups, entries(dataFixups));
  // The symbol sits at offset 0 of segment 1. Its length is written like that of an external, with
  // the same limit of 255 characters.
  b.record(omf::kPublic, cat({{1},
                              {static_cast<uint8_t>(symbol.size()), 0},
                              text(symbol, false),
                              u32(0),
                              {omf::kPublicCode}}));
  b.record(omf::kModuleEnd, {});
  return b.out;
}

// The name given here is the one that later messages quote. Bytes the reader refuses raise an
// OmfError from this call, before any linking.
omf::OmfFile file(const std::string& name, const Bytes& bytes) {
  return omf::readOmf(bytes, name);
}

// Returns only what the command writes to standard output. Its exit status is dropped, so callers
// append "2>&1" to see errors and "echo status $?" to see the status. A pipe that cannot be opened
// gives an empty string.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

TEST(Linker, ExternalsResolveAcrossModulesAndTheAssemblerMakesTheFields) {
  // A calls B (kind 2 at offset 1, the call's displacement: stored 0) and
  // its data holds A's own code address (kind 10, stored 4).
  std::vector<omf::OmfFile> files = {
      file("A.obj", module("p.A", "_3a", {"_3b"}, {{2, 1, omf::kTargetExternal, 1}},
                           {{10, 0, omf::kTargetSegment, 1}})),
      file("B.obj", module("p.B", "_3b", {}, {})),
  };
  // Default options leave undefined symbols forbidden, so this call also proves that _3b was found
  // in the second module.
  std::string s = linkModules(files, {});
  char dir[] = "/tmp/qlink-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::string base = dir;
  { std::ofstream(base + "/out.S") << s; }
  // The stream above lives in its own block, so the file is flushed and closed before the
  // assembler opens it.
  ASSERT_EQ(std::system(("as --64 -o " + base + "/out.o " + base + "/out.S").c_str()), 0) << s;
  // B's code is 16 bytes behind A's in .text: the displacement at 1 is
  // 16 - (1 + 4) = 11, resolved by the assembler.
  std::string text = run("objdump -s -j .text " + base + "/out.o");
  // objdump prints bytes in groups of four. Byte 0 stays 00 and bytes 1 to 4 are 0b 00 00 00,
  // little-endian 11, so the field runs over into the second group.
  EXPECT_NE(text.find(" 0000 000b0000 00000000"), std::string::npos) << text;
  // The data word is one absolute relocation against .text (A's code),
  // whose addend is the stored 0.
  std::string relocations = run("readelf -rW " + base + "/out.o");
  EXPECT_NE(relocations.find("R_X86_64_64"), std::string::npos) << relocations;
  EXPECT_EQ(relocations.find("R_X86_64_32"), std::string::npos) << relocations;
  // The call lies in the same section as its target, so the assembler settles it and no
  // PC-relative relocation may be left.
  EXPECT_EQ(relocations.find("R_X86_64_PC32"), std::string::npos) << relocations;
  std::filesystem::remove_all(base);
}

TEST(Linker, RefusalsNameTheirModuleAndReason) {
  struct Case {
    const char* what;
    std::vector<Bytes> modules;
    const char* message;
  };
  // Each message is searched for as a part of the error text. The module at position i is read as
  // "A" + i + ".obj", so in the duplicate cases the first definition is A0.obj and the second
  // A1.obj.
  const Case cases[] = {
      {"kind 1",
       {module("p.A", "_3a", {}, {{1, 4, omf::kTargetSegment, 2}})},
       "A0.obj (p.A): fixup kind 1 (absolute 32-bit) at offset 4 of segment 1 is refused: not "
       "position-independent"},
      {"kind 3",
       {module("p.A", "_3a", {}, {{3, 8, omf::kTargetSegment, 2}})},
       "A0.obj (p.A): fixup kind 3 (absolute 32-bit slot) at offset 8 of segment 1 is refused: "
       "not position-independent"},
      {"unresolved",
       {module("p.A", "_3a", {"_3x"}, {{2, 1, omf::kTargetExternal, 1}})},
       "A0.obj (p.A): unresolved external _3x"},
      {"duplicate class",
       {module("p.A", "_3a", {}, {}), module("p.A", "_3b", {}, {})},
       "class p.A is defined twice: in A0.obj (p.A) and in A1.obj (p.A)"},
      {"duplicate symbol",
       {module("p.A", "_3a", {}, {}), module("p.B", "_3a", {}, {})},
       "symbol _3a is defined twice: in A0.obj (p.A) and in A1.obj (p.B)"},
      {"NULL segment",
       {module("p.A", "_3a", {}, {}, {}, omf::kNull)},
       "A0.obj (p.A): segment 1 is a NULL segment"},
  };
  for (const Case& c : cases) {
    std::vector<omf::OmfFile> files;
    for (size_t i = 0; i < c.modules.size(); ++i) {
      files.push_back(file("A" + std::to_string(i) + ".obj", c.modules[i]));
    }
    // Linking without an exception counts as a failure. Only LinkError is caught, so a module that
    // the reader or another layer rejects cannot pass for a linker refusal.
    try {
      linkModules(files, {});
      ADD_FAILURE() << c.what << ": linked";
    } catch (const LinkError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  // An unknown kind never reaches the linker: its reader refuses it.
  EXPECT_THROW(file("A.obj", module("p.A", "_3a", {}, {{14, 0, omf::kTargetSegment, 1}})),
               omf::OmfError);
  // With undefined symbols allowed, an unresolved external stays one.
  std::vector<omf::OmfFile> open = {
      file("A.obj", module("p.A", "_3a", {"_3elsewhere"}, {{2, 1, omf::kTargetExternal, 1}}))};
  // The displacement counts from the end of its four-byte field, while the dot is the field's
  // start, hence the extra 4.
  EXPECT_NE(linkModules(open, {.allowUndefined = true}).find("\"_3elsewhere\" - . - 4"),
            std::string::npos);
}

TEST(Linker, AStackTraceModuleIsRefusedByName) {
  Bytes first = module("p.A", "_3a", {}, {});
  Bytes second =
      module("p.A@StackTraceInfo", "_3s", {}, {}, {}, omf::kCode, omf::kStackTraceModule);
  // One file may hold several modules. Each part keeps its own prefix and end record, so joining
  // the bytes is enough.
  first.insert(first.end(), second.begin(), second.end());
  std::vector<omf::OmfFile> files = {file("A.obj", first)};
  try {
    linkModules(files, {});
    ADD_FAILURE() << "linked";
  } catch (const LinkError& e) {
    // The whole text is compared here, not a part of it, so the message must begin with the file
    // name alone.
    EXPECT_EQ(std::string(e.what()),
              "A.obj: a stack-trace module (p.A@StackTraceInfo) is refused: stack-trace tables are "
              "not linked");
  }
}

TEST(Qlink, TheCommandWritesItsOutputWholeOrNotAtAll) {
  char dir[] = "/tmp/qlink-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::string base = dir;
  auto put = [&](const std::string& name, const Bytes& bytes) {
    // The stream is a temporary that is destroyed at the end of the statement, so the file is
    // complete before qlink is started.
    std::ofstream(base + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  put("A.obj", module("p.A", "_3a", {"_3b"}, {{2, 1, omf::kTargetExternal, 1}}));
  put("B.obj", module("p.B", "_3b", {}, {}));
  std::string qlink = QLINK;
  EXPECT_EQ(
      std::system((qlink + " -o " + base + "/out.S " + base + "/A.obj " + base + "/B.obj").c_str()),
      0);
  EXPECT_TRUE(std::filesystem::exists(base + "/out.S"));
  // With --kit, the component description lines beside it.
  EXPECT_EQ(std::system((qlink + " --kit " + base + "/out.spec -o " + base + "/out2.S " + base +
                         "/A.obj " + base + "/B.obj")
                            .c_str()),
            0);
  std::ifstream spec(base + "/out.spec");
  std::string lines((std::istreambuf_iterator<char>(spec)), std::istreambuf_iterator<char>());
  EXPECT_EQ(lines, "export\n");
  // Alone, A's external is unresolved: status 1, the reason on stderr and
  // no output.
  std::string err = run(qlink + " -o " + base + "/bad.S " + base + "/A.obj 2>&1; echo status $?");
  EXPECT_NE(err.find("unresolved external _3b"), std::string::npos) << err;
  EXPECT_NE(err.find("status 1"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(base + "/bad.S"));
  // The temporary name is checked too, so a failed link may not leave a half-written file under
  // either name.
  EXPECT_FALSE(std::filesystem::exists(base + "/bad.S.tmp"));
  // The description file follows the same rule: when the link fails, it must not appear either.
  err = run(qlink + " --kit " + base + "/bad.spec -o " + base + "/bad.S " + base + "/A.obj 2>&1");
  EXPECT_FALSE(std::filesystem::exists(base + "/bad.spec"));
  // Damaged input is named with its offset.
  put("C.obj", Bytes{'Q', 'O', 'M', 'F', 14, 0, 0, 0, 0xD0});
  err = run(qlink + " -o " + base + "/bad.S " + base + "/C.obj 2>&1; echo status $?");
  EXPECT_NE(err.find("C.obj: offset 8: truncated record frame"), std::string::npos) << err;
  // A call without arguments ends with status 2, which keeps wrong usage apart from a refused link
  // with status 1.
  EXPECT_NE(run(qlink + " 2>&1; echo status $?").find("status 2"), std::string::npos);
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace qvm::link
