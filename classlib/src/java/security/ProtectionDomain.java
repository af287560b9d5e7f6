package java.security;

/**
 * The code source and permissions of a set of classes. This slice has no code sources or
 * permissions yet: the kernel creates domains, and the class loader is all they record.
 */
public class ProtectionDomain {
  private final ClassLoader classloader;

  ProtectionDomain(ClassLoader loader) {
    this.classloader = loader;
  }

  public final ClassLoader getClassLoader() {
    return classloader;
  }
}
