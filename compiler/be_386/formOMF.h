// The object-module writer, the object format "OMF": writes the compiled
// class as a file of checksummed records (layout in aot/omf/OmfFormat.h and
// aot/README.md) instead of handing it to the kernel. One class module per
// file, followed by a stack-trace module when GenStackTrace asks for one.
//
// Every object of the class gets a placement (`OmfObjectInfo`): one of the
// nine fixed segments with an offset, a code segment of its own (10 and up),
// an external number, or a string record. The passes then write the
// segment records, the data with their fixups, line numbers, public symbols
// and the export table.
//
// The file is `<output directory>/<package dirs>/<Class>.obj`: the package
// directories are made under the output directory, a name with an empty,
// "." or ".." segment or an absolute name is refused, the module is written
// to a temporary file beside the target and renamed into place only when
// complete; on any failure the temporary file is removed.
//
// The writer's state (`OmfGeneration`) is one object, reset at the start of
// every generation; the placement records it attaches are removed at its end.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/base/Name.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/tcfTables.h"

namespace qjit::be {

// Placement of one object (attribute tag 90; object flag 17 says it is
// present): segment 1 to 9 a fixed segment, 10 and up a code segment of its
// own, 0 known only as an external, -1 a string record.
class OmfObjectInfo final : public fe::IRExtCell {
 public:
  static constexpr int8_t kTag = 90;
  const char* recordKind() const override { return "OmfObjectInfo"; }
  int32_t segment = 0;
  int32_t offset = 0;
  int32_t external = -1;
};

// The object walk under the writer's names: the module walk's categories
// forwarded to the seven operations the passes override. What a visitor
// does not override lands in `visitObject`, which does nothing.
class OmfObjectVisitor : public ModuleObjectVisitor {
 public:
  virtual void visitAbsentType(fe::IRObject* type) { visitObject(type); }
  virtual void visitArrayType(ArrayTypeSymbol* type) { visitObject(type); }
  virtual void visitObject(fe::IRObject*) {}
  void visitClassObject(fe::IRObject* object) override { visitObject(object); }
  void visitMethod(fe::JMethod* method) override { visitObject(method); }
  virtual void visitField(fe::JStaticField* field) { visitObject(field); }
  virtual void visitClass(fe::IRObject* descriptor) { visitObject(descriptor); }

  // The module walk's own categories.
  void visitMethodData(MethodDataSymbol* symbol) final { visitObject(symbol); }
  void visitArraySymbol(ArrayTypeSymbol* symbol) final { visitArrayType(symbol); }
  void visitSymbol(fe::IRObject* symbol) final;
  void visitStaticField(fe::JStaticField* field) final { visitField(field); }
  void visitModuleObject(fe::IRObject* object) final { visitClass(object); }

 protected:
  ~OmfObjectVisitor() = default;
};

// The state of one generation.
struct OmfGeneration {
  // Output: the final and temporary paths, the open file, its buffer.
  std::string finalPath;
  std::string tempPath;
  int fd = -1;
  uint8_t fileBuffer[4096] = {};
  int32_t fileFill = 0;
  // The record being assembled, its frame header included.
  std::vector<uint8_t> record;
  int32_t position = 0;
  // Sizes and alignment powers of the fixed segments 1 to 9.
  int32_t sizes[10] = {};
  int32_t nextCodeSegment = 10;
  int32_t externalCount = 0;
  int32_t stringCount = 0;
  // The module's kind-1 string records: literal i is string
  // typeNameStrings + i + 1.
  int32_t typeNameStrings = 0;
  bool otherRecordStarted = false;
  uint8_t staticsClass = 3;
  // The export table being collected.
  std::vector<fe::IRObject*> exports;
  int32_t largestExport = -1;
  int32_t exportCount = 0;
  int32_t stackSegmentCounter = 1;
  std::unordered_map<fe::IRObject*, int32_t> exportIndexes;
  // Every placement record attached in this generation.
  std::vector<std::unique_ptr<OmfObjectInfo>> infos;
  std::vector<fe::IRObject*> placed;
  // Options read at the start.
  bool amd64 = true;
  bool dbgOnlyProcs = false;
  bool noexport = false;
  bool reexport = false;
  bool genCPrefix = false;
  fe::Name globalNamePrefix;
  TcfTableSet tables;

  void reset();
};

struct formOMF {
  static void init();
  // Writes the current class (the format's write operation).
  static void generate();
  static OmfGeneration& state();

  // Record output.
  static void startRecord(uint8_t type);
  static void putByte(int32_t b);
  static void putWord(int32_t v);
  static void putDword(uint32_t v);
  static void putIndex(int32_t i);
  static void putBytes(std::span<const uint8_t> bytes);
  static void putChars(const fe::Name& name);
  static void putCString(const fe::Name& name);
  static void putName8(const fe::Name& name);
  static void putName16(const fe::Name& name);
  static int32_t freeSpace();
  static void endRecord(bool force);
  static void writeBytes(const uint8_t* data, int32_t n);
  static void flush();
  static void writeRawU32(uint32_t v);

  // Output file (safe path, temporary file, rename on success).
  static void openOutput();
  static void closeOutput();
  static void abandonOutput();
  // The object file's path below the output directory for a class name in
  // internal form ("p/q/C" gives "p/q/C.obj"), or the empty text when a
  // segment of the name is empty, "." or "..", or the name is absolute.
  static std::string relativeObjectPath(std::string_view className);

  // Placement.
  static void attachInfo(fe::IRObject* object, int32_t segment, int32_t offset);
  static void detachInfo(fe::IRObject* object);
  static OmfObjectInfo* infoOf(fe::IRObject* object);
  static bool isPlaced(fe::IRObject* object);
  static void setExternalNumber(fe::IRObject* object, int32_t n, bool create);
  static void place(fe::IRObject* object, int32_t segment, bool reserve);
  static bool hasFixups(fe::IRObject* object);

  // Names and indexes.
  static fe::Name symbolName(fe::IRObject* object, int32_t form);
  static fe::Name externalName(fe::IRObject* object);
  static fe::Name importedFrom(fe::IRObject* object);
  static bool needsExternal(fe::IRObject* object);
  static int32_t exportIndex(fe::IRObject* object);

  // Passes.
  static void writeModuleHeader(const fe::Name& source, const fe::Name& className,
                                const fe::Name& linkName, bool flag, int32_t b1, bool stack);
  static void writeComment(int32_t commentClass, int32_t subtype);
  static void putRecord(const fe::Name& name, int32_t namesEntry, int32_t segmentClass,
                        int32_t size, int32_t alignment);
  static void writePublic(fe::IRObject* object, const fe::Name& symbol, int32_t kind);
  static void writeData(int32_t segment, int32_t offset, const uint8_t* bytes, int32_t length);
  static void writeFixupEntry(int32_t kind, int32_t offset, int32_t targetKind, int32_t index);
  static void writeModuleEnd();
  static void writeClassHeader();
  static void writeNames();
  static void layoutSegments();
  static void writeExternalsPass();
  static void declareExternal(fe::IRObject* object, bool create);
  static void writeExternal(fe::IRObject* object, const fe::Name& symbol, bool create);
  static void declareFixupTargets(CodeSegmentDef* contents);
  static void writeSegments();
  static void writeStringLiterals(fe::JClassObj* classObject);
  static void writeSegmentContents(int32_t segment, int32_t base, CodeSegmentDef* contents);
  static void writeLineNumbers(int32_t segment, int32_t base, CodeSegmentDef* contents);
  static void writeObjectSymbols(fe::IRObject* object, int32_t kind, bool external);
  static void writeExportTable();
  static void writeStackTraceModule();
  static void writeStackDescriptor(fe::IRObject* method, int32_t segment, int32_t external);
};

}  // namespace qjit::be
