import java.net.URL;

/** java.lang.Package: the bootstrap loader's packages and those a class loader defines. */
public class Packages {
  /** A loader that opens definePackage, getPackage and getPackages to the program. */
  static final class Definer extends ClassLoader {
    Definer(ClassLoader parent) {
      super(parent);
    }

    Package define(String name, String specTitle, String specVersion, String implVersion,
        URL sealBase) {
      return definePackage(name, specTitle, specVersion, "Spec Vendor", "Impl Title",
          implVersion, "Impl Vendor", sealBase);
    }

    Package get(String name) {
      return getPackage(name);
    }

    Package[] all() {
      return getPackages();
    }
  }

  static String describe(Package p) {
    if (p == null) {
      return "null";
    }
    return p.getName() + " [" + p.getSpecificationTitle() + ", " + p.getSpecificationVersion()
        + ", " + p.getSpecificationVendor() + ", " + p.getImplementationTitle() + ", "
        + p.getImplementationVersion() + ", " + p.getImplementationVendor() + "] "
        + p.toString() + " hash " + (p.hashCode() == p.getName().hashCode());
  }

  static boolean contains(Package[] all, String name) {
    int found = 0;
    for (Package p : all) {
      if (p.getName().equals(name)) {
        found++;
      }
    }
    return found == 1;
  }

  static void compatible(Package p, String desired) {
    try {
      System.out.println("  " + p.getSpecificationVersion() + " compatible with " + desired
          + ": " + p.isCompatibleWith(desired));
    } catch (NumberFormatException e) {
      System.out.println("  " + p.getSpecificationVersion() + " with " + desired + ": " + e);
    }
  }

  public static void main(String[] args) throws Exception {
    // The bootstrap loader's packages.
    Package lang = Package.getPackage("java.lang");
    System.out.println("java.lang: " + describe(lang));
    System.out.println("java.util: " + (Package.getPackage("java.util") != null));
    System.out.println("same object: " + (Package.getPackage("java.lang") == lang));
    System.out.println("no.such.pkg: " + describe(Package.getPackage("no.such.pkg")));
    System.out.println("caf\u00e9: " + describe(Package.getPackage("caf\u00e9")));
    System.out.println("annotations of java.lang: " + lang.getAnnotations().length);
    Package[] all = Package.getPackages();
    System.out.println("getPackages has java.lang once: " + contains(all, "java.lang")
        + ", java.util once: " + contains(all, "java.util"));

    // A loader's own packages.
    Definer d = new Definer(Packages.class.getClassLoader());
    Package ab = d.define("a.b", "Spec Title", "1.2", "7.0", null);
    System.out.println("a.b: " + describe(ab));
    System.out.println("found again: " + (d.get("a.b") == ab) + ", sealed " + ab.isSealed());
    try {
      d.define("a.b", null, null, null, null);
      System.out.println("defined a.b twice");
    } catch (IllegalArgumentException e) {
      System.out.println("second a.b: " + e);
    }
    for (String desired : new String[] {"1", "1.1", "1.2", "1.2.0", "1.2.1", "1.3", "2", "0.9.9",
        "x", "1..2", "-1", ""}) {
      compatible(ab, desired);
    }
    Package empty = d.define("e", null, "", null, null);
    compatible(empty, "1");
    Package none = d.define("n", null, null, null, null);
    compatible(none, "1");
    System.out.println("e: " + describe(empty));
    URL base = new URL("file:/opt/lib/app.jar");
    Package sealed = d.define("s.t", "Sealed", "3", null, base);
    System.out.println("s.t: " + describe(sealed) + " sealed " + sealed.isSealed() + " "
        + sealed.isSealed(new URL("file:/opt/lib/app.jar")) + " "
        + sealed.isSealed(new URL("file:/opt/lib/other.jar")));
    Package cafe = d.define("caf\u00e9", null, null, null, null);
    System.out.println("caf\u00e9 in the loader: " + (d.get("caf\u00e9") == cafe)
        + ", in the system: " + describe(Package.getPackage("caf\u00e9")));
    System.out.println("java.lang through the loader: " + (d.get("java.lang") == lang));
    Package[] mine = d.all();
    System.out.println("loader's packages: a.b " + contains(mine, "a.b") + ", s.t "
        + contains(mine, "s.t") + ", java.lang " + contains(mine, "java.lang"));
    // A loader may define a package its ancestors have: its own comes first then.
    Package ownLang = d.define("java.lang", "Mine", null, null, null);
    System.out.println("own java.lang: " + (d.get("java.lang") == ownLang)
        + ", system's unchanged: " + (Package.getPackage("java.lang") == lang));
    // A child loader sees its parent's packages.
    Definer child = new Definer(d);
    System.out.println("child sees a.b: " + (child.get("a.b") == ab) + ", its own: "
        + describe(child.define("a.b", null, null, null, null)).startsWith("a.b"));
  }
}
