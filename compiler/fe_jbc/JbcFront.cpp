// Class declaration, the front end's services on parsed classes and its
// position state.
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/fe/pcO.h"

#include <algorithm>
#include <span>
#include <string>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/base/TextPos.h"
#include "compiler/fe/ClassTrustQuery.h"
#include "compiler/fe/IrCodes.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFrontState.h"
#include "compiler/u/OptionStore.h"
#include "shared/ClassFileFormat.h"

namespace qjit::fe_jbc {

namespace detail {

// One state for the whole process, built on the first call. It outlives a request, so whatever
// must not carry over has to be reset explicitly.
FrontState& frontState() noexcept {
  static FrontState s;
  return s;
}

fe::Name flatMarker() {
  return fe::NameTable::intern("Lcom/corvantis/t2n/compiler/Flat;");
}

void frontAssert(bool condition, int line) {
  u::Assert::check(condition, "src/fe_jbc/jbcFront", line);
}

// The span only borrows the caller's argument list, which lives until the call returns; the result
// is interned text and keeps no reference to it.
fe::Name formatName(std::string_view format, std::initializer_list<u::FormatArg> args) {
  return fe::NameTable::intern(u::ErrorUtil::formatToString(
      format, std::span<const u::FormatArg>(args.begin(), args.size())));
}

}  // namespace detail

using detail::frontAssert;
using detail::frontState;

namespace {
// Constant-initialised, so it can be used during the start-up of other modules. Callers of
// environment() get a pointer to this object and must not delete it.
constinit FrontEndEnvironment gEnvironment;
}  // namespace

// Picks the best position known, in three steps: the current source name with the current line;
// without a line, the name of the unit being compiled plus ".java"; without a unit, the position
// CompilerEnv holds. Any negative line is first stored back as kNoLine, so asking for the position
// can change the state.
u::SourcePos FrontEndEnvironment::position() {
  detail::FrontState& s = frontState();
  if (s.currentLine < 0) s.currentLine = detail::kNoLine;
  if (s.currentLine != detail::kNoLine) {
    fe::Name file = s.sourceName.isNone() ? fe::NameTable::emptyName() : s.sourceName;
    return u::TextPos::make(file, s.currentLine);
  }
  const fe::Name& unitClass = u::CompilerEnv::currentUnit().name;
  if (unitClass.isNone()) return u::CompilerEnv::currentPosition();
  return u::TextPos::make(detail::formatName("%S.java", {unitClass}), detail::kNoLine);
}

FrontEndEnvironment* jbcFront::environment() {
  return &gEnvironment;
}

void jbcFront::init() {
  detail::FrontState& s = frontState();
  if (s.initialised) return;
  (void)environment();
  s.initialised = true;
  JavaClassParser::init();
  s.sourceName = fe::Name();
}

// Clears the tables of pcO even when the request has no option store; only the definitions depend
// on the store. The line is reset as well, so that a position asked for early does not show a line
// of the previous compilation.
void jbcFront::declareOptions() {
  fe::pcO::resetTables();
  // The request's option store: the three checks bound to bits of its check
  // set, and two boolean options, all on. The front end reads none of them.
  if (u::OptionStore* store = u::CompilerEnv::store()) {
    store->defineOption(u::qOptions::newBitOption("xCHECKINDEX", 10), true);
    store->defineOption(u::qOptions::newBitOption("xCHECKNULL", 6), true);
    store->defineOption(u::qOptions::newBitOption("xCHECKARRSTORE", 18), true);
    u::OptionDecl::declareOption(*store, "xCHECKSTACK", true);
    u::OptionDecl::declareOption(*store, "DECOMPAGR", true);
  }
  frontState().currentLine = detail::kNoLine;
}

// Takes a snapshot of the options into the front end's state. The getters below answer from it, so
// a later change of an option has no effect until this runs again.
void jbcFront::readOptions() {
  detail::FrontState& s = frontState();
  s.initConst = u::CompilerEnv::option("InitConst");
  // Classes come from class files: the extra pass keeps the class-number
  // form of interface-typed fields.
  fe::pcO::setFrontEndFlag(true);
  s.decomp = u::CompilerEnv::option("Decomp");
  s.noExternalFields = u::CompilerEnv::option("noexternalfields");
  s.noReplacements = u::CompilerEnv::option("noreplacements");
}

// Kinds: 0 field, 1 method, 2 inner class, 3 class. The first three silently drop bits outside
// their mask, but for a class such bits fail the assertion, so the caller must pass class flags
// already reduced to kClassMask. Any other kind traps.
int32_t jbcFront::maskAccessFlags(int32_t kind, int32_t flags) {
  switch (kind) {
    case 0:
      return flags & kFieldMask;
    case 1:
      return flags & kMethodMask;
    case 2:
      return flags & kInnerClassMask;
    case 3:
      frontAssert((flags & ~kClassMask) == 0, 52);
      return flags & kClassMask;
    default:
      u::Traps::caseTrap();
  }
}

fe::Name jbcFront::cpText(const u::ClassFileRecord& record, int32_t index) {
  // The sign is tested first, since a negative index cast to size_t would become a huge number.
  if (index < 0 || static_cast<size_t>(index) >= record.constantPool.size()) {
    u::Traps::indexOutOfBounds(index, static_cast<int64_t>(record.constantPool.size()));
  }
  return record.constantPool[static_cast<size_t>(index)].text();
}

// Copies the first attribute with the given name into `result`; later ones with the same name are
// ignored. `result` stays untouched when the answer is false.
bool jbcFront::findAttribute(const u::ClassFileRecord& record,
                             const std::vector<u::ParsedAttribute*>* attributes, int32_t count,
                             const fe::Name& name, u::ParsedAttribute& result) {
  // A negative count must stop here: cast to size_t below it would turn huge, and the whole vector
  // would be searched.
  if (attributes == nullptr || count <= 0) return false;
  // The caller's count may exceed the entries read; only those are looked at.
  size_t n = std::min(static_cast<size_t>(count), attributes->size());
  for (size_t i = 0; i < n; ++i) {
    const u::ParsedAttribute* a = (*attributes)[i];
    if (a == nullptr) continue;
    fe::Name text = cpText(record, a->nameIndex);
    if (!text.isNone() && text.equals(name)) {
      result = *a;
      return true;
    }
  }
  return false;
}

namespace {

// The text of a Class entry's name, none for index 0 or a non-class slot.
fe::Name classText(const u::ClassFileRecord& record, int32_t index) {
  if (index == 0) return fe::Name();
  const u::ConstantPoolEntry& e = record.constantPool.at(static_cast<size_t>(index));
  if (e.tag() != 7) return fe::Name();
  return jbcFront::cpText(record, e.index2());
}

// Two absent names do not match. Otherwise an InnerClasses entry without an outer class (index 0)
// would match an absent class name.
bool sameText(const fe::Name& a, const fe::Name& b) {
  return !a.isNone() && !b.isNone() && a.equals(b);
}

}  // namespace

// The header's flags cannot express that a nested class is private, protected or static; its
// InnerClasses entry can. For "A$B" with the entry inner "A$B", outer "A", the outer name differs
// and the loop returns the entry's flags. For "A" with the same table, the first entry names it as
// the outer class, so the header's flags stand. They also stand when no entry matches.
int32_t jbcFront::innerClassFlags(const u::ClassFileRecord& record, const fe::Name& className) {
  u::ParsedAttribute inner;
  if (!findAttribute(record, record.attributes, record.attributesCount,
                     JavaClassParser::name(ParserName::InnerClasses), inner) ||
      inner.innerClasses == nullptr || inner.innerClasses->empty()) {
    return record.accessFlags;
  }
  const std::vector<u::InnerClassEntry>& entries = *inner.innerClasses;
  if (sameText(classText(record, entries[0].outerClass), className)) return record.accessFlags;
  for (const u::InnerClassEntry& e : entries) {
    if (sameText(classText(record, e.innerClass), className)) return e.flags;
  }
  return record.accessFlags;
}

void jbcFront::setWatermarkText(std::string_view text) {
  frontState().watermark = std::string(text);
}

// Only a non-public class consults its SourceFile attribute, as a public class is expected in a
// file of its own name. The attribute holds a bare file name, so the package path is put in front:
// "p/Helper" with "Main.java" gives "p/Main.java". A missing or empty text, or one equal to the
// watermark, falls back to the class name.
void jbcFront::setSourceName(const u::ClassFileRecord& record, const fe::Name& className) {
  std::string_view name = className.view();
  std::string result;
  bool fromAttribute = false;
  if ((record.accessFlags & ::qvm::classfile::access::ACC_PUBLIC) == 0) {
    u::ParsedAttribute source;
    if (findAttribute(record, record.attributes, record.attributesCount,
                      JavaClassParser::name(ParserName::SourceFile), source)) {
      fe::Name text = cpText(record, source.cpIndex);
      if (!text.isNone() && text.length() != 0 && text.view() != frontState().watermark) {
        size_t slash = name.rfind('/');
        if (slash != std::string_view::npos) result.assign(name.substr(0, slash + 1));
        result.append(text.view());
        fromAttribute = true;
      }
    }
  }
  if (!fromAttribute) {
    size_t dollar = name.find('$');
    // Cuts at the first '$' to reach the top-level class: "p/A$B$C" becomes "p/A.java". A name
    // whose first '$' is its last character is kept whole, so "p/A$" becomes "p/A$.java".
    if (dollar == std::string_view::npos || dollar + 1 == name.size()) {
      result.assign(name);
    } else {
      result.assign(name.substr(0, dollar));
    }
    result.append(".java");
  }
  frontState().sourceName = fe::NameTable::intern(result);
}

// With a class file, the parser's current record must be the one for `name`, since the source name
// is taken from it. That source name is in force only while the class is created; the caller's is
// put back before returning.
fe::JClass* jbcFront::declareClass(fe::IRSimpleName* name, int32_t innerFlags, int32_t classFlags,
                                   bool hasClassFile) {
  detail::FrontState& s = frontState();
  fe::Name savedSource = s.sourceName;
  if (hasClassFile) {
    u::ClassFileRecord* record = JavaClassParser::current();
    frontAssert(record != nullptr, 1301);
    setSourceName(*record, name->nameString());
  }
  uint32_t flags2 = static_cast<uint32_t>(maskAccessFlags(2, innerFlags));
  uint32_t access = static_cast<uint32_t>(maskAccessFlags(3, classFlags));
  if (u::CompilerEnv::option("SystemClasses")) {
    // SystemClasses takes precedence over ExtensionClassLoader, while RuntimeClasses is
    // independent of both. The additions set bits correctly only as long as kInnerClassMask leaves
    // these positions clear.
    flags2 += 0x10000;
  } else if (u::CompilerEnv::option("ExtensionClassLoader")) {
    flags2 += 0x20000;
  }
  if (u::CompilerEnv::option("RuntimeClasses")) flags2 += 0x200000;
  fe::JClass* cls = fe::pcO::newClass(name, flags2, access, 0);
  // The query runs only for a class that has a class file; a stub gets false without it.
  cls->trusted = hasClassFile && fe::ClassTrustQuery::isTrusted(name);
  cls->setObjFlag(9);
  cls->setAttrBit(20);
  s.sourceName = savedSource;
  return cls;
}

// Declares a class that stands in for one that could not be loaded and throws instead. No record
// is needed, because it is declared without a class file. `failed` selects the error: false gives
// ClassFormatError, true gives VerifyError.
fe::JClass* jbcFront::declareClassStub(fe::IRSimpleName* name, bool failed) {
  fe::JClass* cls = declareClass(name, 0, 0, false);
  cls->setNameB(fe::pcO::outputFileName());
  fe::pcK::setCurrentNumber(cls->number);
  fe::Name error = JavaClassParser::lastError();
  if (!failed) {
    // After a rejected parse the reader's reason is the message, so that a
    // failure never loses what the reader said; the class's name without one.
    cls->stubClassWithThrow(fe::stdexc_ClassFormatError,
                            error.isNone() ? name->nameString() : error);
  } else {
    cls->stubClassWithThrow(
        fe::stdexc_VerifyError,
        error.isNone() ? fe::NameTable::intern("error during class loading") : error);
  }
  return cls;
}

fe::Name jbcFront::sourceName() {
  return frontState().sourceName;
}
int32_t jbcFront::currentLine() {
  return frontState().currentLine;
}
// Takes any value; position() treats every negative line as unknown.
void jbcFront::setCurrentLine(int32_t line) {
  frontState().currentLine = line;
}
bool jbcFront::noExternalFields() {
  return frontState().noExternalFields;
}
bool jbcFront::noReplacements() {
  return frontState().noReplacements;
}

// Clears only what belongs to a request. The watermark and the initialised mark stay, the option
// values last until the next readOptions, and the line is reset by declareOptions.
void jbcFront::resetRequest() noexcept {
  detail::FrontState& s = frontState();
  s.sourceName = fe::Name();
  s.nesting = 0;
}

}  // namespace qjit::fe_jbc
