// A program that is no component and links no kernel: it loads libqkrn.so,
// then libqjit.so, and checks what they registered by reading their
// descriptors (at the offsets nm gives, plus each module's load bias): the
// kernel first, the compiler second, the compiler's exporter slot holding the
// kernel's handle after the binder's reload check, and the compiler gone
// from the registry again once it unloads (the kernel itself stays mapped:
// its unique symbols make it a library that is never unloaded).
//
//     selfregistration_host <libqkrn.so> <descriptor offset> <libqjit.so> <descriptor offset>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/bincomps/ImportSection.h"
#include "runtime/common/ComponentDescriptor.h"

using qkrn::bincomps::ComponentDescriptor;
using qkrn::bincomps::ImportClassRecord;
using qkrn::bincomps::ImportExporterRecord;
using qkrn::bincomps::ImportSection;
using qkrn::bincomps::MutableByteSpan;

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s %s\n", what.c_str(), ok ? "ok" : "WRONG");
  if (!ok) ++failures;
}

ComponentDescriptor* descriptorOf(void* handle, const char* offset) {
  const uint64_t bias = static_cast<const link_map*>(handle)->l_addr;
  return reinterpret_cast<ComponentDescriptor*>(bias + std::strtoull(offset, nullptr, 0));
}

const ComponentDescriptor* at(uint64_t address) {
  return reinterpret_cast<const ComponentDescriptor*>(address);
}

const char* baseName(const ComponentDescriptor* d) {
  const char* name = reinterpret_cast<const link_map*>(d->handle)->l_name;
  const char* slash = std::strrchr(name, '/');
  return slash == nullptr ? name : slash + 1;
}

// The registry from its head, in order.
void printRegistry(const char* when, uint64_t head) {
  int n = 0;
  for (uint64_t d = at(head)->next; d != head && n < 16; d = at(d)->next, ++n) {
    std::printf("registry %s: %s\n", when, baseName(at(d)));
  }
}

bool stillLoaded(const char* path) {
  void* handle = ::dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);
  return handle != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <libqkrn.so> <offset> <libqjit.so> <offset>\n", argv[0]);
    return 2;
  }
  const char* kernelPath = argv[1];
  const char* jitPath = argv[3];
  check(!stillLoaded(kernelPath) && !stillLoaded(jitPath), "nothing loaded at first");

  void* kernel = ::dlopen(kernelPath, RTLD_LAZY);
  if (kernel == nullptr) {
    std::printf("dlopen %s: %s\n", kernelPath, ::dlerror());
    return 1;
  }
  ComponentDescriptor* kd = descriptorOf(kernel, argv[2]);
  check(kd->magic == ComponentDescriptor::kMagic && kd->registered == 1 &&
            kd->handle == reinterpret_cast<uint64_t>(kernel) && kd->isEXE == 0,
        "kernel registered");
  const uint64_t head = kd->prev;
  check(at(head)->next == reinterpret_cast<uint64_t>(kd) &&
            at(head)->prev == reinterpret_cast<uint64_t>(kd),
        "kernel alone in the registry");
  printRegistry("kernel", head);

  void* jit = ::dlopen(jitPath, RTLD_LAZY);
  if (jit == nullptr) {
    std::printf("dlopen %s: %s\n", jitPath, ::dlerror());
    return 1;
  }
  ComponentDescriptor* jd = descriptorOf(jit, argv[4]);
  check(jd->magic == ComponentDescriptor::kMagic && jd->registered == 1 &&
            jd->handle == reinterpret_cast<uint64_t>(jit) && jd->isEXE == 0,
        "compiler registered");
  check(kd->next == reinterpret_cast<uint64_t>(jd) && jd->prev == reinterpret_cast<uint64_t>(kd) &&
            jd->next == head && at(head)->prev == reinterpret_cast<uint64_t>(jd),
        "compiler second");
  printRegistry("both", head);

  // The compiler's import table: one exporter record, for the kernel, whose
  // slot holds the kernel's handle.
  Dl_info where{};
  check(jd->jidataSectionStart != 0 && jd->jidataSectionEnd > jd->jidataSectionStart &&
            ::dladdr(reinterpret_cast<void*>(jd->jidataSectionStart), &where) != 0 &&
            std::strcmp(where.dli_fname, static_cast<const link_map*>(jit)->l_name) == 0,
        "import table inside the compiler");
  MutableByteSpan imports{reinterpret_cast<uint8_t*>(jd->jidataSectionStart),
                          jd->jidataSectionEnd - jd->jidataSectionStart};
  int exporters = 0;
  void* slot = nullptr;
  const bool walked = ImportSection::walk(
                          imports,
                          [&](const ImportExporterRecord& e) {
                            ++exporters;
                            slot = e.handle();
                            std::printf("exporter %s\n", e.name);
                            return true;
                          },
                          [&](const ImportClassRecord&) { return true; })
                          .ok();
  check(walked && exporters == 1, "one exporter record");
  check(slot == kernel, "exporter slot holds the kernel's handle");

  // Unloading the compiler unregisters it; the kernel is alone again.
  ::dlclose(jit);
  check(!stillLoaded(jitPath), "compiler unloaded");
  check(kd->registered == 1 && kd->next == head && at(head)->prev == reinterpret_cast<uint64_t>(kd),
        "kernel alone after the compiler unloaded");
  printRegistry("after", head);
  ::dlclose(kernel);
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
