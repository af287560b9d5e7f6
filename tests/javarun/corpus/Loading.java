import java.io.Serializable;
import java.net.URL;
import java.net.URLClassLoader;
import pa.Counter;

/**
 * Loading, linking and initialisation as a program sees them: class literals and forName
 * without initialisation, forName with it, absent classes, array classes, the loaders of
 * library and application classes, and a second loader over the class path that defines its
 * own copy of a class with its own static state.
 */
public class Loading {
  static class Lazy {
    static {
      System.out.println("Lazy initialised");
    }

    static int value = 5;
  }

  interface Marker {}

  static class Impl implements Marker, Serializable {}

  public static void main(String[] args) throws Exception {
    Class<?> literal = Lazy.class;
    System.out.println("literal " + literal.getName());
    ClassLoader system = ClassLoader.getSystemClassLoader();
    Class<?> quiet = Class.forName("Loading$Lazy", false, system);
    System.out.println("forName without initialising: same class " + (quiet == literal));
    Class<?> loud = Class.forName("Loading$Lazy");
    System.out.println("forName initialised it: " + (loud == literal) + " " + Lazy.value);
    for (String name : new String[] {"no.such.Type", "Loading$Absent", "[Lno.such.Type;",
        "java.lang.String[]"}) {
      try {
        Class.forName(name);
        System.out.println("found " + name);
      } catch (ClassNotFoundException e) {
        // The texts for array names are the virtual machine's own.
        System.out.println("ClassNotFoundException "
            + (name.indexOf('[') < 0 ? e.getMessage() : "for an array name"));
      }
    }
    Class<?> strings = Class.forName("[Ljava.lang.String;");
    System.out.println(strings.getName() + " " + (strings == String[].class) + " "
        + int[][].class.getName() + " " + int[][].class.getComponentType().getName() + " "
        + strings.getSuperclass().getName() + " " + strings.getInterfaces().length + " "
        + int.class.getName() + " " + int.class.isPrimitive() + " " + void.class.getName());
    System.out.println(Marker.class.isInterface() + " " + Marker.class.getSuperclass() + " "
        + Object.class.getSuperclass() + " " + Impl.class.getSuperclass().getName() + " "
        + Impl.class.getInterfaces().length + " " + Marker.class.isAssignableFrom(Impl.class)
        + " " + Impl.class.isAssignableFrom(Marker.class) + " "
        + Marker.class.isInstance(new Impl()) + " " + Object[].class.isAssignableFrom(
        String[][].class) + " " + Object[].class.isAssignableFrom(int[].class) + " "
        + Serializable.class.isAssignableFrom(int[].class));
    System.out.println("application loader is the system loader: "
        + (Loading.class.getClassLoader() == system) + "; String's loader: "
        + String.class.getClassLoader() + "; int[]'s loader: " + int[].class.getClassLoader()
        + "; Loading[]'s loader is the system loader: "
        + (Loading[].class.getClassLoader() == system));
    System.out.println("counter " + Counter.initialised());
    String path = System.getProperty("java.class.path");
    URLClassLoader own = new URLClassLoader(new URL[] {new URL("file:" + path + "/")}, null);
    Class<?> copy = Class.forName("pa.Counter", false, own);
    System.out.println("own copy: " + (copy != Counter.class) + " " + copy.getName() + " "
        + (copy.getClassLoader() == own) + " " + Counter.class.isAssignableFrom(copy));
    Class.forName("pa.Counter", true, own);
    System.out.println("own copy again: " + (Class.forName("pa.Counter", true, own) == copy)
        + "; the system loader's count " + Counter.initialised());
    Class<?> delegated = new URLClassLoader(new URL[] {new URL("file:" + path + "/")}, system)
        .loadClass("pa.Counter");
    System.out.println("a loader with the system loader as parent delegates: "
        + (delegated == Counter.class));
  }
}
