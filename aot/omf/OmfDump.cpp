/*
 * Walks the modules of an OmfFile in order and prints each record list as text, grouped by kind of
 * item and not in the order the records had in the file. Names, segments, externals and strings
 * are numbered from 1, as the module's own references count them, so a fixup's target can be found
 * by its number in the text.
 */
#include "aot/omf/OmfDump.h"

#include <sstream>

#include "aot/omf/OmfFormat.h"

namespace qvm::omf {

namespace {

// Maps a segment class number to its name; 0 and numbers above 7 give "?" and do not index past
// the table.
const char* className(uint8_t c) {
  static const char* const kNames[] = {"?",      "CODE",  "DATA", "BSS",
                                       "RODATA", "DEBUG", "NULL", "STACKTRACE"};
  return c < 8 ? kNames[c] : "?";
}

std::string printable(const std::u16string& units) {
  std::ostringstream out;
  for (char16_t u : units) {
    if (u >= 0x20 && u < 0x7F && u != '\\' && u != '"') {
      out << static_cast<char>(u);
    } else {
      static const char* const kHex = "0123456789abcdef";
      out << "\\u" << kHex[(u >> 12) & 0xF] << kHex[(u >> 8) & 0xF] << kHex[(u >> 4) & 0xF]
          << kHex[u & 0xF];
    }
  }
  return out.str();
}

}  // namespace

std::string dumpOmf(const OmfFile& file) {
  std::ostringstream out;
  for (const OmfModule& m : file.modules) {
    out << "module kind " << int(m.kind) << " class \"" << m.className << "\" link \"" << m.linkName
        << "\" source \"" << m.sourceName << "\" target " << int(m.target) << "\n";
    for (const OmfComment& c : m.comments) {
      out << "comment " << int(c.commentClass) << "," << int(c.subtype) << " \"" << c.text
          << "\"\n";
    }
    for (size_t i = 0; i < m.names.size(); ++i) {
      out << "name " << i + 1 << " \"" << m.names[i] << "\"\n";
    }
    for (size_t i = 0; i < m.segments.size(); ++i) {
      const OmfSegment& s = m.segments[i];
      // The file stores the alignment as a power of two and the dump shows bytes: power 4 prints
      // as 16.
      out << "segment " << i + 1 << " \"" << s.name << "\" name " << s.namesEntry << " "
          << className(s.segmentClass) << " size " << s.size << " align "
          << (1u << s.alignmentPower) << "\n";
    }
    for (size_t i = 0; i < m.externals.size(); ++i) {
      out << "external " << i + 1 << " " << m.externals[i].name << "\n";
      if (const auto& imp = m.externals[i].import) {
        out << "  import \"" << imp->component << "\" class " << imp->classLinkName << " export "
            << imp->exportIndex << " kind " << int(imp->memberKind) << " " << imp->symbol << "\n";
      }
    }
    for (size_t i = 0; i < m.strings.size(); ++i) {
      const OmfString& s = m.strings[i];
      out << "string " << i + 1 << " kind " << int(s.kind) << " \""
          << (s.kind == kTypeName8 ? s.bytes : printable(s.units)) << "\"\n";
    }
    for (const OmfPublic& p : m.publics) {
      out << "public " << p.name << " segment " << p.segment << " offset " << p.offset << " kind "
          << int(p.kind) << "\n";
    }
    for (const OmfFixup& f : m.fixups) {
      static const char* const kTargets[] = {"?", "segment", "external", "string"};
      out << "fixup segment " << f.segment << " offset " << f.offset << " kind " << int(f.kind)
          << " -> " << kTargets[f.targetKind < 4 ? f.targetKind : 0] << " " << f.index << "\n";
    }
    for (const OmfLine& l : m.lines) {
      out << "line segment " << l.segment << " line " << l.line << " offset " << l.offset << "\n";
    }
    if (m.exportTable) {
      // Exports count from 0, unlike the numbered items above.
      for (size_t i = 0; i < m.exportTable->symbols.size(); ++i) {
        out << "export " << i << " " << m.exportTable->symbols[i] << "\n";
      }
    }
    out << "end\n";
  }
  return out.str();
}

}  // namespace qvm::omf
