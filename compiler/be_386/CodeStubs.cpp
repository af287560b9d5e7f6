/*
 * Writes short x86 instruction sequences as raw bytes and fixups into a CodeDef segment. The
 * encoding helpers append to whichever segment is open, so the order of calls is the order of
 * bytes. emitNativeThunk and emitVTableStub open a segment, fill it, close it and attach it to a
 * named raw procedure symbol, while emitCallStub relies on its caller to have opened one.
 * procedureTarget picks the symbol of a runtime procedure by output mode.
 */
#include "compiler/be_386/CodeStubs.h"

#include "compiler/base/CompilerError.h"
#include "compiler/be_386/AnonymousDataObject.h"
#include "compiler/be_386/CodeDef.h"
#include "compiler/be_386/formMem.h"
#include "compiler/be_386/ir.h"
#include "compiler/be_386/opAttrs.h"
#include "compiler/be_386/opDef.h"
#include "compiler/be_386/opStd.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe/pcO.h"
#include "compiler/rts/RTSProcTable.h"

namespace qjit::be {

namespace {

constexpr const char* kModule = "src/be_386/CodeStubs";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

bool fitsByte(int32_t v) {
  return v >= -128 && v <= 127;
}

fe::JClass* currentClass() {
  fe::JClass* module = opAttrs::currentModule();
  check(module != nullptr, 80);
  return module;
}

bool initialised = false;

}  // namespace

void CodeStubs::init() {
  if (initialised) return;
  initialised = true;
  rts::RTSProcTable::init();
  ir::init();
  opStd::init();
  opAttrs::init();
  opDef::init();
  CodeDef::init();
}

void CodeStubs::emitByte(int32_t b) {
  check(b >= 0 && b <= 255, 34);
  CodeDef::genByte(b);
}

// All-zero bits emit no prefix; a set bit requires the 64-bit target. lea into r11 has w and r
// set, so 4 + 8 gives 0x4C.
void CodeStubs::emitRex(int32_t w, int32_t r, int32_t /*x*/, int32_t b) {
  int32_t value = b + 4 * r + 8 * w;
  if (value == 0) return;
  check(opAttrs::is64Bit(), 95);
  emitByte(0x40 + value);
}

// Besides returning the low three bits, this writes the REX prefix on x86-64, so it must be called
// just before the opcode byte is emitted. Register 10, not wide, writes 0x41 and returns 2.
int32_t CodeStubs::regCode(bool wide, int32_t reg) {
  int32_t code = reg;
  if (!opAttrs::is64Bit()) {
    check(!wide, 106);
  } else {
    emitRex(wide ? 1 : 0, 0, 0, reg >= 8 ? 1 : 0);
    code = reg & 7;
  }
  check(code >= 0 && code <= 7, 108);
  return code;
}

void CodeStubs::emitModRMReg(int32_t /*reg*/, int32_t rm) {
  emitByte(0xC0 + rm);
}

// Picks the shortest displacement form: none, one signed byte or four bytes. Base 5 without a
// displacement would encode a bare 32-bit address (RIP-relative on x86-64), so it gets a zero byte
// instead. For reg 2, base 4 and disp 16 the bytes are 0x54, 0x24, 0x10.
void CodeStubs::emitModRMMem(int32_t reg, int32_t base, int32_t disp) {
  int32_t mod;
  if (disp == 0 && base != 5) {
    mod = 0;
  } else if (fitsByte(disp)) {
    mod = 1;
  } else {
    mod = 2;
  }
  emitByte(mod * 64 + reg * 8 + base);
  // Base 4 in ModRM announces a SIB byte; 0x24 means base 4 with no index.
  if (base == 4) emitByte(0x24);
  if (disp != 0 || base == 5) {
    if (fitsByte(disp)) {
      emitByte(disp & 0xFF);
    } else {
      CodeDef::genLong(disp);
    }
  }
}

void CodeStubs::emitLoad32(int32_t dst, int32_t base, int32_t disp) {
  if (opAttrs::is64Bit()) emitRex(0, dst >= 8 ? 1 : 0, 0, base >= 8 ? 1 : 0);
  // The prefix has already taken bit 3 of each register; the ModRM fields hold only the low three.
  int32_t d = opAttrs::is64Bit() ? dst & 7 : dst;
  int32_t b = opAttrs::is64Bit() ? base & 7 : base;
  check(d >= 0 && d <= 7, 170);
  check(b >= 0 && b <= 7, 171);
  emitByte(0x8B);
  emitModRMMem(d, b, disp);
}

void CodeStubs::emitLeaSymbol(int32_t reg, fe::IRObject* symbol) {
  if (opAttrs::is64Bit()) emitRex(1, reg >= 8 ? 1 : 0, 0, 0);
  int32_t r = opAttrs::is64Bit() ? reg & 7 : reg;
  check(r >= 0 && r <= 7, 120);
  emitByte(0x8D);
  emitByte(r * 8 + 5);
  check(symbol != nullptr, 80);
  // The displacement counts from the end of its own four bytes, hence the addend -4. IA-32 reads
  // the same ModRM form as an absolute address.
  if (opAttrs::is64Bit()) {
    CodeDef::genFixup(symbol, -4, 6);
  } else {
    CodeDef::genFixup(symbol, 0, 0);
  }
}

void CodeStubs::emitPushSymbol(fe::IRObject* symbol) {
  check(!opAttrs::is64Bit(), 285);
  check(symbol != nullptr, 80);
  emitByte(0x68);
  CodeDef::genFixup(symbol, 0, 0);
}

void CodeStubs::emitCallRel32(fe::IRObject* symbol) {
  check(symbol != nullptr, 80);
  emitByte(0xE8);
  CodeDef::genFixup(symbol, -4, 7);
}

void CodeStubs::emitCallStub(fe::JMethod* procedure, fe::IRObject* argument) {
  if (opAttrs::is64Bit()) {
    check(procedure != nullptr && procedure->callConvOf() == fe::cc_UNMANAGED, 407);
    // lea rcx, [rip + argument]: the first integer argument of compiled code.
    emitLeaSymbol(1, argument);
  } else {
    emitPushSymbol(argument);
  }
  emitCallRel32(procedure);
}

fe::IRObject* CodeStubs::procedureTarget(int32_t index) {
  if (fe::pcO::isJitToMem() && formMem::handler() != nullptr) {
    // In memory the stub names the kernel's own symbol of the procedure.
    // The procedure's method object may carry another symbol: the compiled
    // compiler-interface class names its methods by their code-table
    // entries, which hold no code for the runtime procedures.
    AnonymousDataObject* entry = AnonymousDataObject::make();
    formMem::setSymbol(entry, formMem::handler()->createRTSymbol(index));
    return entry;
  }
  // An object file names the procedure by its catalogue name.
  if (!fe::pcO::isJitToMem()) return opStd::runtimeEntrySymbol(index);
  // Memory output with no handler set falls back to the method object.
  return opStd::runtimeProcObject(index);
}

fe::IRObject* CodeStubs::emitNativeThunk(int32_t n) {
  bool inMemory = fe::pcO::isJitToMem();
  fe::IRObject* classSymbol = currentClass()->moduleObject();
  fe::IRObject* target = procedureTarget(inMemory ? kLinkNative1 : kLinkNative0);
  CodeDef::newSegment();
  // r10 and r11 carry no arguments in the standard x86-64 calling conventions, so loading them
  // leaves the caller's argument registers intact.
  if (opAttrs::is64Bit()) {
    // mov r10d, n
    emitByte(0x41);
    emitByte(0xBA);
    CodeDef::genLong(n);
    if (inMemory) {
      // lea r11, [rip + class]
      emitLeaSymbol(11, classSymbol);
    } else {
      // mov r11d, class value
      emitByte(0x41);
      emitByte(0xBB);
      CodeDef::genFixup(classSymbol, 0, 10);
    }
  } else {
    // The short push sign-extends its byte, so 127 fits the two-byte form while 128 needs the
    // five-byte one to stay positive.
    if (fitsByte(n)) {
      emitByte(0x6A);
      emitByte(n & 0xFF);
    } else {
      emitByte(0x68);
      CodeDef::genLong(n);
    }
    emitByte(0x68);
    CodeDef::genFixup(classSymbol, 0, inMemory ? 0 : 10);
  }
  emitCallRel32(target);
  // Returns to the thunk's own caller, so on IA-32 the called procedure must have removed both
  // pushed words.
  emitByte(0xC3);
  fe::IRObject* symbol = opAttrs::rawProcSymbol(ir::makeName("''native_thunk%d", {n}));
  CodeSegmentDef* segment = CodeDef::closeSegment();
  CodeDef::attachCode(symbol, segment);
  return symbol;
}

fe::IRObject* CodeStubs::emitVTableStub(int32_t words, int32_t procIndex) {
  check(procIndex == kThrowAbstractMethodError0 || procIndex == kThrowIllegalAccessError0 ||
            procIndex == kThrowIncompatibleClassChangeError0,
        835);
  if (opAttrs::is64Bit()) return procedureTarget(procIndex);
  fe::JMethod* thrower = opStd::runtimeProcObject(procIndex);
  fe::Name name = ir::makeName("%S'%d_stub%d", {currentClass()->className(), procIndex, words});
  // The name holds class, procedure and word count, so slots alike in all three share one stub.
  // The lookup comes before newSegment, so a hit leaves no segment open. Procedure 145 with 3
  // words gives a name ending in '145_stub3.
  if (fe::IRObject* found = opAttrs::findSymbol(name)) return found;
  CodeDef::newSegment();
  if (words > 0) {
    int32_t k = words - 1;
    if (!opAttrs::optionBit(opAttrs::kNoPushExecEnv)) {
      check(!opAttrs::is64Bit(), 388);
      // mov edx, [esp + 4]; mov [esp + (k + 2) * 8], edx
      emitByte(0x8B);
      emitByte(0x54);
      emitByte(0x24);
      emitByte(0x04);
      emitByte(0x89);
      emitModRMMem(2, 4, (k + 2) * 8);
    }
    // pop [esp + k * 8]: the return address moves up over the arguments.
    emitByte(0x8F);
    emitModRMMem(0, 4, k * 8);
    if (k * 8 != 0) {
      if (fitsByte(k * 8)) {
        emitByte(0x83);
        emitByte(0xC4);
        emitByte(k * 8);
      } else {
        emitByte(0x81);
        emitByte(0xC4);
        CodeDef::genLong(k * 8);
      }
    }
  }
  // A jump pushes no return address, so the throw procedure does not see an address inside the
  // stub.
  emitByte(0xE9);
  CodeDef::genFixup(thrower, -4, 7);
  fe::IRObject* symbol = opAttrs::rawProcSymbol(name);
  CodeSegmentDef* segment = CodeDef::closeSegment();
  CodeDef::attachCode(symbol, segment);
  return symbol;
}

void CodeStubs::emitSegmentRecord() {
  if (opAttrs::is64Bit()) u::Assert::failAt(kModule, 421);
  CodeDef::newSegmentAlign8();
  CodeDef::genLong(0);
  u::Assert::failAt(kModule, 430);
}

}  // namespace qjit::be
