// The texts under which the compiler's output names things: link names of
// methods, variables, types and data objects, class names for descriptors and
// object files, and the Java descriptors of members. Every text is a new,
// not interned name.
#pragma once

#include <cstdint>

#include "compiler/base/TextBuffer.h"
#include "compiler/fe/JClass.h"

namespace qjit::fe {

// Class-name flags.
enum ClassNameFlag : uint32_t {
  cn_plain = 0x1,
  cn_loaderSuffix = 0x2,
  cn_parentheses = 0x4,
  cn_escapeDescriptor = 0x8,
  cn_keepSlash = 0x20,
  cn_dots = 0x40,
  cn_escape = 0x80,
  cn_backquote = 0x100,
};

struct ObjNames {
  // While set, names leave out the "%@<id>" suffix of a class's run-time
  // id: names in object files must be the same in every request.
  static bool omitClassIds();
  static void setOmitClassIds(bool omit);

  static Name linkName(IRObject* object, bool qualify);
  static Name classLinkName(JClass* cls, uint32_t flags);
  static Name methodLinkName(JClass* a, JClass* b, JClass* c);
  static Name formatLinkName(JClass* cls, int32_t n, bool qualify);
  static Name memberDescriptor(JMember* member);
  static Name methodDescriptorName(JMethod* method);
  static Name prefixName(int32_t n, const Name& name);
  static void escapeName(const Name& name, TextBuffer& buffer);
  static void appendClassName(TextBuffer& buffer, JClass* cls, uint32_t flags);
  static void typeDescriptor(IRType* type, TextBuffer& buffer, uint32_t flags);
  // Appends the parameters and, with cn_parentheses, "(" ... ")" and the result.
  // Answers whether a parameter was written.
  static bool methodDescriptor(JMethod* method, TextBuffer& buffer, uint32_t flags);
};

}  // namespace qjit::fe
