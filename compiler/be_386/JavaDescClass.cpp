// The class descriptor and its reflection record, written by
// `JavaDesc::emitClassDescriptor`: the descriptor's fields in the kernel's
// order into section 0, the reflection record into section 1, a class's
// interface method tables into section 2; the small parts become data
// objects merged behind their header at the end.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/DescSegmentGenerators.h"
#include "compiler/be_386/JavaDesc.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/be_386/AbsentClassDescGen.h"
#include "compiler/be_386/JavaDescLayout.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/Activation.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"
#include "compiler/u/DescGenerators.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/JavaDesc";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// Descriptor constants of the kernel's type descriptors.
constexpr int32_t kTagClass = 3;
constexpr int32_t kTagInterface = 4;
constexpr int32_t kElemOther = 255;
constexpr int32_t kMagic = 0x67890050;
constexpr int32_t kInterfaceSize = 0xaa;
constexpr int32_t kClassHeaderSize = 0x130;
constexpr int32_t kModifiersOffset = 0x70;
constexpr uint32_t kImportAbsent = 0x1000000;
constexpr int32_t kDataComponentDescriptor = 37;
constexpr int32_t kDataLocalTypesTable = 195;

// TypeModifiers bits.
constexpr uint32_t kDeprecated = 0x40;
constexpr uint32_t kVerified = 0x80;
constexpr uint32_t kCopied = 0x200000 | 0x100 | 0x40000 | 0x80000 | 0x100000;
constexpr uint32_t kEmptyFinalize = 0x80000;
constexpr uint32_t kClassDefError = 0x800000;
constexpr uint32_t kVerifyError = 0x400000;
constexpr uint32_t kCustomLoader = 0x2000000;
constexpr uint32_t kJitToMem = 0x800;
constexpr uint32_t kMethodAccessor = 0x4000000;
constexpr uint32_t kHasDefaults = 0x40000000;
constexpr uint32_t kSuperHaveDefaults = 0x80000000;

// The record offsets of the reflection record's 16- or 32-bit arrays carry
// the width in their low bit.
constexpr int32_t kUnreflectedFieldOffset = 0x7fffffff;

int32_t align8(int32_t n) {
  return (n + 7) & ~7;
}

bool hasError(fe::JClass* cls) {
  return cls->stateBit(16) || cls->stateBit(17);
}

bool hasDefaultMethods(fe::JClass* cls) {
  if (!cls->isInterface()) return false;
  for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    auto* m = static_cast<fe::JMethod*>(o);
    if ((m->access & (fe::acc_abstract | fe::acc_static)) == 0 &&
        dynamic_cast<fe::JSyntheticMethod*>(o) == nullptr) {
      return true;
    }
  }
  return false;
}

bool superinterfacesHaveDefaults(fe::JClass* cls) {
  if (cls->stateBit(16)) return false;
  if (fe::JClass* super = cls->superclass();
      super != nullptr && superinterfacesHaveDefaults(super)) {
    return true;
  }
  for (fe::JClass* i : cls->superinterfaces()) {
    if (hasDefaultMethods(i) || superinterfacesHaveDefaults(i)) return true;
  }
  return false;
}

// A class the descriptor can import: present, neither absent nor in error.
bool importable(fe::JClass* cls) {
  return cls != nullptr && cls->isOrdinary() && !cls->stateBits18to24();
}

// The error codes of the kernel for the standard exceptions a class stub
// throws.
int32_t errorCode(int32_t exception) {
  switch (exception) {
    case 1:
      return 18;
    case 4:
      return 12;
    case 5:
    case 7:
      return 20;
    case 10:
      return 9;
    case 12:
      return 8;
    case 13:
      return 14;
    case 14:
      return 10;
    default:
      throw u::InternalError("assert #314 at src/fe/pcO:12429");
  }
}

fe::IRType* typeOf(fe::JClass* cls) {
  return cls->pointerType();
}

// A list of type indexes as one interned data object, or none when empty.
fe::IRObject* typeIndexArray(const std::vector<fe::JClass*>& classes) {
  if (classes.empty()) return nullptr;
  return SegmentBuilder::build(
      [&classes] {
        for (fe::JClass* c : classes) JavaDesc::emitTypeRef(typeOf(c));
      },
      false);
}

fe::IRObject* memberArray(const std::vector<fe::IRObject*>& members,
                          const std::function<void(fe::IRObject*)>& entry, bool hasFixups) {
  return SegmentBuilder::build(
      [&] {
        for (fe::IRObject* m : members) entry(m);
      },
      hasFixups);
}

// A reflection array of 16- or 32-bit values: the record offset carries
// the width in its low bit.
void emitValueArray(const std::vector<fe::IRObject*>& members,
                    const std::function<int32_t(fe::IRObject*)>& value) {
  bool wide = false;
  for (fe::IRObject* m : members) wide = wide || value(m) > 0xffff;
  fe::IRObject* array = memberArray(
      members,
      [&](fe::IRObject* m) {
        int32_t v = value(m);
        check(v >= 0, 2109);
        if (wide) {
          CodeDef::genLong(v);
        } else {
          CodeDef::genShort(v);
        }
      },
      false);
  if (wide) array->setFlag(JavaDesc::kFlagWide);
  JavaDesc::emitObjectRef(array, 0);
}

int32_t fieldOffset(fe::IRObject* member) {
  if (auto* field = dynamic_cast<fe::JInstanceField*>(member)) return field->number();
  auto* field = static_cast<fe::JStaticField*>(member);
  if (field->hasLinkName() || !opAttrs::hasLocation(field)) return kUnreflectedFieldOffset;
  return opAttrs::locationOffset(field) - JavaDescLayout::kHeaderSize;
}

fe::Name signatureOf(fe::IRObject* member) {
  auto* attr = static_cast<fe::LinkNameAttr*>(fe::AttrAPI::find(*member, 2));
  return attr == nullptr ? fe::Name() : attr->name;
}

fe::Name classSignature(fe::JClass* cls) {
  auto* attr = static_cast<fe::LinkNameAttr*>(fe::ObjectModelAttrs::classAttr(cls, 2));
  return attr == nullptr ? fe::Name() : attr->name;
}

void emitFieldInfo(fe::JClass* cls) {
  std::vector<fe::IRObject*> fields = JavaDesc::reflectedFields(cls);
  JavaDesc::emitUInt16(static_cast<int32_t>(fields.size()));
  if (fields.empty()) {
    JavaDesc::emitNullRefs(4);
    return;
  }
  for (fe::IRObject* f : fields) check(fieldOffset(f) >= 0, 2760);
  emitValueArray(fields, fieldOffset);
  JavaDesc::emitObjectRef(
      memberArray(
          fields, [](fe::IRObject* f) { JavaDesc::emitByteStringRef(f->nameString()); }, false),
      0);
  JavaDesc::emitObjectRef(memberArray(
                              fields,
                              [](fe::IRObject* f) {
                                auto* field = static_cast<fe::JVarMember*>(f);
                                int32_t v = static_cast<int32_t>(field->access & 0xf5df);
                                if ((field->varFlags & 0x20u) != 0) v |= 0x8000;
                                CodeDef::genShort(v);
                              },
                              false),
                          0);
  JavaDesc::emitObjectRef(
      memberArray(
          fields, [](fe::IRObject* f) { JavaDesc::emitTypeRef(f->type); }, false),
      0);
}

void emitMethodInfo(fe::JClass* cls) {
  std::vector<fe::IRObject*> methods = JavaDesc::reflectedMethods(cls);
  JavaDesc::emitUInt16(static_cast<int32_t>(methods.size()));
  if (methods.empty()) {
    JavaDesc::emitNullRefs(10);
    return;
  }
  auto method = [](fe::IRObject* o) { return static_cast<fe::JMethod*>(o); };
  JavaDesc::emitObjectRef(
      memberArray(
          methods, [](fe::IRObject* m) { JavaDesc::emitByteStringRef(m->nameString()); }, false),
      0);
  emitValueArray(methods, [](fe::IRObject* m) {
    auto* virt = dynamic_cast<fe::JVirtualMethod*>(m);
    return virt != nullptr && virt->hasSlot() ? virt->slot() + 1 : 0;
  });
  JavaDesc::emitObjectRef(memberArray(
                              methods,
                              [&](fe::IRObject* m) {
                                // The stack-passed arguments in 8-byte
                                // slots, as the kernel reads them.
                                int32_t size = opAttrs::stackArgWords(method(m), false);
                                check(size >= 0 && size <= 255, 2790);
                                CodeDef::genByte(static_cast<uint8_t>(size));
                              },
                              false),
                          0);
  JavaDesc::emitObjectRef(memberArray(
                              methods,
                              [&](fe::IRObject* m) {
                                int32_t v = static_cast<int32_t>(method(m)->access & 0xffff);
                                if (method(m)->sigFormIs1()) v |= 0x8000;
                                CodeDef::genShort(v);
                              },
                              false),
                          0);
  JavaDesc::emitObjectRef(memberArray(
                              methods,
                              [&](fe::IRObject* m) {
                                int32_t n = method(m)->declaredParamCount();
                                check(n <= 255, 2800);
                                JavaDesc::emitUInt16(n);
                              },
                              false),
                          0);
  JavaDesc::emitObjectRef(
      memberArray(
          methods,
          [&](fe::IRObject* m) {
            fe::JMethod* jm = method(m);
            int32_t n = jm->declaredParamCount();
            fe::IRObject* list = nullptr;
            if (n > 0) {
              list = SegmentBuilder::build(
                  [&] {
                    for (int32_t i = 0; i < n; ++i) {
                      JavaDesc::emitTypeRef(fe::pcO::stdTypeFor(jm->declaredParamType(i)));
                    }
                  },
                  false);
            }
            JavaDesc::emitObjectRef(list, 0);
          },
          true),
      0);
  JavaDesc::emitObjectRef(
      SegmentBuilder::build([&] { DescSegmentGenerators::methods(methods); }, false), 0);
  int32_t thrown = 0;
  for (fe::IRObject* m : methods) thrown += method(m)->thrownCount();
  if (thrown > 0) {
    JavaDesc::emitObjectRef(
        SegmentBuilder::build([&] { DescSegmentGenerators::methodRefs(methods); }, false), 0);
    JavaDesc::emitObjectRef(
        memberArray(
            methods,
            [&](fe::IRObject* m) {
              fe::IRObject* list =
                  method(m)->thrownCount() == 0
                      ? nullptr
                      : SegmentBuilder::build(
                            [&] { DescSegmentGenerators::thrownTypes(method(m)); }, false);
              JavaDesc::emitObjectRef(list, 0);
            },
            true),
        0);
  } else {
    JavaDesc::emitNullRefs(2);
  }
  JavaDesc::emitObjectRef(JavaDesc::emitMethodParameters(methods), 0);
}

// The signatures when the class or one of its members has one (state bit
// 21): a generic member of a class that is not generic keeps its signature
// too.
void emitSignatures(fe::JClass* cls) {
  if (!cls->stateBit(21)) {
    JavaDesc::emitObjectRef(nullptr, 0);
    return;
  }
  JavaDesc::emitObjectRef(SegmentBuilder::build([&] { DescTextAttrGen::fill(cls); }, false), 0);
}

}  // namespace

void DescTextAttrGen::fill(fe::JClass* cls) {
  u::Assert::check(cls->stateBit(21), "src/fe/pcO", 12738);
  JavaDesc::emitByteStringRef(classSignature(cls));
  for (fe::IRObject* m : JavaDesc::reflectedFields(cls))
    JavaDesc::emitByteStringRef(signatureOf(m));
  for (fe::IRObject* m : JavaDesc::reflectedMethods(cls)) {
    JavaDesc::emitByteStringRef(signatureOf(m));
  }
}

namespace {

// The interface method tables of a class below its descriptor (section 2)
// and the record offset of their offsets.
void emitInterfaceTables(fe::JClass* cls, const std::vector<fe::JClass*>& interfaces,
                         int32_t& total) {
  std::vector<VTableBuilder> tables(interfaces.size());
  total = 0;
  for (size_t k = 0; k < interfaces.size(); ++k) {
    tables[k].build(interfaces[k], cls);
    total += tables[k].count();
  }
  JavaDesc::setSection(2);
  if (total % 2 != 0) JavaDesc::emitWord(0);
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) it->emitTable();
  JavaDesc::setSection(1);
  bool narrow = total <= 0x7fff;
  std::vector<int32_t> offsets;
  int32_t running = 0;
  for (VTableBuilder& t : tables) {
    running += t.count();
    offsets.push_back(t.count() == 0 ? 0 : -8 * running);
  }
  fe::IRObject* array = SegmentBuilder::build(
      [&] {
        for (int32_t v : offsets) {
          if (narrow) {
            CodeDef::genShort(v);
          } else {
            CodeDef::genLong(v);
          }
        }
      },
      false);
  if (!narrow) array->setFlag(JavaDesc::kFlagWide);
  JavaDesc::emitObjectRef(array, 0);
}

// The rest of the reflection record after the first four fields.
int32_t emitReflectionRest(fe::JClass* cls) {
  emitFieldInfo(cls);
  emitMethodInfo(cls);
  emitSignatures(cls);
  JavaDesc::emitObjectRef(JavaDesc::emitAnnotations(cls), 0);
  // Both versions are the class file's u2 values (a minor of 32768 or more
  // is legal below major 56).
  JavaDesc::emitUInt16(cls->majorVersion);
  JavaDesc::emitUInt16(cls->minorVersion);
  std::vector<fe::JClass*> direct = cls->superinterfaces();
  std::vector<fe::JClass*> all = JavaDesc::allSuperinterfaces(cls);
  JavaDesc::emitUInt16(static_cast<int32_t>(direct.size()));
  JavaDesc::emitObjectRef(typeIndexArray(direct), 0);
  JavaDesc::emitUInt16(static_cast<int32_t>(all.size()));
  JavaDesc::emitObjectRef(typeIndexArray(all), 0);
  CodeDef::genShort(0);
  int32_t total = 0;
  if (cls->isInterface()) {
    JavaDesc::emitInt32(cls->isOrdinary() ? cls->vtableLength() : 0);
  } else if (cls->isOrdinary() && !cls->isAbstract() && !all.empty()) {
    emitInterfaceTables(cls, all, total);
  } else {
    JavaDesc::emitObjectRef(nullptr, 0);
  }
  return total;
}

// The classes the class refers to whose methods need activation stubs.
int32_t stubbedReferences(fe::JClass* cls) {
  if (!fe::Activation::classNeedsStub(cls)) return 0;
  int32_t count = 0;
  fe::ClassRefIterator it = cls->refIteratorOf(0x140, true);
  while (it.hasCurrent()) {
    if (fe::Activation::refNeedsStub(cls, it.next())) ++count;
  }
  return count;
}

// The size of the class's descriptor: an interface's fixed part, or a
// class's header and its code table.
int32_t descriptorSize(fe::JClass* cls) {
  if (cls->isInterface()) return kInterfaceSize;
  VTableBuilder vtable;
  vtable.build(cls, cls);
  const auto synthetic = static_cast<int32_t>(JavaDescLayout::syntheticMethods(cls).size());
  return kClassHeaderSize + 8 * JavaDescLayout::codeTableLength(vtable.count(), synthetic);
}

void emitImportedTypes(fe::JClass* cls) {
  if (fe::Activation::classNeedsStub(cls)) {
    // Two counts (the super types, the marked references) before the
    // list, which the addend skips; the references whose methods need
    // activation stubs come first among the others.
    JavaDescEmitter out;
    u::DescClassRefsGen refs;
    refs.cls = cls;
    JavaDesc::emitDescOffsetSlot(SegmentBuilder::build([&] { refs.generate(out); }, false), 8);
    return;
  }
  std::vector<fe::JClass*> imported;
  cls->ensureParts(1u << fe::part_refList);
  if (cls->refList != nullptr) {
    for (const fe::ClassRefEntry& e : *cls->refList) {
      if (importable(e.cls)) imported.push_back(e.cls);
    }
  }
  fe::IRObject* list = SegmentBuilder::build(
      [&] {
        for (fe::JClass* c : imported) JavaDesc::emitTypeRef(typeOf(c));
        CodeDef::genShort(0);
      },
      false);
  JavaDesc::emitDescOffsetSlot(list, 0);
}

void emitInitAndErrorData(fe::JClass* cls) {
  if (!hasError(cls)) {
    JavaDesc::emitAddress(cls->classInitializer(), 0);
    JavaDesc::emitWord(0);
    return;
  }
  const fe::NodeTriple* error = cls->classAttrBody();
  check(error != nullptr, 1575);
  JavaDesc::emitUInt16(errorCode(error->code));
  JavaDesc::emitZeroBytes(6);
  JavaDesc::emitByteStringRef(error->message);
  JavaDesc::emitZeroBytes(4);
}

// The class's dotted name as the Java string's UTF-16 units, from the
// name's modified UTF-8.
std::u16string javaName(fe::JClass* cls) {
  fe::Name name = cls->className();
  const uint8_t* p = name.data();
  int32_t n = name.length();
  std::u16string out;
  for (int32_t i = 0; i < n;) {
    uint32_t c = p[i];
    if (c < 0x80) {
      ++i;
    } else if ((c & 0xe0) == 0xc0 && i + 1 < n) {
      c = ((c & 0x1f) << 6) | (p[i + 1] & 0x3fu);
      i += 2;
    } else if ((c & 0xf0) == 0xe0 && i + 2 < n) {
      c = ((c & 0x0f) << 12) | ((p[i + 1] & 0x3fu) << 6) | (p[i + 2] & 0x3fu);
      i += 3;
    } else {
      ++i;
    }
    out.push_back(static_cast<char16_t>(c == '/' ? '.' : c));
  }
  return out;
}

}  // namespace

int32_t JavaDesc::nameHash(fe::JClass* cls) {
  uint32_t hash = 0;
  for (char16_t c : javaName(cls)) hash = 31 * hash + c;
  return static_cast<int32_t>(hash);
}

std::vector<fe::IRObject*> JavaDesc::reflectedFields(fe::JClass* cls) {
  std::vector<fe::IRObject*> out;
  for (fe::IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
    if ((o->bits() & 0x10u) != 0) continue;
    check(dynamic_cast<fe::JClassObj*>(o) == nullptr, 2740);
    out.push_back(o);
  }
  return out;
}

std::vector<fe::IRObject*> JavaDesc::reflectedMethods(fe::JClass* cls) {
  std::vector<fe::IRObject*> out;
  bool interface = cls->isInterface();
  for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    auto* m = static_cast<fe::JMethod*>(o);
    if (dynamic_cast<fe::JSyntheticMethod*>(o) != nullptr) continue;
    // The static initializer is the descriptor's own word, not a member:
    // the kernel answers it past the reflected methods.
    if (m->flagBit3()) continue;
    if (interface && m->accessBit9()) continue;
    out.push_back(o);
  }
  return out;
}

std::vector<fe::JClass*> JavaDesc::allSuperinterfaces(fe::JClass* cls) {
  // A class stub (a class file that could not be read) has no hierarchy.
  std::vector<fe::JClass*> chain;
  for (fe::JClass* c = cls; c != nullptr && !c->stateBit(16); c = c->superclass()) {
    chain.push_back(c);
  }
  std::vector<fe::JClass*> out;
  std::function<void(fe::JClass*)> add = [&](fe::JClass* i) {
    if (std::find(out.begin(), out.end(), i) != out.end()) return;
    out.push_back(i);
    for (fe::JClass* j : i->superinterfaces()) add(j);
  };
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (fe::JClass* i : (*it)->superinterfaces()) add(i);
  }
  return out;
}

uint32_t JavaDesc::typeModifiers(fe::JClass* cls) {
  uint32_t flags = cls->flags2;
  uint32_t m = (flags & 0x761fu) | (flags & (kDeprecated | kCopied));
  if (cls->isOrdinary() && (flags & kVerifyError) == 0) {
    bool referenced = false;
    cls->ensureParts(1u << fe::part_refList);
    if (cls->refList != nullptr) {
      for (const fe::ClassRefEntry& e : *cls->refList) {
        if (e.kind == 0 && fe::pcO::refTest(cls, e.cls)) referenced = true;
      }
    }
    if (!referenced) m |= kVerified;
  }
  if (cls->stateBit(16)) m |= kClassDefError;
  if (!cls->isOrdinary()) m |= kVerifyError;
  if ((cls->stateFlags() & 0x200u) != 0) m |= kCustomLoader;
  if (fe::pcO::isJitToMem()) m |= kJitToMem;
  if (cls->isMethodAccessor()) m |= kMethodAccessor;
  if (hasDefaultMethods(cls)) m |= kHasDefaults;
  if (superinterfacesHaveDefaults(cls)) m |= kSuperHaveDefaults;
  // A class whose objects need no finalization carries the mark, so that
  // the classes compiled after it which inherit its finalizer (whose body
  // the compiler then does not see) need none either.
  if (cls->isOrdinary() && !cls->isInterface() && !JavaDescLayout::hasFinalizer(cls)) {
    m |= kEmptyFinalize;
  }
  return m;
}

void JavaDesc::emitVerifyChecks(fe::JClass* cls) {
  fe::ClassPairList* pairs = fe::ObjectModelAttrs::classPairList(cls);
  if (pairs == nullptr) {
    emitDescOffset32(nullptr, 0);
    return;
  }
  // Pairs come only from a class that verified: a failed class carries its
  // error instead.
  check(cls->isOrdinary(), 1600);
  fe::IRObject* list = SegmentBuilder::build(
      [pairs] {
        for (fe::ClassPairList* p = pairs; p != nullptr; p = p->next) {
          emitTypeRef(typeOf(p->first));
          emitTypeRef(typeOf(p->second));
          emitByteStringRef(p->value);
        }
        CodeDef::genShort(0);
        CodeDef::genShort(0);
        CodeDef::genLong(0);
      },
      false);
  emitDescOffset32(list, 0);
}

void JavaDesc::emitMethodCodeTable(fe::JClass* cls) {
  std::vector<fe::IRObject*> methods = reflectedMethods(cls);
  // The native methods of the kernel's compiler-interface class are its
  // runtime procedures: the kernel's entries are their code, outside the
  // component, so their rows stay empty as an abstract method's do.
  const bool compilerInterface =
      known::KnownNames::classByNumber(known::KnownNames::kCompilerInterface) == cls;
  auto withoutCode = [compilerInterface](fe::IRObject* o) {
    auto* m = static_cast<fe::JMethod*>(o);
    return m->isAbstract() || (compilerInterface && m->isNative());
  };
  if (std::all_of(methods.begin(), methods.end(), withoutCode)) {
    emitRVA32(nullptr);
    return;
  }
  check(cls->isOrdinary(), 1610);
  fe::IRObject* table = SegmentBuilder::build(
      [&methods, &withoutCode] {
        for (fe::IRObject* m : methods) emitRVA32(withoutCode(m) ? nullptr : m);
      },
      false);
  emitRVA32(table);
}

void JavaDesc::emitClassDescriptor(fe::JClass* cls) {
  check(cls == opAttrs::currentModule(), 1500);
  CodeSegmentDef* previous = CodeDef::current();
  reset();
  CodeSegmentDef* sections[3];
  for (int k : {1, 0, 2}) {
    CodeDef::newSegment();
    sections[k] = CodeDef::closeSegment();
  }
  for (int k = 0; k < 3; ++k) setSectionSegment(k, sections[k]);
  setSection(kNoSection);
  fe::IRObject* descriptor = opAttrs::segment(0);
  fe::IRObject* reflection = opAttrs::newSegment(2);
  // In memory the kernel names the descriptor of the class being compiled
  // (a class it holds compiled already has its symbol from the loader).
  // Methods that have no symbol of the kernel's get generated ones: the
  // descriptor's code references name them (a method left without code,
  // as "gen_only_proc" leaves them, stays an undefined symbol).
  if (fe::pcO::isJitToMem() && formMem::handler() != nullptr) {
    if (!formMem::hasSymbol(descriptor)) {
      formMem::setSymbol(descriptor, formMem::handler()->createGeneratedTypeDescSymbol());
    }
    for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
      if (!static_cast<fe::JMethod*>(o)->isAbstract() && !formMem::hasSymbol(o)) {
        formMem::setSymbol(o, formMem::handler()->createGeneratedSymbol());
      }
    }
  }
  bool interface = cls->isInterface();

  // The type descriptor's common part.
  setSection(0);
  emitWord(0);
  emitUInt16(interface ? kTagInterface : kTagClass);
  CodeDef::genByte(kElemOther);
  CodeDef::genByte(3);
  emitInt32(kMagic);
  emitInt32(nameHash(cls));
  emitDescOffset32(internSegment(CodeDef::stringSegment(javaName(cls), false), false), 0);
  emitAddress(reflection, 0);
  emitAddress(opStd::runtimeDataObject(kDataLocalTypesTable), 0);
  emitAddress(opStd::runtimeDataObject(kDataComponentDescriptor), 0);
  emitImportedTypes(cls);
  // With activation stubs the stub data follows the descriptor, whose size
  // this is; the kernel turns it into the data's address.
  const int32_t activationSize = stubbedReferences(cls) > 0 ? descriptorSize(cls) : 0;
  emitWord(activationSize);
  emitInitAndErrorData(cls);
  emitWord(0);  // initialized
  emitWord(0);  // profileData
  emitInt32(cls->checksum);
  emitInt32(0);
  check(cls->classId != 0, 1590);
  emitInt32(cls->classId);
  emitInt32(cls->classLoaderId());
  emitInt32(static_cast<int32_t>(typeModifiers(cls)));
  emitVerifyChecks(cls);
  emitWord(0);  // packageInfo

  // The reflection record's first fields.
  setSection(1);
  emitInt32(0);
  emitInt32(0);
  emitInt32(0);
  emitObjectRef(emitInnerClassInfo(cls), 0);
  setSection(0);

  JavaDescLayout::Statics statics = JavaDescLayout::emitStatics(cls);
  emitUInt16(static_cast<int32_t>(cls->access & 0x7631));
  emitUInt16(0);
  JavaDescLayout::emitInitInfo(cls, statics);
  emitMethodCodeTable(cls);
  emitInt32(0);

  setSection(1);
  int32_t interfaceEntries = emitReflectionRest(cls);
  setSection(0);

  if (interface) {
    emitWord(0);
    emitUInt16(0);
    check(CodeDef::currentPos() == kInterfaceSize, 1630);
  } else {
    VTableBuilder vtable;
    vtable.build(cls, cls);
    std::vector<fe::JSyntheticMethod*> synthetic = JavaDescLayout::syntheticMethods(cls);
    JavaDescLayout::emitNativeDescriptors(synthetic);
    emitInt32(static_cast<int32_t>(JavaDescLayout::objTypeInfo(cls)));
    // The size word counts the body from the lock word to the end of the
    // fields (Object 4, String 24): the allocator adds the header and the
    // trailer, and a later compilation takes it as the superclass's size.
    emitInt32(cls->isOrdinary() ? cls->instanceSize() : 0);
    emitInt32(hasError(cls) ? 1 : cls->indexM());
    JavaDescLayout::emitBaseDisplay(cls);
    JavaDescLayout::emitReferenceFieldLists(cls);
    emitWord(0);
    emitWord(0);
    int32_t n = static_cast<int32_t>(synthetic.size());
    emitInt32(JavaDescLayout::codeTableLength(vtable.count(), n));
    emitInt32(vtable.count());
    emitInt32(interfaceEntries);
    emitInt32(0);
    emitWord(0);
    check(CodeDef::currentPos() == kClassHeaderSize, 1640);
    JavaDescLayout::emitCodeTable(vtable, synthetic);
  }
  if (activationSize != 0) {
    check(CodeDef::currentPos() == activationSize, 1660);
    DescSegmentGenerators::stubFlags(cls);
  }

  // Merge the parts behind their headers and hand the segments over.
  mergeDataObjects(sections[0], descriptor, dataObjects(0), dataObjectCount(0));
  check(farOffsetCount() == 0, 4398);
  widenOffsetTables();
  mergeDataObjects(sections[1], reflection, dataObjects(1), dataObjectCount(1));
  setSection(kNoSection);
  int32_t length = align8(sections[1]->length);
  padSegmentTo(sections[1], length);
  fe::ObjectModelAttrs::setFixedArrayLength(reflection, length);
  CodeDef::attachCode(descriptor, sections[0]);
  CodeDef::attachCode(reflection, sections[1]);
  if (CodeSegmentDef* far = emitFarOffsetTable()) {
    CodeDef::attachCode(opAttrs::newSegment(3), far);
  }
  if (sections[2]->length > 0) CodeDef::attachCode(opAttrs::newSegment(1), sections[2]);
  for (int k = 0; k < 3; ++k) setSectionSegment(k, nullptr);
  CodeDef::setCurrent(previous);
}

void JavaDesc::finishModule() {
  // The module's descriptors of the placeholder classes its code or its
  // descriptor named.
  const int32_t localTypes = AbsentClassDescGen::writeAll();
  if (absentTypesReferenced() || localTypes > 0) {
    CodeSegmentDef* descriptor = CodeDef::codeSegmentOf(opAttrs::segment(0));
    check(descriptor != nullptr, 4420);
    CodeDef::add32At(descriptor, kModifiersOffset, static_cast<int32_t>(kImportAbsent));
  }
  reset();
}

}  // namespace qjit::be
