// Hand-built reference classes for the collector's tests, and the fields
// of their instances.
#pragma once

#include <cstring>
#include <initializer_list>

#include "runtime/jobject/declared/ExportedDeclarations.h"
#include "runtime/memory/gc/WeakRefs.h"
#include "tests/runtime/memory/gc/MarkerFixture.h"

namespace gctest {

namespace decl = qkrn::jobject::ExportedDeclarations;
using qkrn::memory::gc::WeakRefs;

// Reference, its three kinds, a user subclass of WeakReference and a
// subclass of Reference of no known kind; instances of 64 bytes: lock word,
// referent, queue, next, discovered, timestamp. The referent is outside the
// offset list, as reference classes lay it out.
struct ReferenceClasses {
  RefClass* reference;
  RefClass* soft;
  RefClass* weak;
  RefClass* phantom;
  RefClass* myWeak;
  RefClass* odd;

  static RefClass* make(uint32_t level, const char* name, std::initializer_list<RefClass*> above) {
    auto* c = new RefClass(0, 48, tags::WEAK_REF);
    c->offsets = {0x20, 0x28, 0x30, 1};
    c->td()->refFieldOffs = reinterpret_cast<uint64_t>(c->offsets.data());
    c->td()->level = level;
    uint32_t lvl = 1;
    for (RefClass* a : above) c->td()->setAncestorAt(lvl++, a->td());
    c->td()->setAncestorAt(level, c->td());
    std::strcpy(reinterpret_cast<char*>(c->cls->bytes + 0x130), name);
    c->td()->name = 0x130;
    return c;
  }
  static ReferenceClasses& get() {
    static ReferenceClasses* classes = [] {
      auto* r = new ReferenceClasses;
      r->reference = make(1, "java.lang.ref.Reference", {});
      r->soft = make(2, "java.lang.ref.SoftReference", {r->reference});
      r->weak = make(2, "java.lang.ref.WeakReference", {r->reference});
      r->phantom = make(2, "java.lang.ref.PhantomReference", {r->reference});
      r->myWeak = make(3, "test.MyWeak", {r->reference, r->weak});
      r->odd = make(2, "test.OddReference", {r->reference});
      return r;
    }();
    WeakRefs::referenceClass = classes->reference->td();
    WeakRefs::softClass = classes->soft->td();
    WeakRefs::weakClass = classes->weak->td();
    WeakRefs::phantomClass = classes->phantom->td();
    return *classes;
  }
};

inline uint64_t& refField(uint64_t header, int offset) {
  return slot(header, 0x11 + offset);
}
inline uint64_t& referent(uint64_t h) {
  return refField(h, decl::ReferenceObj::REFERENT_OFFSET_VAL);
}
inline uint64_t& next(uint64_t h) {
  return refField(h, decl::ReferenceObj::NEXT_OFFSET_VAL);
}
inline uint64_t& discovered(uint64_t h) {
  return refField(h, decl::ReferenceObj::DISCOVERED_OFFSET_VAL);
}
inline uint64_t& timestamp(uint64_t h) {
  return refField(h, decl::ReferenceObj::TIMESTAMP_OFFSET_VAL);
}

}  // namespace gctest
