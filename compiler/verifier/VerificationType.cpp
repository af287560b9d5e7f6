/*
 * Builds and compares the verification types that describe stack and local slots. Payload-free
 * types are process-wide constants, while object, array and uninitialized types belong to one
 * global per-class state that beginClass replaces and endClass frees. Names and descriptors go
 * through ofClassName, which interns them, so equality of named types is pointer equality.
 * Assignability first uses tags and names, and asks the class model only when two classes must be
 * related. The check variants then either report a refusal or record the pair of class names for
 * later.
 */
#include "compiler/verifier/VerificationType.h"

#include <deque>

#include "compiler/fe_jbc/ClassFileRecord.h"

namespace qjit::verifier {

namespace {

// The shared instances live as long as the process and never change.
const VerificationTypeInfo kTop(vtag::kTop);
const VerificationTypeInfo kInteger(vtag::kInteger);
const VerificationTypeInfo kFloat(vtag::kFloat);
const VerificationTypeInfo kDouble(vtag::kDouble);
const VerificationTypeInfo kLong(vtag::kLong);
const VerificationTypeInfo kLongSecond(vtag::kLongSecond);
const VerificationTypeInfo kDoubleSecond(vtag::kDoubleSecond);
const VerificationTypeInfo kOneWord(vtag::kOneWord);
const VerificationTypeInfo kTwoWord(vtag::kTwoWord);
const VerificationTypeInfo kBoolean(vtag::kBoolean);
const VerificationTypeInfo kByte(vtag::kByte);
const VerificationTypeInfo kChar(vtag::kChar);
const VerificationTypeInfo kShort(vtag::kShort);
// The three nameless reference kinds are plain ReferenceTypeInfo objects, not ObjectTypeInfo or
// VTypeDims, so code must not downcast them by tag alone.
const ReferenceTypeInfo kNull(vtag::kNull, {});
const ReferenceTypeInfo kReference(vtag::kReference, {});
const ReferenceTypeInfo kAnyArray(vtag::kArray, {});
// Offset -1 cannot come from a 16-bit code offset, so this type never equals one that the table
// reader makes for a new instruction.
const UninitializedTypeInfo kUninitializedThis(-1);

// A superclass chain longer than this is a cycle the class model let through.
constexpr int32_t kMaxChain = 1 << 16;

// Includes the nameless array type but not Null, which callers deal with separately.
bool isObjectOrArray(const VerificationTypeInfo* t) {
  return t->isObject() || t->isTag19();
}

}  // namespace

// These initializers are addresses of static objects, hence constants, so the pointers are set
// before any dynamic initialization runs.
const VerificationTypeInfo* const VerificationType::topType = &kTop;
const VerificationTypeInfo* const VerificationType::integerType = &kInteger;
const VerificationTypeInfo* const VerificationType::floatType = &kFloat;
const VerificationTypeInfo* const VerificationType::doubleType = &kDouble;
const VerificationTypeInfo* const VerificationType::longType = &kLong;
const VerificationTypeInfo* const VerificationType::longSecondType = &kLongSecond;
const VerificationTypeInfo* const VerificationType::doubleSecondType = &kDoubleSecond;
const VerificationTypeInfo* const VerificationType::oneWordType = &kOneWord;
const VerificationTypeInfo* const VerificationType::twoWordType = &kTwoWord;
const VerificationTypeInfo* const VerificationType::booleanType = &kBoolean;
const VerificationTypeInfo* const VerificationType::byteType = &kByte;
const VerificationTypeInfo* const VerificationType::charType = &kChar;
const VerificationTypeInfo* const VerificationType::shortType = &kShort;
const ReferenceTypeInfo* const VerificationType::nullType = &kNull;
const ReferenceTypeInfo* const VerificationType::referenceType = &kReference;
const ReferenceTypeInfo* const VerificationType::anyArrayType = &kAnyArray;
const UninitializedTypeInfo* const VerificationType::uninitializedThisType = &kUninitializedThis;

namespace {

// The types made for the class being verified; freed when it ends.
struct ClassState {
  VerifierClassModel* model = nullptr;
  // Entries are held by pointer, so types handed out stay put when the map rehashes.
  std::unordered_map<std::string, std::unique_ptr<ReferenceTypeInfo>> cache;
  // A deque keeps its elements in place on emplace_back, which the pointers returned by
  // uninitialized() depend on.
  std::deque<UninitializedTypeInfo> uninitialized;
  const ObjectTypeInfo* objectType = nullptr;
  const ObjectTypeInfo* stringType = nullptr;
  const ObjectTypeInfo* classType = nullptr;
  const ObjectTypeInfo* throwableType = nullptr;
  const ObjectTypeInfo* thisType = nullptr;
};

// One state serves the whole process, so only one class can be in progress at a time; starting
// another frees the types of the first.
std::unique_ptr<ClassState> state_;

}  // namespace

// ---- VerificationTypeInfo ----

bool VerificationTypeInfo::equals(const VerificationTypeInfo* other) const {
  if (other == nullptr) return false;
  if (other == this) return true;
  // Named types are interned, so two distinct objects mean two distinct names. The nameless array
  // type is likewise equal only to itself.
  if (tag_ == vtag::kObject || tag_ == vtag::kArray) return false;
  // uninitialized() makes a new object on each call, so two types for the new instruction at
  // offset 12 are different objects and must be matched by offset.
  if (tag_ == vtag::kUninitialized) {
    return other->tag_ == vtag::kUninitialized &&
           static_cast<const UninitializedTypeInfo*>(this)->offset() ==
               static_cast<const UninitializedTypeInfo*>(other)->offset();
  }
  return tag_ == other->tag_;
}

bool VerificationTypeInfo::isOneWord() const {
  switch (tag_) {
    case vtag::kInteger:
    case vtag::kFloat:
    case vtag::kNull:
    case vtag::kObject:
    case vtag::kUninitialized:
    case vtag::kBoolean:
    case vtag::kByte:
    case vtag::kChar:
    case vtag::kShort:
    case vtag::kArray:
      return true;
    // Top, both halves of Long and Double, and the nameless reference kind are not one-word
    // values.
    default:
      return false;
  }
}

bool VerificationTypeInfo::isAssignableFrom(const VerificationTypeInfo* actual) const {
  if (actual == nullptr) return false;
  // Settles the identical and same-tag cases, so the switch only lists types that also accept
  // something else.
  if (equals(actual)) return true;
  switch (tag_) {
    case vtag::kTop:
      // Top takes every type, including a second half, which lets a merged or unused slot hold
      // whatever was there.
      return true;
    case vtag::kOneWord:
      return actual->isOneWord();
    case vtag::kTwoWord:
      return actual->isTwoSlotFirst();
    case vtag::kBoolean:
    case vtag::kByte:
    case vtag::kChar:
    case vtag::kShort:
      // Small integral values occupy slots as Integer, so an expected Boolean accepts an actual
      // Integer. The reverse is refused, because Integer falls to the default.
      return actual->isInteger();
    default:
      return false;
  }
}

void VerificationTypeInfo::checkAssignableFrom(const VerificationTypeInfo* actual, int32_t offset,
                                               std::string_view format, VerifyArgs args) const {
  if (!accepts(actual)) {
    VerifyError::reportAtOffset(offset, format, args);
  }
}

bool VerificationTypeInfo::sameClass(ClassId cls) const {
  // Reads the stored record without resolving it, so a type not yet looked up matches no class.
  // The kNoClass test keeps such a type from matching a missing class.
  return isObject() && static_cast<const ObjectTypeInfo*>(this)->jclassOf() == cls &&
         cls != kNoClass;
}

// ---- ReferenceTypeInfo and UninitializedTypeInfo ----

bool ReferenceTypeInfo::isAssignableFrom(const VerificationTypeInfo* actual) const {
  if (actual == nullptr) return false;
  switch (tag()) {
    case vtag::kReference:
      // The nameless reference kind also accepts uninitialized objects, which the object and array
      // kinds refuse.
      return actual->tag() == vtag::kReference || actual->isNull() || actual->isObject() ||
             actual->isTag19() || actual->isUninitialized();
    case vtag::kNull:
      return actual->isNull();
    case vtag::kArray:
      // Reached for the nameless array type only, since VTypeDims overrides this method; it takes
      // an array of any element and dimension.
      return actual->isTag19() || actual->isNull();
    case vtag::kObject:
      return actual->isObject() || actual->isNull();
    default:
      return false;
  }
}

bool UninitializedTypeInfo::isAssignableFrom(const VerificationTypeInfo* actual) const {
  // Nothing converts to an uninitialized type, not even Null: only the same new instruction, or
  // the same uninitialized this, will do.
  return equals(actual);
}

// ---- ObjectTypeInfo ----

ClassId ObjectTypeInfo::resolve() const {
  // The record is kept in a mutable field, so later tests skip the model. An answer of kNoClass is
  // not remembered and is asked for again.
  if (jclass_ == kNoClass) {
    VerifierClassModel* m = VerificationType::model();
    if (m != nullptr) jclass_ = m->loadClass(classRef());
  }
  return jclass_;
}

bool ObjectTypeInfo::isAssignableFrom(const VerificationTypeInfo* actual) const {
  if (actual == nullptr) return false;
  if (actual->isNull()) return true;
  // Settled before the model is consulted, so a test against Object loads no class. The name
  // comparison also covers state created without beginClass, where objectType() is null.
  if (this == VerificationType::objectType() || classRef() == "java/lang/Object") {
    return isObjectOrArray(actual);
  }
  VerifierClassModel* m = VerificationType::model();
  if (m == nullptr) return false;
  ClassId expected = resolve();
  if (expected == kNoClass) return false;
  // An interface is treated like Object: any object or array passes, whether or not its class
  // implements the interface.
  if (m->isInterface(expected)) return isObjectOrArray(actual);
  if (!actual->isObject()) return false;
  ClassId cls = static_cast<const ObjectTypeInfo*>(actual)->resolve();
  // The superclass walk compares records, and a placeholder gives no real class to compare with.
  // False here means not proven, and checkAssignableFrom decides whether to report or defer.
  if (m->isPlaceholder(expected)) return false;
  // Starts at the actual class itself, so equal records pass on the first step. A placeholder on
  // the way ends the walk, since nothing above it is known, and the step limit ends a cyclic
  // chain.
  for (int32_t steps = 0; cls != kNoClass && steps < kMaxChain; ++steps) {
    if (cls == expected) return true;
    if (m->isPlaceholder(cls)) return false;
    cls = m->superclass(cls);
  }
  return false;
}

void ObjectTypeInfo::checkAssignableFrom(const VerificationTypeInfo* actual, int32_t offset,
                                         std::string_view format, VerifyArgs args) const {
  if (accepts(actual)) return;
  // Primitives, second halves and uninitialized types can never become assignable once more
  // classes are known, so they are refused at once.
  if (actual == nullptr || !isObjectOrArray(actual)) {
    VerifyError::reportAtOffset(offset, format, args);
  }
  VerifierClassModel* m = VerificationType::model();
  ClassId expected = resolve();
  if (m == nullptr || expected == kNoClass) {
    // Since this does not return, m and expected are usable below.
    VerifyError::reportAtOffset(offset, format, args);
  }
  const ObjectTypeInfo* actualObject = nullptr;
  // With the expected class's hierarchy unknown, the pair is deferred only if the actual is an
  // object whose own hierarchy is loaded; an array, or an object that is unknown too, is refused.
  if (!m->isSubclassLoaded(expected)) {
    if (actual->isObject()) {
      actualObject = static_cast<const ObjectTypeInfo*>(actual);
      ClassId cls = actualObject->resolve();
      if (cls != kNoClass && m->isSubclassLoaded(cls)) {
        VerifyError::deferAssignable(m->nameOf(cls), m->nameOf(expected), offset, format, args);
        return;
      }
    }
    VerifyError::reportAtOffset(offset, format, args);
  }
  // An array has no record of its own here, so java/lang/Object, the superclass of every array,
  // stands in for it in the deferred pair.
  actualObject = actual->isObject() ? static_cast<const ObjectTypeInfo*>(actual)
                                    : VerificationType::objectType();
  ClassId cls = actualObject == nullptr ? kNoClass : actualObject->resolve();
  if (cls == kNoClass) {
    VerifyError::reportAtOffset(offset, format, args);
  }
  // Even a pair whose superclass walk failed is recorded here rather than reported, so returning
  // from this method does not prove that the types are assignable.
  VerifyError::deferAssignable(m->nameOf(cls), m->nameOf(expected), offset, format, args);
}

// ---- VTypeDims ----

const VerificationTypeInfo* VTypeDims::asVerificationType() const {
  if (dims_ <= 1) return element_;
  // Dropping the first bracket of "[[I" gives "[I", which is interned on demand, so repeated calls
  // return the same pointer while the class lasts.
  return VerificationType::ofClassName(classRef().substr(1));
}

bool VTypeDims::isReference() const {
  // Speaks of the array's elements: "[[I" qualifies because its elements are arrays, while "[I"
  // does not.
  return dims_ > 1 || element_->isObject();
}

namespace {
// An array actual as a VTypeDims; the nameless shared array type is not one.
const VTypeDims* asDims(const VerificationTypeInfo* actual) {
  // The nameless array type carries the array tag but is not a VTypeDims, so the cast below would
  // be invalid for it.
  if (actual == nullptr || !actual->isTag19() || actual == VerificationType::anyArrayType) {
    return nullptr;
  }
  return static_cast<const VTypeDims*>(actual);
}
}  // namespace

bool VTypeDims::isAssignableFrom(const VerificationTypeInfo* actual) const {
  if (actual == nullptr) return false;
  if (actual->isNull()) return true;
  const VTypeDims* other = asDims(actual);
  if (other == nullptr) return false;
  // Strips one dimension from both sides and compares what is left, recursing while both are
  // arrays. For expected "[[Ljava/lang/Object;" and actual "[[[I", the second step compares Object
  // with "[I" and accepts, as an array is an Object.
  const VerificationTypeInfo* mine = asVerificationType();
  const VerificationTypeInfo* theirs = other->asVerificationType();
  return mine != nullptr && theirs != nullptr && mine->accepts(theirs);
}

void VTypeDims::checkAssignableFrom(const VerificationTypeInfo* actual, int32_t offset,
                                    std::string_view format, VerifyArgs args) const {
  if (accepts(actual)) return;
  const VTypeDims* other = asDims(actual);
  const VerificationTypeInfo* mine = asVerificationType();
  const VerificationTypeInfo* theirs = other == nullptr ? nullptr : other->asVerificationType();
  if (mine == nullptr || theirs == nullptr) {
    VerifyError::reportAtOffset(offset, format, args);
  }
  // Passing the check down to the element types lets arrays of undecided classes be deferred by
  // the pair of element classes, instead of failing as a whole.
  mine->checkAssignableFrom(theirs, offset, format, args);
}

// ---- the module ----

void VerificationType::beginClass(VerifierClassModel* model, std::string_view thisName,
                                  ClassId thisClass) {
  // Must come first: the lookups below store their results in this state. Replacing it frees all
  // types of an earlier class, so pointers to them must be gone by now.
  state_ = std::make_unique<ClassState>();
  state_->model = model;
  auto object = [](std::string_view name) {
    // The cast holds because a name without a leading bracket yields an ObjectTypeInfo.
    return static_cast<const ObjectTypeInfo*>(ofClassName(name));
  };
  state_->objectType = object("java/lang/Object");
  state_->stringType = object("java/lang/String");
  state_->classType = object("java/lang/Class");
  state_->throwableType = object("java/lang/Throwable");
  // If the class being verified is one of the four above, this finds the interned entry and
  // attaches thisClass to it. For java/lang/String, thisType and stringType are then the same
  // object.
  const ReferenceTypeInfo* self = ofClassName(thisName, thisClass);
  state_->thisType =
      self != nullptr && self->isObject() ? static_cast<const ObjectTypeInfo*>(self) : nullptr;
}

void VerificationType::endClass() {
  // Leaves every object, array and uninitialized type pointer dangling, so frames holding them
  // must not be used afterwards. The shared instances survive.
  state_.reset();
}

bool VerificationType::inClass() {
  // Also true when ofClassName or uninitialized created the state on demand, in which case model()
  // and the per-class object types are null.
  return state_ != nullptr;
}

VerifierClassModel* VerificationType::model() {
  return state_ ? state_->model : nullptr;
}
const ObjectTypeInfo* VerificationType::objectType() {
  return state_ ? state_->objectType : nullptr;
}
const ObjectTypeInfo* VerificationType::stringType() {
  return state_ ? state_->stringType : nullptr;
}
const ObjectTypeInfo* VerificationType::classType() {
  return state_ ? state_->classType : nullptr;
}
const ObjectTypeInfo* VerificationType::throwableType() {
  return state_ ? state_->throwableType : nullptr;
}
const ObjectTypeInfo* VerificationType::thisType() {
  return state_ ? state_->thisType : nullptr;
}

const VerificationTypeInfo* VerificationType::typeOfTag(int32_t tag) {
  switch (tag) {
    case vtag::kTop:
      return topType;
    case vtag::kInteger:
      return integerType;
    case vtag::kFloat:
      return floatType;
    case vtag::kDouble:
      return doubleType;
    case vtag::kLong:
      return longType;
    case vtag::kNull:
      return nullType;
    default:
      // The table reader passes only codes 0 to 5 and uses the result unchecked, so a new case
      // there needs a match here.
      return nullptr;
  }
}

const UninitializedTypeInfo* VerificationType::uninitialized(int32_t offset) {
  if (!state_) state_ = std::make_unique<ClassState>();
  return &state_->uninitialized.emplace_back(offset);
}

const VerificationTypeInfo* VerificationType::ofBaseTypeChar(char c) {
  switch (c) {
    case 'B':
      return byteType;
    case 'C':
      return charType;
    case 'D':
      return doubleType;
    case 'F':
      return floatType;
    case 'I':
      return integerType;
    case 'J':
      return longType;
    case 'S':
      return shortType;
    case 'Z':
      return booleanType;
    default:
      return nullptr;  // V and every other letter
  }
}

const ReferenceTypeInfo* VerificationType::ofClassName(std::string_view name, ClassId cls) {
  if (name.empty()) return nullptr;
  if (!state_) state_ = std::make_unique<ClassState>();
  auto found = state_->cache.find(std::string(name));
  if (found != state_->cache.end()) {
    ReferenceTypeInfo* entry = found->second.get();
    // A plain lookup accepts whatever record the entry has. With a record given, an entry without
    // one adopts it, and an entry holding another is refused so that one name never stands for two
    // classes.
    if (cls == kNoClass) return entry;
    if (!entry->isObject()) return nullptr;
    auto* object = static_cast<ObjectTypeInfo*>(entry);
    if (object->jclassOf() == kNoClass) {
      object->setClass(cls);
    } else if (object->jclassOf() != cls) {
      return nullptr;
    }
    return entry;
  }
  std::unique_ptr<ReferenceTypeInfo> made;
  if (name.front() != '[') {
    // Refusing these characters keeps a descriptor such as "Lfoo;" from being interned as a class
    // name beside "foo".
    if (name.find_first_of(";[") != std::string_view::npos) return nullptr;
    made = std::make_unique<ObjectTypeInfo>(std::string(name), cls);
  } else {
    if (cls != kNoClass) return nullptr;
    size_t dims = name.find_first_not_of('[');
    if (dims == std::string_view::npos || dims > static_cast<size_t>(kMaxDimensions)) {
      return nullptr;
    }
    const VerificationTypeInfo* element = nullptr;
    char c = name[dims];
    if (c == 'L') {
      // The shortest valid form has one character between L and the semicolon: "[La;" has size 4,
      // which is dims + 3.
      if (name.size() < dims + 3 || name.back() != ';') return nullptr;
      // Cuts out the bare class name: for "[[Lfoo;" dims is 2 and the size 7, so three characters
      // from index 3 give "foo". The recursive call interns it, and arrays of foo share that
      // element type.
      std::string_view inner = name.substr(dims + 1, name.size() - dims - 2);
      if (inner.find_first_of(";[") != std::string_view::npos) return nullptr;
      element = ofClassName(inner);
    } else {
      // A base-type letter must end the name, so "[II" is refused; "[V" fails below because V
      // yields no element.
      if (dims + 1 != name.size()) return nullptr;
      element = ofBaseTypeChar(c);
    }
    if (element == nullptr) return nullptr;
    made = std::make_unique<VTypeDims>(std::string(name), element, static_cast<int32_t>(dims));
  }
  // Taken before the move, which leaves made empty. The cache keeps ownership until the class
  // ends.
  ReferenceTypeInfo* result = made.get();
  state_->cache.emplace(std::string(name), std::move(made));
  return result;
}

const ReferenceTypeInfo* VerificationType::ofConstant(int32_t index,
                                                      std::span<const u::ConstantPoolEntry> pool) {
  if (index <= 0 || static_cast<size_t>(index) >= pool.size()) return nullptr;
  const u::ConstantPoolEntry& entry = pool[static_cast<size_t>(index)];
  if (entry.tag() != u::ClassFileRecord::kClassTag) return nullptr;
  // The class entry refers to a second entry holding the name. That index comes from the class
  // file too, so it gets the same range and tag checks.
  int32_t nameIndex = entry.index2();
  if (nameIndex <= 0 || static_cast<size_t>(nameIndex) >= pool.size()) return nullptr;
  const u::ConstantPoolEntry& name = pool[static_cast<size_t>(nameIndex)];
  if (name.tag() != u::ClassFileRecord::kUtf8Tag || name.text().isNone()) return nullptr;
  return ofClassName(name.text().view());
}

const ReferenceTypeInfo* VerificationType::ofMemberClass(
    int32_t index, std::span<const u::ConstantPoolEntry> pool) {
  if (index <= 0 || static_cast<size_t>(index) >= pool.size()) return nullptr;
  const u::ConstantPoolEntry& entry = pool[static_cast<size_t>(index)];
  // Tags 9 to 11 are the field, method and interface method references; their first index leads to
  // the class entry.
  if (entry.tag() < 9 || entry.tag() > 11) return nullptr;
  return ofConstant(entry.index1(), pool);
}

const VerificationTypeInfo* VerificationType::ofDescriptor(std::string_view descriptor,
                                                           size_t& pos) {
  if (pos >= descriptor.size()) return nullptr;
  size_t p = pos;
  while (p < descriptor.size() && descriptor[p] == '[') ++p;
  if (p >= descriptor.size()) return nullptr;
  size_t end;
  if (descriptor[p] == 'L') {
    size_t semi = descriptor.find(';', p);
    // Rejects a class type with no semicolon and the empty name "L;".
    if (semi == std::string_view::npos || semi == p + 1) return nullptr;
    end = semi + 1;
  } else {
    if (ofBaseTypeChar(descriptor[p]) == nullptr) return nullptr;
    end = p + 1;
  }
  const VerificationTypeInfo* type;
  // Arrays are interned under the whole descriptor, plain classes under the bare name. In
  // "[[ILfoo;" the first call takes "[[I" and moves pos to 3; the second takes "foo" and moves it
  // to 8.
  if (p > pos) {
    type = ofClassName(descriptor.substr(pos, end - pos));
  } else if (descriptor[p] == 'L') {
    type = ofClassName(descriptor.substr(p + 1, end - p - 2));
  } else {
    type = ofBaseTypeChar(descriptor[p]);
  }
  // ofClassName can still refuse the text, for instance over 255 dimensions, so pos moves only
  // once a type exists.
  if (type != nullptr) pos = end;
  return type;
}

int32_t VerificationType::storeDescriptorType(std::string_view descriptor, size_t& pos,
                                              std::span<const VerificationTypeInfo*> types,
                                              int32_t index) {
  if (pos >= descriptor.size() || index < 0) return 0;
  char c = descriptor[pos];
  size_t at = static_cast<size_t>(index);
  switch (c) {
    case 'B':
    case 'C':
    case 'I':
    case 'S':
    case 'Z':
      if (at >= types.size()) return 0;
      // Slots hold these five kinds as Integer, unlike ofDescriptor, which keeps Byte, Char, Short
      // and Boolean apart for array elements.
      types[at] = integerType;
      ++pos;
      return 1;
    case 'D':
    case 'J':
      // Both halves must fit before either is written: with three slots and index 2, 2 + 1 >= 3
      // refuses the type and leaves pos alone.
      if (at + 1 >= types.size()) return 0;
      types[at] = c == 'D' ? doubleType : longType;
      types[at + 1] = c == 'D' ? doubleSecondType : longSecondType;
      ++pos;
      return 2;
    default: {
      // Tested before parsing because ofDescriptor moves pos, which has to stay put when nothing
      // is stored. Float, class and array types come through here.
      if (at >= types.size()) return 0;
      const VerificationTypeInfo* t = ofDescriptor(descriptor, pos);
      if (t == nullptr) return 0;
      types[at] = t;
      return 1;
    }
  }
}

}  // namespace qjit::verifier
