// A small type world laid out as compiled components carry it, patched: class
// and interface descriptors with their types table, reflection records
// holding the complete super-interface lists and the table offsets, the
// display of ancestors (six inline, the rest behind `base0`), interface
// method tables in front of each class descriptor, and objects and arrays
// with their headers. The world owns its memory and frees it with itself,
// the incompatible-class tables of its interfaces included.
//
// Shapes are given abstractly (superclass, direct interfaces) and kept, so
// tests can compare the kernel's answers with a model computed from them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"

namespace typeworld {

using namespace qkrn::typedesc;

class Arena {
 public:
  explicit Arena(size_t capacity)
      : base_(static_cast<uint8_t*>(std::aligned_alloc(4096, capacity)), &std::free),
        capacity_(capacity) {
    std::memset(base_.get(), 0, capacity);
  }
  void* raw(size_t n, size_t align) {
    used_ = (used_ + align - 1) & ~(align - 1);
    if (used_ + n > capacity_) std::abort();
    void* p = base_.get() + used_;
    used_ += n;
    return p;
  }
  const char* text(const std::string& s) {
    auto* p = static_cast<char*>(raw(s.size() + 1, 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  }

 private:
  std::unique_ptr<uint8_t, decltype(&std::free)> base_;
  size_t capacity_;
  size_t used_ = 0;
};

// Type ids: classes and interfaces share one numbering in the world.
struct TypeShape {
  std::string name;
  bool isInterface = false;
  int superclass = -1;      // classes; -1 for java.lang.Object
  std::vector<int> direct;  // direct superinterfaces
  uint32_t methods = 1;     // interfaces: method count
};

struct Options {
  bool wideOffsets = false;          // 32-bit table offsets (odd array pointer)
  bool negativeListOffsets = false;  // list pointers through the s32 word
  uint32_t farPadding = 0;           // extra words between the tables and the descriptor
};

class TypeWorld {
 public:
  // Ids 0, 1, 2 and 3 are java.lang.Object, java.lang.Cloneable,
  // java.io.Serializable and the built-in array class.
  static constexpr int OBJECT = 0, CLONEABLE = 1, SERIALIZABLE = 2, ARRAY_CLASS = 3;

  // The incompatible-class tables made for the world's interfaces go with it.
  ~TypeWorld() {
    for (size_t id = 0; id < descs.size(); ++id) {
      if (!shapes[id].isInterface) continue;
      auto* i = static_cast<InterfTypeDesc*>(descs[id]);
      if (i->ivmtStubCache != 0 && i->ivmtStubCache != reinterpret_cast<uint64_t>(i) - 8) {
        qkrn::typechecks::InterfaceMethodTableStubs::release(
            reinterpret_cast<uint64_t*>(i->ivmtStubCache));
      }
    }
  }
  TypeWorld(const TypeWorld&) = delete;
  TypeWorld& operator=(const TypeWorld&) = delete;

  explicit TypeWorld(size_t capacity = 1u << 20) : arena(capacity) {
    shapes.push_back({"java.lang.Object", false, -1, {}, 0});
    shapes.push_back({"java.lang.Cloneable", true, -1, {}, 0});
    shapes.push_back({"java.io.Serializable", true, -1, {}, 0});
    shapes.push_back({"[array]", false, OBJECT, {CLONEABLE, SERIALIZABLE}, 0});
    for (uint8_t code = 1; code <= 8; ++code) {
      auto* p = static_cast<PrimTypeDesc*>(arena.raw(sizeof(PrimTypeDesc), 8));
      p->tag = TAG_PRIMITIVE;
      p->elemTypeCode = code;
      p->magic = TD_MAGIC;
      primitives.push_back(p);
    }
  }

  int addClass(const std::string& name, int superclass, std::vector<int> interfaces = {}) {
    shapes.push_back({name, false, superclass < 0 ? OBJECT : superclass, std::move(interfaces), 0});
    return static_cast<int>(shapes.size()) - 1;
  }
  int addInterface(const std::string& name, std::vector<int> supers = {}, uint32_t methods = 1) {
    shapes.push_back({name, true, -1, std::move(supers), methods});
    return static_cast<int>(shapes.size()) - 1;
  }
  void setOptions(int id, Options o) {
    if (options.size() < shapes.size()) options.resize(shapes.size());
    options[id] = o;
  }

  // ---- Model ----
  // Every interface of a type, transitively, in first-reached order.
  std::vector<int> allInterfaces(int id) const {
    std::vector<int> out;
    std::set<int> seen;
    collect(id, out, seen);
    return out;
  }
  int level(int id) const { return id == OBJECT ? 0 : 1 + level(shapes[id].superclass); }

  // Lays the world out; descriptors are valid afterwards.
  void build() {
    options.resize(shapes.size());
    const size_t n = shapes.size();
    descs.assign(n, nullptr);
    // Class descriptors first (their tables lie in front of them).
    for (size_t id = 0; id < n; ++id) {
      const TypeShape& s = shapes[id];
      if (s.isInterface) {
        auto* td = static_cast<InterfTypeDesc*>(arena.raw(sizeof(InterfTypeDesc), 8));
        fillCommon(td, s.name, TAG_INTERFACE);
        td->rtINum = static_cast<uint16_t>(id + 1);
        descs[id] = td;
        continue;
      }
      uint32_t words = options[id].farPadding;
      for (int i : allInterfaces(static_cast<int>(id))) words += shapes[i].methods;
      arena.raw(8 * words, 8);
      auto* td = static_cast<ClassTypeDesc*>(arena.raw(sizeof(ClassTypeDesc) + 8 * 4, 8));
      fillCommon(td, s.name, TAG_CLASS);
      td->ivmtLen = words;
      td->objTypeInfo = 0x10;
      td->size = 8;
      descs[id] = td;
    }
    descriptorOf(OBJECT)->elemTypeCode = ETC_OBJECT;
    descriptorOf(CLONEABLE)->elemTypeCode = ETC_CLONEABLE;
    descriptorOf(SERIALIZABLE)->elemTypeCode = ETC_SERIALIZABLE;
    // One types table: entry 0 empty, then every type by id.
    table = static_cast<uint64_t*>(arena.raw(8 * (n + 1), 8));
    for (size_t id = 0; id < n; ++id) {
      table[id + 1] = reinterpret_cast<uint64_t>(descs[id]);
      descs[id]->typesTable = reinterpret_cast<uint64_t>(table);
    }
    for (size_t id = 0; id < n; ++id) {
      if (shapes[id].isInterface) {
        layOutInterface(static_cast<int>(id));
      } else {
        layOutClass(static_cast<int>(id));
      }
    }
  }

  ClassOrInterfTypeDesc* descriptorOf(int id) const { return descs[id]; }
  ClassTypeDesc* classOf(int id) const { return static_cast<ClassTypeDesc*>(descs[id]); }
  InterfTypeDesc* interfaceOf(int id) const { return static_cast<InterfTypeDesc*>(descs[id]); }
  TypeDesc* typeOf(int id) const { return descs[id]->asTypeDesc(); }
  TypeDesc* primitive(uint8_t code) const { return primitives[code - 1]->asTypeDesc(); }

  // The value written in entry k of class C's table for interface I.
  static uint64_t tableEntry(int c, int i, uint32_t k) {
    return 0x7AB1E00000000000ull | (uint64_t(c) << 28) | (uint64_t(i) << 12) | k;
  }
  // The table the world laid out for (class, interface), or null.
  uint64_t* expectedTable(int c, int i) const {
    auto it = tables.find({c, i});
    return it == tables.end() ? nullptr : it->second;
  }

  // Registers Object, Cloneable and Serializable as the core descriptors.
  void registerCore() const {
    CoreTypeDescs::registerCore(CoreClass::Object, descs[OBJECT]);
    CoreTypeDescs::registerCore(CoreClass::Cloneable, descs[CLONEABLE]);
    CoreTypeDescs::registerCore(CoreClass::Serializable, descs[SERIALIZABLE]);
  }

  // ---- Objects ----
  uint64_t newObject(int classId, uint32_t extraTags = 0) {
    auto* h = static_cast<uint32_t*>(arena.raw(48, 16));
    h[0] = 0x10 | extraTags;
    *reinterpret_cast<uint64_t*>(h + 2) = reinterpret_cast<uint64_t>(descs[classId]);
    return reinterpret_cast<uint64_t>(h + 4) + 1;
  }
  // An empty array of `dims` dimensions over an element descriptor.
  uint64_t newArray(TypeDesc* elem, uint8_t dims) {
    auto* h = static_cast<uint32_t*>(arena.raw(16 + sizeof(qkrn::jobject::JavaArray), 16));
    h[0] = qkrn::jobject::tags::ARRAY | 0x30;
    *reinterpret_cast<uint64_t*>(h + 2) = reinterpret_cast<uint64_t>(descs[ARRAY_CLASS]);
    auto* a = reinterpret_cast<qkrn::jobject::JavaArray*>(h + 4);
    a->bundle = qkrn::jobject::JavaArray::makeBundle(
        reinterpret_cast<const ElemTypeDesc*>(elem)->elemTypeCode, dims);
    a->elemType = reinterpret_cast<uint64_t>(elem);
    return reinterpret_cast<uint64_t>(a) + 1;
  }
  ArrayTypeDesc* newArrayType(TypeDesc* elem, uint8_t dims) {
    auto* td = static_cast<ArrayTypeDesc*>(arena.raw(sizeof(ArrayTypeDesc), 8));
    td->tag = TAG_ARRAY;
    td->dimNum = dims;
    td->elemType = reinterpret_cast<uint64_t>(elem);
    return td;
  }
  static uint32_t tsWord(uint64_t ref) {
    return qkrn::jobject::JavaObj::headerOfReference(ref)->tsWord;
  }

  std::vector<TypeShape> shapes;
  std::vector<Options> options;
  Arena arena;

 private:
  void collect(int id, std::vector<int>& out, std::set<int>& seen) const {
    const TypeShape& s = shapes[id];
    for (int i : s.direct) {
      if (seen.insert(i).second) out.push_back(i);
      collect(i, out, seen);
    }
    if (!s.isInterface && s.superclass >= 0) collect(s.superclass, out, seen);
  }

  void fillCommon(ClassOrInterfTypeDesc* td, const std::string& name, uint16_t tag) {
    td->tag = tag;
    td->elemTypeCode = ETC_OTHER;
    td->elemLog2size = 3;
    td->magic = TD_MAGIC;
    td->setNameText(arena.text(name));
  }

  // The reflection record with the complete super-interface list, and for a
  // class the table offsets. Returns the record.
  template <typename Meta>
  Meta* layOutMeta(int id, const std::vector<int>& list, const std::vector<int64_t>& offsets) {
    const Options& o = options[id];
    // An s32 word in front for the negative form of the list pointers.
    auto* words = static_cast<int32_t*>(arena.raw(8, 8));
    auto* m = static_cast<Meta*>(arena.raw(sizeof(Meta) + 8, 8));
    m->superInterfsNum = static_cast<uint16_t>(list.size());
    auto* indices = static_cast<uint16_t*>(arena.raw(2 * list.size() + 2, 2));
    for (size_t k = 0; k < list.size(); ++k) indices[k] = static_cast<uint16_t>(list[k] + 1);
    const auto rel = [m](const void* p) {
      return static_cast<int32_t>(static_cast<const uint8_t*>(p) -
                                  reinterpret_cast<const uint8_t*>(m));
    };
    if (o.negativeListOffsets) {
      words[0] = rel(indices);
      m->superInterfs = static_cast<int16_t>(rel(&words[0]));
    } else {
      m->superInterfs = static_cast<int16_t>(rel(indices));
    }
    if constexpr (std::is_same_v<Meta, ClassMetaInfo>) {
      const uint8_t* at;
      if (o.wideOffsets) {
        auto* wide = static_cast<int32_t*>(arena.raw(4 * offsets.size() + 4, 4));
        for (size_t k = 0; k < offsets.size(); ++k) wide[k] = static_cast<int32_t>(offsets[k]);
        at = reinterpret_cast<const uint8_t*>(wide) + 1;
      } else {
        auto* narrow = static_cast<int16_t*>(arena.raw(2 * offsets.size() + 2, 2));
        for (size_t k = 0; k < offsets.size(); ++k) narrow[k] = static_cast<int16_t>(offsets[k]);
        at = reinterpret_cast<const uint8_t*>(narrow);
      }
      if (o.negativeListOffsets) {
        words[1] = rel(at);
        m->interfaceMethodTablesOffsets = static_cast<int16_t>(rel(&words[1]));
      } else {
        m->interfaceMethodTablesOffsets = static_cast<int16_t>(rel(at));
      }
    }
    return m;
  }

  void layOutInterface(int id) {
    auto* m = layOutMeta<InterfMetaInfo>(id, allInterfaces(id), {});
    m->interfaceVMTLength = shapes[id].methods;
    descs[id]->metaInfo = reinterpret_cast<uint64_t>(m);
  }

  void layOutClass(int id) {
    ClassTypeDesc* td = classOf(id);
    const std::vector<int> list = allInterfaces(id);
    std::vector<int64_t> offsets;
    auto* first = reinterpret_cast<uint64_t*>(td) - td->ivmtLen;
    uint32_t at = 0;
    for (int i : list) {
      uint64_t* t = first + at;
      const uint32_t m = shapes[i].methods;
      for (uint32_t k = 0; k < m; ++k) t[k] = tableEntry(id, i, k);
      offsets.push_back(m == 0 ? 0 : reinterpret_cast<int64_t>(t) - reinterpret_cast<int64_t>(td));
      tables[{id, i}] = m == 0 ? reinterpret_cast<uint64_t*>(td) : t;
      at += m;
    }
    descs[id]->metaInfo = reinterpret_cast<uint64_t>(layOutMeta<ClassMetaInfo>(id, list, offsets));
    // The display: ancestors at levels 1..level.
    const int lvl = level(id);
    td->level = static_cast<uint32_t>(lvl);
    if (lvl > ClassTypeDesc::BASE_INLINE) {
      td->base0 = reinterpret_cast<uint64_t>(arena.raw(8 * (lvl - ClassTypeDesc::BASE_INLINE), 8));
    }
    for (int a = id; a != OBJECT; a = shapes[a].superclass) {
      td->setAncestorAt(static_cast<uint32_t>(level(a)), classOf(a));
    }
  }

  std::vector<ClassOrInterfTypeDesc*> descs;
  std::vector<PrimTypeDesc*> primitives;
  uint64_t* table = nullptr;
  std::map<std::pair<int, int>, uint64_t*> tables;
};

}  // namespace typeworld
