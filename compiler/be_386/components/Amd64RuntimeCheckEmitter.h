// The x86-64 emitter of field accesses, allocations, array accesses and type
// tests on members and classes the compiler resolved: each operation pops
// its operands from the operand stack and pushes its result there.
//
// Class initialisation follows the Java rules: `new`, the static-field
// accesses (of the field's declaring class) and static calls test the
// type descriptor's initialised word and call Q2J_INIT_CLASS when the class
// or a superclass has a static initialiser; instance accesses make only the
// activation check.
//
// The bytecode operations by constant-pool index resolve the reference
// through the method's constant-pool view: a resolved member or class takes
// the operations below, one the compiler knows only by name goes to the
// meta-access emitter, and a failed one becomes the throw of its linkage
// error.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "assembler/Assembler.h"
#include "compiler/be_386/components/RuntimeCheckEmitter.h"
#include "compiler/fe_jbc/BytecodeVocabulary.h"

namespace qjit::be386 {

class CodeEmitter;
class CallLowering;
class MetaAccessEmitter;

class Amd64RuntimeCheckEmitter final : public RuntimeCheckEmitter {
 public:
  using GPR = qkrn::assembler::md::GPR;
  // Type-descriptor words the inline type tests read.
  static constexpr int32_t kInitialisedDisp = 0x50;
  static constexpr int32_t kLevelDisp = 0xb4;
  static constexpr int32_t kDisplayDisp = 0xb8;
  static constexpr int32_t kOverflowDisplayDisp = 0xe8;
  static constexpr int32_t kInlineDisplayLevels = 6;

  explicit Amd64RuntimeCheckEmitter(const CodeGenEnvironment& environment);

  // The entry check of a static method: its own class's initialisation.
  void initialisationCheck() override;
  void getField(int32_t cpIndex) override;
  void putField(int32_t cpIndex) override;
  void getStatic(int32_t cpIndex) override;
  void putStatic(int32_t cpIndex) override;
  void newObject(int32_t cpIndex) override;
  void newReferenceArray(int32_t cpIndex) override;
  void newMultiArray(int32_t cpIndex, int32_t dimensions) override;
  void instanceOf(int32_t cpIndex) override;
  void checkCast(int32_t cpIndex) override;
  void classConstant(int32_t cpIndex) override;
  void throwResolutionError(const ResolutionError& error) {
    throwResolutionError(error.proc, error.message);
  }
  void getInstanceField(const CodeGenField& field, TypeKind kind);
  void putInstanceField(const CodeGenField& field, TypeKind kind);
  void getStaticField(const CodeGenField& field, const CodeGenClass& cls, TypeKind kind);
  void putStaticField(const CodeGenField& field, const CodeGenClass& cls, TypeKind kind);
  void allocate(const CodeGenClass& cls);
  void newPrimitiveArray(TypeKind kind) override;
  // The constant-pool index forms stay reachable beside the resolved ones.
  using RuntimeCheckEmitter::checkCast;
  using RuntimeCheckEmitter::instanceOf;
  using RuntimeCheckEmitter::newMultiArray;
  using RuntimeCheckEmitter::newReferenceArray;
  void newReferenceArray(const CodeGenClass& element);
  void newMultiArray(const CodeGenClass& arrayClass, int32_t dimensions);
  void arrayLength() override;
  void arrayLoad(TypeKind kind) override;
  void arrayStore(TypeKind kind) override;
  void checkCast(const CodeGenClass& cls);
  void instanceOf(const CodeGenClass& cls);
  void activationCheck(const CodeGenClass& cls);
  bool needsActivationCheck(const CodeGenClass& cls) const;
  void initialisationCheck(const CodeGenClass& cls);
  // The throw of a linkage error recorded at compile time.
  void throwResolutionError(RuntimeEntry entry, const std::string& message);

 private:
  // Interface values are plain references on x86-64.
  static TypeKind plainKind(TypeKind kind) {
    return kind == TypeKind::INTERFACE ? TypeKind::CLASS : kind;
  }
  // Stores `value` (and `high`, the high word of a two-word value) into
  // the field at `destination`.
  void storeField(TypeKind kind, GPR value, GPR high,
                  const qkrn::assembler::md::AddrMode& destination, const CodeGenField& field);
  // Loads the ancestor of `reg`'s class at `level` into `reg` (its type
  // descriptor in `reg` on entry); a class above the descriptor's level
  // branches to `fail`.
  void loadAncestor(GPR reg, int32_t level, qkrn::assembler::Label* fail);
  // The activation check with `live` kept across its runtime call.
  void activationCheckKeeping(const CodeGenClass& cls, std::initializer_list<GPR> live);
  bool managed() const;
  fe_jbc::ConstantPoolView& pool() const;
  // The state of a reference; an unknown state is the unreachable case.
  static int32_t stateOf(const ConstantPoolReference* ref);
  void fieldByIndex(int32_t cpIndex, fe_jbc::FieldAccessKind kind);
  // The class of a class reference in state 1 or 3.
  static const CodeGenClass& classOf(const ConstantPoolReference& ref);
  // A bytecode on a class by index: `resolved` or `linked` by the class
  // reference's state, the throw of its linkage error when it failed.
  void classByIndex(int32_t cpIndex, const std::function<void(const CodeGenClass&)>& resolved,
                    const std::function<void(const CodeGenClass&)>& linked);
  MetaAccessEmitter& meta() const;
  CodeEmitter& e() const;
  CallLowering& calls() const;
};

}  // namespace qjit::be386
