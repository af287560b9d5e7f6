/*
 * Carries out a JNI call of a Java method by converting its C arguments and running the compiled
 * code. Control goes from call, which brackets the work with a saved native frame, to call0, which
 * finds the target and fills a JNIMetaCall on its own stack. MetaCall::invoke is given
 * prepareArguments, which reads that record to lay out the arguments, so each field must be set
 * before invoke. Afterwards storeResult writes the returned word into the caller's slot.
 * Java-level failures travel as an exception pending on the ExecEnv, while malformed signatures or
 * kinds are fatal.
 */
#include "runtime/jni/calls/JNIMetaCall.h"

#include <cstring>

#include "runtime/errorhandling/Assert.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/JNIReference.h"
#include "runtime/jni/JniIds.h"
#include "runtime/jni/LocalReference.h"
#include "runtime/thread/ExecEnv.h"
#include "runtime/typechecks/TypeChecks.h"
#include "runtime/typedesc/MetaInfo.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"

namespace qkrn::jni {

namespace {

using excepts::ExceptionCode;
using excepts::StandardExceptions;
using typedesc::ClassOrInterfTypeDesc;
using typedesc::ClassTypeDesc;
using typedesc::Members;
using util::MetaCall;
using util::MetaCallArgsBuffer;

// Tested against the method's modifiers in call0. When it is set, prepareArguments calls
// addLongInterface ahead of each argument whose type resolves to an interface.
constexpr uint16_t kLongInterfaceModifier = 0x8000;
// Bytes of the register save area: six general registers, then eight
// 16-byte vector registers.
constexpr uint32_t kGpArea = 48;
// Floating offsets count from the start of the whole save area, so the end is 48 + 8 * 16 = 176.
constexpr uint32_t kFpArea = 176;

// ---- Argument readers ----

uint64_t nextInteger(util::VarArgListLayout* c) noexcept {
  uint64_t v;
  // At gpOffs 40 the sixth and last register word is read and the offset becomes 48; from then on
  // integers come from the overflow area.
  if (c->gpOffs < kGpArea) {
    std::memcpy(&v, static_cast<char*>(c->regSaveArea) + c->gpOffs, 8);
    c->gpOffs += 8;
  } else {
    std::memcpy(&v, c->overflowArea, 8);
    c->overflowArea = static_cast<char*>(c->overflowArea) + 8;
  }
  return v;
}

double nextFloating(util::VarArgListLayout* c) noexcept {
  double v;
  if (c->fpOffs < kFpArea) {
    std::memcpy(&v, static_cast<char*>(c->regSaveArea) + c->fpOffs, 8);
    // Each vector register is saved in 16 bytes, though a double fills only the low 8, so the step
    // is twice the size read.
    c->fpOffs += 16;
  } else {
    std::memcpy(&v, c->overflowArea, 8);
    // Integers and floating values that spill share this one pointer, so arguments must be read
    // strictly in signature order, each exactly once.
    c->overflowArea = static_cast<char*>(c->overflowArea) + 8;
  }
  return v;
}

// One argument of the given type code from the list or the array: the raw
// 8-byte word for the integer kinds, the value for the floating ones.
void addArgument(JNIMetaCall* call, uint32_t k, int32_t code, MetaCallArgsBuffer* buffer) noexcept {
  const bool fromList = call->argsKind == ArgsKind::VA_LIST;
  if (code == JNIMetaCall::FLOAT || code == JNIMetaCall::DOUBLE) {
    double d;
    float f;
    if (fromList) {
      d = nextFloating(&call->cursor);  // a float arrives promoted to double
      f = static_cast<float>(d);
    } else {
      std::memcpy(&d, &call->jvalues[k], 8);
      // A jvalue holds a float as 4 bytes at the start of its slot, not promoted to double. Both
      // readings are taken, and the type code decides which one is used.
      std::memcpy(&f, &call->jvalues[k], 4);
    }
    if (code == JNIMetaCall::FLOAT) {
      buffer->addFloat(f);
    } else {
      buffer->addDouble(d);
    }
    return;
  }
  const uint64_t word = fromList ? nextInteger(&call->cursor) : call->jvalues[k];
  switch (code) {
    case JNIMetaCall::BYTE:
      // The casts drop the upper bits and fix the extension: a word ending in 0xFF is passed as -1
      // for BYTE but as 255 for BOOLEAN.
      buffer->addInt(static_cast<int8_t>(word));
      return;
    case JNIMetaCall::BOOLEAN:
      buffer->addInt(static_cast<uint8_t>(word));
      return;
    case JNIMetaCall::CHAR:
      buffer->addInt(static_cast<uint16_t>(word));
      return;
    case JNIMetaCall::SHORT:
      buffer->addInt(static_cast<int16_t>(word));
      return;
    case JNIMetaCall::INT:
      buffer->addInt(static_cast<int32_t>(word));
      return;
    case JNIMetaCall::LONG:
      buffer->addLong(static_cast<int64_t>(word));
      return;
    default:
      // Reached by VOID, which is no parameter type, and by the -1 that typeCodeOfLetter gives for
      // an unknown letter.
      QKRN_RUNTIME_ERROR("Unexpected primitive type code %d", code);
  }
}

// The preparation of both argument kinds: the receiver, then each parameter
// by its type in the declaring class's types table.
void prepareArguments(MetaCall* base, MetaCallArgsBuffer* buffer) noexcept {
  auto* call = reinterpret_cast<JNIMetaCall*>(base);
  ClassOrInterfTypeDesc* td = call->td;
  // Zero can only mean a static call here, because call0 turns a null receiver into an exception
  // before the preparation runs.
  if (call->receiver != 0) buffer->addLong(static_cast<int64_t>(call->receiver));
  for (uint32_t k = 0; k < call->paramNum; ++k) {
    const uint16_t typeIndex = Members::paramTypeIndex(td, call->methodIndex, k);
    const int32_t code = JNIMetaCall::typeCodeOfLetter(Members::elementTypeLetter(td, typeIndex));
    if (code != JNIMetaCall::OBJECT) {
      addArgument(call, k, code, buffer);
      continue;
    }
    const uint64_t word =
        call->argsKind == ArgsKind::VA_LIST ? nextInteger(&call->cursor) : call->jvalues[k];
    if (call->longInterface) {
      const typedesc::TypeDesc* type =
          typedesc::TypesTable::resolveType(reinterpret_cast<uint64_t*>(td->typesTable), typeIndex);
      // The marker has to precede the reference it belongs to. A type that resolveType answers
      // with null gets no marker.
      if (type != nullptr && type->isInterface()) buffer->addLongInterface();
    }
    buffer->addLong(static_cast<int64_t>(JNIReference::decode(word)));
  }
}

}  // namespace

int32_t JNIMetaCall::stackArgumentBytes(const ClassOrInterfTypeDesc* td, uint32_t i,
                                        bool receiver) noexcept {
  int32_t ints = receiver ? 1 : 0, floats = 0;
  const uint32_t n = Members::paramNum(td, i);
  for (uint32_t k = 0; k < n; ++k) {
    const char c = Members::elementTypeLetter(td, Members::paramTypeIndex(td, i, k));
    if (c == 'F' || c == 'D') {
      ++floats;
    } else {
      ++ints;
    }
  }
  // An instance method (IIIIJD)V has 1 + 5 = 6 integer words and 1 floating one, which gives 8 *
  // (2 + 0) = 16 bytes.
  return 8 * ((ints > 4 ? ints - 4 : 0) + (floats > 4 ? floats - 4 : 0));
}

uint64_t JNIMetaCall::targetOf(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td, uint32_t i,
                               bool virtualCall, uint64_t receiver) noexcept {
  if (virtualCall && Members::isVirtualMethod(td, i)) {
    const int32_t slot = Members::getMethodVirtNum(td, i);
    ClassTypeDesc* cls = typechecks::TypeChecks::classOf(receiver);
    uint64_t* table = nullptr;
    uint32_t length = 0;
    if (td->asTypeDesc()->isInterface()) {
      table = typechecks::InterfaceTypeChecks::findIVMT(
          cls, reinterpret_cast<const typedesc::InterfTypeDesc*>(td));
      // No length is read for an interface table, so it is set to pass the range check below: slot
      // 3 gives length 4. A null table or negative slot is still refused.
      length = static_cast<uint32_t>(slot) + 1;
    } else if (td->asTypeDesc()->isClass() &&
               cls->hasSuperclass(reinterpret_cast<const ClassTypeDesc*>(td))) {
      table = cls->codeTable;
      length = cls->vmtLen;
    }
    // A receiver that neither implements the interface nor descends from
    // the class has no entry for the method.
    if (table == nullptr || slot < 0 || static_cast<uint32_t>(slot) >= length) {
      StandardExceptions::throwCode(ee, ExceptionCode::IncompatibleClassChangeError);
      return 0;
    }
    // A zero entry means the method has no code for this receiver; it falls through to
    // AbstractMethodError, as a zero methodCodeAddress does.
    if (table[slot] != 0) return table[slot];
  } else if (const uint64_t code = td->methodCodeAddress(i); code != 0) {
    return code;
  }
  StandardExceptions::throwCode(ee, ExceptionCode::AbstractMethodError);
  return 0;
}

namespace {

// Narrow results are zero-extended into the slot: a byte -1 is stored as 0xFF.
void storeResult(uint64_t* result, thread::ExecEnv* ee, int32_t code, uint64_t value) noexcept {
  *result = 0;
  switch (code) {
    case JNIMetaCall::VOID:
      return;
    case JNIMetaCall::BYTE:
      *result = static_cast<uint8_t>(value);
      return;
    // Only the low byte counts, and any nonzero value in it becomes exactly 1.
    case JNIMetaCall::BOOLEAN:
      *result = static_cast<uint8_t>(value) != 0 ? 1 : 0;
      return;
    case JNIMetaCall::CHAR:
    case JNIMetaCall::SHORT:
      *result = static_cast<uint16_t>(value);
      return;
    case JNIMetaCall::INT:
    // The low 32 bits are kept as they are; a float's bit pattern is not converted.
    case JNIMetaCall::FLOAT:
      *result = static_cast<uint32_t>(value);
      return;
    case JNIMetaCall::LONG:
    case JNIMetaCall::DOUBLE:
      *result = value;
      return;
    case JNIMetaCall::OBJECT: {
      // An Eop: odd is the reference, any other word shifted (0 stays null).
      const uint64_t object = (value & 1) != 0 ? value : value >> 16;
      *result = LocalReference::createFromJNI(ee, object);
      return;
    }
    default:
      QKRN_RUNTIME_ERROR("Unexpected primitive type code %d", code);
  }
}

}  // namespace

int32_t JNIMetaCall::typeCodeOfLetter(char letter) noexcept {
  switch (letter) {
    case 'V':
      return VOID;
    case 'B':
      return BYTE;
    case 'Z':
      return BOOLEAN;
    case 'C':
      return CHAR;
    case 'S':
      return SHORT;
    case 'I':
      return INT;
    case 'J':
      return LONG;
    case 'F':
      return FLOAT;
    case 'D':
      return DOUBLE;
    case 'L':
    case '[':
      return OBJECT;
    default:
      // Fatal for both users: call0 stops on a negative return type, addArgument on a negative
      // parameter type.
      return -1;
  }
}

void JNIMetaCall::call0(uint64_t* result, thread::ExecEnv* ee, JNIMethodDesc* mid, CallKind kind,
                        uint64_t receiver, ArgsKind argsKind, util::VarArgListLayout* vaList,
                        const void* jvalues) noexcept {
  // prepareArguments takes anything other than VA_LIST for a jvalue array, so an unknown kind must
  // be stopped before it gets there.
  if (argsKind != ArgsKind::VA_LIST && argsKind != ArgsKind::JVALUES) {
    QKRN_RUNTIME_ERROR("Unknown JNI meta-call args kind %d", static_cast<int32_t>(argsKind));
  }
  ClassOrInterfTypeDesc* td = mid->td;
  const uint32_t i = mid->methodIndex;
  uint64_t object = 0;
  if (kind != CallKind::STATIC) {
    object = JNIReference::decode(receiver);
    if (object == 0) {
      StandardExceptions::throwCode(ee, ExceptionCode::NullPointerException);
      // The result slot is not written on this path or the next; call has already cleared it.
      return;
    }
  }
  const uint64_t target = targetOf(ee, td, i, kind == CallKind::VIRTUAL, object);
  // Zero means that targetOf has already left the exception pending.
  if (target == 0) return;
  const int32_t retType =
      typeCodeOfLetter(Members::elementTypeLetter(td, Members::returnTypeIndex(td, i)));
  if (retType < 0) {
    QKRN_RUNTIME_ERROR("Unexpected primitive type code %d", retType);
  }

  JNIMetaCall call;
  MetaCall::init(&call.base, &prepareArguments, target,
                 stackArgumentBytes(td, i, kind != CallKind::STATIC), retType);
  call.td = td;
  call.methodIndex = i;
  call.paramNum = Members::paramNum(td, i);
  call.longInterface = (Members::methodModifiers(td, i) & kLongInterfaceModifier) != 0;
  call.receiver = object;
  call.argsKind = argsKind;
  // The list is dereferenced only for VA_LIST, and jvalues is read only for JVALUES, so the
  // argument source not in use may be null.
  call.cursor = argsKind == ArgsKind::VA_LIST ? *vaList : util::VarArgListLayout{};
  call.jvalues = static_cast<const uint64_t*>(jvalues);

  // With too little stack left the call is not made and StackOverflowError
  // is pending.
  const int32_t state = MetaCall::invoke(ee, &call.base);
  switch (state) {
    case MetaCall::NOT_CALLED:
      return;
    case MetaCall::OK:
      storeResult(result, ee, retType, call.base.returnValue);
      return;
    case MetaCall::EXCEPTION:
      // An exception thrown by the method and one raised while preparing arguments arrive in
      // separate fields; both end up as the thread's pending exception.
      ee->exceptionObj = call.base.invocationException;
      return;
    case MetaCall::PREPARATION_FAILED:
      ee->exceptionObj = call.base.preparationException;
      return;
    default:
      QKRN_RUNTIME_ERROR("Unexpected meta-call result %d", state);
  }
}

uint64_t* JNIMetaCall::call(uint64_t* result, thread::ExecEnv* ee, JNIMethodDesc* mid,
                            CallKind kind, uint64_t, uint64_t receiver, ArgsKind argsKind,
                            util::VarArgListLayout* vaList, const void* jvalues) noexcept {
  NativeFrame frame;
  LocalReference::saveNativeFrame(&frame, ee);
  *result = 0;
  call0(result, ee, mid, kind, receiver, argsKind, vaList, jvalues);
  // Must come before the restore, which may bring back an exception that was pending before this
  // call and must not wipe out its result.
  if (ee->exceptionObj != 0) *result = 0;
  LocalReference::restoreNativeFrame(&frame, ee);
  return result;
}

}  // namespace qkrn::jni
