/*
 * Presents classes, fields, methods and constant pool entries to the baseline code generator in
 * the generator's own terms. A pool index passes through TierPool to AbstractBaseline, which
 * resolves it against the CPImplContext, and the answer comes back as an entry that the context
 * owns. Entries point to wrappers around object model items, and the context makes these once per
 * item and shares them between entries. Failures to link become entries too, carrying the routine
 * that throws the error. The context must be begun anew for each class, which destroys the earlier
 * entries and wrappers and so ends the life of pointers to them.
 */
#include "compiler/baseline/CP_impl.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/baseline/BaselineCompiler.h"
#include "compiler/be_386/JavaDescLayout.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/Intrinsic.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/ReferenceValues.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qjit::baseline {

namespace {

using be386::TypeKind;

constexpr const char* kModule = "src/baseline/CP_impl";

// The kind of a type reference: a primitive type is its kind's standard
// type; an array has dimensions; anything else is a class.
TypeKind kindOf(rts::TypeRef* type) {
  // Primitive types are recognised by identity with the standard reference of each kind, not by
  // name.
  for (TypeKind k :
       {TypeKind::VOID, TypeKind::BOOLEAN, TypeKind::BYTE, TypeKind::CHAR, TypeKind::SHORT,
        TypeKind::INT, TypeKind::LONG, TypeKind::FLOAT, TypeKind::DOUBLE}) {
    if (rts::RTSConstants::primitiveTypeRef(k) == type) return k;
  }
  return type->name().starts_with("[") ? TypeKind::ARRAY : TypeKind::CLASS;
}

std::string str(const fe::Name& n) {
  return n.str();
}

}  // namespace

// Tells whether initialising c can run a static initialiser. Initialising a class first
// initialises its superclasses, so the chain is walked: if B has no initialiser but its superclass
// A has one, the second round answers true for B. An interface does not initialise its
// superinterfaces and is looked at alone. Null gives false.
bool runsInitialiser(fe::JClass* c) {
  const fe::WellKnownNames& w = fe::NameTable::wellKnown();
  // Read before the loop, since the loop moves c along the chain.
  const bool isInterface = c != nullptr && c->isInterface();
  for (; c != nullptr; c = isInterface ? nullptr : c->superclass()) {
    if (c->findMethod(w.clinit, w.voidMethodDescriptor) != nullptr) return true;
  }
  return false;
}

// ---- Classes ---------------------------------------------------------------

namespace {

// A primitive type (the innermost element of a primitive array).
bool isPrimitive(fe::IRType* type) {
  // void counts as primitive, so ModelClass gives it a built-in class by its form, as it does for
  // int.
  switch (type->form) {
    case fe::ty_shortint:
    case fe::ty_integer:
    case fe::ty_longint:
    case fe::ty_longlongint:
    case fe::ty_real:
    case fe::ty_longreal:
    case fe::ty_boolean:
    case fe::ty_uchar:
    case fe::ty_void:
      return true;
    default:
      return false;
  }
}

}  // namespace

ModelClass::ModelClass(CPImplContext& views, fe::IRType* type)
    : views_(views),
      type_(type),
      cls_(isPrimitive(type) ? fe::pcO::classForForm(type) : dynamic_cast<fe::JClass*>(type)),
      element_(fe::pcO::arrayElementClass(type)),
      dims_(cls_ != nullptr ? 0 : fe::pcO::arrayDims(type)),
      primitive_(isPrimitive(type)) {}

// A null cls_ is the mark of an array throughout ModelClass. For A[][], cls_ is null, element_ is
// A and dims_ is 2; for int[][], element_ is null as well. The initialiser of dims_ reads cls_, so
// cls_ has to be declared before it.
TypeKind ModelClass::typeKind() const {
  if (cls_ == nullptr) return TypeKind::ARRAY;
  return cls_->isInterface() ? TypeKind::INTERFACE : TypeKind::CLASS;
}

const be386::CallTarget* ModelClass::symbol() const {
  // The target is made at the first request and kept, so later uses of the class refer to the same
  // object. It lives as long as this wrapper.
  if (!symbol_) {
    // This test has to come before the one on cls_: a primitive type has a class too, and would
    // otherwise get an ordinary descriptor symbol without the FAR kind.
    if (primitive_) {
      // A built-in type's descriptor is the kernel's, named by the type's
      // module object; it lives in the kernel's image, beyond the reach of
      // a 32-bit displacement from run-time code: the address is loaded
      // whole.
      symbol_ = std::make_unique<ObjectTarget>(cls_->moduleObject(), "typeDescriptor:" + name(),
                                               be386::CallTargetKind::FAR);
    } else if (cls_ != nullptr) {
      symbol_ = std::make_unique<ObjectTarget>(be::opAttrs::typeDescriptorSymbol(cls_),
                                               "typeDescriptor:" + name());
    } else if (element_ != nullptr) {
      // The symbol is identified by the innermost element, that element's module and the number of
      // dimensions, so A[] and A[][] ask for different ones.
      symbol_ = std::make_unique<ObjectTarget>(
          be::opAttrs::arrayTypeSymbol(element_, element_->moduleObject(), dims_),
          "arrayType:" + name());
    } else {
      u::ErrorUtil::notImplemented("array classes of primitive elements in baseline code");
    }
  }
  return symbol_.get();
}

std::string ModelClass::name() const {
  if (cls_ != nullptr) return str(cls_->className());
  // A[][] gives [[LA; and int[][] gives [[? because a primitive element leaves element_ null.
  std::string prefix(static_cast<size_t>(dims_), '[');
  return element_ != nullptr ? prefix + "L" + str(element_->className()) + ";" : prefix + "?";
}

// An array answers false, as it has no static initialiser of its own.
bool ModelClass::needsInitialisation() const {
  return cls_ != nullptr && runsInitialiser(cls_);
}

bool ModelClass::isAbstract() const {
  return cls_ != nullptr && (cls_->isAbstract() || cls_->isInterface());
}

int32_t ModelClass::depth() const {
  // Arrays and interfaces answer 0; they have no place in the superclass chain that a subclass
  // test could use.
  return cls_ != nullptr && !cls_->isInterface() ? cls_->indexM() : 0;
}

const be386::CallTarget* ModelClass::linkSymbol() const {
  // Null unless the class is a placeholder, which is the same condition that absentMemberSlot
  // insists on for the owner of a member.
  return cls_ != nullptr && cls_->stateBits18to24() ? symbol() : nullptr;
}

// The slot of a use of a placeholder class's member in the current module's
// absent descriptor of the class.
static int32_t absentMemberSlot(fe::JMember* member, int32_t kind, bool interfaceMember) {
  fe::JClass* owner = member->ownerClass();
  // A member of a class that is not a placeholder has no slot in an absent descriptor, so asking
  // for one is a failed check.
  u::Assert::check(owner != nullptr && owner->stateBits18to24(), kModule, 340);
  // The slot depends on the use as well as the member: the kind and the interface flag are folded
  // into the tag that memberSlot receives.
  return be::opAttrs::localTypeSymbol(owner)->memberSlot(
      member->nameString(), member->descriptor(),
      be::LocalTypeSymbol::tagOfLinkKind(kind, interfaceMember));
}

const be386::CodeGenClass* ModelClass::innermostElement() const {
  // Null means that this is not an array. Otherwise the element's wrapper comes from the context,
  // which owns it, so the pointer holds until the next begin.
  if (cls_ != nullptr) return nullptr;
  // A primitive array's element is the primitive type's built-in class.
  if (element_ == nullptr) return &views_.classOf(fe::pcO::arrayElementOf(type_));
  return &views_.classOf(element_);
}

// ---- Fields ----------------------------------------------------------------

ModelField::ModelField(CPImplContext& views, fe::JVarMember* field)
    : views_(views),
      field_(field),
      kind_(fe_jbc::ConstantPoolView::typeOfDescriptor(
          static_cast<uint8_t>(field->descriptor().str().at(0)))) {
  // A static field is addressed by a symbol. An instance field is reached through offset() and its
  // symbol() stays null.
  if (field->isStatic()) {
    symbol_ = std::make_unique<ObjectTarget>(field, "static:" + description());
  }
}

const be386::CodeGenClass& ModelField::declaringClass() const {
  return views_.classOf(field_->ownerClass());
}

bool ModelField::isVolatile() const {
  return field_->isVolatile();
}

int32_t ModelField::offset() const {
  auto* f = dynamic_cast<fe::JInstanceField*>(field_);
  // Static fields have no offset in an object and stop at this check.
  u::Assert::check(f != nullptr, kModule, 140);
  return f->offset;
}

const be386::CallTarget* ModelField::symbol() const {
  return symbol_.get();
}

bool ModelField::isStatic() const {
  return field_->isStatic();
}

int32_t ModelField::slot(int32_t kind) const {
  // Field uses have the kinds 5 to 8 and method uses 1 to 4, so a method's kind passed here by
  // mistake is caught.
  u::Assert::check(kind >= 5 && kind <= 8, kModule, 350);
  return absentMemberSlot(field_, kind, false);
}

std::string ModelField::description() const {
  return str(field_->ownerClass()->className()) + "." + str(field_->nameString()) + ":" +
         str(field_->descriptor());
}

// ---- Methods ---------------------------------------------------------------

ModelMethod::ModelMethod(CPImplContext& views, fe::JMethod* method, rts::BaselineCodeGen* codes,
                         fe_jbc::ConstantPoolView* pool)
    : views_(views),
      method_(method),
      ref_(rts::RTSConstants::methodRefOf(method)),
      view_(method, codes),
      pool_(pool),
      code_(method, "code:" + ref_->name()) {
  // The kinds are worked out once here and kept, in the order of the method reference's
  // parameters.
  for (int32_t i = 0; i < ref_->parameterCount(); ++i) {
    parameters_.push_back(kindOf(ref_->parameterType(i)));
  }
  // The object model gives a constructor its class as result type (the
  // code returns the receiver), but a Java constructor call produces no
  // operand-stack value: the new object is already there.
  result_ = ref_->name() == "<init>" ? TypeKind::VOID : kindOf(ref_->resultType());
  fe::JClass* owner = method->ownerClass();
  owner_ = owner != nullptr ? owner->className().str() : "?";
}

be386::CallingConvention ModelMethod::callingConvention() const {
  return ref_->callingConvention();
}
be386::CallKind ModelMethod::callKind() const {
  return ref_->callKind();
}
int32_t ModelMethod::intrinsicParameterCount() const {
  return known::Intrinsics::literalArgCount(ref_->intrinsic());
}
std::optional<be386::Intrinsic> ModelMethod::intrinsic() const {
  // A method can carry an intrinsic value only as far as its call kind says so; for other kinds
  // the caller gets an empty optional and must make a real call.
  if (callKind() != be386::CallKind::INTRINSIC_CALL) return std::nullopt;
  return ref_->intrinsic();
}
bool ModelMethod::isStrict() const {
  return ref_->isStrict();
}
bool ModelMethod::isGcPoint() const {
  return ref_->hasFlagBit25();
}
bool ModelMethod::flagBit23() const {
  return ref_->hasFlagBit23();
}
bool ModelMethod::isStatic() const {
  return ref_->isStatic();
}
bool ModelMethod::isConstructor() const {
  return ref_->name() == "<init>";
}
bool ModelMethod::isVariadic() const {
  return ref_->isPlainVarargs();
}
std::string ModelMethod::name() const {
  return ref_->name();
}
bool ModelMethod::isSynchronized() const {
  return ref_->isSynchronized();
}
bool ModelMethod::isNative() const {
  return ref_->isNative();
}
bool ModelMethod::isReplaceable() const {
  // Asked of the object model's method and not of ref_, so the answer agrees with the test by
  // which VZC::compileMethod chooses a replacement wrapper.
  return method_->isReplaceable();
}
bool ModelMethod::takesDialect() const {
  return ref_->takesDialect();
}

qkrn::assembler::Symbol* ModelMethod::codeSegmentSymbol() const {
  // Made at the first request and kept by the wrapper, which keeps the returned assembler symbol
  // tied to one target.
  if (!codeSegment_) {
    codeSegment_ = std::make_unique<ObjectTarget>(be::opAttrs::codeSegmentSymbol(method_),
                                                  "codeSegment:" + ref_->name());
  }
  return codeSegment_->asmSymbol();
}

bool ModelMethod::needsInitialisationCheck() const {
  // The owner's superclasses count as well: a method needs the check even if the initialiser
  // belongs to a class further up.
  return runsInitialiser(method_->ownerClass());
}

// The class object is the first word of the class's type descriptor.
static_assert(qkrn::jobject::ExportedDeclarations::ClassOrInterfTypeDesc::classObject_OFFS == 0);

// The descriptor's address serves as the slot's address with no displacement added. The assertion
// above stops the build if the class object moves away from offset 0.
const be386::CallTarget* ModelMethod::classObjectSlot() const {
  const be386::CodeGenClass* owner = declaringClass();
  u::Assert::check(owner != nullptr, kModule, 200);
  return owner->symbol();
}

// Gives the same symbol as classObjectSlot, but here the address itself is the value wanted, not
// the word stored at it.
const be386::CallTarget* ModelMethod::ownerTypeDescriptor() const {
  const be386::CodeGenClass* owner = declaringClass();
  u::Assert::check(owner != nullptr, kModule, 210);
  return owner->symbol();
}

// The extra pass gave every native method a static counterpart of the same
// name and descriptor, numbered among the class's synthetic methods; the
// descriptor's code table holds its link slot at that number past the
// virtual table (the slot the kernel links on the first call).
int32_t ModelMethod::nativeLinkOffset() const {
  fe::JClass* owner = method_->ownerClass();
  u::Assert::check(owner != nullptr, kModule, 220);
  for (fe::IRObject* o = owner->firstMethod(); o != nullptr; o = o->next) {
    // The cast filters out ordinary methods, the native method itself included, which has the same
    // name and descriptor as its counterpart.
    auto* s = dynamic_cast<fe::JSyntheticMethod*>(o);
    if (s == nullptr || !s->nameString().equals(method_->nameString()) ||
        !s->descriptor().equals(method_->descriptor())) {
      continue;
    }
    constexpr int32_t kCodeTable =
        qkrn::jobject::ExportedDeclarations::ClassTypeDesc::codeTable_OFFS;
    // A code table slot has 8 bytes, so a synthetic index of 3 gives the table's offset plus 24.
    return kCodeTable + 8 * be::JavaDescLayout::syntheticCodeIndex(s);
  }
  // Reached when the class has no matching counterpart, for instance if the extra pass has not
  // been over it.
  u::Assert::failAt(kModule, 230);
}

const be386::CodeGenClass* ModelMethod::declaringClass() const {
  fe::JClass* owner = method_->ownerClass();
  return owner != nullptr ? &views_.classOf(owner) : nullptr;
}

bool ModelMethod::hasTableSlot() const {
  // Having a virtual method's type is not enough: the method reference must also report a slot, as
  // tableOffset reads the offset from it.
  return !ref_->isStatic() && dynamic_cast<fe::JVirtualMethod*>(method_) != nullptr &&
         ref_->hasVtableSlot();
}

int32_t ModelMethod::tableOffset() const {
  // The value -1 stands for no slot and must not be used as a displacement.
  return hasTableSlot() ? ref_->vtableOffset() : -1;
}

// index is the constant pool index of the call, needed only for its tag. Without a pool the member
// is taken to be one of a class.
int32_t ModelMethod::slot(int32_t kind, int32_t index) const {
  u::Assert::check(kind >= 1 && kind <= 4, kModule, 360);
  // An InterfaceMethodref names an interface member.
  const bool interfaceMember =
      pool_ != nullptr && pool_->tag(index) == fe_jbc::ConstantPoolTag::INTERFACE_METHODREF;
  return absentMemberSlot(method_, kind, interfaceMember);
}

// ---- Entries ---------------------------------------------------------------

int32_t TierEntry::state() const {
  // An entry from resolvedEntry is kLoaded and reads as LINKED_AT_RUN_TIME, while one from
  // pendingEntry takes the default and reads as RESOLVED.
  switch (contextState) {
    case BaselineCPContext::kLinkError:
      return be386::MethodRefState::FAILED;
    case BaselineCPContext::kLoaded:
      return be386::MethodRefState::LINKED_AT_RUN_TIME;
    default:
      return be386::MethodRefState::RESOLVED;
  }
}

qkrn::assembler::Symbol* TierEntry::classDescriptor() const {
  // An entry for a member also has class_ set, to the member's owner, so the member has to be
  // tested too; such entries and link errors use the base answer.
  if (class_ == nullptr || item.member != nullptr) return ConstantPoolReference::classDescriptor();
  return class_->symbol()->asmSymbol();
}

void CPImplContext::begin(fe::JClass* cls, fe_jbc::ConstantPoolView* pool) {
  current_ = cls;
  pool_ = pool;
  // current_ names the class at once, but cls stays null to tell context() that the pool data has
  // yet to be set up.
  this->cls = nullptr;
  classFile = nullptr;
  cache.clear();
  methods_.clear();
  fields_.clear();
  classes_.clear();
  entries_.clear();
}

BaselineCPContext& CPImplContext::context() {
  // Set-up waits for the first use of the pool, so code that needs the pool must come through here
  // and not use the context directly.
  if (cls == nullptr) AbstractBaseline::initContext(*this, current_);
  return *this;
}

TierEntry* CPImplContext::newEntry(CPItem item, int32_t state) {
  // Entries are held by pointer, so growth of the vector does not move them and the addresses
  // handed out hold until begin.
  entries_.push_back(std::make_unique<TierEntry>());
  TierEntry* e = entries_.back().get();
  e->contextState = state;
  e->item = item;
  // A link error has no item to look up; its class, method and field pointers stay unset.
  if (state == kLinkError) return e;
  // The member takes precedence over the type: its class is its owner, whatever item.type holds.
  if (item.member != nullptr) {
    e->class_ = &classOf(item.member->ownerClass());
    if (auto* m = dynamic_cast<fe::JMethod*>(item.member)) {
      e->method_ = &methodOf(m);
    } else {
      auto* f = dynamic_cast<fe::JVarMember*>(item.member);
      // A member that is neither a method nor a variable is a failed type guard.
      if (f == nullptr) u::Traps::guardTrap();
      e->field_ = &fieldOf(f);
    }
  } else {
    u::Assert::check(item.type != nullptr, kModule, 260);
    e->class_ = &classOf(item.type);
  }
  return e;
}

// Chooses the runtime routine that throws the error of the given kind. A kind without a routine of
// its own gets VR_FatalError.
be386::RuntimeEntry CPImplContext::throwingEntry(int8_t kind) {
  using be386::RuntimeEntry;
  switch (kind) {
    case fe::stdexc_NoClassDefFoundError:
      return RuntimeEntry::VR_ThrowNoClassDefFoundError;
    case fe::stdexc_NoSuchFieldError:
      return RuntimeEntry::VR_ThrowNoSuchFieldError;
    case fe::stdexc_NoSuchMethodError:
      return RuntimeEntry::VR_ThrowNoSuchMethodError;
    case fe::stdexc_IncompatibleClassChangeError:
      return RuntimeEntry::VR_ThrowIncompatibleClassChangeError;
    case fe::stdexc_VerifyError:
      return RuntimeEntry::VR_ThrowVerifyError;
    case fe::stdexc_ClassFormatError:
      return RuntimeEntry::VR_ThrowClassFormatError;
    case fe::stdexc_AbstractMethodError:
      return RuntimeEntry::VR_ThrowAbstractMethodError;
    case fe::stdexc_ClassCircularityError:
      return RuntimeEntry::VR_ThrowClassCircularityError;
    case fe::stdexc_IllegalAccessError:
      return RuntimeEntry::VR_ThrowIllegalAccessError;
    case fe::stdexc_UnsupportedClassVersionError:
      return RuntimeEntry::VR_ThrowUnsupportedClassVersionError;
    default:
      return RuntimeEntry::VR_FatalError;
  }
}

BaselineCPContext::Entry CPImplContext::linkError(int32_t, int8_t kind, const std::string& text) {
  TierEntry* e = newEntry({}, kLinkError);
  // The kind is kept beside the routine so that classErrorEntry can make the same error again for
  // another index.
  e->errorKind = kind;
  e->error = {throwingEntry(kind), text};
  return e;
}

BaselineCPContext::Entry CPImplContext::resolvedEntry(int32_t, CPItem item) {
  return newEntry(item, kLoaded);
}

// Gives a member reference the failure of its class: if the class entry holds a
// NoClassDefFoundError, a field reference through it gets a new entry with the same kind and
// message.
BaselineCPContext::Entry CPImplContext::classErrorEntry(int32_t cpIndex, Entry classEntry) {
  const TierEntry* c = entryOf(classEntry);
  u::Assert::check(c->contextState == kLinkError, kModule, 300);
  return linkError(cpIndex, c->errorKind, c->error.message);
}

BaselineCPContext::Entry CPImplContext::pendingEntry(CPItem item) {
  return newEntry(item, kPending);
}

int32_t CPImplContext::entryState(Entry entry) {
  return entryOf(entry)->contextState;
}

fe::IRType* CPImplContext::entryClass(Entry entry) {
  const TierEntry* e = entryOf(entry);
  // A class entry answers with its own type, arrays included; a member entry with the member's
  // owner. A link error has neither and fails the check.
  if (e->item.type != nullptr) return e->item.type;
  u::Assert::check(e->item.member != nullptr, kModule, 318);
  return e->item.member->ownerClass();
}

fe::JMember* CPImplContext::entryMember(Entry entry) {
  const TierEntry* e = entryOf(entry);
  u::Assert::check(e->item.member != nullptr, kModule, 324);
  return e->item.member;
}

const ModelClass& CPImplContext::classOf(fe::IRType* type) {
  // The lookup inserts an empty slot that is filled at once, so a type has one wrapper, with one
  // cached symbol, until the next begin.
  auto& slot = classes_[type];
  if (!slot) slot = std::make_unique<ModelClass>(*this, type);
  return *slot;
}

const ModelField& CPImplContext::fieldOf(fe::JVarMember* field) {
  auto& slot = fields_[field];
  if (!slot) slot = std::make_unique<ModelField>(*this, field);
  return *slot;
}

ModelMethod& CPImplContext::methodOf(fe::JMethod* method) {
  auto& slot = methods_[method];
  // The wrapper keeps the pool given to begin, from which ModelMethod::slot reads tags.
  if (!slot) slot = std::make_unique<ModelMethod>(*this, method, &codeGen(), pool_);
  return *slot;
}

// ---- The code generator's pool ---------------------------------------------

double TierPool::doubleValue(int32_t i) {
  // Reading through context() and not context_ itself lets the first read of a new class set up
  // its pool data.
  return AbstractBaseline::doubleConstant(context_.context(), i);
}
float TierPool::floatValue(int32_t i) {
  return AbstractBaseline::floatConstant(context_.context(), i);
}
int32_t TierPool::intValue(int32_t i) {
  return AbstractBaseline::intConstant(context_.context(), i);
}
int64_t TierPool::longValue(int32_t i) {
  return AbstractBaseline::longConstant(context_.context(), i);
}
fe_jbc::ConstantPoolTag TierPool::tag(int32_t i) {
  return static_cast<fe_jbc::ConstantPoolTag>(AbstractBaseline::tagOf(context_.context(), i));
}
fe::Name TierPool::text(int32_t i) {
  return AbstractBaseline::utf8Text(context_.context(), i);
}
int32_t TierPool::classIndex(int32_t i) {
  return AbstractBaseline::index1(context_.context(), i);
}
int32_t TierPool::nameAndTypeIndex(int32_t i) {
  return AbstractBaseline::index2(context_.context(), i);
}
int32_t TierPool::descriptorIndex(int32_t i) {
  return AbstractBaseline::index1(context_.context(), i);
}
int32_t TierPool::stringIndex(int32_t i) {
  return AbstractBaseline::index1(context_.context(), i);
}
be386::TypeKind TierPool::fieldType(int32_t i) {
  fe::Name d = text(descriptorIndex(nameAndTypeIndex(i)));
  return typeOfDescriptor(d.text().data[0]);
}

be386::ConstantPoolReference* TierPool::classRef(int32_t i) {
  BaselineCPContext& ctx = context_.context();
  return context_.entryOf(AbstractBaseline::resolveClass(ctx, i));
}

be386::ConstantPoolReference* TierPool::fieldRef(int32_t i, fe_jbc::FieldAccessKind kind) {
  // The access kind is split into two questions: a putstatic passes true and true, a getfield
  // false and false.
  BaselineCPContext& ctx = context_.context();
  return context_.entryOf(
      AbstractBaseline::resolveFieldRef(ctx, i, fe_jbc::isStatic(kind), fe_jbc::isPut(kind)));
}

// Tag 10 is a Methodref in the class file format. An interface method reference or an
// invokespecial skips the polymorphic test and is resolved as an ordinary call.
be386::ConstantPoolReference* TierPool::methodRef(int32_t i, fe_jbc::InvokeKind kind) {
  // A signature-polymorphic call goes through the class's method-handle
  // cache records, which the tier does not make yet; its descriptor never
  // resolves to a declared method.
  if ((kind == fe_jbc::InvokeKind::STATIC || kind == fe_jbc::InvokeKind::VIRTUAL) &&
      AbstractBaseline::tagOf(context_.context(), i) == 10 &&
      AbstractBaseline::polymorphicKindOf(context_.context(), i) != 0) {
    const int32_t polymorphic = AbstractBaseline::polymorphicKindOf(context_.context(), i);
    if (polymorphic <= 2) AbstractBaseline::invokeHandleCache(context_.context(), i);
    u::ErrorUtil::notImplemented("method handles of baseline code");
  }
  int32_t k = AbstractBaseline::kInvokeStatic;
  // Translates the instruction into AbstractBaseline's own numbering. An invokedynamic names a
  // call site and not a method, so it has no case here.
  switch (kind) {
    case fe_jbc::InvokeKind::STATIC:
      k = AbstractBaseline::kInvokeStatic;
      break;
    case fe_jbc::InvokeKind::VIRTUAL:
      k = AbstractBaseline::kInvokeVirtual;
      break;
    case fe_jbc::InvokeKind::INTERFACE:
      k = AbstractBaseline::kInvokeInterface;
      break;
    case fe_jbc::InvokeKind::SPECIAL:
      k = AbstractBaseline::kInvokeSpecial;
      break;
    default:
      u::ErrorUtil::notImplemented("invokedynamic in baseline code");
  }
  BaselineCPContext& ctx = context_.context();
  return context_.entryOf(AbstractBaseline::resolveMethodRef(ctx, i, k));
}

const be386::StringValue* TierPool::stringValue(int32_t) {
  u::ErrorUtil::notImplemented("string values of baseline code");
}
int32_t TierPool::specialMethodKind(int32_t i) {
  return AbstractBaseline::polymorphicKindOf(context_.context(), i);
}
be386::SymbolObject* TierPool::fieldOwnerSymbol(int32_t) {
  u::ErrorUtil::notImplemented("field owner symbols of baseline code");
}
be386::SymbolObject* TierPool::methodSymbol(int32_t) {
  u::ErrorUtil::notImplemented("method symbols of baseline code");
}
const be386::CallTarget* TierPool::cellOf(fe::IRObject* record, const char* kind) {
  fe::JClass* cls = context_.currentClass();
  // Cells belong to one class. The first request under another class drops the old ones, which
  // ends the life of the pointers given out for them.
  if (cellsClass_ != cls) {
    cells_.clear();
    cellsClass_ = cls;
  }
  // The number in the label is the count of cells so far, shared by the kinds: callSite:0 may be
  // followed by methodType:1. A second request for the same index makes another target with a new
  // label around whatever record it is given.
  cells_.push_back(
      std::make_unique<ObjectTarget>(record, std::string(kind) + std::to_string(cells_.size())));
  return cells_.back().get();
}
const be386::CallTarget* TierPool::callSiteCell(int32_t i) {
  return cellOf(AbstractBaseline::invokeDynamicCache(context_.context(), i), "callSite:");
}
const be386::CallTarget* TierPool::methodHandleCallCell(int32_t i) {
  return cellOf(AbstractBaseline::invokeHandleCache(context_.context(), i), "invokeHandle:");
}
const be386::CallTarget* TierPool::methodTypeCell(int32_t i) {
  return cellOf(AbstractBaseline::methodTypeCache(context_.context(), i), "methodType:");
}
const be386::CallTarget* TierPool::methodHandleCell(int32_t i) {
  return cellOf(AbstractBaseline::methodHandleCache(context_.context(), i), "methodHandle:");
}

const be386::CallTarget& TierStrings::table() const {
  fe::JClass* cls = context_.currentClass();
  // The target is kept until the current class changes, and a reference taken earlier is then no
  // longer valid.
  if (!table_ || tableClass_ != cls) {
    fe::JClassObj* strings = cls != nullptr ? cls->classObject() : nullptr;
    // Fails both without a current class and for a class that has no class object, since the
    // literals are addressed through that object.
    u::Assert::check(strings != nullptr, kModule, 480);
    table_ = std::make_unique<ObjectTarget>(strings, "strings:" + str(cls->className()));
    tableClass_ = cls;
  }
  return *table_;
}

int32_t TierStrings::entryOf(int32_t cpIndex) const {
  // Turns a constant pool index into the literal's own index, which goes with the target that
  // table() returns for the same class.
  return AbstractBaseline::stringLiteralIndex(context_.context(), cpIndex);
}

}  // namespace qjit::baseline
