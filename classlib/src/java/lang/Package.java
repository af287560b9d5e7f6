package java.lang;

import java.lang.annotation.Annotation;

/**
 * A Java package as a class loader defined it: its name, the title, version and vendor texts
 * its manifest gives for what it implements and for its implementation, and its seal base. The packages of the bootstrap loader come from the
 * kernel's package registry; those of other loaders from their own definePackage.
 */
public class Package implements java.lang.reflect.AnnotatedElement {
  private final String pkgName;
  private final String specTitle;
  private final String specVersion;
  private final String specVendor;
  private final String implTitle;
  private final String implVersion;
  private final String implVendor;
  private final java.net.URL sealBase;
  /** The loader that defined the package; null for the bootstrap loader. */
  private final transient ClassLoader loader;
  /** The package-info class, looked up once on first use of the annotations. */
  private transient Class<?> packageInfo;

  /** The bootstrap loader's packages made so far, by dotted name. */
  private static final java.util.HashMap<String, Package> systemPackages =
      new java.util.HashMap<String, Package>();

  Package(String name, String specTitle, String specVersion, String specVendor, String implTitle,
      String implVersion, String implVendor, java.net.URL sealBase, ClassLoader loader) {
    this.pkgName = name;
    this.specTitle = specTitle;
    this.specVersion = specVersion;
    this.specVendor = specVendor;
    this.implTitle = implTitle;
    this.implVersion = implVersion;
    this.implVendor = implVendor;
    this.sealBase = sealBase;
    this.loader = loader;
  }

  public String getName() {
    return pkgName;
  }

  public String getSpecificationTitle() {
    return specTitle;
  }

  public String getSpecificationVersion() {
    return specVersion;
  }

  public String getSpecificationVendor() {
    return specVendor;
  }

  public String getImplementationTitle() {
    return implTitle;
  }

  public String getImplementationVersion() {
    return implVersion;
  }

  public String getImplementationVendor() {
    return implVendor;
  }

  public boolean isSealed() {
    return sealBase != null;
  }

  /** Whether the package is sealed with respect to the code source url. */
  public boolean isSealed(java.net.URL url) {
    return url.equals(sealBase);
  }

  /**
   * Compares the package's declared version with a desired one, component by component (dotted
   * non-negative decimal numbers; a missing component counts as 0).
   */
  public boolean isCompatibleWith(String desired) throws NumberFormatException {
    if (specVersion == null || specVersion.length() < 1) {
      throw new NumberFormatException("Empty version string");
    }
    int[] have = versionComponents(specVersion);
    int[] want = versionComponents(desired);
    int n = Math.max(have.length, want.length);
    for (int i = 0; i < n; i++) {
      int h = i < have.length ? have[i] : 0;
      int w = i < want.length ? want[i] : 0;
      if (h != w) {
        return h > w;
      }
    }
    return true;
  }

  private static int[] versionComponents(String version) {
    String[] parts = version.split("\\.", -1);
    int[] values = new int[parts.length];
    for (int i = 0; i < parts.length; i++) {
      String part = parts[i];
      boolean digits = part.length() > 0;
      for (int k = 0; k < part.length() && digits; k++) {
        char c = part.charAt(k);
        digits = c >= '0' && c <= '9';
      }
      if (!digits) {
        throw new NumberFormatException("For input string: \"" + part + "\"");
      }
      values[i] = Integer.parseInt(part);
    }
    return values;
  }

  /** The package of that name known to the caller's class loader, or null. */
  public static Package getPackage(String name) {
    ClassLoader l = loaderOf(sun.reflect.Reflection.getCallerClass());
    return l != null ? l.getPackage(name) : getSystemPackage(name);
  }

  /** Every package known to the caller's class loader and its ancestors. */
  public static Package[] getPackages() {
    ClassLoader l = loaderOf(sun.reflect.Reflection.getCallerClass());
    return l != null ? l.getPackages() : getSystemPackages();
  }

  /** The package of a class, as its loader (or the bootstrap loader) knows it; or null. */
  static Package getPackage(Class<?> c) {
    String name = c.getName();
    int dot = name.lastIndexOf('.');
    if (dot < 0) {
      return null;
    }
    name = name.substring(0, dot);
    ClassLoader cl = c.getClassLoader();
    return cl != null ? cl.getPackage(name) : getSystemPackage(name);
  }

  private static ClassLoader loaderOf(Class<?> caller) {
    return caller == null ? null : caller.getClassLoader();
  }

  public int hashCode() {
    return pkgName.hashCode();
  }

  public String toString() {
    String text = "package " + pkgName;
    if (specTitle != null && specTitle.length() > 0) {
      text += ", " + specTitle;
    }
    if (specVersion != null && specVersion.length() > 0) {
      text += ", version " + specVersion;
    }
    return text;
  }

  // ---- Annotations: those of the package-info class ----

  private Class<?> packageInfo() {
    synchronized (this) {
      if (packageInfo == null) {
        Class<?> info;
        try {
          info = Class.forName(pkgName + ".package-info", false, loader);
        } catch (ClassNotFoundException e) {
          info = PackageInfoProxy.class;
        }
        packageInfo = info;
      }
      return packageInfo;
    }
  }

  /** Stands in for a package without a package-info class: it has no annotations. */
  private static final class PackageInfoProxy {}

  public <A extends Annotation> A getAnnotation(Class<A> annotationClass) {
    return packageInfo().getAnnotation(annotationClass);
  }

  public boolean isAnnotationPresent(Class<? extends Annotation> annotationClass) {
    return packageInfo().isAnnotationPresent(annotationClass);
  }

  public <A extends Annotation> A[] getAnnotationsByType(Class<A> annotationClass) {
    return packageInfo().getAnnotationsByType(annotationClass);
  }

  public Annotation[] getAnnotations() {
    return packageInfo().getAnnotations();
  }

  public <A extends Annotation> A getDeclaredAnnotation(Class<A> annotationClass) {
    return packageInfo().getDeclaredAnnotation(annotationClass);
  }

  public <A extends Annotation> A[] getDeclaredAnnotationsByType(Class<A> annotationClass) {
    return packageInfo().getDeclaredAnnotationsByType(annotationClass);
  }

  public Annotation[] getDeclaredAnnotations() {
    return packageInfo().getDeclaredAnnotations();
  }

  // ---- The bootstrap loader's packages, from the kernel's registry ----

  /** The bootstrap loader's package of that dotted name, or null. */
  static Package getSystemPackage(String name) {
    synchronized (systemPackages) {
      Package p = systemPackages.get(name);
      if (p == null) {
        String internal = name.replace('.', '/') + "/";
        String location = getSystemPackage0(internal);
        if (location != null) {
          p = defineSystemPackage(internal, location);
        }
      }
      return p;
    }
  }

  /** Every package of the bootstrap loader, in the registry's order. */
  static Package[] getSystemPackages() {
    String[] names = getSystemPackages0();
    synchronized (systemPackages) {
      Package[] all = new Package[names.length];
      for (int i = 0; i < names.length; i++) {
        String dotted = dottedName(names[i]);
        Package p = systemPackages.get(dotted);
        if (p == null) {
          p = defineSystemPackage(names[i], getSystemPackage0(names[i]));
        }
        all[i] = p;
      }
      return all;
    }
  }

  private static String dottedName(String internal) {
    String dotted = internal.replace('/', '.');
    return dotted.endsWith(".") ? dotted.substring(0, dotted.length() - 1) : dotted;
  }

  /** Makes and remembers a system package; its manifest texts are not read. */
  private static Package defineSystemPackage(String internal, String location) {
    String dotted = dottedName(internal);
    Package p = new Package(dotted, null, null, null, null, null, null, null, null);
    systemPackages.put(dotted, p);
    return p;
  }

  /** The internal names (java/lang/) of the packages in the kernel's registry. */
  private static native String[] getSystemPackages0();

  /** The canonical path of the archive that holds the package (internal name), or null. */
  private static native String getSystemPackage0(String name);
}
