/*
 * Finds a loaded module's last loadable segment and its named sections in memory. The segment
 * search hands a small record through dl_iterate_phdr to a callback that fills it in for the one
 * matching module, while section lookups go to os::ElfImage. Callers reach both through current(),
 * which a test can redirect by swapping one atomic pointer.
 */
#include "runtime/bincomps/ComponentImage.h"

#include <link.h>

#include <atomic>

#include "runtime/os/ElfImage.h"

namespace qkrn::bincomps {

namespace {

constinit std::atomic<const ComponentImage*> installed{nullptr};

struct SegmentSearch {
  const link_map* module;
  bool found;
  ImageArea area;
};

// Recognises the module by its dynamic section, which the loader's record of
// the module (l_ld) and its program headers both locate.
int visitModule(dl_phdr_info* info, size_t, void* data) noexcept {
  auto* search = static_cast<SegmentSearch*>(data);
  const ElfW(Phdr)* lastLoad = nullptr;
  bool isModule = false;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD) lastLoad = &ph;
    if (ph.p_type == PT_DYNAMIC &&
        info->dlpi_addr + ph.p_vaddr == reinterpret_cast<uintptr_t>(search->module->l_ld)) {
      isModule = true;
    }
  }
  // Zero lets dl_iterate_phdr go on to the next module; the 1 below ends the walk.
  if (!isModule) return 0;
  if (lastLoad != nullptr) {
    search->found = true;
    // With load bias 0x10000 and p_vaddr 0x3000 the address is 0x13000. p_memsz also counts the
    // zero-filled tail that p_filesz leaves out.
    search->area = {info->dlpi_addr + lastLoad->p_vaddr, lastLoad->p_memsz};
  }
  return 1;
}

}  // namespace

constinit const LoadedImage LoadedImage::instance;

const ComponentImage& ComponentImage::current() noexcept {
  const ComponentImage* image = installed.load(std::memory_order_acquire);
  return image != nullptr ? *image : LoadedImage::instance;
}

// Only the pointer is kept, so the image must outlive its installation.
void ComponentImage::installForTesting(const ComponentImage* image) noexcept {
  installed.store(image, std::memory_order_release);
}

bool LoadedImage::lastLoadSegment(const void* handle, ImageArea* out) const noexcept {
  const auto* module = static_cast<const link_map*>(handle);
  if (module == nullptr || module->l_ld == nullptr) return false;
  SegmentSearch search{module, false, {0, 0}};
  ::dl_iterate_phdr(visitModule, &search);
  if (!search.found) return false;
  *out = search.area;
  return true;
}

bool LoadedImage::findSection(const void* handle, const char* name, ImageArea* out) const noexcept {
  os::ElfSection section;
  // On failure *out is left as it was.
  if (os::ElfImage::findSection(&section, handle, name) == nullptr) return false;
  *out = {section.address, section.size};
  return true;
}

}  // namespace qkrn::bincomps
