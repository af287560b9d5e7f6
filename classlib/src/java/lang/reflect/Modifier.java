package java.lang.reflect;

/** The modifier bits of classes and members and their text. */
public class Modifier {
  public static final int PUBLIC = 0x00000001;
  public static final int PRIVATE = 0x00000002;
  public static final int PROTECTED = 0x00000004;
  public static final int STATIC = 0x00000008;
  public static final int FINAL = 0x00000010;
  public static final int SYNCHRONIZED = 0x00000020;
  public static final int VOLATILE = 0x00000040;
  public static final int TRANSIENT = 0x00000080;
  public static final int NATIVE = 0x00000100;
  public static final int INTERFACE = 0x00000200;
  public static final int ABSTRACT = 0x00000400;
  public static final int STRICT = 0x00000800;
  static final int BRIDGE = 0x00000040;
  static final int VARARGS = 0x00000080;
  static final int SYNTHETIC = 0x00001000;
  static final int ENUM = 0x00004000;

  public Modifier() {}

  public static boolean isPublic(int mod) {
    return (mod & PUBLIC) != 0;
  }

  public static boolean isPrivate(int mod) {
    return (mod & PRIVATE) != 0;
  }

  public static boolean isProtected(int mod) {
    return (mod & PROTECTED) != 0;
  }

  public static boolean isStatic(int mod) {
    return (mod & STATIC) != 0;
  }

  public static boolean isFinal(int mod) {
    return (mod & FINAL) != 0;
  }

  public static boolean isSynchronized(int mod) {
    return (mod & SYNCHRONIZED) != 0;
  }

  public static boolean isVolatile(int mod) {
    return (mod & VOLATILE) != 0;
  }

  public static boolean isTransient(int mod) {
    return (mod & TRANSIENT) != 0;
  }

  public static boolean isNative(int mod) {
    return (mod & NATIVE) != 0;
  }

  public static boolean isInterface(int mod) {
    return (mod & INTERFACE) != 0;
  }

  public static boolean isAbstract(int mod) {
    return (mod & ABSTRACT) != 0;
  }

  public static boolean isStrict(int mod) {
    return (mod & STRICT) != 0;
  }

  /** The names of the set bits in the canonical order, separated by spaces. */
  public static String toString(int mod) {
    StringBuilder sb = new StringBuilder();
    String[] names = {"public", "protected", "private", "abstract", "static", "final",
        "transient", "volatile", "synchronized", "native", "strictfp", "interface"};
    int[] bits = {PUBLIC, PROTECTED, PRIVATE, ABSTRACT, STATIC, FINAL, TRANSIENT, VOLATILE,
        SYNCHRONIZED, NATIVE, STRICT, INTERFACE};
    for (int i = 0; i < bits.length; i++) {
      if ((mod & bits[i]) != 0) {
        if (sb.length() > 0) {
          sb.append(' ');
        }
        sb.append(names[i]);
      }
    }
    return sb.toString();
  }

  public static int classModifiers() {
    return PUBLIC | PROTECTED | PRIVATE | ABSTRACT | STATIC | FINAL | STRICT;
  }

  public static int methodModifiers() {
    return PUBLIC | PROTECTED | PRIVATE | ABSTRACT | STATIC | FINAL | SYNCHRONIZED | NATIVE
        | STRICT;
  }

  public static int interfaceModifiers() {
    return PUBLIC | PROTECTED | PRIVATE | ABSTRACT | STATIC | STRICT;
  }

  public static int parameterModifiers() {
    return FINAL;
  }

  public static int constructorModifiers() {
    return PUBLIC | PROTECTED | PRIVATE;
  }

  public static int fieldModifiers() {
    return PUBLIC | PROTECTED | PRIVATE | STATIC | FINAL | TRANSIENT | VOLATILE;
  }
}
