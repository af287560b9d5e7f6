// Answers the sites of the selection fixtures through the object model, one
// line per site in the form `java` prints them (see run_selection.py):
//   fe_select_tool <class dir> <site class dir> <sites.txt>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/pcO.h"
#include "tests/compiler/testing/ModelFixture.h"

using namespace qjit;
using fe::JClass;
using fe::JMethod;
using fe::NameTable;

namespace {

std::string qualified(fe::JMember* m) {
  return m->ownerClass()->className().str() + "." + m->nameString().str();
}

// Method resolution: the class and its superclasses, then the superinterfaces
// (a concrete one first). Abstract copies made by numbering do not count.
JMethod* resolveMethod(JClass* cls, const fe::Name& name, const fe::Name& desc) {
  for (JClass* c = cls; c != nullptr; c = c->superclass()) {
    JMethod* m = c->findMethod(name, desc);
    if (m != nullptr && !m->accessBit9()) return m;
  }
  std::vector<JClass*> work{cls};
  JMethod* abstractOne = nullptr;
  for (size_t i = 0; i < work.size(); ++i) {
    JClass* c = work[i];
    if (c != cls || c->isInterface()) {
      JMethod* m = c->findMethod(name, desc);
      if (m != nullptr && !m->accessBit9()) {
        if (!m->isAbstract()) return m;
        if (abstractOne == nullptr) abstractOne = m;
      }
    }
    for (JClass* s : c->superinterfaces()) work.push_back(s);
    if (!c->isInterface() && c->superclass() != nullptr) work.push_back(c->superclass());
  }
  return abstractOne;
}

std::string answer(testing::ModelFixture& f, const std::string& site, const std::string& query) {
  std::istringstream q(query);
  std::string kind, a, b, name, desc;
  q >> kind >> a >> b >> name;
  if (kind == "field") {
    desc = name;
    name = b;
    auto* field = f.get(a)->findMemberInSupers(NameTable::intern(name), NameTable::intern(desc));
    return field == nullptr ? "NoSuchFieldError" : "got " + qualified(field);
  }
  q >> desc;
  JClass* from = f.get(site);
  JClass* recv = f.get(a);
  JClass* s = f.get(b);
  if (!s->isAccessibleFrom(from) || !recv->isAccessibleFrom(from)) return "IllegalAccessError";
  if (kind != "special") {
    fe::Numerate::numberClass(recv);
    if (recv->isSpecialOrStub()) return "VerifyError";
  }
  JMethod* m = resolveMethod(s, NameTable::intern(name), NameTable::intern(desc));
  if (m == nullptr) return "NoSuchMethodError";
  if (!fe::pcO::isAccessibleUnqualified(m, from)) return "IllegalAccessError";
  if (m->isStatic()) return "IncompatibleClassChangeError";
  fe::OverrideResult r;
  if (kind == "special") {
    fe::pcO::findOverride(from, m, r);
  } else {
    fe::pcO::findOverriding(m, recv, r);
  }
  switch (r.kind) {
    case 0:
      break;
    case 1:
      return "AbstractMethodError";
    case 2:
      return "IllegalAccessError";
    case 3:
      return "IncompatibleClassChangeError";
    default:
      return "VerifyError";
  }
  std::string ran = "ran " + qualified(r.method);
  // Compiled code dispatches an invokevirtual through the slot of the method
  // that the static class declares or inherits (an abstract copy for an
  // interface method): the virtual table must run the selected method.
  JMethod* slotted = m;
  if (m->ownerClass()->isInterface()) {
    slotted = s->findMethodInSupers(NameTable::intern(name), NameTable::intern(desc));
  }
  if (kind == "virtual" && slotted != nullptr && slotted->hasSlot()) {
    auto* vm = static_cast<fe::JVirtualMethod*>(slotted);
    JMethod* runs = recv->slotTable().at(static_cast<size_t>(vm->slot()));
    if (runs != r.method) ran += " (slot table runs " + qualified(runs) + ")";
  }
  return ran;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fe_select_tool <class dir> <site class dir> <sites.txt>\n");
    return 2;
  }
  std::ifstream sites(argv[3]);
  std::string line;
  testing::ModelFixture f;
  f.addClassDir(argv[1]);
  f.addClassDir(argv[2]);
  while (std::getline(sites, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '|');) fields.push_back(part);
    const std::string& n = fields.at(0);
    std::string site = fields.at(1) + "/Site" + n;
    std::printf("site %s: %s\n", n.c_str(), answer(f, site, fields.at(4)).c_str());
  }
  return 0;
}
