// Registration unmasks the class names of a component's type descriptors
// once each, even for a descriptor that two of its types tables list.
#include <gtest/gtest.h>

#include <string>

#include "runtime/bincomps/Loader.h"
#include "runtime/util/TextScrambler.h"
#include "tests/runtime/typedesc/fixture/ComponentImage.h"

namespace {

using qkrn::bincomps::Loader;
using qkrn::util::TextScrambler;

// Lists one descriptor in two chained tables and checks that its name is unmasked once and its
// modifiers end up unchanged.
TEST(UnmaskClassNames, EachDescriptorOnceAndTheMarkersCleared) {
  // Key 0 covers a component whose names may be stored unmasked; 'u' equals the first letter of
  // all three names.
  for (uint8_t key : {uint8_t{0}, uint8_t{0x5A}, uint8_t{'u'}}) {
    fixture::ComponentImage image(key);
    qkrn::typedesc::ClassTypeDesc* a = image.newClass("u.A");
    qkrn::typedesc::InterfTypeDesc* b = image.newInterface("u.B");
    qkrn::typedesc::ClassTypeDesc* c = image.newClass("u.sub.Cee");
    fixture::ComponentImage::TableSpec first;
    first.exported = {a, b};
    auto t1 = image.build(first);
    fixture::ComponentImage::TableSpec second;
    second.tableBase = 50;
    // Unmasking is its own inverse here, so a second pass over a would mask the name again.
    second.exported = {c, a};  // a again
    auto t2 = image.build(second);
    image.chain(t1);
    image.chain(t2, &t1);

    // Any mark that the walk leaves in the modifiers to recognise a visited descriptor must be
    // gone afterwards.
    const uint32_t before = a->modifiers;
    for (auto* td : {static_cast<qkrn::typedesc::ClassOrInterfTypeDesc*>(a),
                     static_cast<qkrn::typedesc::ClassOrInterfTypeDesc*>(b),
                     static_cast<qkrn::typedesc::ClassOrInterfTypeDesc*>(c)}) {
      TextScrambler::unscramble(const_cast<char*>(td->nameText()), key);  // as stored
    }
    // Confirms that the setup really masked the name; without this the later checks could pass
    // with nothing done.
    if (key != 0) {
      EXPECT_STRNE(a->nameText(), "u.A");
    }

    Loader::unmaskClassNames(image.cd);
    EXPECT_STREQ(a->nameText(), "u.A") << int{key};
    EXPECT_STREQ(b->nameText(), "u.B") << int{key};
    EXPECT_STREQ(c->nameText(), "u.sub.Cee") << int{key};
    EXPECT_EQ(a->modifiers, before) << int{key};
    EXPECT_FALSE(b->isPrepared());
    EXPECT_FALSE(c->isPrepared());
  }
}

}  // namespace
