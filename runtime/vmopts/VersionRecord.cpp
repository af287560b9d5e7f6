// The version record: product version, Java version code and compatibility
// text of the first registered component (the kernel), against which every
// later component is checked.
#include <atomic>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/OraclePropsDetection.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::vmopts {

namespace {

// Keeps a single process-wide version record, filled from one component descriptor and read
// through plain getters. initVersion writes the fields and sets the initialised flag last; the
// getters do not check that flag and answer null or 0 before then. The product and JRE version
// texts are heap copies the record owns, while the descriptor and the compatibility text are
// borrowed from the component and are not released here.
struct VersionRecord {
  bincomps::ComponentDescriptor* descriptor = nullptr;
  std::uint32_t productMajor = 0;
  std::uint32_t productMinor = 0;
  char* productVersionText = nullptr;
  std::uint32_t javaVersionCode = 0;
  char* jreVersionString = nullptr;
  const char* compatibilityText = nullptr;
  std::atomic<bool> initialised{false};
};
// Constant-initialised, so the getters give their null and 0 answers even while other static
// objects are still being constructed.
constinit VersionRecord record;

// The copy outlives the buffer it is made from. It belongs to the caller and must be released
// through the same allocator table, as resetVersionForTesting does.
char* ownedCopy(const util::BStringBuffer& text) noexcept {
  char* copy = memory::rtalloc::RuntimeAllocator::checkedMallocTable()->duplicate(text.chars());
  if (copy == nullptr) QKRN_OUT_OF_MEMORY("Not enough memory for VEX version initialization");
  return copy;
}

}  // namespace

// The code holds the family in its thousands and the update in the rest: 8005 splits into 8 and 5
// and gives "1.8.0_05", 8121 gives "1.8.0_121". A code without a family is a runtime error.
void OraclePropsDetection::versionString(std::uint32_t code, util::BStringBuffer* out) noexcept {
  if (jreFamily(code) == 0) {
    QKRN_RUNTIME_ERROR("Unable to obtain JRE version string of unsupported version");
  }
  out->appendFormat("1.%u.0_%02u", code / 1000, code % 1000);
}

void VMOptions::initVersion(bincomps::ComponentDescriptor* cd) noexcept {
  using bincomps::ComponentDescriptor;
  record.descriptor = cd;
  record.productMajor = ComponentDescriptor::getProductMajor(cd);
  record.productMinor = ComponentDescriptor::getProductMinor(cd);

  util::BStringBuffer text;
  // The minor number is padded to two digits, so major 3 and minor 5 give "305".
  text.appendFormat("%u%02u", record.productMajor, record.productMinor);
  record.productVersionText = ownedCopy(text);

  // The word as read is kept apart from the checked code, because the check answers 0 on failure
  // and the error message needs the original value.
  const std::uint32_t asRead = ComponentDescriptor::configWord(cd, 20);
  record.javaVersionCode = OraclePropsDetection::checkVersionCode(asRead);
  if (record.javaVersionCode == 0) {
    QKRN_RUNTIME_ERROR("Unsupported JRE version (vcode %d)", static_cast<int>(asRead));
  }
  // Without this reset the JRE version would be appended to the product digits still in the
  // buffer.
  text.setLength(0);
  OraclePropsDetection::versionString(record.javaVersionCode, &text);
  record.jreVersionString = ownedCopy(text);
  text.free();

  record.compatibilityText = reinterpret_cast<const char*>(cd->compatibilityString);
  // The release store comes after all the fields, so a thread that sees true in versionInitialized
  // also sees the finished record.
  record.initialised.store(true, std::memory_order_release);
}

bool VMOptions::versionInitialized() noexcept {
  return record.initialised.load(std::memory_order_acquire);
}
bincomps::ComponentDescriptor* VMOptions::versionDescriptor() noexcept {
  return record.descriptor;
}
std::uint32_t VMOptions::productMajor() noexcept {
  return record.productMajor;
}
std::uint32_t VMOptions::productMinor() noexcept {
  return record.productMinor;
}
const char* VMOptions::productVersionText() noexcept {
  return record.productVersionText;
}
std::uint32_t VMOptions::javaVersionCode() noexcept {
  return record.javaVersionCode;
}
const char* VMOptions::jreVersionString() noexcept {
  return record.jreVersionString;
}
const char* VMOptions::compatibilityText() noexcept {
  return record.compatibilityText;
}

void VMOptions::resetVersionForTesting() noexcept {
  const auto* allocator = memory::rtalloc::RuntimeAllocator::checkedMallocTable();
  // Only the two owned texts are released. The pointers are nulled below, so a second reset
  // releases nothing twice.
  if (record.productVersionText != nullptr) allocator->release(record.productVersionText);
  if (record.jreVersionString != nullptr) allocator->release(record.jreVersionString);
  record.descriptor = nullptr;
  record.productMajor = record.productMinor = record.javaVersionCode = 0;
  record.productVersionText = record.jreVersionString = nullptr;
  record.compatibilityText = nullptr;
  record.initialised.store(false, std::memory_order_release);
}

}  // namespace qkrn::vmopts
