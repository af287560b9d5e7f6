/*
 * Turns a thread's physical stack into a stream of Java-level entries, pulled one at a time. init
 * finds the first frame that names a class; nextRaw loads such a frame into the FrameView, moves
 * current on to the following one, then drains the view, inlined methods before the physical one.
 * next filters that stream by the options. These steps share one cursor over the privileged
 * records, which only moves along the previous links, so a record once passed comes back only
 * after a new init.
 */
#include "runtime/excepts/CallStackWalker.h"

#include "runtime/excepts/CodeSegment.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"

namespace qkrn::excepts {

namespace {

constexpr uint32_t NO_INDEX = 0xffffffffu;

// Null, array and primitive descriptors answer false before the cast, which is valid for a class
// or interface only.
bool hasModifier(const typedesc::TypeDesc* td, uint32_t bits) noexcept {
  if (td == nullptr || !td->isClassOrInterface()) return false;
  return reinterpret_cast<const typedesc::ClassOrInterfTypeDesc*>(td)->hasModifier(bits);
}

typedesc::TypeDesc* voidType() noexcept {
  return reinterpret_cast<typedesc::TypeDesc*>(
      typedesc::builtin::PrimTypeCode::typeDescOf(typedesc::ETC_VOID));
}

}  // namespace

// A slot whose start equals its end counts as free. That is why a zero length is refused: storing
// it would report success yet leave the slot open to the next call.
bool CallStackWalkerSettings::addReflectiveCode(uint64_t start, uint64_t length) noexcept {
  if (length == 0) return false;
  for (CodeRange& range : reflectiveCode) {
    if (range.start == range.end) {
      range = {start, start + length};
      return true;
    }
  }
  return false;
}

void CallStackWalkerSettings::clearReflectiveCode() noexcept {
  for (CodeRange& range : reflectiveCode) range = {};
}

bool CallStackWalkerSettings::isReflectiveCode(uint64_t address) noexcept {
  for (const CodeRange& range : reflectiveCode) {
    // One unsigned comparison checks both bounds. For the range 0x1000 to 0x1040, address 0x1010
    // gives 0x10 < 0x40 and matches, while 0xff0 wraps to a huge value and fails. An unused slot
    // has width 0, so nothing matches it.
    if (address - range.start < range.end - range.start) return true;
  }
  return false;
}

bool CallStackEntry::isReflective() const noexcept {
  return reflective || hasModifier(type, typedesc::mods::METHOD_ACCESSOR_IMPL);
}

bool CallStackEntry::isRuntime() const noexcept {
  return hasModifier(type, typedesc::mods::RUNTIME);
}

void FrameView::reset() noexcept {
  type = nullptr;
  callSite = 0;
  codeStart = 0;
  inlineList = nullptr;
  inlineType = nullptr;
  inlineIndex = NO_INDEX;
  // Starting out exhausted makes the first nextRaw load a frame before it reads the view.
  exhausted = 1;
  calledRecord = nullptr;
}

// The inline list holds 16-bit indices into the type table of the frame's class. No length is
// kept: nextEntry stops at the first index whose table entry is null.
typedesc::TypeDesc* FrameView::inlineTypeAt(uint32_t index) const noexcept {
  const auto* td = reinterpret_cast<const typedesc::ClassOrInterfTypeDesc*>(type);
  const auto* types = reinterpret_cast<const uint64_t*>(td->typesTable);
  return reinterpret_cast<typedesc::TypeDesc*>(types[inlineList[index]]);
}

void FrameView::load(CallStackWalker* walker, const StackFrame* position) noexcept {
  owner = walker;
  type = position->type;
  callSite = position->callSite;
  codeStart = position->codeSegment->start;
  const int32_t head = CodeSegments::inlineListHead(position->codeSegment, callSite);
  if (head < 0) {
    inlineList = nullptr;
    inlineType = nullptr;
    inlineIndex = NO_INDEX;
  } else {
    const auto* td = reinterpret_cast<const typedesc::ClassOrInterfTypeDesc*>(type);
    const auto* meta = reinterpret_cast<const char*>(td->metaInfo);
    int32_t offset;
    __builtin_memcpy(&offset, meta + jobject::ExportedDeclarations::MetaInfo::inlineList_OFFS, 4);
    inlineList = reinterpret_cast<const uint16_t*>(meta + offset);
    inlineIndex = static_cast<uint32_t>(head);
    inlineType = inlineTypeAt(inlineIndex);
  }
  exhausted = 0;
}

// Each call yields one entry and steps past it. If the list resolves to A, void, B, null, the
// calls return A, then B marked reflective, then the physical method, and only that last one sets
// exhausted.
CallStackEntry FrameView::nextEntry() noexcept {
  const typedesc::TypeDesc* invoker = CallStackWalkerSettings::privilegedInvoker;
  if (inlineType == nullptr) {
    const bool reflective = CallStackWalkerSettings::isReflectiveCode(callSite);
    exhausted = 1;
    PrivilegedFrame* record =
        invoker != nullptr && type == invoker ? owner->popPrivilegedFrame() : calledRecord;
    calledRecord = nullptr;
    return {type, callSite, record, reflective};
  }
  bool reflective = false;
  // The void type is a marker, not a method: it is consumed together with the type after it, so a
  // real type must follow.
  if (inlineType == voidType()) {
    reflective = true;
    ++inlineIndex;
    inlineType = inlineTypeAt(inlineIndex);
  }
  typedesc::TypeDesc* entryType = inlineType;
  PrivilegedFrame* record =
      invoker != nullptr && entryType == invoker ? owner->popPrivilegedFrame() : nullptr;
  ++inlineIndex;
  inlineType = inlineTypeAt(inlineIndex);
  return {entryType, 1, record, reflective};
}

PrivilegedFrame* CallStackWalker::popPrivilegedFrame() noexcept {
  PrivilegedFrame* record = privilegedCursor;
  if (record != nullptr) privilegedCursor = record->previous;
  return record;
}

bool CallStackWalker::recordBelow(const FrameHeader* header) const noexcept {
  const auto record = reinterpret_cast<uint64_t>(privilegedCursor);
  // The stack grows down, so a record pushed by a callee lies at a lower address than this frame's
  // header and above the last frame passed.
  return privilegedCursor != nullptr && header != nullptr && record > recordFloor &&
         record < reinterpret_cast<uint64_t>(header);
}

// A frame that names no class (an undescribed invoker) keeps the records
// pushed inside it: they are passed, handed to no frame.
void CallStackWalker::skipToJavaFrame() noexcept {
  while (current != nullptr && !current->hasType()) {
    while (recordBelow(current->frameHeader)) popPrivilegedFrame();
    // Raising the floor to the frame just passed limits the next recordBelow test to the stretch
    // between that frame and its caller.
    if (current->frameHeader != nullptr)
      recordFloor = reinterpret_cast<uint64_t>(current->frameHeader);
    current = FrameWalk::next(&position, current);
  }
}

void CallStackWalker::init(jobject::ExecEnvLayout* ee, int32_t options,
                           CallStackWalker* walker) noexcept {
  walker->options = options;
  walker->privilegedCursor = reinterpret_cast<PrivilegedFrame*>(ee->privilegedFrames);
  walker->view.reset();
  walker->view.owner = walker;
  walker->recordFloor = reinterpret_cast<uint64_t>(walker);
  walker->current = FrameWalk::start(ee, &walker->position);
  // This must come last, as it already compares records with recordFloor and may move
  // privilegedCursor.
  walker->skipToJavaFrame();
}

bool CallStackWalker::nextRaw(CallStackEntry* out) noexcept {
  if (view.exhausted != 0) {
    if (current == nullptr) return false;
    // The view takes its copies now, because the advance below hands both position and current to
    // FrameWalk::next.
    view.load(this, current);
    // A record below this frame that no invoker frame took was pushed by the
    // kernel code this frame called (a privileged-action native): it
    // belongs to this frame.
    if (view.type != CallStackWalkerSettings::privilegedInvoker &&
        recordBelow(current->frameHeader)) {
      view.calledRecord = popPrivilegedFrame();
    }
    recordFloor = reinterpret_cast<uint64_t>(current->frameHeader);
    current = FrameWalk::next(&position, current);
    skipToJavaFrame();
  }
  *out = view.nextEntry();
  return true;
}

// With a runtime entry holding record p followed by an application entry A, SKIP_RUNTIME makes the
// caller see only A, with p as its record. A record still carried when the stack ends is reported
// to nobody.
bool CallStackWalker::next(CallStackEntry* out) noexcept {
  PrivilegedFrame* carried = nullptr;
  CallStackEntry entry;
  while (nextRaw(&entry)) {
    if ((options & SKIP_REFLECTIVE) != 0 && entry.isReflective()) continue;
    if ((options & SKIP_RUNTIME) != 0 && entry.isRuntime()) {
      if (entry.privilegedFrame != nullptr) carried = entry.privilegedFrame;
      continue;
    }
    if (carried != nullptr) entry.privilegedFrame = carried;
    *out = entry;
    return true;
  }
  return false;
}

}  // namespace qkrn::excepts
