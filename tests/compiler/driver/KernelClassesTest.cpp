// Classes the kernel holds compiled, inside real requests: the fake kernel
// answers their type information from javap's reading of their class files.
// A class compiled from its class file meets its compiled superclass and
// interface; their records carry the kernel's flags, ids, member lists in
// the kernel's index order and the kernel's symbols; a class the kernel
// failed to verify becomes a stub.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "compiler/base/NameTable.h"
#include "compiler/be_386/driver/CompileDriver.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/JMember.h"
#include "compiler/fe/TDObjectsLoader.h"
#include "compiler/fe/pcK.h"
#include "compiler/fe/pcO.h"
#include "compiler/known/KnownNames.h"
#include "compiler/u/JitRtIntfModule.h"
#include "compiler/u/qcJIT.h"
#include "tests/compiler/testing/FailureOf.h"
#include "tests/compiler/testing/FakeKernel.h"
#include "tests/compiler/testing/TestHooks.h"

namespace qjit::fe_TD {
namespace {

using testing::KernelRequest;

// A back end whose pass runs the test's look at the model for the first
// class of the request.
struct LookingBackEnd final : u::BackEndDriver, testing::FrontEndOnlyHooks {
  void init() override {}
  fe::IRHooks* configure() override { return this; }
  void processClass(int32_t, int32_t) override {
    if (!done && look) {
      done = true;
      look();
    }
  }
  std::function<void()> look;
  bool done = false;
};

class KernelClasses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(dlopen(QKRN_LIBRARY, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
  }
  std::string request(const std::string& cls, const std::function<void()>& look,
                      const std::function<void(KernelRequest&)>& setUp = nullptr) {
    LookingBackEnd backEnd;
    backEnd.look = look;
    u::qcJIT::setBackEnd(&backEnd);
    last = std::make_unique<KernelRequest>();
    KernelRequest& r = *last;
    r.provider.addClassDir(DRIVER_CLASSES);
    r.provider.addClassDir(QVM_BOOT_CLASSES);
    r.provider.markCompiled("p/Sound");
    r.provider.markCompiled("p/Shape");
    // The kernel holds the superclasses of its compiled classes compiled.
    r.provider.markCompiled("java/lang/Object");
    if (setUp) setUp(r);
    std::string outcome = r.run(&JIT_RT_intfModule_Compiler_new, cls);
    u::qcJIT::setBackEnd(nullptr);
    return outcome;
  }
  // The kernel's compiler interface class, compiled, passed to the request.
  static void withCompilerInterface(KernelRequest& r) {
    const char* ci = "com/corvantis/vex/runtime/compilerinterface/CompilerInterface";
    r.provider.markCompiled(ci);
    r.arguments.compilerInterfaceClass = r.provider.classRef(ci);
  }
  // A request for p/Tiered with the compiler interface class, whose look
  // gets the class as the request's model has it.
  std::string lookAtCompilerInterface(const std::function<void(fe::JClass*)>& look) {
    return request(
        "p/Tiered",
        [&look] {
          fe::JClass* ci = known::KnownNames::classByNumber(known::KnownNames::kCompilerInterface);
          ASSERT_NE(ci, nullptr);
          look(ci);
        },
        withCompilerInterface);
  }
  // p/Sound and p/Shape as the class being compiled (p/Part) sees them.
  static fe::JClass* find(const char* name) {
    fe::JClass* part = fe::pcO::classByNumber(fe::pcK::currentNumber());
    fe::JClass* sound = part->superclass();
    if (std::string(name) == "p/Sound") return sound;
    return sound->superinterfaces().at(0);
  }
  static std::vector<std::string> names(fe::IRObject* first) {
    std::vector<std::string> out;
    for (fe::IRObject* o = first; o != nullptr; o = o->next) {
      if (dynamic_cast<fe::JMember*>(o) != nullptr && !o->nameString().isNone()) {
        out.push_back(o->nameString().str() + o->descriptor().str());
      }
    }
    return out;
  }
  std::unique_ptr<KernelRequest> last;
};

TEST_F(KernelClasses, ACompiledSuperclassAndInterfaceComeFromTheKernel) {
  fe::JClass* sound = nullptr;
  uint32_t pendingBefore = 0;
  std::vector<std::string> fields, methods, interfaces;
  std::string superName, componentName;
  int32_t depth = -1, id = 0;
  bool made = false, member = false;
  // The methods with the constructor mark, which excludes them from
  // override search and the virtual table.
  std::vector<std::string> marked;
  std::string outcome = request("p/Part", [&] {
    sound = find("p/Sound");
    ASSERT_NE(sound, nullptr);
    made = sound->objFlag12();
    pendingBefore = sound->pending;
    id = sound->number2();
    depth = sound->indexM();
    superName = sound->superclass()->className().str();
    for (fe::JClass* i : sound->superinterfaces()) interfaces.push_back(i->className().str());
    componentName = sound->nameB().str();
    fields = names(sound->firstField());
    methods = names(sound->firstMethod());
    for (fe::IRObject* o = sound->firstMethod(); o != nullptr; o = o->next) {
      if (auto* m = dynamic_cast<fe::JMethod*>(o)) {
        if (m->accessBit14()) marked.push_back(m->nameString().str());
      }
    }
    member = find("p/Shape")->isInterface();
  });
  ASSERT_EQ(outcome, "ok");
  EXPECT_TRUE(made);
  // The header parts were made at once; the reference list and numbering
  // wait (javac's superclass reference of p/Part has numbered p/Sound by the
  // time the back end runs).
  EXPECT_EQ(pendingBefore & ~kPendingParts, 0u);
  EXPECT_EQ(id, last->provider.getID(last->provider.classRef("p/Sound")));
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(superName, "java/lang/Object");
  EXPECT_EQ(interfaces, (std::vector<std::string>{"p/Shape"}));
  EXPECT_TRUE(member);
  EXPECT_EQ(componentName, "compiled-component");
  // The kernel's index order, which is javap's.
  EXPECT_EQ(fields, (std::vector<std::string>{"KI", "NAMELjava/lang/String;", "countI", "xI"}));
  EXPECT_EQ(methods, (std::vector<std::string>{"<init>()V", "area()I", "part()Lp/Part;"}));
  // The compiled class's constructor is marked as a class file's is.
  EXPECT_EQ(marked, (std::vector<std::string>{"<init>"}));
  // In memory: the descriptor, the statics and the method code of p/Sound
  // are the kernel's symbols; p/Shape's abstract method has none.
  std::string log;
  for (const std::string& l : last->output.log) log += l + "\n";
  uint64_t soundType = last->provider.classRef("p/Sound") + 8;
  uint64_t shapeType = last->provider.classRef("p/Shape") + 8;
  auto has = [&](const std::string& call) { return log.find(call) != std::string::npos; };
  EXPECT_TRUE(has("createTypeDescSymbol " + std::to_string(soundType) + " ->")) << log;
  EXPECT_TRUE(has("createTypeDescSymbol " + std::to_string(shapeType) + " ->")) << log;
  for (int i : {0, 1, 2}) {
    EXPECT_TRUE(has("createFieldSymbol " + std::to_string(soundType) + " " + std::to_string(i)))
        << i;
    EXPECT_TRUE(has("createMethodSymbol " + std::to_string(soundType) + " " + std::to_string(i)))
        << i;
  }
  EXPECT_FALSE(has("createFieldSymbol " + std::to_string(soundType) + " 3"))
      << "x is an instance field";
  EXPECT_FALSE(has("createMethodSymbol " + std::to_string(shapeType))) << log;
  // Object code: no kernel symbols are asked for.
  EXPECT_EQ(request("p/Part", nullptr,
                    [](KernelRequest& r) {
                      r.arguments.jitToMem = false;
                      r.arguments.hasTempDirectory = true;
                      r.arguments.tempDirectory = "/tmp";
                    }),
            "ok");
  EXPECT_TRUE(last->output.log.empty());
}

TEST_F(KernelClasses, OnlyTheCompilerInterfacesNativesGoWithoutStaticCounterparts) {
  // Natives and static counterparts of a class's method list.
  struct Natives {
    int natives = 0;
    int counterparts = 0;
  };
  auto count = [](fe::JClass* cls) {
    Natives n;
    for (fe::IRObject* o = cls->firstMethod(); o != nullptr; o = o->next) {
      if (dynamic_cast<fe::JSyntheticMethod*>(o) != nullptr) {
        ++n.counterparts;
      } else if (static_cast<fe::JMethod*>(o)->isNative()) {
        ++n.natives;
      }
    }
    return n;
  };
  Natives kernelInterface, compiled;
  bool found = false;
  std::string outcome = lookAtCompilerInterface([&](fe::JClass* ci) {
    kernelInterface = count(ci);
    compiled = count(fe::pcO::classByNumber(fe::pcK::currentNumber()));
    // Its procedures are still found by name.
    found = ci->findMethod(fe::NameTable::intern(std::string_view("VR_Adjust_D2I")), fe::Name()) !=
            nullptr;
  });
  ASSERT_EQ(outcome, "ok");
  EXPECT_GT(kernelInterface.natives, 200);
  EXPECT_EQ(kernelInterface.counterparts, 0);
  EXPECT_TRUE(found);
  // A class compiled here gets one per native: its natives' link slots.
  EXPECT_GT(compiled.natives, 0);
  EXPECT_EQ(compiled.counterparts, compiled.natives);
}

// The compiler interface's static methods (its runtime procedures) wait for
// a look-up of their name; the first walk of its method list declares the
// rest, and the list is then the one a whole declaration makes: the
// kernel's index order.
TEST_F(KernelClasses, TheCompilerInterfacesStaticMethodsAreDeclaredOnDemand) {
  const std::string procedure = "VR_Adjust_D2I";
  auto has = [&procedure](const std::vector<std::string>& list) {
    return std::any_of(list.begin(), list.end(), [&procedure](const std::string& m) {
      return m.rfind(procedure + "(", 0) == 0;
    });
  };
  std::vector<std::string> before, afterLookUp, walked, kernelOrder;
  bool found = false;
  std::string outcome = lookAtCompilerInterface([&](fe::JClass* ci) {
    // The list as declared so far, without walking it.
    before = names(ci->methodList);
    found =
        ci->findMethod(fe::NameTable::intern(std::string_view(procedure)), fe::Name()) != nullptr;
    afterLookUp = names(ci->methodList);
    walked = names(ci->firstMethod());
    qkrn::common::jit::CompiledType ct = TDObjectsLoader::compiledTypeOf(ci);
    u::KernelTypeInfo& kernel = u::JIT_RT_intfModule::typeInfo();
    for (int32_t j = 0; j < kernel.getMethodsNum(ct); ++j) {
      kernelOrder.push_back(
          std::string(qkrn::common::jit::KernelBytes::string(kernel.getMethodName(ct, j))) +
          std::string(qkrn::common::jit::KernelBytes::string(kernel.getMethodSig(ct, j))));
    }
  });
  ASSERT_EQ(outcome, "ok");
  ASSERT_GT(kernelOrder.size(), 200u);
  // Its constructor and the few procedures the request used.
  EXPECT_LT(before.size(), kernelOrder.size() / 10);
  EXPECT_FALSE(has(before));
  EXPECT_TRUE(found);
  EXPECT_TRUE(has(afterLookUp));
  EXPECT_EQ(afterLookUp.size(), before.size() + 1);
  EXPECT_EQ(walked, kernelOrder);
}

TEST_F(KernelClasses, AClassTheKernelFailedToVerifyBecomesAStub) {
  struct Case {
    int32_t code;
    bool classDef;
    std::string outcome;
    int stateBit;
  };
  const Case cases[] = {
      {12, false, "ok", 17},
      {12, true, "ok", 16},
      {8, false, "ok", 17},
      {11, false,
       "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: "
       "Q2C_CASE_TRAP | cause: Q2C_CASE_TRAP",
       -1},
  };
  for (const Case& c : cases) {
    bool stub = false;
    std::string outcome = request(
        "p/Part",
        [&] {
          // A class stub passes its kind on to the class extending it, whose
          // superclass is then no longer asked for.
          fe::JClass* part = fe::pcO::classByNumber(fe::pcK::currentNumber());
          if (c.stateBit == 16) {
            stub = part->stateBit(16);
          } else if (c.stateBit >= 0) {
            stub = find("p/Sound")->stateBit(c.stateBit);
          }
        },
        [&](KernelRequest& r) { r.provider.setVerifyError("p/Sound", c.code, "bad", c.classDef); });
    EXPECT_EQ(outcome, c.outcome) << c.code << " " << c.classDef;
    if (c.stateBit >= 0) {
      EXPECT_TRUE(stub) << c.code << " " << c.classDef;
    }
  }
  // The kernel's codes and the exceptions they throw.
  const int32_t codes[][2] = {{8, 12}, {9, 10}, {10, 14}, {12, 4}, {14, 13}, {18, 1}, {20, 7}};
  for (const auto& pair : codes) EXPECT_EQ(TDObjectsLoader::exceptionOfCode(pair[0]), pair[1]);
  EXPECT_EQ(testing::failureOf([] { TDObjectsLoader::exceptionOfCode(0); }), "Q2C_CASE_TRAP");
}

TEST_F(KernelClasses, TheCompleterRefusesPartsItDoesNotMake) {
  std::vector<std::string> failures;
  std::string outcome = request("p/Part", [&] {
    fe::JClass* shape = find("p/Shape");
    for (uint32_t part : {14u, 3u, 5u, 12u}) {
      failures.push_back(
          testing::failureOf([&] { TDObjectsLoader::completer().complete(shape, 1u << part); }));
    }
  });
  EXPECT_EQ(outcome, "ok");
  EXPECT_EQ(failures, (std::vector<std::string>{"assert at src/fe_TD/TDObjectsLoader:394",
                                                "assert at src/fe_TD/TDObjectsLoader:365",
                                                "assert at src/fe_TD/TDObjectsLoader:364",
                                                "assert at src/fe_TD/TDObjectsLoader:366"}));
}

TEST_F(KernelClasses, AClassOfAnotherComponentIsNotWrittenIntoThisOne) {
  // Under "GENDLL" (the driver's setting) the code generator's driver
  // refuses a class whose component is not the request's output.
  std::string outcome = request("p/Part", [] {
    u::CompileDriver::instance().init();
    u::CompileDriver::instance().compileClassMethods(find("p/Sound"));
  });
  EXPECT_EQ(outcome,
            "CompileEntryError: qcJIT.Compile failed: Internal crash while bytecode compiling: "
            "Fault #450 | cause: ");
}

}  // namespace
}  // namespace qjit::fe_TD
