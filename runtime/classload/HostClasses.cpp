/*
 * Keeps a process-wide map from a class to its host class, guarded by one mutex. Both calls turn
 * references into body addresses for the map, and hostOf turns the stored body back into a
 * reference.
 */
#include "runtime/classload/HostClasses.h"

#include <mutex>
#include <unordered_map>

#include "runtime/typedesc/classobj/ClassObject.h"

namespace qkrn::classload {

namespace {

std::mutex tableLock;
// Class body to the host's class body.
std::unordered_map<const void*, const void*>& table() noexcept {
  // Allocated once and never destroyed, so lookups still work while static destructors run at
  // exit.
  static auto* hosts = new std::unordered_map<const void*, const void*>();
  return *hosts;
}

}  // namespace

void HostClasses::record(uint64_t cls, uint64_t host) noexcept {
  using typedesc::classobj::ClassObject;
  std::lock_guard<std::mutex> guard(tableLock);
  // Recording a class again replaces its host.
  table()[ClassObject::fromReference(cls)] = ClassObject::fromReference(host);
}

uint64_t HostClasses::hostOf(uint64_t cls) noexcept {
  using typedesc::classobj::ClassObject;
  if (cls == 0) return 0;
  std::lock_guard<std::mutex> guard(tableLock);
  auto it = table().find(ClassObject::fromReference(cls));
  return it == table().end() ? 0 : jobject::JavaObj::toReference(it->second);
}

}  // namespace qkrn::classload
