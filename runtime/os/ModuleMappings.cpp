/*
 * Walks the process's memory maps and hands out only the mappings that belong to one file. Both
 * ways of opening set the file name and share one start; next then filters by path until the walk
 * ends, and close must follow.
 */
#include "runtime/os/ModuleMappings.h"

#include <cstring>

#include "runtime/os/DynamicLibs.h"

namespace qkrn::os {

namespace {

// Expects fileName to be set already. The maps walk is given the address of pathBuffer, so the
// structure must stay in place until close.
ModuleMappings* startWalk(ModuleMappings* it) noexcept {
  it->finished = 0;
  it->pathBuffer.init();
  ProcMaps::open(&it->maps, true, &it->pathBuffer);
  return it;
}

}  // namespace

ModuleMappings* ModuleMappings::open(ModuleMappings* it, void* handle) noexcept {
  it->fileName.init();
  DynamicLibs::getFileName(handle, it->fileName);
  return startWalk(it);
}

ModuleMappings* ModuleMappings::openFile(ModuleMappings* it, const char* fileName) noexcept {
  it->fileName.init();
  it->fileName.append(fileName);
  return startWalk(it);
}

const ProcMaps::Mapping* ModuleMappings::next(ModuleMappings* it) noexcept {
  while (!it->finished) {
    ProcMaps::next(&it->current, &it->maps);
    if (it->current.endsWalk()) break;
    if (std::strcmp(it->pathBuffer.chars(), it->fileName.chars()) == 0) return &it->current;
  }
  // Further calls skip the loop and return the end record again.
  it->finished = 1;
  it->current = {ProcMaps::ALL_ONES, ProcMaps::ALL_ONES, ProcMaps::ALL_ONES_FLAGS, nullptr};
  return &it->current;
}

void ModuleMappings::close(ModuleMappings* it) noexcept {
  ProcMaps::close(&it->maps);
  it->pathBuffer.free();
  it->fileName.free();
}

uint64_t ModuleMappings::mainProgramBase() noexcept {
  ModuleMappings it;
  open(&it, DynamicLibs::mainHandle());
  const ProcMaps::Mapping* first = next(&it);
  // first points into it.current, which the next call of next would overwrite.
  uint64_t base = first->endsWalk() ? 0 : first->start;
  close(&it);
  return base;
}

}  // namespace qkrn::os
