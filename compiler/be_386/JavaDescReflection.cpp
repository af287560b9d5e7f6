// Parts of the reflection record that carry what the class file says beyond
// the members themselves: the inner-class record, the methods' parameter
// information and the annotations. Annotations keep the class file's
// structure with texts as byte-string references: an annotation is its type
// descriptor, its pair count and per pair the element name and value.
#include <cstdint>
#include <cstring>
#include <vector>

#include "compiler/base/CompilerError.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/DescSegmentGenerators.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe_jbc/AnnotationPayload.h"
#include "compiler/fe_jbc/ElementValue.h"
#include "compiler/fe_jbc/FrontEndRecords.h"
#include "compiler/fe_jbc/MethodParametersAttr.h"
#include "compiler/u/DescGenerators.h"

namespace qjit::be {

namespace {

// Turns a class's nesting data, method parameters and annotations into data segments that refer to
// one another through offset slots. Builders first look whether there is anything to write and
// answer null if not; otherwise they write one slot per item, so a reader matches slots to items
// by position alone. Annotation blocks start with a byte length computed before the bytes go out.
// Each sizeOf method therefore mirrors an emit method, both walk the same parsed tree recursively,
// and a position check at the end of a block ties the two together.
constexpr const char* kModule = "src/be_386/JavaDesc";

// Each call site passes its own number, which tells a failed check apart from the others of this
// module.
void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// Attribute kinds the class-file reader attaches.
constexpr int8_t kVisibleAnnotations = 10;
constexpr int8_t kInvisibleAnnotations = 11;
constexpr int8_t kVisibleTypeAnnotations = 12;
constexpr int8_t kInvisibleTypeAnnotations = 13;
constexpr int8_t kVisibleParameterAnnotations = 14;
constexpr int8_t kInvisibleParameterAnnotations = 15;
constexpr int8_t kAnnotationDefault = 16;

// A reference kind of the class's reference list: the declaring class.
constexpr uint32_t kDeclaringClassRef = 4;

// The reference list is loaded on demand, so ensureParts must run before `refList` is read. The
// kind is tested as a bit, not compared: an entry of kind 6 (4 + 2) matches as well as one of kind
// 4. The first match wins; null means no list or no such entry.
fe::JClass* declaringClass(fe::JClass* cls) {
  cls->ensureParts(1u << fe::part_refList);
  if (cls->refList == nullptr) return nullptr;
  for (const fe::ClassRefEntry& e : *cls->refList) {
    if ((e.kind & kDeclaringClassRef) != 0) return e.cls;
  }
  return nullptr;
}

// Null stands for an absent attribute and passes through, and callers use it to decide whether a
// slot stays empty. An attribute of another type is a class-cast trap, not an absence.
u::AnnotationPayload* payloadOf(fe::IRAttr* attr) {
  if (attr == nullptr) return nullptr;
  auto* payload = dynamic_cast<fe_jbc::PayloadAttr*>(attr);
  if (payload == nullptr) u::Traps::classCast("PayloadAttr");
  return payload->payload;
}

// The class's own attribute of a kind (the class must carry annotations,
// state bit 22), or a member's.
u::AnnotationPayload* classPayload(fe::JClass* cls, int8_t kind) {
  // emitAnnotations tests the same bit before it starts any builder, so the assertion holds on
  // that path; a new caller has to test it too.
  u::Assert::check(cls->stateBit(22), "src/fe/pcO", 13130);
  return payloadOf(fe::ObjectModelAttrs::classAttr(cls, kind));
}

// The state bit is asked of the class, while the attribute is looked up on the member itself, so
// `member` should belong to `cls`.
u::AnnotationPayload* memberPayload(fe::JClass* cls, fe::IRObject* member, int8_t kind) {
  u::Assert::check(cls->stateBit(22), "src/fe/pcO", 13197);
  return payloadOf(fe::AttrAPI::find(*member, kind));
}

// The members the reflection record lists, in its order: fields, then
// methods.
std::vector<fe::IRObject*> unmarkedMembers(fe::JClass* cls) {
  // The order is part of the format, since the annotation lists carry no member names. With 2
  // fields and 3 methods, DescAttrListGen writes 6 slots: slot 0 for the class, 1 and 2 for the
  // fields, 3 to 5 for the methods.
  std::vector<fe::IRObject*> members = JavaDesc::reflectedFields(cls);
  for (fe::IRObject* m : JavaDesc::reflectedMethods(cls)) members.push_back(m);
  return members;
}

// A missing list counts as an empty one, for the sizing and the writing alike.
int32_t listCount(const std::vector<u::ParsedAnnotation*>* list) {
  return list == nullptr ? 0 : static_cast<int32_t>(list->size());
}

// The block of one item's attribute: u32 n, then n bytes of its list; an
// attribute the reader could not read whole is the u32 0 alone.
fe::IRObject* attributeBlock(const u::AnnotationPayload& payload) {
  return SegmentBuilder::build(
      [&payload] {
        int32_t n = 0;
        // An incomplete payload is not even inspected for its type. It still gets a block, so a
        // reader can tell it (length 0) from a present but empty list, whose length is 2 for the
        // count alone.
        if (!payload.incomplete) {
          if (auto* list = dynamic_cast<const u::AnnotationList*>(&payload)) {
            n = JavaDesc::sizeOfEntryList(list->annotations);
            JavaDesc::emitInt32(n);
            JavaDesc::emitEntryList(list->annotations);
          } else if (auto* types = dynamic_cast<const u::TypeAnnotationList*>(&payload)) {
            n = JavaDesc::sizeOfTypeAnnotationList(*types);
            JavaDesc::emitInt32(n);
            JavaDesc::emitTypeAnnotationList(*types);
          } else {
            u::Traps::classCast("AnnotationList");
          }
        } else {
          JavaDesc::emitInt32(0);
        }
        // The length excludes its own four bytes, hence n + 4. A change to an emit method without
        // the same change to its sizeOf partner fails here.
        check(CodeDef::currentPos() == n + 4, 3454);
      },
      false);
}

}  // namespace

// Works in two passes over the same members: the first only asks whether the class or a member has
// the attribute, so that a class without it costs no segment; the second writes a slot for each of
// them, empty or not.
fe::IRObject* DescAttrListGen::start(fe::JClass* cls, int8_t kind) {
  std::vector<fe::IRObject*> members = unmarkedMembers(cls);
  bool wanted = classPayload(cls, kind) != nullptr;
  for (fe::IRObject* m : members) wanted = wanted || memberPayload(cls, m, kind) != nullptr;
  if (!wanted) return nullptr;
  fe::IRObject* lists = SegmentBuilder::build(
      [&] {
        auto item = [](u::AnnotationPayload* payload) {
          // The item's block is built while the outer list is still open, so builds nest;
          // positions inside the block count from the block's own start.
          JavaDesc::emitObjectRef(payload == nullptr ? nullptr : attributeBlock(*payload), 0);
        };
        item(classPayload(cls, kind));
        for (fe::IRObject* m : members) item(memberPayload(cls, m, kind));
      },
      true);
  lists->setFlag(JavaDesc::kFlagHasFixups);
  return lists;
}

namespace {

// Per reflected method a record offset of its parameter annotations of one
// visibility: u32 length, u8 parameter count, one annotation list per
// parameter; an attribute not read whole is the u32 0 alone.
fe::IRObject* parameterAnnotations(fe::JClass* cls, int8_t kind) {
  // Only methods have slots here, so slot i belongs to reflected method i, unlike the lists of
  // DescAttrListGen, which begin with the class and its fields.
  std::vector<fe::IRObject*> methods = JavaDesc::reflectedMethods(cls);
  bool wanted = false;
  for (fe::IRObject* m : methods) wanted = wanted || memberPayload(cls, m, kind) != nullptr;
  if (!wanted) return nullptr;
  return SegmentBuilder::build(
      [&] {
        for (fe::IRObject* m : methods) {
          u::AnnotationPayload* payload = memberPayload(cls, m, kind);
          if (payload == nullptr) {
            // The empty slot keeps the following methods at their positions.
            JavaDesc::emitObjectRef(nullptr, 0);
            continue;
          }
          auto* lists = dynamic_cast<u::ParameterAnnotationLists*>(payload);
          if (lists == nullptr) u::Traps::classCast("ParameterAnnotationLists");
          fe::IRObject* block = SegmentBuilder::build(
              [lists] {
                if (lists->incomplete) {
                  JavaDesc::emitInt32(0);
                  return;
                }
                const int32_t count = lists->parameters == nullptr
                                          ? 0
                                          : static_cast<int32_t>(lists->parameters->size());
                // The count goes out as a single byte, which limits it to 255.
                check(count <= 255, 3480);
                // Starts at 1 for the count byte. Two parameters without annotations give n = 1 +
                // 2 + 2 = 5, a block of 9 bytes with its length word.
                int32_t n = 1;
                for (int32_t i = 0; i < count; ++i) {
                  n += JavaDesc::sizeOfEntryList((*lists->parameters)[i]->annotations);
                }
                JavaDesc::emitInt32(n);
                CodeDef::genByte(static_cast<uint8_t>(count));
                for (int32_t i = 0; i < count; ++i) {
                  JavaDesc::emitEntryList((*lists->parameters)[i]->annotations);
                }
                check(CodeDef::currentPos() == n + 4, 3491);
              },
              false);
          JavaDesc::emitObjectRef(block, 0);
        }
      },
      true);
}

// Per reflected method a record offset of its default value: u32 length,
// then the element value; a value not read whole is the u32 0 alone.
fe::IRObject* annotationDefaults(fe::JClass* cls) {
  std::vector<fe::IRObject*> methods = JavaDesc::reflectedMethods(cls);
  // Shared by the search and the writing pass, so both agree on which methods have a default.
  // Members that are neither of the two procedure modes fail the check before their attributes are
  // looked at.
  auto valueOf = [cls](fe::IRObject* m) -> const u::AnnotationDefaultValue* {
    check(m->mode == fe::ob_proc || m->mode == fe::ob_xproc, 3661);
    u::AnnotationPayload* payload = memberPayload(cls, m, kAnnotationDefault);
    if (payload == nullptr) return nullptr;
    auto* value = dynamic_cast<u::AnnotationDefaultValue*>(payload);
    if (value == nullptr) u::Traps::classCast("AnnotationDefaultValue");
    return value;
  };
  bool found = false;
  for (fe::IRObject* m : methods) found = found || valueOf(m) != nullptr;
  if (!found) return nullptr;
  return SegmentBuilder::build(
      [&] {
        for (fe::IRObject* m : methods) {
          const u::AnnotationDefaultValue* value = valueOf(m);
          if (value == nullptr) {
            JavaDesc::emitObjectRef(nullptr, 0);
            continue;
          }
          fe::IRObject* block = SegmentBuilder::build(
              [value] {
                // A payload without a value is treated like one not read whole: length 0 and
                // nothing after it. A whole int default has n = 5, the tag and four bytes.
                const bool whole = !value->incomplete && value->value != nullptr;
                const int32_t n = whole ? JavaDesc::sizeOfElementValue(*value->value) : 0;
                CodeDef::genLong(n);
                if (whole) JavaDesc::emitElementValue(*value->value);
                check(CodeDef::currentPos() == n + 4, 3683);
              },
              false);
          JavaDesc::emitObjectRef(block, 0);
        }
      },
      true);
}

// The tag chooses the type asked for and the cast confirms that the object really has it. A value
// whose tag and class disagree traps instead of being read through the wrong layout. T is itself a
// pointer type, so the pointer is stripped for the cast.
template <typename T>
T as(const u::ElementValue& v) {
  auto* typed = dynamic_cast<const std::remove_pointer_t<T>*>(&v);
  if (typed == nullptr) u::Traps::classCast("ElementValue");
  return typed;
}

}  // namespace

fe::IRObject* JavaDesc::emitInnerClassInfo(fe::JClass* cls) {
  // A class the compiler knows only by name is named through the module's
  // local type symbol of it, like any other type reference.
  fe::JClass* outer = declaringClass(cls);
  // The cast is unchecked: it relies on attribute kind 7 being attached as an EnclosingMethodAttr.
  auto* enclosing =
      static_cast<fe_jbc::EnclosingMethodAttr*>(fe::ObjectModelAttrs::classAttr(cls, 7));
  // Without a class the attribute has nothing to refer to, so it counts as absent; the code below
  // may then use `info.cls` unchecked.
  if (enclosing != nullptr && enclosing->info.cls == nullptr) enclosing = nullptr;
  std::vector<fe::ClassSlot> inner;
  cls->ensureParts(1u << fe::part_innerClasses);
  if (cls->innerClasses != nullptr) {
    for (const fe::ClassSlot& s : *cls->innerClasses) {
      // Slots without a class are dropped before counting, so the count in the record equals the
      // number of entries written.
      if (s.cls != nullptr) inner.push_back(s);
    }
  }
  if (outer == nullptr && enclosing == nullptr && inner.empty()) return nullptr;
  check(inner.size() <= 0xffff, 3010);
  fe::IRObject* method = nullptr;
  if (enclosing != nullptr) {
    // The method and entry blocks are built ahead of the record because the record only holds
    // references to them; either stays null when its part is missing.
    method = SegmentBuilder::build(
        [enclosing] {
          emitTypeRef(enclosing->info.cls->pointerType());
          emitByteStringRef(enclosing->info.name);
          emitByteStringRef(enclosing->info.descriptor);
        },
        false);
  }
  fe::IRObject* entries = nullptr;
  if (!inner.empty()) {
    entries = SegmentBuilder::build(
        [&inner] {
          for (const fe::ClassSlot& s : inner) {
            emitTypeRef(s.cls->pointerType());
            // The mask clears bits 5 to 8, 11 and 15, so 0x0021 is written as 0x0001.
            CodeDef::genShort(s.number & 0x761f);
          }
        },
        false);
  }
  fe::IRObject* record = SegmentBuilder::build(
      [&] {
        // The layout is outer type, enclosing-method block, u16 count, entry block. The missing
        // parts are written as null references, so the later ones keep their places.
        emitTypeRef(outer == nullptr ? nullptr : outer->pointerType());
        emitObjectRef(method, 0);
        emitUInt16(static_cast<int32_t>(inner.size()));
        emitObjectRef(entries, 0);
      },
      true);
  return record;
}

// Answers one slot per element of `methods`, in the caller's order, or null when none of them has
// the attribute.
fe::IRObject* JavaDesc::emitMethodParameters(const std::vector<fe::IRObject*>& methods) {
  auto has = [](fe::IRObject* m) {
    return fe::AttrAPI::find(*m, u::MethodParametersAttr::kKind) != nullptr;
  };
  bool any = false;
  for (fe::IRObject* m : methods) any = any || has(m);
  if (!any) return nullptr;
  return SegmentBuilder::build(
      [&] {
        JavaDescEmitter out;
        u::MethodParametersGenerator generator;
        for (fe::IRObject* m : methods) {
          fe::IRObject* list = nullptr;
          if (has(m)) {
            // One generator serves all methods: `method` must be set before generate runs and is
            // cleared afterwards, so no method carries over to the next. The cast relies on the
            // attribute being attached to JMethod objects only.
            generator.method = static_cast<fe::JMethod*>(m);
            list = SegmentBuilder::build([&] { generator.generate(out); }, false);
            generator.method = nullptr;
          }
          emitObjectRef(list, 0);
        }
      },
      true);
}

fe::IRObject* JavaDesc::emitAnnotations(fe::JClass* cls) {
  // Must come first, because the payload lookups below assert this bit.
  if (!cls->stateBit(22)) return nullptr;
  fe::IRObject* parts[7] = {
      DescAttrListGen::start(cls, kVisibleAnnotations),
      DescAttrListGen::start(cls, kInvisibleAnnotations),
      DescAttrListGen::start(cls, kVisibleTypeAnnotations),
      DescAttrListGen::start(cls, kInvisibleTypeAnnotations),
      parameterAnnotations(cls, kVisibleParameterAnnotations),
      parameterAnnotations(cls, kInvisibleParameterAnnotations),
      annotationDefaults(cls),
  };
  return SegmentBuilder::build(
      [&parts] {
        // The seven slots have a fixed order and absent parts are null references. A class with
        // the state bit set but no annotations found still gets a record, with all seven empty.
        for (fe::IRObject* p : parts) emitObjectRef(p, 0);
      },
      true);
}

// Nested annotations come back here through emitElementValue, so the layout has to stay usable
// inside a value: no length word and no padding, just type reference, u16 count and pairs.
void JavaDesc::emitAnnotation(const u::ParsedAnnotation& a) {
  const int32_t count = a.pairs == nullptr ? 0 : static_cast<int32_t>(a.pairs->size());
  check(count <= 32767, 3180);
  emitByteStringRef(a.typeName);
  emitUInt16(count);
  for (int32_t i = 0; i < count; ++i) {
    const u::ElementValuePair& pair = (*a.pairs)[static_cast<size_t>(i)];
    emitByteStringRef(pair.name);
    check(pair.value != nullptr, 3186);
    emitElementValue(*pair.value);
  }
}

int32_t JavaDesc::sizeOfAnnotation(const u::ParsedAnnotation& a) {
  // Six bytes are the type reference (4) and the pair count (2); each pair adds a 4-byte name
  // reference and its value. One int element gives 6 + 4 + 5 = 15.
  int32_t size = 6;
  if (a.pairs != nullptr) {
    for (const u::ElementValuePair& pair : *a.pairs) {
      check(pair.value != nullptr, 3110);
      size += 4 + sizeOfElementValue(*pair.value);
    }
  }
  return size;
}

void JavaDesc::emitElementValue(const u::ElementValue& v) {
  // The tag precedes every value, including array elements and nested annotations, and is the 1 in
  // each result of sizeOfElementValue.
  CodeDef::genByte(v.tag);
  switch (v.tag) {
    case 'B':
    case 'C':
    case 'I':
    case 'S':
    case 'Z':
      // The narrow kinds are all widened to four bytes, so a boolean takes as much room as an int.
      CodeDef::genLong(as<const u::ConstElementValue*>(v)->value);
      return;
    case 'F': {
      uint32_t bits;
      const float value = as<const u::FloatElementValue*>(v)->value;
      // Copies the bit pattern rather than converting the number: 1.0f goes out as 0x3f800000, not
      // as 1.
      std::memcpy(&bits, &value, sizeof bits);
      CodeDef::genLong(static_cast<int32_t>(bits));
      return;
    }
    case 'D': {
      uint64_t bits;
      const double value = as<const u::DoubleElementValue*>(v)->value;
      std::memcpy(&bits, &value, sizeof bits);
      // The low word goes first, as for 'J'. 1.0 is written as 0x00000000, then 0x3ff00000.
      CodeDef::genLong(static_cast<int32_t>(bits & 0xffffffffu));
      CodeDef::genLong(static_cast<int32_t>(bits >> 32));
      return;
    }
    case 'J': {
      auto* l = as<const u::LongElementValue*>(v);
      CodeDef::genLong(l->low);
      CodeDef::genLong(l->high);
      return;
    }
    case 's':
      emitByteStringRef(as<const u::StringElementValue*>(v)->text);
      return;
    case 'c':
      emitByteStringRef(as<const u::ClassElementValue*>(v)->descriptor);
      return;
    case 'e': {
      auto* e = as<const u::EnumElementValue*>(v);
      emitByteStringRef(e->typeName);
      emitByteStringRef(e->constName);
      return;
    }
    case '@': {
      auto* nested = as<const u::AnnotationElementValue*>(v);
      check(nested->annotation != nullptr, 3220);
      emitAnnotation(*nested->annotation);
      return;
    }
    case '[': {
      auto* array = as<const u::ArrayElementValue*>(v);
      const int32_t count =
          array->values == nullptr ? 0 : static_cast<int32_t>(array->values->size());
      check(count <= 32767, 3224);
      emitUInt16(count);
      // Elements repeat their own tags, so an array may be written without knowing its element
      // type. A missing list writes the count 0.
      for (int32_t i = 0; i < count; ++i)
        emitElementValue(*(*array->values)[static_cast<size_t>(i)]);
      return;
    }
    default:
      u::Assert::failAt(kModule, 3226);
  }
}

// Must name the same tags as emitElementValue and give exactly the bytes it writes: 5 is the tag
// and one four-byte word or reference, 9 the tag and two of them.
int32_t JavaDesc::sizeOfElementValue(const u::ElementValue& v) {
  switch (v.tag) {
    case 'B':
    case 'C':
    case 'I':
    case 'S':
    case 'Z':
    case 'F':
    case 's':
    case 'c':
      return 5;
    case 'D':
    case 'J':
    case 'e':
      return 9;
    case '@': {
      auto* nested = as<const u::AnnotationElementValue*>(v);
      check(nested->annotation != nullptr, 3140);
      return 1 + sizeOfAnnotation(*nested->annotation);
    }
    case '[': {
      auto* array = as<const u::ArrayElementValue*>(v);
      // Tag and u16 count. An array of three ints is 3 + 3 * 5 = 18 bytes.
      int32_t size = 3;
      if (array->values != nullptr) {
        for (const u::ElementValue* e : *array->values) size += sizeOfElementValue(*e);
      }
      return size;
    }
    default:
      u::Assert::failAt(kModule, 3145);
  }
}

// A null list is written as the count 0, which is the 2 bytes sizeOfEntryList starts from. A null
// entry inside a list is an error, not skipped, since the count is already out.
void JavaDesc::emitEntryList(const std::vector<u::ParsedAnnotation*>* list) {
  const int32_t count = listCount(list);
  check(count <= 32767, 3240);
  emitUInt16(count);
  for (int32_t i = 0; i < count; ++i) {
    const u::ParsedAnnotation* a = (*list)[static_cast<size_t>(i)];
    check(a != nullptr, 3243);
    emitAnnotation(*a);
  }
}

int32_t JavaDesc::sizeOfEntryList(const std::vector<u::ParsedAnnotation*>* list) {
  int32_t size = 2;
  for (int32_t i = 0; i < listCount(list); ++i) {
    const u::ParsedAnnotation* a = (*list)[static_cast<size_t>(i)];
    check(a != nullptr, 3160);
    size += sizeOfAnnotation(*a);
  }
  return size;
}

namespace {

// The target information's bytes of a type annotation: one byte, two
// bytes, a u16, or nothing, by the form of its target.
int32_t targetSize(const u::TargetInfo* target) {
  if (dynamic_cast<const u::IndexTarget*>(target) != nullptr) return 1;
  if (dynamic_cast<const u::BoundTarget*>(target) != nullptr) return 2;
  if (dynamic_cast<const u::TypeIndexTarget*>(target) != nullptr) return 2;
  return 0;
}

}  // namespace

void JavaDesc::emitTypeAnnotationList(const u::TypeAnnotationList& list) {
  const int32_t count =
      list.typeAnnotations == nullptr ? 0 : static_cast<int32_t>(list.typeAnnotations->size());
  check(count <= 0xffff, 3260);
  emitUInt16(count);
  for (int32_t i = 0; i < count; ++i) {
    const u::TypeAnnotation* t = (*list.typeAnnotations)[static_cast<size_t>(i)];
    check(t != nullptr && t->annotation != nullptr, 3263);
    CodeDef::genByte(t->targetType);
    // A target of none of these forms writes no bytes; the path length then follows the target
    // type directly.
    if (auto* index = dynamic_cast<const u::IndexTarget*>(t->target)) {
      CodeDef::genByte(index->index);
    } else if (auto* bound = dynamic_cast<const u::BoundTarget*>(t->target)) {
      CodeDef::genByte(bound->typeParameterIndex);
      CodeDef::genByte(bound->boundIndex);
    } else if (auto* type = dynamic_cast<const u::TypeIndexTarget*>(t->target)) {
      CodeDef::genShort(type->index);
    }
    CodeDef::genByte(t->pathLength);
    // The path is stored flat, two bytes per step, and `pathLength` counts steps. Each index is
    // checked because the length and the vector are separate fields that could disagree.
    for (int32_t k = 0; k < 2 * t->pathLength; ++k) {
      check(t->path != nullptr && static_cast<size_t>(k) < t->path->size(), 3274);
      CodeDef::genByte((*t->path)[static_cast<size_t>(k)]);
    }
    emitAnnotation(*t->annotation);
  }
}

int32_t JavaDesc::sizeOfTypeAnnotationList(const u::TypeAnnotationList& list) {
  int32_t size = 2;
  if (list.typeAnnotations != nullptr) {
    for (const u::TypeAnnotation* t : *list.typeAnnotations) {
      check(t != nullptr && t->annotation != nullptr, 3170);
      // Target type, target bytes, path length, path, annotation. An index target with one path
      // step and an annotation without pairs takes 1 + 1 + 1 + 2 + 6 = 11 bytes, so a list of just
      // that entry is 13.
      size += 1 + targetSize(t->target) + 1 + 2 * t->pathLength + sizeOfAnnotation(*t->annotation);
    }
  }
  return size;
}

}  // namespace qjit::be
