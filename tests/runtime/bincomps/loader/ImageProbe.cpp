// Prints what the loader's image reader finds in this program's own module
// (built without position independence, so its load bias is 0) and in a
// library it loads: the last loadable segment's address and size, and the
// load bias.
#include <dlfcn.h>
#include <link.h>

#include <cstdio>

#include "runtime/bincomps/ComponentImage.h"

namespace {

void probe(const char* what, void* handle) {
  qkrn::bincomps::ImageArea area{};
  const bool found = qkrn::bincomps::LoadedImage::instance.lastLoadSegment(handle, &area);
  std::printf("%s %d %llx %llx %llx\n", what, found, static_cast<unsigned long long>(area.address),
              static_cast<unsigned long long>(area.size),
              static_cast<unsigned long long>(static_cast<const link_map*>(handle)->l_addr));
}

}  // namespace

int main(int argc, char** argv) {
  probe("main", ::dlopen(nullptr, RTLD_LAZY));
  if (argc > 1) probe("library", ::dlopen(argv[1], RTLD_LAZY));
  return 0;
}
