/*
 * Maps a code address to its method and to the call site within it by two binary searches, first
 * over method entries by RVA, then over the sites of the method by code offset. Both need
 * ascending tables. mergeLineIndices produces such a method table from the indices of several
 * classes, checking that everything lies inside the image and that no two methods overlap. It
 * returns null on success and otherwise the name of a class to blame.
 */
#include "runtime/excepts/stacktrace/LineTables.h"

#include <algorithm>

#include "runtime/common/ComponentDescriptor.h"

namespace qkrn::excepts::stacktrace {

namespace {
using StackTraceTable_Entry = StackTraceTable::Entry;
using ExceptionSite = MethodInfo::Site;
}  // namespace

QVM_DECL_ASSERT_LAYOUT(StackTraceTable)
QVM_DECL_ASSERT_LAYOUT(StackTraceTable_Entry)
QVM_DECL_ASSERT_LAYOUT(MethodInfo)
QVM_DECL_ASSERT_LAYOUT(ExceptionSite)

const StackTraceTable::Entry* StackTraceTable::findEntry(uint32_t rva) const noexcept {
  int32_t lo = 0;
  // An empty table gives hi = -1, so the loop is skipped and the result is null.
  int32_t hi = static_cast<int32_t>(methodsNum) - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const Entry* e = entryAt(mid);
    if (rva < e->codeRVA) {
      hi = mid - 1;
    } else if (rva - e->codeRVA < e->codeLength) {
      return e;
    } else {
      // An address in a gap between two methods also comes here or to the left branch, and the
      // search runs out without a match.
      lo = mid + 1;
    }
  }
  return nullptr;
}

// Finds the last site that starts at or before the offset. With sites at 0, 10 and 20, offset 12
// gives the second site and offset 500 the third, since the end of the method is not known here.
const MethodInfo::Site* CodeOffsetTable::find(const MethodInfo* info, int32_t offset) noexcept {
  const int32_t n = static_cast<int32_t>(info->sitesNum);
  if (n <= 0 || offset < static_cast<int32_t>(info->siteAt(0)->codeOffs)) return nullptr;
  int32_t lo = 0;
  int32_t hi = n - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (offset < static_cast<int32_t>(info->siteAt(mid)->codeOffs)) {
      hi = mid - 1;
    } else if (mid == n - 1 || offset < static_cast<int32_t>(info->siteAt(mid + 1)->codeOffs)) {
      return info->siteAt(mid);
    } else {
      lo = mid + 1;
    }
  }
  return nullptr;
}

LineLookup lookUpLine(const bincomps::ComponentDescriptor* cd, uint64_t address) noexcept {
  if (cd == nullptr || cd->stackTraceInfo == 0) return {nullptr, nullptr};
  const auto* table = reinterpret_cast<const StackTraceTable*>(cd->stackTraceInfo);
  if (table->isEmpty()) return {nullptr, nullptr};
  // Address 0 is looked up as RVA 0; subtracting the base from it would wrap around.
  const uint32_t rva = address == 0 ? 0 : static_cast<uint32_t>(address - cd->baseAddress);
  const StackTraceTable::Entry* entry = table->findEntry(rva);
  if (entry == nullptr) return {nullptr, nullptr};
  const auto* info = reinterpret_cast<const MethodInfo*>(cd->baseAddress + entry->methodInfoRVA);
  // The method can be known while its site is null, so callers must test the two pointers
  // separately.
  return {info, CodeOffsetTable::find(info, static_cast<int32_t>(rva - entry->codeRVA))};
}

namespace {

bool fits(uint64_t start, uint64_t length, uint32_t imageSize) noexcept {
  // Comparing with the space left avoids the sum start + length, which could overflow. In an image
  // of 100 bytes, start 90 allows a length of at most 10.
  return start <= imageSize && length <= imageSize - start;
}

}  // namespace

const char* mergeLineIndices(std::span<const LineIndex> indices, uint64_t base, uint32_t imageSize,
                             StackTraceTable* out) noexcept {
  // The output must have room for the entries of all indices together; no capacity is checked.
  auto* entries = const_cast<StackTraceTable::Entry*>(out->entryAt(0));
  uint32_t n = 0;
  for (const LineIndex& index : indices) {
    for (uint32_t i = 0; i < index.table->methodsNum; ++i) {
      const StackTraceTable::Entry& e = *index.table->entryAt(static_cast<int32_t>(i));
      // The range of the MethodInfo has to be verified before sitesNum is read through it below.
      if (!fits(e.codeRVA, e.codeLength, imageSize) ||
          !fits(e.methodInfoRVA, jobject::ExportedDeclarations::MethodInfo::SIZE, imageSize)) {
        return index.className;
      }
      const auto* info = reinterpret_cast<const MethodInfo*>(base + e.methodInfoRVA);
      const uint64_t siteBytes =
          uint64_t{info->sitesNum} * jobject::ExportedDeclarations::ExceptionSite::SIZE;
      // The sites follow the MethodInfo directly, so their range begins at its end. The 64-bit
      // arithmetic keeps a large sitesNum from wrapping to a small size.
      if (!fits(uint64_t{e.methodInfoRVA} + jobject::ExportedDeclarations::MethodInfo::SIZE,
                siteBytes, imageSize)) {
        return index.className;
      }
      entries[n++] = e;
    }
  }
  // Set only when every entry has passed. After an earlier return, out may hold copied entries but
  // its methodsNum is unchanged.
  out->methodsNum = n;
  // The binary search in findEntry depends on this order, and so does the comparison of neighbours
  // below.
  std::sort(entries, entries + n,
            [](const StackTraceTable::Entry& a, const StackTraceTable::Entry& b) {
              return a.codeRVA < b.codeRVA;
            });
  for (uint32_t i = 1; i < n; ++i) {
    const StackTraceTable::Entry& previous = entries[i - 1];
    // Sorting makes the difference non-negative. After a method at 100 of length 32, a start of
    // 132 is accepted and 120 is an overlap.
    if (entries[i].codeRVA - previous.codeRVA >= previous.codeLength) continue;
    // The class whose index holds the later entry.
    for (const LineIndex& index : indices) {
      for (uint32_t k = 0; k < index.table->methodsNum; ++k) {
        const StackTraceTable::Entry& e = *index.table->entryAt(static_cast<int32_t>(k));
        // The sorted entries no longer carry their index, so the owner is found by comparing all
        // three fields; for identical entries the first index that holds one is named.
        if (e.codeRVA == entries[i].codeRVA && e.methodInfoRVA == entries[i].methodInfoRVA &&
            e.codeLength == entries[i].codeLength) {
          return index.className;
        }
      }
    }
    return indices.empty() ? "" : indices.front().className;
  }
  return nullptr;
}

}  // namespace qkrn::excepts::stacktrace
