// The storage parts of a class descriptor: whether a class is a reference
// class, its instance header template (`objTypeInfo`) and instance size, its
// reference-field lists (`refFieldOffs`, `adjFieldOffs`, `finUsedFieldOffs`),
// and the static-initializer index of a string-literal static.
//
// Offsets in the lists and in the statics block count the 16-byte object
// header: a field at offset 0 of the instance data lies at 16.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/fe/JClass.h"
#include "runtime/jobject/declared/ExportedDeclarations.h"

namespace qjit::be {

class VTableBuilder;

struct JavaDescLayout {
  // objTypeInfo bits: the kernel's object tags, and two template bits of
  // the descriptor's own (cloneable, serializable).
  using Tags = qkrn::jobject::ExportedDeclarations::ObjTags;
  static constexpr uint32_t kFinalizable = Tags::FINALIZABLE_MASK_VAL;
  static constexpr uint32_t kCloneable = 0x4;
  static constexpr uint32_t kSerializable = 0x10000;
  static constexpr uint32_t kLeaf = Tags::LEAF_MASK_VAL;
  static constexpr uint32_t kWeakRef = Tags::WEAK_REF_MASK_VAL;
  static constexpr uint32_t kLarge = Tags::LARGE_MASK_VAL;
  static constexpr uint32_t kFreeIntField = Tags::FREE_INT_FIELD_MASK_VAL;
  static constexpr uint32_t kChaBit = static_cast<uint32_t>(Tags::CHA_MASK_VAL);
  static constexpr uint32_t kSizeMask =
      qkrn::jobject::ExportedDeclarations::HeapObj_TSWord::SIZE_MASK_VAL;
  // From this size on the size leaves the word (LARGE).
  static constexpr int32_t kLargeSize = 0x1fc0;
  static constexpr int32_t kHeaderSize = 16;
  // The end of a reference-field list.
  static constexpr int32_t kEndOfOffsets =
      qkrn::jobject::ExportedDeclarations::RefFieldOffset::END_OF_OFFSETS_MARKER_VAL;

  // The class or one of its ordinary superclasses is "java/lang/ref/Reference".
  static bool isReferenceClass(fe::JClass* cls);
  // The finalizer analysis finds a finalizer that does something.
  static bool hasFinalizer(fe::JClass* cls);
  // The instance size of an ordinary concrete class (header, fields and,
  // with a finalizer, the finalizer link), a multiple of 8.
  static int32_t instanceSize(fe::JClass* cls);
  // The header template word; 0 for an abstract or not-ordinary class.
  static uint32_t objTypeInfo(fe::JClass* cls);
  // The reference instance fields of the class and its superclasses, by
  // ascending offset from the object header.
  static std::vector<int32_t> referenceFieldOffsets(fe::JClass* cls);
  // The addend of `refFieldOffs` into the full list: 4 (past the referent)
  // for a reference class with reference fields, whose lowest field must be
  // "referent"; else 0.
  static int32_t refFieldAddend(fe::JClass* cls);
  // Writes the three list slots into the current section: the list is one
  // interned data object of the offsets and the end mark; a class without
  // reference fields writes three zero slots.
  static void emitReferenceFieldLists(fe::JClass* cls);
  // The ancestor display of the descriptor: six inline ancestor slots for
  // levels 1 to 6 (a type index, then zeros; a missing ancestor is a zero
  // slot) and the offset slot of a data object holding the slots of levels
  // 7 and deeper (8-byte words, merged 8-aligned), or a zero slot. A class with an error has the
  // display {none, the class}.
  static constexpr int32_t kInlineAncestors = 6;
  static void emitBaseDisplay(fe::JClass* cls);
  static void emitAncestorSlot(fe::JClass* ancestor);
  // The class and its superclasses by level (index = level).
  static std::vector<fe::JClass*> ancestors(fe::JClass* cls);
  // The class's synthetic methods (the native methods' static counterparts)
  // by slot; each slot is used once.
  static std::vector<fe::JSyntheticMethod*> syntheticMethods(fe::JClass* cls);
  // The code table: the virtual table, then for each synthetic method the
  // component-base offset of its native-linking thunk, and those offsets
  // once more in the same order. Its length is the table's plus twice the
  // synthetic methods.
  static void emitCodeTable(VTableBuilder& vtable,
                            const std::vector<fe::JSyntheticMethod*>& synthetic);
  static int32_t codeTableLength(int32_t vtableLength, int32_t synthetic) {
    return vtableLength + 2 * synthetic;
  }
  // The code-table index of a synthetic method: its slot past the virtual
  // table for a concrete class, its slot alone for an abstract one.
  static int32_t syntheticCodeIndex(fe::JSyntheticMethod* method);
  // The static-initializer index of a static at `offset` in a statics block
  // of `blockSize` bytes (both counting the header): its slot past the
  // header. The offset must be a multiple of 8 inside the block's data.
  static int32_t staticFieldIndex(int32_t offset, int32_t blockSize);
  // The two counts of reference statics, in descriptor order: the kernel
  // takes none in the first, so every reference static is counted in the
  // second (at most 0xffff).
  struct StaticCounts {
    int32_t sfIObjects;
    int32_t sfObjects;
  };
  static StaticCounts staticCounts(int32_t referenceStatics);

  // The statics block is the module's static bundle: a 16-byte object
  // header, the reference statics, then the other statics. Places one
  // static at `offset` of the block (-1: the block's end), making a block
  // without contents when there is none; the offset must suit the field's
  // alignment. A block with contents receives a primitive field's constant
  // value, else zeros. Answers the block.
  static fe::IRObject* placeStaticField(fe::JStaticField* field, fe::IRObject* block,
                                        int32_t offset);
  // A new statics block of the header alone; with contents, its segment
  // holds the header's zero bytes and receives each placed static's value.
  static fe::IRObject* newStaticsBlock(bool withContents);
  // The block's length, header included.
  static int32_t blockLength(fe::IRObject* block);
  struct Statics {
    fe::IRObject* block = nullptr;
    int32_t referenceStatics = 0;
    // The static-initializer list (a data object of the current section),
    // none when no static starts as a string literal.
    fe::IRObject* initializers = nullptr;
    int32_t initializerCount = 0;
  };
  // Lays out the class's stored statics (reference statics first, then the
  // rest at the offsets numbering gives them), writes `sfBundle`,
  // `sfIObjects` and `sfObjects` into the current segment and makes the
  // static-initializer list: per static starting as a string literal, its
  // index past the header and the literal's index in the class's strings.
  // When a primitive static has a ConstantValue the block has contents,
  // which hold every such value at its static's offset.
  static Statics emitStatics(fe::JClass* cls);
  // `initInfo`: an offset slot of the class's string and initializer lists
  // with their lengths, or a zero slot when both are empty.
  static void emitInitInfo(fe::JClass* cls, const Statics& statics);
  // `nativeDesc`, `nativeNum` and 16 zero bits: the list holds, per
  // synthetic method in slot order, the method's name, its descriptor text
  // and its native index.
  static void emitNativeDescriptors(const std::vector<fe::JSyntheticMethod*>& synthetic);
};

}  // namespace qjit::be
