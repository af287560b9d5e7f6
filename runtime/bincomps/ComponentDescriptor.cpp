#include "runtime/common/ComponentDescriptor.h"

#include <dlfcn.h>
#include <link.h>

#include "runtime/bincomps/ComponentRegistry.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"
#include "runtime/vmopts/OraclePropsDetection.h"

// The kernel's own descriptor, defined (hidden) by the component tables that
// the kit generates for the kernel library. Where the kernel's objects are
// linked without them (the static library that tests link), it is absent and
// a descriptor of the kernel's own stands in.
extern "C" __attribute__((weak, visibility("hidden")))
qkrn::bincomps::ComponentDescriptor VR_ComponentDescriptor;

namespace qkrn::bincomps {

namespace {

// Multiprocessor until the loader says otherwise: the safe assumption for
// fences and bus locks.
constexpr ComponentDescriptor makeStandIn() {
  ComponentDescriptor cd{};
  cd.magic = ComponentDescriptor::kMagic;
  cd.version = ComponentDescriptor::kVersion;
  cd.multiCPUenv = 1;
  return cd;
}
constinit ComponentDescriptor standIn = makeStandIn();

}  // namespace

ComponentDescriptor* ComponentDescriptor::ofThisComponent() noexcept {
  ComponentDescriptor* own =
      &VR_ComponentDescriptor != nullptr ? &VR_ComponentDescriptor : &standIn;
  if (__atomic_load_n(&own->handle, __ATOMIC_ACQUIRE) == 0) {
    // Not filled by start-up code (the kernel's objects linked into a
    // program): the module that holds them stands in as the component, and
    // the process counts as a multiprocessor until the loader says otherwise.
    Dl_info info;
    link_map* module = nullptr;
    if (::dladdr1(reinterpret_cast<void*>(&ofThisComponent), &info,
                  reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) != 0 &&
        module != nullptr) {
      if (own->magic == 0) {
        own->magic = kMagic;
        own->version = kVersion;
        __atomic_store_n(&own->multiCPUenv, uint64_t{1}, __ATOMIC_RELAXED);
      }
      __atomic_store_n(&own->baseAddress, static_cast<uint64_t>(module->l_addr), __ATOMIC_RELAXED);
      __atomic_store_n(&own->handle, reinterpret_cast<uint64_t>(module), __ATOMIC_RELEASE);
    }
  }
  return own;
}

const char* ComponentDescriptor::getFileName(ComponentDescriptor* cd) noexcept {
  ComponentRegistryLock guard;
  if (cd->fullName == 0) {
    util::BStringBuffer name;
    os::DynamicLibs::getFileName(reinterpret_cast<void*>(cd->handle), name);
    char* copy = memory::rtalloc::RuntimeAllocator::checkedMallocTable()->duplicate(name.chars());
    name.free();
    if (copy == nullptr) {
      errorhandling::report::FatalErrors::outOfMemory(
          QKRN_MODULE_PATH, 439, "Not enough memory to initialize component name");
    }
    cd->fullName = reinterpret_cast<uint64_t>(copy);
  }
  return reinterpret_cast<const char*>(cd->fullName);
}

uint32_t ComponentDescriptor::getJavaVersionCode(const ComponentDescriptor* cd) noexcept {
  return vmopts::OraclePropsDetection::checkVersionCode(configWord(cd, 20));
}

}  // namespace qkrn::bincomps
