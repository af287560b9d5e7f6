import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.List;
import java.util.function.Function;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * Which class calls: the classes 0 to 6 frames above a method, reflective frames not counted
 * (through Method.invoke and Constructor.newInstance, alone and nested in each other), and
 * Class.forName(String) loading through its caller's loader (from application classes, through
 * Method.invoke and Constructor.newInstance, and from a class of a loader without parent).
 *
 * On the class library built here the frames come from sun.reflect.Reflection.getCallerClass
 * (depth 0 is Reflection itself, 1 the method calling it); on java 17, which has no such
 * method, from StackWalker. Both are called through reflection, so that one class file runs on
 * both.
 */
public class CallerDepths {
  /** The class `depth` frames above the caller of at, or null past the stack's end. */
  static Class<?> at(int depth) throws Exception {
    Method caller;
    try {
      caller = Class.forName("sun.reflect.Reflection").getMethod("getCallerClass", int.class);
    } catch (ClassNotFoundException e) {
      return Walker.at(depth);
    }
    return (Class<?>) caller.invoke(null, depth + 2);
  }

  /** java 17's frames (only java runs this class). */
  static class Walker {
    @SuppressWarnings({"unchecked", "rawtypes"})
    static Class<?> at(int depth) throws Exception {
      Class<?> type = Class.forName("java.lang.StackWalker");
      Class option = Class.forName("java.lang.StackWalker$Option");
      Object walker = type.getMethod("getInstance", option)
          .invoke(null, Enum.valueOf(option, "RETAIN_CLASS_REFERENCE"));
      Function<Stream<Object>, Object> all = new Function<Stream<Object>, Object>() {
        @Override
        public Object apply(Stream<Object> frames) {
          return frames.collect(Collectors.toList());
        }
      };
      List<Object> frames = (List<Object>) type.getMethod("walk", Function.class)
          .invoke(walker, all);
      // Frame 0 is Walker.at, 1 CallerDepths.at, 2 the caller of CallerDepths.at.
      if (depth + 2 >= frames.size()) {
        return null;
      }
      Method declaring = Class.forName("java.lang.StackWalker$StackFrame")
          .getMethod("getDeclaringClass");
      return (Class<?>) declaring.invoke(frames.get(depth + 2));
    }
  }

  static void print(String where) throws Exception {
    StringBuilder sb = new StringBuilder(where + ":");
    for (int depth = 0; depth <= 6; depth++) {
      Class<?> c = at(depth);
      sb.append(' ').append(c == null ? "none" : c.getName());
    }
    System.out.println(sb);
  }

  static class First {
    static void call() throws Exception {
      print("First.call");
      Second.class.getDeclaredMethod("call").invoke(null);
    }
  }

  static class Second {
    static void call() throws Exception {
      print("Second.call (through Method.invoke)");
      new Third().call();
    }
  }

  static class Third {
    void call() throws Exception {
      print("Third.call");
      Fourth.class.getDeclaredConstructor().newInstance();
    }
  }

  static class Fourth {
    Fourth() throws Exception {
      print("Fourth.<init> (through Constructor.newInstance)");
      Fifth.class.getDeclaredMethod("call").invoke(null);
    }
  }

  static class Fifth {
    static void call() throws Exception {
      print("Fifth.call (through Method.invoke from a constructor)");
      Sixth.class.getDeclaredConstructor(String.class).newInstance("twice");
    }
  }

  static class Sixth {
    Sixth(String how) throws Exception {
      print("Sixth.<init> (through Constructor.newInstance " + how + ")");
      Method self = Sixth.class.getDeclaredMethod("again", int.class);
      self.invoke(null, 2);
    }

    /** Calls itself through Method.invoke: every level sees its reflective caller's class. */
    static void again(int left) throws Exception {
      print("Sixth.again(" + left + ")");
      if (left > 0) {
        Sixth.class.getDeclaredMethod("again", int.class).invoke(null, left - 1);
      }
    }
  }

  /** Loads its companion by name from a constructor that Constructor.newInstance runs. */
  public static class Finder {
    public Finder() throws Exception {
      Class<?> c = Class.forName("CallerDepths$Companion");
      System.out.println("forName in a constructor through Constructor.newInstance: "
          + c.getName() + " " + (c.getClassLoader() == Finder.class.getClassLoader()));
    }
  }

  static class Target {
    static {
      System.out.println("Target initialised");
    }
  }

  /** Loaded again by a loader without parent: finds its companion only through that loader. */
  public static class Alone {
    public static String find() throws Exception {
      Class<?> c = Class.forName("CallerDepths$Companion");
      return "Alone found " + c.getName() + " through its own loader: "
          + (c.getClassLoader() == Alone.class.getClassLoader())
          + "; Alone's loader is the system loader: "
          + (Alone.class.getClassLoader() == ClassLoader.getSystemClassLoader());
    }
  }

  public static class Companion {}

  public static void main(String[] args) throws Exception {
    print("main");
    First.call();
    Class<?> direct = Class.forName("CallerDepths$Target");
    System.out.println("forName from main: " + direct.getName() + " "
        + (direct.getClassLoader() == CallerDepths.class.getClassLoader()));
    Method forName = Class.class.getMethod("forName", String.class);
    Object reflective = forName.invoke(null, "CallerDepths$Companion");
    System.out.println("forName through Method.invoke: " + reflective);
    Finder.class.getConstructor().newInstance();
    System.out.println(Alone.find());
    String path = System.getProperty("java.class.path");
    URLClassLoader alone = new URLClassLoader(new URL[] {new URL("file:" + path + "/")}, null);
    Class<?> copy = alone.loadClass("CallerDepths$Alone");
    System.out.println(copy.getMethod("find").invoke(null));
    alone.loadClass("CallerDepths$Finder").getConstructor().newInstance();
    try {
      Class.forName("CallerDepths$Absent");
    } catch (ClassNotFoundException e) {
      System.out.println("ClassNotFoundException " + e.getMessage());
    }
    System.out.println("done");
  }
}
