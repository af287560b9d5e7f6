// The stack-map verifier over hand-made class files: one method per row,
// assembled into class p/C (extends q/Far, implements p/J; p/J extends p/I),
// verified against a class model of those headers, and the outcome's full
// message compared byte for byte ("" for a class that verifies).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/verifier/SplitVerifier.h"
#include "compiler/verifier/VerifyError.h"
#include "tests/compiler/fe_jbc/ClassFileBuilder.h"
#include "tests/compiler/testing/RequestScope.h"
#include "tests/compiler/verifier/ClassPathModel.h"

namespace qjit::verifier {
namespace {

using qjit::testing::Attr;
using qjit::testing::Bytes;
using qjit::testing::ByteWriter;
using qjit::testing::ClassFileBuilder;
using qjit::testing::Member;

// A class header for the model.
Bytes header(const std::string& name, const std::string& super, uint16_t flags = 0x21,
             const std::vector<std::string>& interfaces = {},
             const std::function<void(ClassFileBuilder&)>& members = {}) {
  // Constants enter the pool as b.cls and the members callback run, so everything must be added
  // before build(). An empty super leaves superClass at 0, the form the class-file format keeps
  // for java/lang/Object, the one class without a superclass.
  ClassFileBuilder b(name);
  b.flags = flags;
  b.superClass = super.empty() ? 0 : b.cls(super);
  for (const std::string& i : interfaces) b.interfaces.push_back(b.cls(i));
  if (members) members(b);
  return b.build();
}

// The class hierarchy the verifier asks about. Each class is defined after the superclass and
// interfaces it names, and the flags matter: 0x601 marks p/I and p/J as interfaces, 0x21 the
// others as ordinary public classes.
struct Model {
  testing::ClassPathModel model{{}};
  Model() {
    model.define(header("java/lang/Object", "", 0x21, {}, [](ClassFileBuilder& b) {
      // clone is protected (0x4) and lives in another package than p/C, so the array clone row
      // passes only through the special treatment of array receivers.
      b.methods.push_back(b.method(0x4, "clone", "()Ljava/lang/Object;"));
    }));
    model.define(header("java/lang/Throwable", "java/lang/Object"));
    model.define(header("java/lang/String", "java/lang/Object"));
    model.define(header("java/lang/Class", "java/lang/Object"));
    // p/I is reachable from p/C only through p/J. The two invokespecial rows on interfaces rest on
    // this difference between a direct and an indirect superinterface.
    model.define(header("p/I", "java/lang/Object", 0x601));
    model.define(header("p/J", "java/lang/Object", 0x601, {"p/I"}));
    model.define(header("q/Far", "java/lang/Object", 0x21, {}, [](ClassFileBuilder& b) {
      // qf, qm and the (I)V constructor are protected in package q, so code in p/C that uses them
      // meets the protected-access rules. The ()V constructor is public, which lets the
      // constructor rows call super() without touching those rules.
      b.fields.push_back(b.field(0x4, "qf", "I"));
      b.methods.push_back(b.method(0x4, "qm", "()V"));
      b.methods.push_back(b.method(0x4, "<init>", "(I)V"));
      b.methods.push_back(b.method(0x1, "<init>", "()V"));
    }));
  }
};

// The pool index a row's message names, set by the row's code.
int gIndex = 0;

// One row: the method's code given the class's builder, and the detail of
// the expected message (at offset, or without one when offset is -1).
struct Row {
  // Used only as the label of a failing comparison; it takes no part in the class that is built.
  const char* name;
  std::string method = "m";
  std::string descriptor = "()V";
  uint16_t flags = 0x9;  // public static
  uint16_t major = 52;
  std::function<Attr(ClassFileBuilder&)> code;
  // Bytecode offset of the refused instruction, or the code length when control runs off the end.
  // It is ignored when detail is empty, because expected() then returns before reading it.
  int offset = 0;
  std::string detail;  // empty: the class verifies
  // The exception number the outcome must carry, as text, because run() prints that number in
  // front of the message.
  std::string kind = "7";
  // Attributes of the class the method needs (a bootstrap method table).
  std::function<void(ClassFileBuilder&)> classAttributes = {};
};

// Builds p/C around the row's single method, parses it, verifies it and flattens the result to one
// string: "" when it verifies, the number and message when it does not. A class the reader refuses
// yields "parse: ...", which expected() cannot produce, so a malformed row fails visibly instead
// of passing as verified.
std::string run(const Row& row) {
  Model m;
  ClassFileBuilder b("p/C", row.major);
  b.superClass = b.cls("q/Far");
  b.interfaces.push_back(b.cls("p/J"));
  b.fields.push_back(b.field(0x0, "own", "I"));
  Member method{row.flags, b.utf8(row.method), b.utf8(row.descriptor), {}};
  // The row's code adds its constants to the pool while it assembles the bytes, so it has to run
  // before build(). It also runs before classAttributes, which may need a pool index that the code
  // has recorded.
  method.attributes.push_back(row.code(b));
  b.methods.push_back(method);
  if (row.classAttributes) row.classAttributes(b);
  Bytes bytes = b.build();
  // Declared before parsing and alive until run() returns, so the parse, the verification and the
  // final clearOutcome() all happen inside one request.
  qjit::testing::RequestScope request;
  if (!fe_jbc::JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()))) {
    return "parse: " + fe_jbc::JavaClassParser::lastError().str();
  }
  // The model gets the same bytes the parser read, which makes p/C itself known to lookups, with
  // its field own and its supertypes q/Far and p/J.
  ClassId self = m.model.define(bytes);
  // VerifyError is reached through static calls, so its state is initialised and reset for each
  // row before verifying; a row must not see what the row before it left behind.
  VerifyError::init();
  VerifyError::reset();
  std::optional<VerifyOutcome> outcome =
      SplitVerifier::verifyClass(*fe_jbc::JavaClassParser::current(), m.model, self);
  if (!outcome) return "";
  // The text is assembled before clearOutcome(), so the returned string depends on nothing that
  // call may drop.
  std::string out = std::to_string(outcome->exceptionNumber) + " " + outcome->message;
  VerifyError::clearOutcome();
  return out;
}

// Spells out the full message for a row. With offset 3 and the default method it gives: 7 class:
// "p/C", method: "m", signature: "()V", offset 3, then a newline and the detail. A %d in the
// detail is left in place, since the pool index is known only after run() has built the class.
std::string expected(const Row& row) {
  if (row.detail.empty()) return "";
  std::string head = row.kind + " class: \"p/C\", method: \"" + row.method + "\", signature: \"" +
                     row.descriptor + "\"";
  if (row.offset >= 0) head += ", offset " + std::to_string(row.offset);
  return head + "\n" + row.detail;
}

// Each handler is {start_pc, end_pc, handler_pc, catch type index}, where end_pc is exclusive and
// a catch type of 0 catches everything. Most rows need neither handlers nor nested attributes,
// hence the defaults.
Attr code(ClassFileBuilder& b, uint16_t stack, uint16_t locals, const Bytes& bytes,
          const std::vector<std::vector<uint16_t>>& handlers = {},
          const std::vector<Attr>& nested = {}) {
  return b.code(stack, locals, bytes, handlers, nested);
}

// frames holds the encoded entries back to back and count says how many there are. Nothing here
// compares the two, so a row that adds an entry must raise the count itself.
Attr smt(ClassFileBuilder& b, const Bytes& frames, uint16_t count) {
  return b.attr("StackMapTable", ByteWriter().u2(count).raw(frames).bytes);
}

// With lo(), splits a pool index into the big-endian operand pair that most instructions take: 300
// is 0x012C and becomes 0x01, 0x2C.
uint8_t hi(uint16_t v) {
  return static_cast<uint8_t>(v >> 8);
}
// The ldc rows use this half alone, because ldc has a one-byte operand. That works only while the
// constant's index is below 256, which the small pools here ensure.
uint8_t lo(uint16_t v) {
  return static_cast<uint8_t>(v);
}

// Builds the table anew on each call. Row fields are given in order: name, method, descriptor,
// flags, major version, code, offset, detail. Most rows contain a single defect and are otherwise
// well formed, so that the expected message is the first one the verifier can raise.
std::vector<Row> rows() {
  using B = ClassFileBuilder;
  std::vector<Row> r;
  // ---- the method procedure and the walk ----
  r.push_back({"a static method returning verifies", "m", "()V", 0x9, 52,
               [](B& b) { return code(b, 0, 0, {0xB1}); }, 0, ""});
  r.push_back({"an unknown opcode", "m", "()V", 0x9, 52,
               [](B& b) {
                 // 0xCB is a number to which the JVM instruction set assigns no instruction.
                 return code(b, 0, 0, {0xCB, 0xB1});
               },
               0, "Bad instruction"});
  r.push_back({"jsr is refused", "m", "()V", 0x9, 52,
               [](B& b) {
                 // The jump by 3 lands on the return and the stack has room for the return
                 // address, so only the opcode itself can be refused. Class files from version 51
                 // on may not contain jsr.
                 return code(b, 1, 0, {0xA8, 0x00, 0x03, 0xB1});
               },
               0, "Bad instruction"});
  r.push_back({"falls through the end", "m", "()V", 0x9, 52,
               [](B& b) {
                 // iconst_1, iconst_1, iadd fill offsets 0 to 2. The walk leaves the last
                 // instruction at 3, the code length, and that is the offset reported.
                 return code(b, 2, 0, {0x04, 0x04, 0x60});
               },
               3, "Control flow falls through code end"});
  // "Arguments number is more then size of local register" stays behind the
  // reader, which refuses parameters that do not fit into max_locals.
  r.push_back({"start_pc inside an instruction", "m", "()V", 0x9, 52,
               [](B& b) {
                 // bipush 1 occupies 0 and 1, pop is at 2 and return at 3, so offset 1 is an
                 // operand byte. The next rows reuse this code and move the bad 1 to another field
                 // while the other values stay on instruction starts.
                 return code(b, 1, 0, {0x10, 0x01, 0x57, 0xB1}, {{1, 3, 3, 0}});
               },
               -1, "Illegal exception table start_pc 1"});
  r.push_back({"end_pc inside an instruction", "m", "()V", 0x9, 52,
               [](B& b) {
                 return code(b, 1, 0, {0x10, 0x01, 0x57, 0xB1}, {{0, 1, 3, 0}});
               },
               -1, "Illegal exception table end_pc 1"});
  r.push_back({"handler_pc inside an instruction", "m", "()V", 0x9, 52,
               [](B& b) {
                 return code(b, 1, 0, {0x10, 0x01, 0x57, 0xB1}, {{0, 3, 1, 0}});
               },
               -1, "Illegal exception table handler_pc 1"});
  r.push_back({"catch type not a Throwable", "m", "()V", 0x9, 52,
               [](B& b) {
                 // String is a known class outside Throwable's hierarchy. The neighbouring rows
                 // use catch type 0, which needs no such check.
                 uint16_t s = b.cls("java/lang/String");
                 return code(b, 1, 0, {0x10, 0x01, 0x57, 0xB1}, {{0, 3, 3, s}});
               },
               -1, "Catch type is not a subclass of Throwable in handler 3"});
  r.push_back(
      {"local variable start_pc inside an instruction", "m", "()V", 0x9, 52,
       [](B& b) {
         // One entry: start_pc 1, length 2, name, descriptor, slot 0. The range ends at 1 + 2 = 3,
         // a proper boundary, so only its start is wrong.
         Bytes e = ByteWriter().u2(1).u2(1).u2(2).u2(b.utf8("x")).u2(b.utf8("I")).u2(0).bytes;
         return code(b, 1, 1, {0x10, 0x01, 0x57, 0xB1}, {}, {b.attr("LocalVariableTable", e)});
       },
       -1, "Illegal local variable table start_pc 1"});
  r.push_back(
      {"local variable range ending inside an instruction", "m", "()V", 0x9, 52,
       [](B& b) {
         // Here the start, 0, is valid and the end, 0 + 1 = 1, falls on the operand of bipush.
         Bytes e = ByteWriter().u2(1).u2(0).u2(1).u2(b.utf8("x")).u2(b.utf8("I")).u2(0).bytes;
         return code(b, 1, 1, {0x10, 0x01, 0x57, 0xB1}, {}, {b.attr("LocalVariableTable", e)});
       },
       -1, "Illegal local variable table length 1"});
  r.push_back({"a handler without a frame", "m", "()V", 0x9, 52,
               [](B& b) {
                 // The handler is at 3, but the error is reported at 0, the first instruction its
                 // range covers, because each covered instruction has to be compatible with the
                 // handler's frame.
                 return code(b, 1, 0, {0x10, 0x01, 0x57, 0xB1}, {{0, 3, 3, 0}});
               },
               0, "Expecting a stackmap frame at branch target 3"});
  r.push_back(
      {"a handler whose frame refuses the locals", "m", "()V", 0x9, 52,
       [](B& b) {
         // handler at 4: full frame locals [int], stack [Throwable]
         uint16_t t = b.cls("java/lang/Throwable");
         // The first entry's delta is its absolute offset, 4. The method has no parameters, so
         // local 0 holds nothing usable at offset 0, while the frame demands an int there. The
         // refusal therefore comes at 0, before astore_0 runs.
         Bytes f = ByteWriter().u1(255).u2(4).u2(1).u1(1).u2(1).u1(7).u2(t).bytes;
         return code(b, 1, 1, {0x01, 0x4B, 0x00, 0xB1, 0x57, 0xB1}, {{0, 3, 4, 0}}, {smt(b, f, 1)});
       },
       0, "Stack map does not match the one at exception handler 4"});
  r.push_back({"after goto, no frame", "m", "()V", 0x9, 52,
               [](B& b) {
                 // The goto at 0 jumps by 4 to the return. The missing frame is reported at the
                 // jump, not at its target.
                 return code(b, 0, 0, {0xA7, 0x00, 0x04, 0x00, 0xB1});
               },
               0, "Expecting a stackmap frame at branch target 4"});
  r.push_back({"after return, no frame", "m", "()V", 0x9, 52,
               [](B& b) {
                 // Nothing falls through a return, so the instruction at 1 has no known state
                 // unless a frame records one.
                 return code(b, 0, 0, {0xB1, 0xB1});
               },
               1, "Expecting a stack map frame"});
  r.push_back({"the recorded frame refuses the current one", "m", "()V", 0x9, 52,
               [](B& b) {
                 // frame at 2: same_locals_1_stack_item [int]; the stack holds a float
                 Bytes f = ByteWriter().u1(64 + 1).u1(1).bytes;
                 return code(b, 1, 0, {0x0B, 0x00, 0x57, 0xB1}, {}, {smt(b, f, 1)});
               },
               1, "Instruction type does not match stack map"});
  r.push_back(
      {"a branch target frame that refuses", "m", "(I)V", 0x9, 52,
       [](B& b) {
         // ifeq 5 with a float local 1 where the frame records int
         Bytes f = ByteWriter().u1(255).u2(6).u2(2).u1(1).u1(1).u2(0).bytes;
         // fconst_0 and fstore_1 put a float in local 1; iload_0 feeds the ifeq at 3, which jumps
         // by 3 to the return at 6. The frame at 6 wants ints in both locals, and the mismatch is
         // reported at the branch.
         return code(b, 1, 2, {0x0B, 0x44, 0x1A, 0x99, 0x00, 0x03, 0xB1}, {}, {smt(b, f, 1)});
       },
       3, "Inconsistent stackmap frames at branch target 6"});
  r.push_back({"a branch outside the code", "m", "(I)V", 0x9, 52,
               [](B& b) {
                 // The ifeq is at 1 and its operand is 0x40, so the target is 1 + 64 = 65 in a
                 // method of five bytes.
                 return code(b, 1, 1, {0x1A, 0x99, 0x00, 0x40, 0xB1});
               },
               1, "Invalid branch target 65"});

  // ---- operands, locals, control transfer ----
  r.push_back({"iadd of a float", "m", "()V", 0x9, 52,
               [](B& b) {
                 // The iadd at 2 finds the float from fconst_0 on top of the int, so the pop of
                 // the first operand already fails.
                 return code(b, 2, 0, {0x04, 0x0B, 0x60, 0x57, 0xB1});
               },
               2, "Bad type on operand stack"});
  r.push_back({"stack underflow", "m", "()V", 0x9, 52,
               [](B& b) {
                 return code(b, 2, 0, {0x57, 0xB1});
               },
               0, "Operand stack underflow"});
  r.push_back({"stack overflow", "m", "()V", 0x9, 52,
               [](B& b) {
                 // max_stack is 1, so the first iconst_1 fits and the second, at 1, does not.
                 return code(b, 1, 0, {0x04, 0x04, 0xB1});
               },
               1, "Operand stack overflow"});
  r.push_back({"a local beyond max_locals", "m", "()V", 0x9, 52,
               [](B& b) {
                 // istore_1 addresses slot 1, but max_locals 1 allows slot 0 only.
                 return code(b, 1, 1, {0x04, 0x3C, 0xB1});
               },
               1, "Local variable table overflow"});
  r.push_back({"iload of a float", "m", "(F)V", 0x9, 52,
               [](B& b) {
                 return code(b, 1, 1, {0x1A, 0x57, 0xB1});
               },
               0, "Bad local variable type"});
  r.push_back({"lload past the locals", "m", "(I)V", 0x9, 52,
               [](B& b) {
                 // lload_0 needs slots 0 and 1, and just slot 0 exists. The long load has its own
                 // message, apart from the general local variable overflow.
                 return code(b, 2, 1, {0x1E, 0x58, 0xB1});
               },
               0, "get long/double overflows locals"});
  r.push_back({"iaload of a byte[]", "m", "([B)V", 0x9, 52,
               [](B& b) {
                 return code(b, 2, 1, {0x2A, 0x03, 0x2E, 0x57, 0xB1});
               },
               2, "Bad type on operand stack in iaload"});
  r.push_back({"baload of a boolean[] verifies", "m", "([Z)V", 0x9, 52,
               [](B& b) {
                 // The JVM has no separate instruction for boolean arrays; baload serves both
                 // byte[] and boolean[], so the verifier has to accept either.
                 return code(b, 2, 1, {0x2A, 0x03, 0x33, 0x57, 0xB1});
               },
               0, ""});
  r.push_back({"aaload of an int[]", "m", "([I)V", 0x9, 52,
               [](B& b) {
                 return code(b, 2, 1, {0x2A, 0x03, 0x32, 0x57, 0xB1});
               },
               2, "Bad type on operand stack in aaload"});
  r.push_back({"dup2 over Top", "m", "()V", 0x9, 52,
               [](B& b) {
                 // the frame after the return records Top on the stack
                 Bytes f = ByteWriter().u1(64 + 1).u1(0).bytes;
                 // The return at 0 ends the flow, so the state at 1 comes entirely from the frame:
                 // a stack holding one Top. Tag 64 + 1 places that frame on the dup2.
                 return code(b, 2, 0, {0xB1, 0x5C, 0xB1}, {}, {smt(b, f, 1)});
               },
               1, "Bad type on operand stack in dup2"});
  r.push_back({"pop2 of a long verifies", "m", "()V", 0x9, 52,
               [](B& b) {
                 return code(b, 2, 0, {0x09, 0x58, 0xB1});
               },
               0, ""});
  r.push_back({"dup of a long's half", "m", "()V", 0x9, 52,
               [](B& b) {
                 // lconst_0 fills two slots and dup would copy one of them. max_stack is 3,
                 // leaving room for the copy, so the type is what gets refused and not the depth.
                 return code(b, 3, 0, {0x09, 0x59, 0xB1});
               },
               1, "Bad type on operand stack"});
  r.push_back({"tableswitch with low above high", "m", "(I)V", 0x9, 52,
               [](B& b) {
                 Bytes c = {0x1A, 0xAA, 0x00, 0x00};
                 ByteWriter w;
                 // The switch is at 1, and two padding bytes align its operands to offset 4:
                 // default 0, low 5, high 4.
                 w.raw(c).u4(0).u4(5).u4(4);
                 w.u1(0xB1);
                 return code(b, 1, 1, w.bytes);
               },
               1, "low must be less than or equal to high in tableswitch"});
  r.push_back({"lookupswitch keys out of order", "m", "(I)V", 0x9, 52,
               [](B& b) {
                 ByteWriter w;
                 // Default 20 and two pairs with the keys 5 and 3, which must ascend. The order
                 // has to be noticed before the targets are tried, since 1 + 20 = 21 lies within
                 // the switch's own pairs.
                 w.u1(0x1A).u1(0xAB).u1(0).u1(0).u4(20).u4(2).u4(5).u4(20).u4(3).u4(20);
                 w.u1(0xB1);
                 return code(b, 1, 1, w.bytes);
               },
               1, "Bad lookupswitch instruction"});
  r.push_back({"nonzero padding in version 50", "m", "(I)V", 0x9, 50,
               [](B& b) {
                 ByteWriter w;
                 // The first padding byte, at 2, is 1. The operands start at 4 and there are no
                 // pairs, so the return is at 12. Version 50 refuses the padding before the jump
                 // is followed.
                 w.u1(0x1A).u1(0xAB).u1(1).u1(0).u4(12).u4(0);
                 w.u1(0xB1);
                 Bytes f = ByteWriter().u1(12).bytes;
                 return code(b, 1, 1, w.bytes, {}, {smt(b, f, 1)});
               },
               1, "Nonzero padding byte in lookswitch or tableswitch"});
  r.push_back({"nonzero padding ignored in version 51", "m", "(I)V", 0x9, 51,
               [](B& b) {
                 ByteWriter w;
                 // The same padding is accepted from version 51 on, so here the jump must be right
                 // as well: offsets count from the opcode, and 1 + 11 = 12 is the return, where
                 // the frame with tag 12 stands.
                 w.u1(0x1A).u1(0xAB).u1(1).u1(0).u4(11).u4(0);
                 w.u1(0xB1);
                 Bytes f = ByteWriter().u1(12).bytes;
                 return code(b, 1, 1, w.bytes, {}, {smt(b, f, 1)});
               },
               0, ""});
  r.push_back({"return in an int method", "m", "()I", 0x9, 52,
               [](B& b) { return code(b, 0, 0, {0xB1}); }, 0, "Method expects a return value"});
  r.push_back({"ireturn in a void method", "m", "()V", 0x9, 52,
               [](B& b) {
                 return code(b, 1, 0, {0x04, 0xAC});
               },
               1, "Method expects no return value"});
  r.push_back({"ireturn in a long method", "m", "()J", 0x9, 52,
               [](B& b) {
                 return code(b, 1, 0, {0x04, 0xAC});
               },
               1, "Bad return type"});
  r.push_back({"ireturn in a boolean method verifies", "m", "()Z", 0x9, 52,
               [](B& b) {
                 // On the operand stack a boolean is an int, so ireturn also serves methods that
                 // return boolean.
                 return code(b, 1, 0, {0x04, 0xAC});
               },
               0, ""});
  // Flags 0x1 leave out static, so local 0 starts as an uninitialised this and needs one slot in
  // max_locals.
  r.push_back({"constructor returns before super()", "<init>", "()V", 0x1, 52,
               [](B& b) { return code(b, 0, 1, {0xB1}); }, 0,
               "Constructor must call super() or this() before return"});
  r.push_back({"athrow of a String", "m", "()V", 0x9, 52,
               [](B& b) {
                 uint16_t s = b.str("x");
                 return code(b, 1, 0, {0x12, lo(s), 0xBF});
               },
               2, "Bad type on operand stack"});

  // ---- constant pool, fields, object creation ----
  r.push_back({"ldc of index 0", "m", "()V", 0x9, 52,
               [](B& b) {
                 // Index 0 is reserved in every constant pool. Errors about the pool name the
                 // class instead of an offset, hence the -1.
                 return code(b, 1, 0, {0x12, 0x00, 0x57, 0xB1});
               },
               -1, "Illegal constant pool index 0 in class p/C"});
  r.push_back({"ldc of a Long constant", "m", "()V", 0x9, 50,
               [](B& b) {
                 // A Long takes two stack slots and is loaded with ldc2_w, so plain ldc must
                 // refuse it. Its index goes to gIndex because the message quotes it.
                 uint16_t l = gIndex = b.longValue(1);
                 return code(b, 1, 0, {0x12, lo(l), 0x57, 0xB1});
               },
               -1, "Illegal type at constant pool entry %d in class p/C"});
  r.push_back({"ldc of a MethodType in version 51 pushes a MethodType", "m", "()V", 0x9, 51,
               [](B& b) {
                 uint16_t t = b.methodType("()V");
                 // In memberRef the tags are those of the class-file format: 9 a field, 10 a
                 // method, 11 an interface method. p/C declares no field mt, yet the row verifies,
                 // because the pushed type is compared with the descriptor in the reference.
                 uint16_t f = b.memberRef(9, "p/C", "mt", "Ljava/lang/invoke/MethodType;");
                 return code(b, 1, 0, {0x12, lo(t), 0xB3, hi(f), lo(f), 0xB1});
               },
               0, ""});
  r.push_back({"ldc of a MethodType stored as a String", "m", "()V", 0x9, 51,
               [](B& b) {
                 uint16_t t = b.methodType("()V");
                 uint16_t f = b.memberRef(9, "p/C", "s", "Ljava/lang/String;");
                 return code(b, 1, 0, {0x12, lo(t), 0xB3, hi(f), lo(f), 0xB1});
               },
               2, "Bad type on operand stack"});
  r.push_back({"getfield through an array class", "m", "([I)V", 0x9, 52,
               [](B& b) {
                 uint16_t f = gIndex = b.memberRef(9, "[I", "length", "I");
                 return code(b, 1, 1, {0x2A, 0xB4, hi(f), lo(f), 0x57, 0xB1});
               },
               1, "Expecting reference to class in class p/C at constant pool index %d"});
  r.push_back(
      {"putfield of the own field before super() verifies", "<init>", "()V", 0x1, 52,
       [](B& b) {
         // A constructor may store into a field its own class declares while this is still
         // uninitialised. run() gives p/C the field own for this purpose, and super() follows the
         // store.
         uint16_t f = b.memberRef(9, "p/C", "own", "I");
         uint16_t i = b.memberRef(10, "q/Far", "<init>", "()V");
         return code(b, 2, 1, {0x2A, 0x04, 0xB5, hi(f), lo(f), 0x2A, 0xB7, hi(i), lo(i), 0xB1});
       },
       0, ""});
  r.push_back({"putfield of the superclass's field before super()", "<init>", "()V", 0x1, 52,
               [](B& b) {
                 // qf is declared by q/Far, so the exception for own fields does not apply. The
                 // method also lacks a super() call, but the putfield at 2 is reached first.
                 uint16_t f = b.memberRef(9, "q/Far", "qf", "I");
                 return code(b, 2, 1, {0x2A, 0x04, 0xB5, hi(f), lo(f), 0xB1});
               },
               2, "Bad type on operand stack in putfield"});
  r.push_back({"protected field of another package through the superclass", "m", "(Lq/Far;)V", 0x9,
               52,
               [](B& b) {
                 // Access to a protected member of another package is allowed only through an
                 // object of the current class or a subclass. The parameter is typed q/Far, so
                 // being its subclass does not help p/C.
                 uint16_t f = b.memberRef(9, "q/Far", "qf", "I");
                 return code(b, 1, 1, {0x2A, 0xB4, hi(f), lo(f), 0x57, 0xB1});
               },
               1, "Bad access to protected data in getfield"});
  r.push_back({"protected field through the own class verifies", "m", "(Lp/C;)V", 0x9, 52,
               [](B& b) {
                 // The reference still names q/Far; only the type of the object on the stack has
                 // changed, to p/C, and that decides the check.
                 uint16_t f = b.memberRef(9, "q/Far", "qf", "I");
                 return code(b, 1, 1, {0x2A, 0xB4, hi(f), lo(f), 0x57, 0xB1});
               },
               0, ""});
  r.push_back({"new of an array class", "m", "()V", 0x9, 52,
               [](B& b) {
                 uint16_t c = b.cls("[I");
                 return code(b, 1, 0, {0xBB, hi(c), lo(c), 0x57, 0xB1});
               },
               0, "Illegal new instruction"});
  r.push_back({"newarray of atype 3", "m", "()V", 0x9, 52,
               [](B& b) {
                 // Valid array type codes run from 4 to 11, so 3 is just below the range.
                 return code(b, 1, 0, {0x04, 0xBC, 0x03, 0x57, 0xB1});
               },
               1, "Illegal newarray instruction"});
  r.push_back({"multianewarray of a class", "m", "()V", 0x9, 52,
               [](B& b) {
                 uint16_t c = b.cls("java/lang/String");
                 return code(b, 1, 0, {0x04, 0xC5, hi(c), lo(c), 0x01, 0x57, 0xB1});
               },
               1, "Illegal constant pool index in multianewarray instruction"});
  r.push_back({"multianewarray of too many dimensions", "m", "()V", 0x9, 52,
               [](B& b) {
                 uint16_t c = b.cls("[[I");
                 return code(b, 3, 0, {0x04, 0x04, 0x04, 0xC5, hi(c), lo(c), 0x03, 0x57, 0xB1});
               },
               3, "Illegal dimension in multianewarray instruction"});
  r.push_back({"anewarray to 256 dimensions", "m", "()V", 0x9, 52,
               [](B& b) {
                 // anewarray adds one dimension to its component type: 255 + 1 = 256, one above
                 // the JVM's limit of 255.
                 uint16_t c = b.cls(std::string(255, '[') + "I");
                 return code(b, 1, 0, {0x04, 0xBD, hi(c), lo(c), 0x57, 0xB1});
               },
               1, "Array with to many dimensions"});
  r.push_back({"checkcast of an uninitialized object", "m", "()V", 0x9, 52,
               [](B& b) {
                 uint16_t c = b.cls("java/lang/String");
                 // new leaves an uninitialised String, and the cast names that same class, so only
                 // the missing constructor call can make the checkcast at 3 fail.
                 return code(b, 1, 0, {0xBB, hi(c), lo(c), 0xC0, hi(c), lo(c), 0x57, 0xB1});
               },
               3, "Bad type on operand stack"});

  // ---- invocations and constructors ----
  r.push_back({"invokevirtual of <init>", "m", "()V", 0x9, 52,
               [](B& b) {
                 uint16_t i = b.memberRef(10, "p/C", "<init>", "()V");
                 // The stack is empty, so the row also fixes an order: the name <init> is refused
                 // before a receiver is popped, or the message would be an underflow.
                 return code(b, 0, 0, {0xB6, hi(i), lo(i), 0xB1});
               },
               0, "Illegal call to internal method"});
  r.push_back({"invokeinterface count byte", "m", "(Lp/I;J)V", 0x9, 52,
               [](B& b) {
                 uint16_t i = b.memberRef(11, "p/I", "f", "(J)V");
                 // The count byte is in slots: one for the receiver and two for the long make 3,
                 // and the operand says 2.
                 return code(b, 3, 3, {0x2A, 0x1F, 0xB9, hi(i), lo(i), 0x02, 0x00, 0xB1});
               },
               2, "Inconsistent args count operand in invokeinterface"});
  r.push_back({"invokeinterface fourth byte", "m", "(Lp/I;)V", 0x9, 52,
               [](B& b) {
                 uint16_t i = b.memberRef(11, "p/I", "f", "()V");
                 return code(b, 1, 1, {0x2A, 0xB9, hi(i), lo(i), 0x01, 0x05, 0xB1});
               },
               1, "Fourth operand byte of invokeinterface must be zero"});
  r.push_back({"invokestatic of an InterfaceMethodref in version 51", "m", "()V", 0x9, 51,
               [](B& b) {
                 // Static calls through an InterfaceMethodref are permitted from version 52 on, so
                 // in version 51 the pool entry has the wrong type.
                 uint16_t i = gIndex = b.memberRef(11, "p/I", "f", "()V");
                 return code(b, 0, 0, {0xB8, hi(i), lo(i), 0xB1});
               },
               -1, "Illegal type at constant pool entry %d in class p/C"});
  // "Return type must be void in <init> method" stays behind the reader, which
  // refuses a reference to <init> whose descriptor does not end in V.
  r.push_back({"constructor calls its grandparent's constructor", "<init>", "()V", 0x1, 52,
               [](B& b) {
                 // On an uninitialised this, a constructor may call one of its own class or of its
                 // direct superclass. The superclass is q/Far, so Object is one step too far.
                 uint16_t i = b.memberRef(10, "java/lang/Object", "<init>", "()V");
                 return code(b, 1, 1, {0x2A, 0xB7, hi(i), lo(i), 0xB1});
               },
               1, "Bad <init> method call"});
  r.push_back({"constructor calls its superclass's constructor verifies", "<init>", "()V", 0x1, 52,
               [](B& b) {
                 uint16_t i = b.memberRef(10, "q/Far", "<init>", "()V");
                 return code(b, 1, 1, {0x2A, 0xB7, hi(i), lo(i), 0xB1});
               },
               0, ""});
  r.push_back({"<init> on an initialized object", "m", "()V", 0x9, 52,
               [](B& b) {
                 uint16_t s = b.str("x");
                 // ldc pushes a finished String. Its class matches the reference, so the refusal
                 // rests solely on the object being initialised already.
                 uint16_t i = b.memberRef(10, "java/lang/String", "<init>", "()V");
                 return code(b, 1, 0, {0x12, lo(s), 0xB7, hi(i), lo(i), 0xB1});
               },
               2, "Bad operand type when invoking <init>"});
  r.push_back({"<init> of another class than the new's", "m", "()V", 0x9, 52,
               [](B& b) {
                 uint16_t c = b.cls("java/lang/String");
                 uint16_t i = b.memberRef(10, "java/lang/Object", "<init>", "()V");
                 return code(b, 1, 0, {0xBB, hi(c), lo(c), 0xB7, hi(i), lo(i), 0xB1});
               },
               3, "Call to wrong <init> method"});
  r.push_back(
      {"protected constructor of another package", "m", "()V", 0x9, 52,
       [](B& b) {
         uint16_t c = b.cls("q/Far");
         uint16_t i = b.memberRef(10, "q/Far", "<init>", "(I)V");
         // The new is at 0, dup at 3, iconst_1 at 4 and the call at 5. A subclass in another
         // package may use a protected constructor for super(), but not to create a separate q/Far
         // object.
         return code(b, 3, 0, {0xBB, hi(c), lo(c), 0x59, 0x04, 0xB7, hi(i), lo(i), 0x57, 0xB1});
       },
       5, "Bad access to protected <init> method"});
  r.push_back({"protected method on the superclass's type", "m", "(Lq/Far;)V", 0x9, 52,
               [](B& b) {
                 uint16_t i = b.memberRef(10, "q/Far", "qm", "()V");
                 return code(b, 1, 1, {0x2A, 0xB6, hi(i), lo(i), 0xB1});
               },
               1, "Bad access to protected data in invokevirtual"});
  r.push_back({"clone of an array verifies", "m", "([I)V", 0x9, 52,
               [](B& b) {
                 // Arrays are exempt from the protected rule: the JVM treats their clone as
                 // public, although Object declares it protected.
                 uint16_t i = b.memberRef(10, "java/lang/Object", "clone", "()Ljava/lang/Object;");
                 return code(b, 1, 1, {0x2A, 0xB6, hi(i), lo(i), 0x57, 0xB1});
               },
               0, ""});
  r.push_back({"invokespecial of an unrelated class", "m", "()V", 0x1, 52,
               [](B& b) {
                 // String is no supertype of p/C. The relation between the classes decides, and
                 // the method length is not declared in the model at all.
                 uint16_t i = b.memberRef(10, "java/lang/String", "length", "()I");
                 return code(b, 1, 1, {0x2A, 0xB7, hi(i), lo(i), 0x57, 0xB1});
               },
               1,
               "Bad invokespecial instruction: current class isn't assignable to reference "
               "class."});
  r.push_back({"invokespecial of an indirect superinterface", "m", "()V", 0x1, 52,
               [](B& b) {
                 // p/C lists only p/J among its interfaces and inherits p/I through it, so p/I is
                 // assignable but not direct, which invokespecial requires.
                 uint16_t i = b.memberRef(11, "p/I", "f", "()V");
                 return code(b, 1, 1, {0x2A, 0xB7, hi(i), lo(i), 0xB1});
               },
               1,
               "Bad invokespecial instruction: interface method reference is in an indirect "
               "superinterface."});
  r.push_back({"invokespecial of a direct superinterface verifies", "m", "()V", 0x1, 52,
               [](B& b) {
                 uint16_t i = b.memberRef(11, "p/J", "f", "()V");
                 return code(b, 1, 1, {0x2A, 0xB7, hi(i), lo(i), 0xB1});
               },
               0, ""});
  {
    // invokedynamic of a bootstrap method p/C.bsm with nonzero third byte.
    static uint16_t bsm = 0;
    Row indy{"invokedynamic with nonzero operand bytes",
             "m",
             "()V",
             0x9,
             52,
             [](B& b) {
               uint16_t ref = b.memberRef(10, "p/C", "bsm",
                                          "(Ljava/lang/invoke/MethodHandles$Lookup;Ljava/lang/"
                                          "String;Ljava/lang/invoke/MethodType;)Ljava/lang/"
                                          "invoke/CallSite;");
               // The handle's index is kept in the static bsm because a second lambda writes the
               // attribute that refers to it. Kind 6 is a handle that invokes a static method.
               bsm = b.methodHandle(6, ref);
               // The 0 selects the first entry of the BootstrapMethods table, the single one that
               // classAttributes adds.
               uint16_t i = b.invokeDynamic(0, "run", "()V");
               return code(b, 0, 0, {0xBA, hi(i), lo(i), 0x01, 0x00, 0xB1});
             },
             0,
             "Third and fourth operand bytes of invokedynamic must be zero"};
    indy.classAttributes = [](B& b) {
      // One entry: the method handle and no static arguments. run() calls this after the row's
      // code, so bsm is set by then.
      b.attributes.push_back(b.attr("BootstrapMethods", ByteWriter().u2(1).u2(bsm).u2(0).bytes));
    };
    r.push_back(indy);
  }
  r.push_back({"a long result pushes two slots", "m", "()V", 0x9, 52,
               [](B& b) {
                 uint16_t i = b.memberRef(10, "p/C", "g", "()J");
                 // The pop2 removes both halves of the long. Had the call pushed a single slot, it
                 // would underflow.
                 return code(b, 2, 0, {0xB8, hi(i), lo(i), 0x58, 0xB1});
               },
               0, ""});
  return r;
}

TEST(SplitVerifierTest, EveryRowHasItsOutcome) {
  for (const Row& row : rows()) {
    // Cleared for each row so that an index recorded by an earlier row cannot slip into this one's
    // message.
    gIndex = 0;
    std::string got = run(row);
    std::string want = expected(row);
    // The replacement waits until run() has returned, because the row's code sets gIndex while the
    // class is being built.
    size_t at = want.find("%d");
    if (at != std::string::npos) want.replace(at, 2, std::to_string(gIndex));
    EXPECT_EQ(got, want) << row.name;
  }
}

// A check against a class whose subclass tests are decided at run time: in
// fail-over mode (version 50) it requests the fall-back and the later
// methods are not walked; otherwise it is recorded as a pair and the walk
// goes on to the next method's error.
TEST(SplitVerifierTest, DeferredChecksRequestTheFallBackOrBecomePairs) {
  for (bool failover : {true, false}) {
    Model m;
    // p/D and p/E are unrelated, so storing an E as a D would be an ordinary type error if the
    // subclass test were answered at once. Deferring the tests on p/D is what leaves the question
    // open.
    m.model.define(header("p/D", "java/lang/Object"));
    m.model.define(header("p/E", "java/lang/Object"));
    m.model.deferSubclassTests("p/D");
    ClassFileBuilder b("p/C", failover ? 50 : 51);
    b.superClass = b.cls("q/Far");
    uint16_t field = b.memberRef(9, "p/C", "d", "Lp/D;");
    b.fields.push_back(b.field(0x8, "d", "Lp/D;"));
    // m1(Lp/E;)V stores an E where a D is expected; m2 underflows.
    Member m1{0x9, b.utf8("m1"), b.utf8("(Lp/E;)V"), {}};
    m1.attributes.push_back(b.code(1, 1, {0x2A, 0xB3, hi(field), lo(field), 0xB1}));
    Member m2{0x9, b.utf8("m2"), b.utf8("()V"), {}};
    m2.attributes.push_back(b.code(1, 0, {0x57, 0xB1}));
    // m1 must come first: its deferred check decides whether m2, which has an error that needs no
    // class lookup, is walked at all.
    b.methods = {m1, m2};
    Bytes bytes = b.build();
    qjit::testing::RequestScope request;
    ASSERT_TRUE(
        fe_jbc::JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size())));
    ClassId self = m.model.define(bytes);
    VerifyError::init();
    VerifyError::reset();
    // Set after init() and reset(), just before verifying, and switched off again right after,
    // because the setting is static and would otherwise carry over to later checks.
    VerifyError::setFailoverAllowed(failover);
    std::optional<VerifyOutcome> outcome =
        SplitVerifier::verifyClass(*fe_jbc::JavaClassParser::current(), m.model, self);
    VerifyError::setFailoverAllowed(false);
    if (failover) {
      // The underflow in m2 would have produced an outcome, so its absence shows that the walk
      // stopped at m1.
      EXPECT_FALSE(outcome.has_value());
      EXPECT_TRUE(VerifyError::fallbackRequested());
      EXPECT_TRUE(VerifyError::deferredPairs().empty());
    } else {
      ASSERT_TRUE(outcome.has_value());
      // The recorded pair did not end the walk, so the error reported is the one in m2, at its
      // first instruction.
      EXPECT_EQ(outcome->message,
                "class: \"p/C\", method: \"m2\", signature: \"()V\", offset 0\n"
                "Operand stack underflow");
      // The open check from m1 is kept beside the outcome from m2. The pair names the class found
      // and the class wanted, and it carries the complete message for m1, whose putstatic is at 1,
      // after the one-byte aload_0.
      ASSERT_EQ(VerifyError::deferredPairs().size(), 1u);
      const DeferredClassPair& pair = VerifyError::deferredPairs()[0];
      EXPECT_EQ(pair.actual, "p/E");
      EXPECT_EQ(pair.expected, "p/D");
      EXPECT_EQ(pair.message,
                "class: \"p/C\", method: \"m1\", signature: \"(Lp/E;)V\", offset 1\n"
                "Bad type on operand stack");
    }
    // Both calls are needed for a clean start, since the outcome and the deferred pairs from this
    // pass must not reach the next one.
    VerifyError::clearOutcome();
    VerifyError::reset();
  }
}

// Every message of the verifier is reached by a row, or is listed here with
// the reason no class file that the reader accepts can reach it.
TEST(SplitVerifierTest, RowsReachEveryMessage) {
  using S = SplitVerifier;
  // A null reason means that at least one row must expect the message; a text means that no row
  // may, and says why. A message added to the verifier must be entered here by hand, as the list
  // is not derived from it.
  const std::vector<std::pair<std::string_view, const char*>> messages = {
      {S::kNoCode, "the reader refuses a method with neither flag and no Code"},
      {S::kBadInstruction, nullptr},
      {S::kIllegalStartPc, nullptr},
      {S::kIllegalEndPc, nullptr},
      {S::kIllegalHandlerPc, nullptr},
      {S::kCatchNotThrowable, nullptr},
      {S::kInvalidCatchType, "recorded as a deferred pair, never raised"},
      {S::kIllegalLvtStart, nullptr},
      {S::kIllegalLvtLength, nullptr},
      {S::kExpectingStackMapFrame, nullptr},
      {S::kInstructionDoesNotMatch, nullptr},
      {S::kHandlerDoesNotMatch, nullptr},
      {S::kFallsThrough, nullptr},
      {S::kTooManyArguments, "the reader refuses parameters beyond max_locals"},
      {S::kBadTypeIn, nullptr},
      {S::kNonzeroPadding, nullptr},
      {S::kLowHigh, nullptr},
      {S::kTooManyKeys, "a table of 2^31 or more offsets runs past the code: Bad instruction"},
      {S::kNegativeKeys, "a negative npairs makes no instruction: Bad instruction"},
      {S::kBadLookupswitch, nullptr},
      {S::kExpectsReturnValue, nullptr},
      {S::kExpectsNoReturnValue, nullptr},
      {S::kBadReturnType, nullptr},
      {S::kMustCallSuper, nullptr},
      {S::kIllegalCpIndex, nullptr},
      {S::kIllegalCpType, nullptr},
      {S::kExpectingClassRef, nullptr},
      {S::kBadTypeInPutfield, nullptr},
      {S::kBadProtectedData, nullptr},
      {S::kIllegalNew, nullptr},
      {S::kIllegalNewarray, nullptr},
      {S::kIllegalMultianewarrayIndex, nullptr},
      {S::kIllegalMultianewarrayDims, nullptr},
      {S::kTooManyDimensions, nullptr},
      {S::kInvokedynamicVersion, "the reader refuses InvokeDynamic entries below version 51"},
      {S::kInconsistentArgsCount, nullptr},
      {S::kFourthByteZero, nullptr},
      {S::kIndyBytesZero, nullptr},
      {S::kIllegalInternalCall, nullptr},
      {S::kInitMustReturnVoid, "the reader refuses <init> references not ending in V"},
      {S::kHostNotAssignable, "only anonymous classes of a host reach it; none is defined yet"},
      {S::kIndirectSuperinterface, nullptr},
      {S::kCurrentNotAssignable, nullptr},
      {S::kBadInitCall, nullptr},
      {S::kBadInitOperand, nullptr},
      {S::kWrongInit, nullptr},
      {S::kBadProtectedInit, nullptr},
      {S::kBadProtectedInvoke, nullptr},
  };
  std::vector<Row> all = rows();
  for (const auto& [text, reason] : messages) {
    // Messages can be format strings, so only the text before the first % is compared. Without a
    // %, find returns npos and substr keeps the whole text.
    std::string_view head = text.substr(0, text.find('%'));
    bool reached = false;
    for (const Row& row : all) {
      // rfind with position 0 is a prefix test. It looks at the detail a row expects, not at what
      // the verifier produced; that the row really gets it is proved by the test that runs the
      // rows.
      if (row.detail.rfind(head, 0) == 0) reached = true;
    }
    // The equality works in both directions: it fails for a message no row reaches, and also for
    // one listed as unreachable once a row does expect it.
    EXPECT_EQ(reached, reason == nullptr) << text << (reason ? std::string(": ") + reason : "");
  }
}

}  // namespace
}  // namespace qjit::verifier
