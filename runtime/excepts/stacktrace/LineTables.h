// The line tables a component carries for its compiled methods: the
// component's StackTraceTable (one entry per method: code range and the RVA of
// its MethodInfo) and each method's MethodInfo (method name, source file and
// the ExceptionSites that give the line of each stretch of code). Both are
// read-only data shared with the compiler that makes them; the layouts are the
// declared ones.
#pragma once

#include <cstdint>
#include <span>

#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::excepts::stacktrace {

struct StackTraceTable {
  struct Entry {
    uint32_t codeRVA;
    uint32_t codeLength;
    uint32_t methodInfoRVA;
  };
  uint32_t methodsNum;

  bool isEmpty() const noexcept { return methodsNum == 0; }
  // Entry i (the caller keeps i below methodsNum).
  const Entry* entryAt(int32_t i) const noexcept {
    return reinterpret_cast<const Entry*>(
        reinterpret_cast<const char*>(this) + jobject::ExportedDeclarations::StackTraceTable::SIZE +
        jobject::ExportedDeclarations::StackTraceTable_Entry::SIZE * static_cast<int64_t>(i));
  }
  // The entry whose range [codeRVA, codeRVA + codeLength) holds rva (unsigned
  // comparisons), or null.
  const Entry* findEntry(uint32_t rva) const noexcept;
};

struct MethodInfo {
  struct Site {
    uint32_t codeOffs;
    uint32_t lineNo;
    uint32_t inlineContextOffset;
  };
  uint32_t declaringClass;
  uint32_t methodName;
  uint32_t sourceFile;
  uint32_t sitesNum;

  const Site* siteAt(int32_t i) const noexcept {
    return reinterpret_cast<const Site*>(
        reinterpret_cast<const char*>(this) + jobject::ExportedDeclarations::MethodInfo::SIZE +
        jobject::ExportedDeclarations::ExceptionSite::SIZE * static_cast<int64_t>(i));
  }
};

struct CodeOffsetTable {
  // The last site whose codeOffs (signed) is not above offset; null for a
  // record without sites and for an offset below the first site's.
  static const MethodInfo::Site* find(const MethodInfo* info, int32_t offset) noexcept;
};

// What the line tables say about one code address: the method's record and
// the site covering it (null when the offset lies before the first site or
// the record has none).
struct LineLookup {
  const MethodInfo* info;
  const MethodInfo::Site* site;
};

// The record of the method whose code holds address in the component's table;
// {null, null} when the component has no table, an empty one or no entry
// covering the address.
LineLookup lookUpLine(const bincomps::ComponentDescriptor* cd, uint64_t address) noexcept;

// One class's line index: entries in StackTraceTable layout whose RVAs count
// from the image's base.
struct LineIndex {
  const char* className;
  const StackTraceTable* table;
};

// Merges the line indices of one compilation's classes into `out`, which has
// room for the count word and every entry, sorted by codeRVA. Every code
// range and every MethodInfo with its sites must lie within the image
// [base, base + imageSize) and no two code ranges may overlap. Answers null
// on success, else the name of a class whose entry breaks the rule (for an
// overlap, the class of the later entry in code order); `out` is then
// incomplete.
const char* mergeLineIndices(std::span<const LineIndex> indices, uint64_t base, uint32_t imageSize,
                             StackTraceTable* out) noexcept;

}  // namespace qkrn::excepts::stacktrace
