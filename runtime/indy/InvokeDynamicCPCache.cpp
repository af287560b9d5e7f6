/*
 * Resolves constant pool cache records on first use: invokedynamic sites, method handle invocation
 * sites, and method handle and method type constants. Each resolver reads the record's slot
 * without a lock, and if it is 0 claims the record, has the class library's Java code do the
 * linking, and publishes the answer through release(). The lock is not held while Java code runs,
 * so linking may resolve further records or re-enter the same one. The first published value
 * stays; later results for that record are dropped. A failed link leaves the slot 0, so the next
 * call tries again.
 */
#include "runtime/indy/InvokeDynamicCPCache.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/bootstrap/JavaCalls.h"
#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/LibraryObjects.h"
#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/jobject/strings/DirectGlobalReferences.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/java/lang/SmallNatives.h"
#include "runtime/natives/java/lang/reflect/ReflectionObjects.h"
#include "runtime/natives/java/lang/reflect/WrapperUtils.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/util/GCSafeHooks.h"

namespace qkrn::indy {

namespace {

using typedesc::ClassOrInterfTypeDesc;

// The library's entries, static methods of java.lang.invoke.MethodHandleNatives.
constexpr const char* kNativesClass = "java.lang.invoke.MethodHandleNatives";
constexpr const char* kLinkCallSite = "linkCallSite";
// linkSite() must build its arguments in this order: caller class, bootstrap handle, name, type,
// static arguments, and the array that receives the appendix.
constexpr const char* kLinkCallSiteDescriptor =
    "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;"
    "Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/invoke/MemberName;";
constexpr const char* kLinkMethod = "linkMethod";
// The int is the reference kind and the class after it the one that declares the method; the final
// array again receives the appendix.
constexpr const char* kLinkMethodDescriptor =
    "(Ljava/lang/Class;ILjava/lang/Class;Ljava/lang/String;Ljava/lang/Object;"
    "[Ljava/lang/Object;)Ljava/lang/invoke/MemberName;";
constexpr const char* kLinkConstant = "linkMethodHandleConstant";
// The last parameter is a plain Object because it takes a MethodType for methods but a descriptor
// String for fields.
constexpr const char* kLinkConstantDescriptor =
    "(Ljava/lang/Class;ILjava/lang/Class;Ljava/lang/String;Ljava/lang/Object;)"
    "Ljava/lang/invoke/MethodHandle;";
constexpr const char* kFromDescriptor = "methodTypeOf";
constexpr const char* kFromDescriptorDescriptor =
    "(Ljava/lang/String;Ljava/lang/ClassLoader;)Ljava/lang/invoke/MethodType;";

// The reference kind sits in bits 24 to 27 of a member name's flags. Flags of 0x06010000 give
// (flags >> 24) & 0xF = 6, a static invocation.
constexpr int32_t kMemberReferenceKindShift = 24;
constexpr int32_t kMemberReferenceKindMask = 0xF;
constexpr int32_t kInvokeVirtual = 5;
constexpr int32_t kInvokeStatic = 6;

// Records being linked, each with the thread that links it. Waiters sleep on
// the one condition and look for their own record again when woken.
struct LinkingState {
  // Guards the list of records and also the writes to the slots in release(), so a thread holding
  // it sees a record as either being linked, done, or free.
  std::mutex lock;
  std::condition_variable done;
  std::vector<std::pair<const void*, thread::ExecEnv*>> records;
};

// Made on first use and kept: the kernel has no global constructors.
LinkingState& state() noexcept {
  static LinkingState* s = new LinkingState();
  return *s;
}

// Takes the lock inside a GC-safe region, so that a thread blocked on it
// never holds up a collection.
void lockSafely(std::unique_lock<std::mutex>& lk) noexcept {
  util::runGCSafe([&] { lk.lock(); });
}

// Marks the record as linked by this thread, waiting while another thread
// links it. False when the record is done meanwhile (`done` says so) or when
// this thread already links it (a re-entry, which then proceeds unmarked).
bool claim(thread::ExecEnv* ee, const void* record, const std::atomic<uint64_t>& done,
           bool* owner) noexcept {
  // Deferred, so that the lock is taken inside the GC-safe region and not by the constructor.
  std::unique_lock<std::mutex> lk(state().lock, std::defer_lock);
  lockSafely(lk);
  for (;;) {
    // Tested under the lock on each round, because another thread may have published between the
    // caller's unlocked read and this point, or during the wait.
    if (done.load(std::memory_order_acquire) != 0) return false;
    auto& records = state().records;
    auto it = records.begin();
    while (it != records.end() && it->first != record) ++it;
    // Nobody is linking the record. A waiter also gets here when the earlier owner failed: the
    // slot is still 0 and the mark is gone, so the waiter takes over and tries for itself.
    if (it == records.end()) {
      records.emplace_back(record, ee);
      *owner = true;
      return true;
    }
    // The same thread came back to a record it is already linking. Waiting would deadlock, as only
    // this thread can finish the work. It gets true with *owner false, so that its release()
    // leaves the outer call's mark in place.
    if (it->second == ee) {
      *owner = false;
      return true;
    }
    // The wait gives up the lock while asleep and holds it again on return. The search then starts
    // over, since the list may have changed and the wake-up may concern another record.
    util::runGCSafe([&] { state().done.wait(lk); });
  }
}

// Ends this thread's linking of the record: on success registers the slots
// and stores the values (the appendix before the entry point), then wakes
// the waiters.
void release(const void* record, bool owner, uint64_t* objectSlot, uint64_t object,
             std::atomic<uint64_t>* entrySlot, uint64_t entry) noexcept {
  std::unique_lock<std::mutex> lk(state().lock, std::defer_lock);
  lockSafely(lk);
  // The slot that marks a record as done depends on its kind: the entry point for call sites, the
  // object itself for constants, which pass a null entrySlot.
  const bool unset = entrySlot == nullptr
                         ? reinterpret_cast<std::atomic<uint64_t>*>(objectSlot)->load() == 0
                         : entrySlot->load() == 0;
  // Skips the store after a failure, which is passed in as 0, and also when a nested call has
  // already published. In the second case the outer call's result is dropped, so a slot never
  // changes once it is set.
  if (unset && (entrySlot == nullptr ? object != 0 : entry != 0)) {
    // A call site may have no appendix; its slot then stays 0 and is not registered.
    if (object != 0) {
      jobject::strings::DirectGlobalReferenceManager::add(objectSlot);
      reinterpret_cast<std::atomic<uint64_t>*>(objectSlot)
          ->store(object, std::memory_order_release);
    }
    // Stored last and with release order: a thread whose acquire load sees the entry point also
    // sees the appendix that belongs to it.
    if (entrySlot != nullptr) entrySlot->store(entry, std::memory_order_release);
  }
  // A re-entrant call must not remove the mark, because the outer call is still linking.
  if (owner) {
    auto& records = state().records;
    for (auto it = records.begin(); it != records.end(); ++it) {
      if (it->first == record) {
        records.erase(it);
        break;
      }
    }
  }
  // Unlocking first spares the woken threads from blocking on the lock at once. All are woken
  // because the one condition serves every record, and a single wake-up could reach a thread that
  // waits for a different one.
  lk.unlock();
  state().done.notify_all();
}

// The records hold plain integers, so this view supplies the acquire and release ordering that the
// unlocked reads depend on.
std::atomic<uint64_t>& atomicSlot(uint64_t* slot) noexcept {
  return *reinterpret_cast<std::atomic<uint64_t>*>(slot);
}

ClassOrInterfTypeDesc* hostOf(uint64_t hostClass) noexcept {
  return reinterpret_cast<ClassOrInterfTypeDesc*>(hostClass);
}

// String references in a record are resolved against the component of its host class, so they must
// not be combined with another class's component.
const bincomps::ComponentDescriptor* componentOf(uint64_t hostClass) noexcept {
  return reinterpret_cast<const bincomps::ComponentDescriptor*>(hostOf(hostClass)->compDesc);
}

uint64_t hostClassObject(uint64_t hostClass) noexcept {
  return natives::lang::reflect::ReflectionObjects::classObjectOf(hostOf(hostClass)->asTypeDesc());
}

// Classes named by a record are looked up with this loader, as seen from the class that contains
// the site.
uint64_t hostLoader(uint64_t hostClass) noexcept {
  return typedesc::classobj::ClassObject::getClassLoader(
      typedesc::classobj::ClassObject::fromReference(hostClassObject(hostClass)));
}

uint64_t string(thread::ExecEnv* ee, uint64_t hostClass, uint32_t ref) noexcept {
  return jobject::JavaString::newStringFromBytes(ee, ref, componentOf(hostClass));
}

// The text with '/' replaced by '.', loaded by the host's loader.
uint64_t loadClass(thread::ExecEnv* ee, uint64_t hostClass, uint32_t ref) noexcept {
  // Constant pool names use slashes while the loader is given dots: "java/util/List" becomes
  // "java.util.List".
  util::BStringBuffer name;
  name.appendStringRef(componentOf(hostClass), ref);
  name.replaceChar('/', '.');
  const uint64_t cls = classload::ClassLoading::loadClass(ee, hostLoader(hostClass), name.chars());
  name.free();
  return cls;
}

// Calls a static library method and returns its result. A 0 means either that an exception is
// pending or that the method answered null; callers that need the difference look at exceptionObj.
uint64_t callStatic(thread::ExecEnv* ee, const char* className, const char* name,
                    const char* descriptor, const uint64_t* args, int32_t count) noexcept {
  ClassOrInterfTypeDesc* td = bootstrap::JavaCalls::bootClass(ee, className);
  if (td == nullptr || !classload::ClassInitialization::ensureInitialized(ee, td)) return 0;
  const uint64_t code = bootstrap::JavaCalls::findMethod(td, name, descriptor);
  if (code == 0) {
    // A missing method means that runtime and class library do not fit together, so this is fatal
    // and not a Java exception.
    QKRN_RUNTIME_ERROR("%s.%s%s is missing from the class library", className, name, descriptor);
  }
  const uint64_t result = bootstrap::JavaCalls::call(ee, code, args, count);
  // After an exception the returned word has no meaning and is replaced by 0.
  return ee->exceptionObj == 0 ? result : 0;
}

// A MethodType of a method descriptor, its classes loaded by the host's loader
// (a missing one is a NoClassDefFoundError).
uint64_t methodType(thread::ExecEnv* ee, uint64_t hostClass, uint32_t ref) noexcept {
  const uint64_t descriptor = string(ee, hostClass, ref);
  if (descriptor == 0) return 0;
  const uint64_t args[] = {descriptor, hostLoader(hostClass)};
  return callStatic(ee, kNativesClass, kFromDescriptor, kFromDescriptorDescriptor, args, 2);
}

// Gathers the arguments one by one and gives up at the first 0, so no further Java code runs with
// an exception pending from an earlier step.
uint64_t linkMethodHandle(thread::ExecEnv* ee, MethodHandleCPCache* cache) noexcept {
  const uint64_t host = cache->hostClass;
  const uint64_t cls = loadClass(ee, host, cache->clazz);
  if (cls == 0) return 0;
  util::BStringBuffer sig;
  sig.appendStringRef(componentOf(host), cache->sig);
  // Method descriptors start with a parenthesis, as in "(I)V"; field descriptors such as "I" do
  // not.
  const bool isMethod = sig.chars()[0] == '(';
  sig.free();
  // A method's type is a MethodType; a field's is its descriptor, which the
  // library resolves with the caller's loader.
  const uint64_t type = isMethod ? methodType(ee, host, cache->sig) : string(ee, host, cache->sig);
  if (type == 0) return 0;
  const uint64_t name = string(ee, host, cache->name);
  if (name == 0) return 0;
  const uint64_t args[] = {hostClassObject(host), cache->refKind, cls, name, type};
  return callStatic(ee, kNativesClass, kLinkConstant, kLinkConstantDescriptor, args, 5);
}

// The boxed value of static argument i.
uint64_t staticArgument(thread::ExecEnv* ee, InvokeDynamicCPCache* cache, uint32_t i) noexcept {
  using natives::lang::reflect::WrapperUtils;
  InvokeDynamicCPCache_Arg& arg = cache->args[i];
  // The tags are those of the class file's constant pool. Tags 3 to 6 carry the primitive value in
  // the record itself, 7 and 8 a string reference, and 15 and 16 the address of another cache
  // record.
  switch (arg.tag) {
    case 3:
      return WrapperUtils::box(ee, WrapperUtils::INT, &arg.value.i);
    case 4:
      return WrapperUtils::box(ee, WrapperUtils::FLOAT, &arg.value.f);
    case 5:
      return WrapperUtils::box(ee, WrapperUtils::LONG, &arg.value.l);
    case 6:
      return WrapperUtils::box(ee, WrapperUtils::DOUBLE, &arg.value.d);
    case 7:
      return loadClass(ee, cache->hostClass, arg.value.str);
    case 8: {
      const uint64_t text = string(ee, cache->hostClass, arg.value.str);
      // A string constant has to be the same object as an equal literal elsewhere, hence the
      // interning.
      return text == 0 ? 0 : natives::lang::StringNatives::intern(ee, text);
    }
    case 15:
      // Resolved through its own record, which is claimed while the site is still marked.
      // Arguments that share a record therefore get the same handle.
      return IndyLinking::resolveMethodHandle(
          ee, reinterpret_cast<MethodHandleCPCache*>(arg.value.methodHandle));
    case 16:
      return IndyLinking::resolveMethodType(
          ee, reinterpret_cast<MethodTypeCPCache*>(arg.value.methodType));
    default:
      QKRN_RUNTIME_ERROR("Unexpected constant tag %d for bootstrap method argument",
                         static_cast<int>(arg.tag));
  }
}

// The code address of the static invoker member name the library answered,
// and the appendix it left in element 0 of `appendixResult`.
void readInvoker(uint64_t member, uint64_t appendixResult, uint64_t* entry,
                 uint64_t* appendix) noexcept {
  // Offsets are looked up by field name and type in the object's class, so the layout of
  // MemberName is not fixed here; a negative offset means that the field is absent.
  const int32_t flagsOffset =
      classload::LibraryObjects::instanceFieldOffsetOf(member, "flags", "I");
  const int32_t entryOffset =
      classload::LibraryObjects::instanceFieldOffsetOf(member, "entryPoint", "J");
  if (flagsOffset < 0 || entryOffset < 0) {
    QKRN_RUNTIME_ERROR("java.lang.invoke.MemberName lacks its flags or entryPoint");
  }
  const int32_t flags = *classload::LibraryObjects::field<int32_t>(member, flagsOffset);
  const int32_t kind = (flags >> kMemberReferenceKindShift) & kMemberReferenceKindMask;
  if (kind != kInvokeStatic) QKRN_RUNTIME_ERROR("invoker with unexpected reference kind %d", kind);
  *entry = *classload::LibraryObjects::field<uint64_t>(member, entryOffset);
  // A published 0 would read as unresolved, so an invoker without code is fatal here.
  if (*entry == 0) QKRN_RUNTIME_ERROR("unresolved invoker");
  *appendix = reinterpret_cast<uint64_t*>(
      jobject::Ref(appendixResult).bodyAs<jobject::JavaArray>()->firstElement())[0];
}

// The library methods return just the member name, so a one-element array serves as the output
// parameter for the appendix.
uint64_t newAppendixResult(thread::ExecEnv* ee) noexcept {
  auto* objectTD = typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object)->asTypeDesc();
  return memory::jalloc::Allocator::newArrayOf(ee, objectTD, 1);
}

// Links an invoke/invokeExact site: the library's invoker of the site's type
// and name, which takes the handle, the arguments and the appendix.
bool linkHandleSite(thread::ExecEnv* ee, InvokeHandleCPCache* cache, uint64_t* entry,
                    uint64_t* appendix) noexcept {
  const uint64_t host = cache->hostClass;
  const uint64_t appendixResult = newAppendixResult(ee);
  if (appendixResult == 0) return false;
  const uint64_t name = string(ee, host, cache->name);
  if (name == 0) return false;
  const uint64_t type = methodType(ee, host, cache->signature);
  if (type == 0) return false;
  auto* handleTD = bootstrap::JavaCalls::bootClass(ee, "java.lang.invoke.MethodHandle");
  if (handleTD == nullptr) return false;
  const uint64_t handleClass =
      natives::lang::reflect::ReflectionObjects::classObjectOf(handleTD->asTypeDesc());
  // The kind is invokeVirtual because invoke and invokeExact are instance methods of MethodHandle.
  // The invoker that comes back is nevertheless static, which readInvoker() checks.
  const uint64_t args[] = {hostClassObject(host), kInvokeVirtual, handleClass, name, type,
                           appendixResult};
  const uint64_t member =
      callStatic(ee, kNativesClass, kLinkMethod, kLinkMethodDescriptor, args, 6);
  // With an exception pending this is an ordinary failure that the caller passes on. A null answer
  // without one breaks the agreement with the library and is fatal.
  if (member == 0) {
    if (ee->exceptionObj == 0) QKRN_RUNTIME_ERROR("unresolved invoker");
    return false;
  }
  readInvoker(member, appendixResult, entry, appendix);
  return true;
}

// Links the site: the member name of the static invoker the library answers,
// its code address in *entry and the appendix in *appendix.
bool linkSite(thread::ExecEnv* ee, InvokeDynamicCPCache* cache, uint64_t* entry,
              uint64_t* appendix) noexcept {
  const uint64_t host = cache->hostClass;
  auto* objectTD = typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object)->asTypeDesc();
  const uint64_t appendixResult = newAppendixResult(ee);
  if (appendixResult == 0) return false;
  // The bootstrap handle has a record of its own, so sites that share that record link the handle
  // once.
  const uint64_t bootstrap = IndyLinking::resolveMethodHandle(
      ee, reinterpret_cast<MethodHandleCPCache*>(cache->bootMethod));
  if (bootstrap == 0) return false;
  // Without static arguments the library receives null instead of an empty array.
  uint64_t statics = 0;
  if (cache->argsNum > 0) {
    statics =
        memory::jalloc::Allocator::newArrayOf(ee, objectTD, static_cast<int32_t>(cache->argsNum));
    if (statics == 0) return false;
    for (uint32_t i = 0; i < cache->argsNum; ++i) {
      const uint64_t value = staticArgument(ee, cache, i);
      // Primitives are boxed, so even the int constant 0 yields a nonzero reference, and 0 can
      // only mean failure. An int 5 followed by a string gives an array of an Integer and the
      // interned String.
      if (value == 0) return false;
      reinterpret_cast<uint64_t*>(
          jobject::Ref(statics).bodyAs<jobject::JavaArray>()->firstElement())[i] = value;
    }
  }
  const uint64_t name = string(ee, host, cache->name);
  if (name == 0) return false;
  const uint64_t type = methodType(ee, host, cache->signature);
  if (type == 0) return false;
  const uint64_t args[] = {hostClassObject(host), bootstrap, name, type, statics, appendixResult};
  const uint64_t member =
      callStatic(ee, kNativesClass, kLinkCallSite, kLinkCallSiteDescriptor, args, 6);
  if (member == 0) {
    if (ee->exceptionObj == 0) QKRN_RUNTIME_ERROR("unresolved invoker");
    return false;
  }
  readInvoker(member, appendixResult, entry, appendix);
  return true;
}

}  // namespace

uint64_t IndyLinking::resolveInvokeDynamic(thread::ExecEnv* ee,
                                           InvokeDynamicCPCache* cache) noexcept {
  std::atomic<uint64_t>& entrySlot = atomicSlot(&cache->entryPoint);
  uint64_t entry = entrySlot.load(std::memory_order_acquire);
  // The usual path once a site is linked: a single acquire load and no lock.
  if (entry != 0) return entry;
  bool owner = false;
  // False means that another thread finished the link in the meantime; its result is picked up by
  // the load at the end.
  if (claim(ee, cache, entrySlot, &owner)) {
    uint64_t appendix = 0;
    const bool linked = linkSite(ee, cache, &entry, &appendix);
    // Has to run after a failure as well, since it removes the mark and wakes the waiters. The
    // zeros keep the slots unset.
    release(cache, owner, &cache->appendix, linked ? appendix : 0, &entrySlot, linked ? entry : 0);
    if (!linked) return 0;
  }
  // Reads the slot again because a nested call may have published first, in which case the local
  // entry is not the one in use.
  return entrySlot.load(std::memory_order_acquire);
}

// Follows the same protocol as resolveInvokeDynamic(); only the linking step differs.
uint64_t IndyLinking::resolveInvokeHandle(thread::ExecEnv* ee,
                                          InvokeHandleCPCache* cache) noexcept {
  std::atomic<uint64_t>& entrySlot = atomicSlot(&cache->entryPoint);
  uint64_t entry = entrySlot.load(std::memory_order_acquire);
  if (entry != 0) return entry;
  bool owner = false;
  if (claim(ee, cache, entrySlot, &owner)) {
    uint64_t appendix = 0;
    const bool linked = linkHandleSite(ee, cache, &entry, &appendix);
    release(cache, owner, &cache->appendix, linked ? appendix : 0, &entrySlot, linked ? entry : 0);
    if (!linked) return 0;
  }
  return entrySlot.load(std::memory_order_acquire);
}

uint64_t IndyLinking::resolveMethodHandle(thread::ExecEnv* ee,
                                          MethodHandleCPCache* cache) noexcept {
  std::atomic<uint64_t>& slot = atomicSlot(&cache->resolvedObj);
  uint64_t object = slot.load(std::memory_order_acquire);
  if (object != 0) return object;
  bool owner = false;
  if (claim(ee, cache, slot, &owner)) {
    object = linkMethodHandle(ee, cache);
    // The object slot doubles as the done mark, so no entry slot is passed.
    release(cache, owner, &cache->resolvedObj, object, nullptr, 0);
    if (object == 0) return 0;
  }
  // Returning the slot's content gives all callers the same object, even if a nested call linked
  // another one first.
  return slot.load(std::memory_order_acquire);
}

uint64_t IndyLinking::resolveMethodType(thread::ExecEnv* ee, MethodTypeCPCache* cache) noexcept {
  std::atomic<uint64_t>& slot = atomicSlot(&cache->resolvedObj);
  uint64_t object = slot.load(std::memory_order_acquire);
  if (object != 0) return object;
  bool owner = false;
  if (claim(ee, cache, slot, &owner)) {
    // Needs no linking call of its own: the MethodType built from the descriptor is already the
    // constant.
    object = methodType(ee, cache->hostClass, cache->signature);
    release(cache, owner, &cache->resolvedObj, object, nullptr, 0);
    if (object == 0) return 0;
  }
  return slot.load(std::memory_order_acquire);
}

}  // namespace qkrn::indy

// Entry point with C linkage, callable by its plain symbol name. It returns a code address, or 0
// on failure; the appendix is left in the record for the caller to read.
extern "C" uint64_t VR_ResolveInvokeDynamic_body(qkrn::thread::ExecEnv* ee,
                                                 qkrn::indy::InvokeDynamicCPCache* cache) noexcept {
  return qkrn::indy::IndyLinking::resolveInvokeDynamic(ee, cache);
}

extern "C" uint64_t VR_ResolveInvokeHandle_body(qkrn::thread::ExecEnv* ee,
                                                qkrn::indy::InvokeHandleCPCache* cache) noexcept {
  return qkrn::indy::IndyLinking::resolveInvokeHandle(ee, cache);
}

// Unlike the two call site entries, this returns the resolved object and not a code address.
extern "C" uint64_t VR_ResolveMethodHandleConstant_body(
    qkrn::thread::ExecEnv* ee, qkrn::indy::MethodHandleCPCache* cache) noexcept {
  return qkrn::indy::IndyLinking::resolveMethodHandle(ee, cache);
}

extern "C" uint64_t VR_ResolveMethodTypeConstant_body(
    qkrn::thread::ExecEnv* ee, qkrn::indy::MethodTypeCPCache* cache) noexcept {
  return qkrn::indy::IndyLinking::resolveMethodType(ee, cache);
}
