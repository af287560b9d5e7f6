// The in-memory object writer, the object format "MEM": hands the compiled
// class's segments to the kernel's output handler of the request. One kernel
// segment per piece (code with its null-check and stack-trace tables, data,
// the descriptor with its negative part in one block), each fixup as one of
// the kernel's fixup kinds, then the labels of the objects.
//
// Fixup kinds of the code definitions and their kernel kinds:
//   3, 4 -> absolute 64-bit; 5 -> absolute 64-bit through a thunk;
//   6 -> 32-bit offset; 7 -> 32-bit relative; 9, 10 -> 16-bit type index;
//   13 -> string literal reference; 14 -> byte-string value; 15 -> offset
//   from the component base. Every other kind is refused.
//
// Module state lives from one write's symbol pass to its end.
#pragma once

#include <cstdint>
#include <span>

#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/tcfTables.h"
#include "runtime/jit/CompilerInterface.h"

namespace qjit::be {

using qkrn::common::jit::CompilerOutputHandler;
using qkrn::common::jit::KernelFixupKind;
using qkrn::common::jit::SegmentID;
using qkrn::common::jit::SymbolID;

// The object walk of the in-memory writer: every category of the module walk
// goes to one operation on the object.
class MemObjectVisitor : public ModuleObjectVisitor {
 public:
  virtual void visitObject(fe::IRObject* object) = 0;

  void visitMethodData(MethodDataSymbol* symbol) override { visitObject(symbol); }
  void visitArraySymbol(ArrayTypeSymbol* symbol) override { visitObject(symbol); }
  void visitSymbol(fe::IRObject* symbol) override { visitObject(symbol); }
  void visitClassObject(fe::IRObject* object) override { visitObject(object); }
  void visitMethod(fe::JMethod* method) override;
  void visitStaticField(fe::JStaticField* field) override;
  void visitModuleObject(fe::IRObject* object) override { visitObject(object); }

 protected:
  ~MemObjectVisitor() = default;
};

struct formMem {
  static void init();
  // The handler of the current request; none between requests.
  static void setHandler(CompilerOutputHandler* handler);
  static CompilerOutputHandler* handler();

  // The whole write of the current class.
  static void write();
  static void defineSymbols();
  static void writeModule(const TcfTableSet& tables);
  // The new segment's id, or -1 when none was made.
  static SegmentID writeObject(fe::IRObject* object);
  static void writePair(fe::IRObject* first, fe::IRObject* second, int32_t defaultAlignment);
  static SegmentID writeSegment(SymbolID label, CodeSegmentDef* segment, bool code,
                                int32_t alignment);
  static void applyAddends(CodeSegmentDef* segment);
  static void emitFixups(SegmentID id, CodeSegmentDef* segment, int32_t base);
  static SymbolID arrayTypeSymbol(ArrayTypeSymbol* array);
  static SymbolID symbolOf(fe::IRObject* object);
  static void setSymbol(fe::IRObject* object, SymbolID symbol);
  static bool hasSymbol(fe::IRObject* object);

  // The string literals' symbols of the class being written (kind 13).
  static std::span<const SymbolID> stringSymbols();
  static void setStringSymbols(std::span<const SymbolID> symbols);
  static void clearWriteState();
};

}  // namespace qjit::be
