/*
 * Implements how the kinds of name records compare, hash and produce link text. Each equals
 * decides by exact dynamic type before it reads the other record's fields, so records of different
 * kinds do not match even when their texts do. The pcNames factories check their input and place
 * records in the current request arena, so a record must not be kept beyond its request.
 */
#include "compiler/fe/IRNames.h"

#include <string>

#include "compiler/base/CharClass.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/u/TypeInfoCalls.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcNames";

// typeid matches exact types only, so HiddenMemberName has to be listed beside its base
// MemberName. A further member kind would have to be added here too.
bool isMemberKind(const IRName& other) {
  return typeid(other) == typeid(MemberName) || typeid(other) == typeid(HiddenMemberName);
}

}  // namespace

Name IRName::nameString() const {
  u::Assert::failAt("src/u/qiEnv", 268);
}
int32_t IRName::hashCode() const {
  return 0;
}

Name IRSimpleName::linkText() const {
  u::Assert::failAt(kModule, 133);
}
bool IRSimpleName::descriptorEquals(const Name&) const {
  u::Assert::failAt(kModule, 127);
}
Name IRSimpleName::descriptor() const {
  u::Assert::failAt(kModule, 122);
}

bool PlainClassName::equals(const IRName& other) const {
  u::Assert::check(!isMemberKind(other), kModule, 327);
  return typeid(other) == typeid(PlainClassName) &&
         name.equals(static_cast<const PlainClassName&>(other).name);
}

Name MangledClassName::linkText() const {
  return pcNames::mangleText(name);
}

bool MangledClassName::equals(const IRName& other) const {
  return typeid(other) == typeid(MangledClassName) &&
         name.equals(static_cast<const MangledClassName&>(other).name);
}

// Yields the decimal id of the kernel class rather than its name, so id 42 gives the text 42.
Name LoaderName::linkText() const {
  u::FormatArg arg(u::TypeInfoCalls::getID(type));
  return NameTable::formatName("%d", std::span<const u::FormatArg>(&arg, 1));
}

// The kernel handle decides, not the text, so classes of one name with different handles stay
// distinct.
bool LoaderName::equals(const IRName& other) const {
  return typeid(other) == typeid(LoaderName) && static_cast<const LoaderName&>(other).type == type;
}

// Unsigned arithmetic lets the sum wrap with a defined result. Name hash 2 and descriptor hash 5
// give 31 * 2 + 5 = 67.
int32_t MemberName::hashCode() const {
  return static_cast<int32_t>(31u * static_cast<uint32_t>(name.hashCode()) +
                              static_cast<uint32_t>(descriptorText.hashCode()));
}

// A hidden member with the same name and descriptor is unequal in both directions, so a
// compiler-made member cannot stand in for a declared one.
bool MemberName::equals(const IRName& other) const {
  u::Assert::check(isMemberKind(other), kModule, 422);
  if (typeid(other) == typeid(HiddenMemberName)) return false;
  const auto& m = static_cast<const MemberName&>(other);
  return name.equals(m.name) && descriptorText.equals(m.descriptorText);
}

bool HiddenMemberName::equals(const IRName& other) const {
  u::Assert::check(isMemberKind(other), kModule, 485);
  if (typeid(other) != typeid(HiddenMemberName)) return false;
  const auto& m = static_cast<const MemberName&>(other);
  return name.equals(m.name) && descriptorText.equals(m.descriptorText);
}

void pcNames::init() {
  u::CharClass::init();
  NameTable::init();
}

PlainClassName* pcNames::newPlainClassName(const Name& text) {
  u::Assert::check(!text.isNone(), kModule, 350);
  return RequestArena::current().make<PlainClassName>(text);
}

MangledClassName* pcNames::newMangledClassName(const Name& text) {
  u::Assert::check(!text.isNone(), kModule, 307);
  return RequestArena::current().make<MangledClassName>(NameTable::internName(text));
}

LoaderName* pcNames::newLoaderName(const Name& text, const u::ClassHandle* type) {
  u::Assert::check(!text.isNone(), kModule, 394);
  return RequestArena::current().make<LoaderName>(text, type);
}

MemberName* pcNames::newMemberName(const Name& name, const Name& descriptor) {
  u::Assert::check(!name.isNone(), kModule, 456);
  return RequestArena::current().make<MemberName>(
      name, descriptor.isNone() ? NameTable::emptyName() : descriptor);
}

HiddenMemberName* pcNames::newHiddenMemberName(const Name& name, const Name& descriptor) {
  u::Assert::check(!name.isNone(), kModule, 472);
  return RequestArena::current().make<HiddenMemberName>(
      name, descriptor.isNone() ? NameTable::emptyName() : descriptor);
}

GeneratedName* pcNames::newGeneratedName(const Name& text) {
  return RequestArena::current().make<GeneratedName>(text);
}

// Puts a tilde before every ASCII capital, so java/util/HashMap becomes java/util/~Hash~Map. Foo
// and foo thereby get texts that differ in more than case.
Name pcNames::mangleText(const Name& name) {
  TextBuffer buffer;
  for (int32_t i = 0, n = name.length(); i < n; ++i) {
    uint8_t c = name.data()[i];
    if (c >= 'A' && c <= 'Z') buffer.appendChar('~');
    buffer.appendChar(c);
  }
  return buffer.toName();
}

}  // namespace qjit::fe
