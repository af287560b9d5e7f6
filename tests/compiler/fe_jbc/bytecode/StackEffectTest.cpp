// The opcode table's stack effects against javac: for every method of the
// corpus, the largest operand-stack depth that the table's pop counts and
// pop and push types give (with the constant pool for field, invocation and
// constant types, and the four-slot rules of the stack shuffles), followed
// over every branch, switch, subroutine and handler, equals the max_stack
// that javac wrote (ours for the hand-made class).
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compiler/fe_jbc/BytecodeReader.h"
#include "tests/compiler/fe_jbc/bytecode/BytecodeTesting.h"
#include "tests/compiler/testing/ClassFileCopy.h"

namespace qjit::fe_jbc {
namespace {

using namespace op;  // NOLINT: the mnemonics read as the table does

using qjit::testing::ClassFile;
using Stack = std::vector<int>;  // slot widths, top last

// A missing type and VOID both give 0, which step takes as nothing to push.
int widthOf(std::optional<TypeKind> t) {
  if (!t || *t == TypeKind::VOID) return 0;
  return be386::isWide(*t) ? 2 : 1;
}

int widthOfDescriptor(char c) {
  return c == 'V' ? 0 : (c == 'J' || c == 'D') ? 2 : 1;
}

// The widths of a method descriptor's parameters, and of its result.
std::vector<int> parameterWidths(const std::string& d, int& result) {
  std::vector<int> out;
  size_t i = 1;
  // For (I[JLp/T;D)V the widths are 1, 1, 1, 2 and the result is 0: an array is one reference
  // whatever its element type.
  while (d[i] != ')') {
    char c = d[i];
    size_t start = i;
    while (d[i] == '[') ++i;
    // Jumping to the semicolon keeps the letters of a class name from being read as types.
    if (d[i] == 'L') i = d.find(';', i);
    ++i;
    out.push_back(d[start] == '[' ? 1 : widthOfDescriptor(c));
  }
  result = widthOfDescriptor(d[i + 1]);
  return out;
}

// A worklist walk over one method's code. Each reachable pc is stepped once, with the stack of the
// first path that arrives there.
class Simulator {
 public:
  Simulator(const ClassFile& cf, const qjit::testing::CodeAttribute& code)
      : cf_(cf), code_(code), bytes_(code.code), reader_(bytes_) {}

  int maxDepth() {
    enqueue(0, {});
    // A handler starts with only the exception reference on its stack, whatever the depth was
    // where the exception arose.
    for (const auto& e : code_.exceptionTable) enqueue(e.handlerPc, {1});
    while (!work_.empty()) {
      // The entry is copied out first, because pop_front destroys it.
      auto [pc, stack] = work_.front();
      work_.pop_front();
      step(pc, stack);
    }
    return max_;
  }

 private:
  const std::string& utf8(int i) const { return cf_.pool.at(static_cast<size_t>(i)).utf8; }
  // The descriptor a member reference or call site names.
  const std::string& descriptorOf(int cp) const {
    int nat = cf_.pool.at(static_cast<size_t>(cp)).index2;
    return utf8(cf_.pool.at(static_cast<size_t>(nat)).index1);
  }

  void enqueue(int pc, Stack stack) {
    // The first stack to arrive stands for all later ones, since verified code has the same depth
    // on every path to a pc. Marking the pc here, before it is stepped, also makes loops end.
    if (seen_.count(pc)) return;
    seen_[pc] = true;
    int depth = 0;
    for (int w : stack) depth += w;
    max_ = std::max(max_, depth);
    work_.push_back({pc, std::move(stack)});
  }

  // Counts values, not slots: a long goes in one pop.
  static void pop(Stack& s, int n) {
    for (int i = 0; i < n; ++i) s.pop_back();
  }
  // Pops values covering `slots` slots; answers them top first.
  static Stack take(Stack& s, int slots) {
    // take(s, 2) removes either one wide value or two narrow ones, so one case below covers every
    // form of its shuffle.
    Stack taken;
    while (slots > 0) {
      taken.push_back(s.back());
      slots -= s.back();
      s.pop_back();
    }
    return taken;
  }
  static void put(Stack& s, const Stack& topFirst) {
    for (auto it = topFirst.rbegin(); it != topFirst.rend(); ++it) s.push_back(*it);
  }

  void shuffle(int ordinal, Stack& s) {
    switch (ordinal) {
      case POP:
        pop(s, 1);
        return;
      case POP2:
        take(s, 2);
        return;
      case DUP:
        s.push_back(s.back());
        return;
      case DUP_X1: {
        Stack a = take(s, 1), b = take(s, 1);
        put(s, a), put(s, b), put(s, a);
        return;
      }
      case DUP_X2: {
        // Widths [2, 1] become [1, 2, 1], and [1, 1, 1] become [1, 1, 1, 1]; both go from depth 3
        // to 4.
        Stack a = take(s, 1), b = take(s, 2);
        put(s, a), put(s, b), put(s, a);
        return;
      }
      case DUP2: {
        Stack a = take(s, 2);
        put(s, a), put(s, a);
        return;
      }
      case DUP2_X1: {
        Stack a = take(s, 2), b = take(s, 1);
        put(s, a), put(s, b), put(s, a);
        return;
      }
      case DUP2_X2: {
        // With [1, 1, 2], a is {2} and b is {1, 1}, which gives [2, 1, 1, 2]: depth 4 grows to 6.
        Stack a = take(s, 2), b = take(s, 2);
        put(s, a), put(s, b), put(s, a);
        return;
      }
      case SWAP: {
        Stack a = take(s, 1), b = take(s, 1);
        put(s, a), put(s, b);
        return;
      }
    }
    // FAIL returns from the function, so it compiles only where the return type is void.
    FAIL() << "not a stack shuffle";
  }

  void step(int pc, Stack s) {
    reader_.setRange(pc, bytes_.codeLength());
    const Opcode& op = reader_.next();
    // The fall-through pc, read while the reader stands just behind this instruction.
    int next = reader_.pos();
    int ord = op.ordinal();
    int result = 0;
    if (op.kind() == InstructionKind::STACK) {
      shuffle(ord, s);
    } else if (ord >= INVOKEVIRTUAL && ord <= INVOKEDYNAMIC) {
      int cp = reader_.operand(0);
      std::vector<int> params = parameterWidths(descriptorOf(cp), result);
      // One pop per parameter, wide or not, plus the receiver. An invokevirtual of (JI)D on [1, 2,
      // 1] pops three values and pushes a 2: depth 4 falls to 2.
      pop(s,
          static_cast<int>(params.size()) + (ord == INVOKESTATIC || ord == INVOKEDYNAMIC ? 0 : 1));
      if (result) s.push_back(result);
    } else if (ord >= GETSTATIC && ord <= PUTFIELD) {
      int w = widthOfDescriptor(descriptorOf(reader_.operand(0))[0]);
      if (ord == GETFIELD) pop(s, 1);
      // The object and the value, two entries even when the value is wide.
      if (ord == PUTFIELD) pop(s, 2);
      if (ord == PUTSTATIC) pop(s, 1);
      if (ord == GETSTATIC || ord == GETFIELD) s.push_back(w);
    } else if (ord == LDC || ord == LDC_W || ord == LDC2_W) {
      int tag = cf_.pool.at(static_cast<size_t>(reader_.operand(0))).tag;
      // Tags 5 and 6 are Long and Double in the class-file format.
      s.push_back(tag == 5 || tag == 6 ? 2 : 1);
    } else if (ord == MULTIANEWARRAY) {
      // One int count per dimension is replaced by the array reference.
      pop(s, reader_.operand(1));
      s.push_back(1);
    } else if (ord == JSR || ord == JSR_W) {
      // Only the subroutine's entry sees the return address. The instruction after the jsr is
      // queued below with s as it was before the jump, which is why RET queues nothing.
      Stack withReturn = s;
      withReturn.push_back(1);
      enqueue(reader_.operand(0), withReturn);
    } else {
      // A negative count would make pop do nothing, so an opcode without a fixed count must be
      // handled in a branch above.
      EXPECT_GE(op.popCount(), 0) << op.name();
      pop(s, op.popCount());
      int push = widthOf(op.pushType());
      if (push) s.push_back(push);
    }
    // Counted here as well as in enqueue, which ignores a successor already seen and is not called
    // at all after a return or athrow.
    int depth = 0;
    for (int w : s) depth += w;
    max_ = std::max(max_, depth);

    switch (op.kind()) {
      case InstructionKind::IF_ZERO:
      case InstructionKind::IF_COMPARE:
        // The fall-through path of the branch is queued by the default case of the second switch.
        enqueue(reader_.operand(0), s);
        break;
      case InstructionKind::METHOD_RETURN:
        return;
      default:
        break;
    }
    switch (ord) {
      case GOTO:
      case GOTO_W:
        enqueue(reader_.operand(0), s);
        return;
      case ATHROW:
      case RET:
        return;
      case TABLESWITCH:
        enqueue(reader_.operand(0), s);
        // Operand 0 is the default target, and the case targets start at operand 3.
        for (int i = 3; i < reader_.operandCount(); ++i) enqueue(reader_.operand(i), s);
        return;
      case LOOKUPSWITCH:
        enqueue(reader_.operand(0), s);
        // Keys and targets alternate from operand 2, so the targets are operands 3, 5, 7 and so
        // on.
        for (int i = 3; i < reader_.operandCount(); i += 2) enqueue(reader_.operand(i), s);
        return;
      default:
        enqueue(next, s);
    }
  }

  const ClassFile& cf_;
  const qjit::testing::CodeAttribute& code_;
  // Must stay declared before reader_, which is constructed from it.
  testing::VectorCode bytes_;
  BytecodeReader reader_;
  std::map<int, bool> seen_;
  std::deque<std::pair<int, Stack>> work_;
  int max_ = 0;
};

std::vector<std::string> corpusFiles() {
  std::vector<std::string> files;
  for (const char* var : {"QVM_BYTECODE_CLASSES", "QVM_HANDMADE_CLASSES", "QVM_CORPUS8_CLASSES",
                          "QVM_LIBRARY_COMMONS_IO"}) {
    const char* dir = std::getenv(var);
    EXPECT_NE(dir, nullptr) << var << " is not set";
    // The expectation above does not stop the function, and a null path must not reach the
    // iterator.
    if (dir == nullptr) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      if (e.path().extension() == ".class") files.push_back(e.path().string());
    }
  }
  return files;
}

TEST(StackEffects, MaxStackOfEveryCorpusMethodEqualsJavacs) {
  int methods = 0;
  for (const std::string& file : corpusFiles()) {
    ClassFile cf = qjit::testing::readClassFileAt(file);
    for (size_t m = 0; m < cf.methods.size(); ++m) {
      // Abstract and native methods have no code.
      if (!cf.methodCodes[m]) continue;
      const auto& code = *cf.methodCodes[m];
      // A new simulator for each method, since seen_ and max_ are never reset.
      Simulator sim(cf, code);
      EXPECT_EQ(sim.maxDepth(), code.maxStack)
          << file << " " << cf.methods[m].name << cf.methods[m].descriptor;
      ++methods;
    }
  }
  // Keeps the test from passing on an empty or mostly missing corpus.
  EXPECT_GT(methods, 1000);
}

}  // namespace
}  // namespace qjit::fe_jbc
