// compdemo: an executable component that imports from libcompa.so and
// libcompb.so and, once its start-up code has registered it, prints what the
// kernel made of the components of the process: the registry in order, each
// descriptor's ranges (as offsets from its load bias, for readelf to check),
// the version record, which the kernel fills from the first component that
// registers (itself), and whether its own import slots, exporter handles,
// machine words and entry-table copy are right. With the argument "entry19" it calls slot 19
// of its copy instead.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/bincomps/ImportSection.h"
#include "runtime/bincomps/ThisComponent.h"
#include "startup/ComponentFormats.h"

using qkrn::bincomps::ComponentDescriptor;
using qkrn::bincomps::ComponentEntryTable;
using qkrn::bincomps::ImportClassRecord;
using qkrn::bincomps::ImportExporterRecord;
using qkrn::bincomps::ImportSection;
using qkrn::bincomps::MutableByteSpan;

namespace {

constexpr uint32_t kMagic = 0x53454443;  // "CDES"
int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s %s\n", what.c_str(), ok ? "ok" : "WRONG");
  if (!ok) ++failures;
}

std::string path(const ComponentDescriptor* d) {
  const auto* module = reinterpret_cast<const link_map*>(d->handle);
  if (module->l_name != nullptr && module->l_name[0] != 0) return module->l_name;
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  return n > 0 ? std::string(exe, static_cast<size_t>(n)) : "?";
}

std::string baseName(const std::string& p) {
  return p.substr(p.rfind('/') + 1);
}

const ComponentDescriptor* at(uint64_t address) {
  return reinterpret_cast<const ComponentDescriptor*>(address);
}

std::string range(uint64_t start, uint64_t end, uint64_t bias) {
  char text[64];
  std::snprintf(text, sizeof text, "%#llx+%#llx", static_cast<unsigned long long>(start - bias),
                static_cast<unsigned long long>(end - start));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "entry19") == 0) {
    reinterpret_cast<void (*)()>(VR_RTMethodTable.entries[19])();
    return 0;
  }
  const ComponentDescriptor* self = &VR_ComponentDescriptor;
  check(self->registered == 1 && self->isEXE == 1, "self registered");

  // The registry: back to its head, then forward in registration order.
  const ComponentDescriptor* head = self;
  for (int i = 0; i < 64 && head->magic == kMagic; ++i) head = at(head->prev);
  const ComponentDescriptor* kernel = at(head->next);
  for (const ComponentDescriptor* d = kernel; d != head && d->magic == kMagic; d = at(d->next)) {
    std::printf("registered %s isEXE=%u\n", baseName(path(d)).c_str(), d->isEXE);
  }
  // The version record: product version, Java version code and the
  // compatibility text, from the configuration of the component registered
  // first.
  const uint32_t major = ComponentDescriptor::getProductMajor(kernel);
  const uint32_t minor = ComponentDescriptor::getProductMinor(kernel);
  const uint32_t java = ComponentDescriptor::configWord(kernel, 20);
  const char* compatibility = reinterpret_cast<const char*>(kernel->compatibilityString);
  std::printf("version record of %s: product %u%02u, java %u (1.%u.0_%02u), compatibility [%s]\n",
              baseName(path(kernel)).c_str(), major, minor, java, java / 1000, java % 1000,
              compatibility != nullptr ? compatibility : "");
  for (const ComponentDescriptor* d = kernel; d != head && d->magic == kMagic; d = at(d->next)) {
    const uint64_t bias = reinterpret_cast<const link_map*>(d->handle)->l_addr;
    std::printf("ranges %s bias=%s text=%s got=%s jidata=%s config=%s\n", path(d).c_str(),
                d->imageRelocationDelta == bias && d->baseAddress == bias ? "ok" : "WRONG",
                range(d->codeSectionStart, d->codeSectionEnd, bias).c_str(),
                range(d->idataSectionStart, d->idataSectionEnd, bias).c_str(),
                range(d->jidataSectionStart, d->jidataSectionEnd, bias).c_str(),
                range(d->parametersBlock, d->parametersBlock + d->paramsBlockLen, bias).c_str());
  }

  // The import slots: each the exporter's public alias of the element, or 0.
  MutableByteSpan imports{reinterpret_cast<uint8_t*>(self->jidataSectionStart),
                          self->jidataSectionEnd - self->jidataSectionStart};
  void* exporter = nullptr;
  std::string prefix;
  const bool walked =
      ImportSection::walk(
          imports,
          [&](const ImportExporterRecord& e) {
            exporter = e.handle();
            void* loaded = dlopen(e.name, RTLD_LAZY | RTLD_NOLOAD);
            check(loaded != nullptr && loaded == exporter, std::string("handle of ") + e.name);
            if (loaded != nullptr) dlclose(loaded);
            prefix = std::string(e.name).substr(3, std::strlen(e.name) - 6);  // lib<prefix>.so
            return true;
          },
          [&](const ImportClassRecord& c) {
            std::string name = c.name;
            for (char& ch : name) {
              ch = static_cast<char>(
                  startup::unmaskNameByte(static_cast<uint8_t>(ch), startup::kNameKey));
            }
            std::string symbolName = name;
            for (char& ch : symbolName) ch = ch == '.' ? '_' : ch;
            for (uint32_t i = 0; i < c.count; ++i) {
              const std::string alias =
                  "public_" + prefix + "_" + symbolName + "_" + std::to_string(c.element(i));
              const auto expected = reinterpret_cast<uint64_t>(dlsym(exporter, alias.c_str()));
              check(c.slot(i) == expected,
                    "slot " + name + "[" + std::to_string(c.element(i)) + "]");
            }
            return true;
          })
          .ok();
  check(walked, "import table");

  // Machine words, the same in every descriptor.
  bool sameWords = true;
  for (const ComponentDescriptor* d = kernel; d != head && d->magic == kMagic; d = at(d->next)) {
    sameWords =
        sameWords && d->cpuFeatures == self->cpuFeatures && d->multiCPUenv == self->multiCPUenv;
  }
  check(sameWords && self->cpuFeatures != 0, "cpuFeatures");
  check(self->multiCPUenv == (sysconf(_SC_NPROCESSORS_CONF) > 1 ? 1u : 0u), "multiCPUenv");

  // The copy: the kernel's first 148 entries, as in the kernel's own copy.
  const auto* kernelCopy = reinterpret_cast<const ComponentEntryTable*>(kernel->rtMethodTable);
  bool copied = VR_RTMethodTable.header.entryCount == 422 &&
                VR_RTMethodTable.header.minimumCount == 422 &&
                VR_RTMethodTable.header.copiedCount == 148;
  for (int i = 0; i < 148; ++i) {
    copied = copied && VR_RTMethodTable.entries[i] != 0 &&
             VR_RTMethodTable.entries[i] == kernelCopy->entries[i];
  }
  check(copied, "entry copy");
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
