// The member tables of a class file: interfaces, fields and methods, with
// their modifier, name, descriptor, attribute and uniqueness checks.
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/Sorting.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/ParserState.h"

namespace qjit::fe_jbc {

using namespace detail;

namespace {

constexpr int32_t kPublic = 0x1, kPrivate = 0x2, kProtected = 0x4, kStatic = 0x8, kFinal = 0x10,
                  kVolatile = 0x40, kNative = 0x100, kInterface = 0x200, kAbstract = 0x400,
                  kStrict = 0x800, kSynthetic = 0x1000;

// Key i must move behind key j: its name orders after j's, or the names are
// equal and its descriptor orders after j's.
class KeyCompare final : public fe::SortCompare {
 public:
  explicit KeyCompare(std::vector<MemberKey>& keys) : keys_(keys) {}
  // Equal keys give false, so the sort is never told to exchange them.
  bool test(int32_t i, int32_t j) override {
    const MemberKey& a = keys_[static_cast<size_t>(i)];
    const MemberKey& b = keys_[static_cast<size_t>(j)];
    int32_t byName = a.name.compareTo(b.name);
    if (byName != 0) return byName > 0;
    // Interface keys carry no descriptor; for them equal names already mean equal keys.
    if (a.descriptor.isNone() || b.descriptor.isNone()) return false;
    return a.descriptor.compareTo(b.descriptor) > 0;
  }

 private:
  std::vector<MemberKey>& keys_;
};

// Must be built on the same vector as the KeyCompare it is paired with, since both address the
// keys by position while the sort rearranges them.
class KeySwap final : public fe::SortSwap {
 public:
  explicit KeySwap(std::vector<MemberKey>& keys) : keys_(keys) {}
  void swap(int32_t i, int32_t j) override {
    MemberKey t = keys_[static_cast<size_t>(i)];
    keys_[static_cast<size_t>(i)] = keys_[static_cast<size_t>(j)];
    keys_[static_cast<size_t>(j)] = t;
  }

 private:
  std::vector<MemberKey>& keys_;
};

// The tag a ConstantValue of a static field needs, by its descriptor; 0 when
// the field's type has no constant.
int32_t constantTagFor(fe::Name descriptor) {
  // Needs a non-empty descriptor; readOneField has already had it checked by
  // checkFieldDescriptorReported.
  switch (descriptor.at(0)) {
    case 'B':
    case 'C':
    case 'I':
    case 'S':
    case 'Z':
      return kInteger;
    case 'D':
      return kDouble;
    case 'F':
      return kFloat;
    case 'J':
      return kLong;
    case 'L':
      // String is the one class type that can have a constant. Arrays fall to the default and get
      // 0.
      return descriptor.equals("Ljava/lang/String;") ? kString : 0;
    default:
      return 0;
  }
}

bool invalidFieldFlags(int32_t masked) {
  if (!JavaClassParser::checkVisibilityFlags(masked)) return true;
  if ((masked & kVolatile) && (masked & kFinal)) return true;
  if (state().current->accessFlags & kInterface) {
    // An interface field needs all three flags, 0x19 together, and may add only the synthetic one.
    // 0x1019 passes, while 0x99 fails because 0x80 is left over.
    constexpr int32_t required = kPublic | kStatic | kFinal;
    if ((masked & required) != required) return true;
    if (masked & ~(required | kSynthetic)) return true;
  }
  return false;
}

// The modifier text of a method, or none when its flags are valid.
const char* methodModifierError(int32_t flags, bool inInterface, bool isInit) {
  ParserState& s = state();
  if (!JavaClassParser::checkVisibilityFlags(flags)) return "Invalid method modifiers: %x";
  if (flags & kAbstract) {
    // 0x11A is private, static, final and native, none of which may go with abstract.
    if (flags & 0x11A) return "Invalid method modifiers: %x";
    // 0x820 is synchronized and strict, refused on abstract methods only from version 49.
    if (s.version49 && (flags & 0x820)) return "Invalid method modifiers: %x";
  }
  if (inInterface) {
    // Exactly one of public and private must be set; neither is as wrong as both.
    bool publicOrPrivate = ((flags & kPublic) != 0) != ((flags & kPrivate) != 0);
    // 0x134 is protected, final, synchronized and native. Before version 52 an interface method
    // must also be abstract, and since abstract excludes private above, it can then only be
    // public.
    if ((flags & 0x134) || !publicOrPrivate || (!s.version52 && !(flags & kAbstract)))
      return "Invalid interface method modifiers: %x";
  }
  // The mask 0x1887 leaves a constructor the three visibility flags, varargs, strict and
  // synthetic. Static, final, synchronized, native and abstract are refused.
  if (isInit && (flags & ~0x1887)) return "Invalid constructor modifiers: %x";
  return nullptr;
}

bool readOneField(u::FieldInfoRecord& field, MemberKey& key, AttributeTableResult& result) {
  int32_t raw = static_cast<int32_t>(JavaClassParser::readU2());
  // Bits outside the mask are dropped, not refused. The error below still prints the raw value, so
  // the message shows what the class file holds.
  field.accessFlags = raw & 0x50DF;
  if (invalidFieldFlags(field.accessFlags)) {
    setErrorFormat("Invalid field modifiers: %x", {raw});
    return false;
  }
  field.nameIndex = static_cast<uint16_t>(JavaClassParser::readU2());
  key.name = JavaClassParser::cpUtf8Checked(field.nameIndex);
  if (key.name.isNone() || !JavaClassParser::checkName(key.name, kFieldName)) return false;
  field.descriptorIndex = static_cast<uint16_t>(JavaClassParser::readU2());
  key.descriptor = JavaClassParser::cpUtf8Checked(field.descriptorIndex);
  if (key.descriptor.isNone() || !JavaClassParser::checkFieldDescriptorReported(key.descriptor))
    return false;
  field.attributesCount = static_cast<uint16_t>(JavaClassParser::readU2());
  // Must be set before parseAttributes runs: it is passed through the shared state, not as an
  // argument.
  state().staticField = (field.accessFlags & kStatic) != 0;
  bool read =
      JavaClassParser::parseAttributes(field.attributesCount, kFieldContext, -1, -1, result);
  field.attributes = result.attributes;
  if (!read) {
    setErrorIfNone("Invalid field attributes");
    return false;
  }
  // A Synthetic attribute counts the same as the flag. It is merged after invalidFieldFlags has
  // run, so it cannot affect that check.
  if (result.syntheticSeen) field.accessFlags |= kSynthetic;
  // Only static fields have their ConstantValue checked here: at most one, with a pool entry whose
  // tag fits the descriptor. An 'I' field needs an Integer entry, and a field of array type may
  // not have the attribute at all.
  if ((field.accessFlags & kStatic) && field.attributes != nullptr) {
    bool constantSeen = false;
    for (u::ParsedAttribute* a : *field.attributes) {
      fe::Name name = JavaClassParser::cpUtf8Checked(a->nameIndex);
      if (name.isNone()) return false;
      if (!name.sameAs(parserName(ParserName::ConstantValue))) continue;
      if (constantSeen) {
        setError("Duplicate Constant attribute");
        return false;
      }
      constantSeen = true;
      int32_t tag = constantTagFor(key.descriptor);
      if (tag == 0 || !JavaClassParser::checkCpTag(a->cpIndex, tag)) return false;
    }
  }
  return true;
}

bool readOneMethod(u::MethodInfoRecord& method, MemberKey& key, AttributeTableResult& result) {
  ParserState& s = state();
  bool inInterface = (s.current->accessFlags & kInterface) != 0;
  // The mask clears 0x200 and the bits above 0x1000, so these never reach the modifier check or
  // the record.
  method.accessFlags = static_cast<int32_t>(JavaClassParser::readU2()) & 0x1DFF;
  method.nameIndex = static_cast<uint16_t>(JavaClassParser::readU2());
  key.name = JavaClassParser::cpUtf8Checked(method.nameIndex);
  if (key.name.isNone() || !JavaClassParser::checkName(key.name, kMethodName)) return false;
  bool isInit = key.name.equals("<init>");
  // An interface has no constructor, whatever the options.
  if (isInit && inInterface) {
    setErrorFormat("Invalid method name: %S", {key.name});
    return false;
  }
  method.descriptorIndex = static_cast<uint16_t>(JavaClassParser::readU2());
  key.descriptor = JavaClassParser::cpUtf8Checked(method.descriptorIndex);
  if (key.descriptor.isNone()) return false;
  // A class initializer skips the modifier check. Before version 51 its flags are replaced by
  // static alone; from 51 a static one keeps only static and strict, and a non-static one keeps
  // its flags as read. A <clinit> with another descriptor is treated as an ordinary method.
  if (key.name.equals("<clinit>") && key.descriptor.equals("()V")) {
    if (!s.version51) {
      method.accessFlags = kStatic;
    } else if (method.accessFlags & kStatic) {
      method.accessFlags &= kStatic | kStrict;
    }
  } else if (s.checkMethodModifiers) {
    if (const char* text = methodModifierError(method.accessFlags, inInterface, isInit)) {
      setErrorFormat(text, {method.accessFlags});
      return false;
    }
  }
  // Comes after the flags are settled, because static decides whether a receiver slot is counted.
  // An initializer made static above therefore gets 0 slots.
  int32_t slots =
      JavaClassParser::checkMethodDescriptor(key.descriptor, (method.accessFlags & kStatic) != 0);
  if (slots < 0) return false;
  method.attributesCount = static_cast<uint16_t>(JavaClassParser::readU2());
  bool read =
      JavaClassParser::parseAttributes(method.attributesCount, kMethodContext, slots, -1, result);
  method.attributes = result.attributes;
  if (!read) {
    setErrorIfNone("Invalid method attributes");
    return false;
  }
  if (result.syntheticSeen) method.accessFlags |= kSynthetic;
  bool codeSeen = false, exceptionsSeen = false;
  if (method.attributes != nullptr) {
    for (u::ParsedAttribute* a : *method.attributes) {
      fe::Name name = JavaClassParser::cpUtf8Checked(a->nameIndex);
      if (name.isNone()) return false;
      if (name.sameAs(parserName(ParserName::Code))) {
        if (codeSeen) {
          setError("Duplicate Code attribute");
          return false;
        }
        // Together with the test after the loop, this makes Code present exactly when the method
        // is neither abstract nor native.
        if (method.accessFlags & (kAbstract | kNative)) return false;
        codeSeen = true;
      } else if (name.sameAs(parserName(ParserName::Exceptions))) {
        if (exceptionsSeen) {
          setError("Duplicate Exception attribute");
          return false;
        }
        exceptionsSeen = true;
      }
    }
  }
  if (!codeSeen && !(method.accessFlags & (kAbstract | kNative))) {
    setError("No Code attribute");
    return false;
  }
  return true;
}

}  // namespace

bool JavaClassParser::checkVisibilityFlags(int32_t flags) noexcept {
  // Subtracting 1 and masking removes the lowest set bit, so the result is zero when at most one
  // flag is set. Public with protected gives 5 & 4 = 4 and fails; no flag at all passes.
  int32_t visibility = flags & (kPublic | kPrivate | kProtected);
  return (visibility & (visibility - 1)) == 0;
}

// Sorts the caller's keys in place so that equal ones become neighbours and one pass finds them.
// The original order of the keys is lost, but the record tables are separate and keep file order.
bool JavaClassParser::checkNoDuplicates(std::vector<MemberKey>& keys) {
  int32_t n = static_cast<int32_t>(keys.size());
  KeyCompare compare(keys);
  KeySwap swap(keys);
  fe::Sorting::shellSort(n, compare, swap);
  // The first key decides for the whole list, so a list must have descriptors on all its keys or
  // on none.
  bool withDescriptors = n > 0 && !keys[0].descriptor.isNone();
  for (int32_t i = 1; i < n; ++i) {
    const MemberKey& a = keys[static_cast<size_t>(i - 1)];
    const MemberKey& b = keys[static_cast<size_t>(i)];
    if (a.name.equals(b.name) && (!withDescriptors || a.descriptor.equals(b.descriptor)))
      return false;
  }
  return true;
}

bool JavaClassParser::readInterfaces() {
  u::ClassFileRecord& record = *state().current;
  record.interfaces.clear();
  if (record.interfacesCount == 0) return true;
  std::vector<MemberKey> keys;
  for (int32_t i = 0; i < record.interfacesCount; ++i) {
    uint16_t index = static_cast<uint16_t>(readU2());
    record.interfaces.push_back(index);
    // The tag must be checked before entry(index), which treats an invalid slot as an internal
    // error. The index is already in the record by then, so a failed read leaves it there.
    if (!checkCpTag(index, kClass)) return false;
    fe::Name name = cpUtf8Checked(entry(index).index2());
    if (name.isNone()) return false;
    // Duplicates are found by name, not by pool index, so two Class entries with the same name
    // still clash.
    keys.push_back({name, fe::Name()});
  }
  if (!checkNoDuplicates(keys)) {
    setError("Duplicate super interfaces found");
    return false;
  }
  return true;
}

bool JavaClassParser::readFields() {
  u::ClassFileRecord& record = *state().current;
  AttributeTableResult result;
  // With a count of zero the record's field table is left untouched, not replaced by an empty one.
  if (record.fieldsCount == 0) return true;
  auto& arena = fe::RequestArena::current();
  record.fields = arena.make<std::vector<u::FieldInfoRecord*>>();
  std::vector<MemberKey> keys;
  for (int32_t i = 0; i < record.fieldsCount; ++i) {
    u::FieldInfoRecord* field = arena.make<u::FieldInfoRecord>();
    // The record joins the table before it is filled, so after a failure the last element may be
    // only partly read.
    record.fields->push_back(field);
    keys.emplace_back();
    if (!readOneField(*field, keys.back(), result)) return false;
  }
  if (!checkNoDuplicates(keys)) {
    setError("Duplicate fields found");
    return false;
  }
  return true;
}

bool JavaClassParser::readMethods() {
  u::ClassFileRecord& record = *state().current;
  AttributeTableResult result;
  if (record.methodsCount == 0) return true;
  // The table and its records come from the request arena and must not be used beyond it; the keys
  // serve only the duplicate check and go when the call returns.
  auto& arena = fe::RequestArena::current();
  record.methods = arena.make<std::vector<u::MethodInfoRecord*>>();
  std::vector<MemberKey> keys;
  for (int32_t i = 0; i < record.methodsCount; ++i) {
    u::MethodInfoRecord* method = arena.make<u::MethodInfoRecord>();
    record.methods->push_back(method);
    keys.emplace_back();
    if (!readOneMethod(*method, keys.back(), result)) return false;
  }
  if (!checkNoDuplicates(keys)) {
    setError("Duplicate methods found");
    return false;
  }
  return true;
}

}  // namespace qjit::fe_jbc
