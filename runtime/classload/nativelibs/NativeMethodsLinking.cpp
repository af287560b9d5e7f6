/*
 * Binds native methods to their C functions by storing addresses in per-method slots of a class.
 * VR_LinkNative2 leads to linkNativeMethod, which builds the JNI symbol names and asks
 * NativeLibrariesLoading::findSymbol for them; linkFromLibrary does the same against one given
 * handle. registerNative stores an address supplied by the caller, and unregisterNatives puts the
 * saved slot values back. Slots are written with release order, because other threads may read
 * them at the same time.
 */
#include "runtime/classload/nativelibs/NativeMethodsLinking.h"

#include <dlfcn.h>

#include <cstring>

#include "runtime/classload/nativelibs/NativeLibrariesLoading.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/typedesc/StringRef.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/ModifiedUtf8.h"

namespace qkrn::classload::nativelibs {

using typedesc::ClassTypeDesc;
using typedesc::StringRef;
using typedesc::classobj::ClassObject;

namespace {

// Name and signature references in a method descriptor are resolved against this component, so the
// two must come from the same class.
const bincomps::ComponentDescriptor* componentOf(const ClassTypeDesc* td) noexcept {
  return reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc);
}

const NativeMethodDesc& descOf(const ClassTypeDesc* td, uint32_t index) noexcept {
  return reinterpret_cast<const NativeMethodDesc*>(td->nativeDesc)[index];
}

// The name and signature texts of native method `index`.
struct MethodTexts {
  util::BStringBuffer name;
  util::BStringBuffer signature;
  // Expands both references into plain text, which the mangling needs. The destructor frees the
  // buffers on every return path of linkNativeMethod.
  MethodTexts(const ClassTypeDesc* td, uint32_t index) noexcept {
    name.appendStringRef(componentOf(td), descOf(td, index).name);
    signature.appendStringRef(componentOf(td), descOf(td, index).signature);
  }
  ~MethodTexts() {
    name.free();
    signature.free();
  }
};

// dlsym with the dlerror protocol: an error counts as not found.
void* lookUp(void* handle, const char* symbol) noexcept {
  return memory::gc::sections::runGCSafe([&]() -> void* {
    dlerror();
    void* address = dlsym(handle, symbol);
    return dlerror() != nullptr ? nullptr : address;
  });
}

// Release order makes whatever was written before the store visible to a thread that reads the
// address with acquire order.
void storeSlot(uint64_t& slot, void* address) noexcept {
  __atomic_store_n(&slot, reinterpret_cast<uint64_t>(address), __ATOMIC_RELEASE);
}

}  // namespace

void NativeMethodsLinking::appendMangled(util::BStringBuffer& out, const char* text,
                                         const char* end) noexcept {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  const auto* stop = reinterpret_cast<const uint8_t*>(end);
  // Stops at the given end or at a NUL, whichever comes first, so part of a longer text can be
  // mangled.
  while (p < stop && *p != 0) {
    // Decodes whole UTF-8 sequences, because the escape is built from the 16-bit code unit and not
    // from its bytes.
    const uint16_t unit = util::ModifiedUtf8::codeUnitOf(util::ModifiedUtf8::decodeOne(p));
    p += util::ModifiedUtf8::sequenceLength(p);
    if ((unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') ||
        (unit >= '0' && unit <= '9')) {
      out.append(static_cast<char>(unit));
    } else if (unit == '.' || unit == '/') {
      // A separator becomes a plain underscore, so a real underscore needs the escape below to
      // stay distinct: "a/b_c" gives "a_b_1c".
      out.append('_');
    } else if (unit == '_') {
      out.append("_1");
    } else if (unit == ';') {
      out.append("_2");
    } else if (unit == '[') {
      out.append("_3");
    } else {
      out.append("_0");
      // Writes four lower-case hex digits, highest first. For '$', 0x24, the shifts 12, 8, 4 and 0
      // give 0, 0, 2 and 4, so the result is "_00024".
      for (int shift = 12; shift >= 0; shift -= 4) out.append(kHex[(unit >> shift) & 0xf]);
    }
  }
}

// For class "p.My_C" and method "run" this gives "Java_p_My_1C_run".
void NativeMethodsLinking::shortName(util::BStringBuffer& out, const char* className,
                                     const char* methodName) noexcept {
  out.append("Java_");
  appendMangled(out, className, className + std::strlen(className));
  out.append('_');
  appendMangled(out, methodName, methodName + std::strlen(methodName));
}

// Adds the parameter types, which tell overloaded methods apart. The return type after the closing
// parenthesis is left out: "(I[Ljava/lang/String;)V" adds "__I_3Ljava_lang_String_2".
void NativeMethodsLinking::longName(util::BStringBuffer& out, const char* className,
                                    const char* methodName, const char* descriptor) noexcept {
  shortName(out, className, methodName);
  out.append("__");
  const char* open = std::strchr(descriptor, '(');
  const char* close = open != nullptr ? std::strchr(open, ')') : nullptr;
  if (open != nullptr && close != nullptr) appendMangled(out, open + 1, close);
}

void* NativeMethodsLinking::linkNativeMethod(thread::ExecEnv* ee, uint32_t nativeIndex,
                                             ClassTypeDesc* td) noexcept {
  // A class that has no class object yet is linked as one of the bootstrap loader, 0.
  const uint64_t loader =
      td->classObject != 0
          ? ClassObject::getClassLoader(ClassObject::fromReference(td->classObject))
          : 0;
  MethodTexts texts(td, nativeIndex);
  const char* className = td->nameText();
  void* address = nullptr;
  // Tries the short name first and the long one only if the short one was not found.
  for (int form = 0; form < 2 && address == nullptr; ++form) {
    util::BStringBuffer symbol;
    if (form == 0) {
      shortName(symbol, className, texts.name.chars());
    } else {
      longName(symbol, className, texts.name.chars(), texts.signature.chars());
    }
    address = NativeLibrariesLoading::findSymbol(ee, loader, symbol.chars());
    symbol.free();
    // The lookup may have called into Java. With an exception pending no second lookup is made,
    // the slot stays as it was and the caller sees that exception.
    if (excepts::StandardExceptions::pending(ee) != 0) return nullptr;
  }
  if (address == nullptr) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::UnsatisfiedLinkError);
    return nullptr;
  }
  // Later calls can go through the slot directly; the address is also returned for the call that
  // asked for the link.
  storeSlot(nativeSlot(td, nativeIndex), address);
  return address;
}

void NativeMethodsLinking::linkFromLibrary(ClassTypeDesc* td, const char* name,
                                           const char* signature, void* libraryHandle) noexcept {
  // Found before any symbol lookup, so a method that the class does not declare is a fatal error,
  // whatever the library holds.
  const uint32_t index = findNativeIndex(td, name, signature);
  // Same order of names as in linkNativeMethod, but only this library is searched, and failure is
  // fatal instead of an exception.
  for (int form = 0; form < 2; ++form) {
    util::BStringBuffer symbol;
    if (form == 0) {
      shortName(symbol, td->nameText(), name);
    } else {
      longName(symbol, td->nameText(), name, signature);
    }
    void* address = lookUp(libraryHandle, symbol.chars());
    symbol.free();
    if (address != nullptr) {
      storeSlot(nativeSlot(td, index), address);
      return;
    }
  }
  QKRN_RUNTIME_ERROR("Implementation of native method %s.%s%s not found in the given library",
                     td->nameText(), name, signature);
}

// Compares name and signature, since overloads share a name. It returns only with a valid index
// below nativeNum; no match is fatal.
uint32_t NativeMethodsLinking::findNativeIndex(ClassTypeDesc* td, const char* name,
                                               const char* signature) noexcept {
  for (uint32_t i = 0; i < td->nativeNum; ++i) {
    const NativeMethodDesc& d = descOf(td, i);
    if (StringRef::equals(componentOf(td), d.name, name) &&
        StringRef::equals(componentOf(td), d.signature, signature)) {
      return i;
    }
  }
  QKRN_RUNTIME_ERROR("Native method %s%s not found in class %s", name, signature, td->nameText());
}

bool NativeMethodsLinking::registerNative(ClassTypeDesc* td, const char* name,
                                          const char* signature, void* address) noexcept {
  for (uint32_t i = 0; i < td->nativeNum; ++i) {
    const NativeMethodDesc& d = descOf(td, i);
    // A method whose saved slot is 0 is passed over, so each address stored here can be undone by
    // unregisterNatives. The result is then false, just as for an unknown method.
    if (savedSlot(td, i) != 0 && StringRef::equals(componentOf(td), d.name, name) &&
        StringRef::equals(componentOf(td), d.signature, signature)) {
      storeSlot(nativeSlot(td, i), address);
      return true;
    }
  }
  return false;
}

// For callers that cannot go on without the registration: a false answer becomes a fatal error.
void NativeMethodsLinking::registerNativeOrFail(ClassTypeDesc* td, const char* name,
                                                const char* signature, void* address) noexcept {
  if (!registerNative(td, name, signature, address)) {
    QKRN_RUNTIME_ERROR("Unable to register %s%s native method in %s", name, signature,
                       td->nameText());
  }
}

// Also takes back addresses stored by linking, not just registered ones. Methods without a saved
// value keep what they have.
void NativeMethodsLinking::unregisterNatives(ClassTypeDesc* td) noexcept {
  for (uint32_t i = 0; i < td->nativeNum; ++i) {
    const uint64_t stub = savedSlot(td, i);
    if (stub != 0) storeSlot(nativeSlot(td, i), reinterpret_cast<void*>(stub));
  }
}

namespace {
constinit NativeMethodsLinking::LinkOverride linkOverride = nullptr;
}  // namespace

void NativeMethodsLinking::setLinkOverrideForTests(LinkOverride link) noexcept {
  // Passing null brings back the normal linking. The release store pairs with the acquire load in
  // VR_LinkNative2.
  __atomic_store_n(&linkOverride, link, __ATOMIC_RELEASE);
}

// The index is not checked here; it must be below the class's nativeNum.
bool NativeMethodsLinking::isUnlinkable(ClassTypeDesc* td, uint32_t index) noexcept {
  return savedSlot(td, index) == 0;
}

}  // namespace qkrn::classload::nativelibs

// The C++ body of the entry; its generated thunk records the runtime-call
// transition and the thread's GC state around it.
void* VR_LinkNative2(qkrn::thread::ExecEnv* ee, qkrn::typedesc::ClassTypeDesc* td,
                     uint32_t nativeIndex) noexcept {
  using qkrn::classload::nativelibs::linkOverride;
  // Loaded once into a local, so the test and the call use the same pointer even if another thread
  // changes the override in between.
  if (auto link = __atomic_load_n(&linkOverride, __ATOMIC_ACQUIRE); link != nullptr) {
    return link(ee, td, static_cast<int32_t>(nativeIndex));
  }
  return qkrn::classload::nativelibs::NativeMethodsLinking::linkNativeMethod(ee, nativeIndex, td);
}
