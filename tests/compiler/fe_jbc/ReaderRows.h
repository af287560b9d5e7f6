// The reader's tables of small changes to a valid class, grouped by check:
// each row builds a class with one change and names the text the reader
// records ("ACCEPT" when the class is read, "(no text)" for a failure
// without one). The reader's tests run them; the mutation oracle writes them
// out for java to load.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/compiler/fe_jbc/ClassFileBuilder.h"

namespace qjit::testing {

// Pairs small edits of a valid class with the exact outcome the reader must give. A caller makes a
// ClassFileBuilder for the row's version, lets the row change it, builds the bytes and compares
// the outcome with the expected text. Rows often name constants by raw index: they rely on the
// builder starting with Utf8 entries at 1 and 3 and class entries at 2 and 4, so that a row's own
// constants begin at 5. The order of builder calls inside a row therefore decides the indices in
// its expected text. The tables are reached together through rowGroups.
struct Row {
  const char* what;
  // Only the major version is given here; a row that needs a minor version sets it on the builder
  // in its change.
  int major;
  // Applied once to a fresh builder before build(). It may add constants, replace whole tables or
  // override single header fields.
  std::function<void(ClassFileBuilder&)> change;
  // Compared as a whole string, so numbers, hex digits and spelling must match what the reader
  // records.
  std::string expected;
};

// A method m()V whose only attribute is the Code given.
inline void withCode(ClassFileBuilder& b, Attr code) {
  // 0x9 is public static: with no this and no parameters, the method needs no local slots, so
  // max_locals cannot be what fails.
  Member m = b.method(0x9, "m", "()V");
  // Replaces the Code that b.method supplies; appending would give the method two and fail as a
  // duplicate instead.
  m.attributes = {code};
  b.methods = {m};
}

// A method m()V with one more attribute beside its Code.
inline void withMethodAttr(ClassFileBuilder& b, Attr extra) {
  Member m = b.method(0x9, "m", "()V");
  // Appended, not assigned: the method is neither native nor abstract, so without its Code it
  // would be refused before the extra attribute mattered.
  m.attributes.push_back(extra);
  b.methods = {m};
}

// A field f of type int with the flags given and a ConstantValue attribute:
// of the class entry p/C, or of the Integer 1 with one byte too many.
inline void withFieldConstant(ClassFileBuilder& b, uint16_t flags, bool classEntry) {
  // The static flag 0x8 in flags decides the outcome: a ConstantValue is decoded on a static field
  // and passed over on an instance field.
  Member f = b.field(flags, "f", "I");
  // The field comes first and takes entries 5 and 6 for its name and type, so the class p/C lands
  // at 8, the index in the expected text.
  Attr a = classEntry ? b.attrU2("ConstantValue", b.cls("p/C"))
                      : b.attrU2("ConstantValue", b.integer(1));
  // The declared length follows the body unless it is set by hand, so this makes the attribute 3
  // bytes long where 2 are required.
  if (!classEntry) a.body.push_back(0);
  f.attributes = {a};
  b.fields = {f};
}

// Body of a LineNumberTable: a count, then a pc and a line number for each entry, the line fixed
// at 1. For {2} the bytes are 00 01 00 02 00 01; an empty list gives just the zero count.
inline Bytes lineTable(std::vector<uint16_t> pcs) {
  ByteWriter w;
  w.u2(static_cast<uint32_t>(pcs.size()));
  for (uint16_t pc : pcs) w.u2(pc).u2(1);
  return w.bytes;
}

// An InvokeDynamic constant (bootstrap index 0) and the BootstrapMethods body
// given.
inline void withBootstrap(ClassFileBuilder& b, std::function<Bytes(ClassFileBuilder&)> body,
                          bool inMethod = false) {
  // From 51 this constant makes a BootstrapMethods attribute necessary, and its index 0 needs at
  // least one entry in that table.
  b.invokeDynamic(0, "run", "()V");
  // The body is made by a callback on the same builder because it usually has to add constants of
  // its own and know their indices.
  Attr a = b.attr("BootstrapMethods", body(b));
  if (inMethod) {
    withMethodAttr(b, a);
  } else {
    // Assigned, so the bootstrap table is element 0 of the class attributes; the row that repeats
    // it copies that element.
    b.attributes = {a};
  }
}

// Body with a single bootstrap method and the given pool indices as its arguments. It takes 6
// bytes plus 2 for each argument.
inline Bytes oneBootstrap(ClassFileBuilder& b, std::vector<uint16_t> arguments) {
  // Kind 6 is invokeStatic and tag 10 a Methodref. The handle is added to the pool before the body
  // is written, since the body refers to it by index.
  uint16_t handle = b.methodHandle(6, b.memberRef(10, "p/A", "boot", "()V"));
  ByteWriter w;
  w.u2(1).u2(handle).u2(static_cast<uint32_t>(arguments.size()));
  for (uint16_t a : arguments) w.u2(a);
  return w.bytes;
}

// The version rows bracket the accepted range: 44.0 and 53.0 fall just outside it, and a nonzero
// minor version passes in 51 but fails in 52. The magic number is printed as a signed 32-bit
// integer, so 0xCAFEBABF appears as -889275713.
inline std::vector<Row> headerRows() {
  // Modifiers are printed in hex without a prefix. Several rows turn on the step from 48 to 49: an
  // interface without the abstract bit, 0x221, is completed in 48 and refused in 49, and the
  // annotation bit on a plain class is dropped in 48 and refused in 52.
  return {
      {"valid", 52, [](auto&) {}, "ACCEPT"},
      {"false magic", 52, [](auto& b) { b.magic = 0xCAFEBABF; }, "False magic number: -889275713"},
      {"52.1", 52, [](auto& b) { b.minor = 1; }, "Unsupported class-file version: 52.1"},
      {"53.0", 53, [](auto&) {}, "Unsupported class-file version: 53.0"},
      {"44.0", 44, [](auto&) {}, "Unsupported class-file version: 44.0"},
      {"45.0", 45, [](auto&) {}, "ACCEPT"},
      {"51.3", 51, [](auto& b) { b.minor = 3; }, "ACCEPT"},
      {"51.65535", 51, [](auto& b) { b.minor = 65535; }, "ACCEPT"},
      {"class flags public|super", 52, [](auto& b) { b.flags = 0x21; }, "ACCEPT"},
      {"final abstract class", 52, [](auto& b) { b.flags = 0x411; },
       "Invalid class modifiers: 411"},
      {"annotation bit on a class", 52, [](auto& b) { b.flags = 0x2001; },
       "Invalid class modifiers: 2001"},
      {"annotation bit on a 48 class is dropped", 48, [](auto& b) { b.flags = 0x2001; }, "ACCEPT"},
      {"interface 0x221 in 48 gets abstract", 48, [](auto& b) { b.flags = 0x221; }, "ACCEPT"},
      {"interface 0x221 in 49", 49, [](auto& b) { b.flags = 0x221; },
       "Invalid class modifiers: 221"},
      {"interface without abstract in 50", 50, [](auto& b) { b.flags = 0x201; },
       "Invalid class modifiers: 201"},
      {"final interface", 52, [](auto& b) { b.flags = 0x611; }, "Invalid class modifiers: 611"},
      {"enum interface", 52, [](auto& b) { b.flags = 0x4601; }, "Invalid class modifiers: 4601"},
      {"annotation interface", 52, [](auto& b) { b.flags = 0x2601; }, "ACCEPT"},
      {"this class not a class", 52, [](auto& b) { b.thisClass = b.utf8("x"); },
       "Invalid this class index: 5"},
      {"this class 0", 52, [](auto& b) { b.thisClass = 0; }, "Invalid this class index: 0"},
      {"no superclass", 52, [](auto& b) { b.superClass = 0; }, "Invalid super class index: 0"},
      {"superclass not a class", 52, [](auto& b) { b.superClass = 1; },
       "Invalid super class index: 1"},
      {"interface extends p/B", 52,
       [](auto& b) {
         // 0x601 is public, interface and abstract, a valid combination, so the superclass is the
         // one thing wrong.
         b.flags = 0x601;
         b.superClass = b.cls("p/B");
       },
       "Interfaces must have java.lang.Object as superclass"},
      {"trailing byte by default", 52, [](auto& b) { b.trailing = {0}; }, "ACCEPT"},
      {"duplicate interfaces through two entries", 52,
       [](auto& b) {
         uint16_t i1 = b.cls("java/lang/Runnable");
         // Written by hand to get a second class entry for the same name. The two indices differ,
         // so the check has to compare the names and not the indices.
         uint16_t i2 = b.entry(ByteWriter().u1(7).u2(b.utf8("java/lang/Runnable")).bytes);
         b.interfaces = {i1, i2};
       },
       "Duplicate super interfaces found"},
      {"interface index not a class", 52, [](auto& b) { b.interfaces = {1}; },
       "Invalid constant pool type at: 1"},
      {"two SourceFile attributes", 52,
       [](auto& b) {
         // Both attributes are valid by themselves and share one name entry, which leaves the
         // repetition as the cause of the failure.
         uint16_t f = b.utf8("A.java");
         b.attributes = {b.attrU2("SourceFile", f), b.attrU2("SourceFile", f)};
       },
       "Duplicate source attribute"},
      {"two InnerClasses attributes", 52,
       [](auto& b) {
         // The value 0 is an InnerClasses count of zero, so both lists are well formed and empty.
         b.attributes = {b.attrU2("InnerClasses", 0), b.attrU2("InnerClasses", 0)};
       },
       "Duplicate inner classes attribute"},
  };
}

// The pool count is one more than the highest index, so 0 is impossible and 1 means an empty pool,
// which fails without a text. Tags 15, 16 and 18 need version 51, and a method handle's kind must
// lie in 1 to 9.
inline std::vector<Row> poolRows() {
  // A memberRef takes entries 5 to 10, with the member's name at 7 and the reference itself at 10,
  // which explains those numbers in the texts. A NameAndType standing alone has its descriptor
  // checked in 51 but not in 50; in 50 a bad descriptor is still found through a Fieldref or
  // Methodref that uses it.
  return {
      {"count 0", 52, [](auto& b) { b.poolCount = 0; }, "Invalid constant pool"},
      {"count 1", 52, [](auto& b) { b.poolCount = 1; }, "(no text)"},
      {"tag 2", 52,
       [](auto& b) {
         // No constant has tag 2, so the reader cannot tell how long the entry is and has to give
         // up on the whole pool.
         b.entry({2, 0, 0});
       },
       "Invalid constant pool"},
      {"tag 19", 52,
       [](auto& b) {
         // One above 18, the highest tag that a class file of version 52 can hold.
         b.entry({19, 0, 0});
       },
       "Invalid constant pool"},
      {"Utf8 with a zero byte", 52,
       [](auto& b) {
         // The class-file form of UTF-8 does not allow a plain zero byte; the character U+0000 has
         // to be written as C0 80, as in the next row.
         b.utf8Bytes({'a', 0});
       },
       "Bad Utf8 string at: 5"},
      {"Utf8 C0 80", 52,
       [](auto& b) {
         b.utf8Bytes({'a', 0xC0, 0x80});
       },
       "ACCEPT"},
      {"Utf8 three-byte form", 52,
       [](auto& b) {
         // A lead byte E4 and two continuation bytes decode to U+4E00, a complete three-byte
         // character.
         b.utf8Bytes({0xE4, 0xB8, 0x80});
       },
       "ACCEPT"},
      {"Utf8 lone continuation byte", 52,
       [](auto& b) {
         // 0x80 has the bits 10 at the top, which mark a continuation byte, but the 'a' before it
         // expects none.
         b.utf8Bytes({'a', 0x80});
       },
       "Bad Utf8 string at: 5"},
      {"Utf8 four-byte lead", 52,
       [](auto& b) {
         // Valid in standard UTF-8 but not in a class file, where characters above U+FFFF are
         // written as two three-byte surrogates.
         b.utf8Bytes({0xF0, 0x90, 0x80, 0x80});
       },
       "Bad Utf8 string at: 5"},
      {"Utf8 cut two-byte form", 52,
       [](auto& b) {
         // C3 announces one more byte, but the string ends there. The check must respect the
         // entry's own length and not read on into the next constant.
         b.utf8Bytes({'a', 0xC3});
       },
       "Bad Utf8 string at: 5"},
      {"Utf8 cut three-byte form", 52,
       [](auto& b) {
         // The third byte is 'a', 0x61, which lacks the top bits 10 of a continuation byte,
         // although the length would be right.
         b.utf8Bytes({0xE4, 0xB8, 'a'});
       },
       "Bad Utf8 string at: 5"},
      {"Long in the last slot", 52,
       [](auto& b) {
         b.longValue(1);
         // A Long occupies two indices, here 5 and 6. Lowering the count by one leaves 5 as the
         // last valid index, so the second half falls outside the pool.
         b.poolCount = static_cast<uint16_t>(b.next() - 1);
       },
       "Illegal constant pool entry"},
      {"MethodHandle in 50", 50,
       [](auto& b) { b.methodHandle(6, b.memberRef(10, "p/A", "m", "()V")); },
       "Class file version does not support constant tag 15"},
      {"MethodType in 50", 50, [](auto& b) { b.methodType("()V"); },
       "Class file version does not support constant tag 16"},
      {"InvokeDynamic in 50", 50, [](auto& b) { b.invokeDynamic(0, "m", "()V"); },
       "Class file version does not support constant tag 18"},
      {"MethodHandle kind 0", 52, [](auto& b) { b.methodHandle(0, 1); },
       "Bad method handle kind at constant pool index 5"},
      {"MethodHandle kind 10", 52, [](auto& b) { b.methodHandle(10, 1); },
       "Bad method handle kind at constant pool index 5"},
      {"kind 1 to a Methodref", 52,
       [](auto& b) { b.methodHandle(1, b.memberRef(10, "p/A", "m", "()V")); },
       "Invalid constant pool type at: 10"},
      {"kind 6 to an InterfaceMethodref in 52", 52,
       [](auto& b) { b.methodHandle(6, b.memberRef(11, "p/I", "m", "()V")); }, "ACCEPT"},
      {"kind 6 to an InterfaceMethodref in 51", 51,
       [](auto& b) { b.methodHandle(6, b.memberRef(11, "p/I", "m", "()V")); },
       "Invalid constant pool type at: 10"},
      {"kind 8 not <init>", 52,
       [](auto& b) { b.methodHandle(8, b.memberRef(10, "p/A", "m", "()V")); },
       "Bad constructor name at constant pool index 7"},
      {"kind 5 naming <init>", 52,
       [](auto& b) { b.methodHandle(5, b.memberRef(10, "p/A", "<init>", "()V")); },
       "Bad method name at constant pool index 7"},
      {"kind 9 to an InterfaceMethodref", 52,
       [](auto& b) { b.methodHandle(9, b.memberRef(11, "p/I", "m", "()V")); }, "ACCEPT"},
      {"array class name", 52, [](auto& b) { b.cls("[Ljava/lang/String;"); }, "ACCEPT"},
      {"bad array class name", 52, [](auto& b) { b.cls("[X"); }, "Invalid class name: [X"},
      {"empty class name", 52, [](auto& b) { b.cls(""); }, "Invalid constant pool"},
      {"class name a//b", 52, [](auto& b) { b.cls("a//b"); }, "Invalid class name: a//b"},
      {"class entry naming a class entry", 52,
       [](auto& b) { b.entry(ByteWriter().u1(7).u2(2).bytes); },
       "utf8 expected at constant pool index: 2"},
      {"String naming a class entry", 52, [](auto& b) { b.entry(ByteWriter().u1(8).u2(2).bytes); },
       "Invalid constant pool type at: 2"},
      {"String index past the pool", 52, [](auto& b) { b.entry(ByteWriter().u1(8).u2(900).bytes); },
       "Invalid constant pool type at: 900"},
      {"Fieldref with a method descriptor in 51", 51,
       [](auto& b) { b.memberRef(9, "p/A", "f", "()V"); }, "Invalid field decriptor: ()V"},
      {"Fieldref with a bad descriptor in 50", 50, [](auto& b) { b.memberRef(9, "p/A", "f", "X"); },
       "Invalid field decriptor: X"},
      {"Methodref with a field descriptor in 51", 51,
       [](auto& b) { b.memberRef(10, "p/A", "m", "I"); }, "Invalid method decriptor: I"},
      {"Methodref <clinit>", 52, [](auto& b) { b.memberRef(10, "p/A", "<clinit>", "()V"); },
       "Invalid method reference: <clinit>()V"},
      {"Methodref <init> returning int", 52,
       [](auto& b) { b.memberRef(10, "p/A", "<init>", "()I"); },
       "Invalid method reference: <init>()I"},
      {"Fieldref named a.b", 52, [](auto& b) { b.memberRef(9, "p/A", "a.b", "I"); },
       "Invalid field name: a.b"},
      {"Methodref with an empty descriptor", 52, [](auto& b) { b.memberRef(10, "p/A", "m", ""); },
       "Invalid field decriptor: "},
      {"Methodref with an empty descriptor in 50", 50,
       [](auto& b) { b.memberRef(10, "p/A", "m", ""); }, "Invalid constant pool"},
      {"NameAndType with a bad descriptor in 51", 51, [](auto& b) { b.nat("m", "(X)V"); },
       "Invalid method decriptor: (X)V"},
      {"NameAndType with a bad descriptor in 50", 50, [](auto& b) { b.nat("m", "(X)V"); },
       "ACCEPT"},
      {"MethodType of a field descriptor", 52, [](auto& b) { b.methodType("I"); },
       "Invalid method decriptor: I"},
      // From 49 a descriptor's class name is a legal class name.
      {"Fieldref of type L;", 52, [](auto& b) { b.memberRef(9, "p/A", "f", "L;"); },
       "Invalid field decriptor: L;"},
      {"method descriptor with La//b;", 50,
       [](auto& b) { b.memberRef(10, "p/A", "m", "(La//b;)V"); },
       "Invalid method decriptor: (La//b;)V"},
  };
}

// A field is identified by its name and descriptor together, and its modifiers are judged
// differently in a class and in an interface: 0x4019 passes in the first and fails in the second.
inline std::vector<Row> fieldRows() {
  // 0x3 sets public and private at once, and 0x50 is volatile 0x40 with final 0x10; both pairs
  // exclude each other.
  return {
      {"public private", 52, [](auto& b) { b.fields = {b.field(0x3, "f", "I")}; },
       "Invalid field modifiers: 3"},
      {"volatile final", 52, [](auto& b) { b.fields = {b.field(0x50, "f", "I")}; },
       "Invalid field modifiers: 50"},
      {"interface field 0x19", 52,
       [](auto& b) {
         b.flags = 0x601;
         // 0x19 is public, static and final, the three flags an interface field must have.
         b.fields = {b.field(0x19, "f", "I")};
       },
       "ACCEPT"},
      {"interface field with enum", 52,
       [](auto& b) {
         b.flags = 0x601;
         // The same required flags plus the enum bit 0x4000, which is refused on an interface
         // field.
         b.fields = {b.field(0x4019, "f", "I")};
       },
       "Invalid field modifiers: 4019"},
      {"interface field not final", 52,
       [](auto& b) {
         b.flags = 0x601;
         // 0x9 is public and static, with final missing.
         b.fields = {b.field(0x9, "f", "I")};
       },
       "Invalid field modifiers: 9"},
      {"class field 0x4019", 52, [](auto& b) { b.fields = {b.field(0x4019, "f", "I")}; }, "ACCEPT"},
      {"field named a.b", 52, [](auto& b) { b.fields = {b.field(0, "a.b", "I")}; },
       "Invalid field name: a.b"},
      {"field of type V", 52, [](auto& b) { b.fields = {b.field(0, "f", "V")}; },
       "Invalid field decriptor: V"},
      {"field name not Utf8", 52,
       [](auto& b) {
         // Put together by hand because b.field takes the name as text; index 2 is a class entry,
         // not a Utf8.
         b.fields = {{0, 2, b.utf8("I"), {}}};
       },
       "utf8 expected at constant pool index: 2"},
      {"duplicate fields", 52,
       [](auto& b) {
         // The two equal fields are kept apart by g, so comparing neighbours would not be enough
         // to find them.
         b.fields = {b.field(0, "f", "I"), b.field(0, "g", "I"), b.field(0, "f", "I")};
       },
       "Duplicate fields found"},
      {"same name, other type", 52,
       [](auto& b) {
         b.fields = {b.field(0, "f", "I"), b.field(0, "f", "J")};
       },
       "ACCEPT"},
      {"static int with a String constant", 52,
       [](auto& b) {
         auto f = b.field(0x8, "f", "I");
         // The field uses entries 5 and 6, the text 7 and the String 8. An int field needs an
         // Integer constant, so index 8 is reported.
         f.attributes = {b.attrU2("ConstantValue", b.str("s"))};
         b.fields = {f};
       },
       "Invalid constant pool type at: 8"},
      {"instance int with a String constant", 52,
       [](auto& b) {
         // Same attribute as the row before, but without the static flag, so its constant is not
         // matched against the field's type.
         auto f = b.field(0, "f", "I");
         f.attributes = {b.attrU2("ConstantValue", b.str("s"))};
         b.fields = {f};
       },
       "ACCEPT"},
      {"static int[] with a constant", 52,
       [](auto& b) {
         auto f = b.field(0x8, "f", "[I");
         // The Integer is a real constant, but an array type has no constant form at all, so the
         // failure concerns the field's type and not the pool entry.
         f.attributes = {b.attrU2("ConstantValue", b.integer(1))};
         b.fields = {f};
       },
       "Invalid fields references"},
      {"static Object with a constant", 52,
       [](auto& b) {
         // String is the one class type that may carry a constant. Object is refused even though a
         // String value could be assigned to it.
         auto f = b.field(0x8, "f", "Ljava/lang/Object;");
         f.attributes = {b.attrU2("ConstantValue", b.str("s"))};
         b.fields = {f};
       },
       "Invalid fields references"},
      {"static String with a constant", 52,
       [](auto& b) {
         auto f = b.field(0x8, "f", "Ljava/lang/String;");
         f.attributes = {b.attrU2("ConstantValue", b.str("s"))};
         b.fields = {f};
       },
       "ACCEPT"},
      {"two constants", 52,
       [](auto& b) {
         auto f = b.field(0x8, "f", "J");
         // Both attributes share one Long that fits the type J, so each would pass alone and the
         // second fails for being a repeat.
         uint16_t c = b.longValue(5);
         f.attributes = {b.attrU2("ConstantValue", c), b.attrU2("ConstantValue", c)};
         b.fields = {f};
       },
       "Duplicate Constant attribute"},
      {"constant on a method", 52,
       [](auto& b) {
         auto m = b.method(0x1, "m", "()V");
         // A class entry would be wrong for a static field, yet it passes here: ConstantValue has
         // no meaning on a method and stays undecoded.
         m.attributes.push_back(b.attrU2("ConstantValue", b.cls("p/C")));
         b.methods = {m};
       },
       "ACCEPT"},
      {"constant of a class entry on a field", 52, [](auto& b) { withFieldConstant(b, 0, true); },
       "ACCEPT"},
      {"constant of a class entry on a static field", 52,
       [](auto& b) { withFieldConstant(b, 0x8, true); }, "Invalid constant pool type at: 8"},
  };
}

// The locals rows count the receiver: (JJ)V with 4 locals needs 1 + 2 + 2 = 5 slots on an instance
// and is refused, while the static form needs exactly 4 and fits.
inline std::vector<Row> methodRows() {
  // 0x421 is public, abstract and synchronized; the last two exclude each other from 49 on, but 48
  // lets the pair through.
  return {
      {"plain", 52, [](auto& b) { b.methods = {b.method(0x1, "m", "()V")}; }, "ACCEPT"},
      {"public private", 52, [](auto& b) { b.methods = {b.method(0x3, "m", "()V")}; },
       "Invalid method modifiers: 3"},
      {"abstract final", 52, [](auto& b) { b.methods = {b.method(0x411, "m", "()V")}; },
       "Invalid method modifiers: 411"},
      {"abstract synchronized in 48", 48,
       [](auto& b) { b.methods = {b.method(0x421, "m", "()V")}; }, "ACCEPT"},
      {"abstract synchronized in 49", 49,
       [](auto& b) { b.methods = {b.method(0x421, "m", "()V")}; }, "Invalid method modifiers: 421"},
      {"default method in 51", 51,
       [](auto& b) {
         b.flags = 0x601;
         // Public without abstract, so the method has a body. An interface may contain such a
         // method from version 52.
         b.methods = {b.method(0x1, "m", "()V")};
       },
       "Invalid interface method modifiers: 1"},
      {"default method in 52", 52,
       [](auto& b) {
         b.flags = 0x601;
         b.methods = {b.method(0x1, "m", "()V")};
       },
       "ACCEPT"},
      {"protected interface method", 52,
       [](auto& b) {
         b.flags = 0x601;
         // 0x404 is abstract and protected, an access level that interface methods cannot have.
         b.methods = {b.method(0x404, "m", "()V")};
       },
       "Invalid interface method modifiers: 404"},
      {"interface method neither public nor private", 52,
       [](auto& b) {
         b.flags = 0x601;
         // Abstract alone, without public or private, amounts to package access, which is refused
         // in an interface.
         b.methods = {b.method(0x400, "m", "()V")};
       },
       "Invalid interface method modifiers: 400"},
      {"interface constructor", 52,
       [](auto& b) {
         b.flags = 0x601;
         // The name is what gets reported here, not the modifiers: <init> is not a legal method
         // name inside an interface.
         b.methods = {b.method(0x1, "<init>", "()V")};
       },
       "Invalid method name: <init>"},
      {"static constructor", 52, [](auto& b) { b.methods = {b.method(0x9, "<init>", "()V")}; },
       "Invalid constructor modifiers: 9"},
      {"varargs constructor", 52, [](auto& b) { b.methods = {b.method(0x81, "<init>", "([I)V")}; },
       "ACCEPT"},
      {"method <x>", 52, [](auto& b) { b.methods = {b.method(0x1, "<x>", "()V")}; },
       "Invalid method name: <x>"},
      {"bad descriptor", 52, [](auto& b) { b.methods = {b.method(0x1, "m", "(I")}; },
       "Invalid method decriptor: (I"},
      {"arguments exceed locals", 52, [](auto& b) { b.methods = {b.method(0x1, "m", "(JJ)V", 4)}; },
       "Arguments can't fit into locals"},
      {"static arguments fit", 52, [](auto& b) { b.methods = {b.method(0x9, "m", "(JJ)V", 4)}; },
       "ACCEPT"},
      {"native with Code", 52,
       [](auto& b) {
         auto m = b.method(0x101, "m", "()V");
         // 0x101 is public native, for which b.method supplies no Code. This adds one made of a
         // single return, 0xB1, and a native method must not have it.
         m.attributes.push_back(b.code(1, 1, {0xB1}));
         b.methods = {m};
       },
       "Invalid methods references"},
      {"native without Code", 52, [](auto& b) { b.methods = {b.method(0x101, "m", "()V")}; },
       "ACCEPT"},
      {"no Code", 52,
       [](auto& b) {
         auto m = b.method(0x1, "m", "()V");
         // Removes the Code that b.method supplied, leaving a method that needs a body without
         // one.
         m.attributes.clear();
         b.methods = {m};
       },
       "No Code attribute"},
      {"two Code", 52,
       [](auto& b) {
         auto m = b.method(0x1, "m", "()V");
         m.attributes.push_back(b.code(1, 1, {0xB1}));
         b.methods = {m};
       },
       "Duplicate Code attribute"},
      {"two Exceptions", 52,
       [](auto& b) {
         auto m = b.method(0x1, "m", "()V");
         // An exception count of zero is a complete body, so the attribute is valid until it is
         // added a second time.
         Attr e = b.attr("Exceptions", ByteWriter().u2(0).bytes);
         m.attributes.push_back(e);
         m.attributes.push_back(e);
         b.methods = {m};
       },
       "Duplicate Exception attribute"},
      {"m()V and m(I)V", 52,
       [](auto& b) {
         // Overloads differ in their descriptor, which belongs to the method's identity, so an
         // equal name is no clash.
         b.methods = {b.method(0x1, "m", "()V"), b.method(0x1, "m", "(I)V")};
       },
       "ACCEPT"},
      {"m()V twice, apart", 52,
       [](auto& b) {
         // As with fields, another method stands between the two equal ones, so the search has to
         // cover more than neighbours.
         b.methods = {b.method(0x1, "m", "()V"), b.method(0x1, "a", "()V"),
                      b.method(0x1, "m", "()V")};
       },
       "Duplicate methods found"},
  };
}

// A method's code must have 1 to 65535 bytes although its length is stored in four. The 2^31 row
// supplies no code bytes at all, so its text must come from the length check, and that value must
// not slip through as a negative number.
inline std::vector<Row> codeRows() {
  // An exception entry is written as start, end, handler and catch type. Most rows use the two
  // bytes nop and return, so 0 and 1 are the valid positions and 2 is the code length.
  return {
      {"empty code", 52, [](auto& b) { withCode(b, b.code(1, 1, {})); },
       "Code of a method has length 0"},
      {"65535 bytes", 52, [](auto& b) { withCode(b, b.code(1, 1, Bytes(65535, 0xB1))); }, "ACCEPT"},
      {"65536 bytes", 52, [](auto& b) { withCode(b, b.code(1, 1, Bytes(65536, 0xB1))); },
       "Code is too long"},
      {"code length 2^31", 52,
       [](auto& b) { withCode(b, b.attr("Code", ByteWriter().u2(1).u2(1).u4(0x80000000u).bytes)); },
       "Code is too long"},
      {"range start >= end in 48", 48,
       [](auto& b) {
         // Start and end are both 1, which makes an empty range. It is accepted up to 48 and
         // refused from 49.
         withCode(b, b.code(1, 1, {0, 0xB1}, {{1, 1, 0, 0}}));
       },
       "ACCEPT"},
      {"range start >= end in 49", 49,
       [](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{1, 1, 0, 0}}));
       },
       "Illegal exception table range"},
      {"end at the code length", 52,
       [](auto& b) {
         // The end is exclusive, so it may equal the code length 2; the next row's 3 is the first
         // value refused.
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 2, 1, 0}}));
       },
       "ACCEPT"},
      {"end past the code", 52,
       [](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 3, 1, 0}}));
       },
       "Illegal exception table range"},
      {"handler past the code", 52,
       [](auto& b) {
         // A handler has to be the position of a byte in the code, so unlike the range end it may
         // not equal the length 2.
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 1, 2, 0}}));
       },
       "Illegal exception table range"},
      // Before 49 the pcs are checked all the same.
      {"handler past the code in 48", 48,
       [](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 1, 9, 0}}));
       },
       "Illegal exception table range"},
      {"start past the code in 45", 45,
       [](auto& b) {
         // Start 5 lies outside the two bytes. The order of start and end is not tested in 45, so
         // the position itself is what fails.
         withCode(b, b.code(1, 1, {0, 0xB1}, {{5, 1, 0, 0}}));
       },
       "Illegal exception table range"},
      {"catch type not a class", 52,
       [](auto& b) {
         // Catch type 1 is a Utf8 entry. The following row uses 4, a class entry, with the same
         // range.
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 1, 1, 1}}));
       },
       "Invalid method attributes"},
      {"catch type a class", 52,
       [](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {{0, 1, 1, 4}}));
       },
       "ACCEPT"},
      {"line table inside Code", 52,
       [](auto& b) {
         // Position 1 is the last byte of the code and the highest a line entry may name; the next
         // row's 2 is one too far.
         withCode(b, b.code(1, 1, {0, 0xB1}, {}, {b.attr("LineNumberTable", lineTable({1}))}));
       },
       "ACCEPT"},
      {"line pc past the code", 52,
       [](auto& b) {
         withCode(b, b.code(1, 1, {0, 0xB1}, {}, {b.attr("LineNumberTable", lineTable({2}))}));
       },
       "Invalid pc in line number table"},
      {"line table in a method", 52,
       [](auto& b) { withMethodAttr(b, b.attr("LineNumberTable", lineTable({0}))); }, "ACCEPT"},
      {"line table of wrong length in a class", 52,
       [](auto& b) {
         // The body claims one entry and contains none, but in a class this attribute is not
         // decoded, so the mismatch goes unnoticed.
         b.attributes = {b.attr("LineNumberTable", {0, 1})};
       },
       "ACCEPT"},
      {"empty line table in a method", 52,
       [](auto& b) { withMethodAttr(b, b.attr("LineNumberTable", lineTable({}))); }, "ACCEPT"},
      {"line table of wrong length", 52,
       [](auto& b) {
         Attr a = b.attr("LineNumberTable", lineTable({0}));
         // One entry takes 2 + 4 = 6 bytes, so this seventh byte makes the length disagree with
         // the count.
         a.body.push_back(0);
         withCode(b, b.code(1, 1, Bytes{0xB1}, {}, {a}));
       },
       "Line number table has wrong length"},
      {"local variable covering the last byte", 52,
       [](auto& b) {
         // The name and type must be real Utf8 entries, so that the range from 0 with length 2 is
         // what the row tests: 0 + 2 equals the code length and is allowed.
         uint16_t n = b.utf8("x");
         uint16_t d = b.utf8("I");
         Attr lv =
             b.attr("LocalVariableTable", ByteWriter().u2(1).u2(0).u2(2).u2(n).u2(d).u2(0).bytes);
         withCode(b, b.code(1, 1, {0, 0xB1}, {}, {lv}));
       },
       "ACCEPT"},
      {"local variable one byte longer", 52,
       [](auto& b) {
         uint16_t n = b.utf8("x");
         uint16_t d = b.utf8("I");
         // Differs from the row before in the length alone: 0 + 3 passes the end of the two-byte
         // code.
         Attr lv =
             b.attr("LocalVariableTable", ByteWriter().u2(1).u2(0).u2(3).u2(n).u2(d).u2(0).bytes);
         withCode(b, b.code(1, 1, {0, 0xB1}, {}, {lv}));
       },
       "Invalid start_pc/length in local var table"},
      {"local variable of type V", 52,
       [](auto& b) {
         uint16_t n = b.utf8("x");
         // V stands for no value and is legal only as a return type, so a variable cannot have it.
         uint16_t d = b.utf8("V");
         Attr lv =
             b.attr("LocalVariableTable", ByteWriter().u2(1).u2(0).u2(1).u2(n).u2(d).u2(0).bytes);
         withCode(b, b.code(1, 1, {0, 0xB1}, {}, {lv}));
       },
       "Invalid field decriptor: V"},
      {"local variable table of wrong length", 52,
       [](auto& b) {
         // The count says one entry, which would need 10 more bytes, but the body ends after the
         // count.
         withCode(b, b.code(1, 1, Bytes{0xB1}, {}, {b.attr("LocalVariableTable", {0, 1})}));
       },
       "Local variables table has wrong length"},
      {"two StackMapTables in 49", 49,
       [](auto& b) {
         // Two zero bytes are a table with no frames. Version 49 does not know the attribute, so a
         // repeat is harmless; from 50 it is decoded and may occur once.
         Attr smt = b.attr("StackMapTable", {0, 0});
         withCode(b, b.code(1, 1, Bytes{0xB1}, {}, {smt, smt}));
       },
       "ACCEPT"},
      {"two StackMapTables in 50", 50,
       [](auto& b) {
         Attr smt = b.attr("StackMapTable", {0, 0});
         withCode(b, b.code(1, 1, Bytes{0xB1}, {}, {smt, smt}));
       },
       "Duplicate StackMapTable attribute"},
      // Code is decoded only as a method's attribute.
      {"Code in a class table", 52, [](auto& b) { b.attributes = {b.code(1, 1, {})}; }, "ACCEPT"},
      {"Code nested in Code", 52,
       [](auto& b) { withCode(b, b.code(1, 1, Bytes{0xB1}, {}, {b.code(1, 1, {})})); }, "ACCEPT"},
      // Code whose content ends before its declared length.
      {"Code longer than its content", 52,
       [](auto& b) {
         Attr c = b.code(1, 1, Bytes{0xB1});
         // The content takes 2 + 2 + 4 + 1 + 2 + 2 = 13 bytes, so one extra makes the declared
         // length 14.
         c.body.push_back(0);
         withCode(b, c);
       },
       "Invalid attribute length 14"},
      {"Code shorter than its content", 52,
       [](auto& b) {
         Attr c = b.code(1, 1, Bytes{0xB1});
         // Overrides the length alone, leaving the 13 bytes of content in place. The reader then
         // uses more than was declared and reports 12.
         c.length = 12;
         withCode(b, c);
       },
       "Invalid attribute length 12"},
  };
}

// Known attributes have their length and indices checked, while the same bytes pass as raw data
// where the attribute is unknown to the version or to the place it appears in.
inline std::vector<Row> attributeRows() {
  // Index 2 is a class entry, so it serves as the wrong kind wherever a Utf8 is needed.
  return {
      {"SourceFile not Utf8", 52, [](auto& b) { b.attributes = {b.attrU2("SourceFile", 2)}; },
       "Invalid constant pool type at: 2"},
      {"SourceFile of length 3", 52,
       [](auto& b) {
         // Index 1 is a proper Utf8, which leaves the third byte as the cause of the failure.
         Attr a = b.attrU2("SourceFile", 1);
         a.body.push_back(0);
         b.attributes = {a};
       },
       "Invalid attribute length 3"},
      {"ConstantValue of length 3", 52, [](auto& b) { withFieldConstant(b, 0, false); }, "ACCEPT"},
      {"ConstantValue of length 3 on a static field", 52,
       [](auto& b) { withFieldConstant(b, 0x8, false); }, "Invalid attribute length 3"},
      {"Deprecated of length 1", 52, [](auto& b) { b.attributes = {b.attr("Deprecated", {0})}; },
       "Invalid Deprecated attribute length 1"},
      {"Synthetic of length 2", 52,
       [](auto& b) {
         // Synthetic, like Deprecated, is a bare marker and must have length 0.
         b.attributes = {b.attr("Synthetic", {0, 0})};
       },
       "Invalid Synthetic attribute length 2"},
      {"Signature of length 3", 52,
       [](auto& b) {
         // The index 1 is good, but a Signature is exactly one two-byte index.
         b.attributes = {b.attr("Signature", {0, 1, 0})};
       },
       "Invalid Signature attribute length 3"},
      {"Signature not Utf8", 52, [](auto& b) { b.attributes = {b.attrU2("Signature", 2)}; },
       "Invalid constant pool type at: 2"},
      {"EnclosingMethod of length 2", 52,
       [](auto& b) {
         // The attribute holds a class index and a method index, 4 bytes in all; only the first is
         // here.
         b.attributes = {b.attr("EnclosingMethod", {0, 2})};
       },
       "Invalid EnclosingMethod attribute length 2"},
      {"EnclosingMethod without method", 52,
       [](auto& b) {
         // Class 4 with method index 0, which means the class is not directly enclosed by a method
         // and must not be looked up in the pool.
         b.attributes = {b.attr("EnclosingMethod", {0, 4, 0, 0})};
       },
       "ACCEPT"},
      {"EnclosingMethod method not NameAndType", 52,
       [](auto& b) {
         // Nonzero this time, so the index is looked up, and entry 1 is a Utf8 rather than a
         // NameAndType.
         b.attributes = {b.attr("EnclosingMethod", {0, 4, 0, 1})};
       },
       "Invalid constant pool type at: 1"},
      {"EnclosingMethod in 48 is raw", 48,
       [](auto& b) { b.attributes = {b.attr("EnclosingMethod", {0})}; }, "ACCEPT"},
      {"Exceptions of wrong length", 52,
       [](auto& b) {
         // A count of 1 and class 4 fill 4 bytes; the fifth contradicts the count.
         withMethodAttr(b, b.attr("Exceptions", {0, 1, 0, 4, 0}));
       },
       "Exceptions attribute has wrong length"},
      {"Exceptions naming a Utf8", 52,
       [](auto& b) {
         withMethodAttr(b, b.attr("Exceptions", {0, 1, 0, 3}));
       },
       "Invalid constant pool type at: 3"},
      {"InnerClasses with the interface flag", 52,
       [](auto& b) {
         // One record: inner class 2, outer class 4, no name, flags 0x0200. The interface bit
         // without abstract passes here, though the class's own flags would be refused for it.
         b.attributes = {b.attr("InnerClasses", {0, 1, 0, 2, 0, 4, 0, 0, 2, 0})};
       },
       "ACCEPT"},
      {"InnerClasses inner equals outer", 52,
       [](auto& b) {
         // Inner and outer are both entry 2, so a class would be its own member. The next row
         // shows that 48 does not test this.
         b.attributes = {b.attr("InnerClasses", {0, 1, 0, 2, 0, 2, 0, 0, 0, 0})};
       },
       "Invalid class attributes"},
      {"InnerClasses inner equals outer in 48", 48,
       [](auto& b) {
         b.attributes = {b.attr("InnerClasses", {0, 1, 0, 2, 0, 2, 0, 0, 0, 0})};
       },
       "ACCEPT"},
      {"InnerClasses twice the same entry", 52,
       [](auto& b) {
         // Two identical records of 8 bytes after the count; the inner class 2 may be listed once.
         b.attributes = {
             b.attr("InnerClasses", {0, 2, 0, 2, 0, 4, 0, 0, 0, 1, 0, 2, 0, 4, 0, 0, 0, 1})};
       },
       "Invalid class attributes"},
      {"InnerClasses name not Utf8", 52,
       [](auto& b) {
         // Inner 2 and outer 4 are valid classes, but the name index is 2 as well, which is not a
         // Utf8.
         b.attributes = {b.attr("InnerClasses", {0, 1, 0, 2, 0, 4, 0, 2, 0, 0})};
       },
       "Invalid constant pool type at: 2"},
      {"unknown attribute of length 0", 52, [](auto& b) { b.attributes = {b.attr("Foo", {})}; },
       "ACCEPT"},
      {"attribute name not Utf8", 52,
       [](auto& b) {
         // Made by hand because b.attr takes the name as text, while this row needs a name index
         // that points at a class entry.
         b.attributes = {Attr{2, {}, {}}};
       },
       "utf8 expected at constant pool index: 2"},
      {"attribute longer than the file", 52,
       [](auto& b) {
         Attr a = b.attr("Foo", {1, 2});
         // Nearly 2^32, and negative if taken as a signed number, so the comparison with the bytes
         // left must be unsigned. It applies even to an unknown attribute whose body is skipped.
         a.length = 0xFFFFFFF0u;
         b.attributes = {a};
       },
       "Truncated file"},
      {"MethodParameters of 200 and length 801", 52,
       [](auto& b) {
         ByteWriter w;
         // The count is a single byte, and 200 would turn negative if read as signed. Each
         // parameter takes 4 bytes, so the length is 1 + 200 * 4 = 801.
         w.u1(200);
         for (int i = 0; i < 200; ++i) w.u2(0).u2(0);
         withMethodAttr(b, b.attr("MethodParameters", w.bytes));
       },
       "ACCEPT"},
      {"MethodParameters of wrong length", 52,
       [](auto& b) {
         // A count of 1 needs 1 + 4 = 5 bytes, and only 4 are given.
         withMethodAttr(b, b.attr("MethodParameters", {1, 0, 0, 0}));
       },
       "Invalid MethodParameters method attribute length 4 in class file"},
      {"two MethodParameters", 52,
       [](auto& b) {
         Member m = b.method(0x9, "m", "()V");
         // A count of zero is a full body of one byte, so each copy is valid and the second is
         // refused as a repeat.
         Attr a = b.attr("MethodParameters", {0});
         m.attributes.push_back(a);
         m.attributes.push_back(a);
         b.methods = {m};
       },
       "Multiple MethodParameters attributes"},
      {"MethodParameters in 51 are raw", 51,
       [](auto& b) { withMethodAttr(b, b.attr("MethodParameters", {9})); }, "ACCEPT"},
  };
}

// The attribute is decoded on the class from version 51. In a 50 class or on a method the one-byte
// body, which could not be decoded, passes as raw data.
inline std::vector<Row> bootstrapRows() {
  // The callbacks receive the row's own builder as b2, so constants they add go into the same pool
  // as the InvokeDynamic.
  return {
      {"missing", 52, [](auto& b) { b.invokeDynamic(0, "run", "()V"); },
       "Missing BootstrapMethods attribute"},
      {"one with a String argument", 52,
       [](auto& b) { withBootstrap(b, [](auto& b2) { return oneBootstrap(b2, {b2.str("s")}); }); },
       "ACCEPT"},
      {"argument a Utf8", 52,
       [](auto& b) { withBootstrap(b, [](auto& b2) { return oneBootstrap(b2, {1}); }); },
       "Invalid constant pool type at: 1"},
      {"count 0 for index 0", 52,
       [](auto& b) { withBootstrap(b, [](auto&) {
                       // A table with no entries is well formed, but the InvokeDynamic asks for
                       // entry 0, so the table is too short for it.
                       return Bytes{0, 0};
                     }); },
       "Short length of BootstrapMethods"},
      {"method ref not a handle", 52,
       [](auto& b) { withBootstrap(b, [](auto&) { return Bytes{0, 1, 0, 2, 0, 0}; }); },
       "Invalid constant pool type at: 2"},
      {"wrong length", 52,
       [](auto& b) {
         withBootstrap(b, [](auto& b2) {
           Bytes body = oneBootstrap(b2, {});
           // The single entry without arguments ends after 6 bytes, so this seventh belongs to
           // nothing.
           body.push_back(0);
           return body;
         });
       },
       "BootstrapMethods attribute has wrong length"},
      {"twice", 52,
       [](auto& b) {
         withBootstrap(b, [](auto& b2) { return oneBootstrap(b2, {}); });
         // An exact copy of a valid table, so the repetition is the one thing wrong.
         b.attributes.push_back(b.attributes[0]);
       },
       "Multiple BootstrapMethods attributes"},
      {"in a 50 class, raw", 50, [](auto& b) { b.attributes = {b.attr("BootstrapMethods", {7})}; },
       "ACCEPT"},
      {"in a method, raw", 52, [](auto& b) { withMethodAttr(b, b.attr("BootstrapMethods", {7})); },
       "ACCEPT"},
  };
}

// An annotation list may occur once per table, counted by attribute name, so a visible and an
// invisible list can stand side by side.
inline std::vector<Row> annotationRows() {
  return {
      {"two visible lists", 52,
       [](auto& b) {
         // A count of zero makes an empty list, which keeps the payload valid and the second copy
         // the cause.
         Attr a = b.attr("RuntimeVisibleAnnotations", {0, 0});
         b.attributes = {a, a};
       },
       "Multiple RuntimeVisibleAnnotations attributes"},
      {"visible and invisible", 52,
       [](auto& b) {
         b.attributes = {b.attr("RuntimeVisibleAnnotations", {0, 0}),
                         b.attr("RuntimeInvisibleAnnotations", {0, 0})};
       },
       "ACCEPT"},
      {"two type lists in Code", 52,
       [](auto& b) {
         Attr a = b.attr("RuntimeVisibleTypeAnnotations", {0, 0});
         // Contrast with the first row: type annotations inside Code are not decoded, so a
         // repeated list is accepted there.
         withCode(b, b.code(1, 1, {0xB1}, {}, {a, a}));
       },
       "ACCEPT"},
      {"attributes of other tables in Code, with wrong bodies", 52,
       [](auto& b) {
         // These names belong to classes, fields or methods. Inside Code they count as unknown, so
         // bodies that would fail in their own table are skipped by length.
         withCode(b, b.code(1, 1, {0xB1}, {},
                            {b.attr("Exceptions", {0}), b.attr("Signature", {0}),
                             b.attr("ConstantValue", {0}), b.attr("SourceFile", {0xff, 0xff}),
                             b.attr("Synthetic", {1}), b.attr("InnerClasses", {0, 5})}));
       },
       "ACCEPT"},
      {"payload read past its declared end", 52,
       [](auto& b) {
         // One annotation of type entry 1 with no element pairs: 2 + 2 + 2 = 6 bytes.
         Attr a = b.attr("RuntimeVisibleAnnotations", {0, 1, 0, 1, 0, 0});
         // Declares 4 of the 6 bytes, so reading the pair count goes past the attribute's end
         // although the file continues.
         a.length = 4;
         b.attributes = {a, b.attr("Foo", {})};
       },
       "Invalid attribute length 4"},
      {"parameter annotations on a class are raw", 52,
       [](auto& b) { b.attributes = {b.attr("RuntimeVisibleParameterAnnotations", {9})}; },
       "ACCEPT"},
  };
}

// A class with something of every table, used whole and cut.
inline Bytes richClass() {
  ClassFileBuilder b;
  b.interfaces = {b.cls("p/I")};
  // 0x1A is private, static and final. The static flag matters, since it makes the reader decode
  // the Long constant added below.
  auto f = b.field(0x1A, "F", "J");
  f.attributes = {b.attrU2("ConstantValue", b.longValue(42))};
  b.fields = {f, b.field(0x2, "g", "[Ljava/lang/String;")};
  auto m = b.method(0x1, "m", "(I)I");
  Attr lines = b.attr("LineNumberTable", ByteWriter().u2(1).u2(0).u2(7).bytes);
  m.attributes = {b.code(1, 2, {0x1B, 0xAC}, {{0, 1, 1, 0}}, {lines})};
  uint16_t ann = b.utf8("Lp/Ann;");
  uint16_t elem = b.utf8("v");
  uint16_t value = b.integer(3);
  Attr visible = b.attr("RuntimeVisibleAnnotations",
                        ByteWriter().u2(1).u2(ann).u2(1).u2(elem).u1('I').u2(value).bytes);
  m.attributes.push_back(visible);
  b.methods = {b.method(0x1, "<init>", "()V"), m};
  b.attributes = {b.attrU2("SourceFile", b.utf8("A.java")), b.attr("Deprecated", {})};
  return b.build();
}

struct RowGroup {
  const char* name;
  // A function, not a finished list, so the rows are built when asked for, and a fresh vector is
  // returned by value on each call.
  std::vector<Row> (*rows)();
};

inline const std::vector<RowGroup>& rowGroups() {
  // Built on the first call and kept for the life of the process, so the returned reference stays
  // valid. A new table has to be added here to reach the code that walks the groups, such as the
  // seeds of the random mutation test.
  static const std::vector<RowGroup> groups = {
      {"header", &headerRows},       {"pool", &poolRows},
      {"fields", &fieldRows},        {"methods", &methodRows},
      {"code", &codeRows},           {"attributes", &attributeRows},
      {"bootstrap", &bootstrapRows}, {"annotations", &annotationRows},
  };
  return groups;
}

}  // namespace qjit::testing
