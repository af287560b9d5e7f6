/*
 * Marks the bytecode methods of the open class with their class-file indexes and answers a
 * generator's questions about symbols, type kinds, link kinds and field offsets. beginClass sets
 * the current class that methodIndexOf and objectClass depend on; clearMethodAttrs must be given
 * that same class. On the native path CPImplSupport wraps both calls, adding a NativeCPContext and
 * a restart of VZC's method numbering. That context hands out bare addresses as entries, so a link
 * error is recognised only by finding its address among the context's own records.
 */
#include "compiler/baseline/BaselineSupport.h"

#include <algorithm>
#include <cstring>

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/baseline/BaselineLinkage.h"
#include "compiler/baseline/VZ_map.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/IRType.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/u/JitRtIntfModule.h"
#include "runtime/jit/CompilerInterface.h"

namespace qjit::baseline {

namespace {

constexpr const char* kModule = "src/baseline/AbstractBaseline";
constexpr int32_t kAccNative = 0x100, kAccAbstract = 0x400;

// A method's index in its class file's method table.
class MethodIndexAttr final : public fe::IRAttr {
 public:
  int32_t index = 0;
  const char* recordKind() const override { return "MethodIndexAttr"; }
};

// The runtime data entries of standard-object codes 9 to 16.
constexpr int32_t kStandardEntries[8] = {208, 37, 45, 46, 38, 39, 130, 186};

struct NativeState {
  std::unique_ptr<CPImplSupport> support;
  std::unique_ptr<NativeCPContext> context;
};

NativeState& native() {
  static NativeState s;
  return s;
}

}  // namespace

// ---- BaselineSupport -----------------------------------------------------

int8_t BaselineSupport::methodIndexKind() {
  // Without this check an unstarted module would hand out kind 0, and marks would be filed under a
  // kind not taken for them.
  if (!BaselineLinkage::initialised())
    throw u::InternalError("BaselineLinkage: the module is not started");
  return BaselineLinkage::methodIndexKind();
}

fe::IREntity* BaselineSupport::symbolFor(fe::IREntity* object) {
  u::Assert::check(object != nullptr, kModule, 560);
  if (auto* type = dynamic_cast<fe::IRType*>(object)) {
    if (dynamic_cast<fe::JPrimitiveType*>(type) != nullptr) return type;
    fe::JClass* cls = dynamic_cast<fe::JClass*>(type);
    // A special or alias class is reached through a type symbol local to
    // the current class, which the object writer does not make yet.
    if (cls != nullptr && cls->stateBits18to24()) {
      u::Assert::check(cls != current_, kModule, 571);
      u::ErrorUtil::notImplemented("local type symbols");
    }
    u::Assert::check(type->obj != nullptr, kModule, 574);
    object = type->obj;
  }
  auto* o = dynamic_cast<fe::IRObject*>(object);
  u::Assert::check(o != nullptr && o->ownerNumber != -1, kModule, 578);
  return o;
}

void BaselineSupport::beginClass(fe::JClass* cls) {
  u::Assert::check(cls != nullptr && cls == be::opAttrs::currentModule(), kModule, 150);
  current_ = cls;
  objectClass_ = nullptr;
  const u::ClassFileRecord* record = fe::ObjectModelAttrs::classFileOf(cls);
  u::Assert::check(record != nullptr, kModule, 154);
  // A class file without a method table leaves nothing to mark, but current_ is already set, so
  // clearMethodAttrs still accepts the class.
  if (record->methods == nullptr) return;
  const int8_t kind = methodIndexKind();
  const fe::WellKnownNames& w = fe::NameTable::wellKnown();
  int32_t i = 0;
  for (const u::MethodInfoRecord* m : *record->methods) {
    // The index advances for every record, including those skipped below, so it stays the position
    // in the class file's table: for a constructor, a native and a plain method, in that order,
    // the marks are 0 and 2 and the native gets none.
    const int32_t index = i++;
    if ((m->accessFlags & (kAccNative | kAccAbstract)) != 0) continue;
    fe::Name name = fe_jbc::jbcFront::cpText(*record, m->nameIndex);
    fe::Name descriptor = fe_jbc::jbcFront::cpText(*record, m->descriptorIndex);
    fe::JMethod* method = cls->findMethod(name, descriptor);
    if (method == nullptr) {
      // Only a static initialiser the compiler dropped may be missing.
      u::Assert::check(
          name.equals(w.clinit) && descriptor.equals(w.voidMethodDescriptor) && cls->attrBit18(),
          kModule, 172);
      continue;
    }
    auto* attr = fe::RequestArena::current().make<MethodIndexAttr>();
    attr->index = index;
    // Takes off a mark of this kind left from an earlier opening of the class, if there is one, so
    // that methodIndexOf cannot find a stale index.
    fe::AttrAPI::remove(*method, kind);
    fe::AttrAPI::add(*method, attr, kind);
  }
}

void BaselineSupport::clearMethodAttrs(fe::JClass* cls) {
  u::Assert::check(cls != nullptr && cls == current_, kModule, 190);
  const int8_t kind = methodIndexKind();
  // Walks the class's own method list rather than the class file's table, so it can meet natives
  // and abstracts, which were given no mark.
  for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    if (dynamic_cast<fe::JSyntheticMethod*>(o) != nullptr) continue;
    u::Assert::check(o->mode == fe::ob_proc || o->mode == fe::ob_xproc, kModule, 196);
    fe::AttrAPI::remove(*static_cast<fe::JMethod*>(o), kind);
  }
  current_ = nullptr;
  objectClass_ = nullptr;
}

int32_t BaselineSupport::methodIndexOf(fe::JMethod* method) {
  u::Assert::check(method != nullptr && current_ != nullptr && method->ownerClass() == current_,
                   kModule, 205);
  // The static_cast relies on beginClass storing nothing but MethodIndexAttr under this kind. A
  // native or abstract method has no mark and fails the check that follows.
  auto* attr = static_cast<MethodIndexAttr*>(fe::AttrAPI::find(*method, methodIndexKind()));
  u::Assert::check(attr != nullptr, kModule, 207);
  return attr->index;
}

fe::JClass* BaselineSupport::objectClass() {
  // Kept until a class is opened or closed, because the lookup starts from the current class and
  // its answer belongs to that class.
  if (objectClass_ == nullptr) {
    u::Assert::check(current_ != nullptr, kModule, 300);
    objectClass_ = classByName(current_, "java/lang/Object");
  }
  return objectClass_;
}

fe::JClass* BaselineSupport::classByName(fe::JClass* from, std::string_view name) {
  u::Assert::check(from != nullptr, kModule, 308);
  fe::JClass* found = from->lookupNestedOrNone(fe::NameTable::intern(name), true);
  u::Assert::check(found != nullptr, kModule, 310);
  fe::ExtraPass::checkClass(found);
  u::Assert::check(!found->stateBits18to24(), kModule, 314);
  return found;
}

// This numbering is not typeKindOf's: boolean is 0 here and 1 there, and char precedes short here
// but follows it there, so the two must not be mixed.
fe::IREntity* BaselineSupport::standardObjectFor(int32_t code) {
  switch (code) {
    case 0:
      return fe::pcK::booleanType();
    case 1:
      return fe::pcK::byteType();
    case 2:
      return fe::pcK::charType();
    case 3:
      return fe::pcK::shortType();
    case 4:
      return fe::pcK::intType();
    case 5:
      return fe::pcK::longType();
    case 6:
      return fe::pcK::floatType();
    case 7:
      return fe::pcK::doubleType();
    case 8:
      return fe::pcK::voidType();
    default:
      if (code >= 9 && code <= 16) {
        // The table starts at code 9: code 12 reads kStandardEntries[3], which is entry 46.
        return be::opStd::runtimeDataObject(kStandardEntries[code - 9]);
      }
      u::Assert::failAt(kModule, 382);
  }
}

// Reads the offset from a kernel array reached through the request's arguments. With no arguments,
// no array or an array too short for the code, offset keeps its -1 and ends in the internal error
// below.
int32_t BaselineSupport::builtInFieldOffset(int32_t code) {
  if (code < 0 || code > 2) u::Traps::caseTrap();
  using qkrn::common::jit::KernelBytes;
  const uint64_t args = u::JIT_RT_intfModule::arguments();
  const uint64_t offsets =
      args != 0 ? qkrn::common::jit::CompilerArguments::getBuiltInFieldOffsets(args) : 0;
  int32_t offset = -1;
  if (offsets != 0) {
    int32_t length;
    // The array reference is one above the array's address, hence the -1 before the displacement
    // is added. Elements are four bytes wide, so code 2 is read 8 bytes into the array body.
    std::memcpy(&length, reinterpret_cast<const void*>(offsets - 1 + KernelBytes::kArrayLength),
                sizeof length);
    if (code < length) {
      std::memcpy(&offset,
                  reinterpret_cast<const void*>(offsets - 1 + KernelBytes::kArrayBody +
                                                4 * static_cast<uint64_t>(code)),
                  sizeof offset);
    }
  }
  // The kernel records -1 for a field whose class it does not know.
  if (offset < 0) {
    u::ErrorUtil::shouldNotReachHereInfo("built-in field " + std::to_string(code) +
                                         " has no offset");
  }
  return offset;
}

int32_t BaselineSupport::typeKindOf(fe::IRType* type) {
  // The position in this list is the answer, so its order must not change: intType sits at 5 and
  // yields 5. Types are matched by address, not by name.
  const fe::IRType* primitives[] = {
      fe::pcK::voidType(),  fe::pcK::booleanType(), fe::pcK::byteType(),
      fe::pcK::shortType(), fe::pcK::charType(),    fe::pcK::intType(),
      fe::pcK::longType(),  fe::pcK::floatType(),   fe::pcK::doubleType()};
  for (int32_t k = 0; k < 9; ++k) {
    if (primitives[k] == type) return k;
  }
  if (dynamic_cast<fe::JArrayType*>(type) != nullptr) return 11;
  auto* cls = dynamic_cast<fe::JClass*>(type);
  u::Assert::check(cls != nullptr, kModule, 607);
  return cls->isInterface() ? 10 : 9;
}

namespace {

// Both queries read the body found here. An array is answered by its element class, which must
// have state bit 16 set.
const fe::NodeTriple& stubBodyOf(fe::IRType* type) {
  fe::JClass* cls = fe::pcO::arrayElementClass(type);
  u::Assert::check(cls != nullptr && cls->stateBit(16), kModule, 536);
  const fe::NodeTriple* body = cls->classAttrBody();
  u::Assert::check(body != nullptr, kModule, 538);
  return *body;
}

}  // namespace

fe::Name BaselineSupport::typeQuery(fe::IRType* type) {
  return stubBodyOf(type).message;
}

int16_t BaselineSupport::typeQuery2(fe::IRType* type) {
  return static_cast<int16_t>(be::opStd::stdExceptionProc(stubBodyOf(type).code));
}

int32_t BaselineSupport::linkKindOf(fe::IREntity* object) {
  u::Assert::check(object != nullptr, kModule, 640);
  if (auto* type = dynamic_cast<fe::IRType*>(object)) {
    u::Assert::check(type->obj != nullptr, kModule, 642);
    object = type->obj;
  }
  auto* o = dynamic_cast<fe::IRObject*>(object);
  u::Assert::check(o != nullptr, kModule, 645);
  // Outside isJitToMem() the answer is only 0 or 1, and a module that classByNumber does not find
  // counts as local.
  if (!fe::pcO::isJitToMem()) {
    u::Assert::check(o->ownerNumber != -1, kModule, 648);
    fe::JClass* module = fe::pcO::classByNumber(o->ownerNumber);
    return module != nullptr && be::opAttrs::isDeclaredExternal(module) ? 1 : 0;
  }
  fe::JClass* current = be::opAttrs::currentModule();
  const bool otherModule = current == nullptr || o->ownerNumber != current->number;
  // Far is asked about only for a 64-bit target and another module's object that has a symbol, so
  // hasSymbol guards the symbolOf call below. With no current module, the object counts as another
  // module's.
  if (!be::opAttrs::is64Bit() || !otherModule || !be::formMem::hasSymbol(o)) return 0;
  be::CompilerOutputHandler* handler = be::formMem::handler();
  return handler != nullptr && handler->isFarSymbol(be::formMem::symbolOf(o)) ? 2 : 0;
}

// ---- NativeCPContext -----------------------------------------------------

BaselineCPContext::Entry NativeCPContext::linkError(int32_t cpIndex, int8_t kind,
                                                    const std::string& text) {
  // The record's address is the entry, so records are held by unique_ptr: the vector may move its
  // pointers as it grows, but the records stay put until the context is destroyed.
  errors_.push_back(std::make_unique<LinkErrorRecord>(LinkErrorRecord{cpIndex, kind, text}));
  return errors_.back().get();
}

BaselineCPContext::Entry NativeCPContext::resolvedEntry(int32_t, CPItem item) {
  Entry entry = pendingEntry(item);
  // Entries are object addresses, so two pool items for the same object share one entry: resolving
  // either makes entryState answer kLoaded for both.
  if (std::find(loaded_.begin(), loaded_.end(), entry) == loaded_.end()) loaded_.push_back(entry);
  return entry;
}

BaselineCPContext::Entry NativeCPContext::classErrorEntry(int32_t, Entry classEntry) {
  u::Assert::check(isLinkError(classEntry), "src/baseline/CP_impl", 120);
  return classEntry;
}

BaselineCPContext::Entry NativeCPContext::pendingEntry(CPItem item) {
  // A member wins over a type when the item has both. The cast fixes which base address becomes
  // the untyped entry, because entryClass and entryMember cast it back as an IREntity.
  if (item.member != nullptr) return static_cast<fe::IREntity*>(item.member);
  u::Assert::check(item.type != nullptr, "src/baseline/CP_impl", 130);
  return static_cast<fe::IREntity*>(item.type);
}

int32_t NativeCPContext::entryState(Entry entry) {
  // An entry in neither list is answered as pending, even one this context never handed out.
  if (isLinkError(entry)) return kLinkError;
  return std::find(loaded_.begin(), loaded_.end(), entry) != loaded_.end() ? kLoaded : kPending;
}

fe::IRType* NativeCPContext::entryClass(Entry entry) {
  // Must come before the cast: a link-error entry points to a LinkErrorRecord, not an IREntity,
  // and dynamic_cast on it would be undefined.
  u::Assert::check(!isLinkError(entry), "src/baseline/CP_impl", 150);
  auto* type = dynamic_cast<fe::IRType*>(
      static_cast<fe::IREntity*>(const_cast<void*>(static_cast<const void*>(entry))));
  u::Assert::check(type != nullptr, "src/baseline/CP_impl", 153);
  return type;
}

fe::JMember* NativeCPContext::entryMember(Entry entry) {
  u::Assert::check(!isLinkError(entry), "src/baseline/CP_impl", 158);
  auto* member = dynamic_cast<fe::JMember*>(
      static_cast<fe::IREntity*>(const_cast<void*>(static_cast<const void*>(entry))));
  u::Assert::check(member != nullptr, "src/baseline/CP_impl", 161);
  return member;
}

bool NativeCPContext::isLinkError(Entry entry) const {
  return linkErrorOf(entry) != nullptr;
}

const NativeCPContext::LinkErrorRecord* NativeCPContext::linkErrorOf(Entry entry) const {
  for (const auto& e : errors_) {
    if (e.get() == entry) return e.get();
  }
  return nullptr;
}

// ---- CPImplSupport -------------------------------------------------------

fe::IREntity* CPImplSupport::symbolFor(fe::IREntity* object) {
  u::Assert::check(!ModuleSetup::isLinkError(object), "src/baseline/CP_impl", 60);
  return BaselineSupport::symbolFor(object);
}

void CPImplSupport::beginClass(fe::JClass* cls) {
  // The base call comes first because it checks the class and makes it current. The context is
  // filled before it is installed, so ModuleSetup does not show it during initContext.
  BaselineSupport::beginClass(cls);
  auto context = std::make_unique<NativeCPContext>();
  AbstractBaseline::initContext(*context, cls);
  ModuleSetup::setCurrentContext(std::move(context));
  VZC::methodMap().beginClass();
}

void CPImplSupport::clearMethodAttrs(fe::JClass* cls) {
  // Closes in the opposite order to beginClass. Clearing the context frees its link-error records,
  // so entries kept from this class must not be used afterwards.
  VZC::methodMap().clear();
  ModuleSetup::setCurrentContext(nullptr);
  BaselineSupport::clearMethodAttrs(cls);
}

// ---- ModuleSetup ---------------------------------------------------------

CPImplSupport& ModuleSetup::support() {
  NativeState& s = native();
  if (!s.support) s.support = std::make_unique<CPImplSupport>();
  return *s.support;
}

NativeCPContext* ModuleSetup::currentContext() noexcept {
  return native().context.get();
}

bool ModuleSetup::isLinkError(BaselineCPContext::Entry entry) {
  NativeCPContext* context = currentContext();
  return context != nullptr && context->isLinkError(entry);
}

void ModuleSetup::setCurrentContext(std::unique_ptr<NativeCPContext> context) noexcept {
  native().context = std::move(context);
}

}  // namespace qjit::baseline
