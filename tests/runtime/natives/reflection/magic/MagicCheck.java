import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.InputStream;
import java.lang.reflect.InvocationTargetException;

/**
 * Impostors of sun.reflect.MagicAccessorImpl gain nothing: Good2 and Evil2 (a subclass of an
 * impostor on the class path) reading a package-private class of another package fail, and so
 * does Evil2 defined with its own impostor by a loader that does not delegate (reading the
 * class files from the directory given as the argument).
 */
public class MagicCheck {
  interface Step {
    String run() throws Exception;
  }

  static String attempt(Step step) {
    try {
      return step.run();
    } catch (LinkageError e) {
      // java refuses the class-path impostor's subclass at loading (no such superclass),
      // qrun at the access (IllegalAccessError): both are refusals.
      return "refused";
    } catch (Exception e) {
      Throwable t = e instanceof InvocationTargetException ? e.getCause() : e;
      return t instanceof LinkageError ? "refused" : t.toString();
    }
  }

  /** Defines sun.reflect.MagicAccessorImpl and Evil2 itself; everything else from its parent. */
  static final class OwnLoader extends ClassLoader {
    private final File dir;

    OwnLoader(ClassLoader parent, File dir) {
      super(parent);
      this.dir = dir;
    }

    @Override
    protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
      if (!name.equals("Evil2") && !name.equals("sun.reflect.MagicAccessorImpl")) {
        return super.loadClass(name, resolve);
      }
      Class<?> c = findLoadedClass(name);
      if (c != null) {
        return c;
      }
      try (InputStream in = new FileInputStream(new File(dir, name.replace('.', '/') + ".class"))) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buf = new byte[4096];
        for (int n; (n = in.read(buf)) > 0; ) {
          out.write(buf, 0, n);
        }
        byte[] b = out.toByteArray();
        return defineClass(name, b, 0, b.length);
      } catch (java.io.IOException e) {
        throw new ClassNotFoundException(name, e);
      }
    }
  }

  public static void main(String[] args) throws Exception {
    System.out.println("Good2: " + attempt(() -> Good2.read()));
    System.out.println("Evil2: " + attempt(() -> Evil2.read()));
    ClassLoader own = new OwnLoader(MagicCheck.class.getClassLoader(), new File(args[0]));
    System.out.println("Evil2 of its own loader: " + attempt(
        () -> (String) own.loadClass("Evil2").getMethod("read").invoke(null)));
    System.out.println("done");
  }
}
