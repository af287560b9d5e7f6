// The type queries' edge cases: over classes loaded through the class road
// (their loading records) and over descriptors with member records made from
// the same class files (the class-road tests' stand-in for the compiler,
// with a static initializer, virtual numbers and an interface's table
// length set by hand). Oracles: javap for the members, Python's
// zlib.adler32 for the checksum, the class file's bytes.
#include "tests/runtime/jit/JavaRunFixture.h"
#include "tests/runtime/typechecks/RecordDescriptors.h"

namespace {

using namespace jitrun;
using qkrn::jit::JitCompileSession;

class TypeQueries : public JavaRun {
 protected:
  void SetUp() override {
    JavaRun::SetUp();
    JitDriver::compilerStandInForTesting = &recorddescs::describe;
  }
  void TearDown() override {
    JitDriver::compilerStandInForTesting = nullptr;
    JavaRun::TearDown();
  }
  TypeInfoProviderImpl& q = JitDriver::typeQueries();
};

TEST_F(TypeQueries, ClassesBeingCompiledAnswerFromTheirLoadingRecords) {
  const uint64_t shapes = load("p.Shapes");
  ASSERT_NE(shapes, 0u);
  EXPECT_FALSE(q.isCompiled(shapes));
  EXPECT_EQ(q.asCompiled(shapes), 0u);
  EXPECT_EQ(qtext(q.getName(shapes)), "p/Shapes");
  EXPECT_EQ(q.getClassloaderID(shapes), 3);
  EXPECT_GT(q.getID(shapes), 0);
  const uint64_t object =
      qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::Object)->classObject;
  EXPECT_EQ(q.getImport(shapes, "java/lang/Object"), object);
  // The superclass and interface are bound class references; a name the
  // class never mentions is not.
  const uint64_t base = q.getImport(shapes, "p/Base");
  ASSERT_NE(base, 0u);
  EXPECT_STREQ(ClassObject::nameOf(ClassObject::fromReference(base)), "p.Base");
  EXPECT_EQ(q.getImport(shapes, "p/Calc"), 0u);
  EXPECT_EQ(q.getHostClassOf(shapes), 0u);

  // The bytes are the class file's; reading them records the class in the
  // compilation's session under its id.
  const std::string file = readFile(std::string(QVM_JIT_CLASSES) + "/p/Shapes.class");
  JitCompileSession session;
  q.setSession(&session);
  const uint64_t bytes = q.getBytecode(shapes);
  q.setSession(nullptr);
  const auto view = qkrn::common::jit::KernelBytes::array(bytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), view.size()), file);
  EXPECT_EQ(session.get(q.getID(shapes)), shapes);
  EXPECT_EQ(session.size(), 1u);
  const std::string adler = capture(
      "python3 -c 'import sys, zlib; print(zlib.adler32(open(sys.argv[1], \"rb\").read()))' " +
      shellQuote(std::string(QVM_JIT_CLASSES) + "/p/Shapes.class"));
  EXPECT_EQ(std::to_string(static_cast<uint32_t>(q.getBytecodeChecksum(shapes))) + "\n", adler);

  // Verification: format checks on (an application loader) verify; only
  // subclasses of the boot loader's reflection marker class are spared, so
  // p.Accessor over the application loader's class of that name is not.
  EXPECT_TRUE(q.needVerify(shapes));
  const uint64_t accessor = load("p.Accessor");
  ASSERT_NE(accessor, 0u);
  EXPECT_TRUE(q.needVerify(accessor));
  EXPECT_FALSE(q.isTrustedClass(accessor));
}

TEST_F(TypeQueries, CompiledClassesAnswerFromTheirDescriptors) {
  const uint64_t shapes = load("p.Shapes");
  ASSERT_NE(shapes, 0u);
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(
      ClassObject::ensureCompiled(ee(), ClassObject::fromReference(shapes)));
  ASSERT_NE(td, nullptr) << takePending(ee());
  const auto ct = q.asCompiled(shapes);
  ASSERT_EQ(ct, reinterpret_cast<uint64_t>(td));
  EXPECT_EQ(qtext(q.getName(shapes)), "p/Shapes") << "the dotted name with slashes";
  EXPECT_EQ(
      q.getImport(shapes, "java/lang/Object"),
      qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::Object)->classObject);
  EXPECT_EQ(q.getInheritanceLevel(ct), 2);
  const auto base = q.getSuperclass(ct);
  ASSERT_NE(base, 0u);
  EXPECT_STREQ(ClassObject::nameOf(ClassObject::fromReference(q.getClassObject(base))), "p.Base");
  EXPECT_EQ(q.getSuperclass(base),
            reinterpret_cast<uint64_t>(
                qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::Object)));
  ASSERT_EQ(q.getInterfacesNum(ct), 1);
  const auto named = q.getSuperInterface(ct, 0);
  EXPECT_STREQ(ClassObject::nameOf(ClassObject::fromReference(q.getClassObject(named))), "p.Named");
  // An interface's superclass is java.lang.Object; its table length comes
  // from its reflection record.
  EXPECT_EQ(q.getSuperclass(named),
            reinterpret_cast<uint64_t>(
                qkrn::typedesc::CoreTypeDescs::getClass(qkrn::typedesc::CoreClass::Object)));
  auto* namedTd = reinterpret_cast<ClassOrInterfTypeDesc*>(named);
  reinterpret_cast<qkrn::typedesc::InterfMetaInfo*>(namedTd->metaInfo)->interfaceVMTLength = 7;
  EXPECT_EQ(q.getVMTCapacity(named), 7);
  static_cast<qkrn::typedesc::ClassTypeDesc*>(td)->vmtLen = 9;
  EXPECT_EQ(q.getVMTCapacity(ct), 9);
  td->modifiers |= 0xffffffffu & ~0xc7fe7fdfu;
  EXPECT_EQ(static_cast<uint32_t>(q.getModifiers(ct)) & ~0xc7fe7fdfu, 0u);

  // Members as javap lists them. The record lists methods sorted by name
  // (the stand-in's lists the class file's <clinit> too); the dispatched
  // ones (not static, private, final or an initialiser) have table entries
  // 1, 2, ... in that order, the others 0.
  const int32_t listed = static_cast<int32_t>(Members::methodNum(td));
  EXPECT_EQ(q.getMethodsNum(ct), listed) << "no initializer recorded yet";
  std::map<std::string, int32_t> virtualNumbers;
  for (int32_t i = 0; i < listed; ++i) {
    virtualNumbers[qtext(q.getMethodName(ct, i)) + qtext(q.getMethodSig(ct, i))] =
        q.getMethodVirtualNum(ct, i);
  }
  const std::map<std::string, int32_t> expectedNumbers = {{"<clinit>()V", -1},
                                                          {"<init>()V", -1},
                                                          {"area()I", 0},
                                                          {"fixed()I", -1},
                                                          {"name()Ljava/lang/String;", 1},
                                                          {"secret()I", -1},
                                                          {"twice(I)I", -1}};
  EXPECT_EQ(virtualNumbers, expectedNumbers);
  std::set<std::string> fields;
  for (int32_t i = 0; i < q.getFieldsNum(ct); ++i) {
    fields.insert(qtext(q.getFieldName(ct, i)) + " " + qtext(q.getFieldSig(ct, i)) + " " +
                  std::to_string(q.getFieldModifiers(ct, i)) + " " +
                  std::to_string(q.getFieldOffset(ct, i)));
  }
  EXPECT_EQ(fields, (std::set<std::string>{"count I 8 16", "width J 4 24", "ratio D 18 32"}));

  // A static initializer: one method more, named "<clinit>" with "()V",
  // static and not virtual.
  td->initAndErrorData.clinit = 0x1000;
  EXPECT_EQ(q.getMethodsNum(ct), listed + 1);
  EXPECT_EQ(qtext(q.getMethodName(ct, listed)), "<clinit>");
  EXPECT_EQ(qtext(q.getMethodSig(ct, listed)), "()V");
  EXPECT_EQ(q.getMethodModifiers(ct, listed), 8);
  EXPECT_EQ(q.getMethodVirtualNum(ct, listed), -1);
  td->initAndErrorData.clinit = 0;

  // A verification error recorded at linking: its code, and its message
  // read through the class's component, as the compiler's are (here the
  // reference of a field's name).
  const std::string fieldName = qtext(q.getFieldName(ct, 1));
  ASSERT_TRUE(fieldName == "count" || fieldName == "width" || fieldName == "ratio") << fieldName;
  td->setVerifyError(Members::fieldName(td, 1));
  EXPECT_EQ(
      q.getVerificationErrorCode(ct),
      static_cast<int32_t>(qkrn::jobject::ExportedDeclarations::
                               ClassOrInterfTypeDesc_InitAndErrorData::VERIFY_ERROR_CODE_VAL));
  EXPECT_EQ(qtext(q.getVerificationErrorMessage(ct)), fieldName);
  EXPECT_EQ(q.getMethodsNum(ct), listed) << "the error's words are no initializer";
}

// Field modifiers reach the compiler without the bits 0x20, 0x200 and 0x800
// and sign-extended from 16 bits.
TEST_F(TypeQueries, FieldModifiersLoseTheClassOnlyBits) {
  const uint64_t shapes = load("p.Shapes");
  ASSERT_NE(shapes, 0u);
  auto* td = reinterpret_cast<ClassOrInterfTypeDesc*>(
      ClassObject::ensureCompiled(ee(), ClassObject::fromReference(shapes)));
  ASSERT_NE(td, nullptr) << takePending(ee());
  const auto* meta = Members::metaOf(td);
  auto* mods =
      const_cast<uint8_t*>(qkrn::typedesc::RelOffset16::target(meta, meta->fieldModifiers));
  ASSERT_NE(mods, nullptr);
  const uint16_t rows[][2] = {{0x8a24, static_cast<uint16_t>(0x8004)}, {0x0a21, 0x0001}};
  for (const auto& row : rows) {
    std::memcpy(mods, &row[0], 2);
    EXPECT_EQ(JitDriver::typeQueries().getFieldModifiers(reinterpret_cast<uint64_t>(td), 0),
              static_cast<int32_t>(static_cast<int16_t>(row[1])))
        << std::hex << row[0];
  }
}

}  // namespace
