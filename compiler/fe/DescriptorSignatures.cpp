/*
 * Reads a method descriptor in two parts, the parameters at once and the result on demand, and
 * caches both per class under the descriptor. resultOf starts behind the closing parenthesis whose
 * position of has stored, so of comes first. Cache and entries are made in the request's arena.
 */
#include "compiler/fe/DescriptorSignatures.h"

#include "compiler/base/CompilerError.h"
#include "compiler/base/Hashtable.h"
#include "compiler/base/RequestArena.h"
#include "compiler/fe/JClass.h"
#include "compiler/fe_jbc/DescriptorScanner.h"

namespace qjit::fe {

namespace {

constexpr const char* kModule = "src/fe/pcO";

void check(bool condition, int line) {
  u::Assert::check(condition, kModule, line);
}

// The class whose name cache a lookup in `cls` reads.
JClass* contextOf(JClass* cls) {
  return cls->stateBit(18) && cls->hostLink != nullptr ? cls->hostLink : cls;
}

}  // namespace

DescriptorSignature& DescriptorSignatures::of(JClass* cls, const Name& d) {
  if (cls->signatureCache != nullptr) {
    DescriptorSignature* known = cls->signatureCache->get(d);
    // An entry read in another context is passed over, and the scan below stores a new one under
    // the same key.
    if (known != nullptr && known->context == contextOf(cls)) return *known;
  }
  check(d.length() > 0 && d.at(0) == '(', 1427);
  // For "(I[J)V" the search starts at 5 and stops at p = 4: the parameters are positions 1 to 3,
  // and the result starts at 5.
  int32_t p = d.length() - 1;
  while (p >= 0 && d.at(p) != ')') --p;
  u::Assert::checkCode(p >= 0, 60, kModule, 1429);
  fe_jbc::DescriptorScanner scanner;
  scanner.initRange(d.text(), 1, p);
  int32_t count = 0;
  // The first pass only counts and checks the form, so a malformed parameter list fails before any
  // type is made or cached.
  while (scanner.hasMore()) {
    check(scanner.next(), 1436);
    ++count;
  }
  u::Assert::checkCode(scanner.position() == p, 90, kModule, 1439);
  auto* signature = RequestArena::current().make<DescriptorSignature>();
  signature->params.reserve(static_cast<size_t>(count));
  scanner.initRange(d.text(), 1, p);
  while (scanner.hasMore()) signature->params.push_back(cls->scanDescriptorType(scanner, d));
  check(scanner.position() == p, 1456);
  check(static_cast<int32_t>(signature->params.size()) == count, 1457);
  signature->close = p;
  signature->context = contextOf(cls);
  if (cls->signatureCache == nullptr) {
    cls->signatureCache =
        RequestArena::current().make<u::HashtableData<Name, DescriptorSignature*>>();
  }
  cls->signatureCache->put(d, signature);
  return *signature;
}

JType* DescriptorSignatures::resultOf(JClass* cls, DescriptorSignature& signature, const Name& d) {
  if (signature.result == nullptr) {
    fe_jbc::DescriptorScanner scanner;
    scanner.initRange(d.text(), signature.close + 1, d.length());
    signature.result = cls->scanDescriptorType(scanner, d);
  }
  return signature.result;
}

}  // namespace qjit::fe
