import java.lang.reflect.Method;

/**
 * Prints what java.lang.Package's natives answer about the bootstrap loader's packages: each
 * registered internal name with its archive, the names Package.getPackages reports, and the
 * answers for names that are not registered.
 */
public class SystemPackages {
  public static void main(String[] args) throws Exception {
    Method one = Package.class.getDeclaredMethod("getSystemPackage0", String.class);
    Method all = Package.class.getDeclaredMethod("getSystemPackages0");
    one.setAccessible(true);
    all.setAccessible(true);
    System.out.println("java.home " + new java.io.File(System.getProperty("java.home"))
        .getCanonicalPath());
    for (String name : (String[]) all.invoke(null)) {
      System.out.println("registered " + name + " " + one.invoke(null, name));
    }
    for (Package p : Package.getPackages()) {
      System.out.println("package " + p.getName());
    }
    for (String name : new String[] {"caf\u00e9/", "java.lang", "java/lang", "no/such/"}) {
      System.out.println("unregistered " + name + " " + one.invoke(null, name));
    }
  }
}
