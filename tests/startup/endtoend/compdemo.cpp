// compdemo: an executable component that imports from libcompa.so and
// libcompb.so and, once its start-up code has registered it, prints what the
// kernel made of the components of the process: the registry in order, each
// descriptor's ranges (as offsets from its load bias, for readelf to check),
// the version record, which the kernel fills from the first component that
// registers (itself), and whether its own import slots, exporter handles,
// machine words and entry-table copy are right, and that each component's
// start-up code (DT_INIT) registered it before its constructors (.init_array)
// ran. With the argument "entry19" it calls slot 19 of its copy instead.
// When the kernel refused to register it, it says so and exits with 2.
#include <cpuid.h>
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

// Whether this component was registered when its constructors ran.
int registeredAtConstructor = -1;
__attribute__((constructor)) void recordRegistration() {
  registeredAtConstructor = VR_ComponentDescriptor.registered;
}

// The feature bits that CPUID states directly, read here with the
// compiler's own <cpuid.h>: cmov, mmx, sse, sse2, sse3, ssse3, sse4.1,
// sse4.2, cx8, cx16, movbe, bmi1, bmi2, adx and (with the operating system's
// AVX state in XCR0) avx and avx2, at their bits of the feature word.
struct CpuidBits {
  uint32_t mask = 0;
  uint32_t expected = 0;
  void put(unsigned bit, bool on) {
    mask |= 1u << bit;
    if (on) expected |= 1u << bit;
  }
};

CpuidBits cpuidBits() {
  CpuidBits b;
  unsigned a, bx, c, d;
  if (__get_cpuid(1, &a, &bx, &c, &d) == 0) return b;
  b.put(0, d & bit_CMOV);
  b.put(1, d & bit_MMX);
  b.put(2, d & bit_SSE);
  b.put(3, d & bit_SSE2);
  b.put(4, c & bit_SSE3);
  b.put(5, c & bit_SSSE3);
  b.put(6, c & bit_SSE4_1);
  b.put(7, c & bit_SSE4_2);
  b.put(21, d & bit_CMPXCHG8B);
  b.put(22, c & bit_CMPXCHG16B);
  b.put(23, c & bit_MOVBE);
  bool avxState = false;
  if (c & bit_OSXSAVE) {
    uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    avxState = (low & 6) == 6;
  }
  const bool avx = avxState && (c & bit_AVX);
  b.put(10, avx);
  unsigned a7, b7, c7, d7;
  if (__get_cpuid_count(7, 0, &a7, &b7, &c7, &d7) != 0) {
    b.put(11, avx && (b7 & bit_AVX2));
    b.put(17, b7 & bit_BMI);
    b.put(18, b7 & bit_BMI2);
    b.put(20, b7 & bit_ADX);
  }
  return b;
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
    // The start entry with the compiled convention: kind 2 (an executable)
    // in rcx, argc in rdx, argv in r8. It never returns.
    void* entry = reinterpret_cast<void*>(VR_RTMethodTable.entries[19]);
    __asm__ volatile(
        "andq $-16, %%rsp\n\t"
        "movl $2, %%ecx\n\t"
        "movl $1, %%edx\n\t"
        "movq %1, %%r8\n\t"
        "callq *%0"
        :
        : "r"(entry), "r"(argv)
        : "rcx", "rdx", "r8", "memory");
    return 0;
  }
  const ComponentDescriptor* self = &VR_ComponentDescriptor;
  if (self->registered != 1 || self->prev == 0 || self->next == 0) {
    std::fprintf(stderr, "compdemo: the kernel did not register this program\n");
    return 2;
  }
  check(self->isEXE == 1, "self registered");

  // The registry: back to its head, then forward in registration order.
  const ComponentDescriptor* head = self;
  for (int i = 0; i < 64 && head->prev != 0 && head->magic == kMagic; ++i) head = at(head->prev);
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

  // Machine words, the same in every descriptor; the feature word agrees
  // with CPUID.
  bool sameWords = true;
  for (const ComponentDescriptor* d = kernel; d != head && d->magic == kMagic; d = at(d->next)) {
    sameWords =
        sameWords && d->cpuFeatures == self->cpuFeatures && d->multiCPUenv == self->multiCPUenv;
  }
  check(sameWords, "machine words alike");
  const CpuidBits cpuid = cpuidBits();
  std::printf("cpuFeatures %#x, CPUID %#x under mask %#x\n", self->cpuFeatures, cpuid.expected,
              cpuid.mask);
  check(cpuid.mask != 0 && (self->cpuFeatures & cpuid.mask) == cpuid.expected, "cpuFeatures");

  // Start-up code before constructors, in the executable and each library.
  check(registeredAtConstructor == 1, "registered before constructors of compdemo");
  for (const char* library : {"libcompa.so", "libcompb.so"}) {
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    const std::string name = std::string(library).substr(3, 5) + "_registered_at_constructor";
    const auto* registered =
        handle != nullptr ? static_cast<const int*>(dlsym(handle, name.c_str())) : nullptr;
    check(registered != nullptr && *registered == 1,
          std::string("registered before constructors of ") + library);
    if (handle != nullptr) dlclose(handle);
  }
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
