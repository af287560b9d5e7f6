// fe_declare_dump <class dirs> <classes...>: declares javac-built classes
// through the driver's requests over the fake kernel and
// prints, per class, its access and state words, whether it is trusted, its
// version and code-free size, its source name, supertypes and member
// classes, every field and method (descriptor, access flags, the front
// end's flag words, thrown classes, deprecation), its string constants, and
// the exception and message of an error class. The dump is made in two
// requests of one process, which must print the same text. Class
// directories are separated by ':' and searched in order.
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/ObjNames.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "tests/compiler/testing/DriverRequestFixture.h"

using namespace qjit;

namespace {

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void dumpMembers(fe::JClass* cls, std::string& out) {
  for (fe::IRObject* o = cls->firstField(); o != nullptr; o = o->next) {
    auto* f = static_cast<fe::JVarMember*>(o);
    out += "  field " + f->nameString().str() + " " + fe::ObjNames::memberDescriptor(f).str() +
           " access " + hex(f->access) + " flags " + hex(f->varFlags);
    if (dynamic_cast<fe::JStaticField*>(f) != nullptr) out += " static";
    out += "\n";
  }
  for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
    auto* m = static_cast<fe::JMethod*>(o);
    out += "  method " + m->nameString().str() + " " + fe::ObjNames::memberDescriptor(m).str() +
           " access " + hex(m->access) + " flags " + hex(m->flags);
    for (fe::ThrownClassIterator it = m->thrownIterator(); it.hasNext();) {
      out += " throws " + it.next()->className().str();
    }
    out += "\n";
  }
}

std::string dump(const char* dir, const std::vector<std::string>& classes) {
  testing::DriverRequestFixture front;
  std::string dirs = dir;
  for (size_t from = 0; from <= dirs.size();) {
    size_t colon = dirs.find(':', from);
    if (colon == std::string::npos) colon = dirs.size();
    front.addClassDir(dirs.substr(from, colon - from));
    from = colon + 1;
  }
  std::string out;
  for (const std::string& name : classes) {
    fe::JClass* cls = front.get(name);
    // A class declared earlier as a reference has its parts still pending.
    cls->ensureParts(cls->pending);
    out += "class " + name + "\n";
    out += "  access " + hex(cls->access) + " state " + hex(cls->state) + " trusted " +
           (cls->trusted ? "yes" : "no") + " version " + std::to_string(cls->majorVersion) + "." +
           std::to_string(cls->minorVersion) + " code-free " + std::to_string(cls->codeFreeSize) +
           "\n";
    // A class whose supertype has no class file is special by it (the
    // driver's special class of that name).
    if (cls->stateBit19()) {
      out += "  special by " + cls->specialTarget()->className().str() + "\n";
      continue;
    }
    if (const fe::NodeTriple* body = cls->classAttrBody()) {
      out += "  error " + std::to_string(body->code) + " " + quoted(body->message.str()) + "\n";
      continue;
    }
    if (const u::ClassFileRecord* record = front.recordOf(cls)) {
      fe_jbc::jbcFront::setSourceName(*record, cls->className());
      out += "  source " + fe_jbc::jbcFront::sourceName().str() + "\n";
    }
    if (fe::JClass* super = cls->superclass()) out += "  super " + super->className().str() + "\n";
    for (fe::ClassRefIterator it = cls->refIterator(); it.hasCurrent();) {
      out += "  interface " + it.next()->className().str() + "\n";
    }
    if (cls->innerClasses != nullptr) {
      for (const fe::ClassSlot& slot : *cls->innerClasses) {
        out +=
            "  member class " + slot.cls->className().str() + " flags " + hex(slot.number) + "\n";
      }
    }
    dumpMembers(cls, out);
    if (fe::JClassObj* strings = cls->strings) {
      for (int32_t i = 0; i < strings->count(); ++i) {
        out += "  string " + std::to_string(i) + " " + quoted(strings->stringAt(i).str()) + "\n";
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fe_declare_dump <class dirs> <classes...>\n");
    return 2;
  }
  std::vector<std::string> classes(argv + 2, argv + argc);
  std::string first = dump(argv[1], classes);
  std::string second = dump(argv[1], classes);
  std::fputs(first.c_str(), stdout);
  if (first != second) {
    std::fprintf(stderr, "the second request dumped differently:\n%s", second.c_str());
    return 1;
  }
  return 0;
}
