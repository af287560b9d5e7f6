package app;

import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;

// Holder's members used from a class whose loader defines its own Box: the
// loader constraints fail every use that names Box in its descriptor. The
// same uses from the application loader's UsesHolder succeed.
public class Driver {
  // Defines app.UsesHolder and lib.Box itself from the class path; leaves
  // every other class (lib.Holder among them) to the application loader.
  static class Split extends ClassLoader {
    Split(ClassLoader parent) {
      super(parent);
    }

    protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
      if (!name.equals("app.UsesHolder") && !name.equals("lib.Box")) {
        return super.loadClass(name, resolve);
      }
      synchronized (this) {
        Class<?> c = findLoadedClass(name);
        if (c != null) {
          return c;
        }
        try {
          byte[] bytes = classBytes(name);
          return defineClass(name, bytes, 0, bytes.length);
        } catch (IOException e) {
          throw new ClassNotFoundException(name, e);
        }
      }
    }
  }

  // The class file from the first class-path directory that holds it.
  static byte[] classBytes(String name) throws IOException {
    String path = System.getProperty("java.class.path");
    String file = name.replace('.', '/') + ".class";
    for (int start = 0; start <= path.length(); ) {
      int end = path.indexOf(':', start);
      if (end < 0) {
        end = path.length();
      }
      InputStream in;
      try {
        in = new FileInputStream(path.substring(start, end) + "/" + file);
      } catch (FileNotFoundException e) {
        start = end + 1;
        continue;
      }
      try {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        byte[] buffer = new byte[4096];
        for (int n; (n = in.read(buffer)) > 0; ) {
          bytes.write(buffer, 0, n);
        }
        return bytes.toByteArray();
      } finally {
        in.close();
      }
    }
    throw new FileNotFoundException(file);
  }

  // Runs the user's five uses in the given order as sites first, first + 1...
  static void sites(int first, Site user, int... order) {
    for (int i = 0; i < order.length; i++) {
      String out;
      try {
        out = String.valueOf(user.apply(order[i]));
      } catch (Throwable t) {
        out = t.getClass().getName();
      }
      System.out.println("site " + (first + i) + ": " + out);
    }
  }

  static Site split() throws Exception {
    ClassLoader split = new Split(Driver.class.getClassLoader());
    Class<?> user = split.loadClass("app.UsesHolder");
    System.out.println("split UsesHolder is another class: " + (user != UsesHolder.class));
    return (Site) user.getDeclaredConstructor().newInstance();
  }

  public static void main(String[] args) throws Exception {
    sites(1, new UsesHolder(), 1, 2, 3, 4, 5);
    // The split loader's Box first: the uses naming Box then fail.
    sites(6, split(), 1, 2, 3, 4, 5);
    // The uses first, which bind Box to the application loader's for a
    // second split loader: defining its own Box then fails.
    sites(11, split(), 2, 3, 4, 5, 1);
  }
}
