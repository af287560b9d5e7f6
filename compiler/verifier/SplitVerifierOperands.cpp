// The stack-map verifier's rules for the instructions that name no
// constant-pool entry: constants, locals, array elements, stack
// manipulation, arithmetic, conversions, comparisons, branches, switches,
// returns, athrow and the monitors.
#include "compiler/fe_jbc/BytecodeStream.h"
#include "compiler/verifier/SplitVerifier.h"
#include "compiler/verifier/SplitVerifierMethod.h"

namespace qjit::verifier {

namespace {

using VT = VerificationType;

// Simulates, on verification types alone, the instructions that need no constant-pool entry.
// verifySimple switches on the opcode, pops and pushes the frame's types, and passes array
// accesses, stack shuffles and switches to their own methods. The frame is the shared state: an
// instruction takes its operands off before its branch targets are compared with the stack maps. A
// long or double fills two slots with its second slot on top, so these helpers pop the second slot
// first and push it last.
void popLong(StackMapFrame& f) {
  f.pop2Expected(VT::longSecondType, VT::longType);
}
void popDouble(StackMapFrame& f) {
  f.pop2Expected(VT::doubleSecondType, VT::doubleType);
}
void pushLong(StackMapFrame& f) {
  f.push2(VT::longType, VT::longSecondType);
}
void pushDouble(StackMapFrame& f) {
  f.push2(VT::doubleType, VT::doubleSecondType);
}

// The mnemonics of the array and stack instructions named in messages.
std::string_view mnemonic(int32_t opcode) {
  // Needs an entry for each opcode that can reach badTypeIn, namely the array accesses and the
  // stack operations that use partner; any other gives an empty name in the message.
  switch (opcode) {
    case 0x2E:
      return "iaload";
    case 0x2F:
      return "laload";
    case 0x30:
      return "faload";
    case 0x31:
      return "daload";
    case 0x32:
      return "aaload";
    case 0x33:
      return "baload";
    case 0x34:
      return "caload";
    case 0x35:
      return "saload";
    case 0x4F:
      return "iastore";
    case 0x50:
      return "lastore";
    case 0x51:
      return "fastore";
    case 0x52:
      return "dastore";
    case 0x53:
      return "aastore";
    case 0x54:
      return "bastore";
    case 0x55:
      return "castore";
    case 0x56:
      return "sastore";
    case 0x58:
      return "pop2";
    case 0x5B:
      return "dup_x2";
    case 0x5C:
      return "dup2";
    case 0x5D:
      return "dup2_x1";
    case 0x5E:
      return "dup2_x2";
    default:
      return "";
  }
}

// The noreturn attribute relies on reportAtOffset not returning; partner has no return statement
// after its call for that reason.
[[noreturn]] void badTypeIn(const StackMapFrame& f, int32_t opcode) {
  const VerifyArg args[] = {mnemonic(opcode)};
  VerifyError::reportAtOffset(f.getOffset(), SplitVerifier::kBadTypeIn, args);
}

// The partner below v of a two-slot group: a one-word value under a one-word
// value, the first slot under a second slot.
const VerificationTypeInfo* partner(StackMapFrame& f, const VerificationTypeInfo* v,
                                    int32_t opcode) {
  // A first slot on top would mean half of a long or double is being split off, so it is neither
  // case and is refused.
  if (v->isOneWord()) return f.popExpected(VT::oneWordType);
  if (v->isSecondSlot()) return f.popExpected(VT::twoWordType);
  badTypeIn(f, opcode);
}

}  // namespace

// Returns true if the opcode was handled and false if it belongs to another rule family; a
// violation is reported, not returned. Operands are popped in reverse order of pushing, so the
// order of the pop calls matters wherever their types differ.
bool SplitVerifier::verifySimple(Method& m, fe_jbc::BytecodeCursor& cursor, int32_t opcode) {
  StackMapFrame& f = *m.frame;
  const StackMapFrameTable& table = *m.table;
  const int32_t o = f.getOffset();
  switch (opcode) {
    case 0x00:  // nop
      return true;
    case 0x01:
      f.push(VT::nullType);
      return true;
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x10:
    case 0x11:
      f.push(VT::integerType);
      return true;
    case 0x09:
    case 0x0A:
      pushLong(f);
      return true;
    case 0x0B:
    case 0x0C:
    case 0x0D:
      f.push(VT::floatType);
      return true;
    case 0x0E:
    case 0x0F:
      pushDouble(f);
      return true;

    // Loads.
    case 0x15:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x1D: {
      // The short forms carry the local's number in the opcode: 0x1C - 0x1A is 2, so iload_2 reads
      // local 2. The other load and store groups work the same way from their own base.
      int32_t n = opcode == 0x15 ? cursor.localIndex() : opcode - 0x1A;
      f.getLocal(n, VT::integerType);
      f.push(VT::integerType);
      return true;
    }
    case 0x16:
    case 0x1E:
    case 0x1F:
    case 0x20:
    case 0x21: {
      int32_t n = opcode == 0x16 ? cursor.localIndex() : opcode - 0x1E;
      // Both halves must be in place, so a local pair of which one half was overwritten by another
      // type cannot be loaded.
      f.getLocal2(n, VT::longType, VT::longSecondType);
      pushLong(f);
      return true;
    }
    case 0x17:
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x25: {
      int32_t n = opcode == 0x17 ? cursor.localIndex() : opcode - 0x22;
      f.getLocal(n, VT::floatType);
      f.push(VT::floatType);
      return true;
    }
    case 0x18:
    case 0x26:
    case 0x27:
    case 0x28:
    case 0x29: {
      int32_t n = opcode == 0x18 ? cursor.localIndex() : opcode - 0x26;
      f.getLocal2(n, VT::doubleType, VT::doubleSecondType);
      pushDouble(f);
      return true;
    }
    case 0x19:
    case 0x2A:
    case 0x2B:
    case 0x2C:
    case 0x2D: {
      int32_t n = opcode == 0x19 ? cursor.localIndex() : opcode - 0x2A;
      // Pushes the type found in the local, not the general referenceType, so that later checks
      // still see the exact class or an uninitialized object.
      f.push(f.getLocal(n, VT::referenceType));
      return true;
    }

    // Stores.
    case 0x36:
    case 0x3B:
    case 0x3C:
    case 0x3D:
    case 0x3E: {
      int32_t n = opcode == 0x36 ? cursor.localIndex() : opcode - 0x3B;
      f.popExpected(VT::integerType);
      f.setLocal(n, VT::integerType);
      return true;
    }
    case 0x37:
    case 0x3F:
    case 0x40:
    case 0x41:
    case 0x42: {
      int32_t n = opcode == 0x37 ? cursor.localIndex() : opcode - 0x3F;
      popLong(f);
      f.setLocal2(n, VT::longType, VT::longSecondType);
      return true;
    }
    case 0x38:
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46: {
      int32_t n = opcode == 0x38 ? cursor.localIndex() : opcode - 0x43;
      f.popExpected(VT::floatType);
      f.setLocal(n, VT::floatType);
      return true;
    }
    case 0x39:
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4A: {
      int32_t n = opcode == 0x39 ? cursor.localIndex() : opcode - 0x47;
      popDouble(f);
      f.setLocal2(n, VT::doubleType, VT::doubleSecondType);
      return true;
    }
    case 0x3A:
    case 0x4B:
    case 0x4C:
    case 0x4D:
    case 0x4E: {
      int32_t n = opcode == 0x3A ? cursor.localIndex() : opcode - 0x4B;
      // The popped type is stored as it is, to keep the exact class for later loads.
      const VerificationTypeInfo* t = f.popExpected(VT::referenceType);
      f.setLocal(n, t);
      return true;
    }
    case 0x84: {  // iinc
      int32_t n = cursor.localIndex();
      // The local must already hold an int; the instruction leaves the operand stack alone.
      f.getLocal(n, VT::integerType);
      f.setLocal(n, VT::integerType);
      return true;
    }

    // Array elements.
    case 0x2E:
    case 0x2F:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x35:
    case 0x4F:
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x56:
      verifyArrayAccess(m, opcode);
      return true;
    case 0xBE:  // arraylength
      // anyArrayType accepts arrays of every element type, since the length does not depend on it.
      f.popExpected(VT::anyArrayType);
      f.push(VT::integerType);
      return true;

    // Stack manipulation.
    case 0x57:
    case 0x58:
    case 0x59:
    case 0x5A:
    case 0x5B:
    case 0x5C:
    case 0x5D:
    case 0x5E:
    case 0x5F:
      verifyStackOp(m, opcode);
      return true;

    // Arithmetic.
    case 0x60:
    case 0x64:
    case 0x68:
    case 0x6C:
    case 0x70:
    case 0x78:
    case 0x7A:
    case 0x7C:
    case 0x7E:
    case 0x80:
    case 0x82:
      f.popExpected(VT::integerType);
      f.popExpected(VT::integerType);
      f.push(VT::integerType);
      return true;
    case 0x74:  // ineg
    case 0x91:
    case 0x92:
    case 0x93:  // i2b, i2c, i2s
      f.popExpected(VT::integerType);
      f.push(VT::integerType);
      return true;
    case 0x61:
    case 0x65:
    case 0x69:
    case 0x6D:
    case 0x71:
    case 0x7F:
    case 0x81:
    case 0x83:
      popLong(f);
      popLong(f);
      pushLong(f);
      return true;
    case 0x75:  // lneg
      popLong(f);
      pushLong(f);
      return true;
    case 0x79:
    case 0x7B:
    case 0x7D:  // lshl, lshr, lushr
      // The shift count is an int on top of the long, so it comes off first, unlike the other
      // two-operand long instructions.
      f.popExpected(VT::integerType);
      popLong(f);
      pushLong(f);
      return true;
    case 0x62:
    case 0x66:
    case 0x6A:
    case 0x6E:
    case 0x72:
      f.popExpected(VT::floatType);
      f.popExpected(VT::floatType);
      f.push(VT::floatType);
      return true;
    case 0x76:  // fneg
      f.popExpected(VT::floatType);
      f.push(VT::floatType);
      return true;
    case 0x63:
    case 0x67:
    case 0x6B:
    case 0x6F:
    case 0x73:
      popDouble(f);
      popDouble(f);
      pushDouble(f);
      return true;
    case 0x77:  // dneg
      popDouble(f);
      pushDouble(f);
      return true;

    // Conversions.
    case 0x85:  // i2l
      f.popExpected(VT::integerType);
      pushLong(f);
      return true;
    case 0x86:  // i2f
      f.popExpected(VT::integerType);
      f.push(VT::floatType);
      return true;
    case 0x87:  // i2d
      f.popExpected(VT::integerType);
      pushDouble(f);
      return true;
    case 0x88:  // l2i
      popLong(f);
      f.push(VT::integerType);
      return true;
    case 0x89:  // l2f
      popLong(f);
      f.push(VT::floatType);
      return true;
    case 0x8A:  // l2d
      popLong(f);
      pushDouble(f);
      return true;
    case 0x8B:  // f2i
      f.popExpected(VT::floatType);
      f.push(VT::integerType);
      return true;
    case 0x8C:  // f2l
      f.popExpected(VT::floatType);
      pushLong(f);
      return true;
    case 0x8D:  // f2d
      f.popExpected(VT::floatType);
      pushDouble(f);
      return true;
    case 0x8E:  // d2i
      popDouble(f);
      f.push(VT::integerType);
      return true;
    case 0x8F:  // d2l
      popDouble(f);
      pushLong(f);
      return true;
    case 0x90:  // d2f
      popDouble(f);
      f.push(VT::floatType);
      return true;

    // Comparisons.
    case 0x94:  // lcmp
      popLong(f);
      popLong(f);
      f.push(VT::integerType);
      return true;
    case 0x95:
    case 0x96:
      f.popExpected(VT::floatType);
      f.popExpected(VT::floatType);
      f.push(VT::integerType);
      return true;
    case 0x97:
    case 0x98:
      popDouble(f);
      popDouble(f);
      f.push(VT::integerType);
      return true;

    // Branches.
    case 0x99:
    case 0x9A:
    case 0x9B:
    case 0x9C:
    case 0x9D:
    case 0x9E:
      f.popExpected(VT::integerType);
      // The int is popped first because the code at the target starts without it; comparing
      // earlier would leave one slot too many on the stack.
      table.checkBranchTarget(f, cursor.branchTarget());
      return true;
    case 0x9F:
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA4:
      f.popExpected(VT::integerType);
      f.popExpected(VT::integerType);
      table.checkBranchTarget(f, cursor.branchTarget());
      return true;
    case 0xA5:
    case 0xA6:
      // Only the kind is checked: two references of unrelated classes may be compared.
      f.popExpected(VT::referenceType);
      f.popExpected(VT::referenceType);
      table.checkBranchTarget(f, cursor.branchTarget());
      return true;
    case 0xC6:
    case 0xC7:
      f.popExpected(VT::referenceType);
      table.checkBranchTarget(f, cursor.branchTarget());
      return true;
    case 0xA7:
      // goto uses no operands, so the frame is compared as it stands.
      table.checkBranchTarget(f, cursor.branchTarget());
      return true;
    case 0xC8:
      // The wide form has a 32-bit offset relative to the opcode. The unsigned sum wraps on
      // overflow, where a signed one would be undefined behavior.
      table.checkBranchTarget(f, static_cast<int32_t>(static_cast<uint32_t>(o) +
                                                      static_cast<uint32_t>(cursor.intAt(o + 1))));
      return true;
    case 0xAA:
    case 0xAB:
      verifySwitch(m, cursor, opcode);
      return true;

    // Returns, athrow and the monitors.
    case 0xAC:
      checkReturn(m, f.popExpected(VT::integerType));
      return true;
    case 0xAD:
      // The second slot is on top and only needs to be present; the first slot stands for the
      // whole value in checkReturn.
      f.popExpected(VT::longSecondType);
      checkReturn(m, f.popExpected(VT::longType));
      return true;
    case 0xAE:
      checkReturn(m, f.popExpected(VT::floatType));
      return true;
    case 0xAF:
      f.popExpected(VT::doubleSecondType);
      checkReturn(m, f.popExpected(VT::doubleType));
      return true;
    case 0xB0:
      checkReturn(m, f.popExpected(VT::referenceType));
      return true;
    case 0xB1:
      // A null returnType means void, so a plain return in any other method is an error;
      // checkReturn makes the opposite test.
      if (m.returnType != nullptr) VerifyError::reportAtOffset(o, kExpectsReturnValue, {});
      // A constructor may not return while `this` is still uninitialized, that is, on a path
      // without a this(...) or super(...) call.
      if (m.isInit && (f.flags() & StackMapFrame::kFlagThisUninit) != 0) {
        VerifyError::reportAtOffset(o, kMustCallSuper, {});
      }
      return true;
    case 0xBF:
      // The value must be assignable to the throwable type, not just be a reference.
      f.popExpected(VT::throwableType());
      return true;
    case 0xC2:
    case 0xC3:
      f.popExpected(VT::referenceType);
      return true;
    default:
      // Field access, invocations, object creation and the other opcodes not listed end here for
      // the caller to deal with.
      return false;
  }
}

// Shared by the value-returning instructions, each of which has popped its own kind already. The
// comparison with the declared type is still needed: ireturn in a method that returns a float
// passes the pop but fails here.
void SplitVerifier::checkReturn(Method& m, const VerificationTypeInfo* value) {
  int32_t o = m.offset();
  if (m.returnType == nullptr) VerifyError::reportAtOffset(o, kExpectsNoReturnValue, {});
  m.returnType->checkAssignableFrom(value, o, kBadReturnType, {});
}

// Works from the top of the stack down: the value for a store, then the index, then the array.
// Only after the array's element kind matches the opcode is the result of a load pushed. The first
// and last switch each ignore the other's opcodes, so loads and stores can share the middle part.
void SplitVerifier::verifyArrayAccess(Method& m, int32_t opcode) {
  StackMapFrame& f = *m.frame;
  switch (opcode) {
    case 0x4F:
    case 0x54:
    case 0x55:
    case 0x56:
      f.popExpected(VT::integerType);
      break;
    case 0x50:
      popLong(f);
      break;
    case 0x51:
      f.popExpected(VT::floatType);
      break;
    case 0x52:
      popDouble(f);
      break;
    case 0x53:
      // Any object may be stored as far as the verifier is concerned; whether it suits the array's
      // element type is tested at run time by aastore.
      f.popExpected(VT::objectType());
      break;
    default:
      break;
  }
  f.popExpected(VT::integerType);
  const VerificationTypeInfo* array = f.popExpected(VT::anyArrayType);
  const VTypeDims* dims = nullptr;
  // Null is accepted as an array of any type, because the access throws at run time. dims then
  // stays null and must not be used without a test.
  if (!array->isNull()) {
    // The generic array type tells nothing about its elements, so it cannot satisfy any of the
    // tests below, and the cast needs a real array.
    if (array == VT::anyArrayType || !array->isTag19()) badTypeIn(f, opcode);
    dims = static_cast<const VTypeDims*>(array);
    bool ok = false;
    switch (opcode) {
      case 0x2E:
      case 0x4F:
        ok = dims->isIntegerArray();
        break;
      case 0x33:
      case 0x54:
        // The instruction set has one pair of opcodes for byte and boolean arrays, so both kinds
        // pass.
        ok = dims->isByteArray() || dims->isBooleanArray();
        break;
      case 0x34:
      case 0x55:
        ok = dims->isCharArray();
        break;
      case 0x35:
      case 0x56:
        ok = dims->isShortArray();
        break;
      case 0x2F:
      case 0x50:
        ok = dims->isLongArray();
        break;
      case 0x30:
      case 0x51:
        ok = dims->isFloatArray();
        break;
      case 0x31:
      case 0x52:
        ok = dims->isDoubleArray();
        break;
      case 0x32:
      case 0x53:
        ok = dims->isReference();
        break;
      default:
        break;
    }
    if (!ok) badTypeIn(f, opcode);
  }
  switch (opcode) {
    case 0x2E:
    case 0x33:
    case 0x34:
    case 0x35:
      f.push(VT::integerType);
      break;
    case 0x2F:
      pushLong(f);
      break;
    case 0x30:
      f.push(VT::floatType);
      break;
    case 0x31:
      pushDouble(f);
      break;
    case 0x32: {
      const VerificationTypeInfo* component =
          dims == nullptr ? VT::nullType : dims->asVerificationType();
      if (component == nullptr) badTypeIn(f, opcode);
      f.push(component);
      break;
    }
    default:
      break;
  }
}

// Names the popped types a, b, c and d from the top down and pushes them back in the new order.
// The types themselves are moved, so exact classes and uninitialized objects survive. Where two
// slots move together, partner ensures that they are two one-word values or one whole long or
// double.
void SplitVerifier::verifyStackOp(Method& m, int32_t opcode) {
  StackMapFrame& f = *m.frame;
  switch (opcode) {
    case 0x57:  // pop
      f.popExpected(VT::oneWordType);
      break;
    case 0x58: {  // pop2
      const VerificationTypeInfo* a = f.pop();
      // Only the check matters here; both slots are dropped.
      partner(f, a, opcode);
      break;
    }
    case 0x59: {  // dup
      const VerificationTypeInfo* a = f.popExpected(VT::oneWordType);
      f.push(a);
      f.push(a);
      break;
    }
    case 0x5A: {  // dup_x1
      const VerificationTypeInfo* a = f.popExpected(VT::oneWordType);
      const VerificationTypeInfo* b = f.popExpected(VT::oneWordType);
      f.push(a);
      // Bottom to top the stack goes from b a to a b a. The oneWordType pops ensure that the copy
      // is not put between the halves of a long or double.
      f.push(b);
      f.push(a);
      break;
    }
    case 0x5B: {  // dup_x2
      const VerificationTypeInfo* a = f.popExpected(VT::oneWordType);
      const VerificationTypeInfo* b = f.pop();
      // The value skipped over may be two one-word values or one long: c b a becomes a c b a, with
      // c and b still adjacent.
      const VerificationTypeInfo* c = partner(f, b, opcode);
      f.push(a);
      f.push(c);
      f.push(b);
      f.push(a);
      break;
    }
    case 0x5C: {  // dup2
      const VerificationTypeInfo* a = f.pop();
      // For a long on top, a is its second slot and b its first, so pushing b before a keeps the
      // halves in order in both copies.
      const VerificationTypeInfo* b = partner(f, a, opcode);
      f.push(b);
      f.push(a);
      f.push(b);
      f.push(a);
      break;
    }
    case 0x5D: {  // dup2_x1
      const VerificationTypeInfo* a = f.pop();
      const VerificationTypeInfo* b = partner(f, a, opcode);
      // The slot passed over must be a complete one-word value, as only one is skipped: c b a
      // becomes b a c b a.
      const VerificationTypeInfo* c = f.popExpected(VT::oneWordType);
      f.push(b);
      f.push(a);
      f.push(c);
      f.push(b);
      f.push(a);
      break;
    }
    case 0x5E: {  // dup2_x2
      const VerificationTypeInfo* a = f.pop();
      const VerificationTypeInfo* b = partner(f, a, opcode);
      const VerificationTypeInfo* c = f.pop();
      // Both pairs are checked separately, so any mix of two one-word values and a long or double
      // works: d c b a becomes b a d c b a.
      const VerificationTypeInfo* d = partner(f, c, opcode);
      f.push(b);
      f.push(a);
      f.push(d);
      f.push(c);
      f.push(b);
      f.push(a);
      break;
    }
    case 0x5F: {  // swap
      const VerificationTypeInfo* a = f.popExpected(VT::oneWordType);
      const VerificationTypeInfo* b = f.popExpected(VT::oneWordType);
      // Pushing a first leaves b on top, which is the exchange.
      f.push(a);
      f.push(b);
      break;
    }
    default:
      break;
  }
}

// Reads the operands of tableswitch (0xAA) or lookupswitch (0xAB), reduces both to a count, a step
// and a first position, and then checks the default and all case targets in one loop.
void SplitVerifier::verifySwitch(Method& m, fe_jbc::BytecodeCursor& cursor, int32_t opcode) {
  StackMapFrame& f = *m.frame;
  const int32_t o = f.getOffset();
  // Distance from the opcode to the first aligned operand, between 1 and 4: at offset 5 it is 3,
  // so the bytes at 6 and 7 are padding and the default offset is at 8. At offset 7 there is no
  // padding.
  const int32_t p = 4 - (o % 4);
  // Class files before version 51 must have zero padding; later ones may hold anything there.
  if (majorVersion_ < 51) {
    for (int32_t i = 1; i < p; ++i) {
      if (cursor.u1At(o + i) != 0) VerifyError::reportAtOffset(o, kNonzeroPadding, {});
    }
  }
  const int32_t d = cursor.intAt(o + p);
  // The key goes off the stack before any target is compared, as no case starts with it.
  f.popExpected(VT::integerType);
  int64_t count;
  int32_t step;
  int32_t first;
  if (opcode == 0xAA) {
    int32_t low = cursor.intAt(o + p + 4);
    int32_t high = cursor.intAt(o + p + 8);
    if (low > high) VerifyError::reportAtOffset(o, kLowHigh, {});
    // Computed unsigned to avoid signed overflow. A range from 0 to 2147483647 has 2147483648
    // keys, which turns negative in 32 bits and is reported.
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u);
    if (n < 0) VerifyError::reportAtOffset(o, kTooManyKeys, {});
    count = n;
    step = 4;
    // The jump offsets follow default, low and high, three words of four bytes.
    first = o + p + 12;
  } else {
    int32_t npairs = cursor.intAt(o + p + 4);
    if (npairs < 0) VerifyError::reportAtOffset(o, kNegativeKeys, {});
    count = npairs;
    step = 8;
    // Default and the pair count come first, then pairs of a key and an offset, eight bytes each.
    first = o + p + 8;
    for (int64_t i = 0; i + 1 < count; ++i) {
      int32_t key = cursor.intAt(static_cast<int32_t>(first + i * 8));
      int32_t next = cursor.intAt(static_cast<int32_t>(first + (i + 1) * 8));
      // Keys must rise strictly, so duplicates are rejected too; with fewer than two pairs there
      // is nothing to compare.
      if (key >= next) VerifyError::reportAtOffset(o, kBadLookupswitch, {});
    }
  }
  // Offsets count from the switch opcode, not from the aligned operands. With the opcode at 20, an
  // offset of -8 leads to 12.
  auto target = [o](int32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(o) + static_cast<uint32_t>(delta));
  };
  const StackMapFrameTable& table = *m.table;
  table.checkBranchTarget(f, target(d));
  for (int64_t i = 0; i < count; ++i) {
    // In a lookupswitch the offset is the second word of its pair, hence the extra 4. The 64-bit i
    // keeps the product from overflowing before the cast.
    int32_t at = static_cast<int32_t>(first + i * step + (opcode == 0xAB ? 4 : 0));
    table.checkBranchTarget(f, target(cursor.intAt(at)));
  }
}

}  // namespace qjit::verifier
