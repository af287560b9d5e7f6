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
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/jit/CompilerInterface.h"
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
  // How the placing handler names an absent descriptor's symbol.
  static constexpr const char* kAbsent = "absent type descriptor";

  Printer(PlacingOutputHandler& out, std::FILE* to) : out_(out), to_(to) {}

  // The type of an index of the request's local types table, by how its
  // symbol was made ("type p.A", "builtin 5", "type descriptor" for the
  // request's own).
  std::string typeAt(uint16_t index) const {
    const std::vector<jit::SymbolID>& types = out_.typeIndexes();
    if (index == 0 || index > types.size()) return "?" + std::to_string(index);
    return typeOfSymbol(types[index - 1u]);
  }
  // An array type names its element type the same way ("array absent p.A 2").
  std::string typeOfSymbol(jit::SymbolID id) const {
    const PlacingOutputHandler::Symbol& s = out_.symbol(id);
    if (s.element != 0) {
      return "array " + typeOfSymbol(s.element) + " " + std::to_string(s.dimensions);
    }
    if (s.what == kAbsent) return "absent " + absentName(s.address);
    return s.generated ? "own " + placedName(s.address) : s.what;
  }
  // The dotted name an absent descriptor loads its class by.
  std::string absentName(uint64_t address) const {
    return text(reinterpret_cast<const td::AbsentTypeDesc*>(address)->name);
  }
  // One line per absent descriptor of the request: the class, the class
  // expected not to be an interface, then each member the code uses in slot
  // order (name, descriptor, tag) with its cell, which must be unresolved.
  bool printAbsent() {
    bool ok = true;
    for (const PlacingOutputHandler::Symbol& s : out_.symbols()) {
      if (s.what != kAbsent) continue;
      const auto* a = reinterpret_cast<const td::AbsentTypeDesc*>(s.address);
      std::fprintf(to_, "absent %s tag %u class %u\n", absentName(s.address).c_str(), a->tag,
                   a->shouldNotBeInterface);
      const auto* meta = reinterpret_cast<const td::AbsentTypeMetaInfo*>(a->metaInfo);
      for (uint32_t i = 0; i < meta->memberNum; ++i) {
        const uint8_t* names =
            td::RelOffset16::target(meta, static_cast<int16_t>(meta->memberNames));
        const uint8_t* descriptors =
            td::RelOffset16::target(meta, static_cast<int16_t>(meta->memberSignatures));
        const uint8_t* tags = td::RelOffset16::target(meta, static_cast<int16_t>(meta->memberTags));
        std::fprintf(to_, "  member %u %s %s tag 0x%02x\n", i, text(u32(names + 4 * i)).c_str(),
                     text(u32(descriptors + 4 * i)).c_str(), tags[i]);
        if (a->members[i] != -1) {
          std::fprintf(to_, "  FAIL: member %u's cell holds %lld\n", i,
                       static_cast<long long>(a->members[i]));
          ok = false;
        }
      }
    }
    return ok;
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
    printDeclarations(t);
    printActivation(t);
    // Large metadata: the header's record offsets past 15 bits go through
    // the far-offset table before the metadata, and the tables of record
    // offsets are widened to 32 bits (odd addresses).
    {
      const int16_t header[] = {meta->fieldOffs,
                                meta->fieldNames,
                                meta->fieldModifiers,
                                meta->fieldTypes,
                                meta->methodNames,
                                meta->methodRawVirtNums,
                                meta->methodStackParamSizes,
                                meta->methodModifiers,
                                meta->methodParamNums,
                                meta->methodParamTypes,
                                meta->methodRetTypes,
                                meta->methodThrowsNums,
                                meta->methodThrowsTypes,
                                meta->methodParameters,
                                meta->genericSignatures,
                                meta->annotations};
      int far = 0;
      for (int16_t f : header) far += f < 0 ? 1 : 0;
      if (far > 0) std::fprintf(to_, "  far header offsets %d\n", far);
      const uint8_t* types = td::RelOffset16::target(meta, meta->methodParamTypes);
      if (types != nullptr && (reinterpret_cast<uintptr_t>(types) & 1) != 0) {
        std::fprintf(to_, "  wide parameter lists\n");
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
      // The interface method tables below the descriptor, one per
      // superinterface: table k ends where table k-1 starts.
      const auto* cm = reinterpret_cast<const td::ClassMetaInfo*>(c->metaInfo);
      if (cm->interfaceMethodTablesOffsets != 0) {
        const uint8_t* offsets = td::RelOffset16::target(cm, cm->interfaceMethodTablesOffsets);
        int64_t previous = 0;
        for (uint32_t i = 0; i < td::Members::superInterfaceNum(t); ++i) {
          const int64_t offset = td::RelOffset16::element(offsets, i, true);
          if (offset == 0) continue;
          const uint64_t* table = td::Members::superInterfaceTable(c, i);
          const int64_t entries = (previous - offset) / 8;
          previous = offset;
          for (int64_t k = 0; k < entries; ++k) {
            std::string what = placedName(table[k]);
            for (uint32_t m = 0; m < td::Members::methodNum(t); ++m) {
              if (table[k] != 0 && t->methodCodeAddress(m) == table[k]) {
                what = "own " + text(td::Members::methodName(t, m));
              }
            }
            std::fprintf(to_, "  itable %s %lld %s\n",
                         className(td::Members::superInterfaceIndex(t, i)).c_str(),
                         static_cast<long long>(k), what.c_str());
          }
        }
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
    // Every method with a body is in the map once; the static initializer
    // is no reflected method (the descriptor's own word names its code).
    int bodies = t->initAndErrorData.clinit != 0 ? 1 : 0;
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
  // Little-endian reads of the placed metadata.
  static uint16_t u16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  static int16_t i16(const uint8_t* p) { return static_cast<int16_t>(u16(p)); }
  static uint32_t u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // A types-table index as a class name ('/' separators).
  std::string className(uint16_t index) const {
    std::string what = typeAt(index);
    for (const char* prefix : {"type ", "own ", "absent "}) {
      if (what.rfind(prefix, 0) == 0) what = what.substr(std::strlen(prefix));
    }
    return slashed(what);
  }
  std::string hex(uint64_t v) const {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(v));
    return buffer;
  }
  // One element value, advancing p: the class file's tag, then the value
  // ("I5", "s\"x\"", "eLp/E;.A", "[...]", "@...").
  std::string elementValue(const uint8_t*& p) const {
    const char tag = static_cast<char>(*p++);
    std::string out(1, tag);
    switch (tag) {
      case 'B':
      case 'C':
      case 'I':
      case 'S':
      case 'Z':
        out += std::to_string(static_cast<int32_t>(u32(p)));
        p += 4;
        break;
      case 'F':
        out += hex(u32(p));
        p += 4;
        break;
      case 'D':
      case 'J':
        out += hex(u32(p) | (uint64_t{u32(p + 4)} << 32));
        p += 8;
        break;
      case 's':
      case 'c':
        out += "\"" + text(u32(p)) + "\"";
        p += 4;
        break;
      case 'e':
        out += text(u32(p)) + "." + text(u32(p + 4));
        p += 8;
        break;
      case '@':
        out += annotation(p);
        break;
      case '[': {
        const uint16_t n = u16(p);
        p += 2;
        out += "{";
        for (uint16_t i = 0; i < n; ++i) out += (i == 0 ? "" : ",") + elementValue(p);
        out += "}";
        break;
      }
      default:
        out += "?";
    }
    return out;
  }
  std::string annotation(const uint8_t*& p) const {
    std::string out = "@" + text(u32(p)) + "(";
    const uint16_t pairs = u16(p + 4);
    p += 6;
    for (uint16_t i = 0; i < pairs; ++i) {
      out += (i == 0 ? "" : ",") + text(u32(p)) + "=";
      p += 4;
      out += elementValue(p);
    }
    return out + ")";
  }
  std::string entryList(const uint8_t*& p) const {
    const uint16_t n = u16(p);
    p += 2;
    std::string out;
    for (uint16_t i = 0; i < n; ++i) out += (i == 0 ? "" : " ") + annotation(p);
    return out;
  }
  std::string typeAnnotations(const uint8_t*& p) const {
    const uint16_t n = u16(p);
    p += 2;
    std::string out;
    for (uint16_t i = 0; i < n; ++i) {
      const uint8_t target = *p++;
      out += (i == 0 ? "" : " ") + std::string("target ") + hex(target);
      // The target information's width by its type.
      int width = 0;
      if (target == 0x00 || target == 0x01 || target == 0x16) width = 1;
      if (target == 0x10 || target == 0x11 || target == 0x12 || target == 0x17) width = 2;
      for (int k = 0; k < width; ++k) out += "." + std::to_string(*p++);
      const uint8_t path = *p++;
      out += " path";
      for (int k = 0; k < 2 * path; ++k) out += "." + std::to_string(*p++);
      out += " " + annotation(p);
    }
    return out;
  }
  // The names of the reflection record's items: the class, its fields,
  // its methods.
  std::vector<std::string> itemNames(const td::ClassOrInterfTypeDesc* t) const {
    std::vector<std::string> items{"class"};
    for (uint32_t i = 0; i < td::Members::fieldNum(t); ++i) {
      items.push_back("field " + text(td::Members::fieldName(t, i)));
    }
    for (uint32_t i = 0; i < td::Members::methodNum(t); ++i) {
      items.push_back("method " + text(td::Members::methodName(t, i)));
    }
    return items;
  }

  // With activation stubs: where the stub data starts (the descriptor's
  // size), the imported types with their two counts (super types, marked
  // references) and the stub data's bytes up to the first type that is not
  // stubbed; the kernel patched both words into addresses.
  void printActivation(const td::ClassOrInterfTypeDesc* t) {
    if (t->activationFlags == 0) return;
    const auto base = reinterpret_cast<uint64_t>(t);
    const auto* imported = reinterpret_cast<const uint8_t*>(t->importedTypes);
    const uint32_t supers = u32(imported - 8);
    const uint32_t marked = u32(imported - 4);
    std::string types;
    for (const uint8_t* p = imported; u16(p) != 0; p += 2) {
      types += " " + className(u16(p));
    }
    std::fprintf(to_, "  activation at 0x%llx supers %u marked %u types%s\n",
                 static_cast<unsigned long long>(t->activationFlags - base), supers, marked,
                 types.c_str());
  }

  // What the class file declares beyond its members: thrown lists,
  // signatures, the inner-class record, parameter information and
  // annotations, one line each.
  void printDeclarations(const td::ClassOrInterfTypeDesc* t) {
    const auto* meta = td::Members::metaOf(t);
    auto at = [meta](int16_t offset) { return td::RelOffset16::target(meta, offset); };
    const uint32_t methods = td::Members::methodNum(t);
    for (uint32_t i = 0; i < methods; ++i) {
      const std::string name = text(td::Members::methodName(t, i));
      for (uint32_t k = 0; k < td::Members::throwsNum(t, i); ++k) {
        std::fprintf(to_, "  throws method %s %s\n", name.c_str(),
                     className(td::Members::throwsTypeIndex(t, i, k)).c_str());
      }
    }
    const std::vector<std::string> items = itemNames(t);
    if (const uint8_t* signatures = at(meta->genericSignatures)) {
      for (size_t k = 0; k < items.size(); ++k) {
        const uint32_t ref = u32(signatures + 4 * k);
        if (ref != 0) {
          std::fprintf(to_, "  signature %s %s\n", items[k].c_str(), text(ref).c_str());
        }
      }
    }
    if (const uint8_t* inner = at(meta->innerClassInfo)) {
      if (u16(inner) != 0) std::fprintf(to_, "  inner outer %s\n", className(u16(inner)).c_str());
      if (const uint8_t* method = at(i16(inner + 2))) {
        std::fprintf(to_, "  inner enclosing %s %s %s\n", className(u16(method)).c_str(),
                     text(u32(method + 2)).c_str(), text(u32(method + 6)).c_str());
      }
      const uint8_t* entries = at(i16(inner + 6));
      for (uint16_t k = 0; k < u16(inner + 4); ++k) {
        std::fprintf(to_, "  inner member %s flags 0x%04x\n",
                     className(u16(entries + 4 * k)).c_str(), u16(entries + 4 * k + 2));
      }
    }
    if (const uint8_t* parameters = at(meta->methodParameters)) {
      for (uint32_t i = 0; i < methods; ++i) {
        const uint8_t* list = at(i16(parameters + 2 * i));
        if (list == nullptr) continue;
        const std::string name = text(td::Members::methodName(t, i));
        if (u32(list) == 0 && u32(list + 4) == 0xffffffffu) {
          std::fprintf(to_, "  parameters method %s none\n", name.c_str());
          continue;
        }
        for (uint32_t k = 0; k < td::Members::paramNum(t, i); ++k) {
          std::fprintf(to_, "  parameter method %s %u %s flags 0x%04x\n", name.c_str(), k,
                       text(u32(list + 8 * k)).c_str(), u32(list + 8 * k + 4));
        }
      }
    }
    const uint8_t* block = at(meta->annotations);
    if (block == nullptr) return;
    const char* kinds[] = {"visible", "invisible", "visible-type", "invisible-type"};
    for (int kind = 0; kind < 4; ++kind) {
      const uint8_t* lists = at(i16(block + 2 * kind));
      if (lists == nullptr) continue;
      for (size_t k = 0; k < items.size(); ++k) {
        const uint8_t* entry = at(i16(lists + 2 * k));
        if (entry == nullptr) continue;
        const uint32_t n = u32(entry);
        const uint8_t* p = entry + 4;
        std::string decoded = kind < 2 ? entryList(p) : typeAnnotations(p);
        if (static_cast<uint32_t>(p - entry) != n + 4)
          decoded += " FAIL: length " + std::to_string(n);
        std::fprintf(to_, "  annotations %s %s %s\n", kinds[kind], items[k].c_str(),
                     decoded.c_str());
      }
    }
    for (int kind = 0; kind < 2; ++kind) {
      const uint8_t* lists = at(i16(block + 2 * (4 + kind)));
      if (lists == nullptr) continue;
      for (uint32_t i = 0; i < methods; ++i) {
        const uint8_t* entry = at(i16(lists + 2 * i));
        if (entry == nullptr) continue;
        const std::string name = text(td::Members::methodName(t, i));
        const uint8_t count = entry[4];
        const uint8_t* p = entry + 5;
        for (uint8_t k = 0; k < count; ++k) {
          std::string decoded = entryList(p);
          if (!decoded.empty()) {
            std::fprintf(to_, "  parameter-annotations %s method %s %u %s\n", kinds[kind],
                         name.c_str(), k, decoded.c_str());
          }
        }
      }
    }
    if (const uint8_t* defaults = at(i16(block + 12))) {
      for (uint32_t i = 0; i < methods; ++i) {
        const uint8_t* entry = at(i16(defaults + 2 * i));
        if (entry == nullptr) continue;
        const uint8_t* p = entry + 4;
        std::fprintf(to_, "  default method %s %s\n", text(td::Members::methodName(t, i)).c_str(),
                     elementValue(p).c_str());
      }
    }
  }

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
    provider.markCompiledPrefix("java/");
    // The kernel's own compiler-interface class is part of the runtime.
    provider.markCompiled(kCompilerInterface);
    for (const std::string& e : earlier) provider.markCompiled(e);
    FakeHeap::Arguments arguments;
    arguments.compilerInterfaceClass = provider.classRef(kCompilerInterface);
    // The kernel's option text, from the environment.
    if (const char* options = std::getenv("QJIT_COMPILE_OPTIONS")) {
      arguments.compilerOptions = options;
    }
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
    ok = printer.printAbsent() && ok;
    if (out.placedTypes.count(name) == 0) {
      std::printf("  FAIL: no descriptor of %s\n", dotted(name).c_str());
      ok = false;
    }
    earlier.push_back(name);
  }
  return ok ? 0 : 1;
}
