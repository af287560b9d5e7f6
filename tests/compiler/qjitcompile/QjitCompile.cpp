// qjit_compile <classpath> <class>...: compiles classes as the kernel's
// run-time compiler driver would, and prints what the object layer reads
// from the placed output.
//
// The kernel's library is loaded globally and libqjit.so by path, and the
// compiler object comes from the library's factory. Each class is one
// request served by the fake kernel (the class path's class files; the
// java.* classes and every class of an earlier request answer as compiled,
// with their type information as javap reads it, and so does the kernel's
// compiler-interface class). The output of all
// requests is placed in one region; a later request's symbol of an earlier
// class names that class's placed descriptor.
//
// The printout, per class descriptor a request placed: the descriptor's
// header words, the ancestor display, the superinterfaces, then per field
// and per method the reflection record's entries (names through the
// component's member-name pool), then the code-segment map. Every method
// with a body must have code; every map entry's length must be its code
// segment's length rounded up to 16, and every method with a body must be
// in the map: any breach fails the run (status 1).
// A request that fails prints its outcome and fails the run (status 2).
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/common/jit/CompilerInterface.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/PackedExceptionSites.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/typedesc/TypeDesc.h"
#include "tests/compiler/qjitcompile/PlacingOutputHandler.h"
#include "tests/compiler/testing/FakeKernel.h"

namespace {

namespace jit = qkrn::common::jit;
namespace td = qkrn::typedesc;
using qjit::testing::FakeHeap;
using qjit::testing::FakeTypeInfoProvider;
using qjit::testing::PlacingOutputHandler;

constexpr const char* kCompilerInterface =
    "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";

using Factory = jit::JITCompiler* (*)();

Factory loadCompiler() {
  if (dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
    std::fprintf(stderr, "qjit_compile: %s\n", dlerror());
    return nullptr;
  }
  void* library = dlopen(QJIT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "qjit_compile: %s\n", dlerror());
    return nullptr;
  }
  auto factory = reinterpret_cast<Factory>(dlsym(library, "JIT_RT_intfModule_Compiler_new"));
  if (factory == nullptr) std::fprintf(stderr, "qjit_compile: no factory in %s\n", QJIT_LIBRARY);
  return factory;
}

std::string dotted(std::string name) {
  for (char& c : name) c = c == '/' ? '.' : c;
  return name;
}

std::string slashed(std::string name) {
  for (char& c : name) c = c == '.' ? '/' : c;
  return name;
}

// The kernel's patch step for the words the readers follow: descriptor-
// relative offsets become addresses (the types-table indexes of the
// display stay indexes; the printout names them).
void patchSelfRelative(td::ClassOrInterfTypeDesc* t) {
  auto patch = [t](uint64_t& word) {
    if (word != 0) word += reinterpret_cast<uint64_t>(t);
  };
  patch(t->importedTypes);
  patch(t->activationFlags);
  patch(t->initInfo);
  if (t->tag == 3) {
    auto* c = static_cast<td::ClassTypeDesc*>(t);
    patch(c->base0);
    patch(c->refFieldOffs);
    patch(c->adjFieldOffs);
    patch(c->finUsedFieldOffs);
  }
}

class Printer {
 public:
  // Field modifier bits of the reflection record.
  static constexpr uint16_t kStatic = 0x8, kConstantValue = 0x400;

  Printer(PlacingOutputHandler& out, std::FILE* to) : out_(out), to_(to) {}

  // The type of an index of the request's local types table, by how its
  // symbol was made ("type p.A", "builtin 5", "type descriptor" for the
  // request's own).
  std::string typeAt(uint16_t index) const {
    const std::vector<jit::SymbolID>& types = out_.typeIndexes();
    if (index == 0 || index > types.size()) return "?" + std::to_string(index);
    const PlacingOutputHandler::Symbol& s = out_.symbol(types[index - 1u]);
    return s.generated ? "own " + placedName(s.address) : s.what;
  }
  // The name of a placed descriptor, or of a kernel symbol's block.
  std::string placedName(uint64_t address) const {
    for (const PlacingOutputHandler::Symbol& s : out_.symbols()) {
      if (s.address != address) continue;
      if (s.generated && s.typeDescriptor) {
        return reinterpret_cast<const td::ElemTypeDesc*>(address)->nameText();
      }
      return s.what;
    }
    for (const auto& [name, at] : out_.placedTypes) {
      if (at == address) return dotted(name);
    }
    return address == 0 ? "0" : "?";
  }
  std::string text(uint32_t ref) const {
    uint32_t n = 0;
    const uint8_t* p = td::StringRef::bytes(out_.component(), ref, &n);
    return std::string(reinterpret_cast<const char*>(p), n);
  }

  // Prints one placed descriptor; false when a check failed.
  bool print(const td::ClassOrInterfTypeDesc* t) {
    bool ok = true;
    const bool isClass = t->tag == 3;
    std::fprintf(to_, "class %s\n", t->nameText());
    std::fprintf(to_, "  tag %u hash %d accFlags 0x%04x modifiers 0x%08x classID %u\n", t->tag,
                 static_cast<int32_t>(t->nameHash), t->accFlags, t->modifiers, t->classID);
    const auto* meta = td::Members::metaOf(t);
    std::fprintf(to_, "  version %u.%u\n", meta->majorCFVersion, meta->minorCFVersion);
    if (isClass) {
      const auto* c = static_cast<const td::ClassTypeDesc*>(t);
      std::fprintf(to_, "  level %u size %u objTypeInfo 0x%08x vmtLen %u codeTableLen %u\n",
                   c->level, c->size, c->objTypeInfo, c->vmtLen, c->codeTableLen);
      std::fprintf(to_, "  display");
      const uint32_t deep = c->level > td::ClassTypeDesc::BASE_INLINE && c->base0 != 0
                                ? c->level - td::ClassTypeDesc::BASE_INLINE
                                : 0;
      for (uint32_t i = 0; i < td::ClassTypeDesc::BASE_INLINE + deep; ++i) {
        // In memory each ancestor is a types-table index, resolved when
        // the kernel prepares the class; 0 above the level.
        const uint64_t word =
            i < td::ClassTypeDesc::BASE_INLINE
                ? c->base[i]
                : reinterpret_cast<const uint64_t*>(c->base0)[i - td::ClassTypeDesc::BASE_INLINE];
        std::fprintf(to_, " %s",
                     word == 0        ? "0"
                     : word < 0x10000 ? typeAt(static_cast<uint16_t>(word)).c_str()
                                      : placedName(word).c_str());
      }
      std::fprintf(to_, "\n");
    }
    std::fprintf(to_, "  statics sfObjects %u sfIObjects %u\n", t->sfObjects, t->sfIObjects);
    for (uint32_t i = 0; i < td::Members::superInterfaceNum(t); ++i) {
      std::fprintf(to_, "  implements %s\n",
                   typeAt(td::Members::superInterfaceIndex(t, i)).c_str());
    }
    for (uint32_t i = 0; i < td::Members::fieldNum(t); ++i) {
      const uint16_t mods = td::Members::fieldModifiers(t, i);
      const std::string type = typeAt(td::Members::fieldTypeIndex(t, i));
      std::fprintf(to_, "  field %s type %s modifiers 0x%04x offset %d",
                   text(td::Members::fieldName(t, i)).c_str(), type.c_str(), mods,
                   td::Members::fieldOffset(t, i));
      // A String constant: its local string, through the initializer list
      // and the local string pool.
      if ((mods & (kStatic | kConstantValue)) == (kStatic | kConstantValue) &&
          type == "type java/lang/String") {
        const uint16_t index = td::Members::staticFieldStringIndex(t, i);
        const uint64_t slot = t->initInfoRecord()->localStringPool + 8u * index;
        auto literal = out_.stringLiterals.find(slot);
        std::fprintf(to_, " string \"%s\"",
                     literal == out_.stringLiterals.end() ? "?" : literal->second.c_str());
      }
      std::fprintf(to_, "\n");
    }
    for (uint32_t i = 0; i < td::Members::methodNum(t); ++i) {
      const uint16_t mods = td::Members::methodModifiers(t, i);
      std::string line = "  method " + text(td::Members::methodName(t, i)) + "(";
      for (uint32_t k = 0; k < td::Members::paramNum(t, i); ++k) {
        line += (k == 0 ? "" : ", ") + typeAt(td::Members::paramTypeIndex(t, i, k));
      }
      // The method's code through the descriptor's method code table.
      const uint64_t address = t->methodCodeAddress(i);
      const PlacingOutputHandler::Segment* code = out_.codeAt(address);
      char rest[160];
      std::snprintf(rest, sizeof rest, ") %s modifiers 0x%04x virtual %d code %d",
                    typeAt(td::Members::returnTypeIndex(t, i)).c_str(), mods,
                    td::Members::getMethodVirtNum(t, i), code == nullptr ? -1 : code->size);
      line += rest;
      std::fprintf(to_, "%s\n", line.c_str());
      // A method with a body starts a code segment of its own.
      if ((mods & 0x400) == 0 && (code == nullptr || code->address != address)) {
        std::fprintf(to_, "  FAIL: method %u has no code of its own\n", i);
        ok = false;
      }
    }
    // The virtual table: each slot's code, the class's own method's or a
    // symbol the kernel answers ("method <class> <index>").
    if (isClass) {
      const auto* c = static_cast<const td::ClassTypeDesc*>(t);
      for (uint32_t slot = 0; slot < c->vmtLen; ++slot) {
        const uint64_t address = c->codeTable[slot];
        std::string what = placedName(address);
        for (uint32_t i = 0; i < td::Members::methodNum(t); ++i) {
          if (address != 0 && t->methodCodeAddress(i) == address) {
            what = "own " + text(td::Members::methodName(t, i));
          }
        }
        std::fprintf(to_, "  slot %u %s\n", slot, what.c_str());
      }
    }
    // The code-segment map: every method's code and length.
    td::CodeSegmentsInitInfoReader reader{};
    td::CodeSegmentsInitInfoReader::openCodeSegmentsInitInfo(
        &reader, const_cast<td::ClassOrInterfTypeDesc*>(t));
    int entries = 0;
    while (reader.hasNext()) {
      qkrn::jobject::CodeSegment segment{};
      reader.decodeInto(&segment);
      const PlacingOutputHandler::Segment* code = out_.codeAt(segment.start);
      const uint32_t rounded =
          code == nullptr ? 0 : (static_cast<uint32_t>(code->size) + 15) & ~15u;
      std::fprintf(to_, "  code method %d length %u code %d\n", reader.methodNum, segment.length,
                   code == nullptr ? -1 : code->size);
      if (code == nullptr || code->address != segment.start || segment.length != rounded) {
        std::fprintf(to_, "  FAIL: method %d's map entry does not match its code\n",
                     reader.methodNum);
        ok = false;
      }
      ++entries;
    }
    std::fprintf(to_, "  code segments %d\n", entries);
    // Every method with a body is in the map once.
    int bodies = 0;
    for (uint32_t i = 0; i < td::Members::methodNum(t); ++i) {
      if ((td::Members::methodModifiers(t, i) & 0x500) == 0) ++bodies;
    }
    if (entries != bodies) {
      std::fprintf(to_, "  FAIL: %d methods with bodies, %d in the code map\n", bodies, entries);
      ok = false;
    }
    return ok;
  }

 private:
  PlacingOutputHandler& out_;
  std::FILE* to_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qjit_compile <classpath> <class>...\n");
    return 64;
  }
  Factory factory = loadCompiler();
  if (factory == nullptr) return 2;
  std::vector<std::string> classPath;
  {
    std::istringstream in(argv[1]);
    std::string dir;
    while (std::getline(in, dir, ':')) {
      if (!dir.empty()) classPath.push_back(dir);
    }
  }
  PlacingOutputHandler out;
  Printer printer(out, stdout);
  std::vector<std::string> earlier;
  bool ok = true;
  for (int a = 2; a < argc; ++a) {
    const std::string name = slashed(argv[a]);
    FakeHeap heap;
    FakeTypeInfoProvider provider(heap);
    for (const std::string& dir : classPath) provider.addClassDir(dir);
    provider.setJavap(QVM_JAVAP);
    provider.markCompiledPrefix("java/");
    // The kernel's own compiler-interface class is part of the runtime.
    provider.markCompiled(kCompilerInterface);
    for (const std::string& e : earlier) provider.markCompiled(e);
    FakeHeap::Arguments arguments;
    arguments.compilerInterfaceClass = provider.classRef(kCompilerInterface);
    out.typeName = [&provider](uint64_t type) { return provider.nameOf(type - 8); };
    jit::ClassRef cls = provider.classRef(name);
    if (cls == 0) {
      std::fprintf(stderr, "qjit_compile: no class file of %s\n", name.c_str());
      return 2;
    }
    out.begin();
    std::unique_ptr<jit::JITCompiler> compiler(factory());
    try {
      compiler->compile(jit::JITCompiler::INTERFACE_VERSION, heap.arguments(arguments), cls, out,
                        provider, heap.string("$jittomem" + std::to_string(a) + ".so"));
    } catch (const jit::CompileEntryError& e) {
      std::printf("request %s: CompileEntryError: %s\n", dotted(name).c_str(), e.message().c_str());
      return 2;
    } catch (const jit::JavaExceptionPending& e) {
      std::printf("request %s: JavaExceptionPending %d\n", dotted(name).c_str(),
                  static_cast<int32_t>(e.kind()));
      return 2;
    }
    out.finish();
    std::printf("request %s\n", dotted(name).c_str());
    // Every descriptor the request placed, in the order of their symbols.
    for (const PlacingOutputHandler::Symbol& s : out.symbols()) {
      if (!s.generated || !s.typeDescriptor || s.what != "type descriptor") continue;
      const auto* t = reinterpret_cast<const td::ClassOrInterfTypeDesc*>(s.address);
      const std::string placed = slashed(t->nameText());
      if (out.placedTypes.count(placed) != 0) continue;
      out.placedTypes[placed] = s.address;
      patchSelfRelative(const_cast<td::ClassOrInterfTypeDesc*>(t));
      ok = printer.print(t) && ok;
    }
    if (out.placedTypes.count(name) == 0) {
      std::printf("  FAIL: no descriptor of %s\n", dotted(name).c_str());
      ok = false;
    }
    earlier.push_back(name);
  }
  return ok ? 0 : 1;
}
