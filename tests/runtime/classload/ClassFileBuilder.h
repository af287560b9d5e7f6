// Writes small class files for parser tests: a constant pool with shared
// Utf8 and Class entries, fields and methods with attributes, and class
// attributes. Tests change a spec (or the finished bytes) to make one fault
// at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace classfile_testing {

using Bytes = std::vector<uint8_t>;

inline void u1(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
}
inline void u2(Bytes& b, uint32_t v) {
  u1(b, v >> 8);
  u1(b, v);
}
inline void u4(Bytes& b, uint32_t v) {
  u2(b, v >> 16);
  u2(b, v);
}
inline void append(Bytes& b, const Bytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}

class Pool {
 public:
  uint32_t utf8(const std::string& s) {
    auto it = utf8s_.find(s);
    if (it != utf8s_.end()) return it->second;
    Bytes e;
    u1(e, 1);
    u2(e, static_cast<uint32_t>(s.size()));
    e.insert(e.end(), s.begin(), s.end());
    return utf8s_[s] = add(e);
  }
  uint32_t cls(const std::string& name) {
    auto it = classes_.find(name);
    if (it != classes_.end()) return it->second;
    const uint32_t n = utf8(name);
    return classes_[name] = raw(7, {n});
  }
  uint32_t nat(const std::string& name, const std::string& descriptor) {
    const uint32_t n = utf8(name), d = utf8(descriptor);
    return raw(12, {n, d});
  }
  uint32_t ref(int tag, const std::string& owner, const std::string& name,
               const std::string& descriptor) {
    const uint32_t c = cls(owner), nt = nat(name, descriptor);
    return raw(tag, {c, nt});
  }
  uint32_t integer(uint32_t v) {
    Bytes e;
    u1(e, 3);
    u4(e, v);
    return add(e);
  }
  uint32_t wide(int tag, uint64_t v) {  // Long 5 or Double 6
    Bytes e;
    u1(e, tag);
    u4(e, static_cast<uint32_t>(v >> 32));
    u4(e, static_cast<uint32_t>(v));
    const uint32_t i = add(e);
    ++next_;
    return i;
  }
  // An entry of a tag with 16-bit operands.
  uint32_t raw(int tag, std::vector<uint32_t> u2s) {
    Bytes e;
    u1(e, tag);
    for (uint32_t v : u2s) u2(e, v);
    return add(e);
  }
  // MethodHandle: kind (one byte) and reference.
  uint32_t methodHandle(uint32_t kind, uint32_t reference) {
    Bytes e;
    u1(e, 15);
    u1(e, kind);
    u2(e, reference);
    return add(e);
  }
  uint32_t add(const Bytes& entry) {
    append(bytes_, entry);
    return next_++;
  }
  uint32_t count() const { return next_; }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  uint32_t next_ = 1;
  std::map<std::string, uint32_t> utf8s_;
  std::map<std::string, uint32_t> classes_;
};

struct Attribute {
  std::string name;
  Bytes body;
  int64_t lengthOverride = -1;  // written instead of the body's length
  int64_t nameIndexOverride = -1;
};

struct Member {
  uint32_t flags;
  std::string name;
  std::string descriptor;
  std::vector<Attribute> attributes;
  int64_t nameIndexOverride = -1;
  int64_t descriptorIndexOverride = -1;
};

// A Code attribute of one `return` (or the given code), with room for 255
// argument slots.
inline Attribute code(Bytes instructions = {0xB1}) {
  Bytes b;
  u2(b, 4);
  u2(b, 300);
  u4(b, static_cast<uint32_t>(instructions.size()));
  append(b, instructions);
  u2(b, 0);
  u2(b, 0);
  return {"Code", b};
}

inline Attribute u2Attribute(const std::string& name, uint32_t value) {
  Bytes b;
  u2(b, value);
  return {name, b};
}

struct ClassSpec {
  uint32_t minor = 0, major = 52;
  uint32_t flags = 0x21;
  std::string thisName = "p/A";
  std::string superName = "java/lang/Object";  // empty: super index 0
  std::vector<std::string> interfaces;
  std::vector<Member> fields;
  std::vector<Member> methods;
  std::vector<Attribute> attributes;
  // Run on the pool before anything else is added (extra entries).
  std::function<void(Pool&, ClassSpec&)> beforePool;
  // Run after the class's own entries, before members and attributes are
  // written (may add entries, members and attributes).
  std::function<void(Pool&, ClassSpec&)> afterPool;
  // Run on the pool after everything else was added to it.
  std::function<void(Pool&)> lastPool;
  int64_t thisIndexOverride = -1;
  int64_t superIndexOverride = -1;
  std::vector<int64_t> interfaceIndexOverrides;
  // A pool count written instead of the real one.
  int64_t poolCountOverride = -1;

  // A constructor that calls nothing (the verifier is not run).
  ClassSpec& withInit() {
    methods.push_back({0x1, "<init>", "()V", {code()}});
    return *this;
  }
};

inline Bytes attributeBytes(Pool& pool, const Attribute& a) {
  Bytes b;
  u2(b, a.nameIndexOverride >= 0 ? static_cast<uint32_t>(a.nameIndexOverride) : pool.utf8(a.name));
  u4(b, a.lengthOverride >= 0 ? static_cast<uint32_t>(a.lengthOverride)
                              : static_cast<uint32_t>(a.body.size()));
  append(b, a.body);
  return b;
}

inline Bytes build(ClassSpec spec) {
  Pool pool;
  if (spec.beforePool) spec.beforePool(pool, spec);
  const uint32_t thisIndex = pool.cls(spec.thisName);
  const uint32_t superIndex = spec.superName.empty() ? 0 : pool.cls(spec.superName);
  std::vector<uint32_t> interfaceIndexes;
  for (const auto& i : spec.interfaces) interfaceIndexes.push_back(pool.cls(i));
  if (spec.afterPool) spec.afterPool(pool, spec);
  Bytes body;
  auto members = [&](const std::vector<Member>& list) {
    u2(body, static_cast<uint32_t>(list.size()));
    for (const Member& m : list) {
      u2(body, m.flags);
      u2(body,
         m.nameIndexOverride >= 0 ? static_cast<uint32_t>(m.nameIndexOverride) : pool.utf8(m.name));
      u2(body, m.descriptorIndexOverride >= 0 ? static_cast<uint32_t>(m.descriptorIndexOverride)
                                              : pool.utf8(m.descriptor));
      u2(body, static_cast<uint32_t>(m.attributes.size()));
      for (const Attribute& a : m.attributes) append(body, attributeBytes(pool, a));
    }
  };
  Bytes tail;
  u2(tail, spec.flags);
  u2(tail, spec.thisIndexOverride >= 0 ? static_cast<uint32_t>(spec.thisIndexOverride) : thisIndex);
  u2(tail,
     spec.superIndexOverride >= 0 ? static_cast<uint32_t>(spec.superIndexOverride) : superIndex);
  u2(tail, static_cast<uint32_t>(interfaceIndexes.size()));
  for (size_t i = 0; i < interfaceIndexes.size(); ++i) {
    const bool over =
        i < spec.interfaceIndexOverrides.size() && spec.interfaceIndexOverrides[i] >= 0;
    u2(tail, over ? static_cast<uint32_t>(spec.interfaceIndexOverrides[i]) : interfaceIndexes[i]);
  }
  members(spec.fields);
  append(tail, body);
  body.clear();
  members(spec.methods);
  append(tail, body);
  Bytes attrs;
  u2(attrs, static_cast<uint32_t>(spec.attributes.size()));
  for (const Attribute& a : spec.attributes) append(attrs, attributeBytes(pool, a));
  if (spec.lastPool) spec.lastPool(pool);
  Bytes out;
  u4(out, 0xCAFEBABE);
  u2(out, spec.minor);
  u2(out, spec.major);
  u2(out,
     spec.poolCountOverride >= 0 ? static_cast<uint32_t>(spec.poolCountOverride) : pool.count());
  append(out, pool.bytes());
  append(out, tail);
  append(out, attrs);
  return out;
}

}  // namespace classfile_testing
