/*
 * Keeps the boot loader's package descriptors in one static table and defines packages in other
 * loaders through an upcall. Precompiled classes arrive through the two hooks, which prepare the
 * descriptor before passing it on; jar classes arrive through registerJarPackage, which builds
 * one. Both routes look up the name and insert under a single hold of the registry lock, so the
 * first descriptor of a name wins. A class with a nonzero classloaderID bypasses the table:
 * definePackage records its loader in the descriptor, which keeps later classes from repeating the
 * upcall.
 */
#include "runtime/classload/packages/PackageRegistry.h"

#include <cstring>

#include "runtime/classload/ClassLoaderUpcalls.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"
#include "runtime/util/ModifiedUtf8.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::classload::packages {

using typedesc::ClassOrInterfTypeDesc;
using typedesc::JavaPackageDesc;
using typedesc::classobj::ClassObject;

namespace {

constinit os::CriticalSection registryLock;
constinit PackageHashTable packages{};
constinit typedesc::ClassLoadingServices ownServices = {};

// Null for a class without a package descriptor; both hooks test for that and then do nothing.
JavaPackageDesc* descriptorOf(const ClassOrInterfTypeDesc* td) noexcept {
  return reinterpret_cast<JavaPackageDesc*>(td->packageInfo);
}

void prepareFor(JavaPackageDesc* desc, const ClassOrInterfTypeDesc* td) noexcept {
  JavaPackageDesc::prepare(desc,
                           reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc));
}

// Holds the registry lock, taken GC-aware or plain.
struct RegistryScope {
  // The lock is held until the enclosing block ends, early returns included. The GC-aware way
  // waits inside a GC-safe region; the plain way is what the start-up registrations use.
  explicit RegistryScope(bool gcAware) noexcept {
    if (gcAware) {
      PackageRegistry::lockGcAware();
    } else {
      registryLock.enter();
    }
  }
  ~RegistryScope() { registryLock.leave(); }
  RegistryScope(const RegistryScope&) = delete;
  RegistryScope& operator=(const RegistryScope&) = delete;
};

void* allocateForever(uint64_t size) noexcept {
  return PackageRegistry::allocateDescriptor != nullptr ? PackageRegistry::allocateDescriptor(size)
                                                        : memory::HCA::allocate_gc_aware(size);
}

// Null text gives 0 without counting as a failure, so only *failed tells the two kinds of 0 apart.
// Once it is set, later calls create no more strings, which keeps the first pending exception
// undisturbed.
uint64_t stringOrNull(thread::ExecEnv* ee, const char* text, bool* failed) noexcept {
  if (text == nullptr || *failed) return 0;
  const uint64_t s = jobject::JavaString::newStringUTF(ee, text);
  if (s == 0) *failed = true;
  return s;
}

}  // namespace

void PackageRegistry::init() noexcept {}

void PackageRegistry::installHooks() noexcept {
  // Services that are already installed keep their other entries and only have these two replaced;
  // the registry's own object serves when there are none.
  if (typedesc::ClassLoadingServices::current == nullptr) {
    typedesc::ClassLoadingServices::current = &ownServices;
  }
  typedesc::ClassLoadingServices::current->registerClassPackage = &registerClassPackage;
  typedesc::ClassLoadingServices::current->lookupClassPackage = &registerCoreClassPackage;
}

void PackageRegistry::resetForTesting() noexcept {
  RegistryScope scope(false);
  // The bucket heads must go as well as the count, because find follows the heads without looking
  // at the count. Descriptors keep their registered mark, so registerAsSystem still turns away one
  // that carries it.
  std::memset(&packages, 0, sizeof packages);
}

PackageHashTable* PackageRegistry::table() noexcept {
  return &packages;
}

void PackageRegistry::lockGcAware() noexcept {
  util::runGCSafe([] { registryLock.enter(); });
}

void PackageRegistry::unlockGcAware() noexcept {
  util::runGCSafe([] { registryLock.leave(); });
}

bool PackageRegistry::registerAsSystem(JavaPackageDesc* desc, bool gcAware) noexcept {
  // The first test spares a registered descriptor the lock. The second, under the lock, catches a
  // thread that registered the same descriptor while this one waited; the answer is false either
  // way.
  if (desc->isRegisteredAsSystem()) return false;
  RegistryScope scope(gcAware);
  if (desc->isRegisteredAsSystem()) return false;
  const bool first = PackageHashTable::find(&packages, desc->nameText()) == nullptr;
  if (first) PackageHashTable::insert(&packages, desc);
  // A descriptor that lost to an earlier one of its name counts as
  // registered too, and is never looked at again.
  desc->setRegisteredAsSystem();
  return first;
}

JavaPackageDesc* PackageRegistry::find(const char* internalName) noexcept {
  RegistryScope scope(true);
  return PackageHashTable::find(&packages, internalName);
}

void PackageRegistry::registerClassPackage(ClassOrInterfTypeDesc* td) noexcept {
  JavaPackageDesc* desc = descriptorOf(td);
  if (desc == nullptr) return;
  prepareFor(desc, td);
  // A nonzero ID means a loader other than the boot loader. Without a current environment the
  // package is neither defined nor recorded, so a later class can still define it.
  if (td->classloaderID != 0) {
    // An exception of ClassLoader.definePackage stays pending for the
    // class's user.
    thread::ExecEnv* ee = thread::ExecEnv::current();
    if (ee != nullptr) definePackage(ee, td->classObject, desc);
    return;
  }
  registerAsSystem(desc, true);
}

void PackageRegistry::registerCoreClassPackage(ClassOrInterfTypeDesc* td) noexcept {
  JavaPackageDesc* desc = descriptorOf(td);
  if (desc == nullptr) return;
  prepareFor(desc, td);
  registerAsSystem(desc, false);
}

void PackageRegistry::registerDescriptor(JavaPackageDesc* desc) noexcept {
  registerAsSystem(desc, false);
}

bool PackageRegistry::packageNameOf(const char* dottedClassName,
                                    util::BStringBuffer* out) noexcept {
  const char* lastDot = std::strrchr(dottedClassName, '.');
  if (lastDot == nullptr) return false;
  // The bound takes in the last dot, which becomes the trailing slash: in "x.Y" the last dot is at
  // index 1, so "x/" is appended.
  for (const char* p = dottedClassName; p <= lastDot; ++p) out->append(*p == '.' ? '/' : *p);
  return true;
}

uint64_t PackageRegistry::toJavaPackageName(thread::ExecEnv* ee,
                                            const char* internalName) noexcept {
  util::BStringBuffer dotted;
  dotted.append(internalName);
  dotted.replaceChar('/', '.');
  const int32_t length = dotted.getLen();
  // Drops the dot left by the trailing slash: "java/lang/" becomes "java.lang." of length 10, is
  // cut to 9 and reads "java.lang". The length test keeps an empty name from being read at index
  // -1.
  if (length > 0 && dotted.chars()[length - 1] == '.') dotted.setLength(length - 1);
  const uint64_t name = jobject::JavaString::newStringUTF(ee, dotted.chars());
  dotted.free();
  return name;
}

void PackageRegistry::registerJarPackage(uint64_t classObject, const char* jarPath) noexcept {
  const char* className = ClassObject::nameOf(ClassObject::fromReference(classObject));
  if (className == nullptr) return;
  util::BStringBuffer name;
  if (!packageNameOf(className, &name)) {
    name.free();
    return;  // the unnamed package is not registered
  }
  {
    // Lookup and insertion share one hold of the lock; otherwise two threads defining classes of
    // the same new package could both insert a descriptor.
    RegistryScope scope(true);
    if (PackageHashTable::find(&packages, name.chars()) == nullptr) {
      // The descriptor lives as long as the process, and its two texts
      // with it, in the same block right behind it.
      const std::size_t nameBytes = std::strlen(name.chars()) + 1;
      // Both sizes include the terminating zero. With name "a/b/" and jar "x.jar" they are 5 and
      // 6, so the block has 11 bytes after the descriptor, the name at offset 0 of them and the
      // jar path at 5. A null path adds nothing.
      const std::size_t jarBytes = jarPath != nullptr ? std::strlen(jarPath) + 1 : 0;
      auto* desc = static_cast<JavaPackageDesc*>(
          allocateForever(sizeof(JavaPackageDesc) + nameBytes + jarBytes));
      if (desc == nullptr) QKRN_OUT_OF_MEMORY("%s", "Unable to allocate JavaPackageDesc");
      char* nameCopy = reinterpret_cast<char*>(desc + 1);
      std::memcpy(nameCopy, name.chars(), nameBytes);
      char* jarCopy = nullptr;
      if (jarPath != nullptr) {
        jarCopy = nameCopy + nameBytes;
        std::memcpy(jarCopy, jarPath, jarBytes);
      }
      // init has to come before insert, which picks the bucket from desc->hash and makes the
      // descriptor visible to find. The mark is set by hand because this path does not go through
      // registerAsSystem.
      JavaPackageDesc::init(desc, nameCopy, jarCopy);
      desc->setRegisteredAsSystem();
      PackageHashTable::insert(&packages, desc);
    }
  }
  name.free();
}

bool PackageRegistry::definePackage(thread::ExecEnv* ee, uint64_t classObject,
                                    JavaPackageDesc* desc) noexcept {
  const uint64_t loader = ClassObject::getClassLoader(ClassObject::fromReference(classObject));
  // The boot loader (0) needs no upcall, and a recorded loader has had its own.
  if (loader == 0 || JavaPackageDesc::hasClassLoader(desc, loader)) return true;
  const ClassLoaderUpcalls* upcalls = ClassLoaderUpcalls::current;
  // Without an upcall this counts as success, but no loader is recorded, so a later class tries
  // again.
  if (upcalls == nullptr || upcalls->definePackage == nullptr) return true;
  // The Strings stay reachable: the collector takes roots from the stack.
  bool failed = false;
  // Slot 0 is the package name, slots 1 to 6 the attributes in the order listed below, slot 7 the
  // seal base; the upcall receives them by position. Absent texts stay 0.
  uint64_t texts[ClassLoaderUpcalls::kPackageTexts] = {};
  texts[0] = toJavaPackageName(ee, desc->nameText());
  failed = texts[0] == 0;
  const char* attributes[] = {desc->specTitleText(),   desc->specVersionText(),
                              desc->specVendorText(),  desc->implTitleText(),
                              desc->implVersionText(), desc->implVendorText()};
  for (int32_t i = 0; i < 6; ++i) texts[i + 1] = stringOrNull(ee, attributes[i], &failed);
  // A sealed package's seal base is its jar's code source.
  const char* sealJar = desc->isSealed() ? desc->jarText() : nullptr;
  texts[7] = stringOrNull(ee, sealJar, &failed);
  if (failed) return false;
  upcalls->definePackage(ee, loader, texts, desc->isJarRelToJRE());
  // Returning before packageObject leaves the loader unrecorded, so a definition that threw is
  // attempted again for the next class.
  if (ee->exceptionObj != 0) return false;
  if (!JavaPackageDesc::packageObject(desc, loader)) {
    // Not remembered: a later class of the package asks again, and the
    // loader answers with the package it has.
    return ee->exceptionObj == 0;
  }
  return true;
}

}  // namespace qkrn::classload::packages
