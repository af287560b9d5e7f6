// Type descriptors with member metadata for classes the class-loading road
// defined from javac-built class files: the test's stand-in for the
// run-time compiler (JitDriver::compilerStandInForTesting). Each descriptor carries what
// the class file says: the class's access flags, its superclass display,
// direct and flattened superinterfaces, and every field and method with its
// name, modifiers and types (reference types as absent descriptors, which
// print their names). Methods are sorted by name as compiled metadata is;
// instance initialisers carry the raw initialiser bit. Interfaces with
// default methods, and types whose superinterfaces have some, carry the
// modifier bits class initialisation reads, as the compiler sets them.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/classload/LoadingRecords.h"
#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/resolve/BCInstrResolver.h"
#include "runtime/jit/JitDriver.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace qkrn::thread {
struct ExecEnv;
}

namespace recorddescs {

using namespace qkrn::typedesc;
using qkrn::classload::LoadingRecords;
using qkrn::classload::classfile::ByteText;
using qkrn::classload::classfile::ClassFileParser;
using qkrn::typedesc::classobj::ClassObject;

inline std::string text(ByteText t) {
  return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

// The type descriptors of a method or field descriptor: parameters, then
// the return type (a field: its one type).
inline std::vector<std::string> splitTypes(const std::string& d) {
  std::vector<std::string> out;
  size_t i = d[0] == '(' ? 1 : 0;
  while (i < d.size()) {
    if (d[i] == ')') {
      ++i;
      continue;
    }
    size_t j = i;
    while (d[j] == '[') ++j;
    if (d[j] == 'L') j = d.find(';', j);
    out.push_back(d.substr(i, j - i + 1));
    i = j + 1;
  }
  return out;
}

class Builder {
 public:
  explicit Builder(ClassOrInterfTypeDesc* td) : k_(fixture::CoreKernel::get()), td_(td) {}

  uint16_t indexOf(TypeDesc* t) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i] == reinterpret_cast<uint64_t>(t)) return static_cast<uint16_t>(i);
    }
    entries_.push_back(reinterpret_cast<uint64_t>(t));
    return static_cast<uint16_t>(entries_.size() - 1);
  }
  uint16_t indexOfType(const std::string& t) {
    auto it = types_.find(t);
    if (it != types_.end()) return it->second;
    const size_t dims = t.find_first_not_of('[');
    const std::string elem = t.substr(dims);
    uint64_t word;
    if (elem[0] == 'L') {
      std::string dotted = elem.substr(1, elem.size() - 2);
      std::replace(dotted.begin(), dotted.end(), '/', '.');
      word = reinterpret_cast<uint64_t>(k_.image.newAbsent(dotted, td_));
    } else {
      word = reinterpret_cast<uint64_t>(builtin::PrimTypeCode::typeDescForLetter(elem[0]));
    }
    if (dims > 0) word = reinterpret_cast<uint64_t>(k_.image.newArray(word, dims));
    entries_.push_back(word);
    types_[t] = static_cast<uint16_t>(entries_.size() - 1);
    return types_[t];
  }
  // Places a copy of `data` after the record; answers its relative offset.
  int16_t place(const void* record, const void* data, size_t bytes) {
    if (bytes == 0) return 0;
    auto* at = static_cast<uint8_t*>(k_.image.raw(bytes + 8, 8));
    std::memcpy(at, data, bytes);
    return static_cast<int16_t>(at - static_cast<const uint8_t*>(record));
  }
  uint64_t* finishTable() {
    auto* table = static_cast<uint64_t*>(k_.image.raw(8 * entries_.size(), 8));
    std::memcpy(table, entries_.data(), 8 * entries_.size());
    return table;
  }

  fixture::CoreKernel& k_;
  ClassOrInterfTypeDesc* td_;
  std::vector<uint64_t> entries_ = {0};
  std::map<std::string, uint16_t> types_;
};

// When set, gives the initialiser a described class with a static
// initialiser runs (nullptr: none).
using Initialiser = void (*)() noexcept;
inline Initialiser (*initialiserFor)(const std::string& className) = nullptr;

// The flattened superinterface list of a described class or interface.
inline std::vector<ClassOrInterfTypeDesc*> flatInterfaces(ClassOrInterfTypeDesc* td) {
  std::vector<ClassOrInterfTypeDesc*> out;
  if (td == nullptr || td->metaInfo == 0) return out;
  auto* table = reinterpret_cast<uint64_t*>(td->typesTable);
  for (uint32_t i = 0; i < Members::superInterfaceNum(td); ++i) {
    out.push_back(reinterpret_cast<ClassOrInterfTypeDesc*>(
        TypesTable::typeAtNoResolve(table, Members::superInterfaceIndex(td, i))));
  }
  return out;
}

// Builds and binds the descriptor of the class whose class object is `body`.
inline TypeDesc* describe(qkrn::thread::ExecEnv* ee, void* body) noexcept {
  const uint64_t cls = qkrn::jobject::JavaObj::toReference(body);
  const ClassFileParser* p = LoadingRecords::recordOf(cls);
  if (p == nullptr) return nullptr;
  auto& k = fixture::CoreKernel::get();
  const std::string name = ClassObject::nameOf(body);
  const bool isInterface = (p->accessFlags() & 0x200) != 0;

  ClassTypeDesc* super = k.object;
  if (!isInterface && p->superclass() != nullptr) {
    TypeDesc* s = ClassObject::ensureCompiled(ee, p->superclass());
    if (s == nullptr) return nullptr;
    super = reinterpret_cast<ClassTypeDesc*>(s);
  }
  std::vector<ClassOrInterfTypeDesc*> direct;
  for (uint32_t i = 0; i < p->interfaceCount(); ++i) {
    TypeDesc* t = ClassObject::ensureCompiled(ee, p->interfaceAt(ee, i));
    if (t == nullptr) return nullptr;
    direct.push_back(reinterpret_cast<ClassOrInterfTypeDesc*>(t));
  }

  ClassOrInterfTypeDesc* td;
  if (isInterface) {
    td = k.image.newInterface(name);
  } else {
    ClassTypeDesc* c = k.image.newClass(name);
    if (name == "java.lang.Object") {
      // The root: level 0, no ancestors (the superclass walks end here).
      c->level = 0;
    } else {
      c->level = super->level + 1;
      // Levels beyond the inline display live behind base0.
      if (c->level > ClassTypeDesc::BASE_INLINE) {
        c->base0 =
            reinterpret_cast<uint64_t>(k.image.raw(8 * (c->level - ClassTypeDesc::BASE_INLINE), 8));
      }
      for (uint32_t l = 1; l < c->level; ++l) c->setAncestorAt(l, super->ancestorAt(l, nullptr));
      c->setAncestorAt(c->level, c);
    }
    td = c;
  }
  // The element codes that make array types assignable to these three.
  if (name == "java.lang.Object") td->elemTypeCode = ETC_OBJECT;
  if (name == "java.lang.Cloneable") td->elemTypeCode = ETC_CLONEABLE;
  if (name == "java.io.Serializable") td->elemTypeCode = ETC_SERIALIZABLE;
  Builder b(td);
  std::vector<uint16_t> directIdx, flatIdx;
  for (auto* d : direct) directIdx.push_back(b.indexOf(d->asTypeDesc()));
  std::vector<ClassOrInterfTypeDesc*> flat;
  auto add = [&](ClassOrInterfTypeDesc* i) {
    if (std::find(flat.begin(), flat.end(), i) == flat.end()) flat.push_back(i);
  };
  if (!isInterface) {
    for (auto* i : flatInterfaces(super)) add(i);
  }
  for (auto* d : direct) {
    add(d);
    for (auto* i : flatInterfaces(d)) add(i);
  }
  for (auto* i : flat) flatIdx.push_back(b.indexOf(i->asTypeDesc()));

  struct M {
    std::string name, descriptor;
    uint16_t flags;
  };
  std::vector<M> fields, methods;
  for (uint32_t i = 0; i < p->fieldCount(); ++i) {
    const auto& f = p->fields()[i];
    fields.push_back({text(f.name), text(f.descriptor), f.flags});
  }
  for (uint32_t i = 0; i < p->methodCount(); ++i) {
    const auto& m = p->methods()[i];
    M entry{text(m.name), text(m.descriptor), m.flags};
    if (entry.name == "<init>")
      entry.flags |= qkrn::classload::resolve::BCInstrResolver::INITIALIZER;
    methods.push_back(entry);
  }
  std::stable_sort(methods.begin(), methods.end(),
                   [](const M& a, const M& c) { return a.name < c.name; });

  auto* meta = k.image.make<ClassMetaInfo>(64);
  meta->directSuperInterfsNum = static_cast<uint16_t>(directIdx.size());
  meta->directSuperInterfs = b.place(meta, directIdx.data(), 2 * directIdx.size());
  meta->superInterfsNum = static_cast<uint16_t>(flatIdx.size());
  meta->superInterfs = b.place(meta, flatIdx.data(), 2 * flatIdx.size());
  std::vector<uint32_t> names;
  std::vector<uint16_t> mods, types, offsets;
  for (size_t i = 0; i < fields.size(); ++i) {
    names.push_back(k.image.name(fields[i].name));
    mods.push_back(fields[i].flags);
    types.push_back(b.indexOfType(fields[i].descriptor));
    offsets.push_back(static_cast<uint16_t>(16 + 8 * i));
  }
  meta->fieldNum = static_cast<uint16_t>(fields.size());
  meta->fieldNames = b.place(meta, names.data(), 4 * names.size());
  meta->fieldModifiers = b.place(meta, mods.data(), 2 * mods.size());
  meta->fieldTypes = b.place(meta, types.data(), 2 * types.size());
  meta->fieldOffs = b.place(meta, offsets.data(), 2 * offsets.size());
  std::vector<uint32_t> mnames;
  std::vector<uint16_t> mmods, counts, rets, params, virt;
  uint16_t slots = 0;
  for (const M& m : methods) {
    mnames.push_back(k.image.name(m.name));
    mmods.push_back(m.flags);
    auto ts = splitTypes(m.descriptor);
    rets.push_back(b.indexOfType(ts.back()));
    ts.pop_back();
    counts.push_back(static_cast<uint16_t>(ts.size()));
    std::vector<uint16_t> list;
    for (auto& t : ts) list.push_back(b.indexOfType(t));
    params.push_back(static_cast<uint16_t>(b.place(meta, list.data(), 2 * list.size())));
    // Table slots in declaration order for the methods dispatched through
    // one: not static, private, final or an initialiser.
    const bool dispatched = (m.flags & 0x1a) == 0 && m.name[0] != '<';
    virt.push_back(dispatched ? ++slots : 0);
  }
  meta->methodNum = static_cast<uint16_t>(methods.size());
  meta->methodNames = b.place(meta, mnames.data(), 4 * mnames.size());
  meta->methodModifiers = b.place(meta, mmods.data(), 2 * mmods.size());
  meta->methodParamNums = b.place(meta, counts.data(), 2 * counts.size());
  meta->methodRetTypes = b.place(meta, rets.data(), 2 * rets.size());
  meta->methodParamTypes = b.place(meta, params.data(), 2 * params.size());
  meta->methodRawVirtNums = b.place(meta, virt.data(), 2 * virt.size());

  // Inner-class information: the class's own outer class, and the classes
  // its InnerClasses attribute lists with it as their outer class.
  const ByteText outerName = p->outerClassOf(p->name());
  std::vector<uint16_t> inner;
  for (uint32_t i = 1; i < p->constantPool().length(); ++i) {
    const ByteText n = p->constantPool().classNameAt(i);
    if (n.empty() || n.equals(p->name())) continue;
    if (p->outerClassOf(n).equals(p->name())) {
      inner.push_back(b.indexOfType("L" + text(n) + ";"));
      inner.push_back(0);
    }
  }
  if (!outerName.empty() || !inner.empty()) {
    uint16_t info[4] = {
        outerName.empty() ? uint16_t{0} : b.indexOfType("L" + text(outerName) + ";"), 0,
        static_cast<uint16_t>(inner.size() / 2), 0};
    info[3] = static_cast<uint16_t>(b.place(meta, inner.data(), 2 * inner.size()));
    meta->innerClassInfo = b.place(meta, info, sizeof info);
  }
  td->metaInfo = reinterpret_cast<uint64_t>(meta);
  td->typesTable = reinterpret_cast<uint64_t>(b.finishTable());
  td->accFlags = p->accessFlags();
  td->modifiers |= p->accessFlags();
  bool clinit = false;
  for (const M& m : methods) {
    clinit = clinit || m.name == "<clinit>";
    // A default method: an interface's method neither abstract nor static.
    if (isInterface && (m.flags & 0x408) == 0) td->modifiers |= mods::HAS_DEFAULTS;
  }
  const uint32_t defaults = mods::HAS_DEFAULTS | mods::SUPERINTERFS_HAVE_DEFAULTS;
  bool superDefaults = !isInterface && super->hasModifier(mods::SUPERINTERFS_HAVE_DEFAULTS);
  for (auto* d : direct) superDefaults = superDefaults || d->hasModifier(defaults);
  if (superDefaults) td->modifiers |= mods::SUPERINTERFS_HAVE_DEFAULTS;
  if (clinit && initialiserFor != nullptr) {
    td->initAndErrorData.clinit = reinterpret_cast<uint64_t>(initialiserFor(name));
  }
  ClassObject::blockOf(body)->typeDesc = reinterpret_cast<uint64_t>(td);
  td->asTypeDesc()->classObject = cls;
  td->setPrepared();
  return td->asTypeDesc();
}

}  // namespace recorddescs
