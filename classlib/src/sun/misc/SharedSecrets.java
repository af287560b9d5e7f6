package sun.misc;

/** The access objects through which the library's packages reach each other's internals. */
public class SharedSecrets {
  private static JavaLangAccess javaLangAccess;
  private static JavaUtilZoneAccess javaUtilZoneAccess;

  public static void setJavaLangAccess(JavaLangAccess access) {
    javaLangAccess = access;
  }

  public static JavaLangAccess getJavaLangAccess() {
    return javaLangAccess;
  }

  public static void setJavaUtilZoneAccess(JavaUtilZoneAccess access) {
    javaUtilZoneAccess = access;
  }

  /** The zone access, java.util's LocalZone initialised first when it has not registered. */
  public static JavaUtilZoneAccess getJavaUtilZoneAccess() {
    if (javaUtilZoneAccess == null) {
      try {
        Class.forName("java.util.LocalZone", true, null);
      } catch (ClassNotFoundException e) {
        throw new InternalError(e.toString());
      }
    }
    return javaUtilZoneAccess;
  }
}
