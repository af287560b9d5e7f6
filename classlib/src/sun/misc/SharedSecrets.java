package sun.misc;

/** The access objects through which the library's packages reach each other's internals. */
public class SharedSecrets {
  private static JavaLangAccess javaLangAccess;

  public static void setJavaLangAccess(JavaLangAccess access) {
    javaLangAccess = access;
  }

  public static JavaLangAccess getJavaLangAccess() {
    return javaLangAccess;
  }

  private static JavaIOAccess javaIOAccess;

  public static void setJavaIOAccess(JavaIOAccess access) {
    javaIOAccess = access;
  }

  /** Console's access object, set by its class's initialisation, which this starts. */
  public static JavaIOAccess getJavaIOAccess() {
    if (javaIOAccess == null) {
      try {
        Class.forName("java.io.Console", true, null);
      } catch (ClassNotFoundException e) {
        throw new InternalError(e);
      }
    }
    return javaIOAccess;
  }
}
