// The ground of the object model (module pcO): the class table, the creation
// of objects in the current environment, member filing and the hooks the
// class and member records ask. It holds no class record's body: JClass and
// its members stand on it, and `pcO`, which makes classes and selects
// methods, stands on them (pcO's services are these and its own).
#pragma once

#include <cstdint>

#include "compiler/base/Hashtable.h"
#include "compiler/fe/ClassResolver.h"
#include "compiler/fe/IRObject.h"

namespace qjit::fe {

class JClass;

// A class's members by name record (open until numbering sorts them).
using MemberTable = u::HashtableData<IRName*, IRObject*>;

// The environment whose position new objects and nodes receive.
class ObjectEnvironment {
 public:
  virtual u::SourcePos position() = 0;

 protected:
  ~ObjectEnvironment() = default;
};

struct pcOTable {
  // Class-table number n -> its class (an index outside the table traps).
  static JClass* classByNumber(int32_t n);
  // The table pcO made for the request (none: no request).
  static void setClassTable(JClass** table, int32_t length);
  static JClass** classTable();
  static int32_t classTableLength();

  static ObjectEnvironment* switchEnvironment(ObjectEnvironment* environment);
  static ObjectEnvironment* switchEnvironmentB(ObjectEnvironment* environment) {
    return switchEnvironment(environment);
  }
  static ObjectEnvironment* currentEnvironment();
  static bool isJitToMem();
  static void setJitToMem(bool on);
  // Kernel initialisation of a new object, which takes the environment's
  // position outside the jit-to-memory mode.
  static void initNewObject(IRObject& object, int8_t mode, int32_t owner);
  static void setExportBits(IRObject* object, uint32_t access);
  static IRObject* linkObject(IRObject* next, IRObject* object);
  static void addUnique(MemberTable* table, IRObject* object);
  static IRObject* lookupObject(MemberTable* table, IRName* name);

  static void setResolver(ClassResolver* resolver);
  static JClass* resolveViaHook(const Name& className, int32_t level);

  // The reference test that JClass.hasRefMatching applies (activation's).
  class RefTest {
   public:
    virtual bool test(JClass* cls, JClass* ref) = 0;

   protected:
    ~RefTest() = default;
  };
  static void setRefTest(RefTest* test);
  static bool refTest(JClass* cls, JClass* ref);
};

}  // namespace qjit::fe
