import java.io.IOException;
import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.lang.reflect.Proxy;
import java.lang.reflect.UndeclaredThrowableException;
import java.util.Arrays;

/**
 * java.lang.reflect.Proxy: every argument and result type through the handler, Object's
 * methods, a method two interfaces declare, exceptions (declared, undeclared, unchecked),
 * results that do not unbox, the class's shape and newProxyInstance's errors.
 */
public class Proxies {
  public interface Calc {
    int add(int a, int b);

    long mix(byte b, short s, char c, long l, float f, double d, boolean z);

    double half(double d);

    String name();

    void nothing();

    int[] array(String... parts);

    Object echo(Object o);
  }

  public interface Failing {
    void declared() throws IOException;

    void undeclared();

    String name();
  }

  interface PackageOnly {
    int value();
  }

  static class Recorder implements InvocationHandler {
    @Override
    public Object invoke(Object proxy, Method m, Object[] args) throws Throwable {
      String shown = m.getDeclaringClass().getSimpleName() + "." + m.getName()
          + (args == null ? " no args" : " " + Arrays.deepToString(args));
      System.out.println("handler: " + shown);
      switch (m.getName()) {
        case "add": return (Integer) args[0] + (Integer) args[1];
        case "mix": return 99L;
        case "half": return (Double) args[0] / 2;
        case "name": return "recorder";
        case "array": return new int[] {((Object[]) args[0]).length};
        case "echo": return args[0];
        case "hashCode": return 1234;
        case "equals": return proxy == args[0];
        case "toString": return "Recorder proxy";
        case "declared": throw new IOException("declared failure");
        case "undeclared": throw new Exception("undeclared failure");
        case "value": return 5;
        default: return null;
      }
    }
  }

  public static void main(String[] args) throws Exception {
    ClassLoader loader = Proxies.class.getClassLoader();
    Calc calc = (Calc) Proxy.newProxyInstance(loader, new Class<?>[] {Calc.class},
        new Recorder());
    System.out.println("add " + calc.add(2, 3));
    System.out.println("mix " + calc.mix((byte) 1, (short) 2, 'c', 4L, 5.5f, 6.5, true));
    System.out.println("half " + calc.half(5));
    System.out.println("name " + calc.name());
    calc.nothing();
    System.out.println("array " + calc.array("a", "b", "c")[0]);
    System.out.println("echo " + calc.echo("x"));
    System.out.println("hashCode " + calc.hashCode());
    System.out.println("equals " + calc.equals(calc) + " " + calc.equals("other"));
    System.out.println("toString " + calc);

    Class<?> pc = calc.getClass();
    System.out.println("is proxy " + Proxy.isProxyClass(pc) + " " + Proxy.isProxyClass(Calc.class)
        + " final " + Modifier.isFinal(pc.getModifiers()) + " public "
        + Modifier.isPublic(pc.getModifiers()) + " super " + pc.getSuperclass().getName()
        + " interfaces " + Arrays.toString(pc.getInterfaces()) + " simple name starts "
        + pc.getSimpleName().startsWith("$Proxy"));
    System.out.println("same class " + (Proxy.getProxyClass(loader, Calc.class) == pc));
    System.out.println("constructor " + pc.getConstructor(InvocationHandler.class).getName()
        .equals(pc.getName()));
    System.out.println("handler " + (Proxy.getInvocationHandler(calc) instanceof Recorder));
    try {
      Proxy.getInvocationHandler("no proxy");
    } catch (IllegalArgumentException e) {
      System.out.println("getInvocationHandler: " + e.getMessage());
    }

    Object both = Proxy.newProxyInstance(loader, new Class<?>[] {Failing.class, Calc.class},
        new Recorder());
    System.out.println("both name " + ((Calc) both).name() + " " + ((Failing) both).name());
    Failing failing = (Failing) both;
    try {
      failing.declared();
    } catch (IOException e) {
      System.out.println("declared arrives: " + e.getMessage());
    }
    try {
      failing.undeclared();
    } catch (UndeclaredThrowableException e) {
      System.out.println("undeclared wrapped: " + e.getUndeclaredThrowable().getMessage()
          + " cause " + (e.getCause() == e.getUndeclaredThrowable()));
    }
    Calc broken = (Calc) Proxy.newProxyInstance(loader, new Class<?>[] {Calc.class},
        new InvocationHandler() {
          @Override
          public Object invoke(Object proxy, Method m, Object[] a) {
            if (m.getName().equals("add")) {
              return null;
            }
            if (m.getName().equals("half")) {
              return "not a double";
            }
            throw new IllegalStateException("unchecked from handler");
          }
        });
    try {
      broken.add(1, 2);
    } catch (NullPointerException e) {
      System.out.println("null for int: NullPointerException");
    }
    try {
      broken.half(1);
    } catch (ClassCastException e) {
      System.out.println("wrong result type: ClassCastException");
    }
    try {
      broken.name();
    } catch (IllegalStateException e) {
      System.out.println("unchecked arrives: " + e.getMessage());
    }

    PackageOnly hidden = (PackageOnly) Proxy.newProxyInstance(loader,
        new Class<?>[] {PackageOnly.class}, new Recorder());
    System.out.println("package-private " + hidden.value() + " package "
        + (hidden.getClass().getName().lastIndexOf('.') < 0));

    // newProxyInstance's errors.
    Object[][] bad = {
        {new Class<?>[] {String.class}, "not an interface"},
        {new Class<?>[] {Calc.class, Calc.class}, "repeated"},
    };
    for (Object[] row : bad) {
      try {
        Proxy.newProxyInstance(loader, (Class<?>[]) row[0], new Recorder());
      } catch (IllegalArgumentException e) {
        System.out.println(row[1] + ": " + e.getMessage());
      }
    }
    try {
      Proxy.newProxyInstance(loader, new Class<?>[] {Calc.class}, null);
    } catch (NullPointerException e) {
      System.out.println("null handler: NullPointerException");
    }
    Runnable r = (Runnable) Proxy.newProxyInstance(null, new Class<?>[] {Runnable.class},
        new InvocationHandler() {
          @Override
          public Object invoke(Object proxy, Method m, Object[] a) {
            System.out.println("boot-loader interface " + m.getName());
            return null;
          }
        });
    r.run();
    System.out.println("done");
  }
}
