// Every option the kernel registers, as registration leaves it: its name,
// its kind, its default in the variable, whether it is inverted and whether
// a validator takes its values. Held against a golden list, so that a change
// of the catalogue that moves, adds, drops or re-defaults an option shows.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/vmopts/PropertyTable.h"
#include "runtime/vmopts/VMOptions.h"

namespace {

using qkrn::vmopts::OptionDescriptor;
using qkrn::vmopts::PropertyEntry;
using qkrn::vmopts::PropertyTable;
using qkrn::vmopts::VMOptions;

std::string describe(const PropertyEntry& e) {
  char line[512];
  const OptionDescriptor& d = e.descriptor;
  const char* validated = d.validator.any != nullptr ? " validated" : "";
  if (d.parse == &OptionDescriptor::parseBoolean) {
    std::snprintf(line, sizeof line, "%s boolean %s%s%s\n", e.name,
                  *static_cast<bool*>(e.variable) ? "true" : "false", d.inverted ? " inverted" : "",
                  validated);
  } else if (d.parse == &OptionDescriptor::parseInteger) {
    std::snprintf(line, sizeof line, "%s integer %" PRId64 "%s\n", e.name,
                  *static_cast<std::int64_t*>(e.variable), validated);
  } else if (d.parse == &OptionDescriptor::parseString) {
    const char* value = *static_cast<char**>(e.variable);
    std::snprintf(line, sizeof line, "%s string %s%s%s%s\n", e.name,
                  value == nullptr ? "(null)" : "\"", value == nullptr ? "" : value,
                  value == nullptr ? "" : "\"", validated);
  } else {
    std::snprintf(line, sizeof line, "%s unknown-kind\n", e.name);
  }
  std::string text = line;
  if (e.value != nullptr || e.specified) {
    text.pop_back();
    text += std::string(" value=\"") + (e.value != nullptr ? e.value : "") + "\"" +
            (e.specified ? " specified" : "") + "\n";
  }
  return text;
}

TEST(RegisteredOptions, MatchTheGoldenList) {
  VMOptions::resetPropertiesForTesting();
  PropertyTable& table = VMOptions::properties();
  ASSERT_TRUE(VMOptions::registerOptions(&table));
  std::string actual;
  size_t options = 0;
  table.forEach([&](const PropertyEntry& e) {
    if (e.variable == nullptr) return;
    actual += describe(e);
    ++options;
  });
  VMOptions::resetPropertiesForTesting();
  EXPECT_GT(options, 90u);
  std::ifstream in(QVM_REGISTERED_OPTIONS_GOLDEN);
  ASSERT_TRUE(in.good()) << QVM_REGISTERED_OPTIONS_GOLDEN;
  const std::string golden((std::istreambuf_iterator<char>(in)), {});
  if (golden != actual) {
    std::ofstream out("registered-options.actual");
    out << actual;
  }
  EXPECT_EQ(golden, actual) << "the actual list is in registered-options.actual";
}

}  // namespace
