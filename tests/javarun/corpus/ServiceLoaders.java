import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.Iterator;
import java.util.NoSuchElementException;
import java.util.ServiceConfigurationError;
import java.util.ServiceLoader;

/** ServiceLoader over META-INF/services files of a class-path directory, with java's texts. */
public class ServiceLoaders {
  public interface Greeter {
    String greet();
  }

  public static class English implements Greeter {
    public String greet() {
      return "hello";
    }
  }

  public static class French implements Greeter {
    public String greet() {
      return "bonjour";
    }
  }

  public static class NotAGreeter {}

  public static class Failing implements Greeter {
    public Failing() {
      throw new IllegalStateException("no greeting today");
    }

    public String greet() {
      return "?";
    }
  }

  public interface Unused {}

  static File root;

  static void write(String service, String text) throws IOException {
    File f = new File(root, "META-INF/services/" + service);
    f.getParentFile().mkdirs();
    FileOutputStream out = new FileOutputStream(f);
    out.write(text.getBytes("UTF-8"));
    out.close();
  }

  static String clean(Object o) {
    return String.valueOf(o).replace(root.getPath(), "ROOT");
  }

  static void walk(String title, ServiceLoader<?> loader) {
    StringBuilder sb = new StringBuilder(title + ":");
    Iterator<?> it = loader.iterator();
    for (int i = 0; i < 10; i++) {
      try {
        if (!it.hasNext()) {
          sb.append(" end");
          break;
        }
        Object p = it.next();
        sb.append(' ').append(p instanceof Greeter ? ((Greeter) p).greet() : p.getClass().getName());
      } catch (ServiceConfigurationError e) {
        sb.append(" [").append(clean(e.getMessage())).append(e.getCause() == null ? "" : " cause " + e.getCause()).append(']');
      }
    }
    System.out.println(sb);
  }

  public static void main(String[] args) throws Exception {
    root = new File(System.getProperty("java.io.tmpdir"), "qvm-services-" + System.nanoTime());
    root.mkdirs();
    try {
      String g = Greeter.class.getName();
      write(g, "# greeters\nServiceLoaders$English  # the first\n\n  ServiceLoaders$French\nServiceLoaders$English\n"
          + "ServiceLoaders$NotAGreeter\nServiceLoaders$Missing\nServiceLoaders$Failing\n");
      write(Unused.class.getName(), "# nothing\n");
      write(NotAGreeter.class.getName(), "ServiceLoaders$English extra\n");
      write(English.class.getName(), "\n#\n9Start\n");
      write(French.class.getName(), "a.b-c\n");
      URLClassLoader cl = new URLClassLoader(new URL[] {new URL("file:" + root.getPath() + "/")});
      ServiceLoader<Greeter> loader = ServiceLoader.load(Greeter.class, cl);
      System.out.println(loader);
      walk("first", loader);
      walk("second (made ones first)", loader);
      loader.reload();
      walk("after reload", loader);
      walk("unused", ServiceLoader.load(Unused.class, cl));
      walk("none", ServiceLoader.load(Runnable.class, cl));
      walk("installed", ServiceLoader.loadInstalled(Greeter.class));
      walk("context loader", ServiceLoader.load(Greeter.class));
      Thread.currentThread().setContextClassLoader(cl);
      ServiceLoader<Greeter> ctx = ServiceLoader.load(Greeter.class);
      Iterator<Greeter> it = ctx.iterator();
      System.out.println("context: " + it.next().greet() + " " + it.next().greet());
      try {
        it.remove();
      } catch (UnsupportedOperationException e) {
        System.out.println("remove: " + e);
      }
      for (Class<?> c : new Class<?>[] {NotAGreeter.class, English.class, French.class}) {
        try {
          // Java 8 reports a malformed file at hasNext, java 17 at next.
          Iterator<?> bad = ServiceLoader.load(c, cl).iterator();
          bad.hasNext();
          bad.next();
          System.out.println(c + " no error");
        } catch (ServiceConfigurationError e) {
          System.out.println(clean(e));
        }
      }
      try {
        ServiceLoader.load(null, cl);
      } catch (NullPointerException e) {
        System.out.println("null service: " + e.getMessage());
      }
      Iterator<Unused> empty = ServiceLoader.load(Unused.class, cl).iterator();
      try {
        empty.next();
      } catch (NoSuchElementException e) {
        System.out.println("next at end: " + e.getClass().getName());
      }
    } finally {
      for (String n : new String[] {"ServiceLoaders$Greeter", "ServiceLoaders$Unused", "ServiceLoaders$NotAGreeter", "ServiceLoaders$English", "ServiceLoaders$French"}) {
        new File(root, "META-INF/services/" + n).delete();
      }
      new File(root, "META-INF/services").delete();
      new File(root, "META-INF").delete();
      root.delete();
    }
  }
}
