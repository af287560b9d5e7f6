package java.lang.reflect;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.WeakHashMap;
import sun.reflect.ClassFileWriter;

/**
 * Classes made at run time that implement a list of interfaces and hand every call of their
 * methods (and of equals, hashCode and toString) to an InvocationHandler. A proxy class is
 * named com.sun.proxy.$Proxy<n>, or lies in the package of its non-public interfaces; it is
 * final and has one public constructor taking the handler. The same loader and interface list
 * give the same class.
 */
public class Proxy implements java.io.Serializable {
  private static final long serialVersionUID = -2222568056686623797L;

  protected InvocationHandler h;

  private static final Map<List<Object>, Class<?>> CLASSES = new HashMap<>();
  private static final Map<Class<?>, Boolean> PROXY_CLASSES = new WeakHashMap<>();
  private static final Object BOOT_LOADER = new Object();
  private static int nextNumber;

  private Proxy() {}

  protected Proxy(InvocationHandler h) {
    java.util.Objects.requireNonNull(h);
    this.h = h;
  }

  public static Class<?> getProxyClass(ClassLoader loader, Class<?>... interfaces)
      throws IllegalArgumentException {
    Class<?>[] list = interfaces.clone();
    List<Object> key = new ArrayList<>(list.length + 1);
    key.add(loader == null ? BOOT_LOADER : loader);
    key.addAll(Arrays.asList(list));
    synchronized (CLASSES) {
      Class<?> known = CLASSES.get(key);
      if (known == null) {
        known = define(loader, list);
        CLASSES.put(key, known);
        PROXY_CLASSES.put(known, Boolean.TRUE);
      }
      return known;
    }
  }

  public static Object newProxyInstance(ClassLoader loader, Class<?>[] interfaces,
      InvocationHandler h) throws IllegalArgumentException {
    java.util.Objects.requireNonNull(h);
    Class<?> cl = getProxyClass(loader, interfaces);
    try {
      return cl.getConstructor(InvocationHandler.class).newInstance(h);
    } catch (InvocationTargetException e) {
      Throwable t = e.getCause();
      if (t instanceof RuntimeException) {
        throw (RuntimeException) t;
      }
      throw new InternalError(t.toString(), t);
    } catch (ReflectiveOperationException e) {
      throw new InternalError(e.toString(), e);
    }
  }

  public static boolean isProxyClass(Class<?> cl) {
    if (cl == null) {
      throw new NullPointerException();
    }
    synchronized (CLASSES) {
      return Proxy.class.isAssignableFrom(cl) && PROXY_CLASSES.containsKey(cl);
    }
  }

  public static InvocationHandler getInvocationHandler(Object proxy)
      throws IllegalArgumentException {
    if (!isProxyClass(proxy.getClass())) {
      throw new IllegalArgumentException("not a proxy instance");
    }
    return ((Proxy) proxy).h;
  }

  /** Checks the interfaces, writes the class, defines it and fills its method tables. */
  private static Class<?> define(ClassLoader loader, Class<?>[] interfaces) {
    if (interfaces.length > 65535) {
      throw new IllegalArgumentException("interface limit exceeded");
    }
    HashSet<Class<?>> seen = new HashSet<>();
    String proxyPackage = null;
    for (Class<?> intf : interfaces) {
      Class<?> visible = null;
      try {
        visible = Class.forName(intf.getName(), false, loader);
      } catch (ClassNotFoundException e) {
        // not visible: refused below
      }
      if (visible != intf) {
        throw new IllegalArgumentException(intf + " is not visible from class loader");
      }
      if (!intf.isInterface()) {
        throw new IllegalArgumentException(intf.getName() + " is not an interface");
      }
      if (!seen.add(intf)) {
        throw new IllegalArgumentException("repeated interface: " + intf.getName());
      }
      if (!Modifier.isPublic(intf.getModifiers())) {
        String name = intf.getName();
        int dot = name.lastIndexOf('.');
        String pkg = dot < 0 ? "" : name.substring(0, dot + 1);
        if (proxyPackage == null) {
          proxyPackage = pkg;
        } else if (!pkg.equals(proxyPackage)) {
          throw new IllegalArgumentException("non-public interfaces from different packages");
        }
      }
    }
    if (proxyPackage == null) {
      proxyPackage = "com.sun.proxy.";
    }
    String name = proxyPackage + "$Proxy" + nextNumber++;
    List<Method> methods = proxyMethods(interfaces);
    byte[] bytes = ProxyWriter.write(name.replace('.', '/'), interfaces, methods);
    Class<?> cl = defineClass0(loader, name, bytes, 0, bytes.length);
    Class<?>[][] declared = new Class<?>[methods.size()][];
    for (int i = 0; i < declared.length; i++) {
      declared[i] = methods.get(i).getExceptionTypes();
    }
    try {
      Field m = cl.getDeclaredField(ProxyWriter.METHODS);
      m.setAccessible(true);
      m.set(null, methods.toArray(new Method[0]));
      Field e = cl.getDeclaredField(ProxyWriter.EXCEPTIONS);
      e.setAccessible(true);
      e.set(null, declared);
    } catch (ReflectiveOperationException e) {
      throw new InternalError(e.toString(), e);
    }
    return cl;
  }

  /**
   * hashCode, equals and toString of Object, then every public non-static method of the
   * interfaces (their superinterfaces included) in order; a signature seen before keeps its
   * first Method.
   */
  private static List<Method> proxyMethods(Class<?>[] interfaces) {
    List<Method> methods = new ArrayList<>();
    HashSet<String> signatures = new HashSet<>();
    try {
      for (Method m : new Method[] {Object.class.getMethod("hashCode"),
          Object.class.getMethod("equals", Object.class), Object.class.getMethod("toString")}) {
        methods.add(m);
        signatures.add(signature(m));
      }
    } catch (NoSuchMethodException e) {
      throw new InternalError(e.toString(), e);
    }
    for (Class<?> intf : interfaces) {
      for (Method m : intf.getMethods()) {
        if (!Modifier.isStatic(m.getModifiers()) && signatures.add(signature(m))) {
          methods.add(m);
        }
      }
    }
    return methods;
  }

  private static String signature(Method m) {
    StringBuilder sb = new StringBuilder(m.getName()).append('(');
    for (Class<?> p : m.getParameterTypes()) {
      sb.append(ClassFileWriter.descriptor(p));
    }
    return sb.append(')').toString();
  }

  private static native Class<?> defineClass0(ClassLoader loader, String name, byte[] b, int off,
      int len);
}
