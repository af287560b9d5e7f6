/*
 * Type-checks the bytecode of a class's methods one after another and returns the first failure.
 * verifyClass puts the class file, the model and the class's identity in static fields that the
 * helpers read, so only one class can be in progress at a time. For each method, verifyMethodBody
 * builds the entry frame from the descriptor, marks instruction starts, checks the exception and
 * local variable tables against the marks and reads the recorded frames; walk then runs the
 * instructions over the current frame. An error surfaces as a CompilerFailure, which verifyMethod
 * turns into an outcome.
 */
#include "compiler/verifier/SplitVerifier.h"

#include <algorithm>

#include "compiler/base/CompilerError.h"
#include "compiler/fe_jbc/BytecodeStream.h"
#include "compiler/fe_jbc/ClassFileRecord.h"
#include "compiler/verifier/SplitVerifierMethod.h"
#include "compiler/verifier/StackMapTableReader.h"

namespace qjit::verifier {

namespace {

constexpr int32_t kAccStatic = 0x0008;
constexpr int32_t kAccNative = 0x0100;
constexpr int32_t kAccAbstract = 0x0400;

// The Utf8 text of a pool slot; empty for a slot that holds none.
std::string_view utf8(const u::ClassFileRecord& cf, int32_t index) {
  if (index <= 0 || static_cast<size_t>(index) >= cf.constantPool.size()) return {};
  const u::ConstantPoolEntry& e = cf.constantPool[static_cast<size_t>(index)];
  if (e.tag() != ::qvm::classfile::tags::UTF8 || e.text().isNone()) return {};
  return e.text().view();
}

const u::ParsedAttribute* findNested(const u::ClassFileRecord& cf, const u::ParsedCode& code,
                                     std::string_view name) {
  if (code.attributes == nullptr) return nullptr;
  for (const u::ParsedAttribute* a : *code.attributes) {
    if (a != nullptr && utf8(cf, a->nameIndex) == name) return a;
  }
  return nullptr;
}

bool isInstructionStart(const std::vector<uint8_t>& marks, int32_t pc) {
  // A pc equal to the code length is out of range and gives false, so callers that accept an
  // exclusive end compare it with the length first.
  return pc >= 0 && static_cast<size_t>(pc) < marks.size() && marks[static_cast<size_t>(pc)] != 2;
}

}  // namespace

std::optional<VerifyOutcome> SplitVerifier::verifyClass(const u::ClassFileRecord& cf,
                                                        VerifierClassModel& model, ClassId self) {
  cf_ = &cf;
  model_ = &model;
  self_ = self;
  className_ = model.nameOf(self);
  majorVersion_ = cf.majorVersion;
  VerifyError::init();
  VerificationType::beginClass(&model, className_, self);
  // The class's types and state end on every path, an internal failure's too.
  struct EndClass {
    ~EndClass() {
      VerificationType::endClass();
      cf_ = nullptr;
      model_ = nullptr;
      self_ = kNoClass;
      className_ = {};
    }
  } end;
  std::optional<VerifyOutcome> outcome;
  if (cf.methods != nullptr) {
    for (const u::MethodInfoRecord* method : *cf.methods) {
      // Native and abstract methods carry no code. Any other method goes on, and one without a
      // Code attribute is reported in verifyMethodBody.
      if (method == nullptr || (method->accessFlags & (kAccNative | kAccAbstract)) != 0) continue;
      outcome = verifyMethod(*method);
      if (outcome) break;
    }
  }
  return outcome;
}

std::optional<VerifyOutcome> SplitVerifier::verifyMethod(const u::MethodInfoRecord& method) {
  Method m;
  m.name = utf8(*cf_, method.nameIndex);
  m.descriptor = utf8(*cf_, method.descriptorIndex);
  m.flags = method.accessFlags;
  VerifyError::setContext(className_, m.name, m.descriptor);
  std::optional<VerifyOutcome> outcome;
  try {
    verifyMethodBody(method, m);
  } catch (const u::CompilerFailure& failure) {
    VerifyError::clearContext();
    // Only the verifier's own abort becomes an outcome; another compiler failure goes on to the
    // caller, with the method context already cleared.
    if (!VerifyError::isAbort(failure)) throw;
    outcome = VerifyError::takeOutcome();
    return outcome;
  }
  VerifyError::clearContext();
  return outcome;
}

void SplitVerifier::verifyMethodBody(const u::MethodInfoRecord& method, Method& m) {
  if (method.attributes != nullptr) {
    for (const u::ParsedAttribute* a : *method.attributes) {
      if (a != nullptr && a->code != nullptr) {
        m.code = a->code;
        break;
      }
    }
  }
  // The report must not return: the next line dereferences m.code. The later checks count on the
  // same thing.
  if (m.code == nullptr) VerifyError::reportAtOffset(-1, kNoCode, {});
  const u::ParsedCode& code = *m.code;
  if (code.code != nullptr) m.bytes = *code.code;
  if (code.exceptionTable != nullptr) m.handlers = *code.exceptionTable;
  m.isInit = m.name == "<init>";

  // The entry frame: `this` (uninitialised in a constructor), then the parameters.
  m.frame = StackMapFrame::newEmpty(code.maxLocals, code.maxStack);
  StackMapFrame& frame = *m.frame;
  frame.setOffset(-1);
  int32_t slot = 0;
  if ((m.flags & kAccStatic) == 0) {
    if (code.maxLocals < 1) VerifyError::reportAtOffset(-1, kTooManyArguments, {});
    // java/lang/Object has no superclass constructor to call, so in its constructor this counts as
    // initialised from the start.
    if (m.isInit && className_ != "java/lang/Object") {
      frame.setLocal(0, VerificationType::uninitializedThisType);
      frame.setFlags(StackMapFrame::kFlagThisUninit);
    } else {
      frame.setLocal(0, VerificationType::thisType());
    }
    slot = 1;
  }
  std::string_view d = m.descriptor;
  size_t close = d.rfind(')');
  if (d.empty() || d[0] != '(' || close == std::string_view::npos || close == 0) {
    const VerifyArg args[] = {className_};
    VerifyError::formatError("Illegal method signature in class file %S", args);
  }
  size_t pos = 1;
  while (pos < close) {
    const VerificationTypeInfo* types[2] = {nullptr, nullptr};
    int32_t n = VerificationType::storeDescriptorType(d, pos, types, 0);
    if (n == 0) {
      const VerifyArg args[] = {className_};
      VerifyError::formatError("Illegal method signature in class file %S", args);
    }
    // For an instance method (IJ)V, this takes slot 0, the int slot 1 and the long slots 2 and 3,
    // so maxLocals must be at least 4. The test comes before the store, so no local past the
    // frame's size is written.
    if (slot + n > code.maxLocals) VerifyError::reportAtOffset(-1, kTooManyArguments, {});
    if (n == 1) {
      frame.setLocal(slot, types[0]);
    } else {
      frame.setLocal2(slot, types[0], types[1]);
    }
    slot += n;
  }
  if (close + 1 < d.size() && d[close + 1] != 'V') {
    size_t rpos = close + 1;
    m.returnType = VerificationType::ofDescriptor(d, rpos);
    if (m.returnType == nullptr || rpos != d.size()) {
      const VerifyArg args[] = {className_};
      VerifyError::formatError("Illegal method signature in class file %S", args);
    }
  }
  frame.setOffset(0);
  // It needs no locals of its own, as checkHandlers lends it the current frame's, and one stack
  // slot for the exception.
  m.handlerFrame = StackMapFrame::newEmpty(0, 1);

  // Where the instructions start.
  const int32_t length = m.codeLength();
  // Each byte counts as inside an instruction until the pass below marks it as a start. The tables
  // and recorded frames are checked against these marks, so the pass has to finish before them.
  m.marks.assign(static_cast<size_t>(length), imark::kInside);
  {
    fe_jbc::BytecodeCursor cursor(m.bytes);
    while (!cursor.atEnd()) {
      int32_t op = cursor.next();
      int32_t at = cursor.bci();
      if (op == -1) VerifyError::reportAtOffset(at, kBadInstruction, {});
      // An uninitialised type in a StackMapTable refers to the offset of a new instruction; the
      // separate mark lets such offsets be told from other starts.
      m.marks[static_cast<size_t>(at)] =
          (op & 0xFF) == 0xBB ? imark::kNewInstruction : imark::kInstruction;
    }
  }

  // The exception table.
  m.handlerStart = length;
  m.handlerEnd = -1;
  for (const u::ExceptionTableEntry& h : m.handlers) {
    if (!isInstructionStart(m.marks, h.startPc)) {
      const VerifyArg args[] = {int64_t{h.startPc}};
      VerifyError::reportAtOffset(-1, kIllegalStartPc, args);
    }
    if (h.endPc != length && !isInstructionStart(m.marks, h.endPc)) {
      const VerifyArg args[] = {int64_t{h.endPc}};
      VerifyError::reportAtOffset(-1, kIllegalEndPc, args);
    }
    if (!isInstructionStart(m.marks, h.handlerPc)) {
      const VerifyArg args[] = {int64_t{h.handlerPc}};
      VerifyError::reportAtOffset(-1, kIllegalHandlerPc, args);
    }
    if (h.catchType != 0) {
      const ReferenceTypeInfo* t = classConstant(h.catchType);
      const VerifyArg args[] = {int64_t{h.handlerPc}};
      VerificationType::throwableType()->checkAssignableFrom(t, -1, kCatchNotThrowable, args);
      if (t == VerificationType::throwableType()) {
        ClassId thr = VerificationType::throwableType()->resolve();
        if (thr != kNoClass && model_->isSubclassLoaded(thr)) {
          VerifyError::deferAssignable(model_->nameOf(thr), model_->nameOf(thr), -1,
                                       kInvalidCatchType, {});
        }
      }
    }
    m.handlerStart = std::min<int32_t>(m.handlerStart, h.startPc);
    m.handlerEnd = std::max<int32_t>(m.handlerEnd, h.endPc);
  }

  // The local variable table's ranges.
  if (const u::ParsedAttribute* lvt = findNested(*cf_, code, "LocalVariableTable")) {
    if (lvt->localVariables != nullptr) {
      for (const u::LocalVariableRange& r : *lvt->localVariables) {
        if (!isInstructionStart(m.marks, r.startPc)) {
          const VerifyArg args[] = {int64_t{r.startPc}};
          VerifyError::reportAtOffset(-1, kIllegalLvtStart, args);
        }
        int32_t end = r.startPc + r.length;
        if (end != length && !isInstructionStart(m.marks, end)) {
          const VerifyArg args[] = {int64_t{r.length}};
          VerifyError::reportAtOffset(-1, kIllegalLvtLength, args);
        }
      }
    }
  }

  // The recorded frames.
  const u::ParsedAttribute* smt = findNested(*cf_, code, "StackMapTable");
  std::span<const uint8_t> smtBytes;
  if (smt != nullptr && smt->rawBytes != nullptr) smtBytes = *smt->rawBytes;
  StackMapTableCursor smtCursor(smtBytes, smt != nullptr);
  VerificationTypeReader reader(smtCursor, m.marks, cf_->constantPool, smt != nullptr);
  // The entry frame is passed in because a StackMapTable entry can be recorded as a change to the
  // frame before it, and for the first entry that is the entry frame.
  m.table =
      StackMapTableReader::readTable(reader, frame, code.maxLocals, code.maxStack, length, m.marks);

  // Once the fall-back is requested in this mode, the driver drops this verifier's result, so
  // walking the instructions would serve nothing.
  if (VerifyError::failoverMode() && VerifyError::fallbackRequested()) return;
  walk(m);
  // The last instruction must be one that never continues. walk sets the flag to false first, so
  // code with no instructions is reported too.
  if (!m.noFallThrough) VerifyError::reportAtOffset(length, kFallsThrough, {});
}

void SplitVerifier::walk(Method& m) {
  StackMapFrame& frame = *m.frame;
  const StackMapFrameTable& table = *m.table;
  fe_jbc::BytecodeCursor cursor(m.bytes);
  m.noFallThrough = false;
  while (!cursor.atEnd()) {
    int32_t opcode = cursor.next() & 0xFF;
    int32_t o = cursor.bci();
    frame.setOffset(o);
    if (m.nextFrameIndex < table.frameCount()) {
      int32_t f = table.frameAt(m.nextFrameIndex)->getOffset();
      // After a goto at 10 the next instruction is at 13 and nothing flows into it, so a frame
      // must be recorded at exactly 13; a next frame at 20 is an error.
      if (m.noFallThrough && f > o) VerifyError::reportAtOffset(o, kExpectingStackMapFrame, {});
      if (f == o) {
        // The last argument is false after an instruction that does not continue, since the
        // current frame is then left over from code that does not lead here.
        table.matchFrame(frame, f, m.nextFrameIndex, {}, kInstructionDoesNotMatch, true,
                         !m.noFallThrough);
        ++m.nextFrameIndex;
      }
    } else if (m.noFallThrough) {
      VerifyError::reportAtOffset(o, kExpectingStackMapFrame, {});
    }
    bool thisInitialized = false;
    switch (opcode) {
      case 0xB6:  // invokevirtual
      case 0xB7:  // invokespecial
      case 0xB8:  // invokestatic
      case 0xB9:  // invokeinterface
      case 0xBA:  // invokedynamic
        thisInitialized = verifyInvoke(m, cursor, opcode);
        break;
      case 0x12:  // ldc
        verifyLdc(m, opcode, cursor.u1At(o + 1));
        break;
      case 0x13:  // ldc_w
      case 0x14:  // ldc2_w
        verifyLdc(m, opcode, cursor.cpIndex());
        break;
      case 0xB2:  // getstatic
      case 0xB3:  // putstatic
      case 0xB4:  // getfield
      case 0xB5:  // putfield
        verifyFieldAccess(m, cursor, opcode);
        break;
      case 0xBB: {  // new
        int32_t index = cursor.cpIndex();
        checkCpTag(index, 0x80);
        const ReferenceTypeInfo* t = classConstant(index);
        if (t == nullptr || !t->isObject()) VerifyError::reportAtOffset(o, kIllegalNew, {});
        // The type carries the offset of this new, which keeps objects from different new
        // instructions apart until their constructor runs.
        frame.push(VerificationType::uninitialized(o));
        break;
      }
      case 0xBC:  // newarray
        verifyNewarray(m, cursor.u1At(o + 1));
        break;
      case 0xBD:  // anewarray
        verifyAnewarray(m, cursor.cpIndex());
        break;
      case 0xC5:  // multianewarray
        verifyMultianewarray(m, cursor);
        break;
      case 0xC0:    // checkcast
      case 0xC1: {  // instanceof
        int32_t index = cursor.cpIndex();
        checkCpTag(index, 0x80);
        frame.popExpected(VerificationType::objectType());
        if (opcode == 0xC0) {
          const ReferenceTypeInfo* t = classConstant(index);
          frame.push(t);
        } else {
          frame.push(VerificationType::integerType);
        }
        break;
      }
      case 0xA8:  // jsr
      case 0xA9:  // ret
      case 0xC9:  // jsr_w
        VerifyError::reportAtOffset(o, kBadInstruction, {});
      default:
        if (!verifySimple(m, cursor, opcode)) VerifyError::reportAtOffset(o, kBadInstruction, {});
        break;
    }
    // The instructions listed never continue to the following one, so what comes next needs a
    // recorded frame. Conditional branches are absent because they can fall through.
    switch (opcode) {
      case 0xA7:  // goto
      case 0xC8:  // goto_w
      case 0xAA:  // tableswitch
      case 0xAB:  // lookupswitch
      case 0xAC:  // ireturn
      case 0xAD:  // lreturn
      case 0xAE:  // freturn
      case 0xAF:  // dreturn
      case 0xB0:  // areturn
      case 0xB1:  // return
      case 0xBF:  // athrow
        m.noFallThrough = true;
        break;
      default:
        m.noFallThrough = false;
        break;
    }
    // The frame already holds this instruction's effect, including a this that it initialised,
    // which is why thisInitialized is passed along.
    if (m.handlerStart <= o && o < m.handlerEnd) checkHandlers(m, o, thisInitialized);
  }
}

void SplitVerifier::checkHandlers(Method& m, int32_t offset, bool thisInitialized) {
  StackMapFrame& frame = *m.frame;
  StackMapFrame& hf = *m.handlerFrame;
  for (const u::ExceptionTableEntry& h : m.handlers) {
    if (offset < h.startPc || offset >= h.endPc) continue;
    int32_t flags = frame.flags();
    // The call that initialised this may itself have thrown, so the handler is matched as if this
    // were still uninitialised.
    if (thisInitialized) flags |= StackMapFrame::kFlagThisUninit;
    hf.shareLocalsOf(frame, flags);
    const VerificationTypeInfo* exception = VerificationType::throwableType();
    if (h.catchType != 0) exception = classConstant(h.catchType);
    hf.push(exception);
    const VerifyArg args[] = {int64_t{h.handlerPc}};
    m.table->matchFrameAt(hf, h.handlerPc, args, kHandlerDoesNotMatch);
  }
}

}  // namespace qjit::verifier
