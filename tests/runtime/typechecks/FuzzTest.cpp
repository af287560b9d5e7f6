// The seeded differential fuzzer of linking (fuzz/generate.py): hundreds of
// random programs of up to eight classes and interfaces, each with up to
// three types changed in a second version, compiled by javac and run by
// java 17 at build time. Every site is replayed here through the class
// road, the resolver and the type-check entries, in the order the site's
// bytecode meets them (the object the site makes first, then the member or
// type it names, then the method a virtual or interface call selects for
// that object), and must end as java's run did: the same error class, the
// same declaring class, or the same answer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/classload/resolve/AbsentTypeEntries.h"
#include "runtime/typechecks/TypeChecks.h"
#include "tests/runtime/typechecks/ResolutionFixture.h"

namespace {

using namespace resolutiontest;
using qkrn::typechecks::TypeChecks;
using qkrn::typedesc::ClassOrInterfTypeDesc;
using qkrn::typedesc::ClassTypeDesc;

struct FuzzSite {
  int program = 0, number = 0, kind = 0;
  bool iface = false;
  std::string referenced, name, descriptor, accessor, receiver, check;
};

std::vector<FuzzSite> readFuzzSites(const std::string& path) {
  std::ifstream in(path);
  std::vector<FuzzSite> sites;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    FuzzSite s;
    int iface = 0;
    fields >> s.program >> s.number >> s.kind >> iface >> s.referenced >> s.name >> s.descriptor >>
        s.accessor >> s.receiver >> s.check;
    s.iface = iface != 0;
    sites.push_back(s);
  }
  return sites;
}

// "p<K> site <N>: <text>" lines of java's run, by (K, N).
std::map<std::pair<int, int>, std::string> readFuzzExpected(const std::string& path) {
  std::map<std::pair<int, int>, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    int k, n;
    char rest[512];
    if (std::sscanf(line.c_str(), "p%d site %d: %511[^\n]", &k, &n, rest) == 3) {
      out[{k, n}] = rest;
    }
  }
  return out;
}

// The programs whose second version makes a class or a method final.
std::set<int> readFinalMutations(const std::string& path) {
  std::set<int> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    int k;
    char type[256], what[64];
    if (std::sscanf(line.c_str(), "%d %255s %63s", &k, type, what) == 3 &&
        (std::strcmp(what, "final-class") == 0 || std::strcmp(what, "final-method") == 0)) {
      out.insert(k);
    }
  }
  return out;
}

bool isJavaError(const std::string& text) {
  return text.starts_with("java.lang.") && (text.ends_with("Error") || text.ends_with("Exception"));
}

class LinkFuzzTest : public ResolutionTest {
 protected:
  // The error class pending, taken.
  std::string pendingClass() {
    const std::string pending = takePending(ee());
    return pending.empty() ? "nothing pending" : pending.substr(0, pending.find(':'));
  }

  // Loads a class; "" or the error class.
  std::string tryLoad(const std::string& name, uint64_t* cls) {
    *cls = ClassLoading::loadClass(ee(), loader, name.c_str());
    if (*cls == 0) return pendingClass();
    if (Resolver::descriptorOf(ee(), *cls) == nullptr) return pendingClass();
    return "";
  }

  // The object a site makes first ("new R"): "" or the error class.
  std::string instantiate(const std::string& receiver, uint64_t accessor, uint64_t* object) {
    *object = VR_MetaNEW_body(ee(), absent(receiver, accessor, {}));
    return *object == 0 ? pendingClass() : "";
  }

  // The method a virtual or interface call of name/descriptor selects for
  // an object of class `receiver`: its class's name, or the error class.
  std::string select(uint64_t receiver, uint64_t referenced, bool interfaceCall,
                     const std::string& name, const std::string& descriptor) {
    ClassOrInterfTypeDesc* td = Resolver::descriptorOf(ee(), receiver);
    if (td == nullptr) return pendingClass();
    if (interfaceCall) {
      ClassOrInterfTypeDesc* i = Resolver::descriptorOf(ee(), referenced);
      if (i == nullptr) return pendingClass();
      if (!TypeChecks::isSubtype(td->asTypeDesc(), i->asTypeDesc())) {
        return "java.lang.IncompatibleClassChangeError";
      }
    }
    // The receiver's class and its superclasses (java.lang.Object declares
    // none of the programs' methods).
    auto* object = reinterpret_cast<ClassTypeDesc*>(fixture::CoreKernel::get().object);
    for (auto* c = reinterpret_cast<ClassTypeDesc*>(td); c != nullptr && c->level > 0;
         c = c->superclass(object)) {
      ResolvedMember m;
      if (Resolver::findDeclaredMethod(&m, c, name.c_str(), descriptor.c_str(), true) == nullptr) {
        continue;
      }
      if ((m.modifiers & (Resolver::STATIC | Resolver::PRIVATE)) != 0) continue;
      if ((m.modifiers & Resolver::ABSTRACT) != 0) return "java.lang.AbstractMethodError";
      // An interface call reaches only public methods (JVMS 8 invokeinterface).
      if (interfaceCall && (m.modifiers & Resolver::PUBLIC) == 0) {
        return "java.lang.IllegalAccessError";
      }
      return nameOf(m.owner);
    }
    ResolvedMember m;
    if (Resolver::selectSuperinterfaceMethod(&m, td, name.c_str(), descriptor.c_str()) == nullptr) {
      return "java.lang.AbstractMethodError";
    }
    if (m.conflict != 0) {
      conflict = true;
      return "java.lang.IncompatibleClassChangeError";
    }
    if ((m.modifiers & Resolver::ABSTRACT) != 0) return "java.lang.AbstractMethodError";
    return nameOf(m.owner);
  }

  // Whether the last selection met conflicting defaults.
  bool conflict = false;

  // The site's outcome as java prints it: an error class, a class name
  // (owner sites, casts), "true"/"false" (instanceof), or "ok".
  std::string replay(const FuzzSite& s) {
    uint64_t accessor = 0;
    std::string error = tryLoad(s.accessor, &accessor);
    if (!error.empty()) return error;
    if (s.kind == 0 || s.kind == 9) {
      uint64_t object = 0;
      error = instantiate(s.name, accessor, &object);
      if (!error.empty()) return error;
      qkrn::typedesc::AbsentTypeDesc* type = absent(s.referenced, accessor, {});
      if (s.kind == 0) {
        const uint64_t answer = VR_GenericInstanceof_body(ee(), object, type);
        error = pendingClass();
        return error != "nothing pending" ? error : answer != 0 ? "true" : "false";
      }
      if (VR_GenericCast_body(ee(), object, type) == object) return s.name;
      return pendingClass();
    }
    if (s.kind == 10 || s.kind == 11) {
      // An array of `have` dimensions over the class, tested against
      // `want` dimensions over the referenced element.
      int have = 0, want = 0;
      std::sscanf(s.descriptor.c_str(), "%d/%d", &have, &want);
      const int32_t lengths[1] = {1};
      const uint64_t array =
          VR_MetaNEW_OPENV_body(ee(), absent(s.name, accessor, {}), have, 1, lengths);
      if (array == 0) return pendingClass();
      qkrn::typedesc::AbsentTypeDesc* element = absent(s.referenced, accessor, {});
      if (s.kind == 10) {
        const uint64_t answer =
            VR_MetaArrayInstanceof_body(ee(), array, static_cast<uint32_t>(want), element);
        error = pendingClass();
        return error != "nothing pending" ? error : answer != 0 ? "true" : "false";
      }
      if (VR_MetaArrayCast_body(ee(), array, static_cast<uint32_t>(want), element) != array) {
        return pendingClass();
      }
      return std::string(static_cast<size_t>(have), '[') + "L" + s.name + ";";
    }
    uint64_t object = 0, receiver = 0;
    if (s.receiver != "-") {
      error = instantiate(s.receiver, accessor, &object);
      if (!error.empty()) return error;
      error = tryLoad(s.receiver, &receiver);
      if (!error.empty()) return error;
      // The site casts the new object to the referenced type first.
      if (VR_GenericCast_body(ee(), object, absent(s.referenced, accessor, {})) != object) {
        return pendingClass();
      }
    }
    uint64_t referenced = 0;
    error = tryLoad(s.referenced, &referenced);
    if (!error.empty()) return error;
    ResolvedMember m;
    if (BCInstrResolver::resolve(ee(), &m, s.kind, s.iface, referenced, accessor, s.name.c_str(),
                                 s.descriptor.c_str()) == nullptr) {
      return pendingClass();
    }
    if (s.kind == BCInstrResolver::INVOKE_VIRTUAL || s.kind == BCInstrResolver::INVOKE_INTERFACE) {
      return select(receiver, referenced, s.kind == BCInstrResolver::INVOKE_INTERFACE, s.name,
                    s.descriptor);
    }
    return s.check == "owner" ? nameOf(m.owner) : "ok";
  }
};

TEST_F(LinkFuzzTest, EverySiteOfTheRandomProgramsEndsAsJava17EndsIt) {
  const std::string dir = std::string(QVM_SCENARIOS_OUT) + "/fuzz";
  gAppDirs = {dir + "/c2-0", dir + "/c2-1", dir + "/c2-2", dir + "/c1"};
  const std::vector<FuzzSite> sites = readFuzzSites(dir + "/sites.txt");
  const auto expected = readFuzzExpected(dir + "/expected.txt");
  const std::set<int> finals = readFinalMutations(dir + "/mutations.txt");
  ASSERT_EQ(sites.size(), expected.size()) << "sites.txt and java's run disagree";
  std::map<int, bool> programs;
  std::map<std::string, int> outcomes;
  int divergences = 0;
  for (const FuzzSite& s : sites) {
    SCOPED_TRACE("p" + std::to_string(s.program) + " site " + std::to_string(s.number) + ": " +
                 std::to_string(s.kind) + " " + s.referenced + "." + s.name + " on " + s.receiver);
    const std::string& java = expected.at({s.program, s.number});
    conflict = false;
    const std::string ours = replay(s);
    programs[s.program] = true;
    ++outcomes[isJavaError(java) ? java : s.kind == 0 ? "answer" : "value"];
    if (s.kind >= 10) ++outcomes["array"];
    if (java == "java.lang.IncompatibleClassChangeError" && ours == "java.lang.VerifyError" &&
        finals.contains(s.program)) {
      // A listed divergence: a class extending a final class or overriding
      // a final method fails its definition with VerifyError, as Java 8
      // verification has it; java 17 raises IncompatibleClassChangeError.
      ++divergences;
    } else if (java == "java.lang.AbstractMethodError" && conflict) {
      // A listed divergence: defaults of two unrelated superinterfaces
      // conflict (JVMS 8 invokevirtual/invokeinterface: IncompatibleClassChangeError);
      // java 17 raises AbstractMethodError for some of these receivers.
      ++divergences;
    } else if (isJavaError(java) || s.kind == 0 || s.kind >= 9) {
      EXPECT_EQ(ours, java);
    } else if (s.check == "owner" && java != "v") {
      // (A field a put site of the same program wrote reads "v".)
      EXPECT_EQ(ours, java);
    } else {
      EXPECT_FALSE(isJavaError(ours)) << ours << ", java printed " << java;
    }
    EXPECT_EQ(StandardExceptions::pending(ee()), 0u);
  }
  EXPECT_GE(programs.size(), 300u);
  // The listed divergence stays a minority of the error sites.
  EXPECT_LT(divergences, static_cast<int>(sites.size()) / 10);
  // The programs reach every kind of outcome the mutations aim at.
  for (const char* kind : {"java.lang.NoSuchMethodError", "java.lang.NoSuchFieldError",
                           "java.lang.IncompatibleClassChangeError", "java.lang.IllegalAccessError",
                           "java.lang.InstantiationError", "java.lang.AbstractMethodError",
                           "java.lang.ClassCastException", "answer", "value", "array"}) {
    EXPECT_GT(outcomes[kind], 0) << kind;
  }
}

}  // namespace
