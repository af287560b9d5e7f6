/*
 * Keeps a linked stack of what root enumeration is visiting and prints it as an indented path or
 * as one line. DescribedScope pushes its own node on construction and unlinks it on destruction,
 * so scopes must end in reverse order. The single static top has no lock, so only one thread may
 * push, pop or print at a time.
 */
#include "runtime/memory/gc/RootDescription.h"

#include "runtime/jobject/HeapObj.h"
#include "runtime/memory/gc/GC.h"
#include "runtime/os/OSConsole.h"
#include "runtime/thread/JavaThread.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::memory::gc {

void RootDescription::push(RootDescription* d) noexcept {
  d->previous = top;
  d->printed = 0;
  d->depth = top == nullptr ? 0 : top->depth + 1;
  top = d;
}

void RootDescription::pop(RootDescription* d) noexcept {
  // d must be the newest entry: top is not compared with it, and popping out of order would unlink
  // entries still in use.
  top = d->previous;
}

void RootDescription::print(const RootDescription* d, int fd) noexcept {
  switch (d->kind) {
    case GROUP:
      os::OSConsole::fprintf(fd, "%s", reinterpret_cast<const char*>(d->a));
      break;
    case TYPE:
      os::OSConsole::fprintf(fd, "type %s",
                             reinterpret_cast<const typedesc::ElemTypeDesc*>(d->a)->nameText());
      break;
    case FIELD:
      // The enumeration describes static slots as slots: field names are
      // not looked up.
      os::OSConsole::fprintf(fd, "field  (%zX)", d->c);
      break;
    case THREAD: {
      util::BStringBuffer name;
      thread::JavaThread::queryName(reinterpret_cast<const thread::ExecEnv*>(d->a), &name);
      os::OSConsole::fprintf(fd, "thread %s", name.chars());
      name.free();
      break;
    }
    case SLOT:
      // The slot is read at print time, so it must still be readable, and its present content is
      // shown.
      os::OSConsole::fprintf(
          fd, "%zX (%zX)", d->a,
          jobject::bodyAddressOfEither(*reinterpret_cast<const uint64_t*>(d->a)));
      break;
    case OBJECT:
      os::OSConsole::fprintf(fd, "(%zX)", d->a);
      break;
    default:
      break;
  }
}

uint32_t RootDescription::printPath(RootDescription* d, int fd) noexcept {
  const uint32_t width = 2 * d->depth;
  // A printed description implies printed ancestors, since the recursion climbs to the first
  // printed one. Depths 0, 1 and 2 indent by 0, 2 and 4; a new entry at depth 2 under printed ones
  // writes just its own line.
  if (d->printed != 0) return width;
  d->printed = 1;
  if (d->previous != nullptr && d->previous->printed == 0) {
    printPath(d->previous, fd);
    os::OSConsole::fprintf(fd, "\n");
  }
  os::OSConsole::writeSpaces(fd, width);
  print(d, fd);
  return width;
}

uint32_t RootDescription::printCurrent(int fd) noexcept {
  if (top == nullptr) {
    os::OSConsole::fprintf(fd, "<unknown root>");
    return 2;
  }
  return printPath(top, fd) + 2;
}

void RootDescription::printChain(const RootDescription* d, int fd) noexcept {
  if (d->previous != nullptr) {
    printChain(d->previous, fd);
    os::OSConsole::fprintf(fd, " -> ");
  }
  print(d, fd);
}

void RootDescription::printCurrentLine(int fd) noexcept {
  if (top == nullptr) {
    os::OSConsole::fprintf(fd, "<unknown root>");
  } else {
    printChain(top, fd);
  }
  os::OSConsole::fprintf(fd, "\n");
}

// The decision is kept in pushed_, so the destructor pops exactly what was pushed even if
// GC::recording changes meanwhile.
DescribedScope::DescribedScope(uint32_t kind, uint64_t a, uint64_t b, uint64_t c) noexcept
    : d_{nullptr, 0, 0, kind, a, b, c}, pushed_(GC::recording != 0) {
  if (pushed_) RootDescription::push(&d_);
}

DescribedScope::~DescribedScope() {
  if (pushed_) RootDescription::pop(&d_);
}

}  // namespace qkrn::memory::gc
