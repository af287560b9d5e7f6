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
#include "tests/runtime/classload/loading/InitScenarioData.h"
#include "tests/runtime/classload/loading/LoadingTestSupport.h"
#include "tests/runtime/excepts/testing/ExceptionObjects.h"
#include "tests/runtime/os/OsTestSupport.h"

namespace classloadtest::initscenarios {

using qkrn::classload::ClassInitialization;
using qkrn::thread::ExecEnv;
using qkrn::typedesc::ClassOrInterfTypeDesc;
using qkrn::typedesc::ClassTypeDesc;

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
