// One line per object for heap dumps: address, TSWord, size, descriptor,
// flag words and the type name.
#include <unistd.h>

#include "runtime/jobject/HeapObj.h"
#include "runtime/jobject/JavaArray.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/builtin/BuiltinTypeDescs.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/BStringBuffer.h"

namespace qkrn::jobject {

namespace {

// Renders a heap object as text and writes it to a file descriptor. dump fills a buffer through
// appendDump, which finishes with appendTypeName, and passes the result to writeAll. Short writes
// continue with the remaining bytes; an error or a zero result ends the loop without telling the
// caller.
void writeAll(int fd, const char* text, size_t n) noexcept {
  while (n > 0) {
    const ssize_t w = ::write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

}  // namespace

void HeapObj::appendTypeName(util::BStringBuffer* out, HeapObj* h) noexcept {
  const uint32_t t = h->tsWord;
  // The descriptor word shares storage with mmlNext and adjustDesc, so in these states it is not
  // followed and no name is appended.
  if (t & (tags::FREE | tags::MOVED | tags::DEAD | tags::NO_TYPE_DESC)) return;
  const auto* td = reinterpret_cast<const typedesc::TypeDesc*>(h->typeDesc);
  if ((t & tags::ARRAY) && td == typedesc::builtin::BuiltinTypeDescs::arrayTD()->asTypeDesc()) {
    return;
  }
  // The class object must be found in the registry before isClass and the name are consulted; a
  // descriptor failing any of these tests prints as invalid.
  if (td != nullptr && td->classObject != 0 &&
      typedesc::classobj::ClassObjectRegistry::contains(JavaObj::fromReference(td->classObject)) &&
      td->isClass()) {
    out->appendFormat("%s", reinterpret_cast<const typedesc::ElemTypeDesc*>(td)->nameText());
    return;
  }
  out->append("invalid td");
}

void HeapObj::appendDump(util::BStringBuffer* out, HeapObj* h) noexcept {
  const uint32_t t = h->tsWord;
  out->appendFormat("%zX", reinterpret_cast<uint64_t>(h));
  // The size shown is the TSWord's size bits even for a LARGE object, whose sizeOf reads the
  // separate size word.
  out->appendFormat(" tsword=%8X [sz=%4d] td=%zX", t, static_cast<int>(t & tags::SIZE_MASK),
                    h->typeDesc);
  static constexpr struct {
    uint32_t bit;
    const char* word;
  } kFlags[] = {{tags::MARKED, " mrk"}, {tags::FREE, " fre"},        {tags::MOVED, " mov"},
                {tags::DEAD, " ded"},   {tags::LEAF, " lef"},        {tags::WEAK_REF, " ref"},
                {tags::HASHED, " hsh"}, {tags::HASH_STORED, " ihs"}, {tags::FREE_INT_FIELD, " fif"},
                {tags::LARGE, " lrg"},  {tags::FINALIZABLE, " fin"}, {tags::CHA, " cha"},
                {tags::ARRAY, " arr"}};
  for (const auto& f : kFlags) {
    if (t & f.bit) out->append(f.word);
  }
  // The body is read for a length only if the object is not free, moved or dead; three elements
  // give " arr(3)".
  if ((t & tags::ARRAY) && !(t & tags::FREE_MOVED_DEAD)) {
    out->appendFormat("(%d)", static_cast<int>(reinterpret_cast<JavaArray*>(h->body)->length));
  }
  out->append(' ');
  appendTypeName(out, h);
}

void HeapObj::dump(HeapObj* h, int fd) noexcept {
  // The plain table: dumps are written by the collector too, which must not
  // use the checked one.
  util::BStringBuffer text(&memory::rtalloc::RuntimeAllocator::plainInstance);
  appendDump(&text, h);
  writeAll(fd, text.chars(), static_cast<size_t>(text.getLen()));
  text.free();
}

}  // namespace qkrn::jobject
