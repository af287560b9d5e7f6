// Subtype tests and array type checks over laid-out descriptors: the edge
// cases by name, then random hierarchies against a model of Java's
// subtyping written from the shapes alone (superclass chains and direct
// interfaces walked recursively, array types compared component by
// component), never from the flattened lists the kernel reads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/typechecks/TypeCheckEntries.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "tests/runtime/typechecks/TypeWorld.h"
#include "tests/runtime/typedesc/fixture/CoreKernel.h"

namespace {

using namespace qkrn::typechecks;
using typeworld::TypeWorld;

// A Java type in the model: dims = 0 is the base itself; base >= 0 names a
// class or interface of the world, base < 0 the primitive with code -base.
struct JType {
  int dims;
  int base;
};

struct Model {
  const TypeWorld& w;

  bool isClassSubtype(int s, int t) const {
    for (int c = s;; c = w.shapes[c].superclass) {
      if (c == t) return true;
      if (c == TypeWorld::OBJECT) return false;
    }
  }
  bool hasInterface(int s, int i) const {
    if (s == i) return true;
    for (int d : w.shapes[s].direct) {
      if (hasInterface(d, i)) return true;
    }
    const int sup = w.shapes[s].superclass;
    return !w.shapes[s].isInterface && sup >= 0 && s != TypeWorld::OBJECT && hasInterface(sup, i);
  }
  bool subtype(JType s, JType t) const {
    if (s.dims == 0 && t.dims == 0) {
      if (s.base < 0 || t.base < 0) return s.base == t.base;
      if (t.base == TypeWorld::OBJECT) return true;
      if (w.shapes[t.base].isInterface) return hasInterface(s.base, t.base);
      return !w.shapes[s.base].isInterface && isClassSubtype(s.base, t.base);
    }
    if (t.dims == 0) {
      return t.base == TypeWorld::OBJECT || t.base == TypeWorld::CLONEABLE ||
             t.base == TypeWorld::SERIALIZABLE;
    }
    if (s.dims == 0) return false;
    // S[] <: T[] for reference component types; a primitive array only
    // equals itself.
    const JType sc{s.dims - 1, s.base}, tc{t.dims - 1, t.base};
    const bool sPrim = sc.dims == 0 && sc.base < 0, tPrim = tc.dims == 0 && tc.base < 0;
    if (sPrim || tPrim) return sc.dims == tc.dims && sc.base == tc.base;
    return subtype(sc, tc);
  }
};

// Builds the kernel's view of a model type.
struct Kernel {
  TypeWorld& w;
  TypeDesc* elem(int base) const {
    return base < 0 ? w.primitive(static_cast<uint8_t>(-base)) : w.typeOf(base);
  }
  TypeDesc* type(JType t) const {
    if (t.dims == 0) return elem(t.base);
    return reinterpret_cast<TypeDesc*>(w.newArrayType(elem(t.base), static_cast<uint8_t>(t.dims)));
  }
  // An instance of a class or array type (none for interfaces and primitives).
  uint64_t instance(JType t) const {
    if (t.dims == 0) return w.newObject(t.base);
    return w.newArray(elem(t.base), static_cast<uint8_t>(t.dims));
  }
};

std::string show(const TypeWorld& w, JType t) {
  std::string s = t.base < 0 ? "prim" + std::to_string(-t.base) : w.shapes[t.base].name;
  for (int d = 0; d < t.dims; ++d) s += "[]";
  return s;
}

// The fixed world of the edge cases.
struct EdgeWorld {
  TypeWorld w;
  int comparable, charSequence, string, number, integer, deep[9];
  EdgeWorld() {
    comparable = w.addInterface("java.lang.Comparable");
    charSequence = w.addInterface("java.lang.CharSequence", {}, 4);
    string =
        w.addClass("java.lang.String", -1, {TypeWorld::SERIALIZABLE, comparable, charSequence});
    number = w.addClass("java.lang.Number", -1, {TypeWorld::SERIALIZABLE});
    integer = w.addClass("java.lang.Integer", number, {comparable});
    deep[0] = TypeWorld::OBJECT;
    for (int k = 1; k <= 8; ++k) deep[k] = w.addClass("L" + std::to_string(k), deep[k - 1]);
    w.build();
    w.registerCore();
  }
};

TEST(TypeChecks, EdgeCasesOfSubtypesAndInstances) {
  EdgeWorld e;
  TypeWorld& w = e.w;
  Kernel k{w};
  const int INT = -5;
  const int O = TypeWorld::OBJECT, C = TypeWorld::CLONEABLE, S = TypeWorld::SERIALIZABLE;
  struct Case {
    JType s, t;
    bool expected;
  } cases[] = {
      {{1, INT}, {1, O}, false},      // int[] is no Object[]
      {{2, INT}, {1, O}, true},       // int[][] is an Object[]
      {{2, e.string}, {1, C}, true},  // String[][] is a Cloneable[]
      {{1, e.string}, {1, e.comparable}, true},
      {{1, e.string}, {1, e.charSequence}, true},
      {{1, e.string}, {1, e.integer}, false},
      {{1, e.integer}, {1, e.number}, true},
      {{1, e.number}, {1, e.integer}, false},
      {{0, e.comparable}, {0, O}, true},  // an interface is an Object
      {{0, e.comparable}, {0, e.string}, false},
      {{0, e.charSequence}, {0, e.comparable}, false},
      {{1, INT}, {0, O}, true},
      {{1, INT}, {0, C}, true},
      {{1, INT}, {0, S}, true},
      {{1, INT}, {0, e.comparable}, false},
      {{1, INT}, {0, e.string}, false},
      {{0, INT}, {0, INT}, true},
      {{0, INT}, {0, -6}, false},
      {{0, INT}, {0, O}, false},
      {{1, INT}, {1, -6}, false},
      {{3, O}, {2, O}, true},
      {{2, O}, {3, O}, false},
      {{3, e.string}, {2, S}, true},
      {{3, e.string}, {2, e.comparable}, false},
      {{0, e.deep[8]}, {0, e.deep[7]}, true},  // through base0
      {{0, e.deep[8]}, {0, e.deep[6]}, true},  // the last inline entry
      {{0, e.deep[8]}, {0, e.deep[2]}, true},
      {{0, e.deep[7]}, {0, e.deep[8]}, false},
      {{0, e.deep[6]}, {0, e.deep[7]}, false},
      {{0, e.deep[5]}, {0, e.string}, false},
      {{0, e.integer}, {0, S}, true},  // through the superclass's list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(w, c.s) + " <: " + show(w, c.t));
    EXPECT_EQ(TypeChecks::isSubtype(k.type(c.s), k.type(c.t)), c.expected);
    const bool concrete = (c.s.dims > 0) || (c.s.base >= 0 && !w.shapes[c.s.base].isInterface);
    if (concrete) {
      EXPECT_EQ(TypeChecks::isNullOrInstance(k.instance(c.s), k.type(c.t)), c.expected);
    }
  }
  // Null is an instance of every reference type and of no primitive.
  for (JType t : {JType{0, O}, JType{0, e.comparable}, JType{2, INT}, JType{1, e.string}}) {
    EXPECT_TRUE(TypeChecks::isNullOrInstance(0, k.type(t))) << show(w, t);
  }
  EXPECT_FALSE(TypeChecks::isNullOrInstance(0, w.primitive(5)));
  // An array is an instance of Object, Cloneable and Serializable only.
  const uint64_t array = w.newArray(w.typeOf(e.string), 1);
  for (int id = 0; id < static_cast<int>(w.shapes.size()); ++id) {
    if (id == TypeWorld::ARRAY_CLASS) continue;
    EXPECT_EQ(TypeChecks::isNullOrInstance(array, w.typeOf(id)), id == O || id == C || id == S)
        << w.shapes[id].name;
  }
  // The same with the kernel's own built-in array class in the header.
  qkrn::typedesc::builtin::BuiltinTypeDescs::initArrayTD();
  const uint64_t kernelArray = w.newArray(w.typeOf(e.string), 1);
  qkrn::jobject::JavaObj::headerOfReference(kernelArray)->typeDesc =
      reinterpret_cast<uint64_t>(qkrn::typedesc::builtin::BuiltinTypeDescs::arrayTD());
  for (int id = 0; id < static_cast<int>(w.shapes.size()); ++id) {
    if (id == TypeWorld::ARRAY_CLASS) continue;
    EXPECT_EQ(TypeChecks::isNullOrInstance(kernelArray, w.typeOf(id)),
              id == O || id == C || id == S)
        << w.shapes[id].name << " (built-in array class)";
  }
  EXPECT_EQ(InterfaceTypeChecks::findIVMT(qkrn::typedesc::builtin::BuiltinTypeDescs::arrayTD(),
                                          w.interfaceOf(e.comparable)),
            nullptr);
  // Compiled instance tests and casts of an interface reach arrays through
  // the interface entries: Cloneable and Serializable only, each with a
  // table (never indexed: neither has methods).
  for (int id : {C, S, e.comparable}) {
    SCOPED_TRACE(w.shapes[id].name);
    const bool expected = id != e.comparable;
    auto* iface = w.interfaceOf(id);
    EXPECT_EQ(VR_iis0(kernelArray, iface), expected ? 1u : 0u);
    EXPECT_EQ(InterfaceTypeChecks::implementsInterface(TypeChecks::classOf(kernelArray), iface),
              expected);
    EXPECT_EQ(InterfaceTypeChecks::findIVMT(TypeChecks::classOf(kernelArray), iface) != nullptr,
              expected);
    if (expected) {
      EXPECT_EQ(InterfaceTypeChecks::mightInterfaceCast(kernelArray, iface),
                InterfaceTypeChecks::findIVMT(TypeChecks::classOf(kernelArray), iface));
    }
  }
  InterfaceTypeChecks::checkCast(nullptr, kernelArray, w.interfaceOf(C));
  InterfaceTypeChecks::checkCast(nullptr, kernelArray, w.interfaceOf(S));
  // The class-chain test alone.
  EXPECT_TRUE(TypeChecks::isSubclass(w.classOf(e.deep[8]), w.classOf(e.deep[1])));
  EXPECT_TRUE(TypeChecks::isSubclass(w.classOf(e.string), w.classOf(O)));
  EXPECT_FALSE(TypeChecks::isSubclass(w.classOf(e.deep[1]), w.classOf(e.deep[8])));
}

TEST(TypeChecks, ArrayStoresFollowTheElementType) {
  EdgeWorld e;
  TypeWorld& w = e.w;
  const TypeDesc* object = w.typeOf(TypeWorld::OBJECT);
  const uint64_t string = w.newObject(e.string);
  const uint64_t integer = w.newObject(e.integer);
  const uint64_t objects2 = w.newArray(w.typeOf(TypeWorld::OBJECT), 2);
  const uint64_t strings = w.newArray(w.typeOf(e.string), 1);
  const uint64_t comparables = w.newArray(w.typeOf(e.comparable), 1);
  const uint64_t numbers = w.newArray(w.typeOf(e.number), 1);
  const uint64_t cloneables2 = w.newArray(w.typeOf(TypeWorld::CLONEABLE), 2);
  struct Case {
    const char* what;
    uint64_t array, value;
    bool accepted;
  } cases[] = {
      {"String into Object[][]", objects2, string, false},
      {"String[] into Object[][]", objects2, w.newArray(w.typeOf(e.string), 1), true},
      {"int[] into Object[][]", objects2, w.newArray(w.primitive(5), 1), false},
      {"int[][] into Object[][]", objects2, w.newArray(w.primitive(5), 2), true},
      {"null into Object[][]", objects2, 0, true},
      {"String into Object[]", w.newArray(w.typeOf(TypeWorld::OBJECT), 1), string, true},
      {"String into String[]", strings, string, true},
      {"Integer into String[]", strings, integer, false},
      {"String into Comparable[]", comparables, string, true},
      {"Integer into Comparable[]", comparables, integer, true},
      {"Integer into Number[]", numbers, integer, true},
      {"String into Number[]", numbers, string, false},
      {"int[] into Cloneable[][]", cloneables2, w.newArray(w.primitive(5), 1), false},
      {"String[][] into Cloneable[][]", cloneables2, w.newArray(w.typeOf(e.string), 2), true},
      {"String into Cloneable[][]", cloneables2, string, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArrayTypeChecks::canStore(c.array, c.value), c.accepted) << c.what;
  }
  // checkStore alone: one dimension is an instance test, more an array test.
  EXPECT_TRUE(ArrayTypeChecks::checkStore(string, object, 1));
  EXPECT_FALSE(ArrayTypeChecks::checkStore(string, object, 2));
  EXPECT_TRUE(ArrayTypeChecks::checkStore(strings, object, 2));
}

TEST(TypeChecks, ArrayCopyAnswersTheTypeEachElementMustPass) {
  // The array-type registry makes class objects: the core kernel first.
  fixture::CoreKernel::get();
  EdgeWorld e;
  TypeWorld& w = e.w;
  const uint64_t strings = w.newArray(w.typeOf(e.string), 1);
  const uint64_t objects = w.newArray(w.typeOf(TypeWorld::OBJECT), 1);
  const uint64_t comparables = w.newArray(w.typeOf(e.comparable), 1);
  const uint64_t strings3 = w.newArray(w.typeOf(e.string), 3);
  const uint64_t comparables3 = w.newArray(w.typeOf(e.comparable), 3);
  const uint64_t objects2 = w.newArray(w.typeOf(TypeWorld::OBJECT), 2);
  EXPECT_EQ(ArrayTypeChecks::objarraysCheck(strings, objects), nullptr);
  EXPECT_EQ(ArrayTypeChecks::objarraysCheck(strings, comparables), nullptr);
  EXPECT_EQ(ArrayTypeChecks::objarraysCheck(strings3, objects2), nullptr);
  EXPECT_EQ(ArrayTypeChecks::objarraysCheck(objects, strings), w.typeOf(e.string));
  EXPECT_EQ(ArrayTypeChecks::objarraysCheck(comparables, strings), w.typeOf(e.string));
  // Deeper destinations: the registry's descriptor of one dimension fewer.
  TypeDesc* t = ArrayTypeChecks::objarraysCheck(comparables3, strings3);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->isArray());
  EXPECT_EQ(reinterpret_cast<ArrayTypeDesc*>(t)->dimNum, 2);
  EXPECT_EQ(reinterpret_cast<ArrayTypeDesc*>(t)->elemTypeDesc(), w.typeOf(e.string));
  // An element of the source passes that type exactly when it fits dst.
  EXPECT_TRUE(TypeChecks::isNullOrInstance(w.newArray(w.typeOf(e.string), 2), t));
  EXPECT_FALSE(TypeChecks::isNullOrInstance(w.newArray(w.typeOf(e.comparable), 2), t));
}

// Random hierarchies: classes to depth 12, interfaces with several
// superinterfaces, arrays of 1-4 dimensions over them and the primitives.
TEST(TypeChecks, RandomHierarchiesAgreeWithTheModel) {
  const char* env = std::getenv("QVM_TYPECHECKS_HIERARCHIES");
  const int rounds = env != nullptr ? std::atoi(env) : 10000;
  std::mt19937 rng(20261217);
  long checked = 0;
  for (int round = 0; round < rounds; ++round) {
    TypeWorld w(96u << 10);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<int> interfaces = {TypeWorld::CLONEABLE, TypeWorld::SERIALIZABLE};
    std::vector<int> classes = {TypeWorld::OBJECT};
    const int ni = 1 + pick(6), nc = 1 + pick(10);
    for (int i = 0; i < ni; ++i) {
      std::vector<int> supers;
      for (int s = pick(3); s > 0; --s) supers.push_back(interfaces[pick(interfaces.size())]);
      interfaces.push_back(w.addInterface("I" + std::to_string(i), supers, pick(3)));
    }
    for (int c = 0; c < nc; ++c) {
      int super = classes[pick(classes.size())];
      while (super != TypeWorld::OBJECT && w.level(super) >= 12) super = w.shapes[super].superclass;
      std::vector<int> impl;
      for (int s = pick(3); s > 0; --s) impl.push_back(interfaces[pick(interfaces.size())]);
      classes.push_back(w.addClass("C" + std::to_string(c), super, impl));
      // Deepen some chains quickly.
      if (pick(2) == 0) classes.push_back(w.addClass("D" + std::to_string(c), classes.back()));
    }
    w.build();
    w.registerCore();
    Model model{w};
    Kernel kernel{w};
    auto randomType = [&](bool concrete) {
      JType t{0, 0};
      const int kind = pick(10);
      t.dims = kind < 4 ? 0 : 1 + pick(4);
      if (t.dims > 0 && pick(4) == 0) {
        t.base = -(1 + pick(8));
      } else if (concrete && t.dims == 0) {
        t.base = classes[pick(classes.size())];
      } else {
        const bool iface = pick(3) == 0;
        t.base = iface ? interfaces[pick(interfaces.size())] : classes[pick(classes.size())];
      }
      return t;
    };
    for (int q = 0; q < 12; ++q) {
      const JType s = randomType(true), t = randomType(false);
      const bool expected = model.subtype(s, t);
      SCOPED_TRACE("round " + std::to_string(round) + ": " + show(w, s) + " <: " + show(w, t));
      TypeDesc* sd = kernel.type(s);
      TypeDesc* td = kernel.type(t);
      ASSERT_EQ(TypeChecks::isSubtype(sd, td), expected);
      const uint64_t obj = kernel.instance(s);
      ASSERT_EQ(TypeChecks::isNullOrInstance(obj, td), expected);
      if (t.dims > 0) {
        ASSERT_EQ(ArrayTypeChecks::isArrayInstance(obj, t.dims, kernel.elem(t.base)), expected);
        ASSERT_EQ(ArrayTypeChecks::isInstanceOfArrayType(obj, reinterpret_cast<ArrayTypeDesc*>(td)),
                  expected);
        if (s.dims > 0) {
          ASSERT_EQ(ArrayTypeChecks::isAssignableArrayType(sd, td), expected);
        }
      }
      // A store of obj into an array whose component type is t, and the
      // copy of an array of s into an array of t.
      const bool refComponent = t.dims > 0 || t.base >= 0;
      if (refComponent) {
        const JType arrayType{t.dims + 1, t.base};
        const uint64_t array = kernel.instance(arrayType);
        ASSERT_EQ(ArrayTypeChecks::canStore(array, obj), expected);
        const uint64_t src = kernel.instance(JType{s.dims + 1, s.base});
        const bool srcRef = s.dims > 0 || s.base >= 0;
        // (Deeper mismatches ask the array-type registry, tested above.)
        if (srcRef && (expected || t.dims == 0)) {
          TypeDesc* must = ArrayTypeChecks::objarraysCheck(src, array);
          ASSERT_EQ(must == nullptr, expected);
          // Every element the copy lets through fits the destination.
          if (must != nullptr) {
            ASSERT_EQ(TypeChecks::isNullOrInstance(obj, must), expected);
          }
        }
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, rounds * 12L);
}

}  // namespace
