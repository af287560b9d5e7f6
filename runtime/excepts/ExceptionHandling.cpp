/*
 * Holds the C++ bodies behind the machine-level throw and catch entries. One body redirects a
 * frame's return address to the caller's landing pad, another searches a baseline method's table
 * for a handler, and the rest answer the exception object to throw. They share the thread record:
 * exceptionObj holds the pending exception and exceptionIP the call site it is forwarded from. The
 * forwarding body writes exceptionIP, and the baseline catch consumes both fields before it
 * searches.
 */
#include "runtime/excepts/ExceptionHandling.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/FatalErrors.h"
#include "runtime/excepts/BaselineExceptionTable.h"
#include "runtime/excepts/CodeSegment.h"
#include "runtime/excepts/ExceptionHandlingAsm.h"
#include "runtime/excepts/FPU.h"
#include "runtime/excepts/PreallocatedExceptions.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/excepts/ThrowEntries.h"
#include "runtime/jobject/JavaString.h"
#include "runtime/thread/ExecEnv.h"

// The forwarding entry loads this control word too, so a changed constant stops the build here
// instead of letting the two differ.
static_assert(qkrn::excepts::FPU::kDefaultControlWord == 0x023F);

extern "C" void ExceptionHandling_forwardBody(qkrn::jobject::ExecEnvLayout* ee,
                                              qkrn::excepts::FrameHeader* frame) noexcept {
  using namespace qkrn::excepts;
  // A frame base of 0 means that the caller keeps no frame header; the return address then stays
  // as it is and the frame returns normally.
  const auto* caller = reinterpret_cast<const FrameHeader*>(frame->callerFrameBase);
  if (caller == nullptr) return;
  const auto* segment = reinterpret_cast<const CodeSegment*>(caller->codeSegment);
  // A caller without a segment is a hand-written helper, not Java code.
  if (segment == nullptr || segment->type == 0) return;
  // The return address is the instruction after the call, which may already belong to another
  // site. One byte less lies inside the call: a return to 0x105 is looked up as 0x104.
  const uint64_t callSite = frame->returnAddress - 1;
  SiteInfo site;
  if (CodeSegments::findExceptionSite(&site, segment, callSite) == nullptr) {
    QKRN_RUNTIME_ERROR("No exception site for call site %p", reinterpret_cast<void*>(callSite));
  }
  // A baseline landing pad reads this as the site to search its table with.
  ee->exceptionIP = callSite;
  // handlerOffset counts from the start of the caller's code: start 0x4000 and offset 0x80 make
  // the frame return to 0x4080.
  frame->returnAddress = segment->start + static_cast<uint32_t>(site.handlerOffset);
}

extern "C" uint64_t VR_BaselineCatch_body(qkrn::thread::ExecEnv* ee,
                                          const qkrn::excepts::BaselineExceptionTable* table,
                                          uint64_t* context) noexcept {
  using qkrn::excepts::BaselineExceptionTable;
  const uint64_t exception = ee->exceptionObj;
  const uint64_t site = ee->exceptionIP;
  // Cleared before the search because findHandler reports its own failure through exceptionObj. If
  // the old exception stayed there, each search would look as if it had failed.
  ee->exceptionObj = 0;
  ee->exceptionIP = 0;
  // The caller's buffer is used in place, so it must be large enough and aligned for a
  // HandlerContext; the exception for the handler is left in it.
  auto* found = reinterpret_cast<BaselineExceptionTable::HandlerContext*>(context);
  BaselineExceptionTable::findHandler(ee, found, table, exception, site);
  if (ee->exceptionObj == 0 && found->handler != 0) return found->handler;
  // No handler, or an error raised during the search: that one travels on.
  if (ee->exceptionObj != 0) found->exception = ee->exceptionObj;
  // Only the exception becomes pending again. The site is not put back, since forwarding to a
  // compiled caller records that caller's own call site.
  ee->exceptionObj = found->exception;
  return 0;
}

extern "C" uint64_t ExceptionHandling_preallocatedStackOverflowError() noexcept {
  return qkrn::excepts::PreallocatedExceptions::stackOverflowError();
}

extern "C" uint64_t ExceptionHandling_preallocatedOutOfMemoryError() noexcept {
  const uint64_t error = qkrn::excepts::StandardExceptions::preallocatedOutOfMemoryError;
  // Zero means that the shared error has not been created yet, so there is nothing that could be
  // thrown.
  if (error == 0) {
    qkrn::errorhandling::report::FatalErrors::outOfMemoryError(
        "Not enough memory for JVM initialization");
  }
  return error;
}

// The sources of the throw entries answer the exception to throw; when
// creating it failed, the creation's pending exception is thrown instead.
extern "C" uint64_t ExceptionHandling_divisionByZero(qkrn::thread::ExecEnv* ee) noexcept {
  using qkrn::excepts::ExceptionCode;
  const uint64_t exception = qkrn::excepts::StandardExceptions::newStandardException(
      ee, ExceptionCode::ArithmeticException, "/ by zero");
  return exception != 0 ? exception : ee->exceptionObj;
}

extern "C" uint64_t ExceptionHandling_nullArgument(qkrn::thread::ExecEnv* ee) noexcept {
  using qkrn::excepts::ExceptionCode;
  const uint64_t exception =
      qkrn::excepts::StandardExceptions::vmException(ee, ExceptionCode::NullPointerException);
  return exception != 0 ? exception : ee->exceptionObj;
}

extern "C" uint64_t ExceptionHandling_standardException(qkrn::thread::ExecEnv* ee,
                                                        int32_t code) noexcept {
  // The cast does not check the range, so the caller must pass the number of an ExceptionCode.
  const uint64_t exception = qkrn::excepts::StandardExceptions::create(
      ee, static_cast<qkrn::excepts::ExceptionCode>(code));
  return exception != 0 ? exception : ee->exceptionObj;
}

extern "C" uint64_t ExceptionHandling_definitionError(
    qkrn::thread::ExecEnv* ee, const qkrn::typedesc::ClassOrInterfTypeDesc* td) noexcept {
  using qkrn::excepts::ExceptionCode;
  const auto code = static_cast<ExceptionCode>(td->errorCode());
  // The message String is made before the exception, from a reference that is resolved against the
  // component of the class.
  const uint64_t message = qkrn::jobject::JavaString::newStringFromBytes(
      ee, td->errorMessageRef(),
      reinterpret_cast<const qkrn::bincomps::ComponentDescriptor*>(td->compDesc));
  // Without its message the definition error is not created; the exception that the String
  // creation left pending is thrown in its place.
  if (message == 0) return ee->exceptionObj;
  const uint64_t exception =
      qkrn::excepts::StandardExceptions::createWithMessage(ee, code, message);
  return exception != 0 ? exception : ee->exceptionObj;
}

extern "C" uint64_t ExceptionHandling_thrownObject(qkrn::thread::ExecEnv* ee,
                                                   uint64_t object) noexcept {
  const uint64_t exception = qkrn::excepts::ThrowEntries::thrownObject(ee, object);
  return exception != 0 ? exception : ee->exceptionObj;
}

namespace {
namespace d = qkrn::jobject::ExportedDeclarations;
}  // namespace

// The assembly source works with plain macros, so these checks tie each one to its declared
// layout. A layout change fails to compile until the macro follows.
static_assert(EH_CODESEGMENT_SIZE == d::CodeSegment::SIZE);
static_assert(EH_TD_TAG_OFFSET == d::ClassOrInterfTypeDesc::tag_OFFS);
static_assert(EH_TD_TAG_CLASS == d::TDTag::CLASS_VAL);
static_assert(EH_TD_METAINFO_OFFSET == d::ClassOrInterfTypeDesc::metaInfo_OFFS);
static_assert(EH_CLASS_TD_SIZE == d::ClassTypeDesc::SIZE);
static_assert(EH_SITE_KIND_SHIFT == d::CodeSegment_XSitesInfoAndFlags::XSITES_KIND_SHIFT_VAL);
