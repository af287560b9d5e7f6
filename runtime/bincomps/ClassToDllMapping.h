// The class-to-component map: which component library to load when a
// precompiled class is looked up by name and no loaded component has it.
// It is read at start-up from "vexrt/dynlookup<product><profile>.tbl" below
// java.home and extended by "-dll:" options; messages call a component a
// "DLL".
//
// File format: lines separated by any run of carriage returns and line
// feeds; each line is a command character (D component, C class, P package),
// a space or a tab, blanks, and a non-empty name running to the line end
// (inner and trailing blanks belong to it). C and P lines name the current
// component, the last D line's; one before any D line is fatal.
//
// Four tables of C-string keys: components (by name), classes (dotted
// names), packages (dotted, no trailing dot) and prefixes (an option's
// pattern without its trailing "*"). A name maps to a list of components,
// the one declared last first. A lookup tries the class's own entry, then
// its package's, then every prefix of it (an empty prefix matches every
// class); trying a component loads its library, looks the class up in the
// components that load registered, and closes the library again when none
// has it. A component whose library fails to load is never tried again; one
// that supplied a class is "used" (its classes are then found among the
// loaded components) and is listed in the ".dlls" log.
//
// Loading runs outside every lock: a library's initialisers take the
// component registry's lock under the dynamic loader's own, so holding the
// registry's (or the map's) lock across the load could deadlock with another
// thread loading a library. The map's own lock guards its tables and flags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/bincomps/NativeStringEntries.h"

namespace qkrn::util {
class BStringBuffer;
}

namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
struct TDMatchKey;
}  // namespace qkrn::typedesc

namespace qkrn::bincomps {

struct ComponentDescriptor;

// One component entry per distinct component name: its number is the
// 31-multiplier hash over the name's bytes taken as unsigned, its first mark
// "load failed", its second "used".
using DllRecord = NativeStringRecord;

// How the map loads and searches components; tests install their own.
struct DllLoading {
  // Loads the component library; its handle and the first descriptor the
  // load registered (the list head when it registered none), or false.
  bool (*load)(const char* name, void** handle, std::uint64_t* first) noexcept;
  void (*unload)(void* handle) noexcept;
  // The class in the components registered from `first` to the list's end.
  typedesc::ClassOrInterfTypeDesc* (*search)(std::uint64_t first, std::int32_t hash,
                                             const typedesc::TDMatchKey* key) noexcept;
  // Mounts the embedded file systems of the components registered from
  // `first` on.
  void (*mount)(std::uint64_t first) noexcept;
};

struct ClassToDllMapping {
  // Mounts the embedded file system of one component that the map loaded.
  using MountComponent = void (*)(const ComponentDescriptor* cd) noexcept;

  // Creates the four tables; false when an allocation fails. `mount` (the
  // file-system layer's, which lies above this one; null: none) mounts what
  // each loaded component embeds.
  static bool init(MountComponent mount = nullptr) noexcept;
  // The start-up step: reads the lookup table; true without reading when
  // the configuration makes the application one component.
  static bool loadTable() noexcept;
  // Builds the path and parses the file; "Unable to read dynamic components
  // lookup table" and false when it cannot be read.
  static bool parseLookupTable() noexcept;
  // Parses a table text (a malformed line is fatal); false when memory runs
  // out.
  static bool parse(const char* text, std::size_t length) noexcept;
  // One "-dll:" option: a pattern ending in "*" is a class-name prefix,
  // anything else a class name. False only when memory runs out.
  static bool define(const char* pattern, const char* component) noexcept;
  static bool addClass(const char* className, DllRecord* component) noexcept;
  static bool addPackage(const char* packageName, DllRecord* component) noexcept;
  // The component entry of a name, creating it when absent (null: no
  // memory).
  static DllRecord* component(const char* name) noexcept;

  // The precompiled class of that dotted name from a component the map
  // names, loading component libraries as needed; null when none supplies
  // it. `hash` is the name's String.hashCode, `key` the types-table match.
  // The caller must not hold the component registry's lock.
  static typedesc::ClassOrInterfTypeDesc* find(const char* className, std::int32_t hash,
                                               const typedesc::TDMatchKey* key) noexcept;
  // The components a lookup of the class would try, in order (skipping
  // none): up to `max` written to `out`; answers how many there are.
  static std::int32_t candidates(const char* className, const DllRecord** out,
                                 std::int32_t max) noexcept;
  // The first of them, or null.
  static const DllRecord* lookupClass(const char* className) noexcept;
  // The first component of a package entry (dotted, no trailing dot), or
  // null.
  static const DllRecord* lookupPackage(const char* packageName) noexcept;
  static std::uint32_t componentCount() noexcept;
  static bool loadFailed(const DllRecord* c) noexcept { return c->isFirstMarked(); }
  static bool isUsed(const DllRecord* c) noexcept { return c->isSecondMarked(); }

  // Writes the names of the used components, one a line, to the
  // executable's path with its extension replaced by ".dlls"; failures are
  // printed and otherwise ignored. Nothing before init.
  static void writeUsedDlls() noexcept;
  // The same to a given path (tests).
  static void writeUsedDllsTo(const char* path) noexcept;
  // The log's path for an executable path: its extension (from the last
  // "." after the last "/") replaced by ".dlls".
  static void dllsLogPath(const char* executable, util::BStringBuffer* out) noexcept;

  // The lookup table's path, once java.home is known.
  static bool mapFilePath(char* out, std::size_t size) noexcept;

  // The loading in force; null restores the component registry's.
  static void setLoading(const DllLoading* loading) noexcept;
  static void resetForTesting() noexcept;
};

}  // namespace qkrn::bincomps
