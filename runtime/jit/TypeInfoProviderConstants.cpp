/*
 * Keeps three strings the compiler asks for repeatedly in static cells, filled by init() and read
 * by the getters, which answer 0 until their cell is filled.
 */
#include <cstring>

#include "runtime/classload/QString.h"
#include "runtime/jit/CompilerValueClasses.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"

namespace qkrn::common::jit {

namespace {

constinit uint64_t constants[3] = {};
constexpr const char* kTexts[3] = {"<clinit>", "()V", "java/lang/Object"};

}  // namespace

bool TypeInfoProviderConstants::init(thread::ExecEnv* ee) noexcept {
  for (int i = 0; i < 3; ++i) {
    if (constants[i] != 0) continue;
    const uint64_t s =
        QString::fromBytes(ee, kTexts[i], static_cast<int32_t>(std::strlen(kTexts[i])));
    // Cells filled so far stay filled, so a later call resumes at the one that failed.
    if (s == 0) return false;
    // Registered before the store, so the cell never holds a string the manager has not been told
    // of.
    jobject::strings::DirectGlobalReferenceManager::add_gc_aware(&constants[i]);
    __atomic_store_n(&constants[i], s, __ATOMIC_RELEASE);
  }
  return true;
}

uint64_t TypeInfoProviderConstants::clinitName() noexcept {
  return __atomic_load_n(&constants[0], __ATOMIC_ACQUIRE);
}
uint64_t TypeInfoProviderConstants::voidSignature() noexcept {
  return __atomic_load_n(&constants[1], __ATOMIC_ACQUIRE);
}
uint64_t TypeInfoProviderConstants::javaLangObject() noexcept {
  return __atomic_load_n(&constants[2], __ATOMIC_ACQUIRE);
}

}  // namespace qkrn::common::jit
