// The once flags of the small modules: clear until their module, or a module
// that builds on it, is initialised; set for good afterwards.
#include <gtest/gtest.h>

#include "compiler/base/CharClass.h"
#include "compiler/base/FormatIds.h"
#include "compiler/base/Hashtable.h"
#include "compiler/base/MemUtilModule.h"
#include "compiler/base/NameTable.h"
#include "compiler/base/NumUtil.h"
#include "compiler/fe/IRNames.h"
#include "compiler/fe/JUtil.h"
#include "compiler/fe/pcO.h"

namespace qjit::u {
namespace {

struct Flags {
  bool memUtil, charClass, hashtable, formatIds, numUtil;
  bool operator==(const Flags&) const = default;
};

Flags flags() {
  return {MemUtilModule::initialised(), CharClass::initialised(), Hashtable::initialised(),
          FormatIds::initialised(), NumUtil::initialised()};
}

void PrintTo(const Flags& f, std::ostream* os) {
  *os << "{memUtil " << f.memUtil << ", charClass " << f.charClass << ", hashtable " << f.hashtable
      << ", formatIds " << f.formatIds << ", numUtil " << f.numUtil << "}";
}

// One process, one order: each step sets exactly the flags of the modules it
// builds on, and running a step again changes nothing.
TEST(OnceFlags, EachInitialisationSetsTheFlagsOfTheModulesItBuildsOn) {
  ASSERT_EQ(flags(), (Flags{false, false, false, false, false}));
  struct Step {
    const char* name;
    void (*run)();
    Flags after;
  };
  const Step steps[] = {
      // The name table builds on the array copy and the character classes.
      {"NameTable.init", [] { fe::NameTable::init(); }, {true, true, false, false, false}},
      {"NameTable.init again", [] { fe::NameTable::init(); }, {true, true, false, false, false}},
      // The object model builds on the hash tables and the format ids too.
      {"pcO.init", [] { fe::pcO::init(); }, {true, true, true, true, false}},
      {"JUtil.init", [] { fe::JUtil::init(); }, {true, true, true, true, false}},
      // Nothing built so far imports the number utilities; their own
      // initialisation sets their flag.
      {"NumUtil.init", [] { NumUtil::init(); }, {true, true, true, true, true}},
      {"every module again",
       [] {
         MemUtilModule::init();
         CharClass::init();
         Hashtable::init();
         FormatIds::init();
         NumUtil::init();
       },
       {true, true, true, true, true}},
  };
  for (const Step& s : steps) {
    s.run();
    EXPECT_EQ(flags(), s.after) << s.name;
  }
}

}  // namespace
}  // namespace qjit::u
