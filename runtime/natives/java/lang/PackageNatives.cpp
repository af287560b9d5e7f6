/*
 * Answers package queries from the registry's hash table. One query walks the whole table under
 * the registry lock and copies each name into a new String array; the other finds a single
 * descriptor by name and turns its recorded archive into a canonical path. Both return 0 when an
 * allocation fails, and the text buffers of the second are freed by hand before it returns.
 */
#include "runtime/natives/java/lang/PackageNatives.h"

#include "runtime/classload/packages/PackageRegistry.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/filesys/vfs/VirtualTree.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/io/PathText.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::natives::lang {

using classload::packages::PackageHashTable;
using classload::packages::PackageRegistry;
using classload::packages::PackageTableCursor;
using typedesc::JavaPackageDesc;

namespace {

namespace decl = jobject::ExportedDeclarations;

uint64_t* elementsOf(uint64_t array) noexcept {
  char* body = jobject::Ref(array).bodyAs<char>();
  return reinterpret_cast<uint64_t*>(body + decl::JavaArray::ARRAY_BODY_OFFS_VAL);
}

// Releases the registry lock on every path out of the walk.
struct LockedRegistry {
  LockedRegistry() noexcept { PackageRegistry::lockGcAware(); }
  ~LockedRegistry() { PackageRegistry::unlockGcAware(); }
  // A copy would release the lock a second time when destroyed.
  LockedRegistry(const LockedRegistry&) = delete;
  LockedRegistry& operator=(const LockedRegistry&) = delete;
};

}  // namespace

uint64_t PackageNatives::getSystemPackages0(thread::ExecEnv* env) noexcept {
  // Taken before the count is read and held until return, so that the count which sizes the array
  // matches the entries the cursor then visits.
  LockedRegistry locked;
  const PackageHashTable* table = PackageRegistry::table();
  const int32_t count = PackageHashTable::getCount(table);
  const uint64_t array = memory::jalloc::Allocator::newArrayOf(
      env, typedesc::CoreTypeDescs::get(typedesc::CoreClass::String)->asTypeDesc(), count);
  if (array == 0) return 0;
  if (count == 0) return array;
  PackageTableCursor cursor;
  PackageTableCursor::init(&cursor, table);
  // Bounded by the count as well as by the cursor, so a store cannot run past the end of the
  // array.
  for (int32_t i = 0; i < count && PackageTableCursor::hasNext(&cursor); ++i) {
    const JavaPackageDesc* desc = PackageTableCursor::next(&cursor);
    const uint64_t name = jobject::JavaString::newStringUTF(env, desc->nameText());
    // A failed name allocation gives up the whole result; a partly filled array is never returned.
    if (name == 0) return 0;
    // The array is re-read: nothing moves it, but the store follows the
    // allocation that may have collected.
    elementsOf(array)[i] = name;
  }
  return array;
}

uint64_t PackageNatives::getSystemPackage0(thread::ExecEnv* env, uint64_t name) noexcept {
  if (name == 0) {
    excepts::StandardExceptions::throwCode(env, excepts::ExceptionCode::NullPointerException);
    return 0;
  }
  // The whole name in modified UTF-8: a name cut at its first non-ASCII
  // character would find another package.
  util::BStringBuffer internal;
  internal.appendJavaStringUtf(name);
  // Looked up under the lock, as registration inserts concurrently.
  const JavaPackageDesc* desc = PackageRegistry::find(internal.chars());
  // Freed before the null test, so that a package that is not found releases the buffer too.
  internal.free();
  if (desc == nullptr) return 0;
  util::BStringBuffer location;
  if (desc->jarText() == nullptr) {
    location.append("rt.jar");
  } else if (desc->isJarRelToJRE()) {
    const char* home = vmopts::VMOptions::runtimeDirectory();
    // With home "/opt/jre" and the recorded text "lib/a.jar" this gives "/opt/jre/lib/a.jar";
    // without a home it gives "/lib/a.jar".
    location.appendFormat("%s/%s", home != nullptr ? home : "", desc->jarText());
  } else {
    location.append(desc->jarText());
  }
  util::BStringBuffer canonical;
  uint64_t result = 0;
  // When canonicalising fails the result stays 0, and control still reaches the two frees below.
  if (filesys::vfs::VirtualPaths::canonicalize(env, location.chars(), canonical)) {
    result = io::PathText::newString(env, canonical.chars());
  }
  canonical.free();
  location.free();
  return result;
}

}  // namespace qkrn::natives::lang
