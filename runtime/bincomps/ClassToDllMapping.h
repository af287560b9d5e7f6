// The class-to-library map: which runtime component holds a class or a
// package. It is read at start-up from "vexrt/dynlookup<product><profile>.tbl"
// below java.home and extended by -dll: options.
//
// File format: lines separated by any run of carriage returns and line
// feeds; each line is a command character (D component, C class, P package),
// at least one space or tab, and a non-empty name running to the line end
// (inner and trailing blanks belong to it). C and P lines name the current
// component, the last D line's.
#pragma once

#include <cstdint>

namespace qkrn::bincomps {

struct DllRecord {
  char* name;
  std::uint32_t hash;
  bool used;
  DllRecord* next;
};

struct ClassToDllMapping {
  // Empty tables.
  static bool init() noexcept;
  // The start-up step: reads and parses the map file; true without reading
  // when the compiler needs no separate library.
  static bool loadTable() noexcept;
  // Builds the path and parses the file; "Unable to read dynamic components
  // lookup table" and false when it cannot be read.
  static bool parseLookupTable() noexcept;
  // Parses a map text (a malformed line is fatal); false when memory runs
  // out.
  static bool parse(const char* text, std::size_t length) noexcept;
  // A mapping from -dll: (a class, or a package pattern ending in "*").
  static bool define(const char* name, const char* component) noexcept;
  static bool addClass(const char* name, DllRecord* component) noexcept;
  static bool addPackage(const char* name, DllRecord* component) noexcept;
  // The component record of a name, creating it when absent (null: no memory).
  static DllRecord* component(const char* name) noexcept;
  // The component that holds a class ("a/b/C" or "a.b.C"): its own entry,
  // else its package's; null when neither is mapped. Marks the record used.
  static const DllRecord* lookupClass(const char* name) noexcept;
  static const DllRecord* lookupPackage(const char* name) noexcept;
  static std::uint32_t componentCount() noexcept;
  // The map file's path, once java.home is known.
  static bool mapFilePath(char* out, std::size_t size) noexcept;
  static void resetForTesting() noexcept;
};

}  // namespace qkrn::bincomps
