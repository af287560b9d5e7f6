// Operations on the records of compiled methods' code: class registration
// (decode a class's description, fill its records, enter them into the
// index) and the site lookups of exception forwarding and stack walks.
#pragma once

#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/typedesc/PackedExceptionSites.h"
#include "runtime/typedesc/TypeDesc.h"

namespace qkrn::excepts {

using jobject::CodeSegment;
using typedesc::SiteInfo;

struct CodeSegments {
  // Fills the records of `td`'s compiled methods and enters each into the
  // code-segment index. Registrations are serialised under a leaf lock;
  // lookups run alongside them without one.
  static void registerClass(typedesc::ClassOrInterfTypeDesc* td) noexcept;
  // The same from a managed thread: the lock is taken GC-safe and index
  // memory comes from the GC-aware allocator.
  static void registerClass_gc_aware(typedesc::ClassOrInterfTypeDesc* td) noexcept;
  // A zeroed record from never-freed memory.
  static CodeSegment* newSegment() noexcept;

  // The site of `segment` covering `address`, decoded into `out`; null when
  // the address lies before the first region or the table is empty. A site
  // kind outside 1..3 is fatal.
  static SiteInfo* findExceptionSite(SiteInfo* out, const CodeSegment* segment,
                                     uint64_t address) noexcept;
  // The landing pad of the site covering `address`; 0 when no site covers it.
  static uint64_t handlerAddress(const CodeSegment* segment, uint64_t address) noexcept;
  // The inline-list head of the site covering `callSite` (-1: none), through
  // the segment's one-entry cache.
  static int32_t inlineListHead(CodeSegment* segment, uint64_t callSite) noexcept;
  // The first byte of `segment`'s site table.
  static const void* siteTable(const CodeSegment* segment) noexcept;
};

}  // namespace qkrn::excepts
