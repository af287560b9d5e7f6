/*
 * Resolves constant-pool references of one class being compiled into the entries its code
 * generator uses. initContext must run first, since it binds the context to the class, its parsed
 * class file and an empty cache with one slot per pool index. Member resolution goes through
 * resolveClass for the owning class, then looks up the member, checks access and applies the rules
 * of the requesting instruction. What an entry is stays with the context's virtual operations; the
 * code here only asks for its state, class or member. The rest reads constants, builds cache
 * records for method handles and invokedynamic, and extracts Code attributes.
 */
#include "compiler/baseline/AbstractBaseline.h"

#include <cstring>

#include "compiler/base/CompilerError.h"
#include "compiler/base/Diagnostics.h"
#include "compiler/base/ErrorUtil.h"
#include "compiler/base/NameTable.h"
#include "compiler/be_386/JavaDesc.h"
#include "compiler/fe/JUtil.h"
#include "compiler/fe/Numerate.h"
#include "compiler/fe/ObjectModelAttrs.h"
#include "compiler/fe/pcO.h"
#include "compiler/fe_jbc/JavaClassParser.h"
#include "compiler/fe_jbc/JbcFront.h"
#include "compiler/known/KnownNames.h"
#include "compiler/rts/RTSConstants.h"
#include "compiler/rts/ReferenceValues.h"
#include "compiler/verifier/BcVerifier.h"

namespace qjit::baseline {

namespace {

constexpr const char* kModule = "src/baseline/AbstractBaseline";

// Gives a reference into the class file's own pool, not a copy. The negative test comes first
// because the cast to size_t would turn -1 into a huge index. The three resolvers below each have
// a local named entry that hides this function, so they reach the pool through tagged, tagOf or
// index1.
const u::ConstantPoolEntry& entry(const BaselineCPContext& ctx, int32_t i) {
  const std::vector<u::ConstantPoolEntry>& pool = ctx.classFile->constantPool;
  if (i < 0 || static_cast<size_t>(i) >= pool.size()) {
    u::Traps::indexOutOfBounds(i, static_cast<int64_t>(pool.size()));
  }
  return pool[static_cast<size_t>(i)];
}

// Bounds are checked before the tag, so a bad index traps in entry and only a wrong kind of
// constant reaches the assertion. Each caller passes its own line number, which tells a failure in
// one caller from the same failure in another.
const u::ConstantPoolEntry& tagged(const BaselineCPContext& ctx, int32_t i, int32_t tag, int line) {
  const u::ConstantPoolEntry& e = entry(ctx, i);
  u::Assert::check(e.tag() == tag, kModule, line);
  return e;
}

std::string text(const fe::Name& n) {
  return n.str();
}

// The class, member and descriptor names of member reference i.
struct MemberRef {
  int32_t classIndex;
  fe::Name name;
  fe::Name descriptor;
};

// In these records a NameAndType entry (tag 12) holds the name in index2 and the descriptor in
// index1, hence the swapped order of the two reads. The tag of entry i itself is not checked here;
// callers have done that, or rely on the tag check of the NameAndType entry.
MemberRef memberRef(const BaselineCPContext& ctx, int32_t i) {
  const u::ConstantPoolEntry& e = entry(ctx, i);
  const u::ConstantPoolEntry& nt = tagged(ctx, e.index2(), 12, 1126);
  return {e.index1(), AbstractBaseline::utf8Text(ctx, nt.index2()),
          AbstractBaseline::utf8Text(ctx, nt.index1())};
}

std::string qualified(fe::JMember* m) {
  return text(m->qualifiedName(true, false));
}

// The incompatible-class-change entry for class k: the context class
// records k among its references first.
BaselineCPContext::Entry incompatible(BaselineCPContext& ctx, int32_t i, fe::JClass* k) {
  ctx.cls->addRef(k, 0, true);
  return ctx.linkError(i, fe::stdexc_IncompatibleClassChangeError, text(k->className()));
}

// The qualifying class is the one the reference names, not the one that declares the member.
// Protected access depends on that difference, so callers must pass the class from the pool entry
// even when the member was found further up.
bool isAccessible(BaselineCPContext& ctx, fe::JMember* member, fe::JClass* qualifying) {
  return !AbstractBaseline::accessChecks(ctx.cls) ||
         fe::pcO::isAccessibleDefault(member, qualifying, ctx.cls);
}

// The stub body of the first class on the chain from cls that is not
// ordinary (a class that failed to load or verify), or none.
const fe::NodeTriple* classError(fe::JClass* cls) {
  // The special attribute acts as a gate: without it the chain is not walked. With it, the walk
  // starts at cls itself, so an ordinary class whose superclass is a stub reports the superclass's
  // error.
  if (fe::JUtil::specialClassAttr(cls) == nullptr) return nullptr;
  for (fe::JClass* c = cls; c != nullptr; c = c->superclass()) {
    if (!c->isOrdinary()) return c->classAttrBody();
  }
  return nullptr;
}

fe::JClass* javaLangObject(BaselineCPContext& ctx) {
  fe::JClass* object = ctx.cls->lookupNested(fe::NameTable::wellKnown().javaLangObject, true);
  u::Assert::check(object != nullptr, kModule, 1190);
  return object;
}

// Finds the method for a reference whose class is pending, without looking at the invoke kind.
// That keeps the result valid for every instruction using index i, so resolveMethodRef can cache
// it and apply the checks that depend on the kind afterwards.
BaselineCPContext::Entry lookupMethod(BaselineCPContext& ctx, int32_t i, fe::IRType* o) {
  auto* cls = dynamic_cast<fe::JClass*>(o);
  if (cls == nullptr) {
    // An array type: its methods are java.lang.Object's.
    if (fe::pcO::arrayDims(o) == 0) u::Traps::guardTrap();
    cls = javaLangObject(ctx);
  }
  const bool interfaceRef = AbstractBaseline::tagOf(ctx, i) == 11;
  // Tag 11 must name an interface and tag 10 a class; either mismatch is an incompatible class
  // change. For an array type cls is now java.lang.Object, which is no interface, so an array
  // reached through tag 11 ends here too.
  if (cls->isInterface() != interfaceRef) return incompatible(ctx, i, cls);
  MemberRef r = memberRef(ctx, i);
  fe::JClass* searched = cls;
  // An interface method reference the interface does not declare may name
  // one of java.lang.Object's.
  if (interfaceRef && cls->findMethod(r.name, r.descriptor) == nullptr &&
      cls->findMethodInSupers(r.name, r.descriptor) == nullptr) {
    // Only the class searched changes. cls stays the interface the reference names, because the
    // access check and the NoSuchMethodError text below must still refer to that one.
    searched = javaLangObject(ctx);
  }
  fe::JMethod* m = searched->findMethodInSupers(r.name, r.descriptor);
  if (m == nullptr) {
    return ctx.linkError(i, fe::stdexc_NoSuchMethodError,
                         text(cls->className()) + "." + text(r.name) + text(r.descriptor));
  }
  if (!isAccessible(ctx, m, cls)) {
    return ctx.linkError(
        i, fe::stdexc_IllegalAccessError,
        "tried to access method " + qualified(m) + " from class " + text(ctx.cls->className()));
  }
  return ctx.pendingEntry({nullptr, m});
}

}  // namespace

// This and the six bodies after it have no return statement, so they rely on failAt not returning.
// A context that reaches one of them lacks the override its generator has to supply.
BaselineCPContext::Entry BaselineCPContext::linkError(int32_t, int8_t, const std::string&) {
  u::Assert::failAt(kModule, 300);
}
BaselineCPContext::Entry BaselineCPContext::resolvedEntry(int32_t, CPItem) {
  u::Assert::failAt(kModule, 304);
}
BaselineCPContext::Entry BaselineCPContext::classErrorEntry(int32_t, Entry) {
  u::Assert::failAt(kModule, 308);
}
BaselineCPContext::Entry BaselineCPContext::pendingEntry(CPItem) {
  u::Assert::failAt(kModule, 312);
}
int32_t BaselineCPContext::entryState(Entry) {
  u::Assert::failAt(kModule, 316);
}
fe::IRType* BaselineCPContext::entryClass(Entry) {
  u::Assert::failAt(kModule, 320);
}
fe::JMember* BaselineCPContext::entryMember(Entry) {
  u::Assert::failAt(kModule, 324);
}

// Must run before any other use of the context. Reassigning the cache also drops all entries kept
// for an earlier class, whose indexes would mean something else in the new pool.
void AbstractBaseline::initContext(BaselineCPContext& ctx, fe::JClass* cls) {
  const void* record = fe::ObjectModelAttrs::classFileOf(cls);
  u::Assert::check(record != nullptr, kModule, 180);
  ctx.cls = cls;
  ctx.classFile = static_cast<const u::ClassFileRecord*>(record);
  ctx.cache.assign(ctx.classFile->constantPool.size(), nullptr);
}

int32_t AbstractBaseline::tagOf(const BaselineCPContext& ctx, int32_t i) {
  return entry(ctx, i).tag();
}
int32_t AbstractBaseline::index1(const BaselineCPContext& ctx, int32_t i) {
  return entry(ctx, i).index1();
}
int32_t AbstractBaseline::index2(const BaselineCPContext& ctx, int32_t i) {
  return entry(ctx, i).index2();
}
fe::Name AbstractBaseline::utf8Text(const BaselineCPContext& ctx, int32_t i) {
  return tagged(ctx, i, 1, 693).text();
}
int32_t AbstractBaseline::intConstant(const BaselineCPContext& ctx, int32_t i) {
  return tagged(ctx, i, 3, 734).intValue;
}
float AbstractBaseline::floatConstant(const BaselineCPContext& ctx, int32_t i) {
  return tagged(ctx, i, 4, 741).floatValue;
}
int64_t AbstractBaseline::longConstant(const BaselineCPContext& ctx, int32_t i) {
  const u::ConstantPoolEntry& e = tagged(ctx, i, 5, 759);
  // Both halves pass through uint32_t so that a negative low word is not sign-extended over the
  // high one. With highWord 1 and intValue -1 the result is 0x1FFFFFFFF, or 8589934591; without
  // the inner cast the OR would set all upper bits and give -1.
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(e.highWord)) << 32) |
                              static_cast<uint32_t>(e.intValue));
}
double AbstractBaseline::doubleConstant(const BaselineCPContext& ctx, int32_t i) {
  return tagged(ctx, i, 6, 766).doubleValue;
}

int32_t AbstractBaseline::stringLiteralIndex(const BaselineCPContext& ctx, int32_t i) {
  const u::ConstantPoolEntry& e = tagged(ctx, i, 8, 780);
  fe::JClassObj* strings = ctx.cls->classObject();
  u::Assert::check(strings != nullptr, kModule, 782);
  return strings->indexOf(utf8Text(ctx, e.index1()));
}

bool AbstractBaseline::accessChecks(fe::JClass* context) {
  // Link-time access checks always run, whatever "VerifyAll" says; only the
  // reflection accessor classes, which reach members of any class, are
  // exempt (as the kernel's resolver exempts them), and only through the
  // trusted (boot) class of that name.
  for (fe::JClass* c = context; c != nullptr; c = c->superclass()) {
    if (c->className().equals(std::string_view("sun/reflect/MagicAccessorImpl"))) {
      return !c->trusted;
    }
    if (!c->isOrdinary()) break;
  }
  return true;
}

// The result may be a class or an array type. For an array, the parts are completed on its element
// class, and an array of primitives has none, so nothing is completed. The resolvers need this
// done before they call findMethod or findMemberInSupers.
fe::IRType* AbstractBaseline::classOfRef(BaselineCPContext& ctx, int32_t i) {
  tagged(ctx, i, 7, 1010);
  fe::IRType* t = ctx.cls->cpClassRef(i);
  u::Assert::check(t != nullptr, kModule, 1012);
  // The element class's members are read by the resolution below.
  if (fe::JClass* e = fe::pcO::arrayElementClass(t)) {
    e->ensureParts((1u << fe::part_methods) | (1u << fe::part_fields));
  }
  return t;
}

rts::OperandValue* AbstractBaseline::constantValue(BaselineCPContext& ctx, int32_t i) {
  auto* type = dynamic_cast<fe::JType*>(classOfRef(ctx, i));
  u::Assert::check(type != nullptr, kModule, 1014);
  return rts::RTSConstants::typeRefOf(type);
}

fe::IRType* AbstractBaseline::methodRefClass(BaselineCPContext& ctx, int32_t i) {
  int32_t tag = tagOf(ctx, i);
  u::Assert::check(tag == 10 || tag == 11, kModule, 1024);
  return classOfRef(ctx, index1(ctx, i));
}

int32_t AbstractBaseline::polymorphicKindOf(BaselineCPContext& ctx, int32_t i) {
  fe::IRType* t = methodRefClass(ctx, i);
  // An array type leaves before the member's name is read, since a method called on an array can't
  // be one of the method-handle kinds.
  if (dynamic_cast<fe::JClass*>(t) == nullptr) return 0;
  return known::KnownNames::methodHandleKind(t, memberRef(ctx, i).name.view());
}

namespace {

// The record kept in cache slot i, or none.
fe::IRObject* cachedRecord(const BaselineCPContext& ctx, int32_t i) {
  // Slots hold either resolver entries or these records, both as untyped pointers. They stay apart
  // because records are stored only for tags 15 and 16, while the resolvers store for tags 7, 9,
  // 10 and 11. Storing a record under one of the resolvers' tags would make a later request read
  // it as an entry.
  if (i < 0 || static_cast<size_t>(i) >= ctx.cache.size()) return nullptr;
  return static_cast<fe::IRObject*>(const_cast<void*>(ctx.cache[static_cast<size_t>(i)]));
}

fe::IRObject* keepRecord(BaselineCPContext& ctx, int32_t i, fe::IRObject* record) {
  if (i >= 0 && static_cast<size_t>(i) < ctx.cache.size())
    ctx.cache[static_cast<size_t>(i)] = record;
  return record;
}

// The internal name of Class entry i.
fe::Name classNameOf(const BaselineCPContext& ctx, int32_t i) {
  // A Class entry keeps its name in index2, unlike String and MethodType entries, whose text is in
  // index1.
  return AbstractBaseline::utf8Text(ctx, tagged(ctx, i, 7, 1296).index2());
}

}  // namespace

fe::IRObject* AbstractBaseline::methodHandleCache(BaselineCPContext& ctx, int32_t i) {
  // A kept record is returned before any check, so the entry and the member reference it points to
  // are examined only on a miss.
  if (fe::IRObject* kept = cachedRecord(ctx, i)) return kept;
  const u::ConstantPoolEntry& e = tagged(ctx, i, 15, 1290);
  const int32_t referenced = tagOf(ctx, e.index1());
  u::Assert::check(referenced == 9 || referenced == 10 || referenced == 11, kModule, 1293);
  MemberRef r = memberRef(ctx, e.index1());
  return keepRecord(ctx, i,
                    be::JavaDesc::makeMethodHandleCPCache(ctx.cls, classNameOf(ctx, r.classIndex),
                                                          r.name, r.descriptor, e.intValue));
}

fe::IRObject* AbstractBaseline::methodTypeCache(BaselineCPContext& ctx, int32_t i) {
  if (fe::IRObject* kept = cachedRecord(ctx, i)) return kept;
  const u::ConstantPoolEntry& e = tagged(ctx, i, 16, 1310);
  return keepRecord(ctx, i,
                    be::JavaDesc::makeMethodTypeCPCache(ctx.cls, utf8Text(ctx, e.index1())));
}

fe::IRObject* AbstractBaseline::invokeHandleCache(BaselineCPContext& ctx, int32_t i) {
  tagged(ctx, i, 10, 1270);
  const int32_t kind = polymorphicKindOf(ctx, i);
  u::Assert::check(kind == 1 || kind == 2, kModule, 1272);
  MemberRef r = memberRef(ctx, i);
  // The record is not put into the cache: slot i belongs to a Methodref, where resolveMethodRef
  // keeps its own entry. Each request therefore builds a new record.
  return be::JavaDesc::makeInvokeHandleCPCache(ctx.cls, r.name, r.descriptor);
}

// Follows the InvokeDynamic entry two ways: index1 selects a row of the BootstrapMethods
// attribute, index2 the NameAndType of the call. The record is then built in a fixed sequence of
// begin, one add per static argument in order, and end, with the same count n at both ends. The
// result is not cached, but the method handles and method types it uses are, through their own
// slots.
fe::IRObject* AbstractBaseline::invokeDynamicCache(BaselineCPContext& ctx, int32_t i) {
  const u::ConstantPoolEntry& e = tagged(ctx, i, 18, 1330);
  u::ParsedAttribute bootstrap;
  const u::ClassFileRecord& file = *ctx.classFile;
  const bool found =
      fe_jbc::jbcFront::findAttribute(file, file.attributes, file.attributesCount,
                                      fe::NameTable::makeName("BootstrapMethods"), bootstrap);
  u::Assert::check(found, kModule, 1354);
  u::Assert::check(bootstrap.bootstrapMethods != nullptr &&
                       e.index1() < static_cast<int32_t>(bootstrap.bootstrapMethods->size()),
                   kModule, 1356);
  const u::BootstrapMethodEntry& method =
      (*bootstrap.bootstrapMethods)[static_cast<size_t>(e.index1())];
  // The bootstrap handle comes before the record is begun because the begin call takes it as an
  // argument.
  fe::IRObject* bootMethod = methodHandleCache(ctx, method.methodRef);
  const u::ConstantPoolEntry& nt = tagged(ctx, e.index2(), 12, 1360);
  const int32_t n =
      method.arguments == nullptr ? 0 : static_cast<int32_t>(method.arguments->size());
  be::CodeSegmentDef* record = be::JavaDesc::beginInvokeDynamicCPCache(
      ctx.cls, utf8Text(ctx, nt.index2()), utf8Text(ctx, nt.index1()), bootMethod, n);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t index = (*method.arguments)[static_cast<size_t>(k)];
    be::InvokeDynamicArgument arg;
    arg.tag = tagOf(ctx, index);
    switch (arg.tag) {
      case 3:
        // Going through uint32_t keeps the upper half of bits zero: the constant -1 becomes
        // 0xFFFFFFFF rather than 64 set bits.
        arg.bits = static_cast<uint32_t>(intConstant(ctx, index));
        break;
      case 4: {
        const float f = floatConstant(ctx, index);
        uint32_t bits = 0;
        // Copies the representation instead of converting the value, so 1.0f is passed as
        // 0x3F800000, not as 1, and NaN patterns and negative zero survive.
        std::memcpy(&bits, &f, sizeof bits);
        arg.bits = bits;
        break;
      }
      case 5:
        arg.bits = static_cast<uint64_t>(longConstant(ctx, index));
        break;
      case 6: {
        const double v = doubleConstant(ctx, index);
        std::memcpy(&arg.bits, &v, sizeof arg.bits);
        break;
      }
      case 7:
        // Class and String arguments are both passed as plain text and told apart by arg.tag. The
        // class is only named here; it is not resolved or verified.
        arg.text = classNameOf(ctx, index);
        break;
      case 8:
        arg.text = utf8Text(ctx, index1(ctx, index));
        break;
      case 15:
        arg.record = methodHandleCache(ctx, index);
        break;
      case 16:
        arg.record = methodTypeCache(ctx, index);
        break;
      default:
        break;  // the record refuses the tag
    }
    be::JavaDesc::addInvokeDynamicArgument(record, k, arg);
  }
  return be::JavaDesc::endInvokeDynamicCPCache(record, n);
}

// Gives the entry for Class entry i, computing it once. For an array the checks are made on the
// element class, but the entry stands for the whole array type t. Failures become link-error
// entries rather than stopping the compilation.
BaselineCPContext::Entry AbstractBaseline::resolveClass(BaselineCPContext& ctx, int32_t i) {
  if (i >= 0 && static_cast<size_t>(i) < ctx.cache.size() && ctx.cache[static_cast<size_t>(i)]) {
    return ctx.cache[static_cast<size_t>(i)];
  }
  fe::IRType* t = classOfRef(ctx, i);
  fe::JClass* e = fe::pcO::arrayElementClass(t);
  BaselineCPContext::Entry entry;
  if (e == nullptr) {
    // No element class means an array of primitives such as [I, which has nothing to verify and no
    // access to check.
    entry = ctx.pendingEntry({t, nullptr});
  } else {
    fe::Numerate::numberClass(e);
    // Verification has to come before classError, which is how a failure found by the verifier
    // becomes visible here. Swapping the two would let a class that has just failed verification
    // continue as a usable one.
    verifier::bcVerifier::verifyClass(e);
    if (const fe::NodeTriple* error = classError(e)) {
      // A load or verification error takes precedence over an access error, since it is tested
      // first and carries the code and message from the stub body.
      entry = ctx.linkError(i, error->code, text(error->message));
    } else if (accessChecks(ctx.cls) && !e->isAccessibleFrom(ctx.cls)) {
      entry = ctx.linkError(i, fe::stdexc_IllegalAccessError,
                            "tried to access class " + text(e->className()) + " from class " +
                                text(ctx.cls->className()));
    } else if (fe::JUtil::arrayOfSpecialClass(e)) {
      entry = ctx.resolvedEntry(i, {t, nullptr});
    } else {
      entry = ctx.pendingEntry({t, nullptr});
    }
  }
  // Link errors and resolved entries are kept as well as pending ones, so a later request for i
  // gets the same pointer without verifying again.
  ctx.cache.at(static_cast<size_t>(i)) = entry;
  return entry;
}

// Works in two stages. The first finds the field and caches a result that depends only on index i;
// the second tests it against isStatic and isPut on every request. Fields of classes that are
// already loaded leave between the two and are never cached.
BaselineCPContext::Entry AbstractBaseline::resolveFieldRef(BaselineCPContext& ctx, int32_t i,
                                                           bool isStatic, bool isPut) {
  const u::ConstantPoolEntry& ref = tagged(ctx, i, 9, 1060);
  BaselineCPContext::Entry entry = ctx.cache.at(static_cast<size_t>(i));
  MemberRef r = memberRef(ctx, i);
  if (entry == nullptr) {
    BaselineCPContext::Entry c = resolveClass(ctx, ref.index1());
    switch (ctx.entryState(c)) {
      case BaselineCPContext::kLinkError:
        entry = ctx.classErrorEntry(i, c);
        break;
      case BaselineCPContext::kLoaded:
        // A temporary value: entry holds the class entry, not a field, until the test for kLoaded
        // below replaces it. It must not reach the cache slot.
        entry = c;
        break;
      case BaselineCPContext::kPending: {
        fe::IRType* o = ctx.entryClass(c);
        auto* cls = dynamic_cast<fe::JClass*>(o);
        if (cls == nullptr) {
          if (fe::pcO::arrayDims(o) == 0) u::Traps::guardTrap();
          // Arrays have no fields that a field reference could name, so a valid array type gives
          // NoSuchFieldError; a type that is neither a class nor an array traps.
          entry = ctx.linkError(i, fe::stdexc_NoSuchFieldError, text(r.name));
          break;
        }
        fe::JVarMember* f = cls->findMemberInSupers(r.name, r.descriptor);
        if (f == nullptr) {
          entry = ctx.linkError(i, fe::stdexc_NoSuchFieldError, text(r.name));
        } else if (!isAccessible(ctx, f, cls)) {
          entry = ctx.linkError(i, fe::stdexc_IllegalAccessError,
                                "tried to access field " + qualified(f) + " from class " +
                                    text(ctx.cls->className()));
        } else {
          entry = ctx.pendingEntry({nullptr, f});
        }
        break;
      }
      default:
        u::Traps::caseTrap();
    }
    if (ctx.entryState(entry) == BaselineCPContext::kLoaded) {
      // Through the kernel's view of the loaded class; not kept.
      auto* owner = dynamic_cast<fe::JClass*>(ctx.entryClass(entry));
      if (owner == nullptr) u::Traps::guardTrap();
      fe::JVarMember* f = fe::JUtil::resolveField(ctx.cls, owner, r.name, r.descriptor, isStatic);
      u::Assert::check(f != nullptr, kModule, 1101);
      return ctx.resolvedEntry(i, {nullptr, f});
    }
    ctx.cache[static_cast<size_t>(i)] = entry;
  }
  switch (ctx.entryState(entry)) {
    case BaselineCPContext::kLinkError:
      return entry;
    case BaselineCPContext::kPending: {
      fe::JMember* f = ctx.entryMember(entry);
      // Checked after caching because different instructions can share index i. If a getfield has
      // cached an instance field, a getstatic on the same index gets an error entry while the slot
      // keeps the good one for the next getfield.
      if (f->isStatic() != isStatic) return incompatible(ctx, i, f->ownerClass());
      // A final field may be written only from the class that declares it. If A declares final x
      // and its subclass B puts to B.x, the lookup finds A's field, whose owner is not B, and the
      // put becomes an IllegalAccessError.
      if (isPut && f->isFinal() && f->ownerClass() != ctx.cls) {
        return ctx.linkError(i, fe::stdexc_IllegalAccessError,
                             "tried to put to final field " + qualified(f) + " in class " +
                                 text(ctx.cls->className()));
      }
      return entry;
    }
    default:
      u::Assert::failAt(kModule, 1120);
  }
}

// Has the same two stages as resolveFieldRef: a lookup cached by index, then checks that depend on
// kind and run on every request. Errors and replacement methods from the second stage are returned
// but not stored, because another invoke kind may use the same index with a different outcome.
BaselineCPContext::Entry AbstractBaseline::resolveMethodRef(BaselineCPContext& ctx, int32_t i,
                                                            int32_t kind) {
  int32_t tag = tagOf(ctx, i);
  u::Assert::check(tag == 10 || tag == 11, kModule, 1140);
  BaselineCPContext::Entry entry = ctx.cache.at(static_cast<size_t>(i));
  if (entry == nullptr) {
    BaselineCPContext::Entry c = resolveClass(ctx, index1(ctx, i));
    switch (ctx.entryState(c)) {
      case BaselineCPContext::kPending:
        entry = lookupMethod(ctx, i, ctx.entryClass(c));
        break;
      case BaselineCPContext::kLinkError:
        entry = ctx.classErrorEntry(i, c);
        break;
      case BaselineCPContext::kLoaded: {
        fe::IRType* o = ctx.entryClass(c);
        if (dynamic_cast<fe::JClass*>(o) == nullptr) {
          // A loaded array type has no class to resolve against, so its method is looked up in
          // java.lang.Object and comes back as a pending or link-error entry, which is cached like
          // the others.
          entry = lookupMethod(ctx, i, javaLangObject(ctx));
        } else {
          entry = c;
        }
        break;
      }
      default:
        u::Traps::caseTrap();
    }
    if (ctx.entryState(entry) == BaselineCPContext::kLoaded) {
      auto* owner = dynamic_cast<fe::JClass*>(ctx.entryClass(entry));
      if (owner == nullptr) u::Traps::guardTrap();
      MemberRef r = memberRef(ctx, i);
      fe::JMethod* m =
          fe::JUtil::resolveMethod(ctx.cls, owner, r.name, r.descriptor, kind == kInvokeStatic);
      u::Assert::check(m != nullptr, kModule, 1170);
      // Returned without being cached, with the static flag already passed to resolveMethod; the
      // checks for pending methods further down are not reached.
      return ctx.resolvedEntry(i, {nullptr, m});
    }
    ctx.cache[static_cast<size_t>(i)] = entry;
  }
  const int32_t state = ctx.entryState(entry);
  if (state == BaselineCPContext::kLinkError) return entry;
  u::Assert::check(state == BaselineCPContext::kPending, kModule, 1180);
  auto* m = dynamic_cast<fe::JMethod*>(ctx.entryMember(entry));
  if (m == nullptr) u::Traps::guardTrap();
  const fe::WellKnownNames& w = fe::NameTable::wellKnown();
  if (kind == kInvokeSpecial && m->nameString().equals(w.init)) {
    fe::IRType* referenced = classOfRef(ctx, index1(ctx, i));
    // Constructors are not inherited, yet the lookup also searches superclasses. If Sub has no
    // constructor taking an int but Super has, a call to Sub's finds Super's; the owner differs
    // from the referenced class, so the link fails.
    if (m->ownerClass() != referenced) {
      return ctx.linkError(i, fe::stdexc_NoSuchMethodError, qualified(m));
    }
  }
  if (m->isStatic() != (kind == kInvokeStatic)) return incompatible(ctx, i, m->ownerClass());
  if (kind == kInvokeInterface && m->isPrivate()) return incompatible(ctx, i, m->ownerClass());
  fe::JMethod* selected = m;
  // Constructors and private methods are called exactly as resolved. Other invokespecial targets,
  // such as super.f(), need the selection below because the resolved method need not be the
  // nearest implementation.
  if (kind == kInvokeSpecial && !m->nameString().equals(w.init) && !m->isPrivate()) {
    // The method the call selects from the context class's superclass
    // chain.
    fe::OverrideResult found;
    fe::pcO::findOverride(ctx.cls, m, found);
    switch (found.kind) {
      case 0:
        selected = found.method != nullptr ? found.method : m;
        break;
      case 1:
        return ctx.linkError(i, fe::stdexc_AbstractMethodError, qualified(m));
      case 3:
        return incompatible(ctx, i, m->ownerClass());
      default:
        u::Traps::caseTrap();
    }
  }
  // Applies only when the compiler is set to a level before Java 8: an abstract method owned by a
  // class not marked abstract then fails at link time. From 8 on the entry is returned as it is.
  if (selected->isAbstract() && !selected->ownerClass()->isAbstract() &&
      !u::CompilerEnv::sinceJava(8)) {
    return ctx.linkError(i, fe::stdexc_AbstractMethodError, qualified(selected));
  }
  // A method chosen by findOverride gets a fresh pending entry, leaving the slot with the method
  // the reference itself resolves to.
  return selected == m ? entry : ctx.pendingEntry({nullptr, selected});
}

int32_t AbstractBaseline::classFileMethodIndex(const BaselineCPContext& ctx, fe::JMethod* method) {
  const u::ClassFileRecord& record = *ctx.classFile;
  const int32_t count =
      record.methods == nullptr ? 0 : static_cast<int32_t>(record.methods->size());
  for (int32_t m = 0; m < count; ++m) {
    const u::MethodInfoRecord* entry = (*record.methods)[static_cast<size_t>(m)];
    // Compares the method object the class gives for each name and descriptor, not the texts
    // themselves, so method must come from ctx.cls. A method inherited from a superclass matches
    // no row unless findMethod returns that same object, and the search then ends in the failure
    // below.
    if (ctx.cls->findMethod(utf8Text(ctx, entry->nameIndex),
                            utf8Text(ctx, entry->descriptorIndex)) == method) {
      return m;
    }
  }
  u::Assert::failAt(kModule, 1403);
}

const u::ParsedCode* AbstractBaseline::findAttribute(const BaselineCPContext& ctx, int32_t m) {
  const u::ClassFileRecord& record = *ctx.classFile;
  if (record.methods == nullptr || m < 0 || static_cast<size_t>(m) >= record.methods->size()) {
    u::Traps::indexOutOfBounds(m, record.methods == nullptr ? 0 : record.methods->size());
  }
  const u::MethodInfoRecord* method = (*record.methods)[static_cast<size_t>(m)];
  u::ParsedAttribute found;
  if (!fe_jbc::jbcFront::findAttribute(record, method->attributes, method->attributesCount,
                                       fe_jbc::JavaClassParser::name(fe_jbc::ParserName::Code),
                                       found)) {
    // A normal outcome, not an error: abstract and native methods carry no Code attribute. Callers
    // must test for null before passing the result to codeAttributeOf.
    return nullptr;
  }
  return found.code;
}

// Copies the bytecode and the exception table into the native compiler's form. The 16-bit fields
// become signed, so a handlerPc of 40000 is stored as -25536 and has to be masked with 0xFFFF to
// get 40000 back. Absent code or an absent table leaves the corresponding member as CodeAttribute
// initialises it.
CodeAttribute AbstractBaseline::codeAttributeOf(const u::ParsedCode& code) {
  CodeAttribute a;
  a.maxStack = static_cast<int16_t>(code.maxStack);
  a.maxLocals = static_cast<int16_t>(code.maxLocals);
  if (code.code != nullptr) a.code = *code.code;
  if (code.exceptionTable != nullptr) {
    for (const u::ExceptionTableEntry& e : *code.exceptionTable) {
      // Rows keep their order, which matters because the first matching handler in the table wins.
      a.exceptionTable.push_back({static_cast<int16_t>(e.startPc), static_cast<int16_t>(e.endPc),
                                  static_cast<int16_t>(e.handlerPc),
                                  static_cast<int16_t>(e.catchType)});
    }
  }
  return a;
}

}  // namespace qjit::baseline
