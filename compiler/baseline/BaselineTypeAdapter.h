// The adapter through which the baseline code generator asks the object
// model about the values it handles: type values it makes itself, type
// references and members.
#pragma once

#include <cstdint>

#include "compiler/fe/IRItem.h"

namespace qjit::fe {
class IRType;
class JMember;
}  // namespace qjit::fe

namespace qjit::u {

// A type value of the baseline code generator: a kind byte and a reference.
class BaselineTypeValue final : public fe::IRItem {
 public:
  BaselineTypeValue(int8_t kind, const void* reference) noexcept
      : kind_(kind), reference_(reference) {}
  const char* recordKind() const override { return "BaselineTypeValue"; }
  int8_t kind() const noexcept { return kind_; }
  const void* reference() const noexcept { return reference_; }

 private:
  int8_t kind_;
  const void* reference_;
};

// The baseline tier's set-up makes one and hands it to the code generator.
class BaselineTypeAdapter {
 public:
  enum Classification : int32_t { kPlain = 0, kTypeValue = 1, kSpecialClass = 2 };

  // A new type value in the request's memory.
  virtual BaselineTypeValue* makeTypeValue(int8_t kind, const void* reference);
  // The second argument, unchanged.
  virtual fe::IRItem* secondOf(fe::IRItem* first, fe::IRItem* second);
  // The second argument, unchanged (a second operation of the same effect).
  virtual fe::IRItem* secondOfB(fe::IRItem* first, fe::IRItem* second);
  // The first argument, unchanged.
  virtual fe::IRItem* firstOf(fe::IRItem* first, fe::IRItem* second);
  // 1 for a type value; for a type reference (the element class of the array
  // type it designates) or a member (the class of its owner number): 2 when
  // that class is a special class or an array of one, else 0. Anything else,
  // null included, is a failed type guard.
  virtual int32_t classify(fe::IRItem* object);
  // Checked casts; null passes, a wrong kind is a failed type guard.
  virtual fe::IRType* asTypeRef(fe::IRItem* object);
  virtual fe::JMember* asMember(fe::IRItem* object);

  virtual ~BaselineTypeAdapter() = default;
};

}  // namespace qjit::u
