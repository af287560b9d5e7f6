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
}
