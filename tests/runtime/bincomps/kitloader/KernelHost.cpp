// An executable component that holds the kernel itself (the kit components it
// loads name it as their kernel), so that it can start core initialisation
// and read the options the loader set: late records wait for the
// configurations step before start, which applies the executable's last; a
// library's MainClass has no effect; after start, a component gets its late
// records at registration with origin 2 and is prepared there; a component
// with masked class names and literals has each name unmasked once (in two
// passes, a descriptor listed twice included) and its literal characters
// made a plain char[].
//
//     kitloader_kernel_host <libkh_a.so> <libkh_b.so> <libkh_late.so> <libkh_literals.so>
#include <dlfcn.h>

#include <cstdio>

#include "runtime/bincomps/ComponentRegistry.h"
#include "runtime/bincomps/Loader.h"
#include "runtime/bincomps/ThisComponent.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/jobject/strings/ConstantStrings.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/VMOptions.h"

using qkrn::bincomps::ComponentDescriptor;
using qkrn::vmopts::VMOptions;

namespace {

const ComponentDescriptor* open(const char* path) {
  void* handle = ::dlopen(path, RTLD_LAZY);
  if (handle == nullptr) {
    std::printf("dlopen: %s\n", ::dlerror());
    return nullptr;
  }
  using Accessor = const ComponentDescriptor* (*)();
  auto accessor = reinterpret_cast<Accessor>(::dlsym(handle, "kit_case_descriptor"));
  return accessor != nullptr ? accessor() : nullptr;
}

int filled(const ComponentDescriptor* d) {
  const auto* arrays = reinterpret_cast<const unsigned long long*>(d->primArrayDispTable);
  const auto* strings = reinterpret_cast<const unsigned long long*>(d->keyStringDispTable);
  return arrays != nullptr && strings != nullptr && arrays[0] != 0 && arrays[14] != 0 &&
         strings[0] != 0 && strings[13] != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const ComponentDescriptor* self = &VR_ComponentDescriptor;
  std::printf("host registered %u isEXE %u executable %d\n", self->registered, self->isEXE,
              qkrn::bincomps::ComponentRegistry::getExecutableComponent() == self);
  const ComponentDescriptor* a = open(argv[1]);
  const ComponentDescriptor* b = open(argv[2]);
  if (a == nullptr || b == nullptr) return 1;
  std::printf("before start: registered %u %u, class path [%s], main %s\n", a->registered,
              b->registered, VMOptions::classPathBuffer()->chars(),
              VMOptions::mainClass() != nullptr ? VMOptions::mainClass() : "-");
  const bool applied = qkrn::bincomps::Loader::applyAllConfigurations();
  std::printf("applied %d: class path [%s], main %s\n", applied,
              VMOptions::classPathBuffer()->chars(),
              VMOptions::mainClass() != nullptr ? VMOptions::mainClass() : "-");

  qkrn::bootstrap::Init::setStarted(true);
  const ComponentDescriptor* late = open(argv[3]);
  if (late == nullptr) return 1;
  // The late component's "VMProperty" defines its property; its stack size
  // (origin 2) changes nothing.
  const char* late_property = VMOptions::getProperty("late");
  std::printf(
      "after start: registered %u, property late=%s, stack %llu, class path [%s], prepared %d\n",
      late->registered, late_property != nullptr ? late_property : "-",
      static_cast<unsigned long long>(VMOptions::stackSize()),
      VMOptions::classPathBuffer()->chars(), filled(late));
  std::printf("not prepared before start %d\n", filled(a) == 0 && filled(b) == 0);

  auto* literals = const_cast<ComponentDescriptor*>(open(argv[4]));
  if (literals == nullptr) return 1;
  std::printf("literals: registered %u key %#x, classes", literals->registered,
              literals->encryptionKey);
  qkrn::typedesc::TypeDescIterator it(literals);
  while (qkrn::typedesc::ClassOrInterfTypeDesc* td = it.next()) {
    std::printf(" %s/%#x", td->nameText(), td->modifiers);
  }
  const uint64_t chars = literals->globalJavaStringsPool.javaStringChars;
  const uint32_t length = *reinterpret_cast<const uint32_t*>(chars + 16);
  std::printf(", char[] tags %#x length %u [", *reinterpret_cast<const uint32_t*>(chars - 16),
              length);
  for (uint32_t i = 0; i < length; ++i) {
    std::printf("%c", static_cast<char>(reinterpret_cast<const uint16_t*>(chars + 32)[i]));
  }
  std::printf("]\n");
  return 0;
}
