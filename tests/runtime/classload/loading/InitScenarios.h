// Initialisation scenarios as data, for a differential against java 17: the
// types of each scenario (classes and interfaces whose static initialisers
// log, touch other types and throw), the Java program that runs them on
// java 17 (nested classes of "Gen", initialised through Class.forName), and
// the replay of the same on descriptors that a test makes (hand-built, or
// compiled from parsed class files), whose initialisers are C++ functions
// called as Java methods are. Both sides print one line per event with the
// class of any exception, never its message (java 17 says "Could not
// initialize class X" where the kernel says "X").
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/classload/ClassLinking.h"
#include "runtime/thread/ExecEnv.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace classloadtest::initscenarios {

using qkrn::classload::ClassInitialization;
using qkrn::thread::ExecEnv;
using qkrn::typedesc::ClassOrInterfTypeDesc;
using qkrn::typedesc::ClassTypeDesc;

// ---- The scenarios ----

struct TypeSpec {
  std::string name;
  bool isInterface = false;
  std::string super;                    // a class's superclass ("" for Object)
  std::vector<std::string> interfaces;  // direct superinterfaces
  bool defaults = false;                // an interface with a default method
  bool hasInitialiser = false;
  std::vector<std::string> touches;  // initialised from the initialiser, in order
  int sleepMs = 0;                   // before throwing or returning
  std::string throws;                // the class it throws ("" for none)
};

struct Use {
  std::string type;
  int threads = 1;  // more than one: that many threads at once
};

struct Scenario {
  std::string title;
  std::vector<TypeSpec> types;
  std::vector<Use> uses;
};

inline TypeSpec cls(std::string name, std::string super = "",
                    std::vector<std::string> interfaces = {}) {
  TypeSpec t;
  t.name = std::move(name);
  t.super = std::move(super);
  t.interfaces = std::move(interfaces);
  return t;
}

inline TypeSpec iface(std::string name, bool defaults, std::vector<std::string> supers = {}) {
  TypeSpec t;
  t.name = std::move(name);
  t.isInterface = true;
  t.defaults = defaults;
  t.interfaces = std::move(supers);
  return t;
}

inline TypeSpec withInit(TypeSpec t, std::vector<std::string> touches = {}, std::string throws = "",
                         int sleepMs = 0) {
  t.hasInitialiser = true;
  t.touches = std::move(touches);
  t.throws = std::move(throws);
  t.sleepMs = sleepMs;
  return t;
}

inline const std::string kRuntime = "java.lang.RuntimeException";
inline const std::string kError = "java.lang.Error";
inline const std::string kIllegalState = "java.lang.IllegalStateException";

inline std::vector<Scenario> scenarios() {
  std::vector<Scenario> all;
  all.push_back({"an initialiser runs once; a recursive request returns at once",
                 {withInit(cls("A"), {"B"}), withInit(cls("B"), {"A"})},
                 {{"A"}, {"A"}, {"B"}}});
  all.push_back(
      {"failing initialisers: runtime exceptions wrapped, errors as they are, then "
       "the class is erroneous",
       {withInit(cls("R"), {}, kRuntime), withInit(cls("E"), {}, kError),
        withInit(cls("I"), {}, kIllegalState)},
       {{"R"}, {"R"}, {"E"}, {"E"}, {"I"}, {"I"}}});
  all.push_back({"a failing superclass fails the subclass before its initialiser",
                 {withInit(cls("S"), {}, kRuntime), withInit(cls("C", "S"))},
                 {{"C"}, {"C"}, {"S"}}});
  all.push_back({"superclass first, then the superinterfaces with default methods, deepest first",
                 {withInit(cls("S")), withInit(iface("D", true)), withInit(iface("P", false)),
                  withInit(iface("DD", true)), iface("M", false, {"DD"}),
                  withInit(cls("C", "S", {"P", "D", "M"}))},
                 {{"C"}, {"P"}, {"M"}}});
  all.push_back({"an interface does not initialise its superinterfaces",
                 {withInit(iface("L", true)), withInit(iface("K", false, {"L"}))},
                 {{"K"}, {"L"}}});
  all.push_back({"a failing default-method superinterface fails the class",
                 {withInit(iface("B", true), {}, kRuntime), withInit(cls("D", "", {"B"}))},
                 {{"D"}, {"D"}, {"B"}}});
  all.push_back({"an initialiser survives a failing touch and sees the class erroneous after",
                 {withInit(cls("F"), {}, kRuntime), withInit(cls("T"), {"F", "F"})},
                 {{"T"}, {"F"}}});
  all.push_back({"eight threads at once: one initialiser, the others wait and see its outcome",
                 {withInit(cls("W"), {}, "", 100), withInit(cls("X"), {}, kRuntime, 100)},
                 {{"W", 8}, {"X", 8}, {"X"}}});
  return all;
}

// Types are named per scenario so that every scenario has classes of its own.
inline std::string typeName(size_t scenario, const std::string& type) {
  return "S" + std::to_string(scenario) + "_" + type;
}

// ---- The Java program ----

inline std::string javaProgram(const std::vector<Scenario>& all) {
  std::ostringstream j;
  j << R"(import java.util.Map;
import java.util.TreeMap;
import java.util.concurrent.CountDownLatch;

public class Gen {
  static synchronized void log(String s) { System.out.println(s); }
  static boolean yes() { return true; }
  static String outcome(String type) {
    try {
      Class.forName("Gen$" + type, true, Gen.class.getClassLoader());
      return "ok";
    } catch (Throwable t) {
      return t.getClass().getName();
    }
  }
  static void touch(String from, String to) { log(from + " touches " + to + ": " + outcome(to)); }
  static void use(String type) { log("use " + type + ": " + outcome(type)); }
  static void useAtOnce(String type, int n) throws Exception {
    CountDownLatch go = new CountDownLatch(1);
    Map<String, Integer> counts = new TreeMap<>();
    Thread[] threads = new Thread[n];
    for (int i = 0; i < n; i++) {
      threads[i] = new Thread(() -> {
        try { go.await(); } catch (InterruptedException e) { }
        String r = outcome(type);
        synchronized (counts) { counts.merge(r, 1, Integer::sum); }
      });
      threads[i].start();
    }
    go.countDown();
    for (Thread t : threads) t.join();
    StringBuilder line = new StringBuilder("use " + type + " on " + n + " threads:");
    for (Map.Entry<String, Integer> e : counts.entrySet()) {
      line.append(' ').append(e.getKey()).append('=').append(e.getValue());
    }
    log(line.toString());
  }
)";
  for (size_t s = 0; s < all.size(); ++s) {
    for (const TypeSpec& t : all[s].types) {
      const std::string n = typeName(s, t.name);
      if (t.hasInitialiser) {
        j << "  static int init_" << n << "() {\n    log(\"" << n << ".<clinit>\");\n";
        for (const std::string& to : t.touches) {
          j << "    touch(\"" << n << "\", \"" << typeName(s, to) << "\");\n";
        }
        if (t.sleepMs > 0) {
          j << "    try { Thread.sleep(" << t.sleepMs
            << "); } catch (InterruptedException e) { }\n";
        }
        if (!t.throws.empty()) j << "    if (yes()) throw new " << t.throws << "(\"x\");\n";
        j << "    return 0;\n  }\n";
      }
      if (t.isInterface) {
        j << "  interface " << n;
        for (size_t i = 0; i < t.interfaces.size(); ++i) {
          j << (i == 0 ? " extends " : ", ") << typeName(s, t.interfaces[i]);
        }
        j << " {\n";
        if (t.hasInitialiser) j << "    int V = Gen.init_" << n << "();\n";
        if (t.defaults) j << "    default void d_" << n << "() { }\n";
        j << "  }\n";
      } else {
        j << "  static class " << n;
        if (!t.super.empty()) j << " extends " << typeName(s, t.super);
        for (size_t i = 0; i < t.interfaces.size(); ++i) {
          j << (i == 0 ? " implements " : ", ") << typeName(s, t.interfaces[i]);
        }
        j << " {\n";
        if (t.hasInitialiser) j << "    static { Gen.init_" << n << "(); }\n";
        j << "  }\n";
      }
    }
  }
  j << "  public static void main(String[] args) throws Exception {\n";
  for (size_t s = 0; s < all.size(); ++s) {
    j << "    log(\"== " << all[s].title << "\");\n";
    for (const Use& u : all[s].uses) {
      if (u.threads > 1) {
        j << "    useAtOnce(\"" << typeName(s, u.type) << "\", " << u.threads << ");\n";
      } else {
        j << "    use(\"" << typeName(s, u.type) << "\");\n";
      }
    }
  }
  j << "  }\n}\n";
  return j.str();
}

inline std::vector<std::string> runOnJava(const std::vector<Scenario>& all) {
  qkrn::os::testing::TempTree tree;
  {
    std::ofstream out(tree.path("Gen.java"));
    out << javaProgram(all);
  }
  const std::string command = std::string(QVM_JAVA) + " '" + tree.path("Gen.java") + "' > '" +
                              tree.path("out.txt") + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(tree.path("out.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// ---- The same on hand-built descriptors ----

inline std::mutex outputLock;
inline std::vector<std::string> output;
inline void emit(const std::string& line) {
  std::lock_guard<std::mutex> g(outputLock);
  output.push_back(line);
}

// The initialisers: a table of behaviours behind functions the descriptors
// can name.
constexpr int kInitialisers = 8;
inline std::function<void()> initialiser[kInitialisers];
template <int N>
void runInitialiser() noexcept {
  initialiser[N]();
}
template <int... N>
constexpr auto initialiserFunctions(std::integer_sequence<int, N...>) {
  return std::array<void (*)() noexcept, sizeof...(N)>{&runInitialiser<N>...};
}
inline constexpr auto kInitialiserFunctions =
    initialiserFunctions(std::make_integer_sequence<int, kInitialisers>{});

// The class of the thread's pending exception, cleared ("ok" when none).
// An exception raised by name is the shared stand-in, named by the last
// raise; only an initialiser raises by name, so no other thread's raise
// comes between.
inline std::string outcomeOf(ExecEnv* ee, bool done) {
  const uint64_t e = StandardExceptions::pending(ee);
  if (done && e == 0) return "ok";
  if (e == 0) return "false without an exception";
  StandardExceptions::clearPending(ee);
  if (e == StandardExceptions::placeholder()) return StandardExceptions::lastClassName;
  return qvm::testing::ExceptionObjects::className(e);
}

// The descriptors of one scenario's types, by their names in the scenario.
using TypeMap = std::map<std::string, ClassOrInterfTypeDesc*>;

// Makes the descriptors of scenario `s`, in the order of its types; each
// type with an initialiser is given the function to bind (null for the
// others). False stops the replay.
using TypeMaker = std::function<bool(size_t s, const Scenario& scenario,
                                     const std::map<std::string, void (*)() noexcept>& functions,
                                     TypeMap& types)>;

// Replays the scenarios on the current thread `ee` (and threads of their
// own for the uses at once): the lines, as the Java program prints them.
inline std::vector<std::string> replay(ExecEnv* ee, const std::vector<Scenario>& all,
                                       const TypeMaker& make) {
  output.clear();
  for (size_t s = 0; s < all.size(); ++s) {
    emit("== " + all[s].title);
    TypeMap types;
    std::map<std::string, void (*)() noexcept> functions;
    int next = 0;
    for (const TypeSpec& t : all[s].types) {
      if (!t.hasInitialiser) continue;
      EXPECT_LT(next, kInitialisers) << "too many initialisers in one scenario";
      if (next >= kInitialisers) return output;
      const std::string n = typeName(s, t.name);
      initialiser[next] = [n, t, s, &types] {
        ExecEnv* self = ExecEnv::current();
        emit(n + ".<clinit>");
        for (const std::string& to : t.touches) {
          const bool done = ClassInitialization::ensureInitialized(self, types.at(to));
          emit(n + " touches " + typeName(s, to) + ": " + outcomeOf(self, done));
        }
        if (t.sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(t.sleepMs));
        if (!t.throws.empty()) StandardExceptions::raiseNamed(self, t.throws.c_str(), "x");
      };
      functions[t.name] = kInitialiserFunctions[next++];
    }
    if (!make(s, all[s], functions, types)) return output;
    for (const Use& u : all[s].uses) {
      ClassOrInterfTypeDesc* td = types.at(u.type);
      const std::string n = typeName(s, u.type);
      if (u.threads == 1) {
        const bool done = ClassInitialization::ensureInitialized(ee, td);
        emit("use " + n + ": " + outcomeOf(ee, done));
        continue;
      }
      std::map<std::string, int> counts;
      std::mutex countsLock;
      std::atomic<bool> go{false};
      std::vector<std::thread> threads;
      for (int i = 0; i < u.threads; ++i) {
        threads.emplace_back([&] {
          threadtest::ThreadRecord record;
          while (!go.load()) std::this_thread::yield();
          const bool done = ClassInitialization::ensureInitialized(record.get(), td);
          const std::string r = outcomeOf(record.get(), done);
          std::lock_guard<std::mutex> g(countsLock);
          ++counts[r];
        });
      }
      go = true;
      for (auto& th : threads) th.join();
      std::string line = "use " + n + " on " + std::to_string(u.threads) + " threads:";
      for (const auto& [r, c] : counts) line += " " + r + "=" + std::to_string(c);
      emit(line);
    }
    for (auto& i : initialiser) i = nullptr;
  }
  return output;
}

// The first line where two outputs part, for the failure message ("" when
// none).
inline std::string firstDifference(const std::vector<std::string>& ours,
                                   const std::vector<std::string>& java) {
  for (size_t i = 0; i < std::max(ours.size(), java.size()); ++i) {
    const std::string o = i < ours.size() ? ours[i] : "<none>";
    const std::string j = i < java.size() ? java[i] : "<none>";
    if (o != j)
      return "line " + std::to_string(i + 1) + ": ours \"" + o + "\", java 17 \"" + j + "\"";
  }
  return "";
}

}  // namespace classloadtest::initscenarios
