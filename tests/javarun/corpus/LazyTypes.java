import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.util.Arrays;
import java.util.EmptyStackException;
import java.util.LinkedList;
import java.util.Stack;

/**
 * Types a class names only in its declarations: parameter, result, field, thrown and caught
 * types, arrays of one and two dimensions of them, library and application classes alike.
 * Reflection lists them without initialising them; the first real use initialises a class,
 * in the program's order; a handler whose class is never loaded still lets other exceptions
 * through.
 */
public class LazyTypes {
  static class Part {
    static {
      System.out.println("Part initialised");
    }

    int size = 3;
  }

  static class PartError extends Exception {
    static {
      System.out.println("PartError initialised");
    }
  }

  static class NeverThrown extends RuntimeException {
    static {
      System.out.println("NeverThrown initialised");
    }
  }

  public Part one;
  public static Part[] many;
  public LinkedList<Part>[][] grid;

  public LazyTypes(Part first, Stack<String> stack) {
  }

  public Part pick(Part a, Part[] list, int n) throws PartError {
    if (n < 0) throw new PartError();
    return n < list.length ? list[n] : a;
  }

  public static Part[][] table(long size, LinkedList<Part> parts) throws EmptyStackException {
    return new Part[(int) size][];
  }

  static int guarded(int n) {
    try {
      if (n > 100) throw new NeverThrown();
      return 10 / n;
    } catch (NeverThrown e) {
      return -1;
    } catch (ArithmeticException e) {
      return -2;
    }
  }

  static String names(Class<?>[] types) {
    StringBuilder out = new StringBuilder();
    for (Class<?> c : types) out.append(out.length() == 0 ? "" : ", ").append(c.getName());
    return out.toString();
  }

  public static void main(String[] args) throws Exception {
    Method[] methods = LazyTypes.class.getDeclaredMethods();
    String[] lines = new String[methods.length];
    for (int i = 0; i < methods.length; i++) {
      Method m = methods[i];
      lines[i] = m.getName() + "(" + names(m.getParameterTypes()) + ") "
          + m.getReturnType().getName() + " throws [" + names(m.getExceptionTypes()) + "]";
    }
    Arrays.sort(lines);
    for (String line : lines) System.out.println(line);
    for (Constructor<?> c : LazyTypes.class.getDeclaredConstructors()) {
      System.out.println("constructor (" + names(c.getParameterTypes()) + ")");
    }
    Field[] fields = LazyTypes.class.getDeclaredFields();
    String[] fieldLines = new String[fields.length];
    for (int i = 0; i < fields.length; i++) {
      fieldLines[i] = fields[i].getName() + " " + fields[i].getType().getName();
    }
    Arrays.sort(fieldLines);
    for (String line : fieldLines) System.out.println(line);
    Class<?> element = LazyTypes.class.getDeclaredField("many").getType().getComponentType();
    System.out.println("element " + element.getName() + " " + (element == Part.class));
    System.out.println("guarded " + guarded(5) + " " + guarded(0));
    System.out.println("before the first instance");
    LazyTypes self = new LazyTypes(null, new Stack<String>());
    Part part = new Part();
    System.out.println("pick " + self.pick(part, new Part[0], 1).size);
    try {
      self.pick(part, new Part[0], -1);
    } catch (PartError e) {
      System.out.println("caught " + e.getClass().getName());
    }
    System.out.println("table " + table(2, new LinkedList<Part>()).length);
    System.out.println("guarded " + guarded(101));
  }
}
