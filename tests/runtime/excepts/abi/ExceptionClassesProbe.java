// Java's own view of the standard exception classes named on the command
// line, one line each: the name, "abstract" or "concrete", whether the class
// has a public no-argument constructor ("noargs" or "-") and a public String
// constructor ("string" or "-"), then its superclasses up to
// java.lang.Object.
import java.lang.reflect.Modifier;

public class ExceptionClassesProbe {
  public static void main(String[] args) throws Exception {
    for (String name : args) {
      Class<?> c = Class.forName(name);
      StringBuilder line = new StringBuilder(name);
      line.append(Modifier.isAbstract(c.getModifiers()) ? " abstract" : " concrete");
      line.append(has(c) ? " noargs" : " -");
      line.append(has(c, String.class) ? " string" : " -");
      for (Class<?> s = c.getSuperclass(); s != null; s = s.getSuperclass()) {
        line.append(' ').append(s.getName());
      }
      System.out.println(line);
    }
  }

  static boolean has(Class<?> c, Class<?>... parameters) {
    try {
      c.getConstructor(parameters);
      return true;
    } catch (NoSuchMethodException e) {
      return false;
    }
  }
}
