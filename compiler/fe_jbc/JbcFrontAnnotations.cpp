// The low-level dialect's annotations on classes, fields and methods: link
// names, calling conventions, inlining, unchecked calls and replacements,
// flat fields and stack allocation. They apply only in trusted classes
// (boot loader or the runtime's boot class path) and, but for the Flat
// marker, only while option disable_qx is off: a class from any other
// origin keeps the meaning Java gives its annotations.
#include <string_view>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe_jbc/ElementValue.h"
#include "compiler/fe_jbc/FrontEndRecords.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/fe_jbc/JbcFrontState.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/CoreEnumIds.h"

namespace qjit::fe_jbc {

using detail::frontAssert;

namespace {

// Either kind of name match is enough, so `sameAs` is tried first and `equals` decides the rest.
bool is(const u::ParsedAnnotation& a, ParserName which) {
  return a.typeName.sameAs(JavaClassParser::name(which)) ||
         a.typeName.equals(JavaClassParser::name(which));
}

// The element of that name as the kind wanted, else the assertion of `line`.
template <class Kind>
Kind* element(const u::ParsedAnnotation& a, ParserName which, int line) {
  // `findElement` gives null for an absent element, and the cast gives null for an element of
  // another kind, so both end in the same assertion. `line` tells the call sites apart.
  auto* value = dynamic_cast<Kind*>(jbcFront::findElement(a, JavaClassParser::name(which)));
  frontAssert(value != nullptr, line);
  return value;
}

fe::Name stringElement(const u::ParsedAnnotation& a, ParserName which, int line) {
  return element<u::StringElementValue>(a, which, line)->text;
}

int32_t intElement(const u::ParsedAnnotation& a, ParserName which, int line) {
  return element<u::ConstElementValue>(a, which, line)->value;
}

// Ties `m` to the method it stands for: the reference is bound on behalf of the owner class and
// stored as the method attribute `kind`. The callers use a different kind for each annotation (17,
// 20, 22 and 23), and `context` carries the annotation's name.
void bind(fe::JMethod* m, const fe::Name& cls, const fe::Name& name, const fe::Name& sig,
          std::string_view context, int8_t kind) {
  fe::MethodAttr* attr = fe::pcO::bindMethodRef(m->ownerClass(), cls, name, sig, false,
                                                fe::NameTable::intern(context));
  m->setMethodAttr(kind, attr);
}

// Handles one annotation of one method. The branches exclude each other, but `applyAnnotations`
// calls this once per annotation, so the flags of several annotations add up. An annotation that
// no branch knows changes nothing.
void applyMethodAnnotation(const u::ParsedAnnotation& a, fe::JMethod* m) {
  constexpr uint32_t kIntrinsicBits = (1u << 5) | (1u << 21);
  if (is(a, ParserName::Intrinsic)) {
    m->flags |= 1u << 5;
    fe::JClass* owner = m->ownerClass();
    bool recognised = false;
    // State bit 15 is the one `applyClassAnnotation` sets for Value. Class attributes are read in
    // `declareSupers`, before `makeClassObjects` declares the methods, so the bit is settled by
    // now.
    if (owner->stateBit15()) {
      std::string_view name = m->nameString().view();
      std::string_view managed = JavaClassParser::name(ParserName::QxInvokeManaged).view();
      std::string_view invoke = JavaClassParser::name(ParserName::QxInvoke).view();
      // Prefix matches, with the managed text tested first: a name that starts with both texts
      // gets bit 7 and not bit 6.
      if (name.starts_with(managed)) {
        m->flags |= 1u << 7;
        recognised = true;
      } else if (name.starts_with(invoke)) {
        m->flags |= 1u << 6;
        recognised = true;
      }
    }
    // Elsewhere the well-known names decide: an intrinsic call, a flagged
    // intrinsic with a body, or a native method are intrinsics; an unflagged
    // intrinsic with a body is compiled inline from its Java body.
    if (!recognised) {
      if (known::KnownNames::classifyMethod(m) != known::KnownNames::kNoIntrinsicCall) {
        recognised = true;
      } else {
        // Reached only when the method is no intrinsic call. The code then separates intrinsics
        // that have a body from methods that must be native.
        int32_t code = known::KnownNames::classifyIntrinsic(m);
        if (code != known::KnownNames::kNoBodyIntrinsic) {
          if (!rts::CoreEnumIds::isFlagged(code)) {
            // An intrinsic compiled from its Java body needs such a body, which a native method
            // lacks. The early return keeps this path from adding bit 21 and the no-inline mark;
            // bit 5, set on entry, stays.
            frontAssert(!m->isNative(), 470);
            m->setFlagBit0();
            return;
          }
        } else {
          frontAssert(m->isNative(), 460);
        }
        recognised = true;
      }
    }
    m->flags |= kIntrinsicBits;
    // The same mark that NoInline sets, so a recognised intrinsic is treated like a method that
    // must not be inlined.
    m->setFlagBit1();
    return;
  }
  if (is(a, ParserName::Inline)) {
    m->setFlagBit0();
  } else if (is(a, ParserName::NoInline)) {
    m->setFlagBit1();
  } else if (is(a, ParserName::CallConv)) {
    fe::Name value = stringElement(a, ParserName::ElementValue, 482);
    static constexpr std::pair<ParserName, int8_t> kConventions[] = {
        {ParserName::ConvCCall, fe::cc_C},          {ParserName::ConvStdCall, fe::cc_STDCALL},
        {ParserName::ConvVMCall, fe::cc_VMCALL},    {ParserName::ConvUnmanaged, fe::cc_UNMANAGED},
        {ParserName::ConvJavaCall, fe::cc_MANAGED}, {ParserName::ConvRTCall, fe::cc_RTCALL},
        {ParserName::ConvGCAware, fe::cc_GCAWARE},
    };
    // The first equal text decides, and a text outside the table runs on to the assertion. With
    // several CallConv annotations on one method the last one read stays.
    for (const auto& [text, code] : kConventions) {
      if (value.equals(JavaClassParser::name(text))) {
        m->callConv = code;
        return;
      }
    }
    frontAssert(false, 500);
  } else if (is(a, ParserName::CallToManaged)) {
    fe::Name cls = stringElement(a, ParserName::ElementDeclaringClassName, 506);
    fe::Name name = stringElement(a, ParserName::ElementName, 510);
    // The elements are read before this test, so an annotation with a missing element asserts even
    // where the annotation itself has no effect. The unchecked call branches below keep the same
    // order.
    if (fe::pcO::harmonyRt()) return;
    m->flags |= 1u << 8;
    bind(m, cls, name, fe::Name(), "@CallToManaged", 17);
    m->flags |= kIntrinsicBits;
  } else if (is(a, ParserName::StackAllocInfo)) {
    int32_t size = intElement(a, ParserName::ElementSize, 517);
    int32_t alignment = intElement(a, ParserName::ElementAlignment, 521);
    m->setStackAllocInfo(size, alignment);
  } else if (is(a, ParserName::Replacement)) {
    fe::Name cls = stringElement(a, ParserName::ElementDeclaringClassName, 528);
    fe::Name name = stringElement(a, ParserName::ElementName, 532);
    fe::Name sig = stringElement(a, ParserName::ElementSig, 536);
    // Read for its assertion alone: a Replacement must carry this string element, but its value is
    // not used.
    stringElement(a, ParserName::ElementEnvironment, 543);
    if (jbcFront::noReplacements()) return;
    // Unlike the call annotations around it, a replacement does not get `kIntrinsicBits`.
    m->flags |= (1u << 12) | (1u << 13);
    bind(m, cls, name, sig, "@Replacement", 20);
  } else if (is(a, ParserName::UncheckedCall)) {
    fe::Name cls = stringElement(a, ParserName::ElementDeclaringClassName, 552);
    fe::Name name = stringElement(a, ParserName::ElementName, 556);
    fe::Name sig = stringElement(a, ParserName::ElementSig, 560);
    if (fe::pcO::harmonyRt()) return;
    m->flags |= 1u << 14;
    bind(m, cls, name, sig, "@UncheckedCall", 22);
    m->flags |= kIntrinsicBits;
  } else if (is(a, ParserName::UncheckedNew)) {
    fe::Name cls = stringElement(a, ParserName::ElementDeclaringClassName, 567);
    fe::Name sig = stringElement(a, ParserName::ElementSig, 571);
    if (fe::pcO::harmonyRt()) return;
    m->flags |= 1u << 15;
    // `<init>` is the JVM's name for every constructor, so the annotation only has to give the
    // class and the signature.
    bind(m, cls, fe::NameTable::intern("<init>"), sig, "@UncheckedNew", 23);
    m->flags |= kIntrinsicBits;
  } else if (is(a, ParserName::CompilerHintMethod)) {
    auto* values = element<u::ArrayElementValue>(a, ParserName::ElementValue, 578);
    if (values->values == nullptr) return;
    for (u::ElementValue* v : *values->values) {
      auto* text = dynamic_cast<u::StringElementValue*>(v);
      // Each array element must be a string. Texts other than the no-return hint are passed over
      // without an error.
      frontAssert(text != nullptr, 583);
      if (text->text.equals(JavaClassParser::name(ParserName::HintNoReturn))) m->flags |= 1u << 20;
    }
  } else if (is(a, ParserName::CompilerHintStackCheck)) {
    int32_t value = intElement(a, ParserName::ElementValue, 595);
    // Zero is accepted. The value is only checked: neither the attribute nor the flag set below
    // depends on its size.
    u::Assert::check(value >= 0, "src/fe/pcO", 12075);
    fe::AttrAPI::add(*m, fe::RequestArena::current().make<MethodAttrB>(), 24);
    m->flags |= 1u << 22;
  } else if (is(a, ParserName::GCAware)) {
    m->flags |= 1u << 24;
  } else if (is(a, ParserName::LongSafe)) {
    m->flags |= 1u << 25;
  } else if (is(a, ParserName::QuickLocal)) {
    m->flags |= 1u << 23;
  } else if (is(a, ParserName::VersionedContext)) {
    m->flags |= 1u << 26;
  }
}

}  // namespace

u::ElementValue* jbcFront::findElement(const u::ParsedAnnotation& a, const fe::Name& name) {
  if (a.pairs == nullptr) return nullptr;
  for (const u::ElementValuePair& p : *a.pairs) {
    // Pairs without a name are skipped before the comparison. A matching pair ends the search even
    // if its value is null, so a null result does not prove that the name is absent.
    if (!p.name.isNone() && p.name.equals(name)) return p.value;
  }
  return nullptr;
}

void jbcFront::applyExternal(const u::ParsedAnnotation& a, fe::JMember* member) {
  if (!is(a, ParserName::External)) return;
  auto* name = dynamic_cast<u::StringElementValue*>(
      findElement(a, JavaClassParser::name(ParserName::ElementName)));
  // Without a usable name element the member is linked under its own name. The plain cast is
  // deliberate in effect: a name element of another kind counts as missing here, where `element`
  // would assert.
  member->setLinkName(name != nullptr ? name->text : member->nameString());
}

void jbcFront::applyExport(const u::ParsedAnnotation& a, fe::JMember* member) {
  if (!is(a, ParserName::Export)) return;
  auto* id = dynamic_cast<u::StringElementValue*>(
      findElement(a, JavaClassParser::name(ParserName::ElementId)));
  // An Export without a string id still sets the second link name, to a default-constructed Name.
  member->setLinkNameB(id != nullptr ? id->text : fe::Name());
}

void jbcFront::applyFieldAnnotation(const u::ParsedAnnotation& a, fe::JStaticField* field) {
  // The option switches off External alone; Export and the flat field data below still apply to
  // the field.
  if (!noExternalFields()) applyExternal(a, field);
  applyExport(a, field);
  if (is(a, ParserName::FlatFieldInfo)) {
    // Both numbers are read before the field is touched, so a missing element asserts while the
    // field is still unmarked.
    int32_t size = intElement(a, ParserName::ElementSize, 663);
    int32_t alignment = intElement(a, ParserName::ElementAlignment, 667);
    field->varFlags |= 1u << 3;
    auto* attr = fe::RequestArena::current().make<SizeAlignAttr>();
    attr->size = size;
    attr->alignment = alignment;
    fe::AttrAPI::add(*field, attr, SizeAlignAttr::kFlatFieldKind);
  }
}

void jbcFront::applyClassAnnotation(const u::ParsedAnnotation& a, fe::JClass* cls) {
  static constexpr std::pair<ParserName, int> kBits[] = {
      {ParserName::Headless, 14},     {ParserName::Value, 15},  {ParserName::AnnotatedJava, 13},
      {ParserName::AllowManaged, 29}, {ParserName::Inline, 30},
  };
  // The table pairs each marker with its state bit, for example Headless with bit 14. One
  // annotation can set one bit at most, and several annotations on a class add up.
  for (const auto& [which, bit] : kBits) {
    if (is(a, which)) {
      fe::pcO::ensureLoadedB(cls, fe::part_header);
      cls->setStateBit(bit);
      return;
    }
  }
  // Only checks that the string element is there; the class is left unchanged.
  if (is(a, ParserName::Environment)) stringElement(a, ParserName::ElementValue, 694);
}

void jbcFront::applyAnnotations(const u::AnnotationList* list, fe::JClass* cls,
                                fe::JMember* member) {
  // A list marked incomplete is dropped as a whole, so no annotation of a partly read list takes
  // effect.
  if (list == nullptr || list->incomplete || list->annotations == nullptr) return;
  // For a member the trust of its own class decides. The field and method callers pass no `cls`,
  // so it must not be used when `member` is set.
  fe::JClass* owner = member != nullptr ? member->ownerClass() : cls;
  // Annotations of untrusted classes keep their Java meaning only.
  if (owner == nullptr || !owner->trusted) return;
  bool disabled = u::CompilerEnv::option("disable_qx");
  for (const u::ParsedAnnotation* a : *list->annotations) {
    if (a == nullptr) continue;
    // Stands before the `disabled` test because the Flat marker applies whatever disable_qx says.
    // For an instance field this is the only effect, as none of the branches below takes one.
    if (member != nullptr && dynamic_cast<fe::JInstanceField*>(member) != nullptr &&
        a->typeName.equals(detail::flatMarker())) {
      static_cast<fe::JInstanceField*>(member)->varFlags |= 1u << 2;
    }
    if (disabled) continue;
    if (auto* m = dynamic_cast<fe::JMethod*>(member)) {
      // All three calls run for each annotation; each tests the annotation's type itself and does
      // nothing when it is not its own.
      applyExternal(*a, m);
      applyExport(*a, m);
      applyMethodAnnotation(*a, m);
    } else if (auto* f = dynamic_cast<fe::JStaticField*>(member)) {
      applyFieldAnnotation(*a, f);
    } else if (member == nullptr) {
      if (is(*a, ParserName::ImplicitImport)) {
        // Only asserts that the element is an array; nothing is stored on the class.
        element<u::ArrayElementValue>(*a, ParserName::ElementValue, 730);
      } else {
        applyClassAnnotation(*a, cls);
      }
    }
  }
}

}  // namespace qjit::fe_jbc
