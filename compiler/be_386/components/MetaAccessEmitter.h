// The component that emits field accesses, allocations, type tests and
// method-address loads for classes the compiler knows only by name. Such
// code reaches the member through the runtime's meta entries and keeps each
// resolved address or offset in the class's link cache (the machine words at
// [link symbol + 0x38 + 8 * slot], -1 until resolved), so only the first
// execution of a site calls the runtime. The word after a field's cell holds
// the field's run-time flag: 1 when it holds interface values in the long
// two-word form.
//
// Everything but the long-interface store is shared by the targets;
// `Amd64MetaAccessEmitter` supplies that store for x86-64, where the form
// does not exist.
#pragma once

#include <cstdint>
#include <optional>

#include "assembler/md/AddrMode.h"
#include "assembler/md/Register.h"
#include "compiler/be_386/components/CodeGenComponent.h"
#include "compiler/be_386/components/RuntimeEntry.h"

namespace qjit::be386 {

class CodeEmitter;
class CallLowering;

class MetaAccessEmitter : public CodeGenComponent {
 public:
  using GPR = qkrn::assembler::md::GPR;
  using AddrMode = qkrn::assembler::md::AddrMode;

  // Member kinds of a link-cache load.
  static constexpr int32_t kVirtualMethod = 1;
  static constexpr int32_t kSpecialMethod = 2;
  static constexpr int32_t kStaticMethod = 3;
  static constexpr int32_t kInterfaceMethod = 4;
  static constexpr int32_t kInstanceFieldStore = 5;
  static constexpr int32_t kInstanceFieldLoad = 6;
  static constexpr int32_t kStaticFieldStore = 7;
  static constexpr int32_t kStaticFieldLoad = 8;
  // The first cell of a link cache.
  static constexpr int32_t kLinkCellBase = 0x38;

  using CodeGenComponent::CodeGenComponent;

  // The runtime entry that resolves a cell of the member kind; any other
  // kind is an internal error.
  static RuntimeEntry resolvingEntry(int32_t kind);

  // Loads the address or offset of a member into `dst` (the call lowering
  // uses the method form for calls through the link cache).
  void loadLinkCell(const CodeGenMethod& member, int32_t kind, int32_t index, GPR dst);
  void loadLinkCell(const CodeGenField& member, int32_t kind, int32_t index, GPR dst);

  // The bytecodes of a class known only by name.
  void getStatic(const CodeGenField& field, TypeKind kind);
  void putStatic(const CodeGenField& field, TypeKind kind);
  void getField(const CodeGenField& field, TypeKind kind);
  void putField(const CodeGenField& field, TypeKind kind);
  void newObject(const CodeGenClass& cls);
  // `anewarray` of the element class `element`.
  void newReferenceArray(const CodeGenClass& element);
  void newMultiArray(const CodeGenClass& arrayClass, int32_t dimensions);
  // Pushes the java.lang.Class object of the class (`n` as the entry takes
  // it).
  void classObject(const CodeGenClass& cls, int32_t n);
  void instanceOf(const CodeGenClass& cls);
  void checkCast(const CodeGenClass& cls);

  // The store of a reference on the operand-stack top into `address` in the
  // long two-word form, `table` free for the interface table.
  virtual void storeLongInterfaceField(const CodeGenField& field, GPR address, GPR value,
                                       GPR table) = 0;

 protected:
  CodeEmitter& e() const;
  CallLowering& calls() const;

 private:
  // The cell of a member of `owner`: `flag` (a field only) receives the
  // field's run-time flag from the word after the cell.
  void loadCell(const MemberSlotSource& member, const CodeGenClass& owner, int32_t kind,
                int32_t index, GPR dst, std::optional<GPR> flag);
  void storeThrough(const CodeGenField& field, TypeKind kind, GPR address, std::optional<GPR> flag);
  bool storesLongForm(const CodeGenField& field, TypeKind kind) const;
  // The link symbol of a class known only by name (DIRECT, asserted).
  const CallTarget& linkOf(const CodeGenClass& cls) const;
  const CodeGenClass& innermost(const CodeGenClass& arrayClass) const;
};

class Amd64MetaAccessEmitter final : public MetaAccessEmitter {
 public:
  explicit Amd64MetaAccessEmitter(const CodeGenEnvironment& environment)
      : MetaAccessEmitter(environment, u::Architecture::AMD64) {}
  // The long form does not exist on x86-64: the code reports "Long
  // interfaces are not supported" through VR_FatalError if it ever reaches
  // the store; compilation goes on.
  void storeLongInterfaceField(const CodeGenField& field, GPR address, GPR value,
                               GPR table) override;
};

}  // namespace qjit::be386
