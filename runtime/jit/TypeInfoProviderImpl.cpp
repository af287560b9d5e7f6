// The run-time compiler's type queries, answered from type descriptors,
// reflection records, loading records and the class road.
#include "runtime/jit/TypeInfoProviderImpl.h"

#include <cstring>
#include <string>

#include "runtime/classload/ClassLoading.h"
#include "runtime/classload/HostClasses.h"
#include "runtime/classload/LoadingRecords.h"
#include "runtime/classload/QString.h"
#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/classload/resolve/Resolver.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jit/CompilerValueClasses.h"
#include "runtime/jit/JitDriver.h"
#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/jalloc/Allocator.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typedesc/ClassLoadingServices.h"
#include "runtime/typedesc/CoreTypeDescs.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypesTable.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::jit {

namespace {

using classload::classfile::ByteText;
using classload::classfile::ClassFileParser;
using common::jit::JavaExceptionPending;
using common::jit::TypeInfoProviderConstants;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::Members;
using typedesc::TypeDesc;
using typedesc::classobj::ClassObject;

constexpr const char kModule[] = "runtime/jit/TypeInfoProviderImpl";

// Modifier bits the compiler does not get: of a field ACC_SUPER's
// position, ACC_INTERFACE's and ACC_STRICT's; of a descriptor the
// kernel's own state bits.
constexpr int32_t kFieldModifierMask = ~0xa20;
constexpr uint32_t kTypeModifierMask = 0xc7fe7fdfu;
constexpr int32_t kStaticModifier = 0x8;

thread::ExecEnv* currentEE() noexcept {
  return thread::ExecEnv::current();
}

// Turns the exception pending on the compiling thread into the compiler's
// C++ exception.
[[noreturn]] void throwPending(thread::ExecEnv* ee) {
  throw JavaExceptionPending(JitDriver::pendingKind(ee));
}

[[noreturn]] void unimplemented(int line) {
  errorhandling::report::FatalErrors::runtimeError(kModule, line,
                                                   "TypeInfoProviderImpl: unimplemented");
}

const ClassOrInterfTypeDesc* described(common::jit::CompiledType type) noexcept {
  return reinterpret_cast<const ClassOrInterfTypeDesc*>(type);
}

common::jit::CompiledType compiled(const void* td) noexcept {
  return reinterpret_cast<common::jit::CompiledType>(td);
}

const bincomps::ComponentDescriptor* componentOf(const ClassOrInterfTypeDesc* td) noexcept {
  return reinterpret_cast<const bincomps::ComponentDescriptor*>(td->compDesc);
}

void* bodyOf(common::jit::ClassRef cls) noexcept {
  return cls != 0 ? ClassObject::fromReference(cls) : nullptr;
}

// A new QString of the bytes; a failure reaches the compiler.
common::jit::QStringRef newText(const char* bytes, size_t length) {
  thread::ExecEnv* ee = currentEE();
  const uint64_t s = common::QString::fromBytes(ee, bytes, static_cast<int32_t>(length));
  if (s == 0) throwPending(ee);
  return s;
}

// Builds a text in a byte-string buffer and answers it as a QString; the
// buffer is freed on every path.
template <typename Fill>
common::jit::QStringRef bufferedText(Fill fill) {
  util::BStringBuffer buffer;
  struct Release {
    util::BStringBuffer& b;
    ~Release() { b.free(); }
  } release{buffer};
  fill(buffer);
  return newText(buffer.chars() != nullptr ? buffer.chars() : "",
                 static_cast<size_t>(buffer.getLen()));
}

// A constant text made at start-up, or made now when start-up has not.
common::jit::QStringRef constantText(uint64_t (*constant)() noexcept) {
  if (constant() == 0 && !TypeInfoProviderConstants::init(currentEE())) throwPending(currentEE());
  return constant();
}

// The direct superinterfaces of a descriptor: their count and the types-table
// index of the i-th.
uint32_t directInterfaceCount(const ClassOrInterfTypeDesc* td) noexcept {
  return Members::metaOf(td)->directSuperInterfsNum;
}
uint16_t directInterfaceIndex(const ClassOrInterfTypeDesc* td, uint32_t i) noexcept {
  const typedesc::MetaInfo* meta = Members::metaOf(td);
  const uint8_t* indexes = typedesc::RelOffset16::target(meta, meta->directSuperInterfs);
  uint16_t index = 0;
  if (indexes != nullptr) std::memcpy(&index, indexes + 2 * i, sizeof index);
  return index;
}

ClassTypeDesc* objectTypeDesc() noexcept {
  return typedesc::CoreTypeDescs::getClass(typedesc::CoreClass::Object);
}

// Whether a dotted class name is the one a slashed internal name denotes.
bool sameDottedName(const char* dotted, std::string_view slashed) noexcept {
  size_t i = 0;
  for (; i < slashed.size(); ++i) {
    const char c = slashed[i] == '/' ? '.' : slashed[i];
    if (dotted[i] != c) return false;
  }
  return dotted[i] == '\0';
}

// Whether a descriptor of the types table is the type that the internal
// name (slashed, or an array signature) denotes.
bool denotes(const TypeDesc* td, std::string_view name) noexcept {
  if (td == nullptr) return false;
  if (td->isClassOrInterface()) {
    return sameDottedName(reinterpret_cast<const typedesc::ElemTypeDesc*>(td)->nameText(), name);
  }
  if (td->isArray() && !name.empty() && name[0] == '[') {
    util::BStringBuffer signature;
    typedesc::Signatures::appendSignature(td, &signature);
    const bool same = signature.chars() != nullptr &&
                      std::string_view(signature.chars(), signature.getLen()) == name;
    signature.free();
    return same;
  }
  return false;
}

// Whether the class or one of its superclasses is the boot loader's
// sun.reflect.MagicAccessorImpl (a class of that name from another loader
// exempts nothing).
bool isMagicAccessor(void* body) noexcept {
  if (body == nullptr ||
      !classload::resolve::Resolver::isReflectionLoader(ClassObject::getClassLoader(body))) {
    return false;
  }
  for (int depth = 0; body != nullptr && depth < 4096; ++depth) {
    if (std::strcmp(ClassObject::nameOf(body), "sun.reflect.MagicAccessorImpl") == 0) {
      return ClassObject::getClassLoader(body) == 0;
    }
    if (ClassFileParser* p =
            TypeInfoProviderImpl::classFileDataOf(jobject::JavaObj::toReference(body))) {
      body = p->superclass();
      continue;
    }
    const TypeDesc* td = ClassObject::typeDescOf(body);
    if (td == nullptr || !td->isClass()) return false;
    const ClassTypeDesc* super =
        reinterpret_cast<const ClassTypeDesc*>(td)->superclass(objectTypeDesc());
    body = super != nullptr && super->classObject != 0
               ? ClassObject::fromReference(super->classObject)
               : nullptr;
  }
  return false;
}

}  // namespace

// ---- The session ------------------------------------------------------------

void JitCompileSession::put(int32_t id, uint64_t cls) {
  for (auto& entry : entries_) {
    if (entry.first == id) {
      entry.second = cls;
      return;
    }
  }
  entries_.emplace_back(id, cls);
}

uint64_t JitCompileSession::get(int32_t id) const noexcept {
  for (const auto& entry : entries_) {
    if (entry.first == id) return entry.second;
  }
  return 0;
}

// ---- Reads behind the queries ----------------------------------------------

bool TypeInfoProviderImpl::isStaticInitializerIndex(const ClassOrInterfTypeDesc* td,
                                                    int32_t i) noexcept {
  const bool hasInitializer =
      !td->hasModifier(typedesc::mods::VERIFY_ERROR | typedesc::mods::CLASS_DEF_ERROR) &&
      td->initAndErrorData.clinit != 0;
  return hasInitializer && i == static_cast<int32_t>(Members::methodNum(td));
}

TypeDesc* TypeInfoProviderImpl::typeDescOf(ClassRef cls) noexcept {
  void* body = bodyOf(cls);
  return body != nullptr ? ClassObject::typeDescOf(body) : nullptr;
}

ClassFileParser* TypeInfoProviderImpl::classFileDataOf(ClassRef cls) noexcept {
  return classload::LoadingRecords::recordOf(cls);
}

int32_t TypeInfoProviderImpl::classLoaderIdOf(uint64_t loader) noexcept {
  if (loader == 0) return 0;
  const typedesc::ClassLoadingServices* s = typedesc::ClassLoadingServices::current;
  if (s != nullptr && s->standardLoader != nullptr) {
    for (uint32_t id = 1; id <= 2; ++id) {
      if (s->standardLoader(id) == loader) return static_cast<int32_t>(id);
    }
  }
  return 3;
}

// ---- Compiled types ---------------------------------------------------------

common::jit::CompiledType TypeInfoProviderImpl::asCompiled(ClassRef cls) {
  return compiled(typeDescOf(cls));
}

int32_t TypeInfoProviderImpl::getAccessFlags(CompiledType type) {
  return described(type)->accFlags;
}

int32_t TypeInfoProviderImpl::getArrayDimensions(CompiledType) {
  unimplemented(__LINE__);
}

common::jit::CompiledType TypeInfoProviderImpl::getArrayElementType(CompiledType) {
  unimplemented(__LINE__);
}

common::jit::ClassRef TypeInfoProviderImpl::getClassObject(CompiledType type) {
  return described(type)->classObject;
}

common::jit::QStringRef TypeInfoProviderImpl::getComponentName(CompiledType type) {
  // A component compiled at run time has no file; its classes' component
  // is named by the empty text.
  auto* cd = const_cast<bincomps::ComponentDescriptor*>(componentOf(described(type)));
  if (cd == nullptr || cd->loadedByJIT != 0 || cd->handle == 0) return newText("", 0);
  const char* name = bincomps::ComponentDescriptor::getFileName(cd);
  return newText(name, std::strlen(name));
}

int32_t TypeInfoProviderImpl::getFieldModifiers(CompiledType type, int32_t i) {
  const auto modifiers = static_cast<int16_t>(Members::fieldModifiers(described(type), i));
  return static_cast<int32_t>(modifiers) & kFieldModifierMask;
}

common::jit::QStringRef TypeInfoProviderImpl::getFieldName(CompiledType type, int32_t i) {
  const ClassOrInterfTypeDesc* td = described(type);
  return bufferedText([&](util::BStringBuffer& b) {
    b.appendStringRef(componentOf(td), Members::fieldName(td, i));
  });
}

int32_t TypeInfoProviderImpl::getFieldOffset(CompiledType type, int32_t i) {
  return Members::fieldOffset(described(type), i);
}

common::jit::QStringRef TypeInfoProviderImpl::getFieldSig(CompiledType type, int32_t i) {
  return bufferedText(
      [&](util::BStringBuffer& b) { Members::appendFieldSignature(described(type), i, &b); });
}

common::jit::CompiledType TypeInfoProviderImpl::getFieldType(CompiledType, int32_t) {
  unimplemented(__LINE__);
}

int32_t TypeInfoProviderImpl::getFieldsNum(CompiledType type) {
  return static_cast<int32_t>(Members::fieldNum(described(type)));
}

common::jit::CompiledType TypeInfoProviderImpl::getHostClass(CompiledType type) {
  return getHostClassOf(described(type)->classObject);
}

common::jit::CompiledType TypeInfoProviderImpl::getHostClassOf(ClassRef cls) {
  // Only classes defined with a host class (lambda classes) have one.
  const uint64_t host = classload::HostClasses::hostOf(cls);
  return host == 0 ? 0 : asCompiled(host);
}

int32_t TypeInfoProviderImpl::getInheritanceLevel(CompiledType type) {
  const ClassOrInterfTypeDesc* td = described(type);
  return td->tag == typedesc::TAG_CLASS
             ? static_cast<int32_t>(static_cast<const ClassTypeDesc*>(td)->level)
             : 0;
}

int32_t TypeInfoProviderImpl::getInterfacesNum(CompiledType type) {
  return static_cast<int16_t>(directInterfaceCount(described(type)));
}

int32_t TypeInfoProviderImpl::getMethodModifiers(CompiledType type, int32_t i) {
  const ClassOrInterfTypeDesc* td = described(type);
  if (isStaticInitializerIndex(td, i)) return kStaticModifier;
  return static_cast<int16_t>(Members::methodModifiers(td, i));
}

common::jit::QStringRef TypeInfoProviderImpl::getMethodName(CompiledType type, int32_t i) {
  const ClassOrInterfTypeDesc* td = described(type);
  if (isStaticInitializerIndex(td, i)) return constantText(&TypeInfoProviderConstants::clinitName);
  return bufferedText([&](util::BStringBuffer& b) {
    b.appendStringRef(componentOf(td), Members::methodName(td, i));
  });
}

common::jit::QStringRef TypeInfoProviderImpl::getMethodParamSig(CompiledType, int32_t, int32_t) {
  unimplemented(__LINE__);
}

common::jit::CompiledType TypeInfoProviderImpl::getMethodParamType(CompiledType, int32_t, int32_t) {
  unimplemented(__LINE__);
}

common::jit::QStringRef TypeInfoProviderImpl::getMethodReturnSig(CompiledType, int32_t) {
  unimplemented(__LINE__);
}

common::jit::CompiledType TypeInfoProviderImpl::getMethodReturnType(CompiledType, int32_t) {
  unimplemented(__LINE__);
}

common::jit::QStringRef TypeInfoProviderImpl::getMethodSig(CompiledType type, int32_t i) {
  const ClassOrInterfTypeDesc* td = described(type);
  if (isStaticInitializerIndex(td, i))
    return constantText(&TypeInfoProviderConstants::voidSignature);
  return bufferedText([&](util::BStringBuffer& b) { Members::appendMethodSignature(td, i, &b); });
}

int32_t TypeInfoProviderImpl::getMethodVirtualNum(CompiledType type, int32_t i) {
  const ClassOrInterfTypeDesc* td = described(type);
  if (isStaticInitializerIndex(td, i)) return -1;
  return Members::getMethodVirtNum(td, i);
}

int32_t TypeInfoProviderImpl::getMethodsNum(CompiledType type) {
  const ClassOrInterfTypeDesc* td = described(type);
  const int32_t listed = static_cast<int32_t>(Members::methodNum(td));
  return isStaticInitializerIndex(td, listed) ? listed + 1 : listed;
}

int32_t TypeInfoProviderImpl::getModifiers(CompiledType type) {
  return static_cast<int32_t>(described(type)->modifiers & kTypeModifierMask);
}

int32_t TypeInfoProviderImpl::getObjectSize(CompiledType type) {
  const ClassOrInterfTypeDesc* td = described(type);
  return td->tag == typedesc::TAG_CLASS
             ? static_cast<int32_t>(static_cast<const ClassTypeDesc*>(td)->size)
             : 0;
}

common::jit::CompiledType TypeInfoProviderImpl::getSuperInterface(CompiledType type, int32_t i) {
  const ClassOrInterfTypeDesc* td = described(type);
  auto* table = reinterpret_cast<uint64_t*>(td->typesTable);
  return compiled(typedesc::TypesTable::typeAt(table, directInterfaceIndex(td, i)));
}

common::jit::CompiledType TypeInfoProviderImpl::getSuperclass(CompiledType type) {
  const ClassOrInterfTypeDesc* td = described(type);
  if (td->tag != typedesc::TAG_CLASS) return compiled(objectTypeDesc());
  return compiled(static_cast<const ClassTypeDesc*>(td)->superclass(objectTypeDesc()));
}

int32_t TypeInfoProviderImpl::getTypeKind(CompiledType) {
  unimplemented(__LINE__);
}

int32_t TypeInfoProviderImpl::getVMTCapacity(CompiledType type) {
  const ClassOrInterfTypeDesc* td = described(type);
  if (td->tag == typedesc::TAG_INTERFACE) {
    return static_cast<int32_t>(
        reinterpret_cast<const typedesc::InterfMetaInfo*>(td->metaInfo)->interfaceVMTLength);
  }
  return static_cast<int32_t>(static_cast<const ClassTypeDesc*>(td)->vmtLen);
}

int32_t TypeInfoProviderImpl::getVerificationErrorCode(CompiledType type) {
  return static_cast<int32_t>(described(type)->errorCode());
}

common::jit::QStringRef TypeInfoProviderImpl::getVerificationErrorMessage(CompiledType type) {
  const ClassOrInterfTypeDesc* td = described(type);
  return bufferedText(
      [&](util::BStringBuffer& b) { b.appendStringRef(componentOf(td), td->errorMessageRef()); });
}

// ---- Class objects -----------------------------------------------------------

common::jit::ByteArrayRef TypeInfoProviderImpl::getBytecode(ClassRef cls) {
  thread::ExecEnv* ee = currentEE();
  ClassFileParser* p = classFileDataOf(cls);
  if (p == nullptr) {
    // Only a class without a descriptor has its class file kept.
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::NoClassDefFoundError,
                                           cls != 0 ? ClassObject::nameOf(bodyOf(cls)) : nullptr);
    throwPending(ee);
  }
  if (session_ != nullptr) session_->put(p->id(), cls);
  const uint64_t bytes = memory::jalloc::Allocator::newArray(
      ee,
      reinterpret_cast<const TypeDesc*>(
          typedesc::builtin::PrimTypeCode::typeDescOf(typedesc::ETC_BYTE)),
      static_cast<int32_t>(p->length()));
  if (bytes == 0) throwPending(ee);
  if (p->length() != 0) {
    std::memcpy(jobject::Ref(bytes).at<void>(jobject::decl::JavaArray::ARRAY_BODY_OFFS_VAL),
                p->bytes(), p->length());
  }
  return bytes;
}

int32_t TypeInfoProviderImpl::getBytecodeChecksum(ClassRef cls) {
  ClassFileParser* p = classFileDataOf(cls);
  return p != nullptr ? static_cast<int32_t>(p->checksum()) : 0;
}

int32_t TypeInfoProviderImpl::getClassloaderID(ClassRef cls) {
  if (const TypeDesc* td = typeDescOf(cls); td != nullptr && td->isClassOrInterface()) {
    return static_cast<int32_t>(reinterpret_cast<const ClassOrInterfTypeDesc*>(td)->classloaderID);
  }
  ClassFileParser* p = classFileDataOf(cls);
  return p != nullptr ? classLoaderIdOf(p->loader()) : 0;
}

int32_t TypeInfoProviderImpl::getID(ClassRef cls) {
  if (const TypeDesc* td = typeDescOf(cls); td != nullptr && td->isClassOrInterface()) {
    return static_cast<int32_t>(reinterpret_cast<const ClassOrInterfTypeDesc*>(td)->classID);
  }
  ClassFileParser* p = classFileDataOf(cls);
  return p != nullptr ? p->id() : 0;
}

// A class of the boot loader that is being compiled names a class its
// parsing did not bind (only supertypes are bound): when the boot loader
// has already loaded it, the compiler sees its members. A class not loaded
// yet is answered as none: the compiler gives it an absent descriptor, and
// the class is loaded through the caller's loader when the code first uses
// it, as a lazily loading virtual machine does (no compilation loads, so
// loading order, initialisation order and loading errors stay those of the
// program's run). The same answer serves the system loader's classes and
// every loader's java.* names (below); other names of other loaders answer
// none.
common::jit::ClassRef TypeInfoProviderImpl::bootImport(ClassRef cls, std::string_view name) {
  void* body = bodyOf(cls);
  if (body == nullptr || name.empty() || name.front() == '[') return 0;
  // The boot loader answers for its own classes; for the standard loaders,
  // which ask their parents first, and for any loader's java.* names (only
  // the boot loader may define those) the boot loader's class is the one
  // that resolution finds, so it is answered when the boot loader has it.
  // Otherwise only a Java loader could tell, which no compilation asks.
  const uint64_t loader = ClassObject::getClassLoader(body);
  if (loader != 0 && loader != classload::StandardClassLoaders::systemLoader &&
      !name.starts_with("java/")) {
    return 0;
  }
  std::string dotted(name);
  for (char& ch : dotted) ch = ch == '/' ? '.' : ch;
  thread::ExecEnv* ee = currentEE();
  const uint64_t loaded = classload::ClassLoading::findLoadedClass(ee, 0, dotted.c_str());
  if (loaded == 0) excepts::StandardExceptions::clearPending(ee);
  return loaded;
}

common::jit::ClassRef TypeInfoProviderImpl::getImport(ClassRef cls, std::string_view name) {
  if (name == "java/lang/Object") {
    // The boot loader's java.lang.Object: while start-up compiles it from
    // the class library, it is loaded and not yet the registered core class.
    thread::ExecEnv* ee = currentEE();
    if (uint64_t object = classload::ClassLoading::findLoadedClass(ee, 0, "java.lang.Object")) {
      return object;
    }
    excepts::StandardExceptions::clearPending(ee);
    return objectTypeDesc()->classObject;
  }
  if (ClassFileParser* p = classFileDataOf(cls)) {
    void* found = p->findClassRef(ByteText{reinterpret_cast<const uint8_t*>(name.data()),
                                           static_cast<uint32_t>(name.size())});
    if (found != nullptr) return jobject::JavaObj::toReference(found);
    return bootImport(cls, name);
  }
  const TypeDesc* td = typeDescOf(cls);
  if (td == nullptr || !td->isClassOrInterface()) return 0;
  auto* table =
      reinterpret_cast<uint64_t*>(reinterpret_cast<const ClassOrInterfTypeDesc*>(td)->typesTable);
  if (table == nullptr) return 0;
  const uint32_t total = typedesc::TypesTable::header(table)->totalTDs;
  for (uint32_t i = 1; i < total; ++i) {
    const TypeDesc* entry = typedesc::TypesTable::typeAtNoResolve(table, static_cast<uint16_t>(i));
    if (denotes(entry, name)) return entry->classObject;
  }
  return 0;
}

common::jit::QStringRef TypeInfoProviderImpl::getName(ClassRef cls) {
  if (ClassFileParser* p = classFileDataOf(cls)) {
    const ByteText name = p->name();
    return newText(reinterpret_cast<const char*>(name.data), name.length);
  }
  void* body = bodyOf(cls);
  const char* dotted = body != nullptr ? ClassObject::nameOf(body) : "";
  return bufferedText([&](util::BStringBuffer& b) {
    b.append(dotted);
    b.replaceChar('.', '/');
  });
}

bool TypeInfoProviderImpl::isCompiled(ClassRef cls) {
  return typeDescOf(cls) != nullptr;
}

bool TypeInfoProviderImpl::needVerify(ClassRef cls) {
  ClassFileParser* p = classFileDataOf(cls);
  if (p == nullptr || !p->formatChecks()) return false;
  return !isMagicAccessor(bodyOf(cls));
}

bool TypeInfoProviderImpl::isTrustedClass(ClassRef cls) {
  return classload::LoadingRecords::isTrustedClass(cls);
}

bool TypeInfoProviderImpl::ignoreClassFileVersion() {
  const classload::classfile::ClassFileSettings* s =
      classload::classfile::ClassFileSettings::current;
  return s != nullptr && s->ignoreClassFileVersion;
}

}  // namespace qkrn::jit
