// Numbering of the object model: field offsets and instance sizes, virtual
// slots, virtual-table lengths and inheritance depths, the root class's
// monitor word "<jsync>", and the final order of a class's members.
//
// A method fills every inherited slot whose occupant or creating method it
// overrides; a package-private method that would share the slot of a public or
// protected method gets a slot of its own. `JClass.slotTable` (slot -> method
// run) is the one source of a class's virtual table.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/fe/JClass.h"

namespace qjit::fe {

struct NumberingCell {
  int32_t align = 0;
  int32_t size = 0;
  int32_t offset = -1;
  JInstanceField* field = nullptr;  // the field a slot stands for, if any
};

struct Numerate {
  static void init();
  static void numberClass(JClass* cls);
  static bool numberFields(JClass* cls);
  static bool numberMethods(JClass* cls);
  static bool checkOverrides(JClass* cls);
  static void completeMembers(JClass* cls);
  // Member stubs: depths and state bit 2, no slots.
  static void numberStubMethods(JClass* cls);
  // Puts the static initializer of a kernel class into the sorted order.
  static IRObject* placeClassInitializer(JClass* cls);
  // Stores the slot at index i, growing (or making) the array.
  static std::vector<NumberingCell>* growWorkArray(std::vector<NumberingCell>* array, int32_t i,
                                                   const NumberingCell& cell);
  static const std::vector<JMember*>& emptyMembers();
  static void sortMethodList(JClass* cls);
  static int32_t assignOffsets(int32_t start, std::vector<NumberingCell>& slots);
  static int32_t sizeOfForm(int form);
  static int32_t sizeOfType(const IRType* type) { return sizeOfForm(type->form); }
  // The alignment of data of that many bytes: 1, 2, 4 or 8, the largest that
  // is not above the size (1 for an empty or unknown size, 8 from 8 bytes).
  static int32_t sizeForCode(int32_t size);
  static int32_t offsetAlignment(int32_t x);
  static int32_t alignUp(int32_t x, int32_t a);
  static int32_t gapTo(int32_t x, int32_t a);
  static int32_t compareNames(const Name& a, const Name& b);
  static int32_t compareMethods(IRObject* a, IRObject* b);
  static std::vector<JMember*> collectMembers(IRObject* first, bool skipHidden);
  static void assertFieldOrderFinal(JClass* cls);
  static IRObject* firstMethodOf(JClass* cls);
  static Name monitorFieldName();
};

// The frozen member arrays that the class table asks numbering for.
class NumerateClassOp {
 public:
  // Fields without hidden ones, sorted by name and descriptor.
  std::vector<JMember*>* sortedFields(JClass* cls);
  // Methods without hidden ones, sorted by name and descriptor: the class's
  // member look-ups search the frozen array by halves. A class read from a
  // class file lists its methods in that order already; a class the kernel
  // describes lists them in the kernel's index order.
  std::vector<JMember*>* sortedMethods(JClass* cls);
};

// The extra-checks pass: hierarchy rules that code generation relies on and
// the helpers numbering needs.
struct ExtraPass {
  // Checks and completes a class once (module-object flag 11): marks members
  // that share a name (bit 5), records a public static main (state bit 20),
  // then checks the alias target, or the superclass and the interfaces.
  // Each native method gets its static counterpart unless the class's
  // natives are never compiled nor called through the class
  // (`nativeCounterparts` false: the kernel's compiler interface class).
  static void checkClass(JClass* cls, bool nativeCounterparts = true);
  // The member checks of checkClass for methods declared after their class
  // was checked (a class whose natives have no counterparts): `others`, the
  // class's method list, may hold them too.
  static void checkDeclaredMethods(JClass* cls, const std::vector<JMethod*>& declared,
                                   IRObject* others);
  // A class whose superclass or an interface is special, an alias or a class
  // stub becomes an alias of it or the same kind of stub; true when changed.
  static bool propagateStubs(JClass* cls);
  // Overriding a final method: warning 410 and the class becomes a stub.
  static bool checkFinalOverride(JMethod* overridden, JClass* cls);
  // An abstract copy of an interface method at the front of the method list.
  static JVirtualMethod* addAbstractVirtualCopy(JMethod* method, JClass* cls);
  static void init();
  // The pass for a class read from a class file: checks it and the classes
  // it refers to, settles replaceable methods, drops method bodies and
  // indexes the string constants of static fields.
  static void run(JClass* cls);
  // Whether native methods get bodies calling their counterparts (the
  // option "neverbasnative", read by run).
  static void setNativeBodies(bool on);
  // The element class of an array type (or a class type) is checked and
  // recorded by the owner.
  static void checkArrayElementClass(JClass* owner, IRType* type);
  // Carries the class-number form of a signature to an overriding method.
  static void propagateSignatureForm(JMethod* overridden, JMethod* overriding);
  // The visitor that checks the element classes of a signature's types.
  static JMethod::TypeVisitor& signatureVisitor();
};

}  // namespace qjit::fe
