// fe_model_dump <class dir> <classes...>: models javac-built classes and prints,
// per class, its instance size, depth and virtual-table length, every field
// with its offset, every method with its descriptor, slot and link name, its
// slot table and finalizer. The dump is made in two requests of one process,
// which must print the same text.
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/pcFinalizers.h"
#include "tests/compiler/testing/ModelFixture.h"

using namespace qjit;
using fe::JClass;

namespace {

// Gives class, name and descriptor as one text, such as "p/A.run(I)V". The class is the one that
// owns the member, which shows where an inherited method comes from.
std::string describe(fe::JMember* m) {
  return m->ownerClass()->className().str() + "." + m->nameString().str() +
         fe::ObjNames::memberDescriptor(m).str();
}

std::string dump(const char* dir, const std::vector<std::string>& classes) {
  // The fixture is local, so each call models the classes from scratch. The result is a plain
  // string that outlives it, which lets main compare two runs.
  testing::ModelFixture f;
  f.addClassDir(dir);
  std::string out;
  for (const std::string& name : classes) {
    JClass* cls = f.numbered(name);
    out += "class " + name;
    if (cls->isInterface()) {
      out += " interface vtable " + std::to_string(cls->vtableLength()) + "\n";
    } else {
      out += " size " + std::to_string(cls->instanceSize()) + " depth " +
             std::to_string(cls->indexM()) + " vtable " + std::to_string(cls->vtableLength()) +
             "\n";
    }
    for (fe::JMember* m : *cls->fieldArray) {
      out += "  field " + m->nameString().str() + " " + fe::ObjNames::memberDescriptor(m).str();
      // Only instance fields have an offset; for the others number() isn't printed, and the link
      // name stands in its place.
      if (auto* field = dynamic_cast<fe::JInstanceField*>(m)) {
        out += " offset " + std::to_string(field->number());
      } else {
        out += " static link " + fe::ObjNames::linkName(m, true).str();
      }
      out += "\n";
    }
    for (fe::JMember* m : *cls->methodArray) {
      auto* method = static_cast<fe::JMethod*>(m);
      out += "  method " + m->nameString().str() + " " + fe::ObjNames::memberDescriptor(m).str();
      if (auto* v = dynamic_cast<fe::JVirtualMethod*>(method)) {
        // A negative slot means that the method has none. Methods that aren't virtual print
        // nothing about slots.
        int32_t s = v->slotIfNumbered();
        out += s >= 0 ? " slot " + std::to_string(s) : " no slot";
      }
      if (method->accessBit9()) out += " abstract copy";
      out += " link " + fe::ObjNames::linkName(m, true).str() + "\n";
    }
    const std::vector<fe::JMethod*>& slots = cls->slotTable();
    // The table is printed besides the methods because it also shows inherited entries, each with
    // the class whose method runs.
    for (size_t i = 0; i < slots.size(); ++i) {
      out += "  slot " + std::to_string(i) + " runs " + describe(slots[i]) + "\n";
    }
    // Interfaces are left out because finalizerOf fails for them.
    if (!cls->isInterface()) {
      fe::JMethod* fin = fe::pcFinalizers::finalizerOf(cls);
      out += "  finalizer " + (fin == nullptr ? std::string("none") : describe(fin)) + "\n";
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status 2 means wrong usage, 1 means that the two dumps differ, and 0 means that they
  // agree.
  if (argc < 3) {
    std::fprintf(stderr, "usage: fe_model_dump <class dir> <classes...>\n");
    return 2;
  }
  std::vector<std::string> classes(argv + 2, argv + argc);
  std::string first = dump(argv[1], classes);
  std::string second = dump(argv[1], classes);
  // Printed before the comparison, so the first dump reaches stdout even when the second differs
  // and goes to stderr.
  std::fputs(first.c_str(), stdout);
  if (first != second) {
    std::fprintf(stderr, "the second request dumped differently:\n%s", second.c_str());
    return 1;
  }
  return 0;
}
