import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;
import java.lang.reflect.Constructor;
import java.lang.reflect.Method;
import java.lang.reflect.Parameter;
import java.util.List;

/**
 * java.lang.reflect.Parameter of methods and constructors (an inner class's too): names,
 * whether they are recorded, modifiers, types with their type arguments, varargs and
 * annotations. Built twice, with and without javac -parameters.
 */
public class Parameters {
  @Retention(RetentionPolicy.RUNTIME)
  @interface Tag {
    String value();
  }

  public static int sum(final int first, @Tag("second") long second, String... rest) {
    return 0;
  }

  public <T> void generic(List<T> items, T[] array) {}

  public void none() {}

  class Inner {
    Inner(int inside) {}
  }

  static void show(String what, Parameter[] ps) {
    StringBuilder sb = new StringBuilder(what).append(":");
    for (Parameter p : ps) {
      sb.append(" [").append(p).append(" name=").append(p.getName()).append(" present=")
          .append(p.isNamePresent()).append(" mods=").append(p.getModifiers())
          .append(" type=").append(p.getType().getSimpleName()).append(" varargs=")
          .append(p.isVarArgs()).append(" implicit=").append(p.isImplicit())
          .append(" synthetic=").append(p.isSynthetic());
      Tag tag = p.getAnnotation(Tag.class);
      if (tag != null) {
        sb.append(" tag=").append(tag.value());
      }
      sb.append("]");
    }
    System.out.println(sb);
  }

  public static void main(String[] args) throws Exception {
    Method sum = Parameters.class.getMethod("sum", int.class, long.class, String[].class);
    show("sum", sum.getParameters());
    show("generic", Parameters.class.getMethod("generic", List.class, Object[].class)
        .getParameters());
    show("none", Parameters.class.getMethod("none").getParameters());
    Constructor<?> inner = Inner.class.getDeclaredConstructor(Parameters.class, int.class);
    show("inner", inner.getParameters());
    Parameter p = sum.getParameters()[0];
    System.out.println("equal " + p.equals(sum.getParameters()[0]) + " executable "
        + (p.getDeclaringExecutable() == sum || p.getDeclaringExecutable().equals(sum))
        + " copies " + (sum.getParameters() != sum.getParameters()));
    System.out.println("done");
  }
}
