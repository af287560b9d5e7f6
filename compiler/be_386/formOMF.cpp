/*
 * Writes the current class as an object file of length-prefixed, checksummed records. Layout gives
 * objects their segments and offsets, the externals pass numbers outside symbols and strings, and
 * later passes write contents, line numbers, public names and the export table from those numbers,
 * so the order of passes is fixed. The passes are visitors over one module walk; they share a
 * static OmfGeneration and read an OmfObjectInfo attached to each placed object. Output goes
 * through a record buffer and a file buffer into a temporary file that is renamed at the end, and
 * an output failure unwinds to generate.
 */
#include "compiler/be_386/formOMF.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "aot/omf/OmfFormat.h"
#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/MemUtilModule.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/OutputFiles.h"
#include "compiler/base/TextBuffer.h"
#include "compiler/base/Utf8Stream.h"
#include "compiler/be_386/opDef.h"
#include "compiler/fe/IRNames.h"
#include "compiler/fe/IRObject.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/pcO.h"
#include "compiler/u/NamedObject.h"
#include "compiler/u/Registry.h"
#include "compiler/u/TargetPlatform.h"
#include "compiler/u/qcJIT.h"

namespace qjit::be {

namespace omf = qvm::omf;

namespace {

constexpr const char* kModule = "src/be_386/formOMF";
constexpr std::string_view kCompilerInterfaceClass =
    "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// Ends the generation after an output failure was reported (error 424).
struct OutputStopped {};

// Both tables are indexed by the number of a fixed segment, and slot 0 is unused. The first holds
// powers of two, so 4 means 16-byte and 2 means 4-byte alignment. The second holds positions in
// the names record, counted from 1: segment 2 takes entry 5, which is _BSS.
constexpr int32_t kAlignPower[10] = {0, 4, 3, 3, 3, 3, 2, 3, 3, 2};
constexpr int32_t kNamesEntry[10] = {0, 2, 5, 3, 4, 6, 7, 8, 9, 10};

bool flag(fe::IRObject* object, int n) {
  return (object->flags() & (1u << n)) != 0;
}
bool hasData(fe::IRObject* object) {
  return flag(object, CodeDef::kFlagOwnSegment);
}
bool isCompanion(fe::IRObject* object) {
  return CodeDef::objFlag22(object);
}
bool hasCompanion(fe::IRObject* object) {
  return CodeDef::objFlag21(object);
}
bool isCodeMode(int8_t mode) {
  return mode == fe::ob_proc || mode == fe::ob_xproc || mode == fe::ob_rawproc;
}

// Fails when no class is being compiled, so the passes can use the result without a null test.
fe::JClass* currentClass() {
  fe::JClass* cls = opAttrs::currentModule();
  check(cls != nullptr, 782);
  return cls;
}

// Accepts null and answers false, which lets the visitors use it as their single guard.
bool ours(fe::IRObject* object) {
  return object != nullptr && object->ownerNumber == currentClass()->number;
}

fe::Name nameOf(std::string_view text) {
  return fe::NameTable::makeName(std::string(text));
}

fe::Name formatted(std::string_view format, std::initializer_list<u::FormatArg> args) {
  return nameOf(u::ErrorUtil::formatToString(format, std::span<const u::FormatArg>(args)));
}

// Whether the class came from a loader (a class the compiler made itself has
// none and takes no loader suffix in its names).
bool hasLoader(fe::JClass* cls) {
  return dynamic_cast<fe::LoaderName*>(cls->nameRecord()) != nullptr || cls->stateBit(18);
}

// For a class without a loader the suffix flag is exchanged for the plain one and the other flags
// stay, so callers pass the same constant for both sorts of class.
fe::Name classLinkName(fe::JClass* cls, uint32_t flags) {
  if (!hasLoader(cls) && (flags & fe::cn_loaderSuffix) != 0) {
    flags = (flags & ~static_cast<uint32_t>(fe::cn_loaderSuffix)) | fe::cn_plain;
  }
  return fe::ObjNames::classLinkName(cls, flags);
}

// The format object registered as "OMF".
class OmfFormat final : public ObjectFormat {
 public:
  void write() override { formOMF::generate(); }
};

// ---- The visitors of the passes ----------------------------------------

class OmfLayoutVisitor final : public OmfObjectVisitor {
 public:
  void visitClass(fe::IRObject* descriptor) override {
    if (!ours(descriptor)) return;
    // layoutSegments places the descriptor ahead of the walk, because it must directly follow its
    // negative part. Here that is merely confirmed.
    check(formOMF::isPlaced(descriptor), 1059);
  }
  void visitClassObject(fe::IRObject* object) override {
    if (!ours(object)) return;
    // A literal object without contents still needs an address, so its space is reserved in the
    // uninitialized segment.
    formOMF::place(object, hasData(object) ? omf::kSegJstr : omf::kSegBss, !hasData(object));
  }
  void visitMethod(fe::JMethod* method) override {
    if (!ours(method)) return;
    check(!isCompanion(method), 1073);
    check(!hasCompanion(method), 1074);
    formOMF::place(method, omf::kSegText, false);
  }
  void visitField(fe::JStaticField* field) override {
    if (!ours(field)) return;
    check(!isCompanion(field), 1082);
    check(!hasCompanion(field), 1083);
    // A field with a link name gets no space here; needsExternal later makes it an external
    // symbol.
    if (formOMF::isPlaced(field) || field->hasLinkName()) return;
    if (opAttrs::hasLocation(field)) {
      fe::IRObject* bundle = opAttrs::locationSegment(field);
      check(bundle == opAttrs::segment(4), 1091);
      // The field lies inside the bundle, so it takes the bundle's segment and adds its own
      // offset: a bundle at 16 and a location of 8 give 24. The bundle must have been placed
      // before the walk.
      formOMF::attachInfo(field, formOMF::infoOf(bundle)->segment,
                          formOMF::infoOf(bundle)->offset + opAttrs::locationOffset(field));
      return;
    }
    if (hasData(field)) {
      formOMF::place(field, omf::kSegData, false);
    } else {
      formOMF::place(field, omf::kSegBss, true);
    }
  }
  // Array types are the kernel's: declared as externals, never placed.
  void visitArrayType(ArrayTypeSymbol*) override {}
  void visitObject(fe::IRObject* object) override;
};

void OmfLayoutVisitor::visitObject(fe::IRObject* object) {
  if (!ours(object) || isCompanion(object)) return;
  fe::IRObject* companion = nullptr;
  if (hasCompanion(object)) {
    // The companion is placed first so that it lies directly before its object. It has to have
    // data and be free of address fixups, which fits the constant segment it goes to.
    companion = CodeDef::linkedObject(object);
    check(companion != nullptr && isCompanion(companion), 1116);
    check(hasData(companion), 1117);
    check(companion->mode == fe::ob_cons, 1118);
    check(!formOMF::hasFixups(companion), 1119);
    formOMF::place(companion, omf::kSegCnst, false);
  }
  if (opAttrs::hasLocation(object)) {
    // A located object takes its address from the block that holds it, so that block must be
    // placed already; infoOf raises otherwise.
    if (!formOMF::isPlaced(object)) {
      OmfObjectInfo* where = formOMF::infoOf(opAttrs::locationSegment(object));
      formOMF::attachInfo(object, where->segment, where->offset + opAttrs::locationOffset(object));
    }
  } else {
    switch (object->mode) {
      case fe::ob_rawproc:
        formOMF::place(object, omf::kSegText, false);
        break;
      case fe::ob_rawdata:
        if (formOMF::isPlaced(object)) break;
        check(dynamic_cast<fe::JMember*>(object) == nullptr, 1136);
        if (hasData(object)) {
          formOMF::place(object, omf::kSegData, false);
        } else {
          formOMF::place(object, omf::kSegBss, true);
        }
        break;
      case fe::ob_cons:
        // Constants that contain addresses go with the data. Fixups of other kinds do not move
        // them, because hasFixups counts address fixups alone.
        formOMF::place(object, formOMF::hasFixups(object) ? omf::kSegData : omf::kSegCnst, false);
        break;
      default:
        u::Traps::raise("assert #" + std::to_string(256 + object->mode) + " at " + kModule +
                        ":1153");
    }
  }
  // The two form one block, so the object must start exactly where the companion ends: a companion
  // at 16 with length 24 requires the object at 40. A gap left by alignment or a different segment
  // fails these checks.
  if (companion != nullptr && formOMF::isPlaced(object)) {
    OmfObjectInfo* mine = formOMF::infoOf(object);
    OmfObjectInfo* its = formOMF::infoOf(companion);
    check(mine->segment == its->segment, 1160);
    check(mine->offset == its->offset + CodeDef::codeSegmentOf(companion)->length, 1161);
  }
}

class OmfExternalsVisitor final : public OmfObjectVisitor {
 public:
  void visitAbsentType(fe::IRObject* type) override {
    if (!ours(type)) return;
    check(opAttrs::isPlainClass(currentClass()), 1889);
    // With create false the type must already carry an info; the external number is added to it.
    formOMF::writeExternal(type, type->nameString(), false);
    visitObject(type);
  }
  void visitArrayType(ArrayTypeSymbol* type) override {
    if (!formOMF::isPlaced(type)) formOMF::declareExternal(type, true);
  }
  void visitObject(fe::IRObject* object) override {
    if (object == nullptr) return;
    // Objects of other classes and members with link names are numbered as externals, once each,
    // since numbering also marks them as placed. For the class's own objects with contents, it is
    // their fixup targets that may need numbers.
    if (formOMF::needsExternal(object) && !formOMF::isPlaced(object)) {
      formOMF::declareExternal(object, true);
    } else if (ours(object) && hasData(object)) {
      formOMF::declareFixupTargets(CodeDef::codeSegmentOf(object));
    }
  }
};

class OmfCodeRecordVisitor final : public OmfObjectVisitor {
 public:
  void visitArrayType(ArrayTypeSymbol*) override {}
  void visitObject(fe::IRObject* object) override {
    if (!ours(object) || !formOMF::isPlaced(object)) return;
    OmfObjectInfo* info = formOMF::infoOf(object);
    if (info->segment < omf::kFirstCodeSegment) return;
    check(!isCompanion(object), 972);
    check(!hasCompanion(object), 973);
    // Segment records come out in the numbers the layout gave them.
    check(info->segment == next, 974);
    formOMF::putRecord(formOMF::symbolName(object, 0), 2, omf::kCode,
                       CodeDef::codeSegmentOf(object)->length, 4);
    ++next;
    // The null-check table takes the number after its code: code in segment n has its table in n +
    // 1, as place counted them.
    if (CodeSegmentDef* nullChecks = CodeDef::segment86Of(object)) {
      formOMF::putRecord(fe::Name(), 2, omf::kNull, nullChecks->length, 2);
      ++next;
    }
  }
  int32_t next = omf::kFirstCodeSegment;
};

class OmfObjectFilter final : public OmfObjectVisitor {
 public:
  void visitArrayType(ArrayTypeSymbol*) override {}
  void visitObject(fe::IRObject* object) override;
};

void OmfObjectFilter::visitObject(fe::IRObject* object) {
  if (!ours(object)) return;
  auto* classObject = dynamic_cast<fe::JClassObj*>(object);
  // The literals are the class's strings whether or not the slot table
  // has contents of its own.
  if (classObject != nullptr) formOMF::writeStringLiterals(classObject);
  // A companion is skipped because its leading object writes it below. A located object is skipped
  // because it lies in the space of another.
  if (!hasData(object) || opAttrs::hasLocation(object) || isCompanion(object)) return;
  fe::IRObject* companion = nullptr;
  if (hasCompanion(object)) {
    companion = CodeDef::linkedObject(object);
    check(companion != nullptr && isCompanion(companion), 1660);
    check(!hasCompanion(companion), 1661);
    check(CodeDef::segment86Of(companion) == nullptr, 1662);
    // The companion goes out ahead of its object, in address order, with its own offset and its
    // own fixups.
    formOMF::writeSegmentContents(formOMF::infoOf(companion)->segment,
                                  formOMF::infoOf(companion)->offset,
                                  CodeDef::codeSegmentOf(companion));
  }
  OmfObjectInfo* info = formOMF::infoOf(object);
  formOMF::writeSegmentContents(info->segment, info->offset, CodeDef::codeSegmentOf(object));
  if (companion != nullptr) {
    OmfObjectInfo* its = formOMF::infoOf(companion);
    check(info->segment == its->segment, 1674);
    check(info->offset == its->offset + CodeDef::codeSegmentOf(companion)->length, 1675);
  }
  if (CodeSegmentDef* nullChecks = CodeDef::segment86Of(object)) {
    // place reserved two consecutive numbers for a method with this table, so the table belongs at
    // offset 0 of the next segment.
    formOMF::writeSegmentContents(info->segment + 1, 0, nullChecks);
  }
}

class OmfLineNumbersVisitor final : public OmfObjectVisitor {
 public:
  void visitArrayType(ArrayTypeSymbol*) override {}
  void visitObject(fe::IRObject* object) override {
    if (!ours(object) || !hasData(object) || !formOMF::isPlaced(object)) return;
    CodeSegmentDef* contents = CodeDef::codeSegmentOf(object);
    if (contents == nullptr || contents->length == 0 || contents->markCount == 0) return;
    OmfObjectInfo* info = formOMF::infoOf(object);
    formOMF::writeLineNumbers(info->segment, info->offset, contents);
  }
};

class OmfSymbolVisitor final : public OmfObjectVisitor {
 public:
  void visitAbsentType(fe::IRObject* type) override {
    if (!ours(type)) return;
    // Absent types get a public name of their own kind but no slot in the export table, as they do
    // not pass through writeObjectSymbols.
    formOMF::writePublic(type, type->nameString(), omf::kPublicAbsent);
  }
  void visitClassObject(fe::IRObject* object) override {
    if (!ours(object)) return;
    formOMF::writeObjectSymbols(object, omf::kPublicData, false);
  }
  void visitMethod(fe::JMethod* method) override {
    if (!ours(method)) return;
    if (method->flagBit(4) || method->flagBit21()) {
      check(!method->hasLinkName(), 2063);
      check(hasData(method), 2064);
    }
    // A link name and own contents exclude each other. A method with neither writes no symbol at
    // all, while one with a link name may still take an export slot.
    if (method->hasLinkName()) check(!hasData(method), 2068);
    if (method->hasLinkName() || hasData(method)) {
      formOMF::writeObjectSymbols(method, omf::kPublicCode, method->hasLinkName());
    }
  }
  void visitField(fe::JStaticField* field) override {
    if (!ours(field)) return;
    if (field->hasLinkName()) check(!hasData(field), 2055);
    formOMF::writeObjectSymbols(field, omf::kPublicData, field->hasLinkName());
  }
  void visitClass(fe::IRObject* descriptor) override {
    if (!ours(descriptor)) return;
    formOMF::writeObjectSymbols(descriptor, omf::kPublicClass, false);
  }
  void visitArrayType(ArrayTypeSymbol*) override {}
  void visitObject(fe::IRObject*) override {}
};

bool hasStackTable(fe::IRObject* object) {
  return ours(object) && isCodeMode(object->mode) && hasData(object) &&
         CodeDef::dataSegmentOf(object) != nullptr;
}

// Removes the numbers of the class module from everything the stack-trace module will number
// again. Without this, attachInfo would refuse the objects and fixups would use external numbers
// of the wrong module.
class OmfUnplaceVisitor final : public OmfObjectVisitor {
 public:
  void visitAbsentType(fe::IRObject* type) override {
    if (ours(type)) formOMF::detachInfo(type);
  }
  void visitClass(fe::IRObject* descriptor) override {
    if (ours(descriptor)) formOMF::detachInfo(descriptor);
  }
  void visitArrayType(ArrayTypeSymbol*) override {}
  void visitObject(fe::IRObject* object) override {
    if (!hasStackTable(object)) return;
    check(formOMF::isPlaced(object), 2167);
    formOMF::detachInfo(object);
    CodeSegmentDef* table = CodeDef::dataSegmentOf(object);
    for (int32_t i = 0; i < table->fixupCount; ++i) {
      // Targets of the table's fixups carry external numbers from the first module too, so they
      // are released along with the method.
      fe::IRObject* target = table->fixups[i]->symbol;
      if (target != nullptr && formOMF::isPlaced(target)) formOMF::detachInfo(target);
    }
  }
};

class OmfStackExternalsVisitor final : public OmfObjectVisitor {
 public:
  void visitAbsentType(fe::IRObject* type) override {
    if (ours(type)) formOMF::writeExternal(type, type->nameString(), true);
  }
  void visitArrayType(ArrayTypeSymbol*) override {}
  void visitObject(fe::IRObject* object) override {
    if (!hasStackTable(object)) return;
    OmfGeneration& s = formOMF::state();
    check(!formOMF::isPlaced(object), 2199);
    // Each method takes two segment numbers, one for its table and one for its 12-byte descriptor:
    // the first method gets 1 and 2, the second 3 and 4. The info exists before declareExternal,
    // hence create is false there.
    formOMF::attachInfo(object, s.stackSegmentCounter, 0);
    s.stackSegmentCounter += 2;
    formOMF::declareExternal(object, false);
    formOMF::declareFixupTargets(CodeDef::dataSegmentOf(object));
  }
};

class OmfDataRecordVisitor final : public OmfObjectVisitor {
 public:
  void visitArrayType(ArrayTypeSymbol*) override {}
  void visitObject(fe::IRObject* object) override {
    if (!hasStackTable(object)) return;
    check(formOMF::isPlaced(object), 2225);
    // The two records come in the order in which the numbers were given out, table first, and this
    // walk visits the same methods as the externals walk.
    formOMF::putRecord(fe::Name(), 1, omf::kRodata, CodeDef::dataSegmentOf(object)->length, 2);
    formOMF::putRecord(fe::Name(), 2, omf::kStackTrace, 12, 2);
  }
};

class OmfDataDefVisitor final : public OmfObjectVisitor {
 public:
  void visitArrayType(ArrayTypeSymbol*) override {}
  void visitObject(fe::IRObject* object) override {
    if (!hasStackTable(object)) return;
    check(formOMF::isPlaced(object), 2275);
    OmfObjectInfo* info = formOMF::infoOf(object);
    formOMF::writeSegmentContents(info->segment, info->offset, CodeDef::dataSegmentOf(object));
    formOMF::writeStackDescriptor(object, info->segment, info->external);
  }
};

// One set of visitors serves every generation. The visitor for code records is not kept here
// because it counts segments and has to start anew each time.
struct Writers {
  OmfFormat* format = nullptr;
  OmfLayoutVisitor layout;
  OmfExternalsVisitor externals;
  OmfObjectFilter data;
  OmfLineNumbersVisitor lines;
  OmfSymbolVisitor symbols;
  OmfUnplaceVisitor unplace;
  OmfStackExternalsVisitor stackExternals;
  OmfDataRecordVisitor stackRecords;
  OmfDataDefVisitor stackData;
  bool initialised = false;
};

Writers& writers() {
  static Writers w;
  return w;
}

// The fixup kinds of the code definitions and their module kinds (0: none).
int32_t moduleFixupKind(int32_t kind) {
  // Indexed by the kind of the code definitions: 6 and 7 both become 2, and 13 becomes 5. The
  // zeros at 8, 11 and 12 have no module form and raise.
  static constexpr int8_t kKinds[17] = {1, 7, 8, 10, 11, 12, 2, 2, 0, 4, 9, 0, 0, 5, 6, 13, 3};
  if (kind < 0 || kind > 16 || kKinds[kind] == 0) {
    u::Traps::raise(std::string("assert at ") + kModule + ":1442");
  }
  return kKinds[kind];
}

// Callers pass the finished message, built before the cleanup here can change errno. The temporary
// file is dropped before the error is reported, and the throw ends the generation in generate
// without passing an error to its caller.
[[noreturn]] void outputFailed(const std::string& text) {
  u::OutputFiles::setLastError(text);
  formOMF::abandonOutput();
  fe::Name message = nameOf(text);
  u::FormatArg arg(message);
  u::CompilerEnv::error(424, std::span<const u::FormatArg>(&arg, 1));
  throw OutputStopped{};
}

void writeAll(int fd, const uint8_t* data, size_t n) {
  OmfGeneration& s = formOMF::state();
  while (n > 0) {
    // A write may take fewer bytes than asked, so the loop moves on by what was taken. An
    // interrupted call is simply repeated.
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      outputFailed("Unable to write file \"" + s.finalPath + "\": " + std::strerror(errno));
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

bool makeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // An existing entry is accepted if it is a directory, so classes of one package can share it and
  // another process may create it first.
  if (errno != EEXIST) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The walk reports local type symbols through the general symbol call; they are sorted out here
// because several passes treat absent types differently from other objects.
void OmfObjectVisitor::visitSymbol(fe::IRObject* symbol) {
  if (dynamic_cast<LocalTypeSymbol*>(symbol) != nullptr) {
    visitAbsentType(symbol);
  } else {
    visitObject(symbol);
  }
}

void OmfGeneration::reset() {
  // The attributes are raw pointers into infos, so they must leave the objects before infos is
  // cleared. An object placed twice, as happens for the stack-trace module, appears twice in the
  // list; the cleared mark makes the second visit do nothing.
  for (fe::IRObject* object : placed) {
    if (object != nullptr && flag(object, CodeDef::kFlagWritten)) {
      opAttrs::removeAttr(object, OmfObjectInfo::kTag);
      object->clearFlag(CodeDef::kFlagWritten);
    }
  }
  placed.clear();
  infos.clear();
  finalPath.clear();
  tempPath.clear();
  fd = -1;
  fileFill = 0;
  record.assign(0x2800, 0);
  position = 0;
  std::fill(std::begin(sizes), std::end(sizes), 0);
  nextCodeSegment = omf::kFirstCodeSegment;
  externalCount = 0;
  stringCount = 0;
  typeNameStrings = 0;
  otherRecordStarted = false;
  staticsClass = omf::kBss;
  exports.clear();
  largestExport = -1;
  exportCount = 0;
  stackSegmentCounter = 1;
  exportIndexes.clear();
  tables = TcfTableSet{};
}

OmfGeneration& formOMF::state() {
  static OmfGeneration generation;
  return generation;
}

void formOMF::init() {
  Writers& w = writers();
  if (w.initialised) return;
  // The modules whose attributes and tables the passes use are initialised before the format is
  // registered and can be called.
  CodeDef::init();
  opAttrs::init();
  tcfTables::init();
  w.format = new OmfFormat();
  u::Registry::registerImpl("objFormat", "OMF", w.format);
  w.initialised = true;
}

// ---- Record output ------------------------------------------------------

void formOMF::startRecord(uint8_t type) {
  OmfGeneration& s = state();
  s.position = 0;
  putByte(type);
  // Four bytes are held for the length, which endRecord fills in once it is known. With the type
  // byte they make up the five-byte header checked below.
  putDword(0);
  check(s.position == omf::kFrameHeader, 351);
}

void formOMF::putByte(int32_t b) {
  check(b >= 0 && b <= 255, 254);
  OmfGeneration& s = state();
  // Keeps at least 25 bytes of room, so the checksum and other short fields fit without a resize
  // at each byte.
  if (static_cast<int32_t>(s.record.size()) - s.position < 25) {
    s.record.resize(std::max<size_t>(s.record.size() * 2, 0x2800));
  }
  s.record[static_cast<size_t>(s.position++)] = static_cast<uint8_t>(b);
}

void formOMF::putWord(int32_t v) {
  putByte(v & 0xFF);
  putByte((v >> 8) & 0xFF);
}

void formOMF::putDword(uint32_t v) {
  for (int i = 0; i < 4; ++i) putByte(static_cast<int32_t>((v >> (8 * i)) & 0xFF));
}

// Small indexes take one byte and larger ones two, high byte first with its top bit set. For
// example 100 is written as 0x64, and 300 as 0x81 0x2C. That top bit is why the range ends at
// 0x7FFF.
void formOMF::putIndex(int32_t i) {
  check(i >= 0 && i <= 0x7FFF, 276);
  if (i > 0x7F) {
    putByte(0x80 + i / 256);
    putByte(i % 256);
  } else {
    putByte(i);
  }
}

void formOMF::putBytes(std::span<const uint8_t> bytes) {
  OmfGeneration& s = state();
  size_t need = static_cast<size_t>(s.position) + bytes.size() + 25;
  if (s.record.size() < need) s.record.resize(std::max(need, s.record.size() * 2));
  if (!bytes.empty()) {
    std::memcpy(s.record.data() + s.position, bytes.data(), bytes.size());
  }
  s.position += static_cast<int32_t>(bytes.size());
}

void formOMF::putChars(const fe::Name& name) {
  check(!name.isNone(), 308);
  putBytes(name.text().span());
}

// A missing name is written as the terminator alone, so it reads back as an empty string.
void formOMF::putCString(const fe::Name& name) {
  if (!name.isNone()) putChars(name);
  putByte(0);
}

void formOMF::putName8(const fe::Name& name) {
  check(name.isNone() || name.length() <= 255, 327);
  putByte(name.isNone() ? 0 : name.length());
  if (!name.isNone()) putChars(name);
}

// Unlike the 8-bit form this one refuses a missing name. The upper bound of 0xF800 matches the
// longest name symbolName builds from an index.
void formOMF::putName16(const fe::Name& name) {
  check(!name.isNone() && name.length() <= 0xF800, 340);
  putWord(name.length());
  putChars(name);
}

// Counts the payload bytes left in the open record; the header is added back because position
// includes it.
int32_t formOMF::freeSpace() {
  return omf::kMaxPayload + omf::kFrameHeader - state().position;
}

void formOMF::endRecord(bool force) {
  OmfGeneration& s = state();
  // A record with no payload is dropped, which lets passes open a record before they know whether
  // anything goes in it. It also makes the call harmless when no record is open. The module end
  // has no payload and therefore uses force.
  if (!force && s.position <= omf::kFrameHeader) {
    s.position = 0;
    return;
  }
  check(s.position >= omf::kFrameHeader, 371);
  // The length covers the payload and the checksum but not the five header bytes. A payload of 10
  // bytes leaves position at 15, and 15 - 4 gives 11.
  uint32_t length = static_cast<uint32_t>(s.position - 4);
  for (int i = 0; i < 4; ++i) s.record[1 + static_cast<size_t>(i)] = (length >> (8 * i)) & 0xFF;
  uint32_t sum = 0;
  for (int32_t i = 0; i < s.position; ++i) sum += s.record[static_cast<size_t>(i)];
  // The checksum makes the sum of the whole record zero modulo 256: a sum of 0x1F3 gives 0x0D. It
  // is taken after the length is filled in, because the length bytes count too.
  putByte(static_cast<int32_t>((0x100 - (sum & 0xFF)) & 0xFF));
  int32_t n = s.position;
  s.position = 0;
  writeBytes(s.record.data(), n);
}

void formOMF::writeBytes(const uint8_t* data, int32_t n) {
  check(n >= 0, 160);
  if (n == 0) return;
  OmfGeneration& s = state();
  // A block larger than the buffer is written directly. What is buffered goes out first, or the
  // file would lose its order.
  if (n > static_cast<int32_t>(sizeof s.fileBuffer)) {
    flush();
    writeAll(s.fd, data, static_cast<size_t>(n));
    return;
  }
  while (n > 0) {
    int32_t room = static_cast<int32_t>(sizeof s.fileBuffer) - s.fileFill;
    int32_t part = std::min(room, n);
    std::memcpy(s.fileBuffer + s.fileFill, data, static_cast<size_t>(part));
    s.fileFill += part;
    data += part;
    n -= part;
    if (s.fileFill == static_cast<int32_t>(sizeof s.fileBuffer)) flush();
  }
}

void formOMF::flush() {
  OmfGeneration& s = state();
  if (s.fileFill > 0) {
    int32_t n = s.fileFill;
    // The fill is zeroed before the write, which may throw, so no pending bytes remain counted
    // after a failure.
    s.fileFill = 0;
    writeAll(s.fd, s.fileBuffer, static_cast<size_t>(n));
  }
}

void formOMF::writeRawU32(uint32_t v) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
  writeBytes(bytes, 4);
}

// ---- Output file --------------------------------------------------------

std::string formOMF::relativeObjectPath(std::string_view className) {
  // Builds the path below the output directory and answers empty for a name that could leave it.
  // Thus "a/b/C" gives "a/b/C.obj", while "/a", "a//b", "a/../b" and "a/" give nothing.
  if (className.empty() || className.front() == '/') return {};
  std::string_view rest = className;
  while (true) {
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == ".." ||
        segment.find('\0') != std::string_view::npos) {
      return {};
    }
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return std::string(className) + ".obj";
}

void formOMF::openOutput() {
  OmfGeneration& s = state();
  fe::Name prefix = fe::pcO::outputPrefix();
  // A request without an output directory cannot write object files.
  check(!prefix.isNone(), 8780);
  check(!fe::pcO::isJitToMem(), 8781);
  fe::JClass* cls = currentClass();
  std::string className = cls->className().str();
  std::string relative = relativeObjectPath(className);
  if (relative.empty()) outputFailed("Unsafe object file name \"" + className + "\"");
  std::string directory = prefix.str();
  if (directory.empty()) directory = ".";
  // The package directories, made under the output directory.
  size_t from = 0;
  // Makes one directory per slash, outermost first: "a/b/C.obj" needs "a" and then "a/b". The
  // output directory itself is not made.
  for (size_t slash; (slash = relative.find('/', from)) != std::string::npos; from = slash + 1) {
    std::string dir = directory + "/" + relative.substr(0, slash);
    if (!makeDirectory(dir)) {
      outputFailed("Unable to make directory \"" + dir + "\": " + std::strerror(errno));
    }
  }
  s.finalPath = directory + "/" + relative;
  // The file is built under a name with the process id, in the same directory as the final one, so
  // processes writing the same class do not share a temporary file and the rename stays within one
  // directory.
  s.tempPath = s.finalPath + ".tmp" + std::to_string(::getpid());
  int fd;
  do {
    fd = ::open(s.tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // The reason is saved before other calls can change errno. The temporary name is cleared
    // because nothing was opened under it, so abandonOutput has nothing to unlink.
    std::string reason = std::strerror(errno);
    s.tempPath.clear();
    outputFailed("Unable to open file \"" + s.finalPath + "\": " + reason);
  }
  s.fd = fd;
  s.fileFill = 0;
  s.record.assign(0x2800, 0);
  s.position = 0;
}

void formOMF::closeOutput() {
  OmfGeneration& s = state();
  flush();
  int fd = s.fd;
  // The descriptor is forgotten before close, so a failing close does not lead abandonOutput to
  // close the same number again. The temporary name is kept until the rename succeeds, which lets
  // either failure remove the file.
  s.fd = -1;
  if (::close(fd) != 0) {
    outputFailed("Unable to write file \"" + s.finalPath + "\": " + std::strerror(errno));
  }
  if (::rename(s.tempPath.c_str(), s.finalPath.c_str()) != 0) {
    outputFailed("Unable to rename to \"" + s.finalPath + "\": " + std::strerror(errno));
  }
  s.tempPath.clear();
}

// Can be called at any point: a descriptor of -1 and an empty name are passed over. Buffered bytes
// are discarded, not written.
void formOMF::abandonOutput() {
  OmfGeneration& s = state();
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  if (!s.tempPath.empty()) ::unlink(s.tempPath.c_str());
  s.tempPath.clear();
  s.fileFill = 0;
}

// ---- Placement ----------------------------------------------------------

void formOMF::attachInfo(fe::IRObject* object, int32_t segment, int32_t offset) {
  OmfGeneration& s = state();
  // An object holds one info at a time; to number it again, detachInfo has to come first. A
  // positive segment is a place in this module, 0 marks an external and -1 a string.
  check(!isPlaced(object), 870);
  auto info = std::make_unique<OmfObjectInfo>();
  info->segment = segment;
  info->offset = offset;
  // The object gets a bare pointer while infos owns the record, so the pointer stays valid until
  // reset, even after a detach.
  opAttrs::addAttr(object, info.get(), OmfObjectInfo::kTag);
  s.infos.push_back(std::move(info));
  s.placed.push_back(object);
  object->setFlag(CodeDef::kFlagWritten);
}

void formOMF::detachInfo(fe::IRObject* object) {
  opAttrs::removeAttr(object, OmfObjectInfo::kTag);
  object->clearFlag(CodeDef::kFlagWritten);
}

bool formOMF::isPlaced(fe::IRObject* object) {
  // The mark alone is not enough, because the in-memory writer sets the same flag without
  // attaching an info.
  return flag(object, CodeDef::kFlagWritten) &&
         opAttrs::findAttr(object, OmfObjectInfo::kTag) != nullptr;
}

// For callers that rely on an earlier pass having placed the object. An unplaced one raises here,
// so the result is never null.
OmfObjectInfo* formOMF::infoOf(fe::IRObject* object) {
  if (!flag(object, CodeDef::kFlagWritten)) {
    (void)object->qualifiedName(true, true);
    u::Traps::raise(std::string("assert #9999 at ") + kModule + ":901");
  }
  auto* info = dynamic_cast<OmfObjectInfo*>(opAttrs::findAttr(object, OmfObjectInfo::kTag));
  if (info == nullptr) u::Traps::raise(std::string("assert #9999 at ") + kModule + ":901");
  return info;
}

void formOMF::setExternalNumber(fe::IRObject* object, int32_t n, bool create) {
  if (create) attachInfo(object, 0, 0);
  auto* info = dynamic_cast<OmfObjectInfo*>(opAttrs::findAttr(object, OmfObjectInfo::kTag));
  if (info == nullptr) u::Traps::guardTrap();
  // An info takes one external number. A second would leave fixups and the externals record
  // disagreeing about the object.
  check(info->external == -1, 884);
  info->external = n;
}

void formOMF::place(fe::IRObject* object, int32_t segment, bool reserve) {
  OmfGeneration& s = state();
  if (isPlaced(object)) return;
  // Without contents an object is placed if the caller reserves space for it; otherwise it stays
  // unplaced and later passes skip it.
  if (!hasData(object) && !reserve) return;
  if (segment == omf::kSegText) {
    check(hasData(object), 1036);
    attachInfo(object, s.nextCodeSegment, 0);
    // Code gets a segment of its own at offset 0, plus the next number when there is a null-check
    // table. Code segments do not use the sizes array.
    s.nextCodeSegment += CodeDef::segment86Of(object) != nullptr ? 2 : 1;
    return;
  }
  check(CodeDef::segment86Of(object) == nullptr, 1043);
  int32_t size = opDef::objectSize(object, !reserve);
  int32_t alignment = opDef::objectAlign(object, 1 << kAlignPower[segment]);
  if (alignment <= 0) alignment = 1;
  // The object starts at the next aligned offset and the segment grows to its end: with 10 bytes
  // used, alignment 8 and size 12, it starts at 16 and the segment is then 28 long.
  int32_t offset = fe::Numerate::alignUp(s.sizes[segment], alignment);
  attachInfo(object, segment, offset);
  s.sizes[segment] = offset + std::max(size, 0);
}

// Answers for address fixups alone, and empty contents count as having none.
bool formOMF::hasFixups(fe::IRObject* object) {
  if (!hasData(object)) return false;
  CodeSegmentDef* contents = CodeDef::codeSegmentOf(object);
  if (contents == nullptr || contents->length == 0) return false;
  for (int32_t i = 0; i < contents->fixupCount; ++i) {
    if (CodeDef::isAddressFixup(contents->fixups[i]->kind)) return true;
  }
  return false;
}

// ---- Names and indexes --------------------------------------------------

fe::Name formOMF::symbolName(fe::IRObject* object, int32_t form) {
  OmfGeneration& s = state();
  // Array types have no name here; declareExternal builds theirs from the element's name and the
  // number of dimensions.
  check(dynamic_cast<ArrayTypeSymbol*>(object) == nullptr, 541);
  fe::Name name;
  auto* member = dynamic_cast<fe::JMember*>(object);
  fe::JClass* runtime = fe::pcO::runtimeProcClass();
  if (runtime != nullptr && object->ownerNumber == runtime->number &&
      object->mode != fe::ob_module) {
    // The kernel's catalogue entries keep their catalogue names.
    name = object->nameString();
  } else if (member == nullptr || object->mode == fe::ob_module) {
    if (object->mode == fe::ob_module) {
      // A class's own object names its type descriptor.
      // A class without a loader (a class the compiler made) has no loader
      // suffix.
      fe::JClass* cls = fe::pcO::classByNumber(object->ownerNumber);
      bool loader = hasLoader(cls);
      fe::TextBuffer b;
      b.append(std::string_view("_1"));
      fe::ObjNames::appendClassName(b, cls, loader ? 0x8A : 0x89);
      name = b.toName();
    } else {
      name = fe::ObjNames::linkName(object, form != 0 && object->mode != fe::ob_rawproc);
    }
    check(name.length() <= 0x7C00, 567);
  } else {
    fe::Name explicitName;
    // The attribute is looked up only if the member is flagged for it, and a missing attribute
    // falls through to the generated name.
    if (member->hasLinkName()) {
      auto* attr = static_cast<fe::LinkNameAttr*>(fe::AttrAPI::find(*member, 1));
      if (attr != nullptr) explicitName = attr->name;
    } else if (member->hasLinkNameB()) {
      explicitName = member->linkName();
    }
    if (!explicitName.isNone()) {
      auto* method = dynamic_cast<fe::JMethod*>(member);
      // An explicit name returns from here, so it takes neither a descriptor nor the global
      // prefix. The C prefix applies to methods of call convention 0: "f" becomes "_f".
      if (s.genCPrefix && method != nullptr && method->callConv == 0) {
        return formatted("_%S", {explicitName});
      }
      return explicitName;
    }
    name = fe::ObjNames::linkName(object, form != 0);
    auto* method = dynamic_cast<fe::JMethod*>(member);
    if (method != nullptr && (object->mode == fe::ob_proc || object->mode == fe::ob_xproc) &&
        ((method->bits() & (1u << 5)) == 0 || method->accessBit14())) {
      // Overloads share a link name: a method's symbol carries its
      // descriptor, as the link name of a method marked overloaded does.
      fe::TextBuffer b;
      b.append(name);
      int32_t before = b.length();
      b.append(std::string_view("__"));
      // If no descriptor is produced, the two underscores and anything added after them are cut
      // off again. The result type is appended in either case, after an underscore of its own and
      // a double one.
      if (!fe::ObjNames::methodDescriptor(method, b, 0x8A)) b.setLength(before);
      b.appendChar('_');
      b.append(std::string_view("__"));
      fe::ObjNames::typeDescriptor(method->resultType, b, 0x8A);
      name = b.toName();
    }
    // A name over this limit is replaced by one formed from the owner and the member's export
    // index, so such a member must have an index.
    if (name.length() > 0x7C00) {
      int32_t index = exportIndex(object);
      check(index >= 0, 557);
      name = fe::ObjNames::formatLinkName(member->ownerClass(), index, form != 0);
      check(name.length() <= 0xF800, 559);
    }
  }
  if (!s.globalNamePrefix.isNone() && !s.globalNamePrefix.isEmpty()) {
    return formatted("%S%S", {s.globalNamePrefix, name});
  }
  return name;
}

// Gives the component an object is imported from, or no name. An object without an export index
// cannot be imported by number and is treated as a plain external.
fe::Name formOMF::importedFrom(fe::IRObject* object) {
  if (!opAttrs::declareExternal(object)) return fe::Name();
  if (exportIndex(object) < 0) return fe::Name();
  return opAttrs::componentOf(object);
}

// An imported object is written as symbol@component; others keep the bare symbol.
fe::Name formOMF::externalName(fe::IRObject* object) {
  check(dynamic_cast<ArrayTypeSymbol*>(object) == nullptr, 1772);
  fe::Name symbol = symbolName(object, 1);
  fe::Name component = importedFrom(object);
  if (component.isNone() || component.isEmpty()) return symbol;
  return formatted("%S@%S", {symbol, component});
}

// Array types and objects of other classes are external, and so is a member of this class that has
// a link name.
bool formOMF::needsExternal(fe::IRObject* object) {
  if (dynamic_cast<ArrayTypeSymbol*>(object) != nullptr) return true;
  if (object->ownerNumber != currentClass()->number) return true;
  auto* member = dynamic_cast<fe::JMember*>(object);
  return member != nullptr && member->hasLinkName();
}

// The same numbering serves the export table of this class and the import records for other
// classes, so both sides must reach the same index for a member. It depends on list order and
// member flags alone; -2 means the object is not exported.
int32_t formOMF::exportIndex(fe::IRObject* object) {
  OmfGeneration& s = state();
  auto* member = dynamic_cast<fe::JMember*>(object);
  fe::JClass* owner = fe::pcO::classByNumber(object->ownerNumber);
  if (member == nullptr || object->mode == fe::ob_module) {
    check(owner != nullptr && object == owner->moduleObject(), 530);
    return opAttrs::isPlainClass(owner) ? 0 : -2;
  }
  if (owner == nullptr || owner == fe::pcO::runtimeProcClass()) return -2;
  // The kernel's compiler-interface class exports nothing.
  if (owner->className().equals(kCompilerInterfaceClass)) return -2;
  // The first question about a class numbers it whole, and the map keeps the answers until reset.
  auto known = s.exportIndexes.find(object);
  if (known != s.exportIndexes.end()) return known->second;
  // Numbers the whole class once: index 0 is a plain class itself, then
  // its emitted methods and its fields with data of their own, then its
  // string-literal object.
  bool plain = opAttrs::isPlainClass(owner);
  int32_t next = plain ? 1 : 0;
  bool ordinary = owner->isOrdinary();
  for (fe::IRObject* m = owner->firstMethod(); m != nullptr; m = m->next) {
    auto* method = dynamic_cast<fe::JMethod*>(m);
    // Excluded methods are stored too, as -2, and use up no number. In a plain ordinary class with
    // methods a, abstract b and c and one emitted static field f, a is 1, c is 2, f is 3 and the
    // literal object is 4.
    bool exported = ordinary && method != nullptr && opAttrs::isEmitted(m) &&
                    (method->access & fe::acc_abstract) == 0;
    s.exportIndexes[m] = exported ? next++ : -2;
  }
  for (fe::IRObject* f = owner->firstField(); f != nullptr; f = f->next) {
    bool exported =
        ordinary && dynamic_cast<fe::JStaticField*>(f) != nullptr && opAttrs::isEmitted(f);
    s.exportIndexes[f] = exported ? next++ : -2;
  }
  if (fe::JClassObj* classObject = owner->classObject()) {
    auto had = s.exportIndexes.find(classObject);
    int32_t index = plain && ordinary ? next : -2;
    if (had != s.exportIndexes.end()) {
      check(had->second == index, 488);
    } else {
      s.exportIndexes[classObject] = index;
    }
  }
  known = s.exportIndexes.find(object);
  // A member outside the class's lists takes no index.
  if (known == s.exportIndexes.end()) {
    // Stored so that the next question is answered from the map, without numbering the class
    // again.
    s.exportIndexes[object] = -2;
    return -2;
  }
  check(known->second != -1, 502);
  return known->second;
}

// ---- Passes -------------------------------------------------------------

void formOMF::writeModuleHeader(const fe::Name& source, const fe::Name& className,
                                const fe::Name& linkName, bool flagOn, int32_t b1, bool stack) {
  OmfGeneration& s = state();
  // Magic and version are written raw, ahead of the first record, and have no header or checksum.
  // They are written again for the stack-trace module, which follows in the same file.
  writeBytes(omf::kMagic, 4);
  writeRawU32(omf::kVersion);
  startRecord(omf::kModuleHeader);
  putByte(flagOn ? 1 : 0);
  putByte(stack ? omf::kStackTraceModule : omf::kClassModule);
  putCString(source);
  putCString(className);
  putCString(linkName);
  putByte(11);
  putByte(0);
  putByte(1);
  putByte(3);
  putByte(b1);
  putByte(s.amd64 ? 2 : 1);
  endRecord(false);
}

// The record is left open: the caller adds the text and must call endRecord.
void formOMF::writeComment(int32_t commentClass, int32_t subtype) {
  startRecord(omf::kComment);
  putByte(0);
  putByte(commentClass);
  putByte(subtype);
}

// A segment has no number in its record; its position among the segment records is its number. The
// alignment is a power of two.
void formOMF::putRecord(const fe::Name& name, int32_t namesEntry, int32_t segmentClass,
                        int32_t size, int32_t alignment) {
  startRecord(omf::kSegment);
  putCString(name);
  putIndex(namesEntry);
  putByte(segmentClass);
  putDword(static_cast<uint32_t>(size));
  putByte(alignment);
  endRecord(false);
}

void formOMF::writePublic(fe::IRObject* object, const fe::Name& symbol, int32_t kind) {
  OmfObjectInfo* info = infoOf(object);
  // A public name needs a place in this module, so externals and strings are refused.
  check(info->segment > 0, 1979);
  startRecord(omf::kPublic);
  putIndex(info->segment);
  putName16(symbol);
  putDword(static_cast<uint32_t>(info->offset));
  putByte(kind);
  if (kind == omf::kPublicClass) {
    putDword(static_cast<uint32_t>(classLinkName(currentClass(), 0x41).hashCode()));
  }
  endRecord(false);
}

void formOMF::writeData(int32_t segment, int32_t offset, const uint8_t* bytes, int32_t length) {
  // Contents longer than a record holds go in consecutive records, each
  // with its own offset: every payload stays below the format's limit.
  constexpr int32_t kChunk = 0xC000;
  int32_t done = 0;
  do {
    // Contents of 0x1D000 bytes become pieces of 0xC000, 0xC000 and 0x5000 at offsets 0, 0xC000
    // and 0x18000 from the start.
    int32_t n = std::min(kChunk, length - done);
    startRecord(omf::kData);
    putIndex(segment);
    putDword(static_cast<uint32_t>(offset + done));
    putBytes(std::span<const uint8_t>(bytes + done, static_cast<size_t>(n)));
    endRecord(false);
    done += n;
  } while (done < length);
}

void formOMF::writeFixupEntry(int32_t kind, int32_t offset, int32_t targetKind, int32_t index) {
  // An entry takes 10 bytes and must not be split, so a new record is begun while there is still
  // room to spare.
  if (freeSpace() < 19) {
    endRecord(false);
    startRecord(omf::kFixups);
  }
  putByte(kind);
  putDword(static_cast<uint32_t>(offset));
  putByte(targetKind);
  putDword(static_cast<uint32_t>(index));
}

void formOMF::writeModuleEnd() {
  startRecord(omf::kModuleEnd);
  endRecord(true);
}

void formOMF::writeClassHeader() {
  fe::JClass* cls = currentClass();
  writeModuleHeader(u::SourcePos::fileEntry(cls->sourcePos()), cls->className(),
                    classLinkName(cls, 0x42), false, 0, false);
  writeComment(0, 0);
  fe::Name version = nameOf(u::VersionWords::version());
  fe::Name edition = nameOf(u::VersionWords::edition());
  putName8(formatted("Corvantis VEX %S%S", {version, edition}));
  putByte(0);
  endRecord(false);
}

void formOMF::writeNames() {
  startRecord(omf::kNames);
  // The order of these names is the numbering used by kNamesEntry. The first is empty, so the code
  // name is entry 2; a CODENAME equation changes its text but not its position.
  putName8(nameOf(""));
  fe::Name code = u::CompilerEnv::equation("CODENAME");
  putName8(code.isNone() || code.isEmpty() ? nameOf("_TEXT") : code);
  for (std::string_view n :
       {"_DATA", "CONST", "_BSS", "_TDESC", "_REFL", "_SFIELD", "_JSTR", "_SMAP"}) {
    putName8(nameOf(n));
  }
  // The debug names come last, so the numbers of the entries above do not depend on the option.
  if (opAttrs::optionBit(opAttrs::kGenDebug)) {
    putName8(nameOf("$$TYPES"));
    putName8(nameOf("$$SYMBOLS"));
  }
  endRecord(false);
}

void formOMF::layoutSegments() {
  OmfGeneration& s = state();
  fe::JClass* cls = currentClass();
  bool plain = opAttrs::isPlainClass(cls);
  s.staticsClass = omf::kBss;
  if (plain) {
    if (fe::IRObject* bundle = opAttrs::segment(4)) {
      // Placed before the walk because the static fields inside it compute their addresses from
      // it. Its contents also decide the class of the whole segment, which writeSegments reads
      // later.
      place(bundle, omf::kSegSfld, true);
      s.staticsClass = hasData(bundle) ? omf::kDataClass : omf::kBss;
    }
    // The negative part ends where the descriptor begins, 8-aligned: it
    // starts as far in as its length needs.
    if (fe::IRObject* negative = opAttrs::segment(1)) {
      check(hasData(negative), 1195);
      int32_t length = CodeDef::codeSegmentOf(negative)->length;
      // A negative part of 20 bytes starts at 4 and ends at 24, where the descriptor can follow
      // without a gap. It is attached directly because place would start it at an aligned offset.
      int32_t start = fe::Numerate::alignUp(length, 8) - length;
      attachInfo(negative, omf::kSegTd, start);
      s.sizes[omf::kSegTd] = start + length;
      check(s.sizes[omf::kSegTd] % 8 == 0, 1196);
    }
    place(opAttrs::segment(0), omf::kSegTd, false);
    // The reflection record names code and descriptors by address: REFL
    // is read-only data that the linker relocates.
    if (fe::IRObject* negative = opAttrs::segment(3)) {
      place(negative, omf::kSegRefl, false);
      check(s.sizes[omf::kSegRefl] % 4 == 0, 1207);
    }
    place(opAttrs::segment(2), omf::kSegRefl, false);
  }
  if (s.tables.tcfTable != nullptr) place(s.tables.tcfTable, omf::kSegRefl, false);
  if (s.tables.inlineList != nullptr) place(s.tables.inlineList, omf::kSegRefl, false);
  if (s.tables.segMap != nullptr) place(s.tables.segMap, omf::kSegSmap, false);
  // The array has no contents to write, so space is reserved. It must be placed before the walk,
  // in which objects located in it take their addresses from it.
  if (s.tables.codeSegmentsArray != nullptr) {
    place(s.tables.codeSegmentsArray, omf::kSegBss, true);
  }
  opAttrs::collectModuleObjects(writers().layout);
}

void formOMF::writeExternalsPass() {
  OmfGeneration& s = state();
  s.stringCount = 0;
  s.externalCount = 0;
  s.otherRecordStarted = false;
  startRecord(omf::kExternals);
  // The class's own descriptor is already placed, so create is false: it ends up with both a
  // segment and external number 1, and fixup kinds that need an external number can name it.
  if (opAttrs::isPlainClass(currentClass())) declareExternal(opAttrs::segment(0), false);
  // The module's own tables refer to the class's objects too.
  for (fe::IRObject* table : {s.tables.tcfTable, s.tables.inlineList, s.tables.segMap}) {
    if (table != nullptr && hasData(table)) declareFixupTargets(CodeDef::codeSegmentOf(table));
  }
  opAttrs::collectModuleObjects(writers().externals);
  endRecord(false);
  // String literals are written after these strings and continue their numbering, so this count is
  // the base for their indexes.
  s.typeNameStrings = s.stringCount;
}

void formOMF::writeExternal(fe::IRObject* object, const fe::Name& symbol, bool create) {
  OmfGeneration& s = state();
  // An import or string record may be open at this point, and a symbol must not be added to it.
  // The space test allows for the two length bytes and the index byte beside the symbol.
  if (s.otherRecordStarted || freeSpace() < symbol.length() + 4) {
    endRecord(false);
    startRecord(omf::kExternals);
    s.otherRecordStarted = false;
  }
  putName16(symbol);
  putIndex(0);
  // The number is the symbol's position among the externals, so counting and writing have to stay
  // together.
  ++s.externalCount;
  setExternalNumber(object, s.externalCount, create);
}

void formOMF::declareExternal(fe::IRObject* object, bool create) {
  OmfGeneration& s = state();
  if (auto* array = dynamic_cast<ArrayTypeSymbol*>(object)) {
    fe::JClass* element = array->cls;
    check(element != nullptr && opAttrs::isPlainClass(element), 1811);
    fe::Name symbol;
    if (element->stateBits18to24() && array->element != element->moduleObject()) {
      // A placeholder element: the module's own descriptor of it.
      fe::IRObject* local = array->element;
      if (!isPlaced(local)) declareExternal(local, create);
      symbol = fe::ObjNames::prefixName(array->dims, local->nameString());
    } else {
      fe::IRObject* descriptor = element->moduleObject();
      // The element's descriptor is declared before the array that is named after it. For the
      // current class this was done at the start of the pass.
      if (element != currentClass() && !isPlaced(descriptor)) declareExternal(descriptor, create);
      symbol = fe::ObjNames::prefixName(array->dims, externalName(descriptor));
    }
    writeExternal(object, symbol, create);
    return;
  }
  writeExternal(object, externalName(object), create);
  fe::Name component = importedFrom(object);
  // Externals that are not imported from a component are complete with their symbol. The others
  // need an import record as well.
  if (component.isNone() || component.isEmpty()) return;
  fe::JClass* owner = fe::pcO::classByNumber(object->ownerNumber);
  check(owner != fe::pcO::runtimeProcClass(), 1793);
  int32_t index = exportIndex(object);
  check(index >= 0, 1797);
  check(object->mode != fe::ob_localvar, 1718);
  int32_t kind;
  switch (object->mode) {
    case fe::ob_sfield:
    case fe::ob_rawdata:
    case fe::ob_cons:
      kind = omf::kImportData;
      break;
    case fe::ob_type:
      kind = omf::kImportType;
      break;
    case fe::ob_module:
      // A class's own object stands for its type descriptor.
      kind = omf::kImportType;
      break;
    case fe::ob_proc:
    case fe::ob_xproc:
    case fe::ob_eproc:
      kind = omf::kImportCode;
      break;
    default:
      u::Assert::failAt(kModule, 1724);
  }
  endRecord(false);
  startRecord(omf::kImport);
  putCString(component);
  fe::Name classLink = classLinkName(owner, 0x42);
  putDword(static_cast<uint32_t>(classLink.hashCode()));
  putCString(classLink);
  putDword(1);
  putDword(static_cast<uint32_t>(index));
  putByte(kind);
  putCString(externalName(object));
  // The import record stays open. The next writeExternal sees this flag, closes the record and
  // starts a new one for externals.
  s.otherRecordStarted = true;
}

void formOMF::declareFixupTargets(CodeSegmentDef* contents) {
  OmfGeneration& s = state();
  if (contents == nullptr) return;
  for (int32_t i = 0; i < contents->fixupCount; ++i) {
    const FixupRecord& f = *contents->fixups[i];
    fe::IRObject* target = f.symbol;
    // Fixups without a symbol, such as those to string literals, need no declaration. A target
    // already placed is passed over, so it is declared once however many fixups name it.
    if (target == nullptr || isPlaced(target)) continue;
    check(target->mode != fe::ob_eproc || !ours(target), 1862);
    if (f.kind == 14) {
      auto* text = dynamic_cast<TextSymbol*>(target);
      check(text != nullptr, 1863);
      endRecord(false);
      startRecord(omf::kString);
      putByte(omf::kTypeName8);
      putDword(static_cast<uint32_t>(text->text.length()));
      putChars(text->text);
      s.otherRecordStarted = true;
      ++s.stringCount;
      // Segment -1 marks the target as a string, and its external number then holds the string's
      // position. writeSegmentContents tells it from a real external by that segment.
      attachInfo(target, -1, 0);
      setExternalNumber(target, s.stringCount, false);
    } else if (needsExternal(target)) {
      declareExternal(target, true);
    }
  }
}

void formOMF::writeSegments() {
  OmfGeneration& s = state();
  static constexpr uint8_t kClasses[10] = {
      0, omf::kCode,      omf::kBss,   omf::kDataClass, omf::kRodata, omf::kDataClass, omf::kRodata,
      0, omf::kDataClass, omf::kRodata};
  for (int32_t n = 1; n <= 9; ++n) {
    // The statics segment has no fixed class: it is data if the bundle has contents and
    // uninitialized otherwise, as layoutSegments decided.
    uint8_t segmentClass = n == omf::kSegSfld ? s.staticsClass : kClasses[n];
    putRecord(fe::Name(), kNamesEntry[n], segmentClass, s.sizes[n], kAlignPower[n]);
  }
  OmfCodeRecordVisitor codeRecords;
  opAttrs::collectModuleObjects(codeRecords);
  // The walk must have used up exactly the numbers the layout gave out, or data records would
  // point at segments without a record.
  check(codeRecords.next == s.nextCodeSegment, 975);
}

void formOMF::writeStringLiterals(fe::JClassObj* classObject) {
  int32_t n = classObject->count();
  for (int32_t i = 0; i < n; ++i) {
    fe::Name text = classObject->stringAt(i);
    std::u16string units;
    u::Utf8Stream stream;
    // The text is decoded from UTF-8 into UTF-16 units, and the length written below counts units,
    // not bytes. A character of three UTF-8 bytes that fits one unit counts as 1 and takes two
    // bytes.
    stream.open(text.text(), 0, text.length());
    while (!stream.atEnd()) units.push_back(static_cast<char16_t>(stream.next()));
    startRecord(omf::kString);
    putByte(omf::kLiteral16);
    putDword(static_cast<uint32_t>(units.size()));
    std::vector<uint8_t> bytes(units.size() * 2);
    u::MemUtilModule::copyUCharArrToByteArr(units, bytes, 0);
    putBytes(bytes);
    endRecord(false);
  }
}

// Settles what can be known now, adds the remaining addends to the bytes, and writes the data
// followed by its fixups. The bytes are changed in place, so this runs once per contents and
// before writeData.
void formOMF::writeSegmentContents(int32_t segment, int32_t base, CodeSegmentDef* contents) {
  OmfGeneration& s = state();
  if (contents == nullptr || contents->length == 0) return;
  check(contents->fixups != nullptr || contents->fixupCount == 0, 1553);
  struct Kept {
    const FixupRecord* fixup;
  };
  std::vector<Kept> kept;
  for (int32_t i = 0; i < contents->fixupCount; ++i) {
    const FixupRecord& f = *contents->fixups[i];
    if (f.kind == 6 || f.kind == 7 || f.kind == 8) {
      check(f.symbol != nullptr, 1565);
      OmfObjectInfo* target = infoOf(f.symbol);
      if (target->segment == segment) {
        // A reference within one segment is a fixed distance and needs no fixup. For a call at
        // offset 10 to the start of its own code, with addend -4, the value is -4 + 0 - 0 - 10 =
        // -14.
        CodeDef::addToInt32(contents, f.offset, f.addend + target->offset - base - f.offset);
        continue;
      }
      // Kind 8 has no module form, so it can be used within a segment only.
      check(f.kind != 8, 1568);
    }
    if (f.kind == 11 || f.kind == 12) {
      u::Traps::raise(std::string("assert at ") + kModule + ":1573");
    }
    kept.push_back({&f});
  }
  std::sort(kept.begin(), kept.end(),
            [](const Kept& a, const Kept& b) { return a.fixup->offset < b.fixup->offset; });
  struct Entry {
    int32_t kind, offset, targetKind, index;
  };
  std::vector<Entry> entries;
  entries.reserve(kept.size());
  for (const Kept& k : kept) {
    const FixupRecord& f = *k.fixup;
    int32_t kind = moduleFixupKind(f.kind);
    int32_t addend = f.addend;
    Entry e{kind, base + f.offset, 0, 0};
    if (kind == 5) {
      check(f.symbol == nullptr, 1498);
      e.targetKind = omf::kTargetString;
      // Strings are counted from 1 and the literals come after the strings of the externals pass:
      // with 3 of those, literal 0 has index 4. The addend is used up here and does not go into
      // the bytes.
      e.index = s.typeNameStrings + addend + 1;
    } else if (kind == 6) {
      OmfObjectInfo* info = infoOf(f.symbol);
      check(info->segment == -1, 1503);
      check(info->external > 0, 1504);
      e.targetKind = omf::kTargetString;
      e.index = info->external;
    } else if (kind == 4 || kind == 9) {
      OmfObjectInfo* info = infoOf(f.symbol);
      // These two kinds name their target by external number even if it is placed in this module,
      // which is why the class's own descriptor is declared as an external.
      check(info->external > 0, 1509);
      e.targetKind = omf::kTargetExternal;
      e.index = info->external;
    } else {
      // Distances to other segments are kept 4 higher than those settled above, so a usual addend
      // of -4 is stored as 0.
      if (kind == 2) addend += 4;
      OmfObjectInfo* info = infoOf(f.symbol);
      check(info->segment != -1, 1516);
      if (info->segment > 0) {
        e.targetKind = omf::kTargetSegment;
        e.index = info->segment;
        // The entry names just the segment, so the target's offset goes into the addend: a target
        // at 32 in segment 3 with addend 4 stores 36 and names segment 3.
        addend += info->offset;
      } else {
        check(info->external > 0, 1521);
        e.targetKind = omf::kTargetExternal;
        e.index = info->external;
      }
    }
    switch (kind) {
      case 1:
      case 2:
      case 3:
      case 7:
      case 13:
        CodeDef::addToInt32(contents, f.offset, addend);
        break;
      case 10:
      case 11:
        CodeDef::addToInt64(contents, f.offset, addend);
        break;
      case 4:
      case 9:
        check(addend == 0, 1534);
        break;
      case 8:
      case 12:
        // Nothing is stored for these kinds, so the sum of the addend and the target's offset has
        // to be zero. Code qualifies, as it starts at offset 0 of its segment.
        check(addend == 0, 1532);
        break;
      default:
        break;
    }
    entries.push_back(e);
  }
  // Comes after the loop, since the loop still changes the bytes, and ahead of the fixup record
  // that refers to them.
  writeData(segment, base, contents->data, contents->length);
  if (!entries.empty()) {
    startRecord(omf::kFixups);
    for (const Entry& e : entries) writeFixupEntry(e.kind, e.offset, e.targetKind, e.index);
    endRecord(false);
  }
}

void formOMF::writeLineNumbers(int32_t segment, int32_t base, CodeSegmentDef* contents) {
  check(contents->markCount > 0, 1312);
  startRecord(omf::kLineNumbers);
  putByte(0);
  putIndex(segment);
  int32_t lastLine = -1;
  int32_t lastOffset = -1;
  for (int32_t i = 0; i < contents->markCount; ++i) {
    const SrcMark& mark = contents->marks[i];
    int32_t line = mark.pos.line;
    int32_t offset = base + mark.offset;
    // A mark is left out if it repeats the line or the offset of the last entry written, so a run
    // of marks on one line gives one entry. Marks without a position are skipped and do not break
    // such a run.
    if (mark.pos.isNone() || line == lastLine || offset == lastOffset) continue;
    // An entry takes 6 bytes. A continued record repeats the zero byte and the segment index, as
    // each record stands by itself.
    if (freeSpace() < 6) {
      endRecord(false);
      startRecord(omf::kLineNumbers);
      putByte(0);
      putIndex(segment);
    }
    putWord(line & 0xFFFF);
    putDword(static_cast<uint32_t>(offset));
    lastLine = line;
    lastOffset = offset;
  }
  endRecord(false);
}

void formOMF::writeObjectSymbols(fe::IRObject* object, int32_t kind, bool external) {
  OmfGeneration& s = state();
  check(ours(object), 2024);
  fe::Name symbol = symbolName(object, 1);
  int32_t index = exportIndex(object);
  // A member with a link name has no place in this module and gets no public record, but it can
  // still hold an export slot below.
  if (!external) writePublic(object, symbol, kind);
  if (!s.noexport && index >= 0) {
    if (static_cast<int32_t>(s.exports.size()) <= index) {
      s.exports.resize(std::max<size_t>(static_cast<size_t>(index) + 1, s.exports.size() * 2),
                       nullptr);
    }
    // Two objects with one index would hide each other in the table, so an occupied slot fails
    // here.
    check(s.exports[static_cast<size_t>(index)] == nullptr, 1943);
    s.exports[static_cast<size_t>(index)] = object;
    s.largestExport = std::max(s.largestExport, index);
    ++s.exportCount;
  }
  // The rest writes a debug comment for the symbol, for exported objects that have a place in this
  // module.
  if (external || index < 0 || !opAttrs::optionBit(opAttrs::kGenDebug) ||
      !currentClass()->stateBit26()) {
    return;
  }
  bool qualifies;
  if (auto* method = dynamic_cast<fe::JMethod*>(object)) {
    qualifies =
        method->flagBit2() && opAttrs::methodBodyCheck(method) && opAttrs::isEmitted(method);
  } else {
    qualifies = !s.dbgOnlyProcs;
  }
  if (!qualifies) return;
  writeComment(0xA0, 2);
  putByte(0);
  putName16(symbol);
  putWord(0);
  endRecord(false);
}

void formOMF::writeExportTable() {
  OmfGeneration& s = state();
  s.exports.assign(20, nullptr);
  s.exportCount = 0;
  s.largestExport = -1;
  // This walk writes the public records and fills the slots. The export table has a single open
  // record, so it can start only after the walk is over.
  opAttrs::collectModuleObjects(writers().symbols);
  if (s.exportCount > 0) {
    // Importers refer to members by position, so the indexes must have no gap: with 0, 1 and 3 the
    // count is 3 but the largest index plus one is 4, and the check fails.
    check(s.exportCount == s.largestExport + 1, 1955);
    fe::Name link = classLinkName(currentClass(), 0x42);
    startRecord(omf::kExportTable);
    putDword(static_cast<uint32_t>(link.hashCode()));
    putCString(link);
    putDword(static_cast<uint32_t>(s.exportCount));
    for (int32_t i = 0; i <= s.largestExport; ++i) {
      fe::IRObject* slot = s.exports[static_cast<size_t>(i)];
      check(slot != nullptr, 1964);
      check(dynamic_cast<ArrayTypeSymbol*>(slot) == nullptr, 1965);
      putCString(symbolName(slot, 1));
    }
    endRecord(false);
  }
  s.exports.clear();
}

void formOMF::writeStackTraceModule() {
  OmfGeneration& s = state();
  fe::JClass* cls = currentClass();
  writeModuleHeader(nameOf("STACK TRACE INFO"), fe::Name(),
                    formatted("%S@StackTraceInfo", {classLinkName(cls, 0x42)}), false, 0, true);
  startRecord(omf::kNames);
  putName8(nameOf("_STINFO"));
  putName8(nameOf("_STDESC"));
  endRecord(false);
  // This module has its own numbering of segments, externals and strings. The old numbers are
  // removed first, and the counters below then start again.
  opAttrs::collectModuleObjects(writers().unplace);
  s.stackSegmentCounter = 1;
  s.stringCount = 0;
  s.externalCount = 0;
  s.otherRecordStarted = false;
  startRecord(omf::kExternals);
  // The unplace walk took the descriptor's info away, so create is true here, unlike in the class
  // module. It becomes external 1 again.
  declareExternal(opAttrs::segment(0), true);
  opAttrs::collectModuleObjects(writers().stackExternals);
  endRecord(false);
  s.typeNameStrings = s.stringCount;
  // All segment records come out before any contents, in a walk of their own, as in the class
  // module.
  opAttrs::collectModuleObjects(writers().stackRecords);
  opAttrs::collectModuleObjects(writers().stackData);
  writeModuleEnd();
}

void formOMF::writeStackDescriptor(fe::IRObject* method, int32_t segment, int32_t external) {
  check(external != -1, 2241);
  uint8_t buffer[12] = {};
  int32_t length = CodeDef::codeSegmentOf(method)->length;
  // The descriptor holds the code's address in bytes 0 to 3, its length in 4 to 7 and the table's
  // address in 8 to 11. A length of 0x1234 is stored as 34 12 00 00; the two addresses stay zero
  // and are left to the fixups.
  for (int i = 0; i < 4; ++i) buffer[4 + i] = static_cast<uint8_t>((length >> (8 * i)) & 0xFF);
  writeData(segment + 1, 0, buffer, 12);
  startRecord(omf::kFixups);
  // The method is named by its external number because its code is in the other module, while the
  // table is a segment of this one.
  writeFixupEntry(13, 0, omf::kTargetExternal, external);
  writeFixupEntry(13, 8, omf::kTargetSegment, segment);
  endRecord(false);
}

void formOMF::generate() {
  OmfGeneration& s = state();
  s.reset();
  s.amd64 = u::CompilerEnv::option("amd64");
  s.dbgOnlyProcs = u::CompilerEnv::option("dbg_only_procs");
  s.noexport = u::CompilerEnv::option("noexport");
  s.reexport = u::CompilerEnv::option("reexport");
  s.genCPrefix = u::CompilerEnv::option("genCPrefix");
  fe::Name prefix = u::CompilerEnv::equation("globalNamePrefix");
  s.globalNamePrefix = prefix.isNone() ? fe::Name() : prefix;
  u::DriverDiagnostics* diagnostics = u::qcJIT::diagnostics();
  // After reported errors no file is opened, so nothing is written for the class. The state is
  // already reset at this point.
  if (diagnostics != nullptr && diagnostics->errorCount > 0) return;
  // Class ids are left out of names for the whole generation. The destructor switches them back on
  // however the function is left, including by an exception.
  struct StableNames {
    StableNames() { fe::ObjNames::setOmitClassIds(true); }
    ~StableNames() { fe::ObjNames::setOmitClassIds(false); }
  } stableNames;
  try {
    openOutput();
    // isPlaced reads these marks, so marks from an earlier use must go before the first object is
    // placed.
    CodeDef::clearWrittenMarks();
    writeClassHeader();
    writeNames();
    // The tables have to exist before the layout, which gives them their places.
    tcfTables::build(s.tables);
    layoutSegments();
    // Follows the layout, because an object that is already placed needs no external. It comes
    // before the contents, whose fixups use the external and string numbers.
    writeExternalsPass();
    writeSegments();
    opAttrs::collectModuleObjects(writers().data);
    if (opAttrs::optionBit(opAttrs::kLineNo)) opAttrs::collectModuleObjects(writers().lines);
    writeExportTable();
    writeModuleEnd();
    // The extra module goes after the end of the class module, in the same file. It reuses the
    // objects' infos, so nothing may need the first module's numbers after this.
    if (opAttrs::isPlainClass(currentClass()) && opAttrs::optionBit(opAttrs::kGenStackTrace)) {
      writeStackTraceModule();
    }
    closeOutput();
  } catch (const OutputStopped&) {
    // outputFailed has already closed and removed the temporary file and reported the error, so
    // just the state is left to clear. The caller sees a normal return.
    s.reset();
    return;
  } catch (...) {
    // Other exceptions come from places that know nothing of the file, so it is dropped here
    // before the state is reset and the exception goes on.
    abandonOutput();
    s.reset();
    throw;
  }
  s.reset();
}

}  // namespace qjit::be
