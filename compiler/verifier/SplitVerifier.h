// The type-checking verifier for class files of major version 50 and later.
//
// Each method with code is verified in one linear walk over its instructions,
// after a pass that marks where instructions start: every instruction's rule
// changes a current frame of verification types, and wherever the method's
// StackMapTable records a frame the current frame must match it and the walk
// goes on from the recorded one. Branch targets and exception handlers are
// checked against the recorded frames, so no data-flow iteration is needed.
//
// The first error of a class ends its verification; it becomes the class's
// outcome (a VerifyError or a ClassFormatError, with its full message). Class
// questions go to the class model the caller supplies for the class.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "compiler/verifier/StackMapFrame.h"
#include "compiler/verifier/StackMapFrameTable.h"
#include "compiler/verifier/VerificationType.h"
#include "compiler/verifier/VerifyError.h"

namespace qjit::u {
class ClassFileRecord;
struct ConstantPoolEntry;
struct MethodInfoRecord;
struct ParsedCode;
}  // namespace qjit::u

namespace qjit::fe_jbc {
class BytecodeCursor;
}

namespace qjit::verifier {

class SplitVerifier {
 public:
  // Messages of the method procedure and the walk.
  static constexpr std::string_view kNoCode = "no code";
  static constexpr std::string_view kBadInstruction = "Bad instruction";
  static constexpr std::string_view kIllegalStartPc = "Illegal exception table start_pc %d";
  static constexpr std::string_view kIllegalEndPc = "Illegal exception table end_pc %d";
  static constexpr std::string_view kIllegalHandlerPc = "Illegal exception table handler_pc %d";
  static constexpr std::string_view kCatchNotThrowable =
      "Catch type is not a subclass of Throwable in handler %d";
  static constexpr std::string_view kInvalidCatchType = "Invalid catch type";
  static constexpr std::string_view kIllegalLvtStart = "Illegal local variable table start_pc %d";
  static constexpr std::string_view kIllegalLvtLength = "Illegal local variable table length %d";
  static constexpr std::string_view kExpectingStackMapFrame = "Expecting a stack map frame";
  static constexpr std::string_view kInstructionDoesNotMatch =
      "Instruction type does not match stack map";
  static constexpr std::string_view kHandlerDoesNotMatch =
      "Stack map does not match the one at exception handler %d";
  static constexpr std::string_view kFallsThrough = "Control flow falls through code end";
  static constexpr std::string_view kTooManyArguments =
      "Arguments number is more then size of local register";
  static constexpr std::string_view kBadDescriptor = "Bad method descriptor";

  // Messages of the operand, local and control-transfer rules.
  static constexpr std::string_view kBadTypeIn = "Bad type on operand stack in %s";
  static constexpr std::string_view kNonzeroPadding =
      "Nonzero padding byte in lookswitch or tableswitch";
  static constexpr std::string_view kLowHigh =
      "low must be less than or equal to high in tableswitch";
  static constexpr std::string_view kTooManyKeys = "too many keys in tableswitch";
  static constexpr std::string_view kNegativeKeys = "number of keys in lookupswitch less than 0";
  static constexpr std::string_view kBadLookupswitch = "Bad lookupswitch instruction";
  static constexpr std::string_view kExpectsReturnValue = "Method expects a return value";
  static constexpr std::string_view kExpectsNoReturnValue = "Method expects no return value";
  static constexpr std::string_view kBadReturnType = "Bad return type";
  static constexpr std::string_view kMustCallSuper =
      "Constructor must call super() or this() before return";

  // Messages of the constant-pool, field and object-creation rules.
  static constexpr std::string_view kIllegalCpIndex = "Illegal constant pool index %d in class %S";
  static constexpr std::string_view kIllegalCpType =
      "Illegal type at constant pool entry %d in class %S";
  static constexpr std::string_view kExpectingClassRef =
      "Expecting reference to class in class %S at constant pool index %d";
  static constexpr std::string_view kBadTypeInPutfield = "Bad type on operand stack in putfield";
  static constexpr std::string_view kBadProtectedData = "Bad access to protected data in getfield";
  static constexpr std::string_view kIllegalNew = "Illegal new instruction";
  static constexpr std::string_view kIllegalNewarray = "Illegal newarray instruction";
  static constexpr std::string_view kIllegalMultianewarrayIndex =
      "Illegal constant pool index in multianewarray instruction";
  static constexpr std::string_view kIllegalMultianewarrayDims =
      "Illegal dimension in multianewarray instruction";
  static constexpr std::string_view kTooManyDimensions = "Array with to many dimensions";

  // Messages of the invocation and constructor rules.
  static constexpr std::string_view kInvokedynamicVersion =
      "invokedynamic instructions not supported by this class file version";
  static constexpr std::string_view kInconsistentArgsCount =
      "Inconsistent args count operand in invokeinterface";
  static constexpr std::string_view kFourthByteZero =
      "Fourth operand byte of invokeinterface must be zero";
  static constexpr std::string_view kIndyBytesZero =
      "Third and fourth operand bytes of invokedynamic must be zero";
  static constexpr std::string_view kIllegalInternalCall = "Illegal call to internal method";
  static constexpr std::string_view kInitMustReturnVoid =
      "Return type must be void in <init> method";
  static constexpr std::string_view kHostNotAssignable =
      "Bad invokespecial instruction: host class of annonymos isn't assignable to reference "
      "class.";
  static constexpr std::string_view kIndirectSuperinterface =
      "Bad invokespecial instruction: interface method reference is in an indirect "
      "superinterface.";
  static constexpr std::string_view kCurrentNotAssignable =
      "Bad invokespecial instruction: current class isn't assignable to reference class.";
  static constexpr std::string_view kBadInitCall = "Bad <init> method call";
  static constexpr std::string_view kBadInitOperand = "Bad operand type when invoking <init>";
  static constexpr std::string_view kWrongInit = "Call to wrong <init> method";
  static constexpr std::string_view kBadProtectedInit = "Bad access to protected <init> method";
  static constexpr std::string_view kBadProtectedInvoke =
      "Bad access to protected data in invokevirtual";

  // Verifies every method of the class file that has code, the class's own
  // record being self; the outcome of the first failing method, or none.
  // Deferred pairs and the fall-back request stay in VerifyError for the
  // driver, as does the fail-over mode it set before the call.
  static std::optional<VerifyOutcome> verifyClass(const u::ClassFileRecord& cf,
                                                  VerifierClassModel& model, ClassId self);

 private:
  struct Method;

  static std::optional<VerifyOutcome> verifyMethod(const u::MethodInfoRecord& method);
  static void verifyMethodBody(const u::MethodInfoRecord& method, Method& m);
  static void walk(Method& m);
  static void checkHandlers(Method& m, int32_t offset, bool thisInitialized);

  // Operand, local and control-transfer rules; false when the opcode is not one of them.
  static bool verifySimple(Method& m, fe_jbc::BytecodeCursor& cursor, int32_t opcode);
  static void verifyArrayAccess(Method& m, int32_t opcode);
  static void verifyStackOp(Method& m, int32_t opcode);
  static void verifySwitch(Method& m, fe_jbc::BytecodeCursor& cursor, int32_t opcode);
  static void checkReturn(Method& m, const VerificationTypeInfo* value);

  // Constant-pool, field and object-creation rules.
  static void checkCpIndex(int32_t index);
  static void checkCpTag(int32_t index, int32_t mask);
  static std::string_view memberName(int32_t index);
  static std::string_view memberDescriptor(int32_t index);
  static const ReferenceTypeInfo* classConstant(int32_t index);
  static const ReferenceTypeInfo* memberClass(int32_t index);
  static void verifyLdc(Method& m, int32_t opcode, int32_t index);
  static void verifyFieldAccess(Method& m, fe_jbc::BytecodeCursor& cursor, int32_t opcode);
  static void verifyNewarray(Method& m, int32_t atype);
  static void verifyAnewarray(Method& m, int32_t index);
  static void verifyMultianewarray(Method& m, fe_jbc::BytecodeCursor& cursor);
  static bool isSuperclassName(std::string_view name);
  static bool needsProtectedCheck(ClassId target, std::string_view name,
                                  std::string_view descriptor, bool isMethod);
  static void checkProtectedField(Method& m, const VerificationTypeInfo* obj,
                                  const ReferenceTypeInfo* cls, std::string_view name,
                                  std::string_view descriptor);
  // Reads a descriptor's field types from pos into argumentTypes_; the slot count.
  static int32_t readTypes(Method& m, std::string_view descriptor, size_t& pos, size_t end,
                           int32_t offset);

  // Invocation and constructor rules; whether the call initialised `this`.
  static bool verifyInvoke(Method& m, fe_jbc::BytecodeCursor& cursor, int32_t opcode);
  static bool isDirectSupertype(ClassId cls, const VerificationTypeInfo* type);
  static bool isSubclassOf(ClassId cls, ClassId target);

  static inline const u::ClassFileRecord* cf_ = nullptr;
  static inline VerifierClassModel* model_ = nullptr;
  static inline ClassId self_ = kNoClass;
  static inline std::string_view className_;
  static inline int32_t majorVersion_ = 0;
  // The slot types of the descriptor being read; a descriptor's parameters
  // occupy at most 255 slots, the result up to two more.
  static inline std::array<const VerificationTypeInfo*, 258> argumentTypes_{};
};

}  // namespace qjit::verifier
