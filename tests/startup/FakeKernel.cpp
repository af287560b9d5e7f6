// A stand-in kernel for tests of the start-up module: its VR_Loader prints
// what the start-up code handed it, fills the component's entry-table copy
// with a slot 134 of its own (so that unloading shows the unregistration) and
// answers FAKE_LOADER_RESULT (1 when unset). Built as a library named
// libqkrn.so, and once more without VR_Loader.
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/common/ComponentDescriptor.h"

using qkrn::bincomps::ComponentDescriptor;
using qkrn::bincomps::ComponentEntryTable;

namespace {

const char* baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

const char* nameOf(const ComponentDescriptor* d) {
  auto* module = reinterpret_cast<const link_map*>(d->handle);
  return module->l_name[0] == 0 ? "<main program>" : baseName(module->l_name);
}

extern "C" void fakeUnregister(ComponentDescriptor* d) {
  std::printf("VR_UnregisterComponent %s\n", nameOf(d));
  std::fflush(stdout);
}

}  // namespace

#ifndef FAKE_KERNEL_WITHOUT_LOADER
extern "C" __attribute__((visibility("default"))) unsigned char VR_Loader(void* handle,
                                                                          ComponentDescriptor* d) {
  auto* module = static_cast<const link_map*>(handle);
  void* main = dlopen(nullptr, RTLD_LAZY);
  const uint64_t optional =
      d->typesTable | d->globalJavaStringsPool.strings | d->globalJavaStringsPool.stringsInfo |
      d->globalJavaStringsPool.javaStringChars | d->byteStringChars | d->globalByteStringsInfo |
      d->nullChecksTable | d->embeddedFileSys | d->stackTraceInfo | d->refArrayDispTable |
      d->primArrayDispTable | d->keyStringDispTable | d->workingSetMap;
  auto* copy = reinterpret_cast<ComponentEntryTable*>(d->rtMethodTable);
  std::printf(
      "VR_Loader %s magic=%.4s version=%u isEXE=%u main=%d bias=%s optional=%llu copy=%u/%u/%u "
      "splash=%u/%llu/%llu\n",
      nameOf(d), reinterpret_cast<const char*>(&d->magic), d->version, d->isEXE,
      handle == main ? 1 : 0, d->baseAddress == module->l_addr ? "l_addr" : "other",
      static_cast<unsigned long long>(optional), copy->header.entryCount, copy->header.minimumCount,
      copy->header.copiedCount, d->showSplash, static_cast<unsigned long long>(d->splashImageData),
      static_cast<unsigned long long>(d->multiAppSplash));
  std::fflush(stdout);
  copy->entries[qkrn::bincomps::RuntimeEntrySlot::VR_UnregisterComponent] =
      reinterpret_cast<uint64_t>(&fakeUnregister);
  const char* result = std::getenv("FAKE_LOADER_RESULT");
  return result == nullptr ? 1 : static_cast<unsigned char>(std::atoi(result));
}
#endif
