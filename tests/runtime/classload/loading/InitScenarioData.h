// Initialisation scenarios as data: the types of each scenario (classes and
// interfaces whose static initialisers log, touch other types and throw) and
// the Java program that runs them (nested classes of "Gen", initialised
// through Class.forName), which prints one line per event with the class of
// any exception, never its message. The program uses only what our class
// library has (no lambdas, no java.util.concurrent), so that the same source
// runs on java 17 and on qrun.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace classloadtest::initscenarios {

// ---- The scenarios ----

struct TypeSpec {
  // Unique within its scenario only: touches, uses and supertypes refer to it, and both sides key
  // their work by it. The printed name comes from typeName.
  std::string name;
  bool isInterface = false;
  std::string super;                    // a class's superclass ("" for Object)
  std::vector<std::string> interfaces;  // direct superinterfaces
  // Decides whether initialising an implementing class also initialises this interface. Java does
  // so only for superinterfaces that declare a default method.
  bool defaults = false;                // an interface with a default method
  // While this is false, touches, sleepMs and throws have no effect: the generator and the replay
  // both look at them only for a type with an initialiser.
  bool hasInitialiser = false;
  std::vector<std::string> touches;  // initialised from the initialiser, in order
  int sleepMs = 0;                   // before throwing or returning
  std::string throws;                // the class it throws ("" for none)
};

// One request to initialise a type, or several made together. Keep threads at 1 or more: the
// generator takes anything up to 1 as a single use, the replay takes only 1 as one.
struct Use {
  std::string type;
  int threads = 1;  // more than one: that many threads at once
};

// A type must come after its superclass and superinterfaces, because descriptors are made in list
// order and look their supertypes up by name. Touches may point forward, as they are looked up
// when an initialiser runs. Uses run in order on the same types, so a later use sees the state an
// earlier one left.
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

// Turns on the initialiser of a type made by cls or iface and returns the changed copy. To give a
// sleep without a throw, pass "" for throws.
inline TypeSpec withInit(TypeSpec t, std::vector<std::string> touches = {}, std::string throws = "",
                         int sleepMs = 0) {
  t.hasInitialiser = true;
  t.touches = std::move(touches);
  t.throws = std::move(throws);
  t.sleepMs = sleepMs;
  return t;
}

// Fully qualified, because the text goes unchanged into a Java throw statement and into the
// replay's raise by name. The first failure by kRuntime or kIllegalState shows as
// ExceptionInInitializerError, and by kError as java.lang.Error itself.
inline const std::string kRuntime = "java.lang.RuntimeException";
inline const std::string kError = "java.lang.Error";
inline const std::string kIllegalState = "java.lang.IllegalStateException";

// A scenario's position in this list becomes the prefix of its type names on both sides. The
// replay has eight initialiser slots per scenario, so no scenario may have more types with
// initialisers than that.
inline std::vector<Scenario> scenarios() {
  std::vector<Scenario> all;
  // The first use of A logs S0_A.<clinit>, then S0_B.<clinit>, then "S0_B touches S0_A: ok",
  // although A is still being initialised by the same thread. The two later uses print only their
  // own ok lines.
  all.push_back({"an initialiser runs once; a recursive request returns at once",
                 {withInit(cls("A"), {"B"}), withInit(cls("B"), {"A"})},
                 {{"A"}, {"A"}, {"B"}}});
  all.push_back(
      {"failing initialisers: runtime exceptions wrapped, errors as they are, then "
       "the class is erroneous",
       {withInit(cls("R"), {}, kRuntime), withInit(cls("E"), {}, kError),
        withInit(cls("I"), {}, kIllegalState)},
       {{"R"}, {"R"}, {"E"}, {"E"}, {"I"}, {"I"}}});
  // C fails with ExceptionInInitializerError and then NoClassDefFoundError, and S, already failed,
  // gives NoClassDefFoundError at once. S2_C.<clinit> is never logged.
  all.push_back({"a failing superclass fails the subclass before its initialiser",
                 {withInit(cls("S"), {}, kRuntime), withInit(cls("C", "S"))},
                 {{"C"}, {"C"}, {"S"}}});
  // The use of C logs S, D, DD and C in that order. DD is reached through M, which has no default
  // method itself. P is passed over and logs only at its own use.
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
  // T's first touch of F reports ExceptionInInitializerError and the second NoClassDefFoundError.
  // Neither escapes the touch, so T itself ends as ok.
  all.push_back({"an initialiser survives a failing touch and sees the class erroneous after",
                 {withInit(cls("F"), {}, kRuntime), withInit(cls("T"), {"F", "F"})},
                 {{"T"}, {"F"}}});
  // W gives ok=8. X gives one ExceptionInInitializerError and seven NoClassDefFoundError whichever
  // thread wins. The 100 ms keep the initialiser running while the other threads arrive.
  all.push_back({"eight threads at once: one initialiser, the others wait and see its outcome",
                 {withInit(cls("W"), {}, "", 100), withInit(cls("X"), {}, kRuntime, 100)},
                 {{"W", 8}, {"X", 8}, {"X"}}});
  return all;
}

// Types are named per scenario so that every scenario has classes of its own.
inline std::string typeName(size_t scenario, const std::string& type) {
  // For example, type DD of scenario 3 becomes S3_DD. A class left erroneous by one scenario
  // therefore cannot affect the next.
  return "S" + std::to_string(scenario) + "_" + type;
}

// ---- The Java program ----

inline std::string javaProgram(const std::vector<Scenario>& all) {
  // The fixed part comes first. Its outcome method catches Throwable, so Errors are reported like
  // exceptions. useAtOnce sorts the results and counts equal ones, which makes its line
  // independent of the order in which threads finish.
  std::ostringstream j;
  j << R"(public class Gen {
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
  // One thread of a use at once: it waits at the gate until every thread of
  // the use exists, then asks for the type.
  static final class User extends Thread {
    final String type;
    final Object gate;
    final boolean[] open;
    String result;
    User(String type, Object gate, boolean[] open) {
      this.type = type;
      this.gate = gate;
      this.open = open;
    }
    public void run() {
      synchronized (gate) {
        while (!open[0]) {
          try { gate.wait(); } catch (InterruptedException e) { }
        }
      }
      result = outcome(type);
    }
  }
  static void useAtOnce(String type, int n) throws Exception {
    Object gate = new Object();
    boolean[] open = new boolean[1];
    User[] users = new User[n];
    for (int i = 0; i < n; i++) {
      users[i] = new User(type, gate, open);
      users[i].start();
    }
    synchronized (gate) {
      open[0] = true;
      gate.notifyAll();
    }
    String[] results = new String[n];
    for (int i = 0; i < n; i++) {
      users[i].join();
      results[i] = users[i].result;
    }
    for (int i = 1; i < n; i++) {
      for (int k = i; k > 0 && results[k - 1].compareTo(results[k]) > 0; k--) {
        String t = results[k];
        results[k] = results[k - 1];
        results[k - 1] = t;
      }
    }
    StringBuilder line = new StringBuilder("use " + type + " on " + n + " threads:");
    for (int i = 0; i < n;) {
      int k = i;
      while (k < n && results[k].equals(results[i])) k++;
      line.append(' ').append(results[i]).append('=').append(k - i);
      i = k;
    }
    log(line.toString());
  }
)";
  for (size_t s = 0; s < all.size(); ++s) {
    for (const TypeSpec& t : all[s].types) {
      const std::string n = typeName(s, t.name);
      if (t.hasInitialiser) {
        // The body is a static method of Gen, not of the type, because a Java interface cannot
        // have a static block. It returns an int so that an interface field can be initialised by
        // calling it.
        j << "  static int init_" << n << "() {\n    log(\"" << n << ".<clinit>\");\n";
        for (const std::string& to : t.touches) {
          j << "    touch(\"" << n << "\", \"" << typeName(s, to) << "\");\n";
        }
        if (t.sleepMs > 0) {
          j << "    try { Thread.sleep(" << t.sleepMs
            << "); } catch (InterruptedException e) { }\n";
        }
        // A bare throw would make the return after it unreachable, which Java refuses to compile,
        // so the throw depends on a call.
        if (!t.throws.empty()) j << "    if (yes()) throw new " << t.throws << "(\"x\");\n";
        j << "    return 0;\n  }\n";
      }
      if (t.isInterface) {
        j << "  interface " << n;
        for (size_t i = 0; i < t.interfaces.size(); ++i) {
          j << (i == 0 ? " extends " : ", ") << typeName(s, t.interfaces[i]);
        }
        j << " {\n";
        // The value comes from a method call, so V is no compile-time constant and is computed
        // when the interface is initialised.
        if (t.hasInitialiser) j << "    int V = Gen.init_" << n << "();\n";
        // The type's name is part of the method's name, so a class that implements several such
        // interfaces inherits no conflicting defaults.
        if (t.defaults) j << "    default void d_" << n << "() { }\n";
        j << "  }\n";
      } else {
        j << "  static class " << n;
        if (!t.super.empty()) j << " extends " << typeName(s, t.super);
        // The first interface brings the keyword and the rest a comma: C of scenario 3 gets "
        // extends S3_S implements S3_P, S3_D, S3_M".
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
    // The title goes into a Java string literal without escaping, so it must contain no quote or
    // backslash.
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

}  // namespace classloadtest::initscenarios
