/*
 * Turns parsed object modules into one assembly text and a list of import and export lines. A
 * Linker object lives for one link and runs its passes in a fixed order over shared tables: public
 * symbols are indexed, externals resolved against them, descriptors checked, then types and
 * strings numbered. Only after that are the segments written, since each fixup field looks its
 * number or target up in those tables. Writing the segments in turn collects the thunks and RVA
 * fields that the later sections list. Input that cannot be linked ends the run with a LinkError.
 */
#include "aot/link/Linker.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "aot/link/DescriptorLayout.h"
#include "aot/link/RuntimeProcedures.h"
#include "aot/omf/OmfFormat.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qvm::link {

namespace decl = qkrn::jobject::ExportedDeclarations;

// Builds the name of an import's slot: component "c", class "a.B" and element 3 give
// "qvm.jimp:c:a.B:3". The output refers to this symbol without defining it, so whatever creates
// the slots must spell it the same way.
std::string jimpSlotSymbol(const std::string& component, const std::string& dottedClass,
                           uint32_t element) {
  return "qvm.jimp:" + component + ":" + dottedClass + ":" + std::to_string(element);
}

namespace {

using omf::OmfFile;
using omf::OmfFixup;
using omf::OmfModule;

// The pointers reach into the files given to link() and own nothing. `number` is also the module's
// index in modules_, externals_ and similar per-module lists. `table` is meaningful only once
// numberTypes has assigned the modules to tables.
struct ModuleRef {
  const OmfFile* file;
  const OmfModule* module;
  size_t number;  // in link order, from 0
  size_t table = 0;
};

std::string where(const ModuleRef& m) {
  return m.file->path + " (" + m.module->className + ")";
}

// Segment numbers start at 1, so the first segment of module 2 is ".Lm2s1". The .L prefix keeps
// the label out of the object's symbol table.
std::string segmentLabel(size_t module, int32_t segment) {
  return ".Lm" + std::to_string(module) + "s" + std::to_string(segment);
}

// A symbol as the assembler reads it: quoted, so that every byte of a
// link name but the quote and the backslash may appear.
std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// A text of the component description, quoted with the kit's escapes.
std::string kitText(const std::string& text) {
  std::string out = "\"";
  static const char kHex[] = "0123456789abcdef";
  // The unsigned type matters: a byte of 0x80 or more in a signed char would be negative and pass
  // the `< 0x20` test. Control bytes, newlines among them, are escaped so that a record stays on
  // one line; 0x1f becomes \x1f.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

// Turns an internal class name such as java/lang/String into java.lang.String, the form that
// classHash and the export list need.
std::string dotted(const std::string& internal) {
  std::string out = internal;
  std::replace(out.begin(), out.end(), '/', '.');
  return out;
}

std::string sectionOf(const ModuleRef& m, int32_t n, const omf::OmfSegment& s, bool relocated) {
  switch (s.segmentClass) {
    case omf::kCode:
      return ".text";
    case omf::kDataClass:
      return ".data";
    case omf::kBss:
      return ".bss";
    case omf::kRodata:
      // A field with an address in it may have to be relocated at load time, which a read-only
      // section would not allow. A segment with at least one fixup therefore goes where the loader
      // can write before it is made read-only.
      return relocated ? ".data.rel.ro" : ".rodata";
    case omf::kNull:
      throw LinkError(where(m) + ": segment " + std::to_string(n) +
                      " is a NULL segment (null-check tables are not linked)");
    default:
      throw LinkError(where(m) + ": segment " + std::to_string(n) + " of class " +
                      std::to_string(s.segmentClass) + " cannot be linked");
  }
}

std::string fixupName(int32_t kind) {
  switch (kind) {
    case 1:
      return "fixup kind 1 (absolute 32-bit)";
    case 3:
      return "fixup kind 3 (absolute 32-bit slot)";
    default:
      return "fixup kind " + std::to_string(kind);
  }
}

// What an external of a module stands for.
struct Resolved {
  enum Kind { kLocal, kImport, kUndefined } kind = kUndefined;
  size_t module = 0;  // kLocal: the defining module
  // Null for an import of the output's own image and for a runtime entry, which have no OmfPublic
  // behind them. Test selfImport before following it, as typeOf does.
  const omf::OmfPublic* symbol = nullptr;
  // For kImport it is the address of the slot, not of the imported thing: the quoted slot symbol
  // or a word of VR_RTMethodTable.
  std::string label;                 // kLocal: the assembly expression; kUndefined: the quoted name
  bool selfImport = false;           // kLocal: an import of the image the output joins
  std::string component, className;  // kImport
  uint32_t element = 0;              // kImport
};

// An entry a types table lists: an own descriptor (class, interface or
// absent type of a module), an imported class, or an array of one of them.
struct TypeRef {
  enum Kind { kOwn, kAbsent, kImported, kArray } kind = kOwn;
  std::string key;    // the identity: equal keys are one entry
  std::string label;  // kOwn, kAbsent: the descriptor; kImported: the slot
  size_t module = 0;  // kOwn: its module; kAbsent: the module it belongs to
  uint32_t hash = 0;  // kOwn: String.hashCode of the dotted class name
  int32_t dimensions = 0;
  // The type with all brackets stripped, so it is never an array itself; the depth is in
  // `dimensions`.
  std::shared_ptr<TypeRef> element;  // kArray
  bool absentArray() const { return kind == kArray && element->kind == kAbsent; }
};

// One types table before it is written. Entry 0 is reserved and has no key, so entry n is keys[n -
// 1] and `index` yields numbers from 1. The four counts are the lengths of consecutive runs of
// entries, in the order arrays, imported, exported, absent.
struct Table {
  std::vector<std::string> keys;  // the entries' keys, in final order from entry 1
  std::map<std::string, uint32_t> index;
  uint32_t base = 0;  // component-wide index of entry 0
  uint32_t arrays = 0, imported = 0, exported = 0, absent = 0;
};

// Holds the tables that the passes of run() fill for one another. The passes append to these
// members and do not clear them, so an object can be run only once.
class Linker {
 public:
  // Flattens the files' modules into one list whose order is the link order. It keeps pointers to
  // the modules and a reference to the options, so both arguments must outlive the object.
  Linker(const std::vector<OmfFile>& files, const LinkOptions& options) : options_(options) {
    for (const OmfFile& f : files) {
      for (const OmfModule& m : f.modules) {
        if (m.kind == omf::kStackTraceModule) {
          throw LinkError(f.path + ": a stack-trace module (" + m.linkName +
                          ") is refused: stack-trace tables are not linked");
        }
        modules_.push_back(ModuleRef{&f, &m, modules_.size()});
      }
    }
  }

  LinkResult run() {
    collectPublics();
    resolveExternals();
    checkDescriptors();
    // Both numberings come before the output because writeField fetches their results with at(),
    // which throws for a fixup that was not numbered.
    numberTypes();
    numberStrings();
    std::ostringstream out;
    out << "# Linked by qlink from " << modules_.size() << " object modules.\n";
    // Fields written here add to thunks_ and rvaFields_, so the sections for those must be written
    // later. writeTypesTables, which follows, relies on the grouping done by numberTypes instead.
    for (const ModuleRef& m : modules_) writeModule(out, m);
    writeThunks(out);
    writeTypesTables(out);
    writeLiterals(out);
    writeNamePool(out);
    writeRvaFields(out);
    writeExports(out);
    // Tells the GNU linker that this code does not need an executable stack.
    out << "\t.section .note.GNU-stack,\"\",@progbits\n";
    // The kit lines come last because writeExports fills the export list they print.
    return LinkResult{out.str(), kitLines()};
  }

 private:
  struct Definition {
    size_t module;
    const omf::OmfPublic* symbol;
  };

  // Publics get no label of their own: one at offset 16 of segment 2 in module 0 is written as
  // ".Lm0s2+16".
  std::string publicLabel(size_t module, const omf::OmfPublic& p) const {
    return segmentLabel(module, p.segment) + "+" + std::to_string(p.offset);
  }

  void collectPublics() {
    std::map<std::string, size_t> classes;
    for (const ModuleRef& m : modules_) {
      // emplace leaves an existing entry alone, so on a duplicate `known` still points at the
      // first definition and the message can name both modules.
      auto [known, fresh] = classes.emplace(m.module->linkName, m.number);
      if (!fresh) {
        throw LinkError("class " + m.module->className + " is defined twice: in " +
                        where(modules_[known->second]) + " and in " + where(m));
      }
      for (const omf::OmfPublic& p : m.module->publics) {
        // Absent types are the module's own: they bind inside it only.
        if (p.kind == omf::kPublicAbsent) continue;
        auto [at, added] = publics_.emplace(p.name, Definition{m.number, &p});
        if (!added) {
          throw LinkError("symbol " + p.name + " is defined twice: in " +
                          where(modules_[at->second.module]) + " and in " + where(m));
        }
      }
    }
  }

  // The external named `name` of module m (an array's element is named
  // without its brackets, and found the same way).
  Resolved resolveName(const ModuleRef& m, const std::string& name) {
    // The module's own publics are searched first, and must be: its absent types are left out of
    // publics_ and can be found only here. Next come the publics of all modules, and import
    // records last, so a class that is linked in wins over an import of the same name.
    for (const omf::OmfPublic& p : m.module->publics) {
      if (p.name == name) {
        Resolved r;
        r.kind = Resolved::kLocal;
        r.module = m.number;
        r.symbol = &p;
        r.label = publicLabel(m.number, p);
        return r;
      }
    }
    auto other = publics_.find(name);
    if (other != publics_.end()) {
      Resolved r;
      r.kind = Resolved::kLocal;
      r.module = other->second.module;
      r.symbol = other->second.symbol;
      r.label = publicLabel(r.module, *r.symbol);
      return r;
    }
    for (const omf::OmfExternal& e : m.module->externals) {
      if (e.name == name && e.import.has_value() &&
          options_.selfComponents.count(e.import->component) != 0) {
        // An import of the image the output joins: its symbol, which the
        // final link defines.
        Resolved r;
        // `symbol` stays null and `module` stays 0, since no linked module defines this name.
        r.kind = Resolved::kLocal;
        r.label = quoted(name);
        r.selfImport = true;
        return r;
      }
      if (e.name == name && e.import.has_value()) {
        Resolved r;
        r.kind = Resolved::kImport;
        r.component = e.import->component;
        r.className = e.import->classLinkName;
        r.element = e.import->exportIndex;
        r.label = quoted(jimpSlotSymbol(r.component, r.className, r.element));
        // Resolving an import has this lasting effect: the element is put on the list that
        // kitLines prints. It is a set, so resolving the same name again, as typeOf does, adds
        // nothing.
        imports_[r.component][r.className].insert(r.element);
        return r;
      }
    }
    // An unknown name is not an error yet. The quoted name is kept as the label and the caller
    // decides whether the name may stay open.
    Resolved r;
    r.label = quoted(name);
    return r;
  }

  // A runtime entry of the kernel: inside libqkrn its own symbol (a thunk
  // entry's thunk); from a component, a procedure of the copied slots is
  // reached through a thunk over its slot of VR_RTMethodTable, and the
  // data entries that are words of the component's own descriptor are
  // those words. Anything else is not reachable.
  void resolveRuntimeEntry(const ModuleRef& m, const std::string& name, Resolved& r) {
    // A name that is no runtime entry leaves r undefined, and resolveExternals reports it.
    const RuntimeEntry* entry = findRuntimeEntry(name);
    if (entry == nullptr) return;
    const std::string address = entry->address == nullptr ? "" : entry->address;
    // rfind with position 0 is a test for a prefix. This case comes before the inKernel test, so
    // it holds for the kernel and for a component alike.
    if (entry->data && address.rfind("VR_ComponentDescriptor", 0) == 0) {
      r.kind = Resolved::kLocal;
      r.label = address;
      return;
    }
    std::string reason;
    if (options_.inKernel) {
      if (!address.empty()) {
        r.kind = Resolved::kLocal;
        r.label = address;
        return;
      }
      reason = "is not built in the kernel";
    } else if (entry->data) {
      reason = "is kernel data, which a component cannot reach";
    } else if (entry->slot < copiedRuntimeEntries()) {
      // Marking the slot as an import makes writeField route calls through a thunk and refuse
      // plain addresses. The component text serves only error messages: nothing is added to
      // imports_, so the kit lines do not mention it.
      r.kind = Resolved::kImport;
      r.component = "the kernel's entry table";
      // The slots are 8 bytes each and follow the table's header, so slot 5 lies at
      // kEntryTableHeader + 40.
      r.label = "VR_RTMethodTable+" + std::to_string(kEntryTableHeader + 8 * entry->slot);
      return;
    } else {
      reason = "(entry slot " + std::to_string(entry->slot) +
               ") lies beyond the component's copy of the entry table (" +
               std::to_string(copiedRuntimeEntries()) + " slots)";
    }
    // When undefined names are allowed, r is left as it came, and the output refers to the entry
    // by its own name.
    if (!options_.allowUndefined) {
      throw LinkError(where(m) + ": runtime entry " + name + " " + reason);
    }
  }

  // Appends one result for each external, in the module's order, so that a fixup's 1-based index i
  // finds its target at i - 1. An entry is pushed even for a name left undefined; skipping one
  // would shift all the later ones.
  void resolveExternals() {
    externals_.resize(modules_.size());
    for (const ModuleRef& m : modules_) {
      for (const omf::OmfExternal& e : m.module->externals) {
        Resolved r = resolveName(m, e.name);
        // kLocalTypesTable is a placeholder that writeField replaces with the label of the
        // module's own table, so it is not looked up among the runtime entries.
        if (r.kind == Resolved::kUndefined && e.name != kLocalTypesTable) {
          resolveRuntimeEntry(m, e.name, r);
        }
        // Array names may stay undefined here. As types they are resolved by typeOf from their
        // element, and writeField refuses them as addresses.
        if (r.kind == Resolved::kUndefined && e.name != kLocalTypesTable &&
            e.name.rfind('[', 0) != 0) {
          if (!options_.allowUndefined) {
            throw LinkError(where(m) + ": unresolved external " + e.name);
          }
        }
        externals_[m.number].push_back(r);
      }
    }
  }

  // ---- Descriptors -------------------------------------------------------

  void checkDescriptors() {
    for (const ModuleRef& m : modules_) {
      const OmfModule& mod = *m.module;
      for (const omf::OmfPublic& p : mod.publics) {
        if (p.kind != omf::kPublicClass) continue;
        const omf::OmfSegment& seg = mod.segments[static_cast<size_t>(p.segment - 1)];
        std::vector<FixupAt> fixups;
        for (const OmfFixup& f : mod.fixups) {
          // Fixup offsets count from their segment, so only those of the descriptor's own segment
          // can be compared with its layout.
          if (f.segment == p.segment) fixups.push_back({f.offset, f.kind});
        }
        std::optional<LayoutError> error = checkDescriptorLayout(seg.bytes, p.offset, fixups);
        if (error.has_value()) {
          throw LinkError(where(m) + ": descriptor " + p.name + " (segment " +
                          std::to_string(p.segment) + ", offset " + std::to_string(p.offset) +
                          "): " + error->reason);
        }
      }
    }
  }

  // ---- Types -------------------------------------------------------------

  // The types-table entry a kind-4 or kind-9 fixup of module m names.
  std::shared_ptr<TypeRef> typeOf(const ModuleRef& m, const std::string& name, const OmfFixup& f) {
    // Counts the leading brackets: "[[N" gives 2 dimensions and the element name "N", which is
    // resolved like any plain type.
    int32_t dimensions = 0;
    while (static_cast<size_t>(dimensions) < name.size() && name[dimensions] == '[') ++dimensions;
    std::string elementName = name.substr(static_cast<size_t>(dimensions));
    Resolved r = resolveName(m, elementName);
    auto t = std::make_shared<TypeRef>();
    // This test must come first, because such a result is also kLocal but has a null symbol, which
    // the next branches would follow.
    if (r.selfImport) {
      // An imported entry: a word of the output that holds the descriptor.
      t->kind = TypeRef::kImported;
      t->key = "S:" + elementName;
      // The name is made from the map's size before insertion, so the first word is .Lqself0. If
      // the symbol is known, emplace keeps the old name and the new one is dropped.
      auto [cell, fresh] =
          selfCells_.emplace(r.label, ".Lqself" + std::to_string(selfCells_.size()));
      (void)fresh;
      t->label = cell->second;
    } else if (r.kind == Resolved::kLocal && r.symbol->kind == omf::kPublicClass) {
      t->kind = TypeRef::kOwn;
      t->key = "C:" + r.symbol->name;
      t->label = r.label;
      t->module = r.module;
      t->hash = classHash(*modules_[r.module].module);
    } else if (r.kind == Resolved::kLocal && r.symbol->kind == omf::kPublicAbsent) {
      t->kind = TypeRef::kAbsent;
      // The module number is part of the key because absent types bind inside one module: the same
      // name in two modules must give two entries.
      t->key = "X:" + std::to_string(m.number) + ":" + r.symbol->name;
      t->label = r.label;
      t->module = m.number;
    } else if (r.kind == Resolved::kImport) {
      t->kind = TypeRef::kImported;
      // The zero bytes separate the parts, so that two different pairs of component and class
      // cannot run together into the same key.
      t->key = "I:" + r.component + '\0' + r.className + '\0' + std::to_string(r.element);
      t->label = r.label;
    } else {
      throw LinkError(where(m) + ": " + fixupName(f.kind) + " at offset " +
                      std::to_string(f.offset) + " of segment " + std::to_string(f.segment) +
                      " names " + name + ", which is no type of the component or its imports");
    }
    if (dimensions == 0) return t;
    auto a = std::make_shared<TypeRef>();
    a->kind = TypeRef::kArray;
    a->dimensions = dimensions;
    a->element = t;
    a->key = "A:" + std::to_string(dimensions) + ":" + t->key;
    return a;
  }

  static uint32_t classHash(const OmfModule& m) {
    return static_cast<uint32_t>(
        qkrn::util::ModifiedUtf8::javaHashCode(dotted(m.className).c_str()));
  }

  // Gives the run of the table an entry belongs to: 0 arrays, 1 imported, 2 exported, 3 absent. An
  // own class counts as exported only in the table of its module and as imported in others. The
  // answer depends on ModuleRef::table, so call it only after every module has its table.
  static int category(const TypeRef& t, size_t table, const std::vector<ModuleRef>& modules) {
    switch (t.kind) {
      case TypeRef::kArray:
        return t.absentArray() ? 3 : 0;
      case TypeRef::kImported:
        return 1;
      case TypeRef::kOwn:
        return modules[t.module].table == table ? 2 : 1;
      case TypeRef::kAbsent:
        return 3;
    }
    return 0;
  }

  // Works in three steps: collect the types each module needs, pack the modules into tables, then
  // sort and number each table. The steps cannot be merged, because the sort order depends on
  // which table every module ended up in.
  void numberTypes() {
    std::vector<std::map<std::string, std::shared_ptr<TypeRef>>> wanted(modules_.size());
    for (const ModuleRef& m : modules_) {
      auto& mine = wanted[m.number];
      // A module's own classes get an entry even if no fixup names them.
      for (const omf::OmfPublic& p : m.module->publics) {
        if (p.kind != omf::kPublicClass) continue;
        auto t = std::make_shared<TypeRef>();
        t->key = "C:" + p.name;
        t->label = publicLabel(m.number, p);
        t->module = m.number;
        t->hash = classHash(*m.module);
        mine.emplace(t->key, t);
      }
      for (const OmfFixup& f : m.module->fixups) {
        if (f.kind != 4 && f.kind != 9) continue;
        const std::string& name = m.module->externals[f.index - 1].name;
        auto t = typeOf(m, name, f);
        // The fixup's address serves as its identity until writeField looks it up, so the modules
        // must not be moved or copied in between.
        fixupTypes_[&f] = t->key;
        mine.emplace(t->key, t);
      }
    }
    // Modules fill tables in link order; a module whose types would make
    // its table pass the limit begins the next one.
    std::vector<std::map<std::string, std::shared_ptr<TypeRef>>> members;
    for (ModuleRef& m : modules_) {
      // The + 1 counts the reserved entry 0.
      if (wanted[m.number].size() + 1 > options_.typesTableLimit) {
        throw LinkError(where(m) + ": " + std::to_string(wanted[m.number].size()) +
                        " types do not fit in one types table of " +
                        std::to_string(options_.typesTableLimit) + " entries");
      }
      if (members.empty()) members.emplace_back();
      // Merges into a copy so that the last table stays as it was if the result is too large. With
      // a limit of 10, a table of 6 types and a module of 5 with 2 in common give 7 + 2 = 9 types
      // and fit with entry 0; with 1 in common they give 10, and the module opens a new table.
      // Earlier tables are not tried again.
      auto merged = members.back();
      merged.insert(wanted[m.number].begin(), wanted[m.number].end());
      if (merged.size() + 1 > options_.typesTableLimit) {
        members.emplace_back(wanted[m.number]);
      } else {
        members.back() = std::move(merged);
      }
      m.table = members.size() - 1;
    }
    if (members.empty()) return;
    uint32_t base = 0;
    for (size_t t = 0; t < members.size(); ++t) {
      std::vector<std::shared_ptr<TypeRef>> list;
      for (auto& [key, ref] : members[t]) {
        list.push_back(ref);
        // A type used in several tables keeps the first TypeRef stored for its key. The same goes
        // for array labels, so each array type has one descriptor however many tables list it.
        types_.emplace(key, ref);
        if (ref->kind == TypeRef::kArray && arrayLabels_.count(key) == 0) {
          arrayLabels_.emplace(key, ".Lqarr" + std::to_string(arrayLabels_.size()));
        }
      }
      // The list arrives in key order and the sort is stable, so entries that compare equal keep a
      // repeatable order. Own classes are ordered by hash as signed numbers, matching the signed
      // values in the hash list: 0x80000000 sorts before 1.
      std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
        int ca = category(*a, t, modules_), cb = category(*b, t, modules_);
        if (ca != cb) return ca < cb;
        if (ca == 2) return static_cast<int32_t>(a->hash) < static_cast<int32_t>(b->hash);
        return false;
      });
      Table table;
      table.base = base;
      for (const auto& ref : list) {
        // The size is read before the key is pushed, so the first key gets entry 1.
        table.index[ref->key] = static_cast<uint32_t>(table.keys.size()) + 1;
        table.keys.push_back(ref->key);
        int c = category(*ref, t, modules_);
        (c == 0   ? table.arrays
         : c == 1 ? table.imported
         : c == 2 ? table.exported
                  : table.absent)++;
      }
      // The reserved entry takes a component-wide index too: after a first table with 4 keys the
      // next one starts at base 5.
      base += static_cast<uint32_t>(table.keys.size()) + 1;
      tables_.push_back(std::move(table));
    }
  }

  // ---- Strings -----------------------------------------------------------

  void numberStrings() {
    for (const ModuleRef& m : modules_) {
      for (const OmfFixup& f : m.module->fixups) {
        if (f.kind != 5 && f.kind != 6) continue;
        // The reader has checked the target: a string of the fixup's kind.
        const omf::OmfString& s = m.module->strings.at(f.index - 1);
        // Kind 5 numbers literals from 0 in order of first use, and equal texts share a number.
        // literalOrder_ keeps that order for writeLiterals, since the map itself is sorted by
        // text.
        if (f.kind == 5) {
          auto [at, fresh] =
              literals_.emplace(s.units, static_cast<uint32_t>(literalOrder_.size()));
          if (fresh) literalOrder_.push_back(s.units);
          fixupNumbers_[&f] = at->second;
        } else if (f.kind == 6) {
          fixupNumbers_[&f] = memberName(s.bytes);
        }
      }
    }
  }

  // Adds a name to the pool once and returns a 32-bit reference to it. Length 5 at offset 300
  // packs to 5 << 24 | 300 = 0x0500012C. A name longer than 127 bytes, or one starting beyond
  // 0xFFFFFF, gets the top bit and an index into longNames_ instead. Short lengths leave the top
  // bit clear, so the two forms cannot be confused.
  uint32_t memberName(const std::string& text) {
    auto known = names_.find(text);
    if (known != names_.end()) return known->second;
    const auto offset = static_cast<uint32_t>(namePool_.size());
    const auto length = static_cast<uint32_t>(text.size());
    uint32_t ref;
    if (length <= 0x7F && offset <= 0xFFFFFF) {
      ref = (length << 24) | offset;
    } else {
      ref = 0x80000000u | static_cast<uint32_t>(longNames_.size());
      longNames_.emplace_back(offset, length);
    }
    namePool_ += text;
    names_.emplace(text, ref);
    return ref;
  }

  // ---- Output ------------------------------------------------------------

  std::string thunkOf(const Resolved& r) {
    // The slot's label is the key, so all uses of one slot share one thunk.
    auto [at, fresh] = thunks_.emplace(r.label, ".Lqthunk" + std::to_string(thunks_.size()));
    (void)fresh;
    return at->second;
  }

  // Only reserves and records the label; the caller must write it directly in front of the field,
  // as writeRvaFields refers to it later.
  std::string rvaField(bool wide) {
    std::string label = ".Lqrva" + std::to_string(rvaFields_.size());
    rvaFields_.emplace_back(label, wide);
    return label;
  }

  [[noreturn]] void refuse(const ModuleRef& m, const OmfFixup& f, const std::string& reason) {
    throw LinkError(where(m) + ": " + fixupName(f.kind) + " at offset " + std::to_string(f.offset) +
                    " of segment " + std::to_string(f.segment) + " is refused: " + reason);
  }

  void writeModule(std::ostringstream& out, const ModuleRef& m) {
    const OmfModule& mod = *m.module;
    std::map<int32_t, std::map<uint32_t, const OmfFixup*>> fixups;
    // The inner map is sorted by offset, which lets the loop below walk a segment from front to
    // back.
    for (const OmfFixup& f : mod.fixups) fixups[f.segment][f.offset] = &f;
    out << "\n# " << mod.className << " (" << m.file->path << ")\n";
    for (size_t n = 1; n <= mod.segments.size(); ++n) {
      const omf::OmfSegment& s = mod.segments[n - 1];
      auto number = static_cast<int32_t>(n);
      const auto& mine = fixups[number];
      out << "\t.section " << sectionOf(m, number, s, !mine.empty()) << "\n";
      out << "\t.balign " << (1u << s.alignmentPower) << "\n";
      out << segmentLabel(m.number, number) << ":\n";
      // A BSS segment has a size but no bytes to write, so the loop below is not entered for it.
      if (s.segmentClass == omf::kBss) {
        if (s.size > 0) out << "\t.zero " << s.size << "\n";
        continue;
      }
      uint32_t at = 0;
      // Alternates between plain bytes, up to the next fixup, and one fixup field. `at` must move
      // on by exactly the bytes written, or everything after it in the segment would shift.
      while (at < s.size) {
        auto f = mine.lower_bound(at);
        uint32_t next = f == mine.end() ? s.size : f->first;
        if (next > at) {
          writeBytes(out, s.bytes, at, next);
          at = next;
          continue;
        }
        const OmfFixup& fx = *f->second;
        const auto size = static_cast<uint32_t>(omf::fixupFieldSize(fx.kind));
        auto following = std::next(f);
        // An 8-byte field at 16 covers 16 to 23, so a fixup at 20 is refused. Without this test
        // the second fixup would be skipped, as the search goes on from 24.
        if (following != mine.end() && following->first < at + size) {
          refuse(m, fx,
                 "its field overlaps the fixup at offset " + std::to_string(following->first));
        }
        writeField(out, m, fx, s);
        at += size;
      }
    }
  }

  // Writes bytes from `from` up to but not including `to`. A run of 16 or more zeros, or one that
  // reaches the end, becomes a .zero; otherwise a line takes up to 16 values, zeros included. A 1
  // followed by 20 zeros gives a .byte line of 16 values and then .zero 5.
  static void writeBytes(std::ostringstream& out, const std::vector<uint8_t>& bytes, uint32_t from,
                         uint32_t to) {
    while (from < to) {
      uint32_t zeros = 0;
      while (from + zeros < to && bytes[from + zeros] == 0) ++zeros;
      if (zeros >= 16 || from + zeros == to) {
        out << "\t.zero " << zeros << "\n";
        from += zeros;
        continue;
      }
      out << "\t.byte ";
      for (uint32_t i = 0; i < 16 && from < to; ++i, ++from) {
        out << (i == 0 ? "" : ",") << static_cast<int>(bytes[from]);
      }
      out << "\n";
    }
  }

  void writeField(std::ostringstream& out, const ModuleRef& m, const OmfFixup& fx,
                  const omf::OmfSegment& s) {
    const int32_t size = omf::fixupFieldSize(fx.kind);
    int64_t stored = 0;
    for (int32_t i = 0; i < size; ++i) {
      // Reads the field's present content, lowest byte first, as the addend to the target.
      stored |= static_cast<int64_t>(s.bytes[fx.offset + static_cast<uint32_t>(i)]) << (8 * i);
    }
    // Extends the sign of a 4-byte addend: the bytes FC FF FF FF mean -4, not 4294967292.
    if (size == 4) stored = static_cast<int32_t>(stored);
    if (fx.kind == 1 || fx.kind == 3) refuse(m, fx, "not position-independent");
    // These kinds are replaced by a number, not an address, so an addend would have no meaning and
    // must be 0.
    if (fx.kind == 4 || fx.kind == 9 || fx.kind == 5 || fx.kind == 6) {
      if (stored != 0) refuse(m, fx, "the field holds " + std::to_string(stored) + ", not 0");
      if (fx.kind == 5 || fx.kind == 6) {
        out << "\t.long " << fixupNumbers_.at(&fx) << "\n";
        return;
      }
      // The index is looked up in the table of the module that holds the fixup. Kind 4 stores the
      // entry within that table and kind 9 the component-wide one: entry 2 of a table with base 5
      // is written as 2 or as 7.
      const Table& table = tables_[m.table];
      const uint32_t local = table.index.at(fixupTypes_.at(&fx));
      if (fx.kind == 4) {
        out << "\t.short " << local << "\n";
      } else {
        out << "\t.long " << table.base + local << "\n";
      }
      return;
    }
    Resolved target;
    if (fx.targetKind == omf::kTargetSegment) {
      target.kind = Resolved::kLocal;
      target.module = m.number;
      target.label = segmentLabel(m.number, static_cast<int32_t>(fx.index));
    } else {
      // Unlike a segment target, whose number goes into the label unchanged, an external's index
      // starts at 1 and is reduced by one for the list.
      target = externals_[m.number].at(fx.index - 1);
      const std::string& name = m.module->externals[fx.index - 1].name;
      if (name == kLocalTypesTable) {
        if (tables_.empty()) refuse(m, fx, "the component has no types table");
        target.kind = Resolved::kLocal;
        target.label = ".Lqtt" + std::to_string(m.table);
      } else if (target.kind == Resolved::kUndefined && name.rfind('[', 0) == 0) {
        refuse(m, fx, "an array type " + name + " has no address");
      }
    }
    switch (fx.kind) {
      // The processor counts a relative branch from the end of the 4-byte field, hence the - 4: a
      // field at 0x1000 with its target at 0x1100 and addend 0 holds 0xFC. An imported target
      // needs a thunk, because its label is a slot of data and not code.
      case 2: {
        std::string label = target.kind == Resolved::kImport ? thunkOf(target) : target.label;
        out << "\t.long " << label << " - . - 4 + " << stored << "\n";
        return;
      }
      case 10:
        // The label of an import is its slot, so writing it here would store the slot's address in
        // place of the target's.
        if (target.kind == Resolved::kImport) {
          refuse(m, fx, "an address in another component (" + target.component + ")");
        }
        out << "\t.quad " << target.label << " + " << stored << "\n";
        return;
      case 7:
      case 13:
      case 11:
      case 8:
      case 12: {
        const bool wide = fx.kind == 11 || fx.kind == 12;
        std::string label = target.label;
        if (target.kind == Resolved::kImport) {
          // Kinds 8 and 12 accept the address of a thunk in place of the imported procedure; the
          // other RVA kinds do not.
          if (fx.kind != 8 && fx.kind != 12) {
            refuse(m, fx, "an RVA in another component (" + target.component + ")");
          }
          label = thunkOf(target);
        }
        // The field is written as the distance from itself to the target plus the addend. Its
        // label marks the place for the post-link pass.
        out << rvaField(wide) << ":\t" << (wide ? ".quad " : ".long ") << label << " - . + "
            << stored << "\n";
        return;
      }
      default:
        refuse(m, fx, "an unknown kind");
    }
  }

  void writeThunks(std::ostringstream& out) {
    if (thunks_.empty()) return;
    out << "\n# Thunks over the JIMP slots of imported code.\n\t.section .text\n";
    for (const auto& [slot, label] : thunks_) {
      // Jumps to the address held in the slot, so the slot must be filled before the first call.
      out << "\t.balign 8\n" << label << ":\tjmp *" << slot << "(%rip)\n";
    }
  }

  // The word stored for a type in the given table. An own class of this table is stored directly,
  // while imports and classes of other tables are stored as the address of a word that holds the
  // descriptor: entry 3 of table 1 is ".Lqtt1+24". Absent entries hold the constant 0x77, and
  // writeTypesTables lists their descriptors separately.
  std::string entryValue(const TypeRef& t, size_t table) const {
    switch (t.kind) {
      case TypeRef::kOwn:
        if (modules_[t.module].table == table) return t.label;
        // Another table's class: its entry there holds the descriptor.
        return ".Lqtt" + std::to_string(modules_[t.module].table) + "+" +
               std::to_string(8 * tables_[modules_[t.module].table].index.at(t.key));
      case TypeRef::kImported:
        return t.label;
      case TypeRef::kArray:
        return t.absentArray() ? "0x77" : arrayLabel(t);
      case TypeRef::kAbsent:
        return "0x77";
    }
    return "0";
  }

  std::string arrayLabel(const TypeRef& t) const { return arrayLabels_.at(t.key); }

  void writeTypesTables(std::ostringstream& out) {
    if (tables_.empty()) return;
    using H = decl::TypesTableHeader;
    out << "\n# Types tables.\n\t.section .data\n";
    for (size_t t = 0; t < tables_.size(); ++t) {
      const Table& table = tables_[t];
      const std::string label = ".Lqtt" + std::to_string(t);
      const uint32_t total = static_cast<uint32_t>(table.keys.size()) + 1;
      // Keyed by offset, so the words come out in layout order however they are added. No padding
      // is written between them, so together they must fill the header without gaps.
      std::map<int32_t, std::string> header;
      auto word = [&](int32_t offset, const std::string& v) { header[offset] = v; };
      word(H::tableBase_OFFS, ".long " + std::to_string(table.base));
      word(H::totalTDs_OFFS, ".long " + std::to_string(total));
      word(H::nextTable_OFFS,
           t + 1 < tables_.size() ? ".quad .Lqtt" + std::to_string(t + 1) : ".quad 0");
      word(H::initialized_OFFS, ".long 0");
      word(H::arraysBase_OFFS, ".long 1");
      word(H::arraysNum_OFFS, ".long " + std::to_string(table.arrays));
      word(H::importedBase_OFFS, ".long " + std::to_string(1 + table.arrays));
      word(H::importedNum_OFFS, ".long " + std::to_string(table.imported));
      // The runs follow one another after the reserved entry. With 2 arrays, 3 imported and 4
      // exported types, the bases are 1, 3, 6 and 10.
      const uint32_t exportedBase = 1 + table.arrays + table.imported;
      word(H::exportedBase_OFFS, ".long " + std::to_string(exportedBase));
      word(H::exportedNum_OFFS, ".long " + std::to_string(table.exported));
      word(H::filler1_OFFS, ".long 0");
      word(H::hashIndex_OFFS,
           table.exported > 0 ? ".quad " + label + "hashes" : std::string(".quad 0"));
      const uint32_t absentBase = exportedBase + table.exported;
      word(H::absentBase_OFFS, ".long " + std::to_string(absentBase));
      word(H::absentNum_OFFS, ".long " + std::to_string(table.absent));
      word(H::absentTypesTable_OFFS,
           table.absent > 0 ? ".quad " + label + "absent" : std::string(".quad 0"));
      word(H::filler2_OFFS, ".long 0");
      word(H::magic_OFFS, ".long " + std::to_string(H::MAGIC_VAL));
      out << "\t.balign 8\n";
      for (const auto& [offset, text] : header) out << "\t" << text << "\n";
      // Only the first table has a global name; the others are reached through nextTable. The
      // label stands after the header, at entry 0, so the header lies at negative offsets from it.
      if (t == 0) out << "\t.globl VR_TypesTable\n\t.hidden VR_TypesTable\nVR_TypesTable:\n";
      out << label << ":\n\t.quad 0\n";
      for (const std::string& key : table.keys) {
        out << "\t.quad " << entryValue(*types_.at(key), t) << "\n";
      }
      if (table.exported > 0) {
        out << "\t.balign 4\n" << label << "hashes:\n";
        for (uint32_t i = 0; i < table.exported; ++i) {
          // Entry n is keys[n - 1], hence the - 1. The hashes follow the order of the exported
          // entries, so position i here matches entry exportedBase + i.
          const TypeRef& ref = *types_.at(table.keys[exportedBase - 1 + i]);
          out << "\t.long " << static_cast<int32_t>(ref.hash) << "\n";
        }
      }
      if (table.absent > 0) {
        out << "\t.balign 8\n" << label << "absent:\n";
        for (uint32_t i = 0; i < table.absent; ++i) {
          const TypeRef& ref = *types_.at(table.keys[absentBase - 1 + i]);
          // Gives the real descriptors behind the 0x77 entries, in the same order as those
          // entries.
          out << "\t.quad " << (ref.kind == TypeRef::kArray ? arrayLabel(ref) : ref.label) << "\n";
        }
      }
    }
    // The words that hold the descriptors of the image's own imports.
    for (const auto& [symbol, cell] : selfCells_) {
      out << "\t.balign 8\n" << cell << ":\t.quad " << symbol << "\n";
    }
    // The array descriptors, one per array type of the component.
    for (const auto& [key, ref] : types_) {
      if (ref->kind != TypeRef::kArray) continue;
      using A = decl::ArrayTypeDesc;
      const bool absent = ref->absentArray();
      out << "\t.balign " << A::ALIGN << "\n" << arrayLabel(*ref) << ":\n";
      out << "\t.quad 0\n";  // classObject
      out << "\t.short " << (absent ? decl::TDTag::ABSENT_ARRAY_VAL : decl::TDTag::ARRAY_VAL)
          << "\n";
      out << "\t.byte 0, " << ref->dimensions << "\n\t.long 0\n";
      out << "\t.quad 0\n";  // nextArrayTD
      const TypeRef& e = *ref->element;
      // For an import of the output's own image, the label is the word that holds the descriptor.
      // The array needs the descriptor itself, so its symbol is recovered from the key by dropping
      // "S:".
      out << "\t.quad " << (e.key.rfind("S:", 0) == 0 ? quoted(e.key.substr(2)) : e.label) << "\n";
      // Guards the directives above, which are written out by hand: 8 + 2 + 1 + 1 + 4 + 8 = 24
      // bytes come before the element pointer, and its 8 bytes bring the total to 32.
      static_assert(A::elemType_OFFS == 0x18 && A::SIZE == 0x20, "array descriptor layout");
    }
  }

  // Writes three areas in literal order: a zeroed 8-byte slot for each literal, a record of hash,
  // start and length, and one array with all the characters. The number stored by a kind-5 fixup
  // indexes the slots and the records alike, so their order must agree.
  void writeLiterals(std::ostringstream& out) {
    if (literalOrder_.empty()) return;
    using Arr = decl::JavaArray;
    out << "\n# String literals.\n\t.section .bss\n\t.balign 8\n"
        << "\t.globl VR_GlobalJavaStrings\n\t.hidden VR_GlobalJavaStrings\nVR_GlobalJavaStrings:\n"
        << "\t.zero " << 8 * literalOrder_.size() << "\n";
    out << "\t.section .rodata\n\t.balign 4\n\t.globl VR_GlobalJavaStringsInfo\n"
        << "\t.hidden VR_GlobalJavaStringsInfo\nVR_GlobalJavaStringsInfo:\n";
    uint64_t offset = 0;
    for (const std::u16string& units : literalOrder_) {
      uint32_t h = 0;
      // The same value as Java's String.hashCode, computed unsigned so that overflow wraps: "ab"
      // gives 31 * 97 + 98 = 3105.
      for (char16_t c : units) h = 31 * h + c;
      out << "\t.long " << static_cast<int32_t>(h) << ", " << offset << ", " << units.size()
          << "\n";
      // Starts and lengths count 16-bit characters, not bytes.
      offset += units.size();
    }
    if (offset > INT32_MAX) throw LinkError("the literals hold more than 2^31 characters");
    // One char[] over every literal: 16 bytes of header in front of it,
    // written at load, and the length in its body.
    out << "\t.section .data\n\t.balign 8\n\t.zero 16\n\t.globl VR_JavaStringChars\n"
        << "\t.hidden VR_JavaStringChars\nVR_JavaStringChars:\n"
        << "\t.zero " << Arr::length_OFFS << "\n\t.long " << offset << "\n\t.zero "
        << Arr::ARRAY_BODY_OFFS_VAL - Arr::length_OFFS - 4 << "\n";
    // The characters must follow the order used for the records, since each start is a running sum
    // over it. An empty literal has a record but writes nothing here.
    for (const std::u16string& units : literalOrder_) {
      for (size_t i = 0; i < units.size(); i += 16) {
        out << "\t.short ";
        for (size_t j = i; j < units.size() && j < i + 16; ++j) {
          out << (j == i ? "" : ",") << static_cast<unsigned>(units[j]);
        }
        out << "\n";
      }
    }
  }

  void writeNamePool(std::ostringstream& out) {
    // Tests names_ and not namePool_, because an empty name has an entry but adds no bytes to the
    // pool. The single byte written below covers that case.
    if (names_.empty()) return;
    out << "\n# Member-name pool.\n\t.section .rodata\n\t.globl VR_ByteStringChars\n"
        << "\t.hidden VR_ByteStringChars\nVR_ByteStringChars:\n";
    std::vector<uint8_t> bytes(namePool_.begin(), namePool_.end());
    writeBytes(out, bytes, 0, static_cast<uint32_t>(bytes.size()));
    if (bytes.empty()) out << "\t.byte 0\n";
    if (!longNames_.empty()) {
      out << "\t.balign 4\n\t.globl VR_GlobalByteStringsInfo\n"
          << "\t.hidden VR_GlobalByteStringsInfo\nVR_GlobalByteStringsInfo:\n";
      // The order must stay as it is: a long reference holds an index into this list in its low 31
      // bits.
      for (const auto& [offset, length] : longNames_) {
        out << "\t.long " << offset << ", " << length << "\n";
      }
    }
  }

  // The RVA fields, for the kit's post-link pass: their link-time
  // addresses in a section that is not loaded (so the static linker fills
  // them and makes no dynamic relocation).
  void writeRvaFields(std::ostringstream& out) {
    // The 32-bit and 64-bit fields go to separate sections, so a record needs no width of its own.
    // Each record is an 8-byte address in both, and a section without fields is not opened.
    for (bool wide : {false, true}) {
      bool any = false;
      for (const auto& [label, isWide] : rvaFields_) {
        if (isWide != wide) continue;
        if (!any)
          out << "\t.section " << (wide ? ".qvm.rva64" : ".qvm.rva32") << ",\"\",@progbits\n";
        any = true;
        out << "\t.quad " << label << "\n";
      }
    }
  }

  // Each exported class's symbols under names the kit can write.
  void writeExports(std::ostringstream& out) {
    for (const ModuleRef& m : modules_) {
      if (!m.module->exportTable.has_value()) continue;
      const auto& symbols = m.module->exportTable->symbols;
      std::vector<std::string> names;
      for (size_t i = 0; i < symbols.size(); ++i) {
        Resolved r = resolveName(m, symbols[i]);
        // allowUndefined does not help here: an alias needs a label, and an import has only a
        // slot.
        if (r.kind != Resolved::kLocal) {
          throw LinkError(where(m) + ": export " + std::to_string(i) + " (" + symbols[i] +
                          ") is not defined in the component");
        }
        // Export 0 of module 2 becomes "qvm.exp.2.0", a hidden alias of the label the symbol
        // resolved to. Such names need no quoting, unlike the link names.
        std::string name = "qvm.exp." + std::to_string(m.number) + "." + std::to_string(i);
        out << "\t.globl " << name << "\n\t.hidden " << name << "\n\t.set " << name << ", "
            << r.label << "\n";
        names.push_back(name);
      }
      // The names keep the order of the export table, so a symbol's position in the list is its
      // export number.
      exports_.emplace_back(dotted(m.module->className), names);
    }
  }

  // Prints one line for each component and class, such as: class "a.B" 1 4. Imports come out
  // sorted, since they sit in ordered maps and sets, and exports in link order. The "export" line
  // is written even if no class follows it.
  std::string kitLines() const {
    std::ostringstream out;
    for (const auto& [component, classes] : imports_) {
      out << "import " << kitText(component) << "\n";
      for (const auto& [cls, elements] : classes) {
        out << "class " << kitText(cls);
        for (uint32_t e : elements) out << " " << e;
        out << "\n";
      }
    }
    out << "export\n";
    for (const auto& [cls, names] : exports_) {
      out << "eclass " << kitText(cls);
      for (const std::string& n : names) out << " " << n;
      out << "\n";
    }
    return out.str();
  }

  static constexpr const char* kLocalTypesTable = "LINK_LocalTypesTable";

  const LinkOptions& options_;
  std::vector<ModuleRef> modules_;
  // Public symbols of all modules by name, without absent types.
  std::map<std::string, Definition> publics_;
  std::vector<std::vector<Resolved>> externals_;
  // Component, then class, then the elements used; filled by resolveName as a side effect.
  std::map<std::string, std::map<std::string, std::set<uint32_t>>> imports_;
  std::map<std::string, std::shared_ptr<TypeRef>> types_;
  std::map<std::string, std::string> arrayLabels_;
  std::map<std::string, std::string> selfCells_;  // symbol -> the word holding it
  std::vector<Table> tables_;
  // Fixup address to TypeRef key. The entry number is found later through the table of the module,
  // since one type may have different numbers in different tables.
  std::map<const OmfFixup*, std::string> fixupTypes_;
  // The final value of each kind-5 field (literal number) or kind-6 field (name reference).
  std::map<const OmfFixup*, uint32_t> fixupNumbers_;
  std::map<std::u16string, uint32_t> literals_;
  std::vector<std::u16string> literalOrder_;
  std::map<std::string, uint32_t> names_;
  std::string namePool_;
  // Offset in namePool_ and length of each name that does not fit the packed form.
  std::vector<std::pair<uint32_t, uint32_t>> longNames_;
  // Slot label to thunk label.
  std::map<std::string, std::string> thunks_;
  std::vector<std::pair<std::string, bool>> rvaFields_;
  std::vector<std::pair<std::string, std::vector<std::string>>> exports_;
};

}  // namespace

LinkResult link(const std::vector<OmfFile>& files, const LinkOptions& options) {
  return Linker(files, options).run();
}

}  // namespace qvm::link
