// The stack-map verifier's lattice of verification types.
//
// Types without payload exist once (shared instances); object and array types
// exist once per name while one class is verified, so most comparisons are
// identity tests. Class records are looked up only when a subclass test needs
// them, through the class model that the driver supplies for the class; a
// test that meets a placeholder class is recorded as a deferred pair rather
// than failed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compiler/verifier/VerifyError.h"

namespace qjit::u {
struct ConstantPoolEntry;
}

namespace qjit::verifier {

// Tags: 0-8 are the StackMapTable item codes, the rest the verifier's own.
namespace vtag {
constexpr uint8_t kTop = 0;
constexpr uint8_t kInteger = 1;
constexpr uint8_t kFloat = 2;
constexpr uint8_t kDouble = 3;
constexpr uint8_t kLong = 4;
constexpr uint8_t kNull = 5;
constexpr uint8_t kUninitializedThisItem = 6;  // item code only; read as uninitializedThisType
constexpr uint8_t kObject = 7;
constexpr uint8_t kUninitialized = 8;
constexpr uint8_t kLongSecond = 9;
constexpr uint8_t kDoubleSecond = 10;
constexpr uint8_t kOneWord = 11;
constexpr uint8_t kTwoWord = 12;
constexpr uint8_t kReference = 14;
constexpr uint8_t kBoolean = 15;
constexpr uint8_t kByte = 16;
constexpr uint8_t kChar = 17;
constexpr uint8_t kShort = 18;
constexpr uint8_t kArray = 19;
}  // namespace vtag

// A class record as the class model names it; kNoClass for none.
using ClassId = int32_t;
constexpr ClassId kNoClass = -1;

// What the lattice asks of the class model while one class is verified.
class VerifierClassModel {
 public:
  virtual ~VerifierClassModel() = default;
  // The record of a name as seen from the class being verified. A class whose
  // loading failed ends the verification (VerifyError::classLoadFailed) and
  // does not return.
  virtual ClassId loadClass(std::string_view name) = 0;
  virtual bool isInterface(ClassId cls) = 0;
  // The superclass, or kNoClass at the top of the chain.
  virtual ClassId superclass(ClassId cls) = 0;
  // A record that stands in for a class the kernel did not supply.
  virtual bool isPlaceholder(ClassId cls) = 0;
  // Whether the class's subclass relation is known (its hierarchy is loaded).
  virtual bool isSubclassLoaded(ClassId cls) = 0;
  virtual std::string_view nameOf(ClassId cls) = 0;

  // What the instruction rules ask about members and packages.
  struct MemberInfo {
    bool found = false;
    bool isProtected = false;
    ClassId declaringClass = kNoClass;
  };
  // The direct superinterfaces of cls, in declaration order.
  virtual std::vector<ClassId> interfacesOf(ClassId cls) = 0;
  // The method (isMethod) or field of that name and descriptor declared by
  // cls or the nearest of its superclasses.
  virtual MemberInfo findMemberInSupers(ClassId cls, std::string_view name,
                                        std::string_view descriptor, bool isMethod) = 0;
  // Whether the two classes are in the same run-time package.
  virtual bool samePackage(ClassId a, ClassId b) = 0;
  // The host of a class defined as an anonymous class of another; kNoClass
  // for every other class.
  virtual ClassId hostClass(ClassId cls) = 0;
};

class VerificationTypeInfo {
 public:
  explicit VerificationTypeInfo(uint8_t tag) : tag_(tag) {}
  virtual ~VerificationTypeInfo() = default;
  VerificationTypeInfo(const VerificationTypeInfo&) = delete;
  VerificationTypeInfo& operator=(const VerificationTypeInfo&) = delete;

  uint8_t tag() const { return tag_; }

  // Equality: the same object; object and array types only so; two
  // uninitialized types with the same offset; other kinds by tag.
  virtual bool equals(const VerificationTypeInfo* other) const;
  // Whether a value of type actual may stand where this type is expected.
  virtual bool isAssignableFrom(const VerificationTypeInfo* actual) const;
  // The same object, or isAssignableFrom.
  bool accepts(const VerificationTypeInfo* actual) const {
    return actual == this || isAssignableFrom(actual);
  }
  // As accepts, but a refusal is a verify error at offset with the caller's
  // message (which does not return); object checks that cannot be decided now
  // are deferred.
  virtual void checkAssignableFrom(const VerificationTypeInfo* actual, int32_t offset,
                                   std::string_view format, VerifyArgs args) const;

  bool isOneWord() const;
  bool isInteger() const { return tag_ == vtag::kInteger; }
  bool isDouble() const { return tag_ == vtag::kDouble; }
  bool isLong() const { return tag_ == vtag::kLong; }
  bool isNull() const { return tag_ == vtag::kNull; }
  bool isObject() const { return tag_ == vtag::kObject; }
  bool isUninitialized() const { return tag_ == vtag::kUninitialized; }
  bool isLongSecond() const { return tag_ == vtag::kLongSecond; }
  bool isDoubleSecond() const { return tag_ == vtag::kDoubleSecond; }
  bool isSecondSlot() const { return isLongSecond() || isDoubleSecond(); }
  bool isTwoSlotFirst() const { return isLong() || isDouble(); }
  bool isTag15() const { return tag_ == vtag::kBoolean; }
  bool isTag16() const { return tag_ == vtag::kByte; }
  bool isTag17() const { return tag_ == vtag::kChar; }
  bool isTag18() const { return tag_ == vtag::kShort; }
  bool isTag19() const { return tag_ == vtag::kArray; }
  // True when this is an Object type whose resolved record is cls.
  bool sameClass(ClassId cls) const;

 private:
  uint8_t tag_;
};

// A type that may carry a class or array name (none for the nameless kinds).
class ReferenceTypeInfo : public VerificationTypeInfo {
 public:
  ReferenceTypeInfo(uint8_t tag, std::string name) : VerificationTypeInfo(tag), name_(name) {}
  // The name in internal form or the array descriptor; empty for the nameless
  // shared kinds and uninitialized types.
  std::string_view classRef() const { return name_; }
  bool isAssignableFrom(const VerificationTypeInfo* actual) const override;

 private:
  std::string name_;
};

class UninitializedTypeInfo final : public ReferenceTypeInfo {
 public:
  explicit UninitializedTypeInfo(int32_t offset)
      : ReferenceTypeInfo(vtag::kUninitialized, {}), offset_(offset) {}
  // The offset of the new instruction; -1 for uninitializedThisType.
  int32_t offset() const { return offset_; }
  bool isAssignableFrom(const VerificationTypeInfo* actual) const override;

 private:
  int32_t offset_;
};

class ObjectTypeInfo final : public ReferenceTypeInfo {
 public:
  ObjectTypeInfo(std::string name, ClassId cls)
      : ReferenceTypeInfo(vtag::kObject, std::move(name)), jclass_(cls) {}
  ClassId jclassOf() const { return jclass_; }
  // Looks the class up once, through the class model.
  ClassId resolve() const;
  void setClass(ClassId cls) const { jclass_ = cls; }
  bool isAssignableFrom(const VerificationTypeInfo* actual) const override;
  void checkAssignableFrom(const VerificationTypeInfo* actual, int32_t offset,
                           std::string_view format, VerifyArgs args) const override;

 private:
  mutable ClassId jclass_;
};

// An array type: its innermost element and its number of dimensions.
class VTypeDims final : public ReferenceTypeInfo {
 public:
  VTypeDims(std::string name, const VerificationTypeInfo* element, int32_t dims)
      : ReferenceTypeInfo(vtag::kArray, std::move(name)), element_(element), dims_(dims) {}
  const VerificationTypeInfo* element() const { return element_; }
  int32_t dims() const { return dims_; }
  // The type of one element: element when dims is 1, else the array type
  // named without the first "[".
  const VerificationTypeInfo* asVerificationType() const;
  bool isReference() const;
  bool isIntegerArray() const { return dims_ == 1 && element_->isInteger(); }
  bool isFloatArray() const { return dims_ == 1 && element_->tag() == vtag::kFloat; }
  bool isLongArray() const { return dims_ == 1 && element_->isLong(); }
  bool isDoubleArray() const { return dims_ == 1 && element_->isDouble(); }
  bool isBooleanArray() const { return dims_ == 1 && element_->isTag15(); }
  bool isByteArray() const { return dims_ == 1 && element_->isTag16(); }
  bool isCharArray() const { return dims_ == 1 && element_->isTag17(); }
  bool isShortArray() const { return dims_ == 1 && element_->isTag18(); }
  bool isAssignableFrom(const VerificationTypeInfo* actual) const override;
  void checkAssignableFrom(const VerificationTypeInfo* actual, int32_t offset,
                           std::string_view format, VerifyArgs args) const override;

 private:
  const VerificationTypeInfo* element_;
  int32_t dims_;
};

// The module: shared instances and the per-class type cache.
class VerificationType {
 public:
  static const VerificationTypeInfo* const topType;
  static const VerificationTypeInfo* const integerType;
  static const VerificationTypeInfo* const floatType;
  static const VerificationTypeInfo* const doubleType;
  static const VerificationTypeInfo* const longType;
  static const VerificationTypeInfo* const longSecondType;
  static const VerificationTypeInfo* const doubleSecondType;
  static const VerificationTypeInfo* const oneWordType;
  static const VerificationTypeInfo* const twoWordType;
  static const VerificationTypeInfo* const booleanType;
  static const VerificationTypeInfo* const byteType;
  static const VerificationTypeInfo* const charType;
  static const VerificationTypeInfo* const shortType;
  static const ReferenceTypeInfo* const nullType;
  static const ReferenceTypeInfo* const referenceType;
  static const ReferenceTypeInfo* const anyArrayType;
  static const UninitializedTypeInfo* const uninitializedThisType;

  // Arrays of more dimensions are not types of the class-file format.
  static constexpr int32_t kMaxDimensions = 255;

  // Starts one class: a fresh cache, the per-class object types, and the
  // class model that answers class questions. thisClass is the class's own
  // record, so it is never looked up by name.
  static void beginClass(VerifierClassModel* model, std::string_view thisName, ClassId thisClass);
  // Drops every type made for the class.
  static void endClass();
  static bool inClass();

  // The shared type of item codes 0 to 5; null for any other code.
  static const VerificationTypeInfo* typeOfTag(int32_t tag);
  // A new uninitialized type for the new instruction at offset.
  static const UninitializedTypeInfo* uninitialized(int32_t offset);
  // The interned type of a class name or array descriptor; null when the
  // name is not a well-formed class name or field-type array descriptor of at
  // most 255 dimensions. cls (kNoClass for none) is remembered as the record
  // of an object type; giving an object type a second, different record, or
  // an array a record, is refused (null).
  static const ReferenceTypeInfo* ofClassName(std::string_view name, ClassId cls = kNoClass);
  // The type named by a CONSTANT_Class entry; null when the index, the
  // entry's tag, its name entry or the name is not valid.
  static const ReferenceTypeInfo* ofConstant(int32_t index,
                                             std::span<const u::ConstantPoolEntry> pool);
  // The type of the class of a field or method reference entry; null as for
  // ofConstant.
  static const ReferenceTypeInfo* ofMemberClass(int32_t index,
                                                std::span<const u::ConstantPoolEntry> pool);
  // The type of a base-type letter; null for V and for any other letter.
  static const VerificationTypeInfo* ofBaseTypeChar(char c);
  // Reads one field type at pos of a descriptor; pos moves past it. Null, pos
  // unchanged, when no field type starts there.
  static const VerificationTypeInfo* ofDescriptor(std::string_view descriptor, size_t& pos);
  // Reads one field type and stores the slot types it occupies at
  // types[index] (and types[index + 1]); the number of slots, or 0 (nothing
  // stored) when the type is malformed or does not fit in types.
  static int32_t storeDescriptorType(std::string_view descriptor, size_t& pos,
                                     std::span<const VerificationTypeInfo*> types, int32_t index);

  static const ObjectTypeInfo* objectType();
  static const ObjectTypeInfo* stringType();
  static const ObjectTypeInfo* classType();
  static const ObjectTypeInfo* throwableType();
  static const ObjectTypeInfo* thisType();
  // The class model of the class being verified.
  static VerifierClassModel* model();
};

}  // namespace qjit::verifier
