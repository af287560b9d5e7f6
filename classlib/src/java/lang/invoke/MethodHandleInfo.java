package java.lang.invoke;

/** What a direct method handle was made from: its reference kind, class, name and type. */
public interface MethodHandleInfo {
  int REF_getField = 1;
  int REF_getStatic = 2;
  int REF_putField = 3;
  int REF_putStatic = 4;
  int REF_invokeVirtual = 5;
  int REF_invokeStatic = 6;
  int REF_invokeSpecial = 7;
  int REF_newInvokeSpecial = 8;
  int REF_invokeInterface = 9;

  int getReferenceKind();

  Class<?> getDeclaringClass();

  String getName();

  MethodType getMethodType();

  int getModifiers();

  /** The member as a reflective object of the expected kind. */
  <T extends java.lang.reflect.Member> T reflectAs(Class<T> expected, MethodHandles.Lookup lookup);

  /** Whether the member is a method or constructor of variable arity; never a field. */
  default boolean isVarArgs() {
    int kind = getReferenceKind();
    if (kind >= REF_getField && kind <= REF_putStatic) return false;
    return (getModifiers() & 0x80) != 0;
  }

  /** The name of a reference kind: "getField" for 1 through "invokeInterface" for 9. */
  static String referenceKindToString(int referenceKind) {
    switch (referenceKind) {
      case REF_getField:
        return "getField";
      case REF_getStatic:
        return "getStatic";
      case REF_putField:
        return "putField";
      case REF_putStatic:
        return "putStatic";
      case REF_invokeVirtual:
        return "invokeVirtual";
      case REF_invokeStatic:
        return "invokeStatic";
      case REF_invokeSpecial:
        return "invokeSpecial";
      case REF_newInvokeSpecial:
        return "newInvokeSpecial";
      case REF_invokeInterface:
        return "invokeInterface";
      default:
        throw new IllegalArgumentException("invalid reference kind: " + referenceKind);
    }
  }

  /** "kind class.name:type", as in "invokeStatic p.C.m:(int)void". */
  static String toString(int kind, Class<?> defc, String name, MethodType type) {
    if (name == null || type == null) throw new NullPointerException();
    return referenceKindToString(kind) + " " + defc.getName() + "." + name + ":" + type;
  }
}
