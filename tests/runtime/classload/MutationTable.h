// The bad-input table: each row makes one fault in a small valid class file
// and states our exact result with format checks on and off. Rows whose
// decision differs from java 17's name java 17's error class and why.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/runtime/classload/ClassFileBuilder.h"

namespace classfile_testing {

// Each row pairs a function that builds one class file with the results expected from parsing it,
// and the rows are written as positional aggregates, so the order of the fields is part of the
// table. mutationRows fills the vector. The helpers above it build a small valid class p/A, change
// either its ClassSpec or its finished bytes, and return the file. Nothing is built while the
// table is made: make runs later, so whatever it needs must be captured by value.
struct MutationRow {
  std::string id;
  std::function<Bytes()> make;
  std::string on;   // "class: message" with format checks on; "" = parsed
  // Many rows have "" here but an error in `on`: that fault is looked for only under format
  // checks. Where both strings are equal, the fault stops the parse in either mode.
  std::string off;  // with format checks off
  // The name the caller asks for, or null when it gives none. It changes messages: version 53.0
  // asked for as p/A is reported with a "p/A : " prefix, while version 44.0 without a name has no
  // prefix. A row that needs a later field but no name must write nullptr here.
  const char* requestedName = nullptr;
  // java 17's decision when it differs from ours ("ACCEPT" or a class),
  // with the reason; empty when it agrees with `on`.
  std::string javaDiffers = "";
  std::string why = "";
};

// The valid starting point that the faults are applied to. Messages and index numbers further down
// depend on its contents: the class is p/A, the major version is 52, and pool entry 1 is a Utf8,
// entry 2 a Class and entry 3 a Utf8, as long as a row puts nothing in front of them through
// beforePool.
inline ClassSpec base() {
  ClassSpec s;
  s.withInit();
  return s;
}

// The change is made to the description before build runs, so counts, lengths and pool indexes in
// the file follow from the changed spec. Use this for a fault that should leave the rest of the
// file consistent.
inline Bytes with(std::function<void(ClassSpec&)> change) {
  ClassSpec s = base();
  change(s);
  return build(s);
}

// The change is made to the finished bytes, so nothing is recomputed afterwards. It suits faults
// outside what a spec describes, such as a wrong magic number or a byte too many at the end.
inline Bytes patched(std::function<void(Bytes&)> change) {
  Bytes b = build(base());
  change(b);
  return b;
}

// These strings stay outside the lambdas' captures because they have namespace scope, so a make
// function can run long after mutationRows has returned and still use them.
const std::string CFE = "java.lang.ClassFormatError: ";
// Goes on messages raised once the name of the class has been read. Faults found earlier, in the
// header, the pool or the access flags, end in "<Unknown>" instead, so the suffix of a row also
// pins how far the parse had got.
const std::string IN = " in class file p/A";

// A pool entry for the row (and a method that keeps it referenced).
inline std::function<void(Pool&, ClassSpec&)> entry(std::function<void(Pool&)> add) {
  // The hook is given the spec as well, but a plain pool entry has no use for it. `add` is copied
  // into the closure since the hook is called after entry has returned. Entries added through
  // beforePool come first in the pool, which is why rows can state their indexes as 1, 2, 3 and so
  // on.
  return [add](Pool& p, ClassSpec&) { add(p); };
}

// Builds the table in roughly the order a class file is read: header, constant pool, class
// modifiers and supertypes, fields, methods, class attributes, attribute contents, end of file.
// Loops produce families of rows from small case tables. Their make lambdas copy the values they
// use, because the case tables are temporaries that are gone when the rows run.
inline std::vector<MutationRow> mutationRows() {
  std::vector<MutationRow> rows;
  // Capturing by reference is fine for this helper, as it is used only while mutationRows is
  // running. The make functions handed to it outlive this call and must not do the same with
  // locals.
  auto row = [&](MutationRow r) { rows.push_back(std::move(r)); };

  // The control row: the unchanged class must parse in both modes, or the errors of the rows below
  // could come from the base class and not from the fault they make.
  row({"valid", [] { return build(base()); }, "", ""});
  // ---- Header ----
  row({"magic", [] { return patched([](Bytes& b) { b[3] = 0xBF; }); },
       CFE + "Incompatible magic value 3405691583 in class file <Unknown>",
       CFE + "Incompatible magic value 3405691583 in class file <Unknown>"});
  // 44 is one below the lowest accepted major; the row for version 45.0 holds the other side of
  // that limit.
  row({"version 44.0", [] { return with([](ClassSpec& s) { s.major = 44; }); },
       "java.lang.UnsupportedClassVersionError: Unsupported major.minor version 44.0",
       "java.lang.UnsupportedClassVersionError: Unsupported major.minor version 44.0"});
  row({"version 53.0 named", [] { return with([](ClassSpec& s) { s.major = 53; }); },
       "java.lang.UnsupportedClassVersionError: p/A : Unsupported major.minor version 53.0",
       "java.lang.UnsupportedClassVersionError: p/A : Unsupported major.minor version 53.0", "p/A",
       "ACCEPT", "java 17 accepts majors up to 61; this runtime is Java 8"});
  // At major 52 a minor version other than 0 is refused, while the next row shows that 51 takes
  // even the largest minor, 65535. The minor version therefore matters at the top major and not
  // below it.
  row({"version 52.1", [] { return with([](ClassSpec& s) { s.minor = 1; }); },
       "java.lang.UnsupportedClassVersionError: Unsupported major.minor version 52.1",
       "java.lang.UnsupportedClassVersionError: Unsupported major.minor version 52.1", nullptr,
       "ACCEPT", "java 17 ignores minor versions below major 56"});
  row({"version 51.65535",
       [] {
         return with([](ClassSpec& s) {
           s.major = 51;
           s.minor = 65535;
         });
       },
       "", ""});
  row({"version 45.0", [] { return with([](ClassSpec& s) { s.major = 45; }); }, "", ""});
  // The count in the file is one more than the last index, so even a pool without entries would
  // have count 1. That makes 0 impossible, not merely empty.
  row({"pool count 0", [] { return with([](ClassSpec& s) { s.poolCountOverride = 0; }); },
       CFE + "Illegal constant pool size 0 in class file <Unknown>",
       CFE + "Illegal constant pool size 0 in class file <Unknown>"});
  // ---- Constant pool ----
  for (int tag : {0, 2, 13, 14, 17, 19, 20, 255}) {
    // The tag alone decides these rows, so the entry is given no operands. Tags 17, 19 and 20 do
    // exist in later class file versions, but a version 52 file may not hold them. The error comes
    // in both modes because a reader cannot know the size of an entry whose tag it does not know.
    row({"constant tag " + std::to_string(tag),
         [tag] {
           return with(
               [tag](ClassSpec& s) { s.beforePool = entry([tag](Pool& p) { p.raw(tag, {}); }); });
         },
         CFE + "Unknown constant tag " + std::to_string(tag) + " in class file <Unknown>",
         CFE + "Unknown constant tag " + std::to_string(tag) + " in class file <Unknown>"});
  }
  for (int tag : {15, 16, 18}) {
    // These three tags came with version 51, so version 50 is the last that must refuse them. The
    // operands follow each tag's layout: a method handle is a kind byte and an index, a method
    // type is one index, and an invokedynamic entry is two. The version is what is wrong here, and
    // it is refused even with checks off.
    row({"tag " + std::to_string(tag) + " in version 50",
         [tag] {
           return with([tag](ClassSpec& s) {
             s.major = 50;
             s.beforePool = entry([tag](Pool& p) {
               if (tag == 15)
                 p.methodHandle(1, 1);
               else
                 p.raw(tag, tag == 16 ? std::vector<uint32_t>{1} : std::vector<uint32_t>{0, 1});
             });
           });
         },
         CFE + "Class file version does not support constant tag " + std::to_string(tag) +
             " in class file <Unknown>",
         CFE + "Class file version does not support constant tag " + std::to_string(tag) +
             " in class file <Unknown>"});
  }
  // A long takes two pool slots. Here its bytes are added as one ordinary entry at the very end,
  // so the second slot would lie beyond the pool count. The pool's own p.wide is avoided because
  // it reserves both slots, as the later row about the slot after a long shows.
  row({"long as last entry",
       [] {
         return with([](ClassSpec& s) {
           s.lastPool = [](Pool& p) {
             Bytes e;
             u1(e, 5);
             u4(e, 0);
             u4(e, 1);
             p.add(e);
           };
         });
       },
       CFE + "Invalid constant pool entry 8 in class file <Unknown>",
       CFE + "Invalid constant pool entry 8 in class file <Unknown>"});
  // Valid kinds run from 1 to 9, so 0 and 10 are the nearest values outside. The field reference
  // takes entries 1 to 6 (class name, class, field name, descriptor, name and type, reference),
  // which puts the handle at 7, the index in the message.
  for (uint32_t kind : {0u, 10u}) {
    row({"method handle kind " + std::to_string(kind),
         [kind] {
           return with([kind](ClassSpec& s) {
             s.beforePool = entry([kind](Pool& p) {
               const uint32_t f = p.ref(9, "p/A", "f", "I");
               p.methodHandle(kind, f);
             });
           });
         },
         CFE + "Bad method handle kind at constant pool index 7 in class file <Unknown>", ""});
  }
  // Entry 1 is a Utf8, entry 2 a String and entry 3 a Class pointing at 2. The message gives the
  // index that was pointed to, 2, and not the index of the entry holding the bad pointer.
  // References between entries are checked only with format checks on.
  row({"class entry names a String",
       [] {
         return with([](ClassSpec& s) {
           s.beforePool = entry([](Pool& p) {
             p.utf8("x");
             p.raw(8, {1});
             p.raw(7, {2});
           });
         });
       },
       CFE + "Invalid constant pool index 2 in class file <Unknown>", ""});
  row({"string names index 0",
       [] {
         return with([](ClassSpec& s) { s.beforePool = entry([](Pool& p) { p.raw(8, {0}); }); });
       },
       CFE + "Invalid constant pool index 0 in class file <Unknown>", ""});
  // The class half of the reference is valid: entry 2 is a Class whose name is entry 3. A
  // reference may point forward in the pool, so only the 4000 is left to be refused.
  row({"fieldref beyond pool",
       [] {
         return with([](ClassSpec& s) {
           s.beforePool = entry([](Pool& p) {
             p.raw(9, {2, 4000});
             p.raw(7, {3});
             p.utf8("q/Z");
           });
         });
       },
       CFE + "Invalid constant pool index 4000 in class file <Unknown>", ""});
  // The long occupies slots 1 and 2, so "n" is entry 3. Slot 2 lies inside the pool's range but
  // holds no entry of its own, so a check of the range alone would let it through.
  row({"name and type names the slot after a long",
       [] {
         return with([](ClassSpec& s) {
           s.beforePool = entry([](Pool& p) {
             p.wide(5, 7);
             p.utf8("n");
             p.raw(12, {3, 2});
           });
         });
       },
       CFE + "Invalid constant pool index 2 in class file <Unknown>", ""});
  // Modified UTF-8 forms.
  struct Utf8Case {
    // One row per byte sequence. `legal` decides between an empty `on` and the common UTF-8
    // message; with checks off every one of these sequences is let through.
    const char* id;
    Bytes text;
    bool legal;
  };
  // Modified UTF-8 differs from the standard form in two ways that the cases cover. A zero
  // character is written C0 80, so a plain 00 byte is illegal, and characters beyond 16 bits are
  // written as two encoded surrogates, so the four-byte form is illegal and ED A0 80 (U+D800) is
  // legal. Sequences that end too early are refused as well.
  for (const Utf8Case& c :
       std::vector<Utf8Case>{{"utf8 zero byte", {'a', 0x00}, false},
                             {"utf8 lone continuation", {0x80}, false},
                             {"utf8 cut two-byte", {'a', 0xC3}, false},
                             {"utf8 cut three-byte", {0xE2, 0x82}, false},
                             {"utf8 four-byte form", {0xF0, 0x9F, 0x98, 0x80}, false},
                             {"utf8 byte F8", {0xF8}, false},
                             {"utf8 overlong nul", {0xC0, 0x80}, true},
                             {"utf8 encoded surrogate", {0xED, 0xA0, 0x80}, true},
                             {"utf8 three-byte", {0xE2, 0x82, 0xAC}, true}}) {
    // A copy for the lambda to hold, since `c` refers into a vector that lives only as long as the
    // loop.
    Bytes text = c.text;
    row({c.id,
         [text] {
           return with([text](ClassSpec& s) {
             s.beforePool = entry([text](Pool& p) {
               // The entry is put together by hand as tag 1, a two-byte length and the bytes, so
               // the text reaches the file exactly as listed. The length is the number of bytes,
               // not of characters.
               Bytes e;
               u1(e, 1);
               u2(e, static_cast<uint32_t>(text.size()));
               append(e, text);
               p.add(e);
             });
           });
         },
         c.legal ? "" : CFE + "Illegal UTF8 string in constant pool in class file <Unknown>", ""});
  }
  // Names and descriptors in the pool.
  struct NameCase {
    // The version is part of each case because the name rules change at major 49. From then on a
    // name is mainly checked for forbidden characters; before that its parts must look like Java
    // identifiers.
    const char* id;
    const char* className;
    uint32_t major;
    bool legal;
  };
  // At version 48, "1abc" is refused but "q/1abc" is accepted, so a digit is refused at the start
  // of the whole name but not after a slash. An array name must be a valid descriptor: "[I"
  // passes, and "[V" does not since there are no arrays of void.
  for (const NameCase& c : std::vector<NameCase>{
           {"class name with ;", "q/a;b", 52, false},
           {"class name with [ inside", "q/a[b", 52, false},
           {"class name a//b", "a//b", 52, true},
           {"class name /a", "/a", 52, true},
           {"class name a/", "a/", 52, true},
           {"class name 1abc in 48", "1abc", 48, false},
           {"class name q/1abc in 48", "q/1abc", 48, true},
           {"class name a//b in 48", "a//b", 48, false},
           {"array class name [I", "[I", 52, true},
           {"array class name [[Lq/B;", "[[Lq/B;", 52, true},
           {"array class name [V", "[V", 52, false},
       }) {
    const std::string name = c.className;
    const uint32_t major = c.major;
    // Marks the names that we accept and java 17 refuses: those with an empty part around a slash.
    // "a//b" counts only from major 49, because at 48 both sides refuse it and there is no
    // difference to record.
    const bool divergent = name == "a//b" && major >= 49  ? true
                           : name == "/a" || name == "a/" ? true
                                                          : false;
    row({c.id,
         [name, major] {
           return with([name, major](ClassSpec& s) {
             s.major = major;
             s.beforePool = entry([name](Pool& p) { p.cls(name); });
           });
         },
         c.legal ? "" : CFE + "Illegal class name \"" + name + "\" in class file <Unknown>", "",
         nullptr, divergent ? "java.lang.ClassFormatError" : "",
         divergent ? "java 17 also checks the order of '/' in class names" : ""});
  }
  // Member references: descriptors and names.
  struct RefCase {
    // Each case adds one member reference in class q/B. Nothing in the class uses the reference,
    // so the error must come from the check of the pool itself, which is also why the messages say
    // "<Unknown>".
    const char* id;
    int tag;
    const char* name;
    // Null stands for the descriptor with 256 array dimensions, which is built below since it is
    // too long to spell out.
    const char* descriptor;
    uint32_t major;
    std::string on;
  };
  // The <clinit> message names index 3 because the reference is added as class name 1, class 2 and
  // member name 3. <init> is the one method name in angle brackets that a reference may use;
  // <clinit> and <foo> are refused with different messages.
  for (const RefCase& c : std::vector<RefCase>{
           {"fieldref method descriptor", 9, "f", "(I)V", 52,
            CFE + "Field \"f\" in class <Unknown> has illegal signature \"(I)V\""},
           {"fieldref name with /", 9, "a/b", "I", 52,
            CFE + "Illegal field name \"a/b\" in class <Unknown>"},
           {"fieldref bad descriptor v50", 9, "f", "Q", 50,
            CFE + "Field \"f\" in class <Unknown> has illegal signature \"Q\""},
           {"fieldref bad descriptor v52 through its name and type", 9, "f", "Q", 52,
            CFE + "Field \"f\" in class <Unknown> has illegal signature \"Q\""},
           {"methodref field descriptor", 10, "m", "I", 52,
            CFE + "Method \"m\" in class <Unknown> has illegal signature \"I\""},
           {"methodref <clinit>", 10, "<clinit>", "()V", 52,
            CFE + "Bad method name at constant pool index 3 in class file <Unknown>"},
           {"methodref <foo>", 10, "<foo>", "()V", 52,
            CFE + "Illegal method name \"<foo>\" in class <Unknown>"},
           {"interface methodref name with .", 11, "a.b", "()V", 52,
            CFE + "Illegal method name \"a.b\" in class <Unknown>"},
           {"methodref dot in descriptor v50", 10, "m", "(La.b;)V", 50,
            CFE +
                "Class name contains illegal character '.' in descriptor in class file <Unknown>"},
           {"methodref 256 dimensions v50", 10, "m", nullptr, 50,
            CFE + "Array type descriptor has more than 255 dimensions in class file <Unknown>"},
       }) {
    const std::string name = c.name;
    // The limit is 255 dimensions, so 256 brackets are the smallest number that breaks it. The
    // element type and the rest of the method descriptor are valid.
    const std::string descriptor =
        c.descriptor ? c.descriptor : "(" + std::string(256, '[') + "I)V";
    const int tag = c.tag;
    const uint32_t major = c.major;
    row({c.id,
         [=] {
           return with([=](ClassSpec& s) {
             s.major = major;
             s.beforePool = entry([=](Pool& p) { p.ref(tag, "q/B", name, descriptor); });
           });
         },
         c.on, ""});
  }
  // Method handles by kind and target.
  struct HandleCase {
    // The kind fixes which sort of entry a handle may point to: kinds 1 to 4 a field, 5 to 8 a
    // method, 9 an interface method. From version 52, kinds 6 and 7 may also point to an interface
    // method.
    const char* id;
    uint32_t kind;
    int refTag;
    const char* name;
    uint32_t major;
    std::string on;
  };
  // A message with index 6 complains about the reference entry, and one with index 3 about the
  // method name inside it. Kind 8 makes an object and so needs the name <init>, which kind 5
  // refuses. The two invokeStatic cases differ in nothing but the version.
  for (const HandleCase& c : std::vector<HandleCase>{
           {"handle getField to methodref", 1, 10, "m", 52,
            CFE + "Invalid constant pool index 6 in class file <Unknown>"},
           {"handle invokeStatic interface v52", 6, 11, "m", 52, ""},
           {"handle invokeStatic interface v51", 6, 11, "m", 51,
            CFE + "Invalid constant pool index 6 in class file <Unknown>"},
           {"handle newInvokeSpecial not <init>", 8, 10, "m", 52,
            CFE + "Bad constructor name at constant pool index 3 in class file <Unknown>"},
           {"handle invokeVirtual <init>", 5, 10, "<init>", 52,
            CFE + "Bad method name at constant pool index 3 in class file <Unknown>"},
           {"handle invokeInterface to methodref", 9, 10, "m", 52,
            CFE + "Invalid constant pool index 6 in class file <Unknown>"},
       }) {
    const uint32_t kind = c.kind, major = c.major;
    const int refTag = c.refTag;
    const std::string name = c.name;
    // The descriptor must suit the reference's tag, or the reference itself would be refused
    // before the handle that the row is about.
    const std::string descriptor = refTag == 9 ? "I" : "()V";
    row({c.id,
         [=] {
           return with([=](ClassSpec& s) {
             s.major = major;
             s.beforePool = entry([=](Pool& p) {
               const uint32_t r = p.ref(refTag, "q/B", name, descriptor);
               p.methodHandle(kind, r);
             });
           });
         },
         c.on, ""});
  }
  // A method type has no name of its own, so the message carries the fixed word "type" where a
  // method reference would show its name.
  row({"method type field descriptor",
       [] {
         return with(
             [](ClassSpec& s) { s.beforePool = entry([](Pool& p) { p.raw(16, {p.utf8("I")}); }); });
       },
       CFE + "Method \"type\" in class <Unknown> has illegal signature \"I\"", ""});
  // Bootstrap methods.
  auto indy = [](uint32_t bootstrapIndex) {
    // The first operand is a position in the BootstrapMethods attribute and not a pool index, so
    // the value passed here has to be matched with the number of bootstrap methods each row
    // writes.
    return [bootstrapIndex](Pool& p) {
      p.raw(18, {bootstrapIndex, p.nat("run", "()Ljava/lang/Runnable;")});
    };
  };
  // The entry alone makes the attribute compulsory: no method of the class runs an invokedynamic
  // instruction. Turning format checks off does not change that.
  row({"indy without BootstrapMethods",
       [=] { return with([=](ClassSpec& s) { s.beforePool = entry(indy(0)); }); },
       CFE + "Missing BootstrapMethods attribute" + IN,
       CFE + "Missing BootstrapMethods attribute" + IN});
  // Writes `count` bootstrap methods that are all alike: the handle's pool index, the number of
  // arguments, then the arguments as pool indexes. The indexes are not checked here, which lets
  // rows pass bad ones.
  auto bootstrapAttribute = [](uint32_t count, uint32_t handle, std::vector<uint32_t> args) {
    Bytes b;
    u2(b, count);
    for (uint32_t i = 0; i < count; ++i) {
      u2(b, handle);
      u2(b, static_cast<uint32_t>(args.size()));
      for (uint32_t a : args) u2(b, a);
    }
    return Attribute{"BootstrapMethods", b};
  };
  // The attribute has two bootstrap methods, numbered 0 and 1, and the pool entry asks for number
  // 2, the first one past the end. The attribute is added in afterPool because the index of its
  // method handle is known only once that handle is in the pool.
  row({"BootstrapMethods short",
       [=] {
         return with([=](ClassSpec& s) {
           s.beforePool = entry(indy(2));
           s.afterPool = [=](Pool& p, ClassSpec& spec) {
             const uint32_t h = p.methodHandle(6, p.ref(10, "q/B", "m", "()V"));
             spec.attributes.push_back(bootstrapAttribute(2, h, {}));
           };
         });
       },
       CFE + "Short length on BootstrapMethods" + IN,
       CFE + "Short length on BootstrapMethods" + IN});
  // Index 1 is a Utf8, the method name "run" that indy puts in the pool first. A Utf8 is no
  // loadable constant, so it cannot be a bootstrap argument.
  row({"bootstrap argument of bad kind",
       [=] {
         return with([=](ClassSpec& s) {
           s.beforePool = entry(indy(0));
           s.afterPool = [=](Pool& p, ClassSpec& spec) {
             const uint32_t h = p.methodHandle(6, p.ref(10, "q/B", "m", "()V"));
             spec.attributes.push_back(bootstrapAttribute(1, h, {1}));
           };
         });
       },
       CFE + "argument_index 1 has bad constant type" + IN, ""});
  row({"bootstrap method index names a Utf8",
       [=] {
         return with([=](ClassSpec& s) {
           s.beforePool = entry(indy(0));
           s.afterPool = [=](Pool&, ClassSpec& spec) {
             spec.attributes.push_back(bootstrapAttribute(1, 1, {}));
           };
         });
       },
       CFE + "bootstrap_method_index 1 has bad constant type" + IN, ""});
  // Returns a make function for a class with `copies` equal attributes. With extraBytes two zero
  // bytes are added to the body, so the declared length covers them while the bootstrap method
  // count does not.
  auto withBootstrap = [=](int copies, bool extraBytes) {
    return [=] {
      return with([=](ClassSpec& s) {
        s.beforePool = entry(indy(0));
        s.afterPool = [=](Pool& p, ClassSpec& spec) {
          const uint32_t h = p.methodHandle(6, p.ref(10, "q/B", "m", "()V"));
          for (int c = 0; c < copies; ++c) {
            Attribute a = bootstrapAttribute(1, h, {});
            if (extraBytes) a.body.insert(a.body.end(), {0, 0});
            spec.attributes.push_back(a);
          }
        };
      });
    };
  };
  row({"bootstrap methods", withBootstrap(1, false), "", ""});
  row({"two BootstrapMethods attributes", withBootstrap(2, false),
       CFE + "Multiple BootstrapMethods attributes" + IN,
       CFE + "Multiple BootstrapMethods attributes" + IN});
  row({"BootstrapMethods of wrong length", withBootstrap(1, true),
       CFE + "Wrong BootstrapMethods attribute length" + IN,
       CFE + "Wrong BootstrapMethods attribute length" + IN});
  // ---- Class modifiers, this and super ----
  auto plain = [](std::function<void(ClassSpec&)> change) {
    // Like with, but without the constructor that base adds. Interface rows need this since a
    // constructor in an interface is itself refused, and so do rows that define their own <init>,
    // which should be the only one in the class.
    return [change] {
      ClassSpec s;
      change(s);
      return build(s);
    };
  };
  const std::string ICCE = "java.lang.IncompatibleClassChangeError: ";
  const std::string NCDFE = "java.lang.NoClassDefFoundError: ";
  // Each value breaks one rule: 0x611 is an interface that is final (0x10), 0x431 a class both
  // abstract (0x400) and final, 0x2021 an annotation (0x2000) that is no interface, and 0x621 an
  // interface with 0x20 set. The flags come before the class name in the file, hence "<Unknown>"
  // in the message.
  for (uint32_t flags : {0x611u, 0x431u, 0x2021u, 0x621u}) {
    // Four hex digits and the closing zero fit with room to spare. The format prints no leading
    // zeros, in step with the message that is expected.
    char hex[8];
    snprintf(hex, sizeof hex, "%x", flags);
    row({std::string("class flags 0x") + hex, plain([flags](ClassSpec& s) { s.flags = flags; }),
         CFE + "Illegal class modifiers in class <Unknown>: 0x" + hex, ""});
  }
  // 0x201 is an interface without the abstract flag 0x400. At version 48 this is tolerated, where
  // a current class file would need 0x600.
  row({"interface v48 gets abstract", plain([](ClassSpec& s) {
         s.flags = 0x201;
         s.major = 48;
       }),
       "", ""});
  row({"this class index names a Utf8",
       [] { return with([](ClassSpec& s) { s.thisIndexOverride = 1; }); },
       CFE + "Invalid this class index 1 in constant pool in class file <Unknown>", ""});
  // With checks off nothing compares 4000 with the size of the pool first, so the lookup itself
  // fails, and the error is an array index exception in place of a ClassFormatError.
  row({"this class index beyond the pool",
       [] { return with([](ClassSpec& s) { s.thisIndexOverride = 4000; }); },
       CFE + "Invalid this class index 4000 in constant pool in class file <Unknown>",
       "java.lang.ArrayIndexOutOfBoundsException: "});
  row({"this class is an array", [] { return with([](ClassSpec& s) { s.thisName = "[Lp/A;"; }); },
       CFE + "Bad class name in class file [Lp/A;", ""});
  // The file is the valid base class; the fault is in the request, which asks for p/B. This is a
  // check of identity and not of format, so it holds in both modes.
  row({"wrong name", [] { return build(base()); }, NCDFE + "p/B (wrong name: p/A)",
       NCDFE + "p/B (wrong name: p/A)", "p/B"});
  // An empty superName is written as index 0. Only java/lang/Object may be without a superclass,
  // and with checks off the class is let through.
  row({"super index 0", [] { return with([](ClassSpec& s) { s.superName = ""; }); },
       CFE + "Invalid superclass index 0" + IN, ""});
  row({"super index names a Utf8",
       [] { return with([](ClassSpec& s) { s.superIndexOverride = 3; }); },
       CFE + "Invalid superclass index 3" + IN, NCDFE});
  // With checks off the array name is treated as the name of an ordinary class, which is then not
  // found. Messages about finding a class use dots, as in "[Ljava.lang.Object;", where format
  // messages keep the slashes.
  row({"super is an array",
       [] { return with([](ClassSpec& s) { s.superName = "[Ljava/lang/Object;"; }); },
       CFE + "Bad superclass name" + IN, NCDFE + "[Ljava.lang.Object;"});
  row({"super missing", [] { return with([](ClassSpec& s) { s.superName = "q/Missing"; }); },
       NCDFE + "q.Missing", NCDFE + "q.Missing"});
  // This row and those for a final, circular or missing superclass are faults between classes and
  // not of the format. They depend on what the supertype turns out to be and give the same error
  // in both modes.
  row({"super is an interface",
       [] { return with([](ClassSpec& s) { s.superName = "java/lang/Runnable"; }); },
       ICCE + "class p.A has interface java.lang.Runnable as super class",
       ICCE + "class p.A has interface java.lang.Runnable as super class"});
  row({"super is final",
       [] { return with([](ClassSpec& s) { s.superName = "java/lang/String"; }); },
       "java.lang.VerifyError: Cannot inherit from final class",
       "java.lang.VerifyError: Cannot inherit from final class", nullptr,
       "java.lang.IncompatibleClassChangeError",
       "java 17 reports a final superclass as IncompatibleClassChangeError (JVMS 4.10 names "
       "VerifyError)"});
  // The class names itself as its superclass, the shortest possible circle.
  row({"circular super", [] { return with([](ClassSpec& s) { s.superName = "p/A"; }); },
       "java.lang.ClassCircularityError: p.A", "java.lang.ClassCircularityError: p.A"});
  row({"implementing class",
       [] { return with([](ClassSpec& s) { s.interfaces = {"java/lang/Thread"}; }); },
       ICCE + "Implementing class", ICCE + "Implementing class"});
  // The interface is listed properly and its index is then replaced by 1, a Utf8, so the interface
  // count in the file stays right.
  row({"interface index names a Utf8",
       [] {
         return with([](ClassSpec& s) {
           s.interfaces = {"java/lang/Runnable"};
           s.interfaceIndexOverrides = {1};
         });
       },
       CFE + "Interface name has bad constant pool index 1" + IN, NCDFE});
  row({"interface named twice",
       [] {
         return with([](ClassSpec& s) {
           s.interfaces = {"java/lang/Runnable", "java/lang/Runnable"};
         });
       },
       CFE + "Duplicate interface name \"java/lang/Runnable\"" + IN, ""});
  row({"interface is an array",
       [] { return with([](ClassSpec& s) { s.interfaces = {"[Ljava/lang/Runnable;"}; }); },
       CFE + "Bad interface name" + IN, CFE + "Bad interface name" + IN});
  // 0x601 (public, interface, abstract) is a valid set of interface flags, so the superclass is
  // the one thing wrong. It exists and is not final, and would do for an ordinary class.
  row({"interface extends a class", plain([](ClassSpec& s) {
         s.flags = 0x601;
         s.superName = "java/lang/Number";
       }),
       CFE + "Interfaces must have java.lang.Object as superclass" + IN,
       CFE + "Interfaces must have java.lang.Object as superclass" + IN});
  row({"java package name", [] { return with([](ClassSpec& s) { s.thisName = "java/lang/Qx"; }); },
       "", "", nullptr, "java.lang.SecurityException",
       "\"Prohibited package name: \" is the definer's check, made before parsing"});
  // ---- Fields ----
  auto field = [](uint32_t flags, std::string name, std::string descriptor) {
    // Returns a change to a spec, so a row can pass it to with directly or call it on a spec it
    // already has, as the duplicate rows do to add two fields.
    return [=](ClassSpec& s) { s.fields.push_back({flags, name, descriptor, {}}); };
  };
  row({"field public private", [=] { return with(field(0x3, "f", "I")); },
       CFE + "Illegal field modifiers in class p/A: 0x3", ""});
  // 0x50 is final (0x10) with volatile (0x40). The two contradict each other, though each is valid
  // alone.
  row({"field final volatile", [=] { return with(field(0x50, "f", "I")); },
       CFE + "Illegal field modifiers in class p/A: 0x50", ""});
  // A field of an interface must be public, static and final, 0x19 in all. 0x11 lacks the static
  // bit, 0x8.
  row({"interface field not static", plain([](ClassSpec& s) {
         s.flags = 0x601;
         s.fields.push_back({0x11, "f", "I", {}});
       }),
       CFE + "Illegal field modifiers in class p/A: 0x11", ""});
  // The fifth value replaces the index of the name. Entry 2 is a Class, so the index is inside the
  // pool but of the wrong kind. The next row does the same to the descriptor and passes -1 to
  // leave the name's index alone.
  row({"field name index names a Class",
       [] { return with([](ClassSpec& s) {
              s.fields.push_back({0x1, "f", "I", {}, 2});
            }); },
       CFE + "Invalid constant pool index 2 for field name" + IN, ""});
  row({"field descriptor index names a Class",
       [] { return with([](ClassSpec& s) {
              s.fields.push_back({0x1, "f", "I", {}, -1, 2});
            }); },
       CFE + "Invalid constant pool index 2 for field signature" + IN, ""});
  row({"field descriptor V", [=] { return with(field(0x1, "f", "V")); },
       CFE + "Field \"f\" in class p/A has illegal signature \"V\"", ""});
  row({"field name a;b", [=] { return with(field(0x1, "a;b", "I")); },
       CFE + "Illegal field name \"a;b\" in class p/A", ""});
  // The two fields differ in their flags, which do not count: a field is identified by its name
  // and descriptor. The row after it shows that another descriptor is enough to make the same name
  // legal.
  row({"duplicate field",
       [=] {
         return with([=](ClassSpec& s) {
           field(0x1, "f", "I")(s);
           field(0x2, "f", "I")(s);
         });
       },
       CFE + "Duplicate field name&signature" + IN, ""});
  row({"fields of one name, two descriptors",
       [=] {
         return with([=](ClassSpec& s) {
           field(0x1, "f", "I")(s);
           field(0x1, "f", "J")(s);
         });
       },
       "", ""});
  struct ConstantCase {
    // The tag tells which kind of constant the field is given: 3 an Integer, 5 a Long, 8 a String.
    // It must fit the field's descriptor.
    const char* id;
    const char* descriptor;
    int tag;
    std::string on;
  };
  // A String constant goes with the descriptor Ljava/lang/String; exactly: a field of type Object
  // is refused although a String could be assigned to it.
  for (const ConstantCase& c : std::vector<ConstantCase>{
           {"String constant from an Integer", "Ljava/lang/String;", 3,
            CFE + "Bad string initial value" + IN},
           {"Object constant from a String", "Ljava/lang/Object;", 8,
            CFE + "Bad string initial value" + IN},
           {"long constant from an Integer", "J", 3, CFE + "Inconsistent constant value type" + IN},
           {"int[] constant", "[I", 3, CFE + "Unable to set initial value 5" + IN},
           {"String constant", "Ljava/lang/String;", 8, ""},
           {"long constant", "J", 5, ""},
       }) {
    const std::string descriptor = c.descriptor;
    const int tag = c.tag;
    row({c.id,
         [=] {
           return with([=](ClassSpec& s) {
             s.afterPool = [=](Pool& p, ClassSpec& spec) {
               // The constant is added in afterPool so that its index can go straight into the
               // attribute. The field's flags 0x18 are static and final; without static the
               // attribute would be ignored and none of these faults noticed.
               const uint32_t value = tag == 3   ? p.integer(5)
                                      : tag == 5 ? p.wide(5, 5)
                                                 : p.raw(8, {p.utf8("s")});
               spec.fields.push_back(
                   {0x18, "f", descriptor, {u2Attribute("ConstantValue", value)}});
             };
           });
         },
         c.on, ""});
  }
  row({"constant value index 0",
       [=] {
         return with([](ClassSpec& s) {
           s.fields.push_back({0x18, "f", "I", {u2Attribute("ConstantValue", 0)}});
         });
       },
       CFE + "Bad initial value index 0 in ConstantValue attribute" + IN, ""});
  // The push adds a third byte to a body that holds a two-byte index, and the declared length
  // grows with it. With checks on, the length is compared before the index is looked at.
  row({"constant value length 3",
       [=] {
         return with([](ClassSpec& s) {
           Attribute a = u2Attribute("ConstantValue", 1);
           a.body.push_back(0);
           s.fields.push_back({0x18, "f", "I", {a}});
         });
       },
       CFE + "Invalid ConstantValue field attribute length 3" + IN,
       // checks off: two bytes are read whatever the length, so the rest of
       // the file is read one byte out of step
       "java.lang.ArrayIndexOutOfBoundsException: 256"});
  row({"two constant values",
       [=] {
         return with([](ClassSpec& s) {
           s.afterPool = [](Pool& p, ClassSpec& spec) {
             const uint32_t v = p.integer(1);
             spec.fields.push_back(
                 {0x18,
                  "f",
                  "I",
                  {u2Attribute("ConstantValue", v), u2Attribute("ConstantValue", v)}});
           };
         });
       },
       CFE + "Duplicate ConstantValue attribute" + IN,
       CFE + "Duplicate ConstantValue attribute" + IN});
  // Index 1 is a Utf8 and would be refused as the value of an int. The field is not static, so the
  // attribute is skipped and the bad index goes unnoticed.
  row({"constant value of an instance field is skipped",
       [=] {
         return with([](ClassSpec& s) {
           s.fields.push_back({0x1, "f", "I", {u2Attribute("ConstantValue", 1)}});
         });
       },
       "", ""});
  // Synthetic is a bare marker and must have length 0. This is tested in both modes, unlike the
  // Deprecated rows further down, which fail only with checks on.
  row({"field Synthetic of length 1",
       [=] {
         return with([](ClassSpec& s) {
           s.fields.push_back({0x1, "f", "I", {Attribute{"Synthetic", {0}}}});
         });
       },
       CFE + "Wrong Synthetic attribute length" + IN,
       CFE + "Wrong Synthetic attribute length" + IN});
  // In this Attribute, -1 leaves the length to be taken from the body, and 2 replaces the index of
  // the attribute's name with that of a Class entry.
  row({"field attribute name names a Class",
       [=] {
         return with([](ClassSpec& s) {
           s.fields.push_back({0x1, "f", "I", {Attribute{"x", {}, -1, 2}}});
         });
       },
       CFE + "Invalid field attribute index 2" + IN, ""});
  // ---- Methods ----
  auto method = [](uint32_t flags, std::string name, std::string descriptor,
                   std::vector<Attribute> attributes) {
    // The counterpart of field: it returns a change that can be given to with or plain, or called
    // on a spec. The attributes are the caller's, so a method that is neither native nor abstract
    // needs code() among them unless its absence is the point.
    return [=](ClassSpec& s) { s.methods.push_back({flags, name, descriptor, attributes}); };
  };
  row({"method abstract final", [=] { return with(method(0x411, "m", "()V", {})); },
       CFE + "Method m in class p/A has illegal modifiers: 0x411", ""});
  row({"constructor static", plain(method(0x9, "<init>", "()V", {code()})),
       CFE + "Method <init> in class p/A has illegal modifiers: 0x9", ""});
  row({"method name index names a Class",
       [] {
         return with([](ClassSpec& s) { s.methods.push_back({0x1, "m", "()V", {code()}, 2}); });
       },
       CFE + "Illegal constant pool index 2 for method name" + IN, ""});
  // Unlike a bad name index, a bad descriptor index is refused with checks off too.
  row({"method descriptor index names a Class",
       [] {
         return with([](ClassSpec& s) { s.methods.push_back({0x1, "m", "()V", {code()}, -1, 2}); });
       },
       CFE + "Illegal constant pool index 2 for method signature" + IN,
       CFE + "Illegal constant pool index 2 for method signature" + IN});
  row({"method descriptor (I)", [=] { return with(method(0x1, "m", "(I)", {code()})); },
       CFE + "Method \"m\" in class p/A has illegal signature \"(I)\"", ""});
  row({"constructor returning int", plain(method(0x1, "<init>", "()I", {code()})),
       CFE + "Method \"<init>\" in class p/A has illegal signature \"()I\"", ""});
  // A long takes two slots, so 128 of them make 256, one over the limit of 255. The method is
  // static (0x8), so no slot is added for `this`.
  row({"static method of 256 slots",
       [=] { return with(method(0x9, "m", "(" + std::string(128, 'J') + ")V", {code()})); },
       CFE + "Too many arguments in method signature" + IN, ""});
  // The accepted side of the limit: 127 longs take 254 slots and `this` takes one more, 255 in
  // all.
  row({"instance method of 255 slots",
       [=] { return with(method(0x1, "m", "(" + std::string(127, 'J') + ")V", {code()})); }, "",
       ""});
  row({"absent Code", [=] { return with(method(0x1, "m", "()V", {})); },
       CFE + "Absent Code attribute in method that is not native or abstract" + IN, ""});
  row({"Code in an abstract method", plain([=](ClassSpec& s) {
         s.flags = 0x421;
         s.withInit();
         method(0x401, "m", "()V", {code()})(s);
       }),
       CFE + "Code attribute in native or abstract methods" + IN, ""});
  row({"two Code attributes",
       [=] {
         return with(method(0x1, "m", "()V", {code(), code()}));
       },
       CFE + "Multiple Code attributes" + IN, CFE + "Multiple Code attributes" + IN});
  // The body reads as one exception whose index is 1. Entry 1 is a Utf8, where the name of an
  // exception class has to be a Class entry.
  row({"Exceptions naming a Utf8",
       [=] {
         return with(method(0x1, "m", "()V", {code(), Attribute{"Exceptions", {0, 1, 0, 1}}}));
       },
       CFE + "Exception name has bad type at constant pool 1" + IN, ""});
  // The count says no exceptions, which makes 2 bytes, but the body has 4.
  row({"Exceptions of wrong length",
       [=] {
         return with(method(0x1, "m", "()V", {code(), Attribute{"Exceptions", {0, 0, 0, 0}}}));
       },
       CFE + "Exceptions attribute has wrong length" + IN, ""});
  row({"two Exceptions attributes",
       [=] {
         return with(
             method(0x1, "m", "()V",
                    {code(), Attribute{"Exceptions", {0, 0}}, Attribute{"Exceptions", {0, 0}}}));
       },
       CFE + "Multiple Exceptions attributes" + IN, CFE + "Multiple Exceptions attributes" + IN});
  row({"method attribute name names a Class",
       [=] {
         return with(method(0x1, "m", "()V", {code(), Attribute{"x", {}, -1, 2}}));
       },
       CFE + "Invalid method attribute name index 2" + IN, ""});
  // As with fields, differing access flags (0x1 and 0x2) do not tell two methods apart; the name
  // and descriptor are equal, and that makes them duplicates.
  row({"duplicate method",
       [=] {
         return with([=](ClassSpec& s) {
           method(0x1, "m", "()V", {code()})(s);
           method(0x2, "m", "()V", {code()})(s);
         });
       },
       CFE + "Duplicate method name&signature" + IN, ""});
  // From version 52 an interface may have methods with a body, private ones among them. The next
  // row is the same interface at version 51, where its methods must be public and abstract.
  row({"private interface method v52", plain([=](ClassSpec& s) {
         s.flags = 0x601;
         method(0x2, "m", "()V", {code()})(s);
       }),
       "", ""});
  row({"private interface method v51", plain([=](ClassSpec& s) {
         s.flags = 0x601;
         s.major = 51;
         method(0x2, "m", "()V", {code()})(s);
       }),
       CFE + "Method m in class p/A has illegal modifiers: 0x2", ""});
  // Up to version 50 the flags of <clinit> are not held against it, so one that lacks static is
  // accepted.
  row({"public instance <clinit> v50",
       [=] {
         return with([=](ClassSpec& s) {
           s.major = 50;
           method(0x1, "<clinit>", "()V", {code()})(s);
         });
       },
       "", ""});
  row({"method Synthetic of length 2",
       [=] {
         return with(method(0x1, "m", "()V", {code(), Attribute{"Synthetic", {0, 0}}}));
       },
       CFE + "Wrong Synthetic attribute length" + IN,
       CFE + "Wrong Synthetic attribute length" + IN});
  // ---- Class attributes ----
  auto classAttribute = [](Attribute a) {
    return [a] { return with([a](ClassSpec& s) { s.attributes.push_back(a); }); };
  };
  // The two modes fail at different places. With checks on, the length 3 is refused at once. With
  // checks off, two bytes are read whatever the length, and the third is left over until the end
  // of the file, where it counts as an extra byte.
  row({"SourceFile of length 3", classAttribute(Attribute{"SourceFile", {0, 1, 0}}),
       CFE + "Wrong SourceFile attribute length" + IN,
       CFE + "Extra bytes at the end of class file p/A"});
  row({"two SourceFile attributes",
       [] {
         return with([](ClassSpec& s) {
           s.attributes = {u2Attribute("SourceFile", 1), u2Attribute("SourceFile", 1)};
         });
       },
       CFE + "Multiple SourceFile attributes" + IN, CFE + "Multiple SourceFile attributes" + IN});
  row({"SourceFile naming a Class", classAttribute(u2Attribute("SourceFile", 2)),
       CFE + "Invalid SourceFile attribute at constant pool index 2" + IN, ""});
  // The words come in groups of four: inner class, outer class, name, flags. The count is the
  // number of words divided by four, so a list whose size is no multiple of four would write a
  // count that does not match the body.
  auto inner = [](std::vector<uint32_t> words, int64_t lengthOverride = -1) {
    Bytes b;
    u2(b, static_cast<uint32_t>(words.size() / 4));
    for (uint32_t w : words) u2(b, w);
    return Attribute{"InnerClasses", b, lengthOverride};
  };
  row({"inner class is its own outer", classAttribute(inner({2, 2, 0, 0x1})),
       CFE + "Class is both outer and inner class" + IN, ""});
  // The outer index equals the inner one, as in the row before, only that both are 0. The
  // comparison makes no exception for zero.
  row({"inner class entry of zeros", classAttribute(inner({0, 0, 0, 0})),
       CFE + "Class is both outer and inner class" + IN, ""});
  row({"outer class index names a Utf8", classAttribute(inner({2, 1, 0, 0x1})),
       CFE + "outer_class_info_index 1 has bad constant type" + IN, ""});
  row({"inner name index names a Class", classAttribute(inner({2, 0, 2, 0x1})),
       CFE + "inner_name_index 2 has bad constant type" + IN, ""});
  row({"inner class index names a Utf8", classAttribute(inner({1, 0, 0, 0x1})),
       CFE + "inner_class_info_index 1 has bad constant type" + IN, ""});
  // 0x611 is an interface marked final, as in the class flags above. By now the class name has
  // been read, so the message says p/A where the earlier row had "<Unknown>".
  row({"inner class interface final", classAttribute(inner({2, 0, 0, 0x611})),
       CFE + "Illegal class modifiers in class p/A: 0x611", ""});
  // One entry takes 2 + 8 = 10 bytes and the body has 12. With checks off the entries are read by
  // their count, and the last two bytes remain to be found as extra bytes at the end of the file.
  row({"InnerClasses of wrong length",
       [=] {
         return with([=](ClassSpec& s) {
           Attribute a = inner({2, 0, 0, 0x1});
           a.body.push_back(0);
           a.body.push_back(0);
           s.attributes.push_back(a);
         });
       },
       CFE + "Wrong InnerClasses attribute length" + IN,
       CFE + "Extra bytes at the end of class file p/A"});
  row({"two InnerClasses attributes",
       [=] { return with([=](ClassSpec& s) {
               s.attributes = {inner({}), inner({})};
             }); },
       CFE + "Multiple InnerClasses attributes" + IN,
       CFE + "Multiple InnerClasses attributes" + IN});
  row({"class Synthetic of length 1", classAttribute(Attribute{"Synthetic", {7}}),
       CFE + "Wrong Synthetic attribute length" + IN,
       CFE + "Wrong Synthetic attribute length" + IN});
  row({"padding attribute", classAttribute(Attribute{"com.corvantis.padding", {0xFF, 0xFF, 0xFF}}),
       "", ""});
  // An attribute with an unknown name is skipped by its declared length, whatever its bytes are.
  // Several rows below rely on this for attributes that an older class file version does not know.
  row({"unknown attribute", classAttribute(Attribute{"Whatever", {1, 2, 3, 4, 5}}), "", ""});
  row({"attribute name names a Class", classAttribute(Attribute{"x", {}, -1, 2}),
       CFE + "Attribute name has bad constant pool index 2" + IN, ""});
  // The length is an unsigned 32-bit number, so this is a very long attribute and not a length of
  // -1. The override is held in 64 bits, which keeps this value apart from the -1 that means no
  // override. Running past the file is an error in both modes.
  row({"attribute length 0xFFFFFFFF", classAttribute(Attribute{"Whatever", {}, 0xFFFFFFFFll}),
       CFE + "Truncated class file", CFE + "Truncated class file"});
  // Before version 51 the name means nothing, so the attribute is skipped as unknown. Its single
  // byte could not even hold the two-byte count and would be refused if it were read.
  row({"BootstrapMethods skipped before version 51",
       [] {
         return with([](ClassSpec& s) {
           s.major = 50;
           s.attributes.push_back(Attribute{"BootstrapMethods", {9}});
         });
       },
       "", ""});
  // ---- Attribute contents (checked with format checks on only) ----
  // A Code attribute: limits, instructions, exception table (start, end,
  // handler, catch type) and attributes; `extra` bytes follow the contents
  // inside the declared length.
  struct Handler {
    // The order matches the four words of an exception table entry, so the brace lists in the
    // cases below read as start, end, handler, type. A type of 0 catches everything.
    uint32_t start, end, handler, type;
  };
  // Writes the attribute body field by field, taking every count from the lists passed in. The
  // operand stack is fixed at 2, and the nested attributes must come as finished bytes, as nested
  // returns them. A length override changes the declared length and not the body.
  auto codeOf = [](uint32_t maxLocals, Bytes instructions, std::vector<Handler> handlers = {},
                   std::vector<Bytes> attributes = {}, int64_t lengthOverride = -1) {
    Bytes b;
    u2(b, 2);
    u2(b, maxLocals);
    // The code length has four bytes in the file, so 65536 is written as it is and can be refused
    // by the reader; two bytes would have turned it into 0.
    u4(b, static_cast<uint32_t>(instructions.size()));
    append(b, instructions);
    u2(b, static_cast<uint32_t>(handlers.size()));
    for (const Handler& h : handlers) {
      u2(b, h.start);
      u2(b, h.end);
      u2(b, h.handler);
      u2(b, h.type);
    }
    u2(b, static_cast<uint32_t>(attributes.size()));
    for (const Bytes& a : attributes) append(b, a);
    return Attribute{"Code", b, lengthOverride};
  };
  // A nested attribute's bytes: name index, length, body.
  auto nested = [](uint32_t nameIndex, Bytes body, int64_t lengthOverride = -1) {
    // Attributes inside Code are made as bytes and not as Attribute values, so the caller supplies
    // the index of the name, usually from p.utf8. That also makes it easy to pass a wrong one. A
    // negative override means the true length of the body.
    Bytes b;
    u2(b, nameIndex);
    u4(b, lengthOverride >= 0 ? static_cast<uint32_t>(lengthOverride)
                              : static_cast<uint32_t>(body.size()));
    append(b, body);
    return b;
  };
  // A static method m()V whose Code the maker writes with the pool at hand.
  using CodeMaker = std::function<Attribute(Pool&)>;
  // The maker runs in afterPool, when it can still add names to the pool and use their indexes in
  // the Code it writes. The method is static by default (0x9), so the arguments in the descriptor
  // alone decide how many locals are needed.
  auto codeRow = [](CodeMaker make, uint32_t major = 52, std::string descriptor = "()V",
                    uint32_t flags = 0x9) {
    return [=] {
      return with([=](ClassSpec& s) {
        s.major = major;
        s.afterPool = [=](Pool& p, ClassSpec& spec) {
          spec.methods.push_back({flags, "m", descriptor, {make(p)}});
        };
      });
    };
  };
  // The code is two bytes long, nop then return, so valid positions are 0 and 1, and 2 is the end.
  // Most limits in the rows below are measured against this 2.
  const Bytes nopReturn = {0x00, 0xB1};
  // The flags 0x1 make the method an instance method, so `this` and the int need two locals and
  // the Code offers one.
  row({"Code arguments beyond max_locals",
       codeRow([=](Pool&) { return codeOf(1, nopReturn); }, 52, "(I)V", 0x1),
       CFE + "Arguments can't fit into locals" + IN, ""});
  // The method is static, so its 255 int arguments need 255 locals, one more than the 254
  // declared.
  row({"Code arguments of 255 slots in 254 locals",
       codeRow([=](Pool&) { return codeOf(254, nopReturn); }, 52,
               "(" + std::string(255, 'I') + ")V"),
       CFE + "Arguments can't fit into locals" + IN, ""});
  row({"Code of length 0", codeRow([=](Pool&) { return codeOf(2, {}); }),
       CFE + "Invalid method Code length 0" + IN, ""});
  row({"Code of length 65536", codeRow([=](Pool&) { return codeOf(2, Bytes(65536, 0x00)); }),
       CFE + "Invalid method Code length 65536" + IN, ""});
  // The greatest length allowed, one below the row before. The last byte is made a return so that
  // the code does not run off its end.
  row({"Code of length 65535", codeRow([=](Pool&) {
         Bytes code(65535, 0x00);
         code.back() = 0xB1;
         return codeOf(2, code);
       }),
       "", ""});
  // The range includes its start and excludes its end, so with two bytes of code {0, 2} is legal
  // and {0, 3} is not, and start must be below end. The handler must be an instruction's position,
  // so 2 is too far for it although 2 is a valid end.
  for (const auto& [id, handler, on] : std::vector<std::tuple<std::string, Handler, std::string>>{
           {"exception range empty", {1, 1, 0, 0}, "Illegal exception table range"},
           {"exception range from 0 to 0", {0, 0, 0, 0}, "Illegal exception table range"},
           {"exception range past the code", {0, 3, 0, 0}, "Illegal exception table range"},
           {"exception range starting at the code's end",
            {2, 2, 0, 0},
            "Illegal exception table range"},
           {"exception range to the code's end", {0, 2, 1, 0}, ""},
           {"exception handler at the code's end", {0, 1, 2, 0}, "Illegal exception table handler"},
           {"catch type names a Utf8",
            {0, 1, 0, 1},
            "Catch type in exception table has bad constant type"},
           {"catch type beyond the pool",
            {0, 1, 0, 999},
            "Catch type in exception table has bad constant type"},
           {"catch type names a Class", {0, 1, 0, 2}, ""},
       }) {
    // Structured bindings cannot be captured by a lambda before C++20, so the handler gets a
    // variable of its own. `id` and `on` are used outside the lambda and need none.
    const Handler h = handler;
    row({id, codeRow([=](Pool&) { return codeOf(2, nopReturn, {h}); }),
         on.empty() ? "" : CFE + on + IN, ""});
  }
  row({"code attribute name names a Class",
       codeRow([=](Pool&) { return codeOf(2, nopReturn, {}, {nested(2, {})}); }),
       CFE + "Invalid code attribute name index 2" + IN, ""});
  row({"code attribute name index 0",
       codeRow([=](Pool&) { return codeOf(2, nopReturn, {}, {nested(0, {})}); }),
       CFE + "Invalid code attribute name index 0" + IN, ""});
  row({"Code declared one byte short", codeRow([=](Pool&) {
         Attribute a = codeOf(2, nopReturn);
         a.lengthOverride = static_cast<int64_t>(a.body.size()) - 1;
         return a;
       }),
       // checks off: the body is skipped by its length, and the file is read
       // out of step from there
       CFE + "Code segment has wrong length" + IN,
       CFE + "Extra bytes at the end of class file p/A"});
  // Here the extra byte is really present, so with checks off skipping the body by its length
  // lands at the right place and the file parses. In the row before, the declared length is wrong
  // for the bytes that follow, and the two modes both fail.
  row({"Code declared one byte long", codeRow([=](Pool&) {
         Attribute a = codeOf(2, nopReturn);
         a.body.push_back(0);
         return a;
       }),
       CFE + "Code segment has wrong length" + IN, ""});
  // Line numbers: count, then (pc, line) pairs.
  auto lines = [=](Pool& p, std::vector<uint32_t> pcs, int64_t lengthOverride = -1) {
    // Each pair gets the line number 7, since the positions are what the rows are about.
    Bytes b;
    u2(b, static_cast<uint32_t>(pcs.size()));
    for (uint32_t pc : pcs) {
      u2(b, pc);
      u2(b, 7);
    }
    return nested(p.utf8("LineNumberTable"), b, lengthOverride);
  };
  // One pair makes a true length of 2 + 4 = 6, and 3 is declared. With checks off the whole Code
  // body is passed over by its own length, which is right, so nothing inside it is noticed.
  row({"LineNumberTable of wrong length",
       codeRow([=](Pool& p) { return codeOf(2, nopReturn, {}, {lines(p, {0}, 3)}); }),
       CFE + "LineNumberTable attribute has wrong length" + IN, ""});
  row({"LineNumberTable of wrong length v45",
       codeRow([=](Pool& p) { return codeOf(2, nopReturn, {}, {lines(p, {0}, 3)}); }, 45),
       CFE + "LineNumberTable attribute has wrong length" + IN, ""});
  row({"line number at the code's end", codeRow([=](Pool& p) {
         return codeOf(2, nopReturn, {}, {lines(p, {0, 2})});
       }),
       CFE + "Invalid pc in LineNumberTable" + IN, ""});
  // The table announces three pairs, and the declared 14 bytes (2 + 3 * 4) agree with that, so the
  // length check passes. Only one pair is there, and reading the others runs off the end of the
  // file.
  row({"line numbers truncated", codeRow([=](Pool& p) {
         Bytes b;
         u2(b, 3);
         u2(b, 0);
         u2(b, 1);
         return codeOf(2, nopReturn, {}, {nested(p.utf8("LineNumberTable"), b, 14)});
       }),
       // checks off: the Code body is skipped by its own (right) length
       CFE + "Truncated class file", ""});
  // Local variables: (start, length, name, descriptor, slot) per entry.
  struct Local {
    // The last two fields replace the pool index of the name or the descriptor when they are not
    // negative. A row uses them to point at an entry of the wrong kind, and the string beside them
    // is then not used.
    uint32_t start, length;
    std::string name, descriptor;
    uint32_t slot;
    int64_t nameIndex = -1, descriptorIndex = -1;
  };
  // The table's name is a parameter because LocalVariableTable and LocalVariableTypeTable have the
  // same layout and differ in the checks made on them. Names and descriptors are added to the pool
  // as the entries are written.
  auto locals = [=](Pool& p, const char* table, std::vector<Local> entries,
                    int64_t lengthOverride = -1) {
    Bytes b;
    u2(b, static_cast<uint32_t>(entries.size()));
    for (const Local& l : entries) {
      u2(b, l.start);
      u2(b, l.length);
      u2(b, l.nameIndex >= 0 ? static_cast<uint32_t>(l.nameIndex) : p.utf8(l.name));
      u2(b,
         l.descriptorIndex >= 0 ? static_cast<uint32_t>(l.descriptorIndex) : p.utf8(l.descriptor));
      u2(b, l.slot);
    }
    return nested(p.utf8(table), b, lengthOverride);
  };
  const char* LVT = "LocalVariableTable";
  const char* LVTT = "LocalVariableTypeTable";
  struct LocalCase {
    std::string id;
    const char* table;
    std::vector<Local> entries;
    std::string on;
    uint32_t major = 52;
  };
  // A hundred variables with the same range and slot but different names are all legal. The table
  // is long so that the search for duplicates is tried on more than a handful of entries.
  std::vector<Local> hundred;
  for (uint32_t i = 0; i < 100; ++i) hundred.push_back({0, 1, "v" + std::to_string(i), "I", 0});
  std::vector<Local> hundredAndOne = hundred;
  // Repeats the entry made for i = 57, so the match lies in the middle of the table and not beside
  // the repeat.
  hundredAndOne.push_back({0, 1, "v57", "I", 0});
  // Two entries are duplicates when name, start, length and slot agree; the type does not count,
  // so x as int and x as float clash. A start must lie inside the code even for length 0, while
  // start + length may reach its end. With two locals, a long needs slot 0. The type table shares
  // the checks of range, slot and name, but its descriptors are not checked, so V passes, and nor
  // are its duplicates here.
  for (const LocalCase& c : std::vector<LocalCase>{
           {"local variable of length 0", LVT, {{0, 0, "x", "I", 0}}, ""},
           {"local variable to the code's end", LVT, {{1, 1, "x", "I", 0}}, ""},
           {"local variable starting at the code's end",
            LVT,
            {{2, 0, "x", "I", 0}},
            "Invalid start_pc 2 in LocalVariableTable"},
           {"local variable past the code's end",
            LVT,
            {{1, 2, "x", "I", 0}},
            "Invalid length 2 in LocalVariableTable"},
           {"local variable name names a Class",
            LVT,
            {{0, 1, "", "I", 0, 2}},
            "Name index 2 in LocalVariableTable has bad constant type"},
           {"local variable descriptor names a Class",
            LVT,
            {{0, 1, "x", "", 0, -1, 2}},
            "Signature index 2 in LocalVariableTable has bad constant type"},
           {"local variable named a.b",
            LVT,
            {{0, 1, "a.b", "I", 0}},
            "Illegal field name \"a.b\" in class p/A"},
           {"local variable named a.b v48",
            LVT,
            {{0, 1, "a.b", "I", 0}},
            "Illegal field name \"a.b\" in class p/A",
            48},
           {"local variable of type V",
            LVT,
            {{0, 1, "x", "V", 0}},
            "Field \"x\" in class p/A has illegal signature \"V\""},
           {"local variable in slot 2 of 2",
            LVT,
            {{0, 1, "x", "I", 2}},
            "Invalid index 2 in LocalVariableTable"},
           {"local long in the last slot",
            LVT,
            {{0, 1, "x", "J", 1}},
            "Invalid index 1 in LocalVariableTable"},
           {"local long in the first slot", LVT, {{0, 1, "x", "J", 0}}, ""},
           {"local variables differing in slot only",
            LVT,
            {{0, 1, "x", "I", 0}, {0, 1, "x", "I", 1}},
            ""},
           {"local variables differing in start only",
            LVT,
            {{0, 1, "x", "I", 0}, {1, 1, "x", "I", 0}},
            ""},
           {"local variables differing in name only",
            LVT,
            {{0, 1, "x", "I", 0}, {0, 1, "y", "I", 0}},
            ""},
           {"local variables differing in type only",
            LVT,
            {{0, 1, "x", "I", 0}, {0, 1, "x", "F", 0}},
            "Duplicated LocalVariableTable attribute entry for 'x'"},
           {"duplicate local variable",
            LVT,
            {{0, 1, "x", "I", 0}, {0, 1, "x", "I", 0}},
            "Duplicated LocalVariableTable attribute entry for 'x'"},
           {"a hundred local variables", LVT, hundred, ""},
           {"a hundred local variables and a duplicate", LVT, hundredAndOne,
            "Duplicated LocalVariableTable attribute entry for 'v57'"},
           {"local variable type V", LVTT, {{0, 1, "x", "V", 0}}, ""},
           {"duplicate local variable types", LVTT, {{0, 1, "x", "I", 0}, {0, 1, "x", "I", 0}}, ""},
           {"local variable type starting at the code's end",
            LVTT,
            {{5, 1, "x", "I", 0}},
            "Invalid start_pc 5 in LocalVariableTypeTable"},
           {"local variable type in slot 9",
            LVTT,
            {{0, 1, "x", "I", 9}},
            "Invalid index 9 in LocalVariableTypeTable"},
           {"local variable type named a.b",
            LVTT,
            {{0, 1, "a.b", "I", 0}},
            "Illegal field name \"a.b\" in class p/A"},
       }) {
    const LocalCase k = c;
    // Messages about an illegal name or signature already say "in class p/A", so the file suffix
    // is added to the others only.
    row({k.id,
         codeRow([=](Pool& p) { return codeOf(2, nopReturn, {}, {locals(p, k.table, k.entries)}); },
                 k.major),
         k.on.empty()
             ? ""
             : (k.on.find(" in class p/A") != std::string::npos ? CFE + k.on : CFE + k.on + IN),
         ""});
  }
  row({"LocalVariableTable of wrong length",
       codeRow([=](Pool& p) { return codeOf(2, nopReturn, {}, {locals(p, LVT, {}, 3)}); }),
       CFE + "LocalVariableTable has wrong length" + IN, ""});
  row({"LocalVariableTypeTable of wrong length",
       codeRow([=](Pool& p) { return codeOf(2, nopReturn, {}, {locals(p, LVTT, {}, 3)}); }),
       CFE + "LocalVariableTypeTable has wrong length" + IN, ""});
  // Duplicates are looked for across all LocalVariableTable attributes of one Code, since a method
  // may have several. Each table here is valid by itself.
  row({"duplicate local variable across two tables", codeRow([=](Pool& p) {
         return codeOf(
             2, nopReturn, {},
             {locals(p, LVT, {{0, 1, "x", "I", 0}}), locals(p, LVT, {{0, 1, "x", "I", 0}})});
       }),
       CFE + "Duplicated LocalVariableTable attribute entry for 'x'" + IN, ""});
  // The attribute exists from version 50. At 49 it is unknown and skipped, so two of them do no
  // harm.
  for (uint32_t major : {52u, 50u, 49u}) {
    row({"two StackMapTables v" + std::to_string(major),
         codeRow(
             [=](Pool& p) {
               const uint32_t n = p.utf8("StackMapTable");
               return codeOf(2, nopReturn, {}, {nested(n, {0, 0}), nested(n, {0, 0})});
             },
             major),
         major >= 50 ? CFE + "Multiple StackMapTable attributes" + IN : "", ""});
  }
  // Attributes that the class, its fields and its methods share.
  enum class Where { Class, Field, Method };
  // Puts the same attributes on the class, on a field f of type int, or on a method m()V, so one
  // case can be tried in each place. `make` is called while the pool is still open and may add the
  // entries that its attributes refer to.
  auto placed = [](Where where, std::function<std::vector<Attribute>(Pool&)> make,
                   uint32_t major = 52) {
    return [=] {
      return with([=](ClassSpec& s) {
        s.major = major;
        s.afterPool = [=](Pool& p, ClassSpec& spec) {
          std::vector<Attribute> attributes = make(p);
          switch (where) {
            case Where::Class:
              for (const Attribute& a : attributes) spec.attributes.push_back(a);
              break;
            case Where::Field:
              spec.fields.push_back({0x1, "f", "I", attributes});
              break;
            case Where::Method:
              // The method is neither native nor abstract, so without a Code attribute it would be
              // refused for that, and the fault under test would not be reached.
              attributes.insert(attributes.begin(), code());
              spec.methods.push_back({0x1, "m", "()V", attributes});
              break;
          }
        };
      });
    };
  };
  struct SharedCase {
    // The same fault is worded differently on a class, a field and a method, so each place carries
    // its own messages. The rest of a row is the same for all three.
    Where where;
    const char* word;  // for the row's id
    std::string signatureLength, signatureIndex, twoSignatures, deprecatedLength, twoAnnotations;
  };
  for (const SharedCase& c : std::vector<SharedCase>{
           {Where::Class, "class", "Wrong Signature attribute length 3",
            "Invalid constant pool index 2 in Signature attribute", "Multiple Signature attributes",
            "Invalid Deprecated classfile attribute length 1",
            "Multiple RuntimeVisibleAnnotations attributes"},
           {Where::Field, "field", "Wrong size 3 for field's Signature attribute",
            "Invalid Signature attribute at constant pool index 2",
            "Multiple Signature attributes for field",
            "Invalid Deprecated field attribute length 1",
            "Multiple RuntimeVisibleAnnotations attributes for field"},
           {Where::Method, "method", "Invalid Signature attribute length 3",
            "Invalid Signature attribute at constant pool index 2",
            "Multiple Signature attributes for method",
            "Invalid Deprecated method attribute length 1",
            "Multiple RuntimeVisibleAnnotations attributes for method"},
       }) {
    const std::string w = c.word;
    const Where where = c.where;
    // A valid Signature: two bytes with the index of a Utf8. The rows below lengthen it or repeat
    // it.
    auto signature = [](Pool& p) {
      Bytes b;
      u2(b, p.utf8("I"));
      return Attribute{"Signature", b};
    };
    row({w + " Signature of length 3",
         placed(where,
                [=](Pool& p) {
                  Attribute a = signature(p);
                  a.body.push_back(0);
                  return std::vector<Attribute>{a};
                }),
         CFE + c.signatureLength + IN, ""});
    // Signature is known from version 49. At 48 it is skipped as an unknown attribute, so neither
    // its length nor a second one matters.
    row({w + " Signature of length 3 v48",
         placed(
             where,
             [=](Pool& p) {
               Attribute a = signature(p);
               a.body.push_back(0);
               return std::vector<Attribute>{a};
             },
             48),
         "", ""});
    row({w + " Signature naming a Class",
         placed(where, [](Pool&) { return std::vector<Attribute>{u2Attribute("Signature", 2)}; }),
         CFE + c.signatureIndex + IN, ""});
    row({w + " two Signatures",
         placed(where,
                [=](Pool& p) {
                  return std::vector<Attribute>{signature(p), signature(p)};
                }),
         CFE + c.twoSignatures + IN, ""});
    row({w + " two Signatures v48",
         placed(
             where,
             [=](Pool& p) {
               return std::vector<Attribute>{signature(p), signature(p)};
             },
             48),
         "", ""});
    row({w + " Deprecated of length 1",
         placed(where,
                [](Pool&) {
                  return std::vector<Attribute>{Attribute{"Deprecated", {0}}};
                }),
         CFE + c.deprecatedLength + IN, ""});
    // Deprecated is checked even at version 45, so unlike the Signature rows the older version
    // does not change the result.
    row({w + " Deprecated of length 1 v45",
         placed(
             where,
             [](Pool&) {
               return std::vector<Attribute>{Attribute{"Deprecated", {0}}};
             },
             45),
         CFE + c.deprecatedLength + IN, ""});
    // A repeated Deprecated is legal in all three places; for this attribute only the length is
    // checked.
    row({w + " two Deprecated",
         placed(where,
                [](Pool&) {
                  return std::vector<Attribute>{Attribute{"Deprecated", {}},
                                                Attribute{"Deprecated", {}}};
                }),
         "", ""});
    row({w + " two RuntimeVisibleAnnotations",
         placed(where,
                [](Pool&) {
                  return std::vector<Attribute>{Attribute{"RuntimeVisibleAnnotations", {0, 0}},
                                                Attribute{"RuntimeVisibleAnnotations", {0, 0}}};
                }),
         CFE + c.twoAnnotations + IN, ""});
    row({w + " two RuntimeVisibleAnnotations v48",
         placed(
             where,
             [](Pool&) {
               return std::vector<Attribute>{Attribute{"RuntimeVisibleAnnotations", {0, 0}},
                                             Attribute{"RuntimeVisibleAnnotations", {0, 0}}};
             },
             48),
         "", ""});
    // The count announces five annotations and a single byte follows. The row passes in both modes
    // because the parser does not look inside the annotations.
    row({w + " unreadable annotations",
         placed(where,
                [](Pool&) {
                  return std::vector<Attribute>{
                      Attribute{"RuntimeInvisibleTypeAnnotations", {0, 5, 0}}};
                }),
         "", ""});
  }
  // The same attribute two times over, with a fixed body that needs nothing from the pool.
  auto twice = [=](Where where, const char* name, Bytes body) {
    return placed(where, [=](Pool&) {
      return std::vector<Attribute>{Attribute{name, body}, Attribute{name, body}};
    });
  };
  row({"method two AnnotationDefault", twice(Where::Method, "AnnotationDefault", {'Z', 0, 2}),
       CFE + "Multiple AnnotationDefault attributes for method" + IN, ""});
  row({"method two RuntimeInvisibleParameterAnnotations",
       twice(Where::Method, "RuntimeInvisibleParameterAnnotations", {0}),
       CFE + "Multiple RuntimeInvisibleParameterAnnotations attributes for method" + IN, ""});
  // Parameter annotations mean something only on a method. On a field the name is unknown and
  // skipped, so a repeat is no error; the AnnotationDefault row for the class rests on the same
  // rule.
  row({"field two RuntimeVisibleParameterAnnotations",
       twice(Where::Field, "RuntimeVisibleParameterAnnotations", {0}), "", ""});
  row({"class two AnnotationDefault", twice(Where::Class, "AnnotationDefault", {'Z', 0, 2}), "",
       ""});
  row({"method two RuntimeInvisibleTypeAnnotations",
       twice(Where::Method, "RuntimeInvisibleTypeAnnotations", {0, 0}),
       CFE + "Multiple RuntimeInvisibleTypeAnnotations attributes for method" + IN, ""});
  row({"method two MethodParameters", twice(Where::Method, "MethodParameters", {0}),
       CFE + "Multiple MethodParameters attributes" + IN, ""});
  // One parameter takes four bytes after the one-byte count, so the length should be 1 + 4 = 5,
  // and the body has 4.
  row({"method MethodParameters of length 4",
       placed(Where::Method,
              [](Pool&) {
                return std::vector<Attribute>{Attribute{"MethodParameters", {1, 0, 0, 0}}};
              }),
       CFE + "Invalid MethodParameters method attribute length 4" + IN, ""});
  row({"method MethodParameters of length 4 v45",
       placed(
           Where::Method,
           [](Pool&) {
             return std::vector<Attribute>{Attribute{"MethodParameters", {1, 0, 0, 0}}};
           },
           45),
       CFE + "Invalid MethodParameters method attribute length 4" + IN, ""});
  row({"class two SourceDebugExtension", twice(Where::Class, "SourceDebugExtension", {'x'}),
       CFE + "Multiple SourceDebugExtension attributes" + IN, ""});
  // A methodIndex of 99 is a marker: a fresh name and type entry is made and its index written
  // instead. Other values are written as they are, with 0 meaning no method. shortBody leaves the
  // method index out, which gives length 2 where 4 is needed.
  auto enclosing = [=](uint32_t classIndex, uint32_t methodIndex, uint32_t major = 52,
                       bool two = false, bool shortBody = false) {
    return placed(
        Where::Class,
        [=](Pool& p) {
          Bytes b;
          u2(b, classIndex);
          if (!shortBody)
            u2(b, methodIndex == 99 ? p.raw(12, {p.utf8("m"), p.utf8("()V")}) : methodIndex);
          std::vector<Attribute> out{Attribute{"EnclosingMethod", b}};
          if (two) out.push_back(out.front());
          return out;
        },
        major);
  };
  row({"EnclosingMethod naming a method", enclosing(2, 99), "", ""});
  row({"EnclosingMethod without a method", enclosing(2, 0), "", ""});
  row({"EnclosingMethod of length 2", enclosing(2, 0, 52, false, true),
       CFE + "Wrong EnclosingMethod attribute length 2" + IN, ""});
  // The attribute is known from version 49, so at 48 its wrong length goes unread.
  row({"EnclosingMethod of length 2 v48", enclosing(2, 0, 48, false, true), "", ""});
  row({"EnclosingMethod class naming a Utf8", enclosing(1, 0),
       CFE + "Invalid or out-of-bounds class index in EnclosingMethod attribute" + IN, ""});
  row({"EnclosingMethod method naming a Utf8", enclosing(2, 1),
       CFE + "Invalid or out-of-bounds method index in EnclosingMethod attribute" + IN, ""});
  row({"two EnclosingMethod", enclosing(2, 0, 52, true),
       CFE + "Multiple EnclosingMethod attributes" + IN, ""});
  // Repeated InnerClasses entries: equal in all four words.
  auto innerRows = [=](std::vector<uint32_t> words, uint32_t major = 52) {
    // The words may hold markers in place of pool indexes, because the indexes are not known until
    // the pool is being filled. A real index reaching 900 would be mistaken for a marker, so rows
    // use small numbers such as 0 and 2.
    return [=] {
      return with([=](ClassSpec& s) {
        s.major = major;
        s.afterPool = [=](Pool& p, ClassSpec& spec) {
          const uint32_t b = p.cls("p/A$B"), n = p.utf8("B");
          std::vector<uint32_t> w = words;
          // 900: p/A$B, 901: "B", 1000 + i: p/A$B<i>.
          for (uint32_t& x : w) {
            // A marker is turned into the same pool index each time it appears, which the
            // duplicate rows need, as entries are compared by index. For example, {900, 2, 901, 9}
            // becomes p/A$B inside p/A, named "B", public and static.
            x = x == 900    ? b
                : x == 901  ? n
                : x >= 1000 ? p.cls("p/A$B" + std::to_string(x - 1000))
                            : x;
          }
          spec.attributes.push_back(inner(w));
        };
      });
    };
  };
  row({"InnerClasses entry twice", innerRows({900, 2, 901, 9, 900, 2, 901, 9}),
       CFE + "Duplicate entry in InnerClasses attribute" + IN, ""});
  row({"InnerClasses entry twice v48", innerRows({900, 2, 901, 9, 900, 2, 901, 9}, 48), "", ""});
  // Flags are part of the comparison: 9 and 1 for the same class make two different entries, and
  // both are allowed.
  row({"InnerClasses entries differing in flags", innerRows({900, 2, 901, 9, 900, 2, 901, 1}), "",
       ""});
  row({"InnerClasses entry repeated after one differing in flags",
       innerRows({900, 2, 901, 0, 900, 2, 901, 1, 900, 2, 901, 0}),
       CFE + "Duplicate entry in InnerClasses attribute" + IN, "", nullptr, "ACCEPT",
       "java 17 stops looking for a repeated entry once it meets an entry of the same class, "
       "outer class and name with other flags; a repeat is refused here wherever it stands"});
  row({"InnerClasses entries differing in outer class", innerRows({900, 2, 901, 9, 900, 0, 901, 9}),
       "", ""});
  {
    // The hundred entries share outer class, name and flags and differ in the inner class alone,
    // so a search that left that word out would report duplicates here.
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 100; ++i) {
      for (uint32_t w : {1000u + i, 2u, 901u, 9u}) many.push_back(w);
    }
    row({"a hundred InnerClasses entries", innerRows(many), "", ""});
    // Repeats the entry made for i = 42, with all four words equal, after the other ninety-nine.
    // The list built above was copied into the previous row's function, so adding to it now leaves
    // that row unchanged.
    for (uint32_t w : {1042u, 2u, 901u, 9u}) many.push_back(w);
    row({"a hundred InnerClasses entries and a repeat", innerRows(many),
         CFE + "Duplicate entry in InnerClasses attribute" + IN, ""});
  }
  // Interfaces: no constructor, no enum flag (from 49).
  row({"interface constructor", plain([=](ClassSpec& s) {
         s.flags = 0x601;
         method(0x1, "<init>", "()V", {code()})(s);
       }),
       CFE + "Interface cannot have a method named <init>, class file p/A", ""});
  // The abstract flag and the missing Code make this a well-formed interface method in every way
  // but its name, and the old version does not excuse it either.
  row({"abstract interface constructor v48", plain([=](ClassSpec& s) {
         s.flags = 0x601;
         s.major = 48;
         method(0x401, "<init>", "()V", {})(s);
       }),
       CFE + "Interface cannot have a method named <init>, class file p/A", ""});
  // 0x4601 is a valid interface with the enum bit 0x4000 added. At version 48 that bit has no
  // meaning yet, so the next row accepts the same flags.
  row({"enum interface", plain([](ClassSpec& s) { s.flags = 0x4601; }),
       CFE + "Illegal class modifiers in class <Unknown>: 0x4601", ""});
  row({"enum interface v48", plain([](ClassSpec& s) {
         s.flags = 0x4601;
         s.major = 48;
       }),
       "", ""});
  // ---- End of file ----
  row({"one extra byte", [] { return patched([](Bytes& b) { b.push_back(0); }); },
       CFE + "Extra bytes at the end of class file p/A",
       CFE + "Extra bytes at the end of class file p/A"});
  // With the byte before the end gone, the last item of the file cannot be read in full. No check
  // of the format is needed to see that, so both modes report it.
  row({"last byte missing", [] { return patched([](Bytes& b) { b.pop_back(); }); },
       CFE + "Truncated class file", CFE + "Truncated class file"});
  return rows;
}

}  // namespace classfile_testing
