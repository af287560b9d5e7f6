/*
 * Builds and serves the pairing between the code generator's RuntimeEntry constants and the
 * kernel's procedure numbers. The first call of instance looks up the kernel's naming function,
 * and create matches names to fill two arrays, one for each direction. The lookups then only read
 * those arrays, with -1 as the mark for no partner. Static tables beside them turn core codes into
 * enumeration constants, and compile-time checks pin the numbering those tables rest on.
 */
#include "compiler/rts/RTSConstants.h"

#include <dlfcn.h>

#include <exception>
#include <string>
#include <unordered_map>

#include "compiler/base/CompilerError.h"
#include "compiler/be_386/components/CallingConvention.h"
#include "compiler/fe_jbc/ModelChecks.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/RTSProcTable.h"
#include "runtime/jit/CompilerInterface.h"

namespace qjit::rts {

namespace {

using be386::CallingConvention;
using be386::CallKind;
using be386::CallTargetKind;
using be386::MethodHandleKind;
using be386::RuntimeEntries;
using be386::RuntimeEntry;
using be386::TypeKind;
using fe_jbc::ConstantPoolTag;
using fe_jbc::InvokeKind;
using qkrn::common::jit::BuiltInField;

constexpr int ord(auto e) {
  return static_cast<int>(e);
}

// The enumerations that the core, the class-file format and the kernel
// number alike.
static_assert(ord(CallingConvention::C) == CoreKindIds::callConvC);
// A mismatch here stops the build. The tables made by allOf turn an index straight into a
// constant, so a renumbered enumeration would otherwise yield wrong constants silently.
static_assert(ord(CallingConvention::STDCALL) == CoreKindIds::callConvStdcall);
static_assert(ord(CallingConvention::VMCALL) == CoreKindIds::callConvVmcall);
static_assert(ord(CallingConvention::UNMANAGED) == CoreKindIds::callConvUnmanaged);
static_assert(ord(CallingConvention::MANAGED) == CoreKindIds::callConvManaged);
static_assert(ord(CallingConvention::RTCALL) == CoreKindIds::callConvRtcall);
static_assert(ord(TypeKind::VOID) == CoreKindIds::typeKindVoid);
static_assert(ord(TypeKind::BOOLEAN) == CoreKindIds::typeKindBoolean);
static_assert(ord(TypeKind::BYTE) == CoreKindIds::typeKindByte);
static_assert(ord(TypeKind::SHORT) == CoreKindIds::typeKindShort);
static_assert(ord(TypeKind::CHAR) == CoreKindIds::typeKindChar);
static_assert(ord(TypeKind::INT) == CoreKindIds::typeKindInt);
static_assert(ord(TypeKind::LONG) == CoreKindIds::typeKindLong);
static_assert(ord(TypeKind::FLOAT) == CoreKindIds::typeKindFloat);
static_assert(ord(TypeKind::DOUBLE) == CoreKindIds::typeKindDouble);
static_assert(ord(TypeKind::CLASS) == CoreKindIds::typeKindClass);
static_assert(ord(TypeKind::INTERFACE) == CoreKindIds::typeKindInterface);
static_assert(ord(TypeKind::ARRAY) == CoreKindIds::typeKindArray);
// These are the constant-pool tag numbers of the class-file format, which is why they are written
// as literals and start at 3.
static_assert(ord(ConstantPoolTag::INTEGER) == 3 && ord(ConstantPoolTag::FLOAT) == 4 &&
              ord(ConstantPoolTag::LONG) == 5 && ord(ConstantPoolTag::DOUBLE) == 6 &&
              ord(ConstantPoolTag::CLASS) == 7 && ord(ConstantPoolTag::STRING) == 8 &&
              ord(ConstantPoolTag::FIELDREF) == 9 && ord(ConstantPoolTag::METHODREF) == 10 &&
              ord(ConstantPoolTag::INTERFACE_METHODREF) == 11 &&
              ord(ConstantPoolTag::NAME_AND_TYPE) == 12);
static_assert(ord(CallTargetKind::DIRECT) == 0 && ord(CallTargetKind::INDIRECT) == 1 &&
              ord(CallTargetKind::FAR) == 2);
static_assert(ord(InvokeKind::STATIC) == 0 && ord(InvokeKind::VIRTUAL) == 1 &&
              ord(InvokeKind::INTERFACE) == 2 && ord(InvokeKind::SPECIAL) == 3);
static_assert(ord(MethodHandleKind::NONE) == 0 && ord(MethodHandleKind::LINK_TO_INTERFACE) == 7);
static_assert(ord(BuiltInField::METHOD_HANDLE_FORM) == CoreKindIds::builtInFieldMethodHandleForm);
static_assert(ord(BuiltInField::LAMBDA_FORM_VMENTRY) == CoreKindIds::builtInFieldLambdaFormVmentry);
static_assert(ord(BuiltInField::MEMBER_NAME_ENTRY_POINT) ==
              CoreKindIds::builtInFieldMemberNameEntryPoint);

// Element i is the constant with the value i. The cast does not check that the enumeration names
// that value, so N has to be kept in step with the enumeration by hand.
template <class E, size_t N>
constexpr std::array<E, N> allOf() {
  std::array<E, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<E>(i);
  return out;
}

// The built instance, or the text of the failure that stopped the build.
struct Built {
  std::unique_ptr<RTSConstants> constants;
  std::string failure;
};

// Catches the failure and returns it as text instead of letting it escape. A static local whose
// initialiser throws is initialised again on the next call; a stored failure makes the result
// final.
Built buildInstance() {
  Built built;
  try {
    // RTLD_DEFAULT finds only symbols already visible in the process, so the kernel must be loaded
    // before the first use of instance. The cast is unchecked: the exported function has to have
    // the KernelNames signature.
    auto names =
        reinterpret_cast<RTSConstants::KernelNames>(dlsym(RTLD_DEFAULT, "qkrn_rtsProcName"));
    if (names == nullptr) throw u::InternalError("RTSProc: the kernel names no entries");
    built.constants = RTSConstants::create(names, RTSProcTable::COUNT);
  } catch (const std::exception& e) {
    built.failure = e.what();
  }
  return built;
}

}  // namespace

const std::array<CallingConvention, 7> RTSConstants::callingConventions =
    allOf<CallingConvention, 7>();
const std::array<TypeKind, 12> RTSConstants::typeKinds = allOf<TypeKind, 12>();
const std::array<ConstantPoolTag, 19> RTSConstants::constantPoolTags = allOf<ConstantPoolTag, 19>();
const std::array<CallTargetKind, 3> RTSConstants::callTargetKinds = allOf<CallTargetKind, 3>();
const std::array<MethodHandleKind, 8> RTSConstants::methodHandleKinds =
    allOf<MethodHandleKind, 8>();
// Spelled out by hand because the codes have a gap: code 3 is INTRINSIC_CALL, which allOf would
// place by its ordinal instead. A change to the callKind codes has to be repeated here.
const std::array<std::optional<CallKind>, CoreKindIds::callKindLast + 1>
    RTSConstants::callKindsByCode{CallKind::NORMAL,
                                  std::nullopt,
                                  std::nullopt,
                                  CallKind::INTRINSIC_CALL,
                                  CallKind::INTRINSIC_WITH_BODY_CALL,
                                  CallKind::INDIRECT_CALL,
                                  CallKind::INDIRECT_CALL_TO_MANAGED,
                                  CallKind::CALL_TO_MANAGED,
                                  CallKind::UNCHECKED_CALL,
                                  CallKind::UNCHECKED_NEW};
// The codes are the ordinals plus one, so the values are 1, 2 and 3.
const std::array<int8_t, 3> RTSConstants::xsiteCodes{CoreKindIds::xsiteCode(XSiteKind::CALL),
                                                     CoreKindIds::xsiteCode(XSiteKind::NULLCHECK),
                                                     CoreKindIds::xsiteCode(XSiteKind::DIV)};
// Binding a reference does not read the table, so it does not matter which source file's statics
// are initialised first.
const std::array<be386::Intrinsic, CoreEnumIds::methodCodeCount>&
    RTSConstants::intrinsicsByMethodCode = CoreEnumIds::kByMethodCode;
const std::array<std::optional<be386::Intrinsic>, CoreEnumIds::intrinsicCodeCount>&
    RTSConstants::intrinsicsByIntrinsicCode = CoreEnumIds::kByIntrinsicCode;

// Defined here because the header only declares CompilerTargetPlatform, and unique_ptr needs the
// complete type to destroy it.
RTSConstants::~RTSConstants() = default;

u::TargetPlatform& RTSConstants::platform() const {
  // Concurrent callers wait for the one that constructs. If the constructor throws, the once-flag
  // stays unset and the next call tries again, unlike a failed build of the instance.
  std::call_once(platformOnce_,
                 [this] { platform_ = std::make_unique<be386::CompilerTargetPlatform>(); });
  return *platform_;
}

const RTSConstants& RTSConstants::instance() {
  static const Built built = buildInstance();
  // The constants are null only after a failed build, so each call then throws a new error with
  // the same stored text.
  if (built.constants == nullptr) throw u::InternalError(built.failure);
  return *built.constants;
}

std::unique_ptr<RTSConstants> RTSConstants::create(KernelNames kernelNames, int32_t procCount) {
  // Rejected before the cast to size_t below, which would turn -1 into an enormous length.
  if (procCount < 0) u::Traps::indexOutOfBounds(procCount, 0);
  std::unique_ptr<RTSConstants> c(new RTSConstants());
  // The member's default of 0 would be a valid catalogue number, so unbound entries need the
  // explicit -1.
  c->procsByEntry_.fill(-1);
  c->entriesByProc_.assign(static_cast<size_t>(procCount), -1);
  // The kernel's lookup by name.
  std::unordered_map<std::string_view, int32_t> byName;
  for (int32_t n = 0; n < procCount; ++n) {
    const char* name = kernelNames(n);
    // Null and empty names mark numbers that cannot be bound. emplace keeps the first number when
    // a name occurs twice. The keys only point at the kernel's strings, which is enough because
    // the map ends with this function.
    if (name != nullptr && *name != '\0') byName.emplace(name, n);
  }
  for (RuntimeEntry e : RuntimeEntries::values()) {
    auto it = byName.find(RuntimeEntries::name(e));
    if (it == byName.end()) continue;  // unbound on this target
    // Both directions are written together so that they agree: if the entry with ordinal 12 has
    // the name of procedure 5, procsByEntry_[12] becomes 5 and entriesByProc_[5] becomes 12.
    c->procsByEntry_[static_cast<size_t>(RuntimeEntries::ordinal(e))] = it->second;
    c->entriesByProc_[static_cast<size_t>(it->second)] = RuntimeEntries::ordinal(e);
  }
  return c;
}

RuntimeEntry RTSConstants::procDescriptor(int32_t n) const {
  if (n < 0 || n >= procCount()) u::Traps::indexOutOfBounds(n, procCount());
  int32_t entry = entriesByProc_[static_cast<size_t>(n)];
  // The number is in range, but no entry was matched to its name in create.
  if (entry < 0) {
    throw u::InternalError(
        "inconsistent RTSProc enum, trying to get baseline presentation for procedure #" +
        std::to_string(n));
  }
  return static_cast<RuntimeEntry>(entry);
}

std::optional<int32_t> RTSConstants::boundProc(RuntimeEntry entry) const {
  int32_t ordinal = RuntimeEntries::ordinal(entry);
  // Guards the array read against a value cast to RuntimeEntry from outside the enumeration's
  // range.
  if (ordinal < 0 || ordinal >= RuntimeEntries::ORDINAL_LIMIT) {
    u::Traps::indexOutOfBounds(ordinal, RuntimeEntries::ORDINAL_LIMIT);
  }
  int32_t proc = procsByEntry_[static_cast<size_t>(ordinal)];
  if (proc < 0) return std::nullopt;
  return proc;
}

// The throwing form of boundProc, for callers that cannot go on without a number.
int32_t RTSConstants::procOf(RuntimeEntry entry) const {
  std::optional<int32_t> proc = boundProc(entry);
  if (!proc) {
    throw u::InternalError("inconsistent RTSProc enum, trying to get unknown procedure " +
                           std::string(RuntimeEntries::name(entry)) + " for this arch");
  }
  return *proc;
}

MethodRef* RTSConstants::runtimeEntryMethod(RuntimeEntry entry) const {
  // The catalogue number is passed on as an unsigned byte.
  return methodRefOf(known::KnownNames::runtimeProcMethod(procOf(entry) & 0xFF));
}

// Asks boundProc rather than procOf, so the gaps are collected without an exception.
std::vector<RuntimeEntry> RTSConstants::unboundEntries() const {
  std::vector<RuntimeEntry> out;
  for (RuntimeEntry e : RuntimeEntries::values()) {
    if (!boundProc(e)) out.push_back(e);
  }
  return out;
}

void RTSConstants::checkOrdinal(std::string_view enumName, std::string_view constant,
                                int32_t ordinal, int32_t code) {
  // The switch is read on every call, so turning the checks off silences even a real mismatch.
  // With ordinal 1 and code 2 the message names the expected 2 but not the 1.
  if (!fe_jbc::ModelChecks::assertionChecks() || ordinal == code) return;
  throw u::InternalError("inconsistency, class " + std::string(enumName) + "." +
                         std::string(constant) + ".ordinal() should be equal to " +
                         std::to_string(code));
}

}  // namespace qjit::rts
