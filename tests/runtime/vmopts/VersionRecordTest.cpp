// The version record of the first component and the Java families.
#include <gtest/gtest.h>

#include <string>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/OraclePropsDetection.h"
#include "runtime/vmopts/VMOptions.h"
#include "tests/testing/ChildProcess.h"

namespace {

using qkrn::bincomps::ComponentDescriptor;
using qkrn::vmopts::OraclePropsDetection;
using qkrn::vmopts::VMOptions;

TEST(JavaVersionCodes, FamiliesAndSupportedCodes) {
  // In these rows the family is the code's thousands minus 5, from 6000 up to 8999: 7080 gives 2.
  // Codes on either side, such as 5099 and 9001, give 0, and checkVersionCode then answers 0
  // instead of the code.
  struct Case {
    uint32_t code;
    uint32_t family;
  };
  const Case cases[] = {{0, 0},    {5099, 0}, {6000, 1}, {6045, 1}, {7080, 2},
                        {8091, 3}, {8999, 3}, {9001, 0}, {18000, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(OraclePropsDetection::jreFamily(c.code), c.family) << c.code;
    EXPECT_EQ(OraclePropsDetection::checkVersionCode(c.code), c.family != 0 ? c.code : 0) << c.code;
  }
}

// The descriptor stores the address of this object's own header as an integer, so a copied
// Component would still point at the header of the one it was copied from.
struct Component {
  uint32_t header[9];
  ComponentDescriptor cd;

  Component(uint32_t major, uint32_t minor, uint32_t code, const char* compatibility)
      : header{0x00425043, 4, major, minor, 0, code, 1, 0, 7} {
    ComponentDescriptor::init(&cd);
    cd.parametersBlock = reinterpret_cast<uint64_t>(header);
    cd.paramsBlockLen = sizeof header;
    cd.compatibilityString = reinterpret_cast<uint64_t>(compatibility);
  }
};

TEST(VersionRecord, FilledFromTheFirstComponent) {
  struct Case {
    uint32_t major, minor, code;
    const char* compatibility;
    const char* productText;
    const char* jre;
  };
  // The product text is the major number followed by the minor in two digits: 11 and 5 give
  // "1105". The Java code splits at the thousands: 7003 gives 7 and 3, hence "1.7.0_03".
  const Case cases[] = {
      {11, 0, 8091, "1.8.0_91 x64", "1100", "1.8.0_91"},
      {3, 12, 6045, nullptr, "312", "1.6.0_45"},
      {11, 5, 7003, "", "1105", "1.7.0_03"},
  };
  for (const Case& c : cases) {
    VMOptions::resetVersionForTesting();
    EXPECT_FALSE(VMOptions::versionInitialized());
    Component component(c.major, c.minor, c.code, c.compatibility);
    VMOptions::initVersion(&component.cd);
    EXPECT_TRUE(VMOptions::versionInitialized());
    EXPECT_EQ(VMOptions::versionDescriptor(), &component.cd);
    EXPECT_EQ(VMOptions::productMajor(), c.major);
    EXPECT_EQ(VMOptions::productMinor(), c.minor);
    EXPECT_STREQ(VMOptions::productVersionText(), c.productText);
    EXPECT_EQ(VMOptions::javaVersionCode(), c.code);
    EXPECT_STREQ(VMOptions::jreVersionString(), c.jre);
    // The pointers are compared, not the characters, so a null compatibility string has to come
    // back as null.
    EXPECT_EQ(VMOptions::compatibilityText(), c.compatibility);
  }
  // The record still points at the last loop's component, which is gone by now.
  VMOptions::resetVersionForTesting();
}

TEST(VersionRecord, UnsupportedJavaCodeIsFatal) {
  for (uint32_t code : {9001u, 0u}) {
    // The fatal error ends the process with code 9, so it has to happen in a child.
    auto child = qvm::testing::runInChild([code] {
      Component component(11, 0, code, nullptr);
      VMOptions::initVersion(&component.cd);
    });
    EXPECT_EQ(child.exitCode(), 9) << code;
    EXPECT_NE(child.err.find("Unsupported JRE version (vcode " + std::to_string(code) + ")"),
              std::string::npos)
        << child.err;
  }
  auto child = qvm::testing::runInChild([] {
    qkrn::util::BStringBuffer text;
    OraclePropsDetection::versionString(5001, &text);
  });
  EXPECT_EQ(child.exitCode(), 9);
  EXPECT_NE(child.err.find("Unable to obtain JRE version string of unsupported version"),
            std::string::npos);
}

}  // namespace
