// Attribute tables of a class file and the annotation payloads. Every
// decoded attribute must end exactly where its declared length says; an
// attribute that is not decoded keeps its body as raw bytes.
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/Sorting.h"
#include "compiler/fe/AttrTable.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/ParserState.h"

namespace qjit::fe_jbc {

using namespace detail;

namespace {

fe::RequestArena& arena() {
  return fe::RequestArena::current();
}

uint16_t u2() {
  return static_cast<uint16_t>(JavaClassParser::readU2());
}

bool is(fe::Name name, ParserName which) {
  return name.sameAs(parserName(which));
}

// The four fields of an InnerClasses entry as one sortable key.
class InnerKeyCompare final : public fe::SortCompare {
 public:
  // Holds a reference to the same vector that InnerKeySwap reorders, so the positions i and j
  // refer to the keys as they stand at that moment of the sort.
  explicit InnerKeyCompare(std::vector<uint64_t>& keys) : keys_(keys) {}
  // The comparison is strict, so equal keys are not reported as out of order. Duplicate detection
  // needs equal keys side by side and does not depend on the direction of the sort.
  bool test(int32_t i, int32_t j) override {
    return keys_[static_cast<size_t>(i)] > keys_[static_cast<size_t>(j)];
  }

 private:
  std::vector<uint64_t>& keys_;
};

class InnerKeySwap final : public fe::SortSwap {
 public:
  explicit InnerKeySwap(std::vector<uint64_t>& keys) : keys_(keys) {}
  void swap(int32_t i, int32_t j) override {
    std::swap(keys_[static_cast<size_t>(i)], keys_[static_cast<size_t>(j)]);
  }

 private:
  std::vector<uint64_t>& keys_;
};

// Accepts pc in 0..codeLength-1. The comparison is made in 64 bits, so a large unsigned pc cannot
// turn negative. An exclusive end may equal codeLength, and the caller has to allow that case
// itself.
bool checkCodePc(int32_t codeLength, uint32_t pc) {
  if (static_cast<int64_t>(pc) < codeLength) return true;
  setError("Illegal exception table range");
  return false;
}

// The Code attribute of a method.
bool readCode(u::ParsedAttribute& a, int32_t argumentSlots) {
  // Fields are consumed strictly in file order, because each read advances the shared parser
  // position. The record is attached to the attribute before it is filled, so after a failure
  // a.code is non-null but only partly set.
  ParserState& s = state();
  auto* code = arena().make<u::ParsedCode>();
  a.code = code;
  AttributeTableResult nested;
  code->maxStack = u2();
  code->maxLocals = u2();
  uint32_t codeLength = JavaClassParser::readU4();
  if (codeLength == 0) {
    setError("Code of a method has length 0");
    return false;
  }
  // With this bound the cast to int32_t below cannot overflow, and every valid pc fits the 16-bit
  // fields of the exception, line number and local variable tables.
  if (codeLength > 65535) {
    setError("Code is too long");
    return false;
  }
  code->codeLength = static_cast<int32_t>(codeLength);
  // The arguments occupy the first local slots on entry, so maxLocals has to cover them: 3
  // argument slots with maxLocals 2 is refused, while 3 with 3 passes.
  if (argumentSlots > code->maxLocals) {
    setError("Arguments can't fit into locals");
    return false;
  }
  code->code = readRawBytes(codeLength);
  code->exceptionTableLength = u2();
  // The vector is made only for a non-empty table, so consumers must treat a null exceptionTable
  // as having no handlers.
  if (code->exceptionTableLength != 0) {
    code->exceptionTable = arena().make<std::vector<u::ExceptionTableEntry>>();
    for (int32_t i = 0; i < code->exceptionTableLength; ++i) {
      u::ExceptionTableEntry e;
      e.startPc = u2();
      e.endPc = u2();
      // From this version flag on, an empty or reversed range is an error. Without the flag such
      // an entry passes here and only has its three positions checked against the code length.
      if (s.version49 && e.startPc >= e.endPc) {
        setError("Illegal exception table range");
        return false;
      }
      e.handlerPc = u2();
      // The ranges are checked in every version: a handler or a range
      // outside the code would send a later stage outside the code array.
      if (!checkCodePc(code->codeLength, e.startPc)) return false;
      // endPc is exclusive, so it may point just past the last byte. For 10 bytes of code, 10 is
      // accepted and 11 is refused.
      if (e.endPc != code->codeLength && !checkCodePc(code->codeLength, e.endPc)) return false;
      if (!checkCodePc(code->codeLength, e.handlerPc)) return false;
      e.catchType = u2();
      // A catchType of 0 names no class and stands for a handler that catches everything, so only
      // a non-zero index has to refer to a Class constant.
      if (e.catchType != 0 && JavaClassParser::cpTag(e.catchType) != kClass) return false;
      code->exceptionTable->push_back(e);
    }
  }
  code->attributeCount = u2();
  // Recurses into the table nested in Code. The argument slot count is passed as -1 because rowOf
  // never selects Row::Code in this context, so the value is not used. The code length is passed
  // on for the range checks of the line number and local variable tables.
  bool read = JavaClassParser::parseAttributes(code->attributeCount, kCodeContext, -1,
                                               code->codeLength, nested);
  // Stored before the result is tested, so the entries read up to a failure stay reachable from
  // the Code record.
  code->attributes = nested.attributes;
  if (!read) return false;
  // rowOf keeps StackMapTable undecoded inside Code, so it never passes through the duplicate
  // check in readAttribute. This separate walk over the finished table enforces that there is at
  // most one.
  if (s.version50 && code->attributes != nullptr) {
    bool stackMapSeen = false;
    for (u::ParsedAttribute* inner : *code->attributes) {
      // The attribute record keeps only the name index, so the name has to be looked up again.
      fe::Name name = JavaClassParser::cpUtf8Checked(inner->nameIndex);
      if (name.isNone()) return false;
      if (!is(name, ParserName::StackMapTable)) continue;
      if (stackMapSeen) {
        setError("Duplicate StackMapTable attribute");
        return false;
      }
      stackMapSeen = true;
    }
  }
  return true;
}

bool readLocalVariables(u::ParsedAttribute& a, int32_t codeLength) {
  uint16_t count = u2();
  // Two bytes of count plus ten bytes per entry, so 3 entries need a length of exactly 32.
  // Checking this first lets the loop below run without further length tests.
  if (static_cast<uint32_t>(a.length) != 2 + 10 * static_cast<uint32_t>(count)) {
    setError("Local variables table has wrong length");
    return false;
  }
  if (count == 0) return true;
  auto* table = arena().make<std::vector<u::LocalVariableRange>>();
  for (int32_t i = 0; i < count; ++i) {
    u::LocalVariableRange r;
    r.startPc = u2();
    r.length = u2();
    // The sum is computed in int, so two 16-bit values cannot wrap around. For 20 bytes of code,
    // start 15 with length 5 passes; start 20 with length 0 fails, because the start itself must
    // lie inside the code.
    if (!(r.startPc < codeLength && r.startPc + r.length <= codeLength)) {
      setError("Invalid start_pc/length in local var table");
      return false;
    }
    fe::Name name = JavaClassParser::cpUtf8Checked(u2());
    if (name.isNone() || !JavaClassParser::checkName(name, kFieldName)) return false;
    fe::Name descriptor = JavaClassParser::cpUtf8Checked(u2());
    if (descriptor.isNone() || !JavaClassParser::checkFieldDescriptorReported(descriptor))
      return false;
    // The local slot index is not kept, but its two bytes must be consumed or the next entry would
    // be read from the wrong position.
    u2();
    table->push_back(r);
  }
  // Attached only once every entry has passed, so after a failure the attribute shows no table at
  // all. The line number, exceptions and inner class readers attach theirs before filling it.
  a.localVariables = table;
  return true;
}

bool readLineNumbers(u::ParsedAttribute& a, int32_t codeLength) {
  uint16_t count = u2();
  // Two bytes of count plus four per entry: 5 entries need a length of exactly 22.
  if (static_cast<uint32_t>(a.length) != 2 + 4 * static_cast<uint32_t>(count)) {
    setError("Line number table has wrong length");
    return false;
  }
  if (count == 0) return true;
  auto* table = arena().make<std::vector<u::LineNumberEntry>>();
  a.lineNumbers = table;
  for (int32_t i = 0; i < count; ++i) {
    u::LineNumberEntry e;
    e.startPc = u2();
    // The last valid position is codeLength - 1. The length is that of the enclosing Code
    // attribute, handed down through parseAttributes.
    if (e.startPc >= codeLength) {
      setError("Invalid pc in line number table");
      return false;
    }
    e.lineNumber = u2();
    table->push_back(e);
  }
  return true;
}

bool readExceptions(u::ParsedAttribute& a) {
  uint16_t count = u2();
  // Two bytes of count plus two per class index: 3 declared exceptions need a length of exactly 8.
  if (static_cast<uint32_t>(a.length) != 2 + 2 * static_cast<uint32_t>(count)) {
    setError("Exceptions attribute has wrong length");
    return false;
  }
  if (count == 0) return true;
  a.exceptions = arena().make<std::vector<uint16_t>>();
  for (int32_t i = 0; i < count; ++i) {
    uint16_t index = u2();
    if (!JavaClassParser::checkCpTag(index, kClass)) return false;
    a.exceptions->push_back(index);
  }
  return true;
}

bool readInnerClasses(u::ParsedAttribute& a) {
  ParserState& s = state();
  uint16_t count = u2();
  // An empty table leaves innerClasses null. The declared length is not compared in this method;
  // parseAttributes does that from the final position for empty and filled tables alike.
  if (count == 0) return true;
  auto* table = arena().make<std::vector<u::InnerClassEntry>>();
  a.innerClasses = table;
  for (int32_t i = 0; i < count; ++i) {
    u::InnerClassEntry e;
    e.innerClass = u2();
    // Index 0 is accepted for the inner class, the outer class and the name alike; a non-zero
    // index must refer to a constant of the right kind.
    if (e.innerClass != 0 && !JavaClassParser::checkCpTag(e.innerClass, kClass)) return false;
    e.outerClass = u2();
    if (e.outerClass != 0 && !JavaClassParser::checkCpTag(e.outerClass, kClass)) return false;
    e.innerName = u2();
    if (e.innerName != 0 && !JavaClassParser::checkCpTag(e.innerName, kUtf8)) return false;
    // From this version flag on, a class may not be listed as its own outer class. Two zero
    // indices also count as equal and are refused.
    if (s.version49 && e.outerClass == e.innerClass) return false;
    e.flags = static_cast<int32_t>(JavaClassParser::readU2());
    // Interfaces are made abstract before the entry is stored and before the sort keys are built.
    // Two entries that differ only in the abstract bit of an interface therefore count as
    // duplicates below.
    if (e.flags & ::qvm::classfile::access::ACC_INTERFACE)
      e.flags |= ::qvm::classfile::access::ACC_ABSTRACT;
    table->push_back(e);
  }
  if (s.version49) {
    // Entries equal in all four fields: sorted once, neighbours compared.
    std::vector<uint64_t> keys;
    keys.reserve(table->size());
    for (const u::InnerClassEntry& e : *table) {
      // Each field gets its own 16 bits, so two keys are equal exactly when all four fields are.
      // Inner 5, outer 3, name 7 and flags 1 give 0x0005000300070001.
      keys.push_back((static_cast<uint64_t>(e.innerClass) << 48) |
                     (static_cast<uint64_t>(e.outerClass) << 32) |
                     (static_cast<uint64_t>(e.innerName) << 16) | static_cast<uint16_t>(e.flags));
    }
    InnerKeyCompare compare(keys);
    InnerKeySwap swap(keys);
    fe::Sorting::shellSort(static_cast<int32_t>(keys.size()), compare, swap);
    // Sorting has put equal keys next to each other, so one pass over neighbours finds any
    // duplicate. Starting at 1 lets empty and single-entry tables pass without a comparison.
    for (size_t i = 1; i < keys.size(); ++i)
      if (keys[i] == keys[i - 1]) return false;
  }
  return true;
}

bool readBootstrapMethods(u::ParsedAttribute& a, size_t start) {
  ParserState& s = state();
  uint16_t count = u2();
  // Indices count from 0, so a highest index of 2 needs at least 3 entries. A count of 0 gets past
  // this test only when maxBootstrapIndex is negative.
  if (static_cast<int32_t>(count) <= s.maxBootstrapIndex) {
    setError("Short length of BootstrapMethods");
    return false;
  }
  if (count == 0) return true;
  auto* table = arena().make<std::vector<u::BootstrapMethodEntry>>();
  a.bootstrapMethods = table;
  for (int32_t i = 0; i < count; ++i) {
    u::BootstrapMethodEntry e;
    e.methodRef = u2();
    if (!JavaClassParser::checkCpTag(e.methodRef, kMethodHandle)) return false;
    uint16_t arguments = u2();
    // Allocated only when there are arguments. The push_back below relies on this: the loop body
    // runs only if the count is non-zero, so the pointer is set whenever it is used.
    if (arguments != 0) e.arguments = arena().make<std::vector<uint16_t>>();
    for (int32_t k = 0; k < arguments; ++k) {
      uint16_t index = u2();
      // Only these constant kinds may serve as static arguments; any other tag fails the whole
      // attribute.
      switch (JavaClassParser::cpTag(index)) {
        case kString:
        case kClass:
        case kInteger:
        case kLong:
        case kFloat:
        case kDouble:
        case kMethodHandle:
        case kMethodType:
          break;
        default:
          setErrorFormat("Invalid constant pool type at: %d", {static_cast<int32_t>(index)});
          return false;
      }
      e.arguments->push_back(index);
    }
    table->push_back(e);
  }
  // Entries vary in size, so the length can be compared only after reading. One entry with 3
  // arguments takes 2 + 4 + 6 = 12 bytes. The subtraction counts from the first byte of the body,
  // which is why the caller passes start.
  if (s.position - start != static_cast<uint32_t>(a.length)) {
    setError("BootstrapMethods attribute has wrong length");
    return false;
  }
  return true;
}

bool readMethodParameters(u::ParsedAttribute& a) {
  uint32_t count = JavaClassParser::readU1();
  // The count is a single byte here, not two, so 2 parameters need a length of exactly 1 + 8 = 9.
  if (static_cast<uint32_t>(a.length) != 1 + 4 * count) {
    setErrorFormat("Invalid MethodParameters method attribute length %d in class file", {a.length});
    return false;
  }
  if (count == 0) return true;
  a.parameters = arena().make<std::vector<u::MethodParameterEntry>>();
  for (uint32_t i = 0; i < count; ++i) {
    u::MethodParameterEntry e;
    uint16_t index = u2();
    // An index that does not refer to a Utf8 constant is no error: the entry is kept with its
    // flags and an empty name, so positions in the table still match the parameters.
    if (JavaClassParser::cpTag(index) == kUtf8) e.name = entry(index).text();
    e.flags = u2();
    a.parameters->push_back(e);
  }
  return true;
}

// --- annotations -----------------------------------------------------------

bool readAnnotationList(u::AnnotationList& list) {
  // The declared count is stored before anything is read. If an annotation fails, the list holds
  // fewer elements than count and readPayload marks the payload incomplete, so code that indexes
  // by count must look at that flag first.
  list.count = u2();
  list.annotations = arena().make<std::vector<u::ParsedAnnotation*>>();
  for (int32_t i = 0; i < list.count; ++i) {
    u::ParsedAnnotation* annotation = JavaClassParser::readAnnotation();
    if (annotation == nullptr) return false;
    list.annotations->push_back(annotation);
  }
  return true;
}

bool readParameterLists(u::ParameterAnnotationLists& lists) {
  // The number of parameters is one byte, while the number of annotations of each parameter is
  // two.
  lists.count = static_cast<int32_t>(JavaClassParser::readU1());
  lists.parameters = arena().make<std::vector<u::ParameterAnnotations*>>();
  for (int32_t p = 0; p < lists.count; ++p) {
    auto* parameter = arena().make<u::ParameterAnnotations>();
    parameter->count = u2();
    parameter->annotations = arena().make<std::vector<u::ParsedAnnotation*>>();
    // Added before its annotations are read, so a failure part way leaves this parameter in the
    // list with the annotations read so far.
    lists.parameters->push_back(parameter);
    for (int32_t i = 0; i < parameter->count; ++i) {
      u::ParsedAnnotation* annotation = JavaClassParser::readAnnotation();
      if (annotation == nullptr) return false;
      parameter->annotations->push_back(annotation);
    }
  }
  return true;
}

u::TargetInfo* readTarget(uint8_t targetType) {
  // The target type alone decides how many bytes follow: one, two as a single index, two as
  // separate bytes, or none. A type that is not listed gives null, since its size is unknown and
  // nothing after it could be located.
  switch (targetType) {
    case 0x00:
    case 0x01:
    case 0x16: {
      auto* t = arena().make<u::IndexTarget>();
      t->index = static_cast<uint8_t>(JavaClassParser::readU1());
      return t;
    }
    case 0x10:
    case 0x17: {
      auto* t = arena().make<u::TypeIndexTarget>();
      t->index = u2();
      return t;
    }
    case 0x11:
    case 0x12: {
      auto* t = arena().make<u::BoundTarget>();
      t->typeParameterIndex = static_cast<uint8_t>(JavaClassParser::readU1());
      t->boundIndex = static_cast<uint8_t>(JavaClassParser::readU1());
      return t;
    }
    case 0x13:
    case 0x14:
    case 0x15:
      // No bytes are consumed, but a real object is returned, because the caller takes null as
      // failure.
      return arena().make<u::EmptyTarget>();
    default:
      return nullptr;
  }
}

bool readTypeAnnotations(u::TypeAnnotationList& list) {
  list.count = u2();
  list.typeAnnotations = arena().make<std::vector<u::TypeAnnotation*>>();
  for (int32_t i = 0; i < list.count; ++i) {
    auto* t = arena().make<u::TypeAnnotation>();
    t->targetType = static_cast<uint8_t>(JavaClassParser::readU1());
    t->target = readTarget(t->targetType);
    if (t->target == nullptr) return false;
    t->pathLength = static_cast<uint8_t>(JavaClassParser::readU1());
    // Each path step takes two bytes, so a path length of 3 reads 6 bytes.
    t->path = readRawBytes(2u * t->pathLength);
    t->annotation = JavaClassParser::readAnnotation();
    if (t->annotation == nullptr) return false;
    list.typeAnnotations->push_back(t);
  }
  return true;
}

// Reads one annotation payload of the attribute whose body spans
// [start, end). A payload that cannot be read whole is marked incomplete and
// the rest of the attribute skipped; so is one that ends before the declared
// end. Reading past the declared end fails the table.
bool readPayload(u::ParsedAttribute& a, ParserName which, size_t end) {
  // Each case attaches its payload to the attribute before reading into it, so whatever was read
  // and the incomplete mark set below remain visible to consumers when the read stops early.
  ParserState& s = state();
  u::AnnotationPayload* payload = nullptr;
  bool read = false;
  switch (which) {
    case ParserName::RuntimeVisibleAnnotations:
    case ParserName::RuntimeInvisibleAnnotations: {
      auto* list = arena().make<u::AnnotationList>();
      payload = list;
      a.annotationPayload = payload;
      read = readAnnotationList(*list);
      break;
    }
    case ParserName::RuntimeVisibleParameterAnnotations:
    case ParserName::RuntimeInvisibleParameterAnnotations: {
      auto* lists = arena().make<u::ParameterAnnotationLists>();
      payload = lists;
      a.annotationPayload = payload;
      read = readParameterLists(*lists);
      break;
    }
    case ParserName::RuntimeVisibleTypeAnnotations:
    case ParserName::RuntimeInvisibleTypeAnnotations: {
      auto* list = arena().make<u::TypeAnnotationList>();
      payload = list;
      a.annotationPayload = payload;
      read = readTypeAnnotations(*list);
      break;
    }
    default: {
      auto* value = arena().make<u::AnnotationDefaultValue>();
      payload = value;
      a.annotationPayload = payload;
      value->value = JavaClassParser::readElementValue();
      read = value->value != nullptr;
      break;
    }
  }
  // Tested before the incomplete case, because that branch sets the position to end and would
  // otherwise move an overrun back and hide it. An error text that is already set is kept.
  if (s.position > end) {
    setErrorIfNoneFormat("Invalid attribute length %d", {a.length});
    return false;
  }
  if (!read || s.position < end) {
    // With a body at positions 100 to 120 and a read that stops at 112, the payload is marked and
    // the position becomes 120. The position check in parseAttributes then succeeds and the next
    // attribute is read from its proper start.
    payload->incomplete = true;
    s.position = end;
    // A failed read may have left an error text. The table goes on, so the text is cleared;
    // otherwise a later setErrorIfNone would keep this stale text instead of its own.
    s.lastError = fe::Name();
  }
  return true;
}

// Which attribute rows a name selects in a context; Raw for everything that
// is stored undecoded.
enum class Row {
  Raw,
  Code,
  LocalVariableTable,
  SourceFile,
  ConstantValue,
  LineNumberTable,
  Exceptions,
  InnerClasses,
  Deprecated,
  Synthetic,
  Signature,
  EnclosingMethod,
  // The visible and invisible forms share one row, here and for type and parameter annotations.
  // payloadKind tells them apart again from the name.
  Annotations,
  TypeAnnotations,
  ParameterAnnotations,
  AnnotationDefault,
  BootstrapMethods,
  MethodParameters,
};

Row rowOf(fe::Name name, int32_t context) {
  ParserState& s = state();
  // Inside Code only the code's own tables are read; any other name there,
  // known elsewhere or not, is kept undecoded, as java skips it. The code's
  // tables outside Code are kept undecoded too.
  if (context == kCodeContext) {
    if (is(name, ParserName::LocalVariableTable)) return Row::LocalVariableTable;
    if (is(name, ParserName::LineNumberTable)) return Row::LineNumberTable;
    return Row::Raw;
  }
  // A Code attribute on a class or field is stored as raw bytes, so readCode runs only with the
  // argument slot count of a method.
  if (is(name, ParserName::Code)) return context == kMethodContext ? Row::Code : Row::Raw;
  if (is(name, ParserName::SourceFile)) return Row::SourceFile;
  // A constant is read on static fields only; elsewhere java ignores it.
  if (is(name, ParserName::ConstantValue)) {
    // Depends on staticField in the shared parser state, which must describe the current field
    // before its attribute table is parsed.
    return context == kFieldContext && s.staticField ? Row::ConstantValue : Row::Raw;
  }
  // Names returned without a context or version test, as here, are decoded alike on classes,
  // fields and methods.
  if (is(name, ParserName::Exceptions)) return Row::Exceptions;
  if (is(name, ParserName::InnerClasses)) return Row::InnerClasses;
  if (is(name, ParserName::Deprecated)) return Row::Deprecated;
  if (is(name, ParserName::Synthetic)) return Row::Synthetic;
  if (is(name, ParserName::Signature)) return Row::Signature;
  // Names gated by a version flag are kept as raw bytes when the flag is off, so an older class
  // file is not rejected over their content.
  if (is(name, ParserName::EnclosingMethod)) return s.version49 ? Row::EnclosingMethod : Row::Raw;
  if (is(name, ParserName::RuntimeVisibleAnnotations) ||
      is(name, ParserName::RuntimeInvisibleAnnotations))
    return Row::Annotations;
  if (is(name, ParserName::RuntimeVisibleTypeAnnotations) ||
      is(name, ParserName::RuntimeInvisibleTypeAnnotations))
    return Row::TypeAnnotations;
  if (is(name, ParserName::RuntimeVisibleParameterAnnotations) ||
      is(name, ParserName::RuntimeInvisibleParameterAnnotations))
    return context == kMethodContext ? Row::ParameterAnnotations : Row::Raw;
  if (is(name, ParserName::AnnotationDefault)) return Row::AnnotationDefault;
  if (is(name, ParserName::BootstrapMethods))
    return context == kClassContext && s.version51 ? Row::BootstrapMethods : Row::Raw;
  if (is(name, ParserName::MethodParameters)) return s.version52 ? Row::MethodParameters : Row::Raw;
  return Row::Raw;
}

ParserName payloadKind(fe::Name name) {
  // Returns the first matching name. The fallback is not reached from readAttribute, which calls
  // this only for rows that rowOf chose by one of these six names.
  for (ParserName which :
       {ParserName::RuntimeVisibleAnnotations, ParserName::RuntimeInvisibleAnnotations,
        ParserName::RuntimeVisibleParameterAnnotations,
        ParserName::RuntimeInvisibleParameterAnnotations, ParserName::RuntimeVisibleTypeAnnotations,
        ParserName::RuntimeInvisibleTypeAnnotations})
    if (is(name, which)) return which;
  return ParserName::AnnotationDefault;
}

// A fixed-length attribute: false with the attribute's own text when the
// declared length differs.
bool fixedLength(const u::ParsedAttribute& a, int32_t expected, const char* text) {
  // Runs before the content is read, so a wrong length is reported with the attribute's own text
  // and not with the general one from lengthMismatch.
  if (a.length == expected) return true;
  setErrorFormat(text, {a.length});
  return false;
}

// Reads one attribute's content by its row; false ends the table.
bool readAttribute(u::ParsedAttribute& a, Row row, fe::Name name, int32_t argumentSlots,
                   int32_t codeLength, AttributeTableResult& result, fe::AttrTable<fe::Name>& seen,
                   size_t start, size_t end) {
  // Fails when the name is already in the set of the current table. The set is keyed by the full
  // name, so one visible and one invisible annotation attribute can stand side by side, but two of
  // the same name cannot.
  auto once = [&](std::string_view format, bool withName) {
    if (seen.add(name)) return true;
    if (withName) {
      setErrorFormat(format, {name});
    } else {
      setError(format);
    }
    return false;
  };
  switch (row) {
    case Row::Code:
      return readCode(a, argumentSlots);
    case Row::LocalVariableTable:
      return readLocalVariables(a, codeLength);
    case Row::SourceFile:
      // No length test is made here; a declared length other than 2 is caught by the position
      // check in parseAttributes.
      a.cpIndex = u2();
      return JavaClassParser::checkCpTag(a.cpIndex, kUtf8);
    case Row::ConstantValue: {
      if (!fixedLength(a, 2, "Invalid attribute length %d")) return false;
      a.cpIndex = u2();
      switch (JavaClassParser::cpTag(a.cpIndex)) {
        case kInteger:
        case kFloat:
        case kLong:
        case kDouble:
        case kString:
          return true;
        default:
          setErrorFormat("Invalid constant pool type at: %d", {static_cast<int32_t>(a.cpIndex)});
          return false;
      }
    }
    case Row::LineNumberTable:
      return readLineNumbers(a, codeLength);
    case Row::Exceptions:
      return readExceptions(a);
    case Row::InnerClasses:
      return readInnerClasses(a);
    case Row::Deprecated:
      return fixedLength(a, 0, "Invalid Deprecated attribute length %d");
    case Row::Synthetic:
      if (!fixedLength(a, 0, "Invalid Synthetic attribute length %d")) return false;
      // Passed out through the result, since the attribute has no content and its record alone
      // would not show what it was.
      result.syntheticSeen = true;
      return true;
    case Row::Signature:
      if (!fixedLength(a, 2, "Invalid Signature attribute length %d")) return false;
      a.cpIndex = u2();
      return JavaClassParser::checkCpTag(a.cpIndex, kUtf8);
    case Row::EnclosingMethod:
      if (!fixedLength(a, 4, "Invalid EnclosingMethod attribute length %d")) return false;
      a.cpIndex = u2();
      if (!JavaClassParser::checkCpTag(a.cpIndex, kClass)) return false;
      a.methodIndex = u2();
      // Index 0 is valid and means that the class is not directly enclosed by a method.
      return a.methodIndex == 0 || JavaClassParser::checkCpTag(a.methodIndex, kNameAndType);
    case Row::Annotations:
    case Row::TypeAnnotations:
    case Row::ParameterAnnotations:
      if (!once("Multiple %S attributes", true)) return false;
      return readPayload(a, payloadKind(name), end);
    case Row::AnnotationDefault:
      return readPayload(a, ParserName::AnnotationDefault, end);
    case Row::BootstrapMethods:
      if (!once("Multiple BootstrapMethods attributes", false)) return false;
      return readBootstrapMethods(a, start);
    case Row::MethodParameters:
      if (!once("Multiple MethodParameters attributes", false)) return false;
      return readMethodParameters(a);
    case Row::Raw:
      // Takes the whole declared body, so the position ends exactly at end, as parseAttributes
      // requires.
      a.rawBytes = readRawBytes(end - start);
      return true;
  }
  return false;
}

// The text of an attribute whose content ended before or after its declared
// length.
void lengthMismatch(const u::ParsedAttribute& a, Row row) {
  // These texts are used only if no error is set yet, so a more exact message from the content
  // reader is kept.
  switch (row) {
    case Row::LocalVariableTable:
      setErrorIfNone("Local variables table has wrong length");
      break;
    case Row::LineNumberTable:
      setErrorIfNone("Line number table has wrong length");
      break;
    case Row::Exceptions:
      setErrorIfNone("Exceptions attribute has wrong length");
      break;
    case Row::BootstrapMethods:
      setErrorIfNone("BootstrapMethods attribute has wrong length");
      break;
    default:
      setErrorIfNoneFormat("Invalid attribute length %d", {a.length});
      break;
  }
}

}  // namespace

// Reads one table, for a class, field, method or Code body. For each entry it reads the name and
// length, picks a row with rowOf, lets readAttribute decode the body and then checks the final
// position. The first failure ends the table with false, leaving in result the attributes read so
// far, including the one that failed. The version flags, staticField and maxBootstrapIndex in the
// parser state must be set beforehand.
bool JavaClassParser::parseAttributes(int32_t count, int32_t context, int32_t argumentSlots,
                                      int32_t codeLength, AttributeTableResult& result) {
  ParserState& s = state();
  // Each call works with its own set, so names in a nested Code table do not clash with those of
  // the enclosing method.
  fe::AttrTable<fe::Name>* seen = fe::AttrCache::newSet<fe::Name>();
  result.syntheticSeen = false;
  result.attributes = nullptr;
  bool bootstrapSeen = false;
  if (count > 0) {
    result.attributes = arena().make<std::vector<u::ParsedAttribute*>>();
    for (int32_t i = 0; i < count; ++i) {
      auto* a = arena().make<u::ParsedAttribute>();
      result.attributes->push_back(a);
      a->nameIndex = u2();
      a->cpIndex = 0;
      fe::Name name = cpUtf8Checked(a->nameIndex);
      if (name.isNone()) return false;
      uint32_t length = readU4();
      a->length = static_cast<int32_t>(length);
      // The declared body must lie within the file before anything of it is
      // read or copied.
      need(length);
      // Taken after the two-byte name index and four-byte length, so start and end enclose the
      // body alone.
      size_t start = s.position;
      size_t end = start + length;
      Row row = rowOf(name, context);
      // rowOf yields this row only at class level with version51 set, so a raw attribute of the
      // same name elsewhere does not count.
      if (row == Row::BootstrapMethods) bootstrapSeen = true;
      if (!readAttribute(*a, row, name, argumentSlots, codeLength, result, *seen, start, end))
        return false;
      // The common check for every row: a reader that stopped early or ran on would make the next
      // attribute header start at the wrong byte.
      if (s.position != end) {
        lengthMismatch(*a, row);
        return false;
      }
    }
  }
  // Stands outside the count test, so a class with no attributes at all is checked too. A negative
  // maxBootstrapIndex means that no entry is needed.
  if (s.version51 && context == kClassContext && s.maxBootstrapIndex >= 0 && !bootstrapSeen) {
    setError("Missing BootstrapMethods attribute");
    return false;
  }
  return true;
}

// Calls readElementValue for each pair, which calls back here for nested annotations. Null means
// failure and leaves the position in the middle of the body; readPayload then moves on to the end
// of the attribute. The depth is only passed along here and is tested in readElementValue.
u::ParsedAnnotation* JavaClassParser::readAnnotation(int32_t depth) {
  fe::Name typeName = cpUtf8Checked(u2());
  if (typeName.isNone()) return nullptr;
  auto* annotation = arena().make<u::ParsedAnnotation>();
  annotation->typeName = typeName;
  uint16_t pairs = u2();
  annotation->pairs = arena().make<std::vector<u::ElementValuePair>>();
  for (int32_t i = 0; i < pairs; ++i) {
    u::ElementValuePair pair;
    pair.name = cpUtf8Checked(u2());
    if (pair.name.isNone()) return nullptr;
    // Both directions of the recursion add one level. An annotation value at depth 4 calls
    // readAnnotation with 5, and the values inside it are read at 6, so a nested annotation uses
    // two levels and a nested array one.
    pair.value = readElementValue(depth + 1);
    if (pair.value == nullptr) return nullptr;
    annotation->pairs->push_back(pair);
  }
  return annotation;
}

u::ElementValue* JavaClassParser::readElementValue(int32_t depth) {
  // Nesting deeper than the limit is refused rather than followed: the
  // payload becomes incomplete.
  if (depth > kMaxElementDepth) return nullptr;
  uint8_t tag = static_cast<uint8_t>(readU1());
  switch (tag) {
    case 'B':
    case 'C':
    case 'I':
    case 'S':
    case 'Z': {
      // The constant pool has no separate kinds for byte, char, short and boolean, so all five
      // tags refer to an Integer constant. The tag kept in the value tells them apart.
      uint16_t index = u2();
      if (!checkCpTag(index, kInteger)) return nullptr;
      auto* v = arena().make<u::ConstElementValue>(tag);
      v->value = entry(index).intValue;
      return v;
    }
    case 'J': {
      uint16_t index = u2();
      if (!checkCpTag(index, kLong)) return nullptr;
      auto* v = arena().make<u::LongElementValue>(tag);
      // The 64-bit value stays split into two 32-bit halves; a consumer has to join them.
      v->low = entry(index).intValue;
      v->high = entry(index).highWord;
      return v;
    }
    case 'F': {
      uint16_t index = u2();
      if (!checkCpTag(index, kFloat)) return nullptr;
      auto* v = arena().make<u::FloatElementValue>(tag);
      v->value = entry(index).floatValue;
      return v;
    }
    case 'D': {
      uint16_t index = u2();
      if (!checkCpTag(index, kDouble)) return nullptr;
      auto* v = arena().make<u::DoubleElementValue>(tag);
      v->value = entry(index).doubleValue;
      return v;
    }
    case 's': {
      uint16_t index = u2();
      // The index refers directly to the Utf8 text, not to a String constant.
      if (!checkCpTag(index, kUtf8)) return nullptr;
      auto* v = arena().make<u::StringElementValue>(tag);
      v->text = entry(index).text();
      return v;
    }
    case 'c': {
      uint16_t index = u2();
      if (!checkCpTag(index, kUtf8)) return nullptr;
      auto* v = arena().make<u::ClassElementValue>(tag);
      v->descriptor = entry(index).text();
      return v;
    }
    case 'e': {
      uint16_t typeIndex = u2();
      uint16_t constIndex = u2();
      if (!checkCpTag(typeIndex, kUtf8) || !checkCpTag(constIndex, kUtf8)) return nullptr;
      auto* v = arena().make<u::EnumElementValue>(tag);
      v->typeName = entry(typeIndex).text();
      v->constName = entry(constIndex).text();
      return v;
    }
    case '@': {
      // The nested annotation is read before the wrapper is made, so a wrapper never holds a null
      // annotation.
      u::ParsedAnnotation* nested = readAnnotation(depth + 1);
      if (nested == nullptr) return nullptr;
      auto* v = arena().make<u::AnnotationElementValue>(tag);
      v->annotation = nested;
      return v;
    }
    case '[': {
      uint16_t count = u2();
      auto* v = arena().make<u::ArrayElementValue>(tag);
      // Made even for a count of 0, so an empty array has an empty vector and not a null one. If
      // an element fails, the whole array is dropped and null is returned.
      v->values = arena().make<std::vector<u::ElementValue*>>();
      for (int32_t i = 0; i < count; ++i) {
        u::ElementValue* element = readElementValue(depth + 1);
        if (element == nullptr) return nullptr;
        v->values->push_back(element);
      }
      return v;
    }
    default:
      // The size of a value with an unknown tag cannot be told, so it cannot be skipped singly;
      // the failure passes up to readPayload, which skips the rest of the attribute.
      return nullptr;
  }
}

}  // namespace qjit::fe_jbc
