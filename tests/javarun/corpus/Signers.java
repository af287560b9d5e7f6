import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.InputStream;
import java.util.Arrays;

/**
 * Class signers: a loader defines a class from its class file and gives it signers; the class
 * answers a copy of them each time (changing the copy leaves the class's own), a class
 * without signers and a boot class answer null, and setting them again replaces them.
 */
public class Signers {
  /** The class the loader below defines on its own. */
  public static class Payload {
    @Override
    public String toString() {
      return "payload";
    }
  }

  static final class SigningLoader extends ClassLoader {
    SigningLoader() {
      super(null);
    }

    Class<?> define(String name, byte[] bytes, Object[] signers) {
      Class<?> c = defineClass(name, bytes, 0, bytes.length);
      if (signers != null) {
        setSigners(c, signers);
      }
      return c;
    }

    void resign(Class<?> c, Object[] signers) {
      setSigners(c, signers);
    }
  }

  static byte[] classFile(String name) throws Exception {
    String path = System.getProperty("java.class.path");
    int end = path.indexOf(File.pathSeparatorChar);
    if (end >= 0) {
      path = path.substring(0, end);
    }
    try (InputStream in = new FileInputStream(new File(path, name.replace('.', '/') + ".class"))) {
      ByteArrayOutputStream out = new ByteArrayOutputStream();
      byte[] buffer = new byte[4096];
      for (int n; (n = in.read(buffer)) > 0; ) {
        out.write(buffer, 0, n);
      }
      return out.toByteArray();
    }
  }

  public static void main(String[] args) throws Exception {
    byte[] bytes = classFile("Signers$Payload");
    SigningLoader loader = new SigningLoader();
    Object[] given = {"alpha", Integer.valueOf(7), "beta"};
    Class<?> signed = loader.define("Signers$Payload", bytes, given);
    System.out.println("defined by own loader " + (signed.getClassLoader() == loader)
        + ", distinct from the application's " + (signed != Payload.class));

    Object[] first = signed.getSigners();
    Object[] second = signed.getSigners();
    System.out.println("signers " + Arrays.toString(first));
    System.out.println("copies " + (first != given) + " " + (first != second)
        + ", element class " + first.getClass().getName());
    first[0] = "changed";
    System.out.println("after changing a copy " + Arrays.toString(signed.getSigners()));
    given[2] = "shared";
    System.out.println("the array given is kept, not copied " + Arrays.toString(signed.getSigners()));

    String[] typed = {"one", "two"};
    loader.resign(signed, typed);
    Object[] retyped = signed.getSigners();
    System.out.println("replaced " + Arrays.toString(retyped) + " as "
        + retyped.getClass().getSimpleName());
    loader.resign(signed, null);
    System.out.println("cleared " + signed.getSigners());

    System.out.println("unsigned " + Payload.class.getSigners() + ", boot "
        + String.class.getSigners() + ", primitive " + int.class.getSigners() + ", array "
        + int[].class.getSigners());
    Object instance = signed.getDeclaredConstructor().newInstance();
    System.out.println("instance " + instance);
  }
}
