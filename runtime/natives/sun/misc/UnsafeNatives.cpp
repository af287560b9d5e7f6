#include "runtime/natives/sun/misc/UnsafeNatives.h"

#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/ClassNames.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/memory/ObjectPin.h"
#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::natives::sun::misc {

uint64_t UnsafeNatives::defineAnonymousClass0(thread::ExecEnv* env, uint64_t, uint64_t hostClass,
                                              uint64_t data) noexcept {
  const auto* source = reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(data));
  const uint64_t copy =
      classload::ClassNames::copyClassBytes(env, data, 0, static_cast<int32_t>(source->length));
  if (copy == 0) return 0;
  const uint64_t loader = typedesc::classobj::ClassObject::getClassLoader(
      typedesc::classobj::ClassObject::fromReference(hostClass));
  const uint64_t pin = memory::ObjectPin::pin(env, copy);
  if (pin == 0) return 0;
  auto* array = reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(copy));
  const uint64_t cls = classload::ClassLoading::defineClass(
      env, loader, nullptr, reinterpret_cast<const uint8_t*>(array->firstElement()),
      static_cast<int32_t>(array->length), 0, hostClass, true);
  memory::ObjectPin::unpin(env, pin);
  return cls;
}

}  // namespace qkrn::natives::sun::misc
