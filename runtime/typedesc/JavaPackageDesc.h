// The package descriptor: one per Java package of a compiled component, and
// one made by the kernel for each package of classes defined at run time.
// It carries the package's name in internal form (java/lang/), the jar it
// came from and the six manifest texts java.lang.Package reports, the
// registry's chain link and the class loaders in which the package has been
// defined.
//
// In a component image the eight text fields are self-relative offsets (the
// text's address minus the field's own address; 0 for none) and the texts
// are masked with the component's one-byte key; preparation turns each into
// an absolute address and unmasks its text, once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qkrn::bincomps {
struct ComponentDescriptor;
}

namespace qkrn::typedesc {

struct JavaPackageDesc {
  static constexpr int32_t kLoaderSlots =
      jobject::ExportedDeclarations::JavaPackageDesc::NUM_OF_PKG_CLASSLOADERS_VAL;
  static constexpr int32_t kTextFields = 8;

  uint64_t name;  // internal form, modified UTF-8
  uint64_t jar;
  uint64_t specTitle;
  uint64_t specVersion;
  uint64_t specVendor;
  uint64_t implTitle;
  uint64_t implVersion;
  uint64_t implVendor;
  uint8_t jarRelToJRE;
  uint8_t sealed;
  uint8_t registeredAsSystem;
  uint8_t prepared;
  uint32_t hash;  // String.hashCode of the name
  uint64_t next;
  uint64_t classLoaders[kLoaderSlots];  // global references; 0 for a free slot

  // The text fields in their layout order, from name to implVendor.
  uint64_t* textFields() noexcept { return &name; }

  // One-time relocation and unmasking of the eight text fields with the
  // component's key (its encryptionKey); nothing once prepared.
  static void prepare(JavaPackageDesc* desc, const bincomps::ComponentDescriptor* cd) noexcept;
  static void prepareWithKey(JavaPackageDesc* desc, uint8_t key) noexcept;
  // The single-field form: a non-zero field at that offset becomes its own
  // address plus the stored offset, and its text is unmasked.
  static void relocateField(JavaPackageDesc* desc, std::size_t fieldOffset, uint8_t key) noexcept;

  // A run-time package: all zero, then name and jar (C strings the caller
  // keeps alive), prepared, and the name's hash.
  static void init(JavaPackageDesc* desc, const char* name, const char* jar) noexcept;

  // The loader records (defined in runtime/classload/packages/PackageLoaders.cpp,
  // since they hold global references). Records a class loader (a reference) in which the package
  // has been defined: the first free slot, and past four an overflow list, so that every loader is
  // remembered. False when memory runs out (then nothing is recorded and OutOfMemoryError may be
  // pending).
  static bool packageObject(JavaPackageDesc* desc, uint64_t loader) noexcept;
  // True when the loader has been recorded.
  static bool hasClassLoader(const JavaPackageDesc* desc, uint64_t loader) noexcept;

  // Compiled code builds descriptors inline; the out-of-line constructor is
  // never called and fails fatally if it is.
  [[noreturn]] static void constr(JavaPackageDesc* desc) noexcept;

  const char* nameText() const noexcept { return reinterpret_cast<const char*>(name); }
  const char* jarText() const noexcept { return reinterpret_cast<const char*>(jar); }
  const char* specTitleText() const noexcept { return reinterpret_cast<const char*>(specTitle); }
  const char* specVersionText() const noexcept {
    return reinterpret_cast<const char*>(specVersion);
  }
  const char* specVendorText() const noexcept { return reinterpret_cast<const char*>(specVendor); }
  const char* implTitleText() const noexcept { return reinterpret_cast<const char*>(implTitle); }
  const char* implVersionText() const noexcept {
    return reinterpret_cast<const char*>(implVersion);
  }
  const char* implVendorText() const noexcept { return reinterpret_cast<const char*>(implVendor); }
  bool isJarRelToJRE() const noexcept { return jarRelToJRE != 0; }
  bool isSealed() const noexcept { return sealed != 0; }
  bool isRegisteredAsSystem() const noexcept { return registeredAsSystem != 0; }
  void setRegisteredAsSystem() noexcept { registeredAsSystem = 1; }
  bool isPrepared() const noexcept { return prepared != 0; }
  void setPrepared() noexcept { prepared = 1; }
  JavaPackageDesc* nextDesc() const noexcept { return reinterpret_cast<JavaPackageDesc*>(next); }
  void setNext(JavaPackageDesc* desc) noexcept { next = reinterpret_cast<uint64_t>(desc); }

  // For tests: the loaders recorded past the four slots.
  static int32_t overflowCount() noexcept;
};

QVM_DECL_ASSERT_LAYOUT(JavaPackageDesc)

}  // namespace qkrn::typedesc
