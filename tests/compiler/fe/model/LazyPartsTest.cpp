// Classes declared at level 2 (parts pending) and made on demand through the
// fixture's completer: nothing is made before it is asked for, a part asked
// for while another class's parts are being made is served in place, and the
// finished model is the one that eager declaration gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/pcO.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/ModelFixture.h"

namespace qjit::fe {
namespace {

using testing::failureOf;
using testing::ModelFixture;
using testing::PartCompleter;

// A small program: package-private and public methods across packages, an
// interface with an abstract method an abstract class leaves open, fields of
// every size.
void define(ModelFixture& f) {
  f.cls("p/I").access(0x601).method("run", "()V", 0x401);
  f.cls("p/A")
      .field("b", "B", 0)
      .field("l", "J", 0)
      .field("s", "Ljava/lang/String;", 0)
      .method("m", "()V", 0)
      .method("n", "()I", 0x1);
  f.cls("p/B")
      .extends("p/A")
      .implements("p/I")
      .access(0x421)
      .field("i", "I", 0)
      .method("m", "()V", 0x1);
  f.cls("q/C").extends("p/B").field("c", "C", 0).method("m", "()V", 0x1).method("run", "()V", 0x1);
  f.cls("q/D").extends("q/C").field("d", "D", 0).method("n", "()I", 0x1);
}

const std::vector<std::string> kClasses = {"p/I", "p/A", "p/B", "q/C", "q/D"};

std::string qualified(JMethod* m) {
  if (m == nullptr) return "none";
  return m->ownerClass()->className().str() + "." + m->nameString().str() + m->descriptor().str();
}

// Everything numbering and selection decide, as text.
std::string dump(ModelFixture& f) {
  std::string out;
  for (const std::string& name : kClasses) {
    JClass* c = f.numbered(name);
    JClass* super = c->superclass();
    out += name + " extends " + (super == nullptr ? "-" : super->className().str());
    out += " size " + std::to_string(c->instanceSize()) + "\n";
    for (IRObject* o = c->firstField(); o != nullptr; o = o->next) {
      auto* field = dynamic_cast<JInstanceField*>(o);
      if (field != nullptr) {
        out += "  field " + o->nameString().str() + " @" + std::to_string(field->number()) + "\n";
      }
    }
    const std::vector<JMethod*>& slots = c->slotTable();
    for (size_t i = 0; i < slots.size(); ++i) {
      out += "  slot " + std::to_string(i) + " " + qualified(slots[i]) + "\n";
    }
  }
  for (const auto& [receiver, owner, method, desc] :
       std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
           {"q/D", "p/A", "m", "()V"},
           {"q/D", "p/A", "n", "()I"},
           {"q/C", "p/I", "run", "()V"},
           {"p/B", "p/A", "m", "()V"}}) {
    OverrideResult r;
    pcO::findOverriding(f.method(owner, method, desc), f.get(receiver), r);
    out += receiver + " runs " + qualified(r.method) + " kind " + std::to_string(r.kind) + "\n";
  }
  return out;
}

std::string eagerDump() {
  ModelFixture f;
  define(f);
  return dump(f);
}

TEST(LazyParts, NothingIsMadeBeforeItIsAskedFor) {
  ModelFixture f;
  f.setLevel(2);
  define(f);
  JClass* c = f.get("q/C");
  // Declared only: every group pending, no reference followed.
  EXPECT_EQ(c->pending, PartCompleter::kDeclaredOnly);
  EXPECT_FALSE(f.isDeclared("p/B"));
  EXPECT_TRUE(f.completer().calls().empty());

  // The superclass is one of the class's other objects: that group is served
  // first. Making q/C reads p/B's header, which makes p/B inside q/C's step.
  JClass* b = c->superclass();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->className().view(), "p/B");
  const auto& calls = f.completer().calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].cls, "q/C");
  EXPECT_EQ(calls[0].group, PartCompleter::kObjects);
  EXPECT_EQ(calls[0].depth, 0);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1].cls, "p/B");
  EXPECT_EQ(calls[1].group, PartCompleter::kNameAndHeader);
  EXPECT_EQ(calls[1].depth, 1);
  // p/B's interface is declared, but nothing asked for its parts.
  ASSERT_TRUE(f.isDeclared("p/I"));
  EXPECT_EQ(f.get("p/I")->pending, PartCompleter::kDeclaredOnly);
  for (const PartCompleter::Call& call : calls) EXPECT_NE(call.cls, "p/I");
  EXPECT_FALSE(f.isDeclared("q/D"));

  // The members are there, and asking for them leaves no member part pending.
  JMethod* m = c->findMethod(NameTable::intern("m"), NameTable::intern("()V"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ownerClass(), c);
  EXPECT_EQ(c->pending & PartCompleter::kMembers, 0u);
  EXPECT_EQ(c->pending & PartCompleter::kObjects, 0u);
}

TEST(LazyParts, PartsAskedForWhileOthersAreMadeAreServedInPlace) {
  ModelFixture f;
  f.setLevel(2);
  define(f);
  // Numbering the deepest class asks for its header first.
  f.numbered("q/D");
  const auto& calls = f.completer().calls();
  ASSERT_FALSE(calls.empty());
  std::set<std::string> served;
  int deepest = 0;
  for (const PartCompleter::Call& call : calls) {
    // Each group of each class is served once: its bits are cleared before
    // its step runs, so a step that asks for its own group again finds it.
    EXPECT_TRUE(served.insert(call.cls + "/" + std::to_string(call.group)).second)
        << call.cls << " group " << call.group << " served twice";
    deepest = std::max(deepest, call.depth);
  }
  // Making a class reads its superclass's header, which makes that class in
  // turn: q/D's step makes q/C, whose step makes p/B, then p/A, then
  // java/lang/Object, each nested in the one below it.
  const std::vector<std::string> chain = {"q/D", "q/C", "p/B", "p/A", "java/lang/Object"};
  for (size_t level = 0; level < chain.size(); ++level) {
    bool found = false;
    for (const PartCompleter::Call& call : calls) {
      found |= call.cls == chain[level] && call.group == PartCompleter::kNameAndHeader &&
               call.depth == static_cast<int>(level);
    }
    EXPECT_TRUE(found) << chain[level] << "'s header not served at depth " << level;
  }
  EXPECT_GE(deepest, static_cast<int>(chain.size()) - 1);
  for (std::string name : chain) {
    EXPECT_TRUE(served.count(name + "/" + std::to_string(PartCompleter::kObjects)))
        << name << " objects never served";
  }
}

TEST(LazyParts, TheLazyModelIsTheEagerModel) {
  const std::string eager = eagerDump();
  ModelFixture f;
  f.setLevel(2);
  define(f);
  EXPECT_EQ(dump(f), eager);
}

TEST(LazyParts, UnknownPartsAndHostClassesGoToTheirSteps) {
  std::vector<std::string> hosts;
  std::vector<std::pair<std::string, bool>> made;
  PartCompleter completer(
      PartCompleter::Steps{[&](JClass* cls, bool members) {
                             made.push_back({cls->className().str(), members});
                           },
                           [&](JClass* cls) { hosts.push_back(cls->className().str()); }});
  ModelFixture f;
  JClass* a = f.get("p/A");
  struct Case {
    uint32_t asked;
    uint32_t served;
    bool members;  // completeClass with members, or false
    bool host;
  };
  // Members win over the other groups, then the class's objects, then the
  // name and header; the host class is served alone.
  const Case cases[] = {
      {0x0200, PartCompleter::kMembers, true, false},
      {0x2000 | 0x4, PartCompleter::kMembers, true, false},
      {0x0004, PartCompleter::kObjects, false, false},
      {0x0800 | 0x1, PartCompleter::kObjects, false, false},
      {0x0002, PartCompleter::kNameAndHeader, false, false},
      {0x10000, PartCompleter::kHostClass, false, true},
  };
  for (const Case& c : cases) {
    made.clear();
    hosts.clear();
    a->pending = PartCompleter::kDeclaredOnly | PartCompleter::kHostClass;
    completer.complete(a, c.asked);
    EXPECT_EQ(a->pending, (PartCompleter::kDeclaredOnly | PartCompleter::kHostClass) & ~c.served)
        << std::hex << c.asked;
    EXPECT_EQ(hosts.size(), c.host ? 1u : 0u) << std::hex << c.asked;
    ASSERT_EQ(made.size(), c.host ? 0u : 1u) << std::hex << c.asked;
    if (!c.host) {
      EXPECT_EQ(made[0].second, c.members) << std::hex << c.asked;
    }
  }
  a->pending = 0;
  for (uint32_t other : {0x4000u, 0x8000u, 0x20000u}) {
    EXPECT_EQ(failureOf([&] { completer.complete(a, other); }), "assert at src/u/qcJIT:515")
        << std::hex << other;
  }
}

}  // namespace
}  // namespace qjit::fe
