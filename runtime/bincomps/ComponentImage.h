// Where the loader finds a component's areas in memory: its last loadable
// segment (the configuration block) and its sections by their section
// symbols (".text", ".got", ".jidata", ".jedata"). Normally the loaded
// image itself; tests install images of their own making.
#pragma once

#include <cstdint>

namespace qkrn::bincomps {

struct ImageArea {
  uint64_t address;
  uint64_t size;
};

class ComponentImage {
 public:
  // The last PT_LOAD segment of the module: load bias + its address, and its
  // size in memory.
  virtual bool lastLoadSegment(const void* handle, ImageArea* out) const noexcept = 0;
  // The section symbol named name in the module's dynamic symbol table.
  virtual bool findSection(const void* handle, const char* name, ImageArea* out) const noexcept = 0;

  // The image the loader reads: the loaded modules unless a test installed
  // another (null restores them).
  static const ComponentImage& current() noexcept;
  static void installForTesting(const ComponentImage* image) noexcept;

 protected:
  constexpr ComponentImage() = default;
  ~ComponentImage() = default;
};

// The modules the dynamic loader mapped. The program headers come from the
// loader's own list of modules (dl_iterate_phdr), never from an ELF header at
// the load bias, which a non-PIE executable (bias 0) does not have there.
class LoadedImage final : public ComponentImage {
 public:
  constexpr LoadedImage() = default;
  bool lastLoadSegment(const void* handle, ImageArea* out) const noexcept override;
  bool findSection(const void* handle, const char* name, ImageArea* out) const noexcept override;

  static const LoadedImage instance;
};

}  // namespace qkrn::bincomps
