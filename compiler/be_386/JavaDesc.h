// The class-descriptor writer's data objects: the small variable parts of a
// class's descriptor (section 0) and its reflection metadata (section 1), each
// a data object with a finished segment attached. Equal parts of a section are
// shared (interned); at the end every data object of a section is merged
// behind the section's header segment and the 16- and 32-bit
// section-relative references between them become plain offsets. Offsets
// beyond 15 bits go through the far-offset table, which lies just before the
// metadata and is read backwards from its end.
//
// Module state, reset per class: one compilation runs at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "compiler/base/Name.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/u/DescGenerator.h"

namespace qjit::fe {
class IRObject;
class IRType;
class JClass;
}  // namespace qjit::fe

namespace qjit::u {
class ElementValue;
struct ParsedAnnotation;
class TypeAnnotationList;
}  // namespace qjit::u

namespace qjit::be {

// One static argument of an invokedynamic record: its class-file tag and
// the value the tag selects (the 64 bits of a number, the text of a class
// name or string, or the cache record of a method handle or method type).
struct InvokeDynamicArgument {
  int32_t tag = 0;
  uint64_t bits = 0;
  fe::Name text;
  fe::IRObject* record = nullptr;
};

struct JavaDesc {
  // Object flags of data objects.
  static constexpr int kFlagWide = 23;       // entries written or widened to 32 bits
  static constexpr int kFlagHasFixups = 24;  // a table with fixups to data objects
  static constexpr int32_t kNoSection = 3;
  // The far-offset table grows to this many entries; one more fails.
  static constexpr int32_t kFarOffsetLimit = 8192;
  // The fixup kinds of section-relative references.
  static constexpr uint8_t kFixupOffset16 = 11;
  static constexpr uint8_t kFixupOffset32 = 12;

  // Empties both section lists and the far-offset table; no section.
  static void reset();
  // k in 0..3; the section's segment becomes current (section 3: none).
  static void setSection(int32_t k);
  static int32_t section();
  static void setSectionSegment(int32_t k, CodeSegmentDef* segment);
  static CodeSegmentDef* sectionSegment(int32_t k);
  // The data objects of section 0 or 1, newest first, and their count.
  static fe::IRObject* dataObjects(int32_t k);
  static int32_t dataObjectCount(int32_t k);

  // Word-level emitters into the current segment.
  static void emitWord(int32_t v);
  static void emitAddress(fe::IRObject* symbol, int32_t addend);
  static void emitCompBaseRef(fe::IRObject* object);
  static void emitDescOffset32(fe::IRObject* object, int32_t addend);
  static void emitDescOffsetSlot(fe::IRObject* object, int32_t addend);
  static void emitObjectRef(fe::IRObject* object, int32_t addend);
  static void emitNullRefs(int32_t n);
  static void emitRVA32(fe::IRObject* object);
  // A reference to the code of a method or stub: an 8-byte address through
  // a thunk (kind 5) in memory, a 4-byte 32-bit reference (kind 2) in an
  // object file.
  static void emitCodeRef(fe::IRObject* object);
  static void emitByteStringRef(const fe::Name& text);
  // A 16-bit type index (fixup kind 9) of the type's descriptor: the class's
  // own (a class or a primitive type's class, the module's local type
  // symbol of a placeholder class), or the array-type symbol over it; none
  // writes 0.
  static void emitTypeRef(fe::IRType* type);
  // Whether a type reference named a class defined elsewhere or absent.
  static bool absentTypesReferenced();
  // The members of absent classes the module's descriptors list.
  static int32_t absentMemberTotal();
  static int32_t byteStringCount();
  static void emitInt16(int32_t v);
  static void emitUInt16(int32_t v);
  static void emitInt32(int32_t v);
  static void emitZeroBytes(int32_t n);

  // Data objects and interning.
  static fe::IRObject* newDataObject();
  static fe::IRObject* internSegment(CodeSegmentDef* segment, bool hasFixups);

  static void padSegmentTo(CodeSegmentDef* segment, int32_t pos);
  // Appends the section's data objects to `segment` (largest alignment
  // class first), resolves references to them and redirects every other
  // fixup to `symbol`.
  static void mergeDataObjects(CodeSegmentDef* segment, fe::IRObject* symbol, fe::IRObject* list,
                               int32_t count);
  // Rewrites section 1's 16-bit reference tables as 32-bit ones when the
  // metadata would exceed 0x7fff bytes.
  static void widenOffsetTables();
  // The far offsets, last first; none when there are none.
  static CodeSegmentDef* emitFarOffsetTable();
  static int32_t farOffsetCount();

  // The class's type descriptor (section 0, symbol: the module's object),
  // its reflection record (section 1, the "reflection" symbol), and for a
  // class its interface method tables (section 2, "TDneg", below the
  // descriptor); the parts merged behind each header.
  // The constant-pool cache records of the class being compiled (`module`
  // must be the current module): a new data symbol per call, never shared.
  static fe::IRObject* makeMethodHandleCPCache(fe::JClass* module, const fe::Name& className,
                                               const fe::Name& memberName,
                                               const fe::Name& descriptor, int32_t refKind);
  static fe::IRObject* makeMethodTypeCPCache(fe::JClass* module, const fe::Name& descriptor);
  static fe::IRObject* makeInvokeHandleCPCache(fe::JClass* module, const fe::Name& name,
                                               const fe::Name& descriptor);
  // An invokedynamic record in three steps: the 48-byte header, then each
  // static argument in order (`written` arguments before it), then the
  // symbol of the finished record.
  static CodeSegmentDef* beginInvokeDynamicCPCache(fe::JClass* module, const fe::Name& name,
                                                   const fe::Name& descriptor,
                                                   fe::IRObject* bootMethod, int32_t argsNum);
  static void addInvokeDynamicArgument(CodeSegmentDef* record, int32_t written,
                                       const InvokeDynamicArgument& arg);
  static fe::IRObject* endInvokeDynamicCPCache(CodeSegmentDef* record, int32_t argsNum);

  static void emitClassDescriptor(fe::JClass* cls);
  // The end of the module: marks the descriptor when it named absent types.
  static void finishModule();
  // The descriptor's `verifyChecks`: the class's class pairs, or 0.
  static void emitVerifyChecks(fe::JClass* cls);
  // The descriptor's `methodCodeTable`: the code of each reflected method.
  static void emitMethodCodeTable(fe::JClass* cls);
  // The reflected members, in reflection order: fields without the hidden
  // ones, methods but the static initializer, the synthetic ones and the
  // interface copies.
  static std::vector<fe::IRObject*> reflectedFields(fe::JClass* cls);
  static std::vector<fe::IRObject*> reflectedMethods(fe::JClass* cls);
  // All superinterfaces: the superclass chain's from the root, then each
  // interface's own, each once.
  static std::vector<fe::JClass*> allSuperinterfaces(fe::JClass* cls);
  // `nameHash`: the string hash of the class's dotted name.
  static int32_t nameHash(fe::JClass* cls);
  // `modifiers` of the descriptor.
  static uint32_t typeModifiers(fe::JClass* cls);

  // Parts of the reflection record (JavaDescReflection.cpp).
  // The inner-class record: the declaring class, the enclosing method and
  // the member classes; none when the class has none of the three.
  static fe::IRObject* emitInnerClassInfo(fe::JClass* cls);
  // Per method a record offset of its parameter information, 0 without a
  // MethodParameters attribute; none when no method has one.
  static fe::IRObject* emitMethodParameters(const std::vector<fe::IRObject*>& methods);
  // The seven record offsets of the class's annotations (visible,
  // invisible, visible and invisible type annotations, visible and
  // invisible parameter annotations, defaults); none without annotations.
  static fe::IRObject* emitAnnotations(fe::JClass* cls);
  // The annotation encodings, each with the byte count it writes.
  static void emitAnnotation(const u::ParsedAnnotation& a);
  static int32_t sizeOfAnnotation(const u::ParsedAnnotation& a);
  static void emitElementValue(const u::ElementValue& v);
  static int32_t sizeOfElementValue(const u::ElementValue& v);
  static void emitEntryList(const std::vector<u::ParsedAnnotation*>* list);
  static int32_t sizeOfEntryList(const std::vector<u::ParsedAnnotation*>* list);
  static void emitTypeAnnotationList(const u::TypeAnnotationList& list);
  static int32_t sizeOfTypeAnnotationList(const u::TypeAnnotationList& list);
};

// The descriptor generators' emitter over JavaDesc's current segment.
class JavaDescEmitter final : public u::DescEmitter {
 public:
  void emitTypeRef(fe::IRType* type) override { JavaDesc::emitTypeRef(type); }
  void emitByteStringRef(const fe::Name& text) override { JavaDesc::emitByteStringRef(text); }
  void emitInt32(int32_t value) override { JavaDesc::emitInt32(value); }
  void emitByte(uint8_t value) override;
  // The members of a placeholder class the current module's code names,
  // from its local type symbol.
  int32_t absentMemberCount(fe::JClass* cls) override;
  uint8_t absentMemberTag(fe::JClass* cls, int32_t i) override;
  void addAbsentMembers(int32_t count) override;
};

// Builds one segment with a fill operation and interns it.
struct SegmentBuilder {
  static fe::IRObject* build(const std::function<void()>& fill, bool hasFixups);
  // A part the kernel reads as 8-byte words, though none is an address: it
  // is merged at an 8-aligned offset, and shared only with such parts.
  static fe::IRObject* buildWords(const std::function<void()>& fill);
  // Interned as having fixups when the segment has at least one.
  static fe::IRObject* buildCounted(const std::function<void()>& fill);
};

}  // namespace qjit::be
