/*
 * Compares a fixed table of class fields with the compiled classes and stops start-up when they
 * disagree. The table-wide check walks the rows, optionally for one class, and hands each to the
 * general check, which finds the class through a lookup function and appends a line per mismatch
 * to a shared report. A class the lookup does not find is passed over, so a row is tested only if
 * its class is already there when the check runs.
 */
#include "runtime/bootstrap/CoreLayoutCheck.h"

#include <cstring>

#include "runtime/classload/ClassLoading.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/ExceptionClasses.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/os/ThreadLocalStorage.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::bootstrap {

namespace {

using typedesc::ClassOrInterfTypeDesc;
using typedesc::Members;
using Reference = jobject::ExportedDeclarations::ReferenceObj;

// Offsets from a reference (the object's address + 1) as the collector's
// declarations give them, turned into offsets from the lock word.
constexpr int32_t fromReference(int32_t offset) {
  // The reference lies one byte past the lock word, so a field 7 bytes past the reference is 8
  // bytes past the lock word.
  return offset + 1;
}

// Fixed offsets come from the declared constants, so changing a constant also changes what is
// checked here. Class names are dotted, while type signatures use slashes.
constexpr CoreLayoutCheck::KernelField kFields[] = {
    {"java.lang.String", "offset", "I", static_cast<int32_t>(jobject::JavaString::OFFSET)},
    {"java.lang.String", "value", "[C", static_cast<int32_t>(jobject::JavaString::VALUE)},
    {"java.lang.String", "count", "I", static_cast<int32_t>(jobject::JavaString::COUNT)},
    {"java.lang.String", "hash", "I", static_cast<int32_t>(jobject::JavaString::HASH)},
    {"java.lang.Throwable", "detailMessage", "Ljava/lang/String;",
     static_cast<int32_t>(excepts::ExceptionClasses::MESSAGE_OFFSET)},
    {"java.lang.Throwable", "cause", "Ljava/lang/Throwable;",
     static_cast<int32_t>(excepts::ExceptionClasses::CAUSE_OFFSET)},
    {"java.lang.Thread", "eetop", "J", CoreLayoutCheck::kAnyOffset},
    {"java.io.FileDescriptor", "virtualFile", "J", CoreLayoutCheck::kAnyOffset},
    {"java.lang.Class", "classFileData", "J",
     static_cast<int32_t>(typedesc::classobj::ClassBody::CLASS_FILE_DATA)},
    {"java.lang.Class", "signers", "[Ljava/lang/Object;",
     static_cast<int32_t>(typedesc::classobj::ClassBody::SIGNERS)},
    {"java.lang.ref.Reference", "referent", "Ljava/lang/Object;",
     fromReference(Reference::REFERENT_OFFSET_VAL)},
    {"java.lang.ref.Reference", "next", "Ljava/lang/ref/Reference;",
     fromReference(Reference::NEXT_OFFSET_VAL)},
    {"java.lang.ref.Reference", "discovered", "Ljava/lang/ref/Reference;",
     fromReference(Reference::DISCOVERED_OFFSET_VAL)},
    {"java.lang.ref.SoftReference", "timestamp", "J",
     fromReference(Reference::TIMESTAMP_OFFSET_VAL)},
};

// Passes 0 as the loader, for the boot loader. Null makes the caller skip the row, not fail it.
ClassOrInterfTypeDesc* bootClass(const char* name) noexcept {
  const uint64_t cls =
      classload::ClassLoading::findLoadedClass(os::ThreadLocalStorage::get(), 0, name);
  if (cls == 0) return nullptr;
  auto* td = typedesc::classobj::ClassObject::typeDescOf(
      typedesc::classobj::ClassObject::fromReference(cls));
  if (td == nullptr || !td->isClassOrInterface()) return nullptr;
  // The cast relies on the isClassOrInterface test above.
  return reinterpret_cast<ClassOrInterfTypeDesc*>(td);
}

}  // namespace

bool CoreLayoutCheck::check(const KernelField* fields, uint32_t count, ClassLookup lookup,
                            util::BStringBuffer* report) noexcept {
  bool ok = true;
  for (uint32_t i = 0; i < count; ++i) {
    const KernelField& f = fields[i];
    ClassOrInterfTypeDesc* td = lookup(f.className);
    if (td == nullptr) continue;
    // The signature is part of the search, so a field whose type has changed is reported as not
    // declared.
    const int32_t index = Members::findField(td, f.name, f.signature);
    if (index < 0) {
      report->appendFormat("%s.%s (%s): the kernel reads it at %d, the class does not declare it\n",
                           f.className, f.name, f.signature, static_cast<int>(f.offset));
      ok = false;
      continue;
    }
    // Tested before the offset is read, because a field without one has nothing to compare.
    if (!Members::isReflected(td, static_cast<uint32_t>(index))) {
      report->appendFormat("%s.%s (%s): the kernel reads it at %d, the class gives no offset\n",
                           f.className, f.name, f.signature, static_cast<int>(f.offset));
      ok = false;
      continue;
    }
    const int32_t actual = Members::fieldOffset(td, static_cast<uint32_t>(index));
    // With 12 expected and 16 found, a line is added; a row with kAnyOffset (-1) passes at
    // whatever offset the class has.
    if (f.offset != kAnyOffset && actual != f.offset) {
      report->appendFormat("%s.%s (%s): the kernel reads it at %d, the class has it at %d\n",
                           f.className, f.name, f.signature, static_cast<int>(f.offset),
                           static_cast<int>(actual));
      ok = false;
    }
  }
  return ok;
}

void CoreLayoutCheck::checkKernelFields(const char* onlyClass) noexcept {
  util::BStringBuffer report;
  bool ok = true;
  for (const KernelField& f : kFields) {
    // A name that matches no row leaves ok true, so the call returns silently.
    if (onlyClass != nullptr && std::strcmp(f.className, onlyClass) != 0) continue;
    // The call stands on the right of &=, so it runs even after a failure and the report collects
    // every mismatch.
    ok &= check(&f, 1, &bootClass, &report);
  }
  if (ok) {
    report.free();
    return;
  }
  // The report is not freed on this path, as the error still reads its text.
  QKRN_RUNTIME_ERROR("Class library layout differs from the kernel's:\n%s", report.chars());
}

const CoreLayoutCheck::KernelField* CoreLayoutCheck::kernelFields() noexcept {
  return kFields;
}

uint32_t CoreLayoutCheck::kernelFieldCount() noexcept {
  // Computed from the array, so a new row is counted without a change here.
  return sizeof kFields / sizeof kFields[0];
}

}  // namespace qkrn::bootstrap
