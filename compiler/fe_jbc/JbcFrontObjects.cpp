// The class objects of a class declared from its class file: its supertypes
// and referenced classes, its class-level attributes, its fields, methods and
// string constants.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "compiler/base/CompilerError.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/NumValue.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe_jbc/FrontEndRecords.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/fe_jbc/JbcFrontState.h"
#include "compiler/fe_jbc/MethodParametersAttr.h"
#include "runtime/jit/CompilerInterface.h"
#include "shared/ClassFileFormat.h"

namespace qjit::fe_jbc {

using detail::frontAssert;
using detail::frontState;

namespace {

// Tags of the class-file format for Class and String pool entries.
constexpr int32_t kClassTag = 7;
constexpr int32_t kStringTag = 8;

// The text that Class entry `index` names.
fe::Name classEntryText(const u::ClassFileRecord& record, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= record.constantPool.size()) {
    u::Traps::indexOutOfBounds(index, static_cast<int64_t>(record.constantPool.size()));
  }
  // A Class entry holds no text itself but the index of its name: if entry 5 has `index2()` 12,
  // the result is the text of entry 12. `cpText` checks that second index.
  return jbcFront::cpText(record, record.constantPool[static_cast<size_t>(index)].index2());
}

bool usable(fe::JClass* cls) {
  // The mask covers state bits 16 to 19. Any one of them set makes the class unusable for
  // declaring attributes and members, which is why callers ask again after each step that may
  // change the state.
  return (cls->stateFlags() & 0xF0000u) == 0;
}

// Stack kept free below the deepest level of makeClassObjects: one level's
// own work (parsing, declaring, the object model) stays well within it,
// instrumented builds included. The kernel starts no compilation with less.
constexpr size_t kStackReserve = qkrn::common::jit::COMPILER_STACK_RESERVE;

// Bytes of the current thread's stack below this frame (the stack grows
// down); unlimited when the thread's stack cannot be learnt.
size_t stackLeft() {
  // The address of a local stands for the current stack position, so the result is measured from
  // this frame.
  char here = 0;
  return qkrn::common::jit::systemStackLeftBelow(reinterpret_cast<uintptr_t>(&here));
}

// Saves the position state of one nesting level and restores it on the way
// out, on throws too.
class PositionScope {
 public:
  // The old position is copied before anything can throw. The nesting count rises only after the
  // assertion, because a constructor that throws gets no destructor call and would leave the count
  // too high. With the limit of 4000, a scope entered at nesting 3999 passes and one entered at
  // 4000 does not.
  PositionScope()
      : source_(frontState().sourceName),
        line_(frontState().currentLine),
        number_(fe::pcK::currentNumber()) {
    detail::FrontState& s = frontState();
    // Each level costs stack; a chain deeper than the limit, or one that
    // would leave less than the reserve of the thread's stack, ends the
    // compilation with an internal error instead of overflowing.
    frontAssert(s.nesting < jbcFront::kMaxNesting && stackLeft() > kStackReserve, 1390);
    ++s.nesting;
  }
  ~PositionScope() {
    detail::FrontState& s = frontState();
    --s.nesting;
    s.sourceName = source_;
    s.currentLine = line_;
    fe::pcK::setCurrentNumber(number_);
  }
  // A copy would lower the nesting count a second time and restore the position twice.
  PositionScope(const PositionScope&) = delete;
  PositionScope& operator=(const PositionScope&) = delete;

 private:
  fe::Name source_;
  int32_t line_;
  int32_t number_;
};

fe::Name parserName(ParserName which) {
  return JavaClassParser::name(which);
}

bool hasAttribute(const u::ClassFileRecord& record,
                  const std::vector<u::ParsedAttribute*>* attributes, int32_t count,
                  ParserName which) {
  // `findAttribute` needs a place for its copy; only its yes or no is of interest here.
  u::ParsedAttribute found;
  return jbcFront::findAttribute(record, attributes, count, parserName(which), found);
}

// Makes `cls` an error class throwing the standard exception `code`.
void errorClass(fe::JClass* cls, int8_t code, const fe::Name& message) {
  cls->stubClassWithThrow(code, message);
}

// The code-free size: the file less each method's code and nested
// attributes, plus 2 per Code attribute.
int64_t sizeWithoutCode(const u::ClassFileRecord& record) {
  int64_t size = record.fileLength;
  if (record.methods == nullptr) return size;
  for (const u::MethodInfoRecord* m : *record.methods) {
    if (m == nullptr) continue;
    u::ParsedAttribute code;
    // Methods without a Code attribute, such as abstract and native ones, leave the size as it is.
    if (!jbcFront::findAttribute(record, m->attributes, m->attributesCount,
                                 parserName(ParserName::Code), code) ||
        code.code == nullptr) {
      continue;
    }
    // For example, a file of 1000 bytes with one method of 100 code bytes and a nested attribute
    // of length 40 gives 1000 - 100 + 2 - 40 = 862.
    size -= code.code->codeLength;
    size += 2;
    if (code.code->attributes != nullptr) {
      for (const u::ParsedAttribute* nested : *code.code->attributes) {
        if (nested != nullptr) size -= nested->length;
      }
    }
  }
  return size;
}

bool interfaceCycleFrom(fe::JClass* cls, fe::JClass* candidate,
                        std::unordered_set<fe::JClass*>& visited) {
  // Compared before the visited test, so reaching `cls` always counts as a cycle, also when the
  // candidate is the class itself. The walk goes depth first and follows superinterfaces only.
  if (candidate == cls) return true;
  // Each interface is walked once: a diamond ladder stays linear.
  if (!visited.insert(candidate).second) return false;
  for (fe::JClass* i : candidate->superinterfaces()) {
    if (interfaceCycleFrom(cls, i, visited)) return true;
  }
  return false;
}

}  // namespace

void jbcFront::declareClassRef(fe::JClass* cls, const fe::Name& name) {
  // A class's own pool names the class itself; that entry must not become a reference from the
  // class to itself.
  if (name.equals(cls->className())) return;
  fe::JClass* ref = fe::pcO::resolveViaHook(name, 2);
  frontAssert(ref != nullptr, 262);
  cls->addRef(ref, 0x80, true);
}

bool jbcFront::checkSuperCycle(fe::JClass* cls, fe::JClass* candidate) {
  // Walks the superclass chain iteratively; a chain that returns to the
  // class is a circularity.
  for (fe::JClass* c = candidate; c != nullptr;) {
    // Also true on the first step, when a class names itself as its superclass. The class is
    // turned into an error class here, so a caller that gets true has nothing left to do.
    if (c == cls) {
      errorClass(cls, fe::stdexc_ClassCircularityError, cls->className());
      return true;
    }
    // The walk does not go beyond a class with state bit 19; the chain up to there counts as free
    // of cycles.
    if (c->stateBit19()) break;
    c = c->superclass();
  }
  return false;
}

bool jbcFront::checkInterfaceCycle(fe::JClass* cls, fe::JClass* candidate) {
  // The set is new for each direct interface, so an interface shared by two of them is walked
  // again, but only once per call.
  std::unordered_set<fe::JClass*> visited;
  if (!interfaceCycleFrom(cls, candidate, visited)) return false;
  errorClass(cls, fe::stdexc_ClassCircularityError, cls->className());
  return true;
}

// Fills in the class from the outside in: pool references, superclass, interfaces, size and
// version, class attributes, then the InnerClasses data. It stops early once the class has become
// unusable, but each return hands back `cls`, which `makeClassObjects` asserts.
fe::JClass* jbcFront::declareSupers(const u::ClassFileRecord& record, fe::JClass* cls,
                                    fe::ClassResolver& resolver, const fe::Name& ownName) {
  frontAssert(cls->objFlag0(), 1013);
  cls->clearObjFlagB(0);
  fe::pcK::setCurrentNumber(cls->number);
  cls->setObjFlag(11);
  cls->setObjFlag(9);

  // Every class the pool names; array names declare their element classes.
  for (size_t i = 0; i < record.constantPool.size(); ++i) {
    if (record.constantPool[i].tag() != kClassTag) continue;
    fe::Name text = cpText(record, record.constantPool[i].index2());
    std::string_view t = text.view();
    if (t.empty() || t[0] != '[') {
      declareClassRef(cls, text);
      continue;
    }
    size_t from = 0;
    // Picks out the text between `L` and `;`. For `[[Ljava/lang/String;` the `L` is at 2 and the
    // `;` at 19, which gives `java/lang/String`. An array of primitives such as `[I` has no `L`
    // and declares nothing. Without a closing `;` the rest of the text is taken.
    for (;;) {
      size_t l = t.find('L', from);
      if (l == std::string_view::npos) break;
      size_t semi = t.find(';', l);
      std::string_view element =
          t.substr(l + 1, semi == std::string_view::npos ? std::string_view::npos : semi - l - 1);
      declareClassRef(cls, fe::NameTable::intern(element));
      if (semi == std::string_view::npos) break;
      from = semi + 1;
    }
  }

  // Superclass.
  int32_t s = record.superClass == 0 ? 0 : record.constantPool.at(record.superClass).index2();
  // In a class file an interface names java/lang/Object as its superclass; that is not declared as
  // a superclass here.
  if (s != 0 && (record.accessFlags & ::qvm::classfile::access::ACC_INTERFACE) == 0) {
    fe::JClass* super = resolver.resolve(cpText(record, s), 1);
    frontAssert(super != nullptr, 879);
    // The first case that fits decides, so the order matters: a superclass that is itself special
    // or an error class is dealt with before its flags, its chain and its access are looked at.
    if (super->stateBits18or19()) {
      cls->addRef41(super);
      cls->makeSpecial(super);
    } else if (super->stateBit16()) {
      // A subclass of an error class takes over that class's stub instead of getting an error of
      // its own.
      cls->copyStubFrom(super);
    } else if (super->isInterface()) {
      errorClass(cls, fe::stdexc_IncompatibleClassChangeError, cls->className());
    } else if (super->isFinal()) {
      errorClass(cls, fe::stdexc_VerifyError,
                 detail::formatName("class %S extends final class %S",
                                    {cls->className(), super->className()}));
    } else if (checkSuperCycle(cls, super)) {
    } else if (!super->isAccessibleFrom(cls)) {
      errorClass(cls, fe::stdexc_IllegalAccessError,
                 detail::formatName("class %S cannot access its superclass %S",
                                    {cls->className(), super->className()}));
    } else {
      // With state bit 17 the stub is copied and the superclass reference is still added, whereas
      // the bit 16 case above adds no reference.
      if (super->stateBit17()) cls->copyStubFrom(super);
      cls->addRef41(super);
    }
  }

  // Interfaces.
  if (record.interfacesCount > 0) {
    std::vector<fe::JClass*> interfaces;
    // Only the `continue` at the end of the chain, for an interface that passed every test, goes
    // on to the next one. Each other case ends the loop, and then even the good interfaces before
    // it are not added.
    bool stopped = false;
    for (uint16_t index : record.interfaces) {
      fe::JClass* i = resolver.resolve(classEntryText(record, index), 1);
      frontAssert(i != nullptr, 931);
      interfaces.push_back(i);
      if (i->stateBits18or19()) {
        // If the class already has state bit 19, for instance from its superclass, the interface
        // adds nothing more, but it still ends the loop.
        if (!cls->stateBit19()) {
          cls->addRef(i, 0x42, true);
          cls->makeSpecial(i);
        }
      } else if (i->stateBit16() || i->stateBit17()) {
        cls->copyStubFrom(i);
      } else if (!i->isInterface()) {
        errorClass(cls, fe::stdexc_IncompatibleClassChangeError, cls->className());
      } else if (checkInterfaceCycle(cls, i)) {
      } else if (!i->isAccessibleFrom(cls)) {
        errorClass(cls, fe::stdexc_IllegalAccessError,
                   detail::formatName("class %S cannot access its superclass %S",
                                      {cls->className(), i->className()}));
      } else {
        continue;
      }
      stopped = true;
      break;
    }
    // Interfaces that all passed are added together, in the order of the class file.
    if (!stopped) cls->addRefs(interfaces);
  }

  // Size and version are recorded before the test for usability, so an error class has them too.
  // The sum is made in 64 bits and asserted positive before it is narrowed: a size of 862 is
  // stored as 892.
  int64_t size = sizeWithoutCode(record);
  frontAssert(size > 0, 992);
  cls->setCodeFreeSize(static_cast<int32_t>(size + 30));
  cls->majorVersion = record.majorVersion;
  cls->minorVersion = record.minorVersion;
  if (!usable(cls)) return cls;
  declareMemberAttributes(record, resolver, record.attributes, record.attributesCount, nullptr,
                          cls);
  // Asked again because reading the attributes resolves other classes and works on this one.
  // InnerClasses and the Deprecated mark are left out for a class that is no longer usable.
  if (!usable(cls)) {
    frontAssert(!cls->stateBit(12), 1039);
    return cls;
  }

  // InnerClasses: the declaring class and the member classes.
  u::ParsedAttribute inner;
  if (findAttribute(record, record.attributes, record.attributesCount,
                    parserName(ParserName::InnerClasses), inner) &&
      inner.innerClasses != nullptr && !inner.innerClasses->empty()) {
    // Looks for the entry that describes this class itself and stops at the first. An outer class
    // index of 0, as local and anonymous classes have, means there is no declaring class to refer
    // to.
    for (const u::InnerClassEntry& e : *inner.innerClasses) {
      if (e.innerClass == 0 || !classEntryText(record, e.innerClass).equals(ownName)) continue;
      if (e.outerClass != 0) {
        fe::JClass* outer = resolver.resolve(classEntryText(record, e.outerClass), 2);
        frontAssert(outer != nullptr, 1057);
        cls->addRef(outer, 4, true);
      }
      break;
    }
    for (const u::InnerClassEntry& e : *inner.innerClasses) {
      if (e.innerClass == 0) continue;
      // Each inner class in the list is resolved, but only those whose outer class is this one are
      // recorded. A class that merely uses Map.Entry lists it too, with Map as the outer class, so
      // it is resolved and not added.
      fe::JClass* member = resolver.resolve(classEntryText(record, e.innerClass), 2);
      frontAssert(member != nullptr, 1070);
      if (e.outerClass != 0 && classEntryText(record, e.outerClass).equals(ownName)) {
        // The part is asked for before the pointer is tested, so the null test sees the loaded
        // state. The vector is made for the first member class, and it lives in the request's
        // arena.
        fe::pcO::ensureLoadedB(cls, fe::part_innerClasses);
        if (cls->innerClasses == nullptr) {
          cls->innerClasses = fe::RequestArena::current().make<std::vector<fe::ClassSlot>>();
        }
        cls->innerClasses->push_back(fe::ClassSlot{member, e.flags});
        cls->addRef(member, 0, true);
      }
    }
  }
  if (hasAttribute(record, record.attributes, record.attributesCount, ParserName::Deprecated)) {
    // On a class the mark is a bit of `flags2`; `markDeprecated` keeps it in `access` for fields
    // and methods.
    cls->flags2 |= 1u << 6;
  }
  return cls;
}

void jbcFront::markDeprecated(const u::ClassFileRecord& record, fe::JMember* member,
                              const std::vector<u::ParsedAttribute*>* attributes, int32_t count) {
  // The bit 0x2000 lies outside both the field mask 0x50DF and the method mask 0x1DFF, so flags
  // read from a class file cannot set it by themselves.
  if (hasAttribute(record, attributes, count, ParserName::Deprecated)) member->access |= 0x2000;
}

void jbcFront::setConstantValue(const u::ClassFileRecord& record, fe::JVarMember* field,
                                const fe::Name& descriptor, int32_t index) {
  std::string_view d = descriptor.view();
  // Only primitive types and String can have a constant value; arrays and other reference types
  // stop here.
  frontAssert(d.empty() || d[0] != '[', 1135);
  frontAssert(d.empty() || d[0] != 'L' || d == "Ljava/lang/String;", 1136);
  // Index 0 is refused as well, since a class file's pool has no entry there.
  if (index <= 0 || static_cast<size_t>(index) >= record.constantPool.size()) {
    u::Traps::indexOutOfBounds(index, static_cast<int64_t>(record.constantPool.size()));
  }
  const u::ConstantPoolEntry& e = record.constantPool[static_cast<size_t>(index)];
  fe::JType* type = field->jtype();
  fe::IRNodeLeaf* node = fe::ObjectModelAttrs::newNode(fe::nd_value);
  node->type = type;
  fe::NumberFactory* numbers = fe::pcK::numberFactory();
  if (e.tag() == kStringTag) {
    // A string constant is represented by a number made from its text, so no value of the field's
    // type is created for it.
    node->val = numbers->namedNumber(cpText(record, e.index1()));
  } else {
    node->val = numbers->newValue(type);
    switch (e.tag()) {
      case 3: {
        // The field's own type decides the value, as the JVM narrows an
        // Integer constant to byte, short, char or boolean.
        int32_t v = e.intValue;
        switch (d.empty() ? 'I' : d[0]) {
          case 'B':
            // For example, the constant 200 becomes -56 in a byte field, and -1 becomes 65535 in a
            // char field. For a boolean only the lowest bit counts, so 2 becomes 0.
            v = static_cast<int8_t>(v);
            break;
          case 'S':
            v = static_cast<int16_t>(v);
            break;
          case 'C':
            v = static_cast<uint16_t>(v);
            break;
          case 'Z':
            v &= 1;
            break;
          default:
            break;
        }
        node->val->setInt(v);
        break;
      }
      case 4:
        node->val->setFloat(e.floatValue);
        break;
      case 5: {
        frontAssert(type == fe::pcK::longType(), 1100);
        // Both halves pass through uint32_t so that a negative low word is not sign-extended over
        // the high one. A high word of 1 and a low word of -1 give 0x1FFFFFFFF, that is
        // 8589934591; without the cast of the low word the result would be -1.
        uint64_t high = static_cast<uint32_t>(e.highWord);
        node->val->setLong(static_cast<int64_t>((high << 32) | static_cast<uint32_t>(e.intValue)));
        break;
      }
      case 6:
        node->val->setDouble(e.doubleValue);
        break;
      default:
        u::Traps::caseTrap();
    }
  }
  field->setValueNode(node);
  // Marks that the field has a value node. 0x400 is not in the field mask 0x50DF, so the flags of
  // a class file cannot imitate it.
  field->access |= 0x400;
}

void jbcFront::declareMemberAttributes(const u::ClassFileRecord& record,
                                       fe::ClassResolver& resolver,
                                       const std::vector<u::ParsedAttribute*>* attributes,
                                       int32_t count, fe::JMember* member, fe::JClass* cls) {
  // With a member, `cls` may be null and the owner is taken from the member; without one, the
  // attributes belong to `cls` itself.
  frontAssert(member != nullptr || cls != nullptr, 758);
  fe::JClass* owner = member != nullptr ? member->ownerClass() : cls;
  auto payloadOf = [](const u::ParsedAttribute& a) {
    auto* attr = fe::RequestArena::current().make<PayloadAttr>();
    attr->payload = a.annotationPayload;
    return attr;
  };
  // One record serves all the lookups. `findAttribute` leaves it untouched when nothing matches,
  // so it may still hold the attribute found before; read it only after a lookup that succeeded.
  u::ParsedAttribute a;
  if (findAttribute(record, attributes, count, parserName(ParserName::Signature), a)) {
    auto* attr = fe::RequestArena::current().make<fe::LinkNameAttr>();
    attr->name = cpText(record, a.cpIndex);
    if (member != nullptr) {
      fe::AttrAPI::add(*member, attr, 2);
    } else {
      fe::ObjectModelAttrs::addClassAttr(cls, attr, 2);
    }
    // Set on the class even when a field or method carries the Signature, so the class alone tells
    // whether any such attribute was found.
    owner->setStateBit(21);
  }
  for (bool visible : {true, false}) {
    ParserName which =
        visible ? ParserName::RuntimeVisibleAnnotations : ParserName::RuntimeInvisibleAnnotations;
    if (!findAttribute(record, attributes, count, parserName(which), a)) continue;
    if (member != nullptr) {
      member->addAttrFG(payloadOf(a), visible);
    } else {
      cls->addAttrFG(payloadOf(a), visible);
    }
    // A payload of another type casts to null, which `applyAnnotations` ignores. The payload has
    // been attached before that, so the annotations are kept even where the dialect gives them no
    // meaning.
    applyAnnotations(dynamic_cast<const u::AnnotationList*>(a.annotationPayload), cls, member);
  }
  for (bool visible : {true, false}) {
    ParserName which = visible ? ParserName::RuntimeVisibleTypeAnnotations
                               : ParserName::RuntimeInvisibleTypeAnnotations;
    // Type annotations are only attached; they do not go through `applyAnnotations`.
    if (!findAttribute(record, attributes, count, parserName(which), a)) continue;
    if (member != nullptr) {
      member->addAttrFGB(payloadOf(a), visible);
    } else {
      cls->addAttrFGB(payloadOf(a), visible);
    }
  }
  if (member == nullptr &&
      findAttribute(record, attributes, count, parserName(ParserName::EnclosingMethod), a) &&
      a.cpIndex != 0) {
    auto* attr = fe::RequestArena::current().make<EnclosingMethodAttr>();
    // A method index of 0 means that no method directly encloses the class, as with a class made
    // in an initializer; name and descriptor then stay at their defaults. In a NameAndType entry
    // `index2()` leads to the name and `index1()` to the descriptor.
    if (a.methodIndex != 0) {
      const u::ConstantPoolEntry& nat = record.constantPool.at(a.methodIndex);
      attr->info.name = cpText(record, nat.index2());
      attr->info.descriptor = cpText(record, nat.index1());
    }
    attr->info.cls = resolver.resolve(classEntryText(record, a.cpIndex), 2);
    frontAssert(attr->info.cls != nullptr, 338);
    cls->addRef(attr->info.cls, 0, true);
    fe::ObjectModelAttrs::addClassAttr(cls, attr, EnclosingMethodAttr::kKind);
  }
  // The cast gives null for a class, whose `member` is null, and for a field, so both leave here.
  // The rest applies to methods only.
  auto* method = dynamic_cast<fe::JMethod*>(member);
  if (method == nullptr) return;
  for (bool visible : {true, false}) {
    ParserName which = visible ? ParserName::RuntimeVisibleParameterAnnotations
                               : ParserName::RuntimeInvisibleParameterAnnotations;
    if (findAttribute(record, attributes, count, parserName(which), a)) {
      method->addAttrAndMarkClass(payloadOf(a), visible);
    }
  }
  if (findAttribute(record, attributes, count, parserName(ParserName::AnnotationDefault), a)) {
    fe::AttrAPI::add(*method, payloadOf(a), 16);
    owner->setStateBit(22);
  }
  if (findAttribute(record, attributes, count, parserName(ParserName::MethodParameters), a) &&
      a.parameters != nullptr) {
    auto* attr = fe::RequestArena::current().make<u::MethodParametersAttr>();
    // The attribute points to the parsed list and does not copy it, so the list has to live as
    // long as the attribute is used.
    attr->parameters = a.parameters;
    fe::AttrAPI::add(*method, attr, u::MethodParametersAttr::kKind);
  }
}

void jbcFront::declareField(fe::JClass* cls, const u::ClassFileRecord& record,
                            fe::ClassResolver& resolver, const u::FieldInfoRecord& f,
                            int32_t level) {
  bool isStatic = (f.accessFlags & ::qvm::classfile::access::ACC_STATIC) != 0;
  fe::Name name = cpText(record, f.nameIndex);
  fe::Name descriptor = cpText(record, f.descriptorIndex);
  fe::JVarMember* field =
      cls->addField(name, descriptor, static_cast<uint32_t>(maskAccessFlags(0, f.accessFlags)),
                    isStatic ? -1 : level);
  markDeprecated(record, field, f.attributes, f.attributesCount);
  declareMemberAttributes(record, resolver, f.attributes, f.attributesCount, field, nullptr);
  // A ConstantValue attribute on an instance field has no effect in the JVM, so it is not looked
  // at.
  if (!isStatic) return;
  u::ParsedAttribute constant;
  if (findAttribute(record, f.attributes, f.attributesCount, parserName(ParserName::ConstantValue),
                    constant)) {
    setConstantValue(record, field, descriptor, constant.cpIndex);
  }
  // The compiler's assertion switch: static, final, synthetic (the access
  // flag, or the attribute of older class files) and boolean.
  bool synthetic = (f.accessFlags & ::qvm::classfile::access::ACC_SYNTHETIC) != 0 ||
                   hasAttribute(record, f.attributes, f.attributesCount, ParserName::Synthetic);
  // 0x10 is the final flag, which the field mask lets through. Name, type and flags must all fit,
  // so a field of the program's own that only shares the name is not marked.
  if (synthetic && descriptor.equals("Z") && name.equals("$assertionsDisabled") &&
      (field->access & 0x10) != 0) {
    field->varFlags |= 1u << 1;
  }
}

void jbcFront::declareExceptions(const u::ClassFileRecord& record, fe::JClass* cls,
                                 fe::ClassResolver& resolver, int32_t index, fe::JMethod* method) {
  const u::MethodInfoRecord* m = (*record.methods).at(static_cast<size_t>(index));
  u::ParsedAttribute exceptions;
  // Without the attribute `thrown` keeps the value it had. With it a list is set even if it names
  // no class.
  if (!findAttribute(record, m->attributes, m->attributesCount, parserName(ParserName::Exceptions),
                     exceptions) ||
      exceptions.exceptions == nullptr) {
    return;
  }
  auto* thrown = fe::RequestArena::current().make<std::vector<fe::JClass*>>();
  // The list keeps the class file's order and repeats a class that is named twice. Each class is
  // also referenced from the declaring class.
  for (uint16_t c : *exceptions.exceptions) {
    fe::JClass* t = resolver.resolve(classEntryText(record, c), 2);
    frontAssert(t != nullptr, 1171);
    cls->addRef(t, 0, true);
    thrown->push_back(t);
  }
  u::Assert::check(!method->ownerClass()->stateBit(23), "src/fe/pcO", 4604);
  method->thrown = thrown;
}

void jbcFront::declareMethod(fe::JClass* cls, const u::ClassFileRecord& record,
                             fe::ClassResolver& resolver, int32_t index, int32_t level) {
  const u::MethodInfoRecord* m = (*record.methods).at(static_cast<size_t>(index));
  fe::JMethod* method =
      cls->addMethod(cpText(record, m->nameIndex), cpText(record, m->descriptorIndex),
                     static_cast<uint32_t>(maskAccessFlags(1, m->accessFlags)), level);
  // The method keeps a pointer into the class-file record, so the record must outlive each use of
  // it.
  method->classFileRecord = m;
  declareExceptions(record, cls, resolver, index, method);
  markDeprecated(record, method, m->attributes, m->attributesCount);
  declareMemberAttributes(record, resolver, m->attributes, m->attributesCount, method, nullptr);
  // The mark goes on the class, not on the method, and only this class's own finalizer is looked
  // at here.
  if (isEmptyFinalizer(record, *m)) cls->setAttrBit(19);
}

// An instance `finalize()V` whose whole code is one `return`: objects whose
// finalizer is this method need no finalization (the class's empty-finalizer
// mark). Without it every object of every class would be finalizable through
// Object's empty finalizer, queued for the finalizer thread and kept for one
// more collection.
bool jbcFront::isEmptyFinalizer(const u::ClassFileRecord& record, const u::MethodInfoRecord& m) {
  constexpr uint8_t kReturn = 0xb1;
  using namespace ::qvm::classfile::access;
  // A static method does not override Object's finalizer, and abstract or native methods have no
  // bytecode to judge.
  if ((m.accessFlags & (ACC_STATIC | ACC_ABSTRACT | ACC_NATIVE)) != 0) return false;
  if (!cpText(record, m.nameIndex).equals("finalize") ||
      !cpText(record, m.descriptorIndex).equals("()V")) {
    return false;
  }
  u::ParsedAttribute code;
  if (!findAttribute(record, m.attributes, m.attributesCount, parserName(ParserName::Code), code) ||
      code.code == nullptr || code.code->code == nullptr) {
    return false;
  }
  // 0xb1 is the `return` instruction. The size of the vector is tested as well as the stated
  // length, so the first byte is read only if it is there.
  return code.code->codeLength == 1 && code.code->code->size() >= 1 &&
         (*code.code->code)[0] == kReturn;
}

void jbcFront::collectStringConstants(fe::JClass* cls, const u::ClassFileRecord& record) {
  fe::JClassObj* strings = nullptr;
  for (const u::ConstantPoolEntry& e : record.constantPool) {
    if (e.tag() != kStringTag) continue;
    // The class object is asked for at the first String entry, so a class without string constants
    // does not need one. If there is none to be had, the literals are left out.
    if (strings == nullptr) {
      strings = cls->classObject();
      if (strings == nullptr) return;
    }
    strings->addLiteral(cpText(record, e.index1()));
  }
}

// Builds one class: saves the position, declares supertypes and class attributes, then adds
// fields, methods and literals if the class is still usable. Resolving a supertype may lead back
// into this method for another class, which is the nesting that `PositionScope` counts.
void jbcFront::makeClassObjects(fe::JClass* cls, const u::ClassFileRecord& record,
                                fe::ClassResolver& resolver, int32_t level) {
  frontAssert(cls->objFlag0(), 1392);
  // Must come before `setSourceName` and the line reset, since it saves the values that they
  // overwrite and puts them back on each way out.
  PositionScope scope;
  fe::Name ownName = cls->className();
  setSourceName(record, ownName);
  frontState().currentLine = 0;
  // The record must belong to this very class: the name in its this-class entry has to equal the
  // name under which the class was declared.
  frontAssert(record.thisClass != 0 && classEntryText(record, record.thisClass).equals(ownName),
              1237);
  fe::JClass* declared = declareSupers(record, cls, resolver, ownName);
  if (usable(cls)) {
    // `declareSupers` set this number too, but other classes may have been resolved since then.
    fe::pcK::setCurrentNumber(cls->number);
    if (record.fields != nullptr) {
      // Counts down from the last entry to the first: three fields are declared as 2, 1, 0. The
      // test comes before the decrement, so an empty list is skipped and the unsigned index is
      // never used after wrapping. Methods run in the same order.
      for (size_t i = record.fields->size(); i-- > 0;) {
        declareField(cls, record, resolver, *(*record.fields)[i], level);
      }
    }
    if (record.methods != nullptr) {
      for (size_t i = record.methods->size(); i-- > 0;) {
        declareMethod(cls, record, resolver, static_cast<int32_t>(i), level);
      }
    }
    collectStringConstants(cls, record);
  }
  // From here on the steps apply to error classes as well, whose members were not declared above.
  cls->setNameB(fe::pcO::outputFileName());
  // The member list is complete: the object model orders it and numbers the
  // fields when their layout is first asked for.
  fe::Numerate::completeMembers(cls);
  frontAssert(declared == cls, 1407);
}

}  // namespace qjit::fe_jbc
