package java.security;

import java.util.HashMap;

/** A class loader that gives each code source one protection domain. */
public class SecureClassLoader extends ClassLoader {
  private final HashMap<CodeSource, ProtectionDomain> pdcache = new HashMap<>(11);

  protected SecureClassLoader(ClassLoader parent) {
    super(parent);
  }

  protected SecureClassLoader() {
    super();
  }

  protected final Class<?> defineClass(String name, byte[] b, int off, int len, CodeSource cs) {
    return defineClass(name, b, off, len, getProtectionDomain(cs));
  }

  protected final Class<?> defineClass(String name, java.nio.ByteBuffer b, CodeSource cs) {
    return defineClass(name, b, getProtectionDomain(cs));
  }

  /** The domain of a code source, made once and then shared (none for a null source). */
  protected ProtectionDomain getProtectionDomain(CodeSource cs) {
    if (cs == null) {
      return null;
    }
    synchronized (pdcache) {
      ProtectionDomain pd = pdcache.get(cs);
      if (pd == null) {
        pd = new ProtectionDomain(cs, this);
        pdcache.put(cs, pd);
      }
      return pd;
    }
  }
}
