// The settings that components' configuration records give: plain storage
// that the option registry and installation discovery read.
#include <atomic>

#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/VMOptions.h"

namespace qkrn::vmopts {

namespace {

// Members declared as plain char* are owned: their setters hand them to releaseOwned, which gives
// the old string back to the checked allocator. Members declared as const char* are borrowed
// pointers that this code neither copies nor releases, so the text behind them must outlive every
// reader. A new owned member also needs its own release in resetConfiguredSettingsForTesting.
struct Settings {
  char* runtimeDirectory = nullptr;
  const char* profileName = nullptr;
  const char* profileCode = nullptr;
  bool singleComponent = false;
  RuntimeKind runtimeKind = RuntimeKind::kNone;
  const char* eclipseWindowingSystem = nullptr;
  bool ignoreVexVmProp = false;
  bool noStackTrace = false;
  bool noUsageList = false;
  char* mainClass = nullptr;
  char* serviceMainClass = nullptr;
  const char* serviceName = nullptr;
};
// Constant initialization means the record is ready before any dynamic initializer runs, so a
// setter called that early is not overwritten afterwards.
constinit Settings settings;
// The buffer is given the address of checkedInstance, not the result of a call, which lets the
// initializer be a constant.
constinit util::BStringBuffer classPath{&memory::rtalloc::RuntimeAllocator::checkedInstance,
                                        util::BStringBuffer::ForStaticStorage{}};
constinit util::BStringBuffer bootClassPath{&memory::rtalloc::RuntimeAllocator::checkedInstance,
                                            util::BStringBuffer::ForStaticStorage{}};

// Takes over the replacement without copying it, so it must come from the same allocator table. It
// must not be the pointer already in the slot, because that string is released first. A null
// replacement clears the slot.
void releaseOwned(char** slot, char* replacement) noexcept {
  if (*slot != nullptr) memory::rtalloc::RuntimeAllocator::checkedMallocTable()->release(*slot);
  *slot = replacement;
}

}  // namespace

const char* VMOptions::runtimeDirectory() noexcept {
  return settings.runtimeDirectory;
}
void VMOptions::setRuntimeDirectory(char* directory) noexcept {
  releaseOwned(&settings.runtimeDirectory, directory);
}
const char* VMOptions::profileName() noexcept {
  return settings.profileName;
}
void VMOptions::setProfileName(const char* name) noexcept {
  // The first non-null name wins and later calls change nothing. A null argument leaves the slot
  // open for the next caller.
  if (settings.profileName == nullptr) settings.profileName = name;
}
const char* VMOptions::profileCode() noexcept {
  return settings.profileCode;
}
void VMOptions::setProfileCode(const char* code) noexcept {
  // Follows the same first-value rule as the profile name, but each is decided separately.
  if (settings.profileCode == nullptr) settings.profileCode = code;
}
bool VMOptions::singleComponent() noexcept {
  return settings.singleComponent;
}
void VMOptions::setSingleComponent(bool single) noexcept {
  settings.singleComponent = single;
}
RuntimeKind VMOptions::runtimeKind() noexcept {
  return settings.runtimeKind;
}
void VMOptions::setRuntimeKind(RuntimeKind kind) noexcept {
  settings.runtimeKind = kind;
}
const char* VMOptions::eclipseWindowingSystem() noexcept {
  return settings.eclipseWindowingSystem;
}
void VMOptions::setEclipseWindowingSystem(const char* name) noexcept {
  settings.eclipseWindowingSystem = name;
}

// Callers get the static buffer itself, so what they append is seen by everyone else. They must
// not release the object.
util::BStringBuffer* VMOptions::classPathBuffer() noexcept {
  return &classPath;
}
util::BStringBuffer* VMOptions::bootClassPathBuffer() noexcept {
  return &bootClassPath;
}
bool VMOptions::ignoreVexVmProp() noexcept {
  return settings.ignoreVexVmProp;
}
void VMOptions::setIgnoreVexVmProp(bool ignore) noexcept {
  settings.ignoreVexVmProp = ignore;
}
bool VMOptions::noStackTrace() noexcept {
  return settings.noStackTrace;
}
void VMOptions::setNoStackTrace(bool value) noexcept {
  settings.noStackTrace = value;
}
bool VMOptions::noUsageList() noexcept {
  return settings.noUsageList;
}
void VMOptions::setNoUsageList(bool value) noexcept {
  settings.noUsageList = value;
}
const char* VMOptions::mainClass() noexcept {
  return settings.mainClass;
}
// Ownership of the string passes to the settings, and a pointer obtained earlier from mainClass()
// dangles after this call.
void VMOptions::setMainClass(char* owned) noexcept {
  releaseOwned(&settings.mainClass, owned);
}
const char* VMOptions::serviceMainClass() noexcept {
  return settings.serviceMainClass;
}
void VMOptions::setServiceMainClass(char* owned) noexcept {
  releaseOwned(&settings.serviceMainClass, owned);
}
const char* VMOptions::serviceName() noexcept {
  return settings.serviceName;
}
void VMOptions::setServiceName(const char* name) noexcept {
  settings.serviceName = name;
}

void VMOptions::resetConfiguredSettingsForTesting() noexcept {
  // The owned strings go through releaseOwned; the borrowed ones below are just forgotten.
  releaseOwned(&settings.runtimeDirectory, nullptr);
  releaseOwned(&settings.mainClass, nullptr);
  releaseOwned(&settings.serviceMainClass, nullptr);
  settings.profileName = settings.profileCode = nullptr;
  settings.singleComponent = false;
  settings.runtimeKind = RuntimeKind::kNone;
  settings.eclipseWindowingSystem = nullptr;
  settings.ignoreVexVmProp = settings.noStackTrace = settings.noUsageList = false;
  settings.serviceName = nullptr;
  // This flag is not a member of Settings and so needs a reset of its own.
  setRuntimeDirectoryGiven(false);
  // After this the buffers need their init() again, which VMOptions::init() performs.
  classPath.free();
  bootClassPath.free();
}

}  // namespace qkrn::vmopts
