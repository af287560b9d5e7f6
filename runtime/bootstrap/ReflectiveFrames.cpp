#include "runtime/bootstrap/ReflectiveFrames.h"

#include "runtime/bootstrap/CoreClassBootstrap.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/excepts/CallStackWalker.h"
#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"

namespace qkrn::bootstrap {

namespace {

using typedesc::ClassOrInterfTypeDesc;
using typedesc::CoreClass;
using typedesc::CoreTypeDescs;

// The code of a declared method of `td`: from its start to the next method
// of the class that starts after it, or to the end of the class's segment.
// Only that method's call sites are reflective, not the rest of its class.
void recordMethodCode(const ClassOrInterfTypeDesc* td, const char* name,
                      const char* descriptor) noexcept {
  if (td == nullptr) return;
  const int32_t index = typedesc::Members::findDeclaredMethod(td, name, descriptor);
  if (index < 0) return;
  const uint64_t code = td->methodCodeAddress(static_cast<uint32_t>(index));
  if (code == 0) return;
  const jobject::CodeSegment* segment = excepts::CodeSegmentIndex::find(code);
  if (segment == nullptr) return;
  uint64_t end = segment->end();
  const uint32_t methods = typedesc::Members::methodNum(td);
  for (uint32_t i = 0; i < methods; ++i) {
    const uint64_t other = td->methodCodeAddress(i);
    if (other > code && other < end) end = other;
  }
  excepts::CallStackWalkerSettings::addReflectiveCode(code, end - code);
}

constexpr const char* kAccessorClasses[] = {"sun.reflect.NativeMethodAccessorImpl",
                                            "sun.reflect.NativeConstructorAccessorImpl"};

}  // namespace

bool ReflectiveFrames::record(thread::ExecEnv* ee) noexcept {
  excepts::CallStackWalkerSettings::clearReflectiveCode();
  recordMethodCode(CoreTypeDescs::get(CoreClass::Method), "invoke",
                   "(Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;");
  recordMethodCode(CoreTypeDescs::get(CoreClass::Constructor), "newInstance",
                   "([Ljava/lang/Object;)Ljava/lang/Object;");
  for (const char* name : kAccessorClasses) {
    if (classload::ClassLoading::loadClass(ee, 0, name) == 0) {
      // Our class library does not have it: nothing to mark.
      excepts::StandardExceptions::clearPending(ee);
      continue;
    }
    ClassOrInterfTypeDesc* td = CoreClassBootstrap::compileBootClass(ee, name);
    if (td == nullptr) return false;
    td->setMethodAccessorImpl();
  }
  return true;
}

}  // namespace qkrn::bootstrap
