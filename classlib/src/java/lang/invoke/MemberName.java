package java.lang.invoke;

/**
 * A method, constructor or field a handle targets. The kernel reads and fills these fields in
 * this order; {@code slot} is -1 until the kernel resolves the member.
 */
final class MemberName {
  static final int IS_METHOD = 0x10000;
  static final int IS_CONSTRUCTOR = 0x20000;
  static final int IS_FIELD = 0x40000;
  static final int IS_TYPE = 0x80000;
  static final int CALLER_SENSITIVE = 0x100000;
  static final int ALL_KINDS = IS_METHOD | IS_CONSTRUCTOR | IS_FIELD | IS_TYPE;
  static final int MN_REFERENCE_KIND_SHIFT = 24;
  static final int MN_REFERENCE_KIND_MASK = 0xF;

  Class<?> clazz;
  String name;
  Object type;
  int flags;
  long entryPoint;
  int slot;
  Object resolution;

  /** An unresolved member of {@code clazz} reached by the reference kind. */
  MemberName(Class<?> clazz, String name, Object type, int refKind) {
    this.clazz = clazz;
    this.name = name;
    this.type = type;
    int kindBit;
    if (refKind <= 4) {
      kindBit = IS_FIELD;
    } else if (refKind == 8) {
      kindBit = IS_CONSTRUCTOR;
    } else {
      kindBit = IS_METHOD;
    }
    this.flags = kindBit | (refKind << MN_REFERENCE_KIND_SHIFT);
    this.slot = -1;
  }

  int referenceKind() {
    return (flags >>> MN_REFERENCE_KIND_SHIFT) & MN_REFERENCE_KIND_MASK;
  }

  MethodType methodType() {
    return (MethodType) type;
  }

  @Override
  public String toString() {
    return clazz.getName() + "." + name + type;
  }
}
