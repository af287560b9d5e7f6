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
#include "runtime/vmopts/VexPropertyCatalogue.h"

namespace {

using qkrn::vmopts::OptionDescriptor;
using qkrn::vmopts::PropertyEntry;
using qkrn::vmopts::PropertyTable;
using qkrn::vmopts::VexPropertyCatalogue;
using qkrn::vmopts::VexPropertyInfo;
using qkrn::vmopts::VMOptions;

// Holds the registered options against two references: a golden text file and the property
// catalogue. Both tests work on the one table that VMOptions shares, so they reset it before
// registering and again when done. The golden test turns each option into a line of text, reading
// the live variable behind the entry, and gathers all lines before the second reset. The catalogue
// test looks up every catalogue name in the table and then compares the counts.
std::string describe(const PropertyEntry& e) {
  char line[512];
  const OptionDescriptor& d = e.descriptor;
  const char* validated = d.validator.any != nullptr ? " validated" : "";
  // The parse function identifies the kind, and with it the type the untyped variable pointer may
  // be cast to. An option with another parser is never dereferenced and shows up as
  // "unknown-kind".
  if (d.parse == &OptionDescriptor::parseBoolean) {
    std::snprintf(line, sizeof line, "%s boolean %s%s%s\n", e.name,
                  *static_cast<bool*>(e.variable) ? "true" : "false", d.inverted ? " inverted" : "",
                  validated);
  } else if (d.parse == &OptionDescriptor::parseInteger) {
    std::snprintf(line, sizeof line, "%s integer %" PRId64 "%s\n", e.name,
                  *static_cast<std::int64_t*>(e.variable), validated);
  } else if (d.parse == &OptionDescriptor::parseString) {
    const char* value = *static_cast<char**>(e.variable);
    // Quotes keep a null default apart from an empty one: null prints as (null), an empty string
    // as "".
    std::snprintf(line, sizeof line, "%s string %s%s%s%s\n", e.name,
                  value == nullptr ? "(null)" : "\"", value == nullptr ? "" : value,
                  value == nullptr ? "" : "\"", validated);
  } else {
    std::snprintf(line, sizeof line, "%s unknown-kind\n", e.name);
  }
  std::string text = line;
  if (e.value != nullptr || e.specified) {
    // Takes off the line feed so that the addition stays on the option's line, as in: vex.a
    // boolean true value="1" specified.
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
    // Plain properties have no variable and are no options.
    if (e.variable == nullptr) return;
    // Lines follow the table's iteration order, so the golden file must list the options in that
    // order too.
    actual += describe(e);
    ++options;
  });
  VMOptions::resetPropertiesForTesting();
  // A floor, so that a registration yielding few options fails even against an equally short
  // golden list.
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

// The catalogue names exactly the "vex." options registered, each with the
// kind and inversion it is registered with, and a help text and owner.
TEST(RegisteredOptions, CatalogueIsWhatIsRegistered) {
  VMOptions::resetPropertiesForTesting();
  PropertyTable& table = VMOptions::properties();
  ASSERT_TRUE(VMOptions::registerOptions(&table));
  size_t count = 0;
  const VexPropertyInfo* entries = VexPropertyCatalogue::entries(&count);
  for (size_t i = 0; i < count; ++i) {
    const VexPropertyInfo& info = entries[i];
    SCOPED_TRACE(info.name);
    // rfind with position 0 tests for a prefix: it can match only at the very start.
    EXPECT_EQ(std::string(info.name).rfind("vex.", 0), 0u);
    EXPECT_NE(std::string(info.help), "");
    EXPECT_NE(std::string(info.owner), "");
    const PropertyEntry* e = table.find(info.name);
    // Fatal checks, since the lines below dereference the entry.
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->variable, nullptr);
    const std::string kind = info.kind;
    const OptionDescriptor& d = e->descriptor;
    // Any catalogue kind other than "boolean" and "integer" is held to be a string.
    EXPECT_EQ(d.parse, kind == "boolean"   ? &OptionDescriptor::parseBoolean
                       : kind == "integer" ? &OptionDescriptor::parseInteger
                                           : &OptionDescriptor::parseString);
    EXPECT_EQ(d.inverted, info.inverted);
  }
  size_t registered = 0;
  table.forEach([&](const PropertyEntry& e) {
    if (e.variable != nullptr && std::string(e.name).rfind("vex.", 0) == 0) ++registered;
  });
  // The loop showed that each catalogue name is registered. With equal counts, and no name listed
  // twice, no registered "vex." option can be missing from the catalogue.
  EXPECT_EQ(registered, count);
  VMOptions::resetPropertiesForTesting();
}

}  // namespace
