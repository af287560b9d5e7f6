import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.Enumeration;
import java.util.jar.JarEntry;
import java.util.jar.JarOutputStream;

/**
 * Resources through class loaders: a directory and a jar on a URLClassLoader (first found,
 * every one, opened, missing), the parent's resources first, Class.getResource's relative and
 * absolute names, the bootstrap loader's class files, the packages a URLClassLoader defines
 * (from a jar's manifest, and without one), Class.getPackage (the unnamed package's Package is
 * Java 9's, not shown), findSystemClass, defineClass without a name, and the class-loading
 * locks of plain and parallel-capable loaders. Paths under the temporary directory print as
 * "$TMP".
 */
public class Resources {
  static String tmp;

  static String shown(URL url) {
    if (url == null) {
      return "null";
    }
    String text = url.toString();
    int at = text.indexOf(tmp);
    return at < 0 ? text : text.substring(0, at) + "$TMP" + text.substring(at + tmp.length());
  }

  static String read(InputStream in) throws IOException {
    if (in == null) {
      return "(no stream)";
    }
    try {
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      byte[] buffer = new byte[256];
      int n;
      while ((n = in.read(buffer)) > 0) {
        out.write(buffer, 0, n);
      }
      return out.toString("UTF-8");
    } finally {
      in.close();
    }
  }

  static byte[] readAll(InputStream in) throws IOException {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    byte[] buffer = new byte[512];
    int n;
    while ((n = in.read(buffer)) > 0) {
      out.write(buffer, 0, n);
    }
    in.close();
    return out.toByteArray();
  }

  static void write(File file, String text) throws IOException {
    file.getParentFile().mkdirs();
    FileOutputStream out = new FileOutputStream(file);
    out.write(text.getBytes("UTF-8"));
    out.close();
  }

  static void addEntry(JarOutputStream jar, String name, String text) throws IOException {
    jar.putNextEntry(new JarEntry(name));
    jar.write(text.getBytes("UTF-8"));
    jar.closeEntry();
  }

  static void delete(File f) {
    File[] children = f.listFiles();
    if (children != null) {
      for (File c : children) {
        delete(c);
      }
    }
    f.delete();
  }

  /** A loader that has one resource of its own. */
  static class OwnResource extends ClassLoader {
    OwnResource(ClassLoader parent) {
      super(parent);
    }

    @Override
    protected URL findResource(String name) {
      return name.equals("a/x.txt") || name.equals("own.txt") ? Resources.class.getResource(
          "/" + Resources.class.getName().replace('.', '/') + ".class") : null;
    }

    Class<?> define(byte[] b) {
      return defineClass(b, 0, b.length);
    }

    Class<?> defineFrom(java.nio.ByteBuffer b) {
      return defineClass("Resources$Payload", b, null);
    }

    Object lock(String name) {
      return getClassLoadingLock(name);
    }

    Class<?> system(String name) throws ClassNotFoundException {
      return findSystemClass(name);
    }
  }

  /** A loader registered as parallel capable. */
  static class Parallel extends ClassLoader {
    static final boolean registered = registerAsParallelCapable();

    Object lock(String name) {
      return getClassLoadingLock(name);
    }
  }

  /** A loader whose superclass is not parallel capable: its registration fails. */
  static class NotParallel extends OwnResource {
    static final boolean registered = registerAsParallelCapable();

    NotParallel() {
      super(null);
    }
  }

  /** Defined a second time, without a name, by another loader. */
  static class Payload {}

  public static void main(String[] args) throws Exception {
    File base = File.createTempFile("resources", "");
    base.delete();
    base.mkdir();
    tmp = base.getCanonicalPath();
    try {
      File dir = new File(base, "dir");
      write(new File(dir, "a/x.txt"), "x from the directory");
      write(new File(dir, "only-dir.txt"), "only in the directory");
      File jarFile = new File(base, "r.jar");
      JarOutputStream jar = new JarOutputStream(new FileOutputStream(jarFile));
      addEntry(jar, "a/x.txt", "x from the jar");
      addEntry(jar, "a/b/only-jar.txt", "only in the jar");
      jar.close();

      URLClassLoader loader = new URLClassLoader(
          new URL[] {new File(tmp, "dir").toURL(), new File(tmp, "r.jar").toURL()},
          null);
      for (String name : new String[] {"a/x.txt", "only-dir.txt", "a/b/only-jar.txt", "missing",
               "/a/x.txt"}) {
        System.out.println(name + ": " + shown(loader.getResource(name)) + " = "
            + read(loader.getResourceAsStream(name)));
        Enumeration<URL> all = loader.getResources(name);
        while (all.hasMoreElements()) {
          System.out.println("  every: " + shown(all.nextElement()));
        }
        Enumeration<URL> own = loader.findResources(name);
        int count = 0;
        while (own.hasMoreElements()) {
          own.nextElement();
          count++;
        }
        System.out.println("  findResources: " + count);
      }
      URLClassLoader child = new URLClassLoader(new URL[0], loader);
      System.out.println("child finds its parent's: " + shown(child.getResource("a/x.txt")));
      OwnResource own = new OwnResource(loader);
      System.out.println("the parent's before its own: " + shown(own.getResource("a/x.txt")));
      System.out.println("its own: " + (own.getResource("own.txt") != null));
      Enumeration<URL> both = own.getResources("a/x.txt");
      int n = 0;
      while (both.hasMoreElements()) {
        both.nextElement();
        n++;
      }
      System.out.println("parent's and own: " + n);
      loader.close();
      child.close();

      // A packaged class from a jar with a manifest, and from a directory without one.
      byte[] counter = readAll(Resources.class.getResourceAsStream("/pa/Counter.class"));
      java.util.jar.Manifest man = new java.util.jar.Manifest();
      man.getMainAttributes().putValue("Manifest-Version", "1.0");
      man.getMainAttributes().putValue("Implementation-Title", "probe");
      man.getMainAttributes().putValue("Specification-Version", "1.2");
      man.getMainAttributes().putValue("Implementation-Version", "main");
      java.util.jar.Attributes section = new java.util.jar.Attributes();
      section.putValue("Implementation-Version", "9");
      section.putValue("Sealed", "true");
      man.getEntries().put("pa/", section);
      File packaged = new File(base, "pa.jar");
      JarOutputStream pj = new JarOutputStream(new FileOutputStream(packaged), man);
      pj.putNextEntry(new JarEntry("pa/Counter.class"));
      pj.write(counter);
      pj.closeEntry();
      pj.close();
      File classes = new File(base, "classes");
      new File(classes, "pa").mkdirs();
      FileOutputStream cf = new FileOutputStream(new File(classes, "pa/Counter.class"));
      cf.write(counter);
      cf.close();
      // Sealing: a sealed package takes no class of another entry; a package met unsealed
      // cannot be sealed later.
      byte[] checker = readAll(Resources.class.getResourceAsStream("/pa/Checker.class"));
      File otherClasses = new File(base, "other");
      new File(otherClasses, "pa").mkdirs();
      FileOutputStream oc = new FileOutputStream(new File(otherClasses, "pa/Checker.class"));
      oc.write(checker);
      oc.close();
      java.util.jar.Manifest sealing = new java.util.jar.Manifest();
      sealing.getMainAttributes().putValue("Manifest-Version", "1.0");
      sealing.getMainAttributes().putValue("Sealed", "true");
      File sealedJar = new File(base, "sealed.jar");
      JarOutputStream sj = new JarOutputStream(new FileOutputStream(sealedJar), sealing);
      sj.putNextEntry(new JarEntry("pa/Checker.class"));
      sj.write(checker);
      sj.closeEntry();
      sj.close();
      File[][] orders = {{packaged, otherClasses}, {classes, sealedJar}};
      for (File[] order : orders) {
        URLClassLoader l = new URLClassLoader(new URL[] {order[0].toURL(), order[1].toURL()},
            null);
        for (String name : new String[] {"pa.Counter", "pa.Checker"}) {
          try {
            Class<?> c = Class.forName(name, false, l);
            System.out.println(order[0].getName() + " then " + order[1].getName() + ": "
                + c.getName() + " loaded, sealed " + c.getPackage().isSealed());
          } catch (SecurityException e) {
            System.out.println(order[0].getName() + " then " + order[1].getName() + ": " + name
                + ": " + e);
          }
        }
        l.close();
      }
      for (File entry : new File[] {packaged, classes}) {
        URLClassLoader l = new URLClassLoader(new URL[] {entry.toURL()}, null);
        Package p = Class.forName("pa.Counter", false, l).getPackage();
        System.out.println(entry.getName() + ": " + p.getName() + ", title "
            + p.getImplementationTitle() + ", spec " + p.getSpecificationVersion() + ", impl "
            + p.getImplementationVersion() + ", sealed " + p.isSealed() + ", "
            + (p.isSealed() ? shown(new URL("file:" + tmp + "/pa.jar")).equals(
                shown(entry.toURL())) : "-"));
        l.close();
      }
    } finally {
      delete(base);
    }

    URL self = Resources.class.getResource("Resources.class");
    System.out.println("own class file: " + (self != null && self.toString().endsWith(
        "Resources.class")));
    System.out.println("absolute: " + Resources.class.getResource("/Resources$Payload.class")
        .toString().endsWith("Resources$Payload.class"));
    InputStream classFile = Resources.class.getResourceAsStream("Resources.class");
    byte[] magic = new byte[4];
    int got = classFile.read(magic);
    classFile.close();
    System.out.printf("magic %d %02x%02x%02x%02x%n", got, magic[0], magic[1], magic[2], magic[3]);
    for (String name : new String[] {"Object.class", "/java/util/HashMap.class",
             "NoSuch.class"}) {
      URL url = String.class.getResource(name);
      System.out.println("String.class.getResource(" + name + "): "
          + (url == null ? "null" : url.toString().endsWith(name.startsWith("/")
              ? name : "java/lang/" + name)));
    }
    InputStream boot = ClassLoader.getSystemResourceAsStream("java/lang/Object.class");
    magic = new byte[4];
    got = boot.read(magic);
    boot.close();
    System.out.printf("boot class file magic %02x%02x%02x%02x%n", magic[0], magic[1], magic[2],
        magic[3]);
    System.out.println("system resource: "
        + (ClassLoader.getSystemResource("java/lang/String.class") != null));
    Enumeration<URL> system = ClassLoader.getSystemResources("java/lang/Thread.class");
    System.out.println("system resources: " + system.hasMoreElements());
    System.out.println("String[].class.getResource: "
        + (String[].class.getResource("Object.class") != null));

    System.out.println("packages: " + String.class.getPackage().getName() + ", "
        + java.util.HashMap.class.getPackage().getName() + ", " + int.class.getPackage() + ", "
        + String[].class.getPackage());

    OwnResource plainLoader = new OwnResource(Resources.class.getClassLoader());
    System.out.println("findSystemClass: "
        + (plainLoader.system("java.lang.String") == String.class)
        + " " + (plainLoader.system("Resources") == Resources.class));
    try {
      plainLoader.system("NoSuchClass");
    } catch (ClassNotFoundException e) {
      System.out.println("findSystemClass(NoSuchClass): " + e);
    }
    InputStream payload = Resources.class.getResourceAsStream("Resources$Payload.class");
    ByteArrayOutputStream bytes = new ByteArrayOutputStream();
    int b;
    while ((b = payload.read()) >= 0) {
      bytes.write(b);
    }
    payload.close();
    Class<?> again = new OwnResource(null).define(bytes.toByteArray());
    System.out.println("defined without a name: " + again.getName() + ", another class: "
        + (again != Payload.class));
    java.nio.ByteBuffer buffer = java.nio.ByteBuffer.allocate(bytes.size() + 10);
    buffer.position(4);
    buffer.put(bytes.toByteArray());
    buffer.flip();
    buffer.position(4);
    Class<?> fromBuffer = new OwnResource(null).defineFrom(buffer);
    System.out.println("defined from a buffer: " + fromBuffer.getName() + ", buffer at "
        + buffer.position() + " of " + buffer.limit() + ", another class: "
        + (fromBuffer != Payload.class && fromBuffer != again));
    java.nio.ByteBuffer readOnly = java.nio.ByteBuffer.wrap(bytes.toByteArray()).asReadOnlyBuffer();
    Class<?> fromReadOnly = new OwnResource(null).defineFrom(readOnly);
    System.out.println("defined from a read-only buffer: " + fromReadOnly.getName()
        + ", buffer at " + readOnly.position() + " of " + readOnly.limit());

    System.out.println("plain loader locks itself: " + (plainLoader.lock("x") == plainLoader));
    System.out.println("registered: " + Parallel.registered + ", not: " + NotParallel.registered);
    Parallel parallel = new Parallel();
    System.out.println("parallel loader's locks: " + (parallel.lock("x") != parallel) + " "
        + (parallel.lock("x") == parallel.lock("x")) + " "
        + (parallel.lock("x") != parallel.lock("y")));
    System.out.println("not parallel: " + (new NotParallel().lock("x") instanceof NotParallel));
  }
}
