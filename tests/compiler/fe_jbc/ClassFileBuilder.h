// Builds small class files byte by byte for the reader's tests: a constant
// pool with helpers per tag (and raw entries for malformed ones), the header,
// members and attributes. Every field can be set to any value, so each test
// states only what it breaks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qjit::testing {

using Bytes = std::vector<uint8_t>;

// Writes numbers high byte first, as class files store them. Each call returns the writer, so a
// chain can end in .bytes, which callers copy out before a temporary writer is gone.
struct ByteWriter {
  Bytes bytes;
  ByteWriter& u1(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // u1 keeps the low eight bits, so 0x1234 becomes 0x12, 0x34, and bits above the sixteenth are
  // dropped.
  ByteWriter& u2(uint32_t v) { return u1(v >> 8).u1(v); }
  ByteWriter& u4(uint32_t v) { return u2(v >> 16).u2(v); }
  ByteWriter& raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  ByteWriter& text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
};

struct Attr {
  uint16_t name = 0;
  Bytes body;
  std::optional<uint32_t> length;  // the declared length, when not the body's
};

struct Member {
  uint16_t flags = 0;
  uint16_t name = 0;
  uint16_t descriptor = 0;
  std::vector<Attr> attributes;
};

// The helpers append to the pool and return the new entry's index at once, for use in later
// entries, members and attributes. The public fields can be changed until build() writes them out,
// and their values are not checked against each other.
class ClassFileBuilder {
 public:
  uint32_t magic = 0xCAFEBABE;
  uint16_t minor = 0;
  uint16_t major = 52;
  std::optional<uint16_t> poolCount;  // the declared count, when not the real one
  uint16_t flags = 0x21;
  uint16_t thisClass = 0;
  uint16_t superClass = 0;
  std::vector<uint16_t> interfaces;
  std::vector<Member> fields;
  std::vector<Member> methods;
  std::vector<Attr> attributes;
  Bytes trailing;

  // A class named `name` extending java/lang/Object (no superclass for
  // java/lang/Object itself).
  explicit ClassFileBuilder(const std::string& name = "p/A", uint16_t majorVersion = 52)
      : major(majorVersion) {
    // For p/A the pool now starts with Utf8 #1, Class #2, Utf8 #3 and Class #4, so a test's first
    // own entry is #5. For java/lang/Object superClass stays 0.
    thisClass = cls(name);
    if (name != "java/lang/Object") superClass = cls("java/lang/Object");
  }

  uint16_t next() const { return static_cast<uint16_t>(slots_ + 1); }

  // A long or double takes two indexes although its bytes are written once: after one at #5 the
  // next entry is #7.
  uint16_t entry(const Bytes& bytes, int slots = 1) {
    uint16_t index = next();
    pool_.insert(pool_.end(), bytes.begin(), bytes.end());
    slots_ += slots;
    return index;
  }
  uint16_t utf8Bytes(const Bytes& text) {
    ByteWriter w;
    w.u1(1).u2(static_cast<uint32_t>(text.size())).raw(text);
    return entry(w.bytes);
  }
  uint16_t utf8(const std::string& text) { return utf8Bytes(Bytes(text.begin(), text.end())); }
  // Equal texts are not shared: each call adds a Utf8 entry and then the entry that refers to it,
  // and returns the second index.
  uint16_t cls(const std::string& name) { return ref1(7, utf8(name)); }
  uint16_t str(const std::string& text) { return ref1(8, utf8(text)); }
  uint16_t integer(uint32_t v) { return entry(ByteWriter().u1(3).u4(v).bytes); }
  uint16_t floatBits(uint32_t v) { return entry(ByteWriter().u1(4).u4(v).bytes); }
  uint16_t longValue(uint64_t v) {
    return entry(
        ByteWriter().u1(5).u4(static_cast<uint32_t>(v >> 32)).u4(static_cast<uint32_t>(v)).bytes,
        2);
  }
  uint16_t doubleBits(uint64_t v) {
    return entry(
        ByteWriter().u1(6).u4(static_cast<uint32_t>(v >> 32)).u4(static_cast<uint32_t>(v)).bytes,
        2);
  }
  uint16_t nat(const std::string& name, const std::string& descriptor) {
    uint16_t n = utf8(name);
    uint16_t d = utf8(descriptor);
    return entry(ByteWriter().u1(12).u2(n).u2(d).bytes);
  }
  uint16_t memberRef(int tag, const std::string& owner, const std::string& name,
                     const std::string& descriptor) {
    // Six entries in all: Utf8 and Class for the owner, two Utf8 and a NameAndType for the member,
    // then the reference itself, whose index is returned.
    uint16_t c = cls(owner);
    uint16_t t = nat(name, descriptor);
    return entry(ByteWriter().u1(static_cast<uint32_t>(tag)).u2(c).u2(t).bytes);
  }
  uint16_t methodHandle(int kind, uint16_t reference) {
    return entry(ByteWriter().u1(15).u1(static_cast<uint32_t>(kind)).u2(reference).bytes);
  }
  uint16_t methodType(const std::string& descriptor) { return ref1(16, utf8(descriptor)); }
  uint16_t invokeDynamic(uint16_t bootstrap, const std::string& name, const std::string& desc) {
    uint16_t t = nat(name, desc);
    return entry(ByteWriter().u1(18).u2(bootstrap).u2(t).bytes);
  }

  // Naming an attribute adds a Utf8 entry, so attributes have to be made before build() is called.
  Attr attr(const std::string& name, const Bytes& body) { return Attr{utf8(name), body, {}}; }
  Attr attrU2(const std::string& name, uint16_t value) {
    return attr(name, ByteWriter().u2(value).bytes);
  }
  // A Code attribute: max stack and locals, the code, an exception table of
  // (start, end, handler, catch type) rows and nested attributes.
  Attr code(uint16_t maxStack, uint16_t maxLocals, const Bytes& code,
            const std::vector<std::vector<uint16_t>>& handlers = {},
            const std::vector<Attr>& nested = {}) {
    ByteWriter w;
    w.u2(maxStack).u2(maxLocals).u4(static_cast<uint32_t>(code.size())).raw(code);
    w.u2(static_cast<uint32_t>(handlers.size()));
    for (const auto& h : handlers)
      for (uint16_t v : h) w.u2(v);
    appendAttributes(w, nested);
    return attr("Code", w.bytes);
  }
  // A method returning at once.
  Member method(uint16_t flags, const std::string& name, const std::string& descriptor,
                uint16_t maxLocals = 4) {
    Member m{flags, utf8(name), utf8(descriptor), {}};
    // 0x500 covers native (0x100) and abstract (0x400), whose methods carry no code. The others
    // get the single opcode 0xB1, return, whatever the descriptor says.
    if ((flags & 0x500) == 0) m.attributes.push_back(code(1, maxLocals, {0xB1}));
    return m;
  }
  Member field(uint16_t flags, const std::string& name, const std::string& descriptor) {
    return Member{flags, utf8(name), utf8(descriptor), {}};
  }

  static void appendAttributes(ByteWriter& w, const std::vector<Attr>& attributes) {
    w.u2(static_cast<uint32_t>(attributes.size()));
    for (const Attr& a : attributes) {
      // A declared length replaces the number and leaves the body whole, which lets a test make
      // the two disagree.
      w.u2(a.name).u4(a.length ? *a.length : static_cast<uint32_t>(a.body.size())).raw(a.body);
    }
  }

  Bytes build() const {
    ByteWriter w;
    w.u4(magic).u2(minor).u2(major);
    // The count in a class file is one more than the highest index: four slots give 5.
    w.u2(poolCount ? *poolCount : static_cast<uint32_t>(slots_ + 1)).raw(pool_);
    w.u2(flags).u2(thisClass).u2(superClass).u2(static_cast<uint32_t>(interfaces.size()));
    for (uint16_t i : interfaces) w.u2(i);
    // Fields and methods share one layout, and the fields have to come first.
    for (const auto* table : {&fields, &methods}) {
      w.u2(static_cast<uint32_t>(table->size()));
      for (const Member& m : *table) {
        w.u2(m.flags).u2(m.name).u2(m.descriptor);
        appendAttributes(w, m.attributes);
      }
    }
    appendAttributes(w, attributes);
    w.raw(trailing);
    return w.bytes;
  }

 private:
  uint16_t ref1(int tag, uint16_t index) {
    return entry(ByteWriter().u1(static_cast<uint32_t>(tag)).u2(index).bytes);
  }

  Bytes pool_;
  // Counts indexes rather than entries, so a long adds 2.
  int slots_ = 0;
};

}  // namespace qjit::testing
