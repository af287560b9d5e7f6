// A program that is no component: it runs the steps its arguments name, in
// order, against real libraries (the kernel, kit components, plain ones) and
// prints what it sees, so that a case's whole behaviour (standard output,
// standard error, exit status) can be compared with what is expected.
//
//     open <path>           dlopen; prints whether the component registered
//     close <path>          dlclose of the handle open got
//     loaded <path>         whether dlopen with RTLD_NOLOAD finds the library
//     origin <name>         the file a loaded library came from
//     replace <from> <to>   copies from next to to, then renames it over to
//     slots <path>          the component's import slots, by the symbol they hold
//     dlerror <path>        the text dlopen gives for the path
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "runtime/bincomps/ImportSection.h"
#include "runtime/common/ComponentDescriptor.h"
#include "startup/ComponentFormats.h"

using qkrn::bincomps::ComponentDescriptor;
using qkrn::bincomps::ImportClassRecord;
using qkrn::bincomps::ImportExporterRecord;
using qkrn::bincomps::ImportSection;
using qkrn::bincomps::MutableByteSpan;

namespace {

std::map<std::string, void*> handles;

std::string baseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

const ComponentDescriptor* descriptorOf(void* handle) {
  using Accessor = const ComponentDescriptor* (*)();
  auto accessor = reinterpret_cast<Accessor>(::dlsym(handle, "kit_case_descriptor"));
  return accessor == nullptr ? nullptr : accessor();
}

void open(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY);
  if (handle == nullptr) {
    std::printf("open %s failed: %s\n", baseName(path).c_str(), ::dlerror());
    return;
  }
  handles[path] = handle;
  const ComponentDescriptor* d = descriptorOf(handle);
  if (d == nullptr) {
    std::printf("open %s\n", baseName(path).c_str());
  } else {
    std::printf("open %s registered %u\n", baseName(path).c_str(), d->registered);
  }
}

bool loaded(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);
  return handle != nullptr;
}

bool copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in.good() && out.good();
}

// The symbol a slot holds: the exporter's public name at that address, "0"
// for no address, "?" for anything else.
std::string symbolAt(uint64_t value) {
  if (value == 0) return "0";
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(value), &info) == 0 || info.dli_sname == nullptr ||
      reinterpret_cast<uint64_t>(info.dli_saddr) != value) {
    return "?";
  }
  return info.dli_sname;
}

void slots(const std::string& path) {
  const ComponentDescriptor* d = descriptorOf(handles[path]);
  MutableByteSpan imports{reinterpret_cast<uint8_t*>(d->jidataSectionStart),
                          d->jidataSectionEnd - d->jidataSectionStart};
  const bool walked = ImportSection::walk(
                          imports,
                          [](const ImportExporterRecord& e) {
                            void* handle = ::dlopen(e.name, RTLD_LAZY | RTLD_NOLOAD);
                            std::printf("exporter %s handle %s\n", e.name,
                                        handle != nullptr && handle == e.handle() ? "ok" : "WRONG");
                            if (handle != nullptr) ::dlclose(handle);
                            return true;
                          },
                          [](const ImportClassRecord& c) {
                            std::string name = c.name;
                            for (char& ch : name) {
                              ch = static_cast<char>(startup::unmaskNameByte(
                                  static_cast<uint8_t>(ch), startup::kNameKey));
                            }
                            for (uint32_t i = 0; i < c.count; ++i) {
                              std::printf("slot %s[%u] %s\n", name.c_str(), c.element(i),
                                          symbolAt(c.slot(i)).c_str());
                            }
                            return true;
                          })
                          .ok();
  std::printf("import table %s\n", walked ? "ok" : "WRONG");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    const std::string a = i + 1 < argc ? argv[i + 1] : "";
    if (step == "open") {
      open(a);
    } else if (step == "close") {
      std::printf("close %s %d\n", baseName(a).c_str(), ::dlclose(handles[a]));
    } else if (step == "loaded") {
      std::printf("loaded %s %d\n", baseName(a).c_str(), loaded(a));
    } else if (step == "origin") {
      void* handle = ::dlopen(a.c_str(), RTLD_LAZY | RTLD_NOLOAD);
      std::printf("origin %s %s\n", a.c_str(),
                  handle == nullptr ? "-" : static_cast<const link_map*>(handle)->l_name);
      if (handle != nullptr) ::dlclose(handle);
    } else if (step == "replace" && i + 2 < argc) {
      const std::string to = argv[i + 2];
      const bool done =
          copyFile(a, to + ".new") && ::rename((to + ".new").c_str(), to.c_str()) == 0;
      std::printf("replace %s %d\n", baseName(to).c_str(), done);
      ++i;
    } else if (step == "slots") {
      slots(a);
    } else if (step == "dlerror") {
      void* handle = ::dlopen(a.c_str(), RTLD_LAZY);
      std::printf("dlerror %s\n", handle == nullptr ? ::dlerror() : "none");
    } else {
      std::fprintf(stderr, "unknown step %s\n", step.c_str());
      return 2;
    }
    ++i;
    std::fflush(stdout);
  }
  std::printf("continued\n");
  return 0;
}
