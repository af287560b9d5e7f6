#include "aot/link/Linker.h"

#include <map>
#include <set>
#include <sstream>

#include "aot/omf/OmfFormat.h"

namespace qvm::link {

namespace {

using omf::OmfFile;
using omf::OmfFixup;
using omf::OmfModule;

struct ModuleRef {
  const OmfFile* file;
  const OmfModule* module;
  size_t number;  // in link order, from 0
};

std::string where(const ModuleRef& m) {
  return m.file->path + " (" + m.module->className + ")";
}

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

std::string sectionOf(const ModuleRef& m, int32_t n, const omf::OmfSegment& s, bool relocated) {
  switch (s.segmentClass) {
    case omf::kCode:
      return ".text";
    case omf::kDataClass:
      return ".data";
    case omf::kBss:
      return ".bss";
    case omf::kRodata:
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

}  // namespace

std::string linkModules(const std::vector<OmfFile>& files, const LinkOptions& options) {
  std::vector<ModuleRef> modules;
  for (const OmfFile& f : files) {
    for (const OmfModule& m : f.modules) {
      ModuleRef ref{&f, &m, modules.size()};
      if (m.kind == omf::kStackTraceModule) {
        throw LinkError(f.path + ": a stack-trace module (" + m.linkName +
                        ") is refused: stack-trace tables are not linked");
      }
      modules.push_back(ref);
    }
  }
  // Every public, by name: the module and its label.
  struct Definition {
    size_t module;
    std::string label;
  };
  std::map<std::string, Definition> publics;
  std::map<std::string, size_t> classes;
  for (const ModuleRef& m : modules) {
    auto [known, fresh] = classes.emplace(m.module->linkName, m.number);
    if (!fresh) {
      throw LinkError("class " + m.module->className + " is defined twice: in " +
                      where(modules[known->second]) + " and in " + where(m));
    }
    for (const omf::OmfPublic& p : m.module->publics) {
      // Absent types are the module's own: they bind inside it only.
      if (p.kind == omf::kPublicAbsent) continue;
      std::string label = segmentLabel(m.number, p.segment) + "+" + std::to_string(p.offset);
      auto [at, added] = publics.emplace(p.name, Definition{m.number, label});
      if (!added) {
        throw LinkError("symbol " + p.name + " is defined twice: in " +
                        where(modules[at->second.module]) + " and in " + where(m));
      }
    }
  }
  std::ostringstream out;
  out << "# Linked by qlink from " << modules.size() << " object modules.\n";
  std::set<std::string> undefined;
  for (const ModuleRef& m : modules) {
    const OmfModule& mod = *m.module;
    // The externals of the module as assembly expressions.
    std::map<std::string, std::string> own;
    for (const omf::OmfPublic& p : mod.publics) {
      own[p.name] = segmentLabel(m.number, p.segment) + "+" + std::to_string(p.offset);
    }
    std::vector<std::string> externals;
    for (const omf::OmfExternal& e : mod.externals) {
      auto mine = own.find(e.name);
      if (mine != own.end()) {
        externals.push_back(mine->second);
        continue;
      }
      auto other = publics.find(e.name);
      if (other != publics.end()) {
        externals.push_back(other->second.label);
        continue;
      }
      if (!options.allowUndefined) {
        throw LinkError(where(m) + ": unresolved external " + e.name);
      }
      undefined.insert(e.name);
      externals.push_back(quoted(e.name));
    }
    // The fixups of each segment, by offset.
    std::map<int32_t, std::map<uint32_t, const OmfFixup*>> fixups;
    for (const OmfFixup& f : mod.fixups) fixups[f.segment][f.offset] = &f;
    out << "\n# " << mod.className << " (" << m.file->path << ")\n";
    for (size_t n = 1; n <= mod.segments.size(); ++n) {
      const omf::OmfSegment& s = mod.segments[n - 1];
      int32_t number = static_cast<int32_t>(n);
      const auto& mine = fixups[number];
      out << "\t.section " << sectionOf(m, number, s, !mine.empty()) << "\n";
      out << "\t.balign " << (1u << s.alignmentPower) << "\n";
      out << segmentLabel(m.number, number) << ":\n";
      if (s.segmentClass == omf::kBss) {
        if (s.size > 0) out << "\t.zero " << s.size << "\n";
        continue;
      }
      uint32_t at = 0;
      while (at < s.size) {
        auto f = mine.find(at);
        if (f == mine.end()) {
          out << "\t.byte " << static_cast<int>(s.bytes[at]) << "\n";
          ++at;
          continue;
        }
        const OmfFixup& fx = *f->second;
        std::string target;
        if (fx.targetKind == omf::kTargetSegment) {
          target = segmentLabel(m.number, static_cast<int32_t>(fx.index));
        } else if (fx.targetKind == omf::kTargetExternal) {
          target = externals.at(fx.index - 1);
        } else {
          throw LinkError(where(m) + ": " + fixupName(fx.kind) + " at offset " +
                          std::to_string(fx.offset) + " of segment " + std::to_string(number) +
                          ": string numbering is not linked yet");
        }
        int32_t size = omf::fixupFieldSize(fx.kind);
        int64_t stored = 0;
        for (int32_t i = 0; i < size; ++i) {
          stored |= static_cast<int64_t>(s.bytes[at + static_cast<uint32_t>(i)]) << (8 * i);
        }
        if (fx.kind == 2) {
          out << "\t.long " << target << " - . - 4 + " << static_cast<int32_t>(stored) << "\n";
        } else if (fx.kind == 10) {
          out << "\t.quad " << target << " + " << stored << "\n";
        } else {
          std::string reason =
              fx.kind == 1 || fx.kind == 3 ? "not position-independent" : "not linked yet";
          throw LinkError(where(m) + ": " + fixupName(fx.kind) + " at offset " +
                          std::to_string(fx.offset) + " of segment " + std::to_string(number) +
                          " is refused: " + reason);
        }
        at += static_cast<uint32_t>(size);
      }
    }
  }
  return out.str();
}

}  // namespace qvm::link
