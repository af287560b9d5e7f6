package java.security;

/**
 * The code source and permissions of a set of classes. This slice has no permissions yet:
 * a domain records its code source and class loader.
 */
public class ProtectionDomain {
  private final ClassLoader classloader;
  private final CodeSource codesource;

  ProtectionDomain(ClassLoader loader) {
    this(null, loader);
  }

  ProtectionDomain(CodeSource codesource, ClassLoader loader) {
    this.classloader = loader;
    this.codesource = codesource;
  }

  public final CodeSource getCodeSource() {
    return codesource;
  }

  public final ClassLoader getClassLoader() {
    return classloader;
  }
}
