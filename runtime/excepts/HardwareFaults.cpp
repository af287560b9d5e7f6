#include "runtime/excepts/HardwareFaults.h"

#include <ucontext.h>

#include <cstdint>
#include <cstring>

#include "runtime/excepts/CodeSegmentIndex.h"
#include "runtime/excepts/HardwareFaultResume.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/PrologueInterpreter.h"
#include "runtime/excepts/X86Instruction.h"
#include "runtime/jobject/declared/ThreadLayout.h"
#include "runtime/memory/gc/GCPoints.h"
#include "runtime/os/OSExceptionHandler.h"
#include "runtime/os/OSInfo.h"
#include "runtime/os/ThreadContext.h"
#include "runtime/os/ThreadLocalStorage.h"

namespace qkrn::excepts {

namespace {

using os::OSInfo;
using os::ThreadLocalStorage;

constexpr std::size_t kTrapAddress = EXECENV_gcPointTrapAddress;
constexpr std::size_t kTrapAddressFast = EXECENV_gcPointTrapAddressFast;

// Fields of the faulting thread's record, by their shared offsets.
class Record {
 public:
  explicit Record(thread::ExecEnv* ee) noexcept : base_(reinterpret_cast<unsigned char*>(ee)) {}
  std::uint64_t get(std::size_t offset) const noexcept {
    std::uint64_t value;
    std::memcpy(&value, base_ + offset, sizeof value);
    return value;
  }
  void put(std::size_t offset, std::uint64_t value) noexcept {
    std::memcpy(base_ + offset, &value, sizeof value);
  }

 private:
  unsigned char* base_;
};

std::uint64_t reg(const ucontext_t* uc, int index) noexcept {
  return static_cast<std::uint64_t>(uc->uc_mcontext.gregs[index]);
}

void setReg(ucontext_t* uc, int index, std::uint64_t value) noexcept {
  uc->uc_mcontext.gregs[index] = static_cast<greg_t>(value);
}

void resumeAt(ucontext_t* uc, void (*target)() noexcept) noexcept {
  setReg(uc, REG_RIP, reinterpret_cast<std::uint64_t>(target));
}

// The 16 general registers in declared order, as the context holds them.
constexpr int kDeclaredOrder[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                                    REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                                    REG_R12, REG_R13, REG_R14, REG_R15};

void safepoint(Record& ee, ucontext_t* uc, std::uint64_t faultAddress) noexcept {
  if (faultAddress == ee.get(kTrapAddress)) {
    // Managed code polls the slow address with its registers live: the
    // collector scans them from the dump.
    for (int i = 0; i < 16; ++i) {
      ee.put(EXECENV_regDump + 8 * static_cast<std::size_t>(i), reg(uc, kDeclaredOrder[i]));
    }
    ee.put(EXECENV_stackEnd, reg(uc, REG_RSP));
  }
  resumeAt(uc, GCPoints_TrapHandler);
}

// A record without trap addresses (0) has no safepoint to stop at.
bool isTrap(const Record& ee, std::uint64_t faultAddress) noexcept {
  if (faultAddress == 0) return false;
  return faultAddress == ee.get(kTrapAddress) || faultAddress == ee.get(kTrapAddressFast);
}

// A stack probe that read the page just below the thread's stack base: the
// partly built frame is undone and the preallocated error made pending.
bool handleStackOverflow(Record& ee, ucontext_t* uc, const CodeSegment* segment,
                         std::uint64_t pc) noexcept {
  if (!PrologueInterpreter::isProbeInstruction(pc)) return false;
  const std::uint64_t probed =
      PrologueInterpreter::probedAddress(pc, reg(uc, REG_RSP), reg(uc, REG_RBP));
  const std::uint64_t stackBase = ee.get(EXECENV_stackBase);
  const std::uint64_t page = static_cast<std::uint64_t>(OSInfo::pageSize());
  if (probed < stackBase - page || probed >= stackBase) return false;
  thread::ThreadContext context;
  context.init(uc);
  PrologueInterpreter::unwind(&context, segment);
  for (int i = 0; i < 16; ++i) setReg(uc, kDeclaredOrder[i], context.reg(i));
  setReg(uc, REG_RIP, context.rip);
  ee.put(EXECENV_exceptionObj, PreallocatedExceptions::stackOverflowError());
  resumeAt(uc, hardwareStackOverflowHandler);
  return true;
}

}  // namespace

bool HardwareFaults::resume(int signal, siginfo_t* info, void* context) noexcept {
  ucontext_t* uc = static_cast<ucontext_t*>(context);
  // The faulting thread's record, as the thread layer bound it; a thread
  // without one (the break thread, a foreign thread, any thread before the
  // storage exists) takes the fatal path.
  thread::ExecEnv* record = ThreadLocalStorage::get();
  if (record == nullptr) return false;
  Record ee(record);
  const std::uint64_t pc = reg(uc, REG_RIP);
  const std::uint64_t faultAddress = reinterpret_cast<std::uint64_t>(info->si_addr);
  CodeSegment* segment = CodeSegmentIndex::find(pc);
  if (segment == nullptr) {
    if (signal == SIGSEGV && isTrap(ee, faultAddress)) {
      ee.put(EXECENV_exceptionIP, pc);
      safepoint(ee, uc, faultAddress);
      return true;
    }
    return false;
  }
  ee.put(EXECENV_exceptionIP, pc);
  ee.put(EXECENV_exceptionSegment, reinterpret_cast<std::uint64_t>(segment));
  if (signal == SIGSEGV) {
    if (handleStackOverflow(ee, uc, segment, pc)) return true;
    if (isTrap(ee, faultAddress)) {
      safepoint(ee, uc, faultAddress);
      return true;
    }
    resumeAt(uc, hardwareNullPointerHandler);
    return true;
  }
  if (signal == SIGFPE && info->si_code == FPE_INTDIV) {
    if (X86Instruction::isIdivOverflow(pc, reg(uc, REG_RAX), reg(uc, REG_RDX))) {
      // Run the division again with the dividend 2^31 (2^63): its quotient
      // by -1 is the minimum value with remainder 0. A division by zero of
      // the minimum value faults again and then takes the branch below.
      setReg(uc, REG_RDX, 0);
      return true;
    }
    resumeAt(uc, hardwareDivisionByZeroHandler);
    return true;
  }
  return false;
}

void HardwareFaults::installResumer() noexcept {
  os::OSExceptionHandler::setFaultResumer(&resume);
}

}  // namespace qkrn::excepts
