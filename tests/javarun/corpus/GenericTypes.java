import java.io.IOException;
import java.io.Serializable;
import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.GenericArrayType;
import java.lang.reflect.Method;
import java.lang.reflect.ParameterizedType;
import java.lang.reflect.Type;
import java.lang.reflect.TypeVariable;
import java.lang.reflect.WildcardType;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * Generic signatures read through reflection: classes' type parameters and generic
 * supertypes, fields' generic types, methods' and constructors' type parameters, parameter,
 * result and thrown types, and the toGenericString of each; members without a signature fall
 * back to their plain types. Members are printed sorted by name, as their order is not fixed.
 */
public class GenericTypes {
  interface Shape<S extends Shape<S>> extends Comparable<S> {}

  public abstract static class Box<T extends Number & Comparable<? super T>, U>
      extends HashMap<String, List<T>> implements Serializable, Comparator<U> {
    public T first;
    protected List<? extends T>[] lists;
    Map<? super Integer, ?> wild;
    U[] array;
    int plain;
    List<String> strings;
    Map.Entry<String, T> entry;

    public Box(T first, List<U> rest) throws IOException {
      this.first = first;
    }

    Box() {}

    public <R extends Runnable & Serializable> R pick(List<? super R> from, R fallback) {
      return fallback;
    }

    public static <E extends Exception> void fail(Class<E> kind) throws E, IOException {}

    @SafeVarargs
    protected final <V> List<V> gather(V... values) {
      return new ArrayList<V>(Arrays.asList(values));
    }

    public int count(int[] values, String name) {
      return values.length;
    }

    abstract Map<T, U>[][] grid();
  }

  static class Outer<A> {
    class Inner<B> {
      Outer<A>.Inner<B> self;
      Map<A, B> both;
    }
  }

  enum Plain { ONE }

  @interface Marker {}

  static class Leaf extends Box<Integer, String> implements Shape<Leaf> {
    @Override
    public int compare(String a, String b) {
      return a.compareTo(b);
    }

    @Override
    public int compareTo(Leaf other) {
      return 0;
    }

    @Override
    Map<Integer, String>[][] grid() {
      return null;
    }
  }

  static final Comparator<Object> BY_TEXT = new Comparator<Object>() {
    @Override
    public int compare(Object a, Object b) {
      return a.toString().compareTo(b.toString());
    }
  };

  static String describe(Type t) {
    if (t instanceof Class) {
      return "class " + ((Class<?>) t).getTypeName();
    }
    if (t instanceof ParameterizedType) {
      ParameterizedType p = (ParameterizedType) t;
      StringBuilder sb = new StringBuilder("parameterized " + describe(p.getRawType()) + " owner "
          + (p.getOwnerType() == null ? "none" : p.getOwnerType().getTypeName()) + " args [");
      for (Type a : p.getActualTypeArguments()) {
        sb.append(' ').append(describe(a));
      }
      return sb.append(" ]").toString();
    }
    if (t instanceof TypeVariable) {
      TypeVariable<?> v = (TypeVariable<?>) t;
      Object d = v.getGenericDeclaration();
      String declaredBy = d instanceof Class ? ((Class<?>) d).getName()
          : d instanceof Method ? ((Method) d).getName() : "constructor";
      return "variable " + v.getName() + " of " + declaredBy;
    }
    if (t instanceof WildcardType) {
      WildcardType w = (WildcardType) t;
      return "wildcard upper " + names(w.getUpperBounds()) + " lower "
          + names(w.getLowerBounds());
    }
    if (t instanceof GenericArrayType) {
      return "array of " + describe(((GenericArrayType) t).getGenericComponentType());
    }
    return "unknown";
  }

  static String names(Type[] types) {
    StringBuilder sb = new StringBuilder("[");
    for (int i = 0; i < types.length; i++) {
      sb.append(i == 0 ? "" : ", ").append(types[i].getTypeName());
    }
    return sb.append(']').toString();
  }

  static void showClass(Class<?> c) {
    System.out.println(c.getName() + ": " + c.toGenericString());
    for (TypeVariable<?> v : c.getTypeParameters()) {
      System.out.println("  parameter " + v + " bounds " + names(v.getBounds())
          + " declared by " + v.getGenericDeclaration());
    }
    Type s = c.getGenericSuperclass();
    System.out.println("  superclass " + (s == null ? "none" : s.getTypeName()));
    if (s != null) {
      System.out.println("    " + describe(s));
    }
    for (Type i : c.getGenericInterfaces()) {
      System.out.println("  interface " + i.getTypeName() + " = " + describe(i));
    }
  }

  static void showMembers(Class<?> c) {
    Field[] fields = c.getDeclaredFields();
    Arrays.sort(fields, BY_TEXT);
    for (Field f : fields) {
      if (f.isSynthetic()) {
        continue;
      }
      System.out.println("  field " + f.getName() + ": " + f.toGenericString());
      System.out.println("    " + describe(f.getGenericType()));
    }
    Method[] methods = c.getDeclaredMethods();
    Arrays.sort(methods, BY_TEXT);
    for (Method m : methods) {
      if (m.isSynthetic()) {
        continue;
      }
      System.out.println("  method " + m.getName() + ": " + m.toGenericString());
      System.out.println("    result " + describe(m.getGenericReturnType()));
      for (Type p : m.getGenericParameterTypes()) {
        System.out.println("    parameter " + describe(p));
      }
      System.out.println("    throws " + names(m.getGenericExceptionTypes()));
      for (TypeVariable<Method> v : m.getTypeParameters()) {
        System.out.println("    type parameter " + v.getName() + " bounds "
            + names(v.getBounds()) + " of " + v.getGenericDeclaration().getName());
      }
    }
    Constructor<?>[] constructors = c.getDeclaredConstructors();
    Arrays.sort(constructors, BY_TEXT);
    for (Constructor<?> k : constructors) {
      System.out.println("  constructor: " + k.toGenericString());
      for (Type p : k.getGenericParameterTypes()) {
        System.out.println("    parameter " + describe(p));
      }
      System.out.println("    throws " + names(k.getGenericExceptionTypes()));
    }
  }

  public static void main(String[] args) {
    Class<?>[] classes = {Box.class, Shape.class, Leaf.class, Outer.class, Outer.Inner.class,
        Plain.class, Marker.class, GenericTypes.class};
    for (Class<?> c : classes) {
      showClass(c);
    }
    for (Class<?> c : new Class<?>[] {Box.class, Leaf.class, Outer.Inner.class}) {
      System.out.println(c.getName() + " members");
      showMembers(c);
    }
    TypeVariable<?>[] box = Box.class.getTypeParameters();
    System.out.println("same variable equal " + box[0].equals(Box.class.getTypeParameters()[0])
        + ", different " + box[0].equals(box[1]));
    Type listOfT = ((ParameterizedType) Box.class.getGenericSuperclass())
        .getActualTypeArguments()[1];
    System.out.println("argument equal to itself read again " + listOfT.equals(
        ((ParameterizedType) Box.class.getGenericSuperclass()).getActualTypeArguments()[1]));
    System.out.println("primitive " + int.class.getTypeParameters().length + " "
        + int.class.getGenericSuperclass() + " " + int.class.toGenericString());
    System.out.println("array " + int[].class.getGenericSuperclass() + " "
        + String[].class.getTypeParameters().length);
  }
}
