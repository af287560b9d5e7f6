/*
 * Lets the C++ runtime call compiled Java code and plugs Java-backed callbacks into layers that
 * know no Java classes. A call takes one road: bootClass or an object's header gives a descriptor,
 * findMethod turns name and descriptor into a code address, and call passes 64-bit argument slots
 * to it. Failures travel as the pending exception in the ExecEnv, so a 0 result has to be read
 * together with exceptionObj. The install functions just store function pointers, which must be in
 * place before the threads or class loading that use them start. bindThreadLayer also publishes
 * the binding that attachSystemThread looks for when a runtime thread wants its Java thread
 * object.
 */
#include "runtime/bootstrap/JavaCalls.h"

#include <unistd.h>

#include "runtime/classload/ClassLinking.h"
#include "runtime/classload/ClassLoaderUpcalls.h"
#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/LibraryObjects.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/excepts/MetaCall.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/memory/gc/CollectorThreads.h"
#include "runtime/memory/gc/Finalization.h"
#include "runtime/memory/gc/GCInvocation.h"
#include "runtime/memory/gc/WeakRefs.h"
#include "runtime/memory/gc/policies/GCMem.h"
#include "runtime/memory/gc/policies/MemoryPolicy.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/natives/JavaThreadObjects.h"
#include "runtime/natives/java/lang/ThreadObjects.h"
#include "runtime/os/OSThread.h"
#include "runtime/os/SignalDispatcher.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/thread/JavaCall.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/thread/MainThread.h"
#include "runtime/thread/ThreadSettings.h"
#include "runtime/thread/sync/JavaLockStatistics.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::bootstrap {

namespace {

using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::Members;

// The generic call's record with the arguments it passes.
struct ArgumentsCall {
  // Has to stay the first member: prepareArguments receives a MetaCall pointer and casts it back
  // to the whole record.
  util::MetaCall call;
  // Borrowed from the caller, often a local array there, so it must stay valid until
  // JavaCalls::call returns.
  const uint64_t* args;
  int32_t count;
};

// The callback JavaCalls::call hands to MetaCall::init. It copies the slots in order, with the
// receiver, if the method has one, in slot 0.
void prepareArguments(util::MetaCall* call, util::MetaCallArgsBuffer* buffer) noexcept {
  auto* c = reinterpret_cast<ArgumentsCall*>(call);
  // References, ints and booleans go through addLong alike, so a caller must have widened narrower
  // values to 64 bits beforehand. Floating-point arguments have no road here.
  for (int32_t i = 0; i < c->count; ++i) buffer->addLong(static_cast<int64_t>(c->args[i]));
}

// Thread-layer callbacks over the compiled classes.
constinit ClassTypeDesc* threadClass = nullptr;
// bindThreadLayer stores both descriptors before it publishes the binding with the allocation
// callbacks, so those callbacks don't meet a null class.
constinit ClassTypeDesc* threadGroupClass = nullptr;

// Allocates without running a constructor; the binding carries the constructors separately as
// threadConstructor and unnamedThreadConstructor.
uint64_t allocateThread(thread::ExecEnv* self) noexcept {
  return memory::jalloc::Allocator::newInstance(self, threadClass);
}
uint64_t allocateThreadGroup(thread::ExecEnv* self) noexcept {
  return memory::jalloc::Allocator::newInstance(self, threadGroupClass);
}
// The length counts elements, and the class's own descriptor serves as the element type, so the
// result is a Thread[].
uint64_t newThreadArray(thread::ExecEnv* self, int32_t length) noexcept {
  return memory::jalloc::Allocator::newArrayOf(self, threadClass->asTypeDesc(), length);
}
uint64_t newString(thread::ExecEnv* self, const char* text) noexcept {
  return jobject::JavaString::newStringUTF(self, text);
}
// Like the throw callbacks after it, this raises a Java exception in the ExecEnv and returns
// normally. The C++ caller must then return by itself.
void throwInterrupted(thread::ExecEnv* self, const char* message) noexcept {
  excepts::StandardExceptions::throwCode(self, excepts::ExceptionCode::InterruptedException,
                                         message);
}
void throwThreadDeath(thread::ExecEnv* self) noexcept {
  excepts::StandardExceptions::throwCode(self, excepts::ExceptionCode::ThreadDeath);
}
void throwOutOfMemory(thread::ExecEnv* self, const char* message) noexcept {
  excepts::StandardExceptions::throwCode(self, excepts::ExceptionCode::OutOfMemoryError, message);
}
void throwArrayIndex(thread::ExecEnv* self) noexcept {
  excepts::StandardExceptions::throwCode(self,
                                         excepts::ExceptionCode::ArrayIndexOutOfBoundsException);
}
// Compares descriptors for identity, so a subclass of OutOfMemoryError answers false. The
// reference must not be null, because its header is read first.
bool isExactlyOutOfMemoryError(uint64_t throwable) noexcept {
  const auto* td = reinterpret_cast<const ClassOrInterfTypeDesc*>(
      jobject::JavaObj::headerOfReference(throwable)->typeDesc);
  return td != nullptr && td == typedesc::CoreTypeDescs::get(typedesc::CoreClass::OutOfMemoryError);
}

// Answers -1 for a field that is absent or found but not reflected. bindThreadLayer relies on the
// negative value to tell a missing field from a real offset.
int32_t fieldOffset(ClassOrInterfTypeDesc* td, const char* name, const char* signature) noexcept {
  const int32_t i = Members::findField(td, name, signature);
  if (i < 0 || !Members::isReflected(td, static_cast<uint32_t>(i))) return -1;
  return Members::fieldOffset(td, static_cast<uint32_t>(i));
}

// Null when findMethod finds nothing, since its 0 converts to a null pointer.
natives::JavaMethod method(ClassOrInterfTypeDesc* td, const char* name, const char* descriptor) {
  return reinterpret_cast<natives::JavaMethod>(JavaCalls::findMethod(td, name, descriptor));
}

// The run()V of a thread object's own class, or the nearest inherited one.
natives::JavaMethod threadRunOf(uint64_t thread) noexcept {
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(
      jobject::JavaObj::headerOfReference(thread)->typeDesc);
  // The search starts at the class in the object's header, so a Thread subclass that overrides run
  // gets its own method, while one that doesn't ends at Thread.run.
  return method(td, "run", "()V");
}

// The class loaders' half of the class road: Java loaders asked through
// their own methods and fields.
uint64_t loaderLoadClass(thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept {
  auto* self = ee;
  // Starting from the loader's own class makes an overridden loadClass win over the one inherited
  // from ClassLoader; findMethod does no virtual dispatch later.
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(
      jobject::JavaObj::headerOfReference(loader)->typeDesc);
  const uint64_t code =
      JavaCalls::findMethod(td, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
  if (code == 0) {
    excepts::StandardExceptions::throwCode(self, excepts::ExceptionCode::NoSuchMethodError,
                                           "loadClass");
    return 0;
  }
  // The name has to become a Java String before the call; if that allocation fails, its exception
  // stays pending and the loader isn't asked.
  const uint64_t text = jobject::JavaString::newStringUTF(self, name);
  if (text == 0) return 0;
  const uint64_t args[] = {loader, text};
  const uint64_t cls = JavaCalls::call(self, code, args, 2);
  // A loader that returns null without throwing also gives 0, so the caller tells the two cases
  // apart by the pending exception.
  return self->exceptionObj == 0 ? cls : 0;
}

// Answers 0 both when the object has no such field and when the parent is null, which in Java
// stands for the boot loader.
uint64_t loaderParent(uint64_t loader) noexcept {
  const int32_t offset =
      classload::LibraryObjects::instanceFieldOffsetOf(loader, "parent", "Ljava/lang/ClassLoader;");
  return offset < 0 ? 0 : *classload::LibraryObjects::field<uint64_t>(loader, offset);
}

// The text belongs to the type descriptor, so the caller must not free it. No Java code runs here.
const char* loaderClassName(uint64_t loader) noexcept {
  const auto* td = reinterpret_cast<const typedesc::ElemTypeDesc*>(
      jobject::JavaObj::headerOfReference(loader)->typeDesc);
  return td != nullptr ? td->nameText() : "?";
}

// An exception of a class without an ExceptionCode, raised by name: the
// boot loader's class, compiled and initialised, made with its message
// constructor (or its no-argument one).
uint64_t newNamedException(thread::ExecEnv* ee, const char* className,
                           const char* message) noexcept {
  // The finished exception is returned, not made pending; the caller raises it. A result of 0
  // means that it could not be made.
  ClassOrInterfTypeDesc* td = JavaCalls::bootClass(ee, className);
  if (td == nullptr || !td->asTypeDesc()->isClass() ||
      !classload::ClassInitialization::ensureInitialized(ee, td)) {
    return 0;
  }
  // Looks at declared methods alone, because constructors aren't inherited: a superclass's
  // constructor would leave the subclass's part unset.
  auto constructor = [td](const char* descriptor) noexcept {
    const int32_t i = Members::findDeclaredMethod(td, "<init>", descriptor);
    return i < 0 ? nullptr
                 : reinterpret_cast<thread::JavaCall::Method>(
                       td->methodCodeAddress(static_cast<uint32_t>(i)));
  };
  thread::JavaCall::Method withString = constructor("(Ljava/lang/String;)V");
  thread::JavaCall::Method noArgs = constructor("()V");
  // Tested before the allocation, so no object is made that nothing could construct.
  if (withString == nullptr && noArgs == nullptr) return 0;
  // The cast to ClassTypeDesc holds because isClass was checked above; an interface has already
  // been turned away.
  const uint64_t object =
      memory::jalloc::Allocator::newInstance(ee, static_cast<ClassTypeDesc*>(td));
  if (object == 0) return 0;
  // Stays 0 when there is no message, and the String constructor then receives null. If the class
  // has just the no-argument constructor, the message is dropped.
  uint64_t text = 0;
  if (message != nullptr && withString != nullptr) {
    text = jobject::JavaString::newStringUTF(ee, message);
    if (text == 0) return 0;
  }
  if (withString != nullptr) {
    thread::JavaCall::invoke(ee, withString, object, text);
  } else {
    thread::JavaCall::invoke(ee, noArgs, object);
  }
  // A constructor that throws leaves its own exception pending, and the half-built object isn't
  // handed out.
  return ee->exceptionObj == 0 ? object : 0;
}

// new java.lang.management.MemoryUsage(init, used, committed, max) of our
// class library; 0 with the exception pending (the constructor's checks
// raise IllegalArgumentException).
uint64_t newMemoryUsage(thread::ExecEnv* ee,
                        const memory::gc::policies::PoolUsage& usage) noexcept {
  ClassOrInterfTypeDesc* td = JavaCalls::bootClass(ee, "java.lang.management.MemoryUsage");
  if (td == nullptr || !classload::ClassInitialization::ensureInitialized(ee, td)) return 0;
  const int32_t i = Members::findDeclaredMethod(td, "<init>", "(JJJJ)V");
  // The class check guards the cast below as well as the constructor lookup, which must find
  // exactly the four-long form.
  if (i < 0 || !td->asTypeDesc()->isClass()) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoSuchMethodError,
                                           "java.lang.management.MemoryUsage.<init>(JJJJ)V");
    return 0;
  }
  const uint64_t object =
      memory::jalloc::Allocator::newInstance(ee, static_cast<ClassTypeDesc*>(td));
  if (object == 0) return 0;
  // The receiver goes first, then the four longs in the constructor's parameter order. That makes
  // five slots, so swapping two of them would silently swap the reported figures.
  const uint64_t args[5] = {object, usage.init, usage.used, usage.committed, usage.max};
  JavaCalls::call(ee, td->methodCodeAddress(static_cast<uint32_t>(i)), args, 5);
  return ee->exceptionObj == 0 ? object : 0;
}

// ClassLoader.findNative(loader, name): the symbol in the libraries the
// loader (or, for the boot loader, the system) loaded; 0 when none has it.
void* loaderFindNative(thread::ExecEnv* ee, uint64_t loader, const char* name) noexcept {
  auto* self = ee;
  ClassOrInterfTypeDesc* td = JavaCalls::bootClass(self, "java.lang.ClassLoader");
  if (td == nullptr) return nullptr;
  const uint64_t code =
      JavaCalls::findMethod(td, "findNative", "(Ljava/lang/ClassLoader;Ljava/lang/String;)J");
  // A missing findNative counts as "no symbol" and raises nothing here, unlike a missing
  // loadClass, which raises NoSuchMethodError.
  if (code == 0) return nullptr;
  const uint64_t text = jobject::JavaString::newStringUTF(self, name);
  if (text == 0) return nullptr;
  // The loader is the method's first parameter, not a receiver: the descriptor lists two
  // parameters and two slots are passed. A loader of 0 is therefore a legal argument.
  const uint64_t args[] = {loader, text};
  const uint64_t address = JavaCalls::call(self, code, args, 2);
  // The Java long carries the raw address. After an exception the value means nothing, so null is
  // answered and the exception stays pending.
  return self->exceptionObj == 0 ? reinterpret_cast<void*>(address) : nullptr;
}

// Answers 0 when the field is missing or holds null, as it does for a loader that isn't parallel
// capable.
uint64_t loaderParallelLockMap(uint64_t loader) noexcept {
  const int32_t offset = classload::LibraryObjects::instanceFieldOffsetOf(
      loader, "parallelLockMap", "Ljava/util/concurrent/ConcurrentHashMap;");
  return offset < 0 ? 0 : *classload::LibraryObjects::field<uint64_t>(loader, offset);
}

// The names of ClassLoader.loadedLibraryNames (a Vector of Strings), in
// list order, as modified UTF-8; none before ClassLoader is loaded.
void forEachLoadedLibraryName(void (*visit)(const char* name, void* arg) noexcept,
                              void* arg) noexcept {
  thread::ExecEnv* ee = thread::ExecEnv::current();
  // A thread without an ExecEnv can't look up classes, so it visits nothing.
  if (ee == nullptr) return;
  const uint64_t loaderClass =
      classload::ClassLoading::findLoadedClass(ee, 0, "java.lang.ClassLoader");
  const auto* names = static_cast<const uint64_t*>(classload::LibraryObjects::staticField(
      loaderClass, "loadedLibraryNames", "Ljava/util/Vector;"));
  // Two cases end here: the static field was not found, or its slot still holds null because the
  // class's initialiser hasn't filled it.
  if (names == nullptr || *names == 0) return;
  const uint64_t vector = *names;
  const int32_t dataOffset = classload::LibraryObjects::instanceFieldOffsetOf(
      vector, "elementData", "[Ljava/lang/Object;");
  const int32_t countOffset =
      classload::LibraryObjects::instanceFieldOffsetOf(vector, "elementCount", "I");
  if (dataOffset < 0 || countOffset < 0) return;
  const uint64_t data = *classload::LibraryObjects::field<uint64_t>(vector, dataOffset);
  const int32_t count = *classload::LibraryObjects::field<int32_t>(vector, countOffset);
  if (data == 0) return;
  auto* array = reinterpret_cast<jobject::JavaArray*>(jobject::JavaObj::fromReference(data));
  const auto* elements = reinterpret_cast<const uint64_t*>(array->firstElement());
  // Bounded by both elementCount and the array's length, since the two are read separately and
  // without the Vector's lock. With a count of 3 and an array of 10, indexes 0 to 2 are visited;
  // with a count of 11 the loop would still stop after index 9.
  for (int32_t i = 0; i < count && static_cast<uint32_t>(i) < array->length; ++i) {
    if (elements[i] == 0) continue;
    util::BStringBuffer text;
    text.appendJavaStringUtf(elements[i]);
    // The characters live just for this call, as the buffer is freed right after it; a visitor
    // that keeps the name must copy it.
    visit(text.chars(), arg);
    text.free();
  }
}

// The object's finalize()V; an exception it throws stays pending for the
// caller, which discards it.
void runFinalizer(thread::ExecEnv* self, uint64_t object) noexcept {
  // The search begins at the object's own class, so the most derived finalize runs. Calling
  // super.finalize is left to the Java code, as in the language.
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(
      jobject::JavaObj::headerOfReference(object)->typeDesc);
  const uint64_t code = JavaCalls::findMethod(td, "finalize", "()V");
  if (code == 0) return;
  // The receiver is the sole argument, so the address of the local serves as a one-element array.
  JavaCalls::call(self, code, &object, 1);
}

// A Java priority, which runs from 1 to 10: above the normal 5 that the Invoker and the secondary
// finalizer get.
constexpr int32_t kFinalizerPriority = 8;

// A runtime thread that runs Java code gets its Java thread object: the
// name in the system group, a daemon, the priority. Without the object (the
// thread layer not bound to our Thread, or no memory) it still does its
// work.
void attachSystemThread(thread::ExecEnv* self, const char* name, int32_t priority) noexcept {
  // Java code runs here: the stack's limit guards its depth.
  self->stackBase = os::OSThread::stackLimit();
  // allocateThread stays null until bindThreadLayer publishes the binding, so it doubles as the
  // mark that Thread objects can be made at all.
  const auto& b = natives::JavaThreadObjects::binding;
  if (b.allocateThread == nullptr) return;
  {
    // The scope ends before the priority is set. If opening it leaves an exception pending,
    // creating the object isn't attempted.
    thread::JavaCall::ManagedScope scope(self, b.javaThreadClass);
    if (self->exceptionObj == 0) {
      thread::JavaThread::initThreadObjectForAttachedThread(self, thread::MainThread::systemGroup(),
                                                            name, true);
    }
  }
  const uint64_t thread = self->getThreadObject();
  if (self->exceptionObj == 0 && thread != 0) {
    // Writes the object's field directly, without going through Thread.setPriority.
    natives::JavaThreadObjects::priority(thread) = priority;
  }
  // A failure here must not survive: callers judge a Java call by exceptionObj, so a leftover
  // would look like the failure of this thread's first call.
  self->exceptionObj = 0;
}

// Must run on the new thread itself, because attachSystemThread takes the stack limit of the
// current thread. The same holds for the other start callbacks.
void startFinalizerThread(thread::ExecEnv* self) noexcept {
  attachSystemThread(self, "Finalizer", kFinalizerPriority);
}

// The GC Invoker, a daemon of the system group at the normal priority.
void startInvokerThread(thread::ExecEnv* self) noexcept {
  attachSystemThread(self, "System thread I", natives::lang::ThreadObjects::NORM_PRIORITY);
}

void startSecondaryFinalizer(thread::ExecEnv* self) noexcept {
  attachSystemThread(self, "Secondary finalizer", natives::lang::ThreadObjects::NORM_PRIORITY);
}

// The highest Java priority.
constexpr int32_t kSignalDispatcherPriority = 10;
constexpr uint32_t kSignalDispatcherStackSize = thread::ThreadSettings::kJavaSystemThreadStackSize;

// The "Signal Dispatcher" thread: takes each handed-over signal and calls
// sun.misc.Signal.dispatch(int) with it. Without that method (a library
// that lacks it) signals are still taken, so raisers never wait forever.
[[noreturn]] void signalDispatcherLoop(thread::ExecEnv* self) noexcept {
  // Comes before the class is loaded and initialised, since that may run Java code, which needs
  // the stack limit set.
  attachSystemThread(self, "Signal Dispatcher", kSignalDispatcherPriority);
  // Resolved once, ahead of the loop; 0 records that there is no method to call.
  uint64_t dispatch = 0;
  if (ClassOrInterfTypeDesc* signal = JavaCalls::bootClass(self, "sun.misc.Signal");
      signal != nullptr && classload::ClassInitialization::ensureInitialized(self, signal)) {
    dispatch = JavaCalls::findMethod(signal, "dispatch", "(I)V");
  }
  // Drops what a failed load or initialisation left, otherwise the loop would report it as if the
  // first signal's handler had thrown it.
  self->exceptionObj = 0;
  for (;;) {
    // The cast through uint32_t zero-extends the int into its slot: signal 1 becomes the 64-bit
    // value 1, with the upper half clear.
    const uint64_t number = static_cast<uint32_t>(signals::SignalDispatcher::takeSignal());
    if (dispatch != 0) JavaCalls::call(self, dispatch, &number, 1);
    // A signal whose handler could not be started is not dropped silently:
    // the failure goes to the thread's uncaught-exception dispatch.
    if (const uint64_t escaped = self->exceptionObj; escaped != 0) {
      // Cleared before the dispatch, which runs Java code itself and must not start with an
      // exception pending. The local keeps the reference for it.
      self->exceptionObj = 0;
      if (const uint64_t thread = self->getThreadObject(); thread != 0) {
        thread::JavaThread::dispatchUncaughtException(self, thread, escaped);
      }
    }
    // Also discards what the uncaught-exception dispatch threw, so each signal starts with nothing
    // pending.
    self->exceptionObj = 0;
  }
}

// Answers false if either the thread record or the thread itself can't be had. The loop never
// returns, so the thread lasts as long as the process.
bool startSignalDispatcher() noexcept {
  thread::ExecEnv* record = memory::gc::CollectorThreads::newKernelThreadRecord();
  return record != nullptr && memory::gc::CollectorThreads::startKernelThread(
                                  record, &signalDispatcherLoop, kSignalDispatcherStackSize);
}

constexpr int32_t kSignalFileWatcherPriority = 5;
// 0x40000 is 262144 bytes, or 256 KiB.
constexpr uint32_t kSignalFileWatcherStackSize = 0x40000;

[[noreturn]] void signalFileWatcherLoop(thread::ExecEnv* self) noexcept {
  attachSystemThread(self, "Signal file watcher", kSignalFileWatcherPriority);
  for (;;) {
    // The sleep runs in a GC-safe section so that a collection needn't wait for it to end. Code
    // put inside that section must not touch heap objects; watchOnce stands outside it.
    memory::gc::sections::runGCSafe([] { ::usleep(signals::SignalThreads::kPollMicros); });
    signals::SignalThreads::watchOnce(self);
  }
}

bool startSignalFileWatcher() noexcept {
  thread::ExecEnv* record = memory::gc::CollectorThreads::newKernelThreadRecord();
  return record != nullptr && memory::gc::CollectorThreads::startKernelThread(
                                  record, &signalFileWatcherLoop, kSignalFileWatcherStackSize);
}

// ClassLoader.definePackage for a precompiled class's package, through the
// class library's helper that turns the seal jar into its URL.
void loaderDefinePackage(thread::ExecEnv* ee, uint64_t loader, const uint64_t* texts,
                         bool jarRelToJRE) noexcept {
  ClassOrInterfTypeDesc* td = JavaCalls::bootClass(ee, "java.lang.ClassLoader");
  if (td == nullptr) return;
  // The descriptor names the loader, eight Strings and a boolean, so kPackageTexts has to be
  // eight. Changing the helper's parameters means changing the constant and this text together.
  const uint64_t code = JavaCalls::findMethod(
      td, "definePackageFor",
      "(Ljava/lang/ClassLoader;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
      "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
      "Ljava/lang/String;Z)V");
  if (code == 0) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoSuchMethodError,
                                           "java.lang.ClassLoader.definePackageFor");
    return;
  }
  // Ten slots: the loader in 0, the texts in 1 to 8, the flag in 9. A text of 0 is passed on as a
  // null String.
  uint64_t args[2 + classload::ClassLoaderUpcalls::kPackageTexts] = {loader};
  for (int32_t i = 0; i < classload::ClassLoaderUpcalls::kPackageTexts; ++i) {
    args[1 + i] = texts[i];
  }
  args[1 + classload::ClassLoaderUpcalls::kPackageTexts] = jarRelToJRE ? 1 : 0;
  // The result isn't examined; whatever definePackageFor throws stays pending for the caller.
  JavaCalls::call(ee, code, args, 2 + classload::ClassLoaderUpcalls::kPackageTexts);
}

// Initialised by position, so the entries must follow the order of the struct's members. It has
// static storage because installLoaderUpcalls hands out its address.
constinit classload::ClassLoaderUpcalls loaderUpcalls = {
    &loaderLoadClass,       &loaderFindNative,         &loaderClassName,    &loaderParent,
    &loaderParallelLockMap, &forEachLoadedLibraryName, &loaderDefinePackage};

}  // namespace

// Walks from td up its superclasses and takes the first declared match, so the nearest override
// wins. The result is a fixed code address without virtual dispatch: to honour overrides, pass the
// object's own descriptor. On a miss it answers 0, raises nothing and leaves modifiers unwritten.
uint64_t JavaCalls::findMethod(ClassOrInterfTypeDesc* td, const char* name, const char* descriptor,
                               uint16_t* modifiers) noexcept {
  auto* object = typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object);
  for (ClassOrInterfTypeDesc* c = td; c != nullptr;) {
    const int32_t i = Members::findDeclaredMethod(c, name, descriptor);
    if (i >= 0) {
      if (modifiers != nullptr) *modifiers = Members::methodModifiers(c, static_cast<uint32_t>(i));
      return c->methodCodeAddress(static_cast<uint32_t>(i));
    }
    // An interface has no superclass to climb to, so a search that starts at one ends with its own
    // methods. Interfaces that a class implements aren't searched either.
    if (!c->asTypeDesc()->isClass()) return 0;
    c = static_cast<ClassTypeDesc*>(c)->superclass(object);
  }
  return 0;
}

// The code address must not be 0; callers test findMethod's result first. The return value is the
// raw 64 bits, and 0 can mean a failure, a void method, null or a plain zero, so check
// exceptionObj to tell them apart.
uint64_t JavaCalls::call(thread::ExecEnv* ee, uint64_t code, const uint64_t* args,
                         int32_t count) noexcept {
  ArgumentsCall c{};
  // Four slots need no extra space; each further one adds 8 bytes. Three arguments give 0,
  // MemoryUsage's five give 8, and definePackageFor's ten give 48.
  util::MetaCall::init(&c.call, &prepareArguments, code, count > 4 ? 8 * (count - 4) : 0, 11);
  c.args = args;
  c.count = count;
  thread::JavaCall::ManagedScope scope(ee, nullptr);
  switch (util::MetaCall::invoke(ee, &c.call)) {
    case util::MetaCall::OK:
      return c.call.returnValue;
    // The generic call keeps what the method threw in its record: the
    // caller finds it pending.
    case util::MetaCall::EXCEPTION:
      ee->exceptionObj = c.call.invocationException;
      return 0;
    case util::MetaCall::PREPARATION_FAILED:
      // An exception that is already pending is kept, and the record's own is used just when there
      // is none.
      if (ee->exceptionObj == 0) ee->exceptionObj = c.call.preparationException;
      return 0;
    default:
      return 0;
  }
}

// Loads through loader 0, the boot loader, and makes sure the class is compiled. Callers that need
// its static state ask for ensureInitialized themselves.
ClassOrInterfTypeDesc* JavaCalls::bootClass(thread::ExecEnv* ee, const char* name) noexcept {
  const uint64_t cls = classload::ClassLoading::loadClass(ee, 0, name);
  if (cls == 0) return nullptr;
  using typedesc::classobj::ClassObject;
  typedesc::TypeDesc* td = ClassObject::ensureCompiled(ee, ClassObject::fromReference(cls));
  // A name that resolves to something other than a class or interface gives null, and nothing is
  // raised for it here.
  return td != nullptr && td->isClassOrInterface() ? reinterpret_cast<ClassOrInterfTypeDesc*>(td)
                                                   : nullptr;
}

bool JavaCalls::putProperty(thread::ExecEnv* ee, uint64_t properties, uint64_t name,
                            uint64_t value) noexcept {
  auto* self = ee;
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(
      jobject::JavaObj::headerOfReference(properties)->typeDesc);
  // Looked up from the object's own class, so an override of put in a Properties subclass is the
  // one called.
  const uint64_t code =
      findMethod(td, "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
  if (code == 0) {
    excepts::StandardExceptions::throwCode(self, excepts::ExceptionCode::NoSuchMethodError, "put");
    return false;
  }
  const uint64_t args[] = {properties, name, value};
  call(self, code, args, 3);
  // Success is judged by the exception, not the result: put returns the previous value, which is
  // null for a new key.
  return self->exceptionObj == 0;
}

// Compiles the thread classes, gathers field offsets and method addresses in a local binding and
// publishes it after the checks on it pass. Failures print a message and answer false.
bool JavaCalls::bindThreadLayer(thread::ExecEnv* ee) noexcept {
  // Each lookup is skipped once an earlier one has failed, so the single test of the last pointer
  // covers the three classes.
  ClassOrInterfTypeDesc* t = bootClass(ee, "java.lang.Thread");
  ClassOrInterfTypeDesc* g = t == nullptr ? nullptr : bootClass(ee, "java.lang.ThreadGroup");
  ClassOrInterfTypeDesc* s = g == nullptr ? nullptr : bootClass(ee, "java.lang.Shutdown");
  if (s == nullptr) {
    errorhandling::report::ErrorOutput::print(
        "The thread classes java.lang.Thread, ThreadGroup and Shutdown cannot be compiled");
    return false;
  }
  threadClass = static_cast<ClassTypeDesc*>(t);
  threadGroupClass = static_cast<ClassTypeDesc*>(g);
  natives::JavaThreadBinding b{};
  b.fields.eetop = fieldOffset(t, "eetop", "J");
  b.fields.priority = fieldOffset(t, "priority", "I");
  b.fields.name = fieldOffset(t, "name", "[C");
  b.fields.daemon = fieldOffset(t, "daemon", "Z");
  b.fields.stillborn = fieldOffset(t, "stillborn", "Z");
  b.fields.throwableFromStop = fieldOffset(t, "throwableFromStop", "Ljava/lang/Throwable;");
  b.fields.tid = fieldOffset(t, "tid", "J");
  b.fields.threadStatus = fieldOffset(t, "threadStatus", "I");
  // stillborn and throwableFromStop are left out on purpose: their offsets may stay -1 in the
  // binding, and code that uses them has to expect that.
  const int32_t* required[] = {&b.fields.eetop,  &b.fields.priority, &b.fields.name,
                               &b.fields.daemon, &b.fields.tid,      &b.fields.threadStatus};
  for (const int32_t* offset : required) {
    if (*offset < 0) {
      errorhandling::report::ErrorOutput::print(
          "java.lang.Thread lacks a field the kernel reads (eetop, priority, name, daemon, tid "
          "or threadStatus)");
      return false;
    }
  }
  b.run = method(t, "run", "()V");
  // run is Thread's own method, while runOf finds the method for a given thread object, whose
  // class may override it.
  b.runOf = &threadRunOf;
  b.exit = method(t, "exit", "()V");
  b.dispatchUncaughtException = method(t, "dispatchUncaughtException", "(Ljava/lang/Throwable;)V");
  b.threadConstructor = method(t, "<init>", "(Ljava/lang/ThreadGroup;Ljava/lang/String;)V");
  b.unnamedThreadConstructor =
      method(t, "<init>", "(Ljava/lang/ThreadGroup;Ljava/lang/Runnable;)V");
  b.threadGroupConstructor = method(g, "<init>", "()V");
  b.childThreadGroupConstructor =
      method(g, "<init>", "(Ljava/lang/ThreadGroup;Ljava/lang/String;)V");
  b.threadGroupAdd = method(g, "add", "(Ljava/lang/Thread;)V");
  b.shutdown = method(s, "shutdown", "()V");
  // The constructors are required. The other methods go into the binding as found, so run, exit or
  // shutdown is null there if the library lacks it.
  if (b.threadConstructor == nullptr || b.unnamedThreadConstructor == nullptr ||
      b.threadGroupConstructor == nullptr || b.childThreadGroupConstructor == nullptr) {
    errorhandling::report::ErrorOutput::print(
        "java.lang.Thread or ThreadGroup lacks a constructor the kernel calls");
    return false;
  }
  b.allocateThread = &allocateThread;
  b.allocateThreadGroup = &allocateThreadGroup;
  b.newThreadArray = &newThreadArray;
  b.newString = &newString;
  b.throwInterrupted = &throwInterrupted;
  b.throwThreadDeath = &throwThreadDeath;
  b.throwOutOfMemory = &throwOutOfMemory;
  b.throwArrayIndex = &throwArrayIndex;
  b.isExactlyOutOfMemoryError = &isExactlyOutOfMemoryError;
  // One assignment of the finished record. From here on attachSystemThread creates thread objects,
  // so the descriptors and callbacks must already be set.
  natives::JavaThreadObjects::binding = b;
  // The natives' accessors of Thread objects read the same fields and the
  // inherited access-control context, name threads and raise the kernel's
  // exceptions.
  const char* missing = nullptr;
  // On failure, missing names the absent field for the message. The binding above stays published
  // even then.
  if (!natives::lang::ThreadObjects::bindThreadClass(threadClass, &missing)) {
    errorhandling::report::ErrorOutput::printf(
        "java.lang.Thread lacks the field %s that the kernel reads", missing);
    return false;
  }
  natives::lang::ThreadObjects::bindExceptions();
  return true;
}

// Belongs before the first class request to a Java loader, as the class road reaches loaders
// through this table.
void JavaCalls::installLoaderUpcalls() noexcept {
  classload::ClassLoaderUpcalls::current = &loaderUpcalls;
}

// Covers exceptions that have no ExceptionCode; newNamedException then loads the class by name.
void JavaCalls::installNamedExceptions() noexcept {
  excepts::StandardExceptions::namedExceptionFactory = &newNamedException;
}

// The order matters: compile, initialise, bind the collector, prepare the lock, then start the
// handler thread.
bool JavaCalls::startReferenceHandling(thread::ExecEnv* ee) noexcept {
  using memory::gc::WeakRefs;
  ClassOrInterfTypeDesc* reference = bootClass(ee, "java.lang.ref.Reference");
  ClassOrInterfTypeDesc* soft = bootClass(ee, "java.lang.ref.SoftReference");
  if (reference == nullptr || soft == nullptr) return false;
  // Reference's initialiser makes the lock; SoftReference's clock starts.
  if (!classload::ClassInitialization::ensureInitialized(ee, reference) ||
      !classload::ClassInitialization::ensureInitialized(ee, soft)) {
    return false;
  }
  // The collector binds the kinds and the statics it shares with
  // java.lang.ref (a missing static is fatal there, naming it).
  const uint64_t startHandler = findMethod(reference, "startHandler", "()V");
  // prepare is evaluated first, so the collector's binding is attempted even if startHandler is
  // missing. Either failure raises the same InternalError.
  if (!WeakRefs::prepare() || startHandler == 0) {
    excepts::StandardExceptions::throwCode(
        ee, excepts::ExceptionCode::InternalError,
        "java.lang.ref is not compiled or lacks Reference.startHandler()V");
    return false;
  }
  // Needs the lock that Reference's initialiser made, and comes before the handler thread exists
  // to use it.
  WeakRefs::prepareLock(ee);
  // The class library starts its own handler thread: a Thread subclass
  // whose run enqueues what becomes pending. Thread.start has made it a
  // member of the system group when the call returns.
  call(ee, startHandler, nullptr, 0);
  // startHandler returns nothing, so a failure, such as no memory for the thread, shows up just as
  // the pending exception.
  return ee->exceptionObj == 0;
}

// Starts no thread itself. It has to run before Init::initJava0, which starts the Finalizer thread
// and the Invoker; set later, the callbacks would come too late to give those threads their Java
// objects.
void JavaCalls::installFinalizers() noexcept {
  memory::gc::Finalization::finalizeRoutine = &runFinalizer;
  memory::gc::Finalization::finalizerThreadStart = &startFinalizerThread;
  memory::gc::Finalization::secondaryThreadStart = &startSecondaryFinalizer;
  memory::gc::GCInvocation::invokerThreadStart = &startInvokerThread;
}

// Lets the memory policy hand out MemoryUsage objects without knowing the Java class, which
// newMemoryUsage loads at the first request.
void JavaCalls::installMemoryUsage() noexcept {
  memory::gc::policies::MemoryPolicy::memoryUsageMaker = &newMemoryUsage;
}

// Stores the starters and the dump routine; the threads begin when the signal code calls the
// starters. Their thread objects need the binding from bindThreadLayer by then, or they run
// without one.
void JavaCalls::installSignalDispatcher() noexcept {
  signals::SignalDispatcher::threadStarter = &startSignalDispatcher;
  signals::SignalThreads::fileWatcherStarter = &startSignalFileWatcher;
  signals::SignalThreads::lockStatisticsDump = &thread::sync::JavaLockStatistics::dump;
}

}  // namespace qkrn::bootstrap
