// The back end's bookkeeping for the class being compiled (the "module"):
// attachment cells of IR objects (among them an object's location inside a
// segment), the module's five named segments, the symbols the back end
// invents for it (raw procedures and data, constants, array-type and method
// data symbols), the code generator's option word and CPU values, the rules
// that decide which members get code or storage, and the walk that hands
// every object of the module to an output writer in a fixed order.
//
// The state is global and reset per class: one compilation runs at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/fe/IRObject.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"

namespace qjit::be {

// The location attribute (tag 13): segment and offset of an object.
class OpAttrExt final : public fe::IRExtCell {
 public:
  const char* recordKind() const override { return "OpAttrExt"; }
  fe::IRObject* segment = nullptr;
  int32_t offset = 0;
};

// A data symbol standing for an array type of a dialect class.
class ArrayTypeSymbol final : public fe::IRObject {
 public:
  const char* recordKind() const override { return "ArrayTypeSymbol"; }
  fe::JClass* cls = nullptr;
  fe::IRObject* element = nullptr;
  int32_t dims = 0;
};

// The module's own type descriptor of a placeholder class (a class the
// kernel did not supply, one that stands for another, or one with state
// bit 24): the kernel resolves it by name through the referring class's
// loader when it is first used. One per placeholder class and module.
class LocalTypeSymbol final : public fe::IRObject {
 public:
  // One use of a member of the placeholder: its name, descriptor and the
  // kernel's member tag (the use's kind in the low bits, bit 7 for a member
  // named through an interface). Its value lives in the descriptor's cell
  // at 0x38 + 8 * slot, -1 until the kernel resolves it.
  struct Member {
    fe::Name name;
    fe::Name descriptor;
    uint8_t tag = 0;
  };
  // Bit 7 of a member tag: the reference names an interface member.
  static constexpr uint8_t kInterfaceMember = 0x80;

  const char* recordKind() const override { return "LocalTypeSymbol"; }
  // The kernel's tag of a use by its link-cache kind (1 to 4 the virtual,
  // special, static and interface calls; 5 to 8 the instance-field store
  // and load and the static-field store and load): tags 0 to 7.
  static uint8_t tagOfLinkKind(int32_t kind, bool interfaceMember);
  // The slot of a use: the one the module already has for the same name,
  // descriptor and tag, or a new one at the end.
  int32_t memberSlot(const fe::Name& name, const fe::Name& descriptor, uint8_t tag);
  int32_t memberCount() const { return static_cast<int32_t>(members.size()); }

  fe::JClass* placeholder = nullptr;
  fe::JClass* referrer = nullptr;
  // The members of the placeholder the module's code names, in slot order.
  std::vector<Member> members;
};

// The data symbol of a method referred to by a dialect class.
class MethodDataSymbol final : public fe::IRObject {
 public:
  const char* recordKind() const override { return "MethodDataSymbol"; }
  fe::JClass* cls = nullptr;
  fe::JMethod* method = nullptr;
  fe::IRObject* link = nullptr;
  int32_t value = 0;
};

// A constant owned by the runtime pseudo-class that stands for a value.
class RuntimeConstantSymbol final : public fe::IRObject {
 public:
  const char* recordKind() const override { return "RuntimeConstantSymbol"; }
  fe::IRObject* valueObject = nullptr;
};

// The data symbol of one 8-bit text (a descriptor's name or signature text),
// referred to with fixup kind 14.
class TextSymbol final : public fe::IRObject {
 public:
  const char* recordKind() const override { return "TextSymbol"; }
  fe::Name text;
};

// The module walk's visitor; the output writers subclass it.
class ModuleObjectVisitor {
 public:
  virtual void visitMethodData(MethodDataSymbol* symbol) = 0;
  virtual void visitArraySymbol(ArrayTypeSymbol* symbol) = 0;
  virtual void visitSymbol(fe::IRObject* symbol) = 0;
  virtual void visitClassObject(fe::IRObject* object) = 0;
  virtual void visitMethod(fe::JMethod* method) = 0;
  virtual void visitStaticField(fe::JStaticField* field) = 0;
  virtual void visitModuleObject(fe::IRObject* object) = 0;

 protected:
  ~ModuleObjectVisitor() = default;
};

struct opAttrs {
  // Option word bits.
  enum OptionBit : int {
    kGenFrame = 0,
    kNoOptimize = 1,
    kMultithread = 2,
    kSpace = 3,
    kLineNo = 4,
    kGenDebug = 5,
    kGenDll = 6,
    kAsmListing = 7,
    kDbgNestedProc = 8,
    kNoRegVars = 9,
    kJit = 10,
    kNoPushExecEnv = 11,
    kGenStackTrace = 12,
    kNoTimeStamps = 13,
  };
  static constexpr int8_t kTagLocation = 13;
  static constexpr int kSegmentKinds = 5;

  // Module life.
  static void init();
  static void prepareModule();
  static void resetModule();
  static fe::JClass* currentModule();
  static void setCurrentModule(fe::JClass* cls);
  static fe::JMethod* currentProc();
  static void setCurrentProc(fe::JMethod* method);
  static bool is64Bit();
  // Tests and the option reader choose the target directly.
  static void set64Bit(bool on);

  // Option word and CPU values.
  static uint32_t optionWord();
  static void setOptionWord(uint32_t word);
  static bool optionBit(int bit) { return (optionWord() & (1u << bit)) != 0; }
  static uint8_t cpu();
  static void setCpu(uint8_t index);
  static uint8_t minCpu();
  static void setMinCpu(uint8_t index);

  // Attachments.
  static fe::IRExtCell* findAttr(fe::IRObject* object, int8_t tag);
  static void addAttr(fe::IRObject* object, fe::IRExtCell* cell, int8_t tag);
  static void removeAttr(fe::IRObject* object, int8_t tag);
  static void setLocation(fe::IRObject* object, fe::IRObject* segment, int32_t offset);
  static bool hasLocation(fe::IRObject* object);
  static fe::IRObject* locationSegment(fe::IRObject* object);
  static int32_t locationOffset(fe::IRObject* object);

  // Segments (kind 0 is the class's own object).
  static fe::IRObject* newSegment(int32_t kind);
  static fe::IRObject* segment(int32_t kind);
  // The symbol that type-index fixups name for a class: the IR object that
  // stands for the class (segment 0 when it is the current module), or the
  // module's local type symbol of a placeholder class.
  static fe::IRObject* typeDescriptorSymbol(fe::JClass* cls);
  // The current module's local type symbol of a placeholder class, found or
  // made (listed with the module's symbols).
  static LocalTypeSymbol* localTypeSymbol(fe::JClass* cls);
  // The current module's local type symbols, oldest first.
  static std::vector<LocalTypeSymbol*> localTypeSymbols();

  // Symbols of the current module.
  static fe::IRObject* findSymbol(const fe::Name& name);
  static fe::IRObject* rawProcSymbol(const fe::Name& name);
  static fe::IRObject* rawDataSymbol(const fe::Name& name, fe::IRType* type);
  static fe::IRObject* blockSymbol(const fe::Name& name, int32_t n);
  static fe::IRObject* emptyDataSymbol(const fe::Name& name);
  // module: the owner; none means the current module.
  static fe::IRObject* constSymbol(const fe::Name& name, fe::IRType* type, fe::JClass* module);
  static fe::IRObject* constSymbolHere(const fe::Name& name, fe::IRType* type) {
    return constSymbol(name, type, nullptr);
  }
  // The name must be none and the value given.
  static RuntimeConstantSymbol* runtimeConstant(const fe::Name& name, fe::IRObject* value);
  static fe::IRObject* anonymousConstant();
  static ArrayTypeSymbol* arrayTypeSymbol(fe::JClass* cls, fe::IRObject* element, int32_t dims);
  static MethodDataSymbol* procSymbol(fe::JClass* cls, fe::JMethod* method);
  static fe::IRObject* codeSegmentSymbol(fe::JMethod* method);
  // The type of every array-type symbol (set per module by opDef).
  static void setArraySymbolType(fe::IRType* type);
  static fe::IRType* arraySymbolType();

  // Selection and walk.
  static void collectModuleObjects(ModuleObjectVisitor& visitor);
  static bool isPlainClass(fe::JClass* cls);
  static bool isEmitted(fe::IRObject* member);
  static bool hasConstantValue(fe::JStaticField* field);
  static bool isReferenceType(fe::IRType* type);
  static bool isTwoSlot(fe::IRType* type);
  static bool takesExecEnv(fe::JMethod* method);
  static int32_t stackArgWords(fe::JMethod* method, bool withExecEnv);
  static int32_t syntheticArgWords(fe::JMethod* method);
  // None when the owner number is negative.
  static fe::Name ownerClassName(fe::IRObject* object);
  static bool isExternal(fe::IRObject* object);

  // Services of the driver's writers.
  // Whether the method gets a body: not abstract, with a body node or a
  // body attribute.
  static bool methodBodyCheck(fe::JMethod* method);
  // Declares another class as an external reference of the output: false
  // when output goes to memory or the class is the current module.
  static bool declareExternal(fe::JClass* module);
  static bool isDeclaredExternal(fe::JClass* module);
  // Whether the object is defined in another compiled component than the
  // class being written (file output only), and that component's name.
  static bool declareExternal(fe::IRObject* object) { return isExternal(object); }
  static fe::Name componentOf(fe::IRObject* object) { return ownerClassName(object); }
  // A text's data symbol; a given name must not be empty, the text must be
  // given. Named symbols are listed with the module's symbols.
  static TextSymbol* newTextSymbol(const fe::Name& name, const fe::Name& text);
  static TextSymbol* byteStringSymbol(const fe::Name& name, const fe::Name& text) {
    return newTextSymbol(name, text);
  }
  // The slot of a native method's static counterpart, which selects its
  // thunk.
  static int32_t nativeIndex(fe::JMethod* method);
  // The bytes of the method's stack arguments (machine words of the target).
  static int32_t stackParamSize(fe::JMethod* method, bool withExecEnv);
};

}  // namespace qjit::be
