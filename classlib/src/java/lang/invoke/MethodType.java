package java.lang.invoke;

import java.lang.ref.ReferenceQueue;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;

/**
 * The type of a method handle or call site: a return type and parameter types. Types are
 * immutable and interned: equal types are the same object, so the kernel's link up-calls and
 * compiled call sites may compare them by reference.
 */
public final class MethodType implements java.io.Serializable {
  private static final long serialVersionUID = 292L;

  // The most argument slots a method may take (a long or double takes two).
  private static final int MAX_SLOTS = 255;

  private static final Class<?>[] NO_TYPES = new Class<?>[0];

  private final Class<?> rtype;
  private final Class<?>[] ptypes;

  private MethodType(Class<?> rtype, Class<?>[] ptypes) {
    this.rtype = rtype;
    this.ptypes = ptypes;
  }

  // ---- Interning: one object per type, held weakly.

  private static final class Interned extends WeakReference<MethodType> {
    final int hash;

    Interned(MethodType type, ReferenceQueue<MethodType> queue) {
      super(type, queue);
      hash = type.hashCode();
    }
  }

  private static final HashMap<Integer, ArrayList<Interned>> table =
      new HashMap<Integer, ArrayList<Interned>>();
  private static final ReferenceQueue<MethodType> cleared = new ReferenceQueue<MethodType>();

  // The interned type equal to (rtype, ptypes), made when there is none; ptypes is this
  // class's own copy.
  private static MethodType make(Class<?> rtype, Class<?>[] ptypes) {
    if (rtype == null) throw new NullPointerException();
    int slots = 0;
    for (Class<?> p : ptypes) {
      if (p == null) throw new NullPointerException();
      if (p == void.class) throw new IllegalArgumentException("parameter type cannot be void");
      slots += p == long.class || p == double.class ? 2 : 1;
    }
    if (slots > MAX_SLOTS) throw new IllegalArgumentException("bad parameter count " + slots);
    MethodType candidate = new MethodType(rtype, ptypes);
    Integer hash = Integer.valueOf(candidate.hashCode());
    synchronized (table) {
      for (Object gone; (gone = cleared.poll()) != null; ) {
        Interned entry = (Interned) gone;
        ArrayList<Interned> chain = table.get(Integer.valueOf(entry.hash));
        if (chain != null) {
          chain.remove(entry);
          if (chain.isEmpty()) table.remove(Integer.valueOf(entry.hash));
        }
      }
      ArrayList<Interned> chain = table.get(hash);
      if (chain == null) {
        chain = new ArrayList<Interned>(1);
        table.put(hash, chain);
      }
      for (Interned entry : chain) {
        MethodType t = entry.get();
        if (t != null && t.equals(candidate)) return t;
      }
      chain.add(new Interned(candidate, cleared));
      return candidate;
    }
  }

  private static Class<?>[] copyOf(Class<?>[] types) {
    return types.length == 0 ? NO_TYPES : types.clone();
  }

  // ---- Factories.

  public static MethodType methodType(Class<?> rtype, Class<?>[] ptypes) {
    return make(rtype, copyOf(ptypes));
  }

  public static MethodType methodType(Class<?> rtype, List<Class<?>> ptypes) {
    return make(rtype, ptypes.toArray(new Class<?>[ptypes.size()]));
  }

  public static MethodType methodType(Class<?> rtype, Class<?> ptype0, Class<?>... ptypes) {
    Class<?>[] all = new Class<?>[ptypes.length + 1];
    all[0] = ptype0;
    System.arraycopy(ptypes, 0, all, 1, ptypes.length);
    return make(rtype, all);
  }

  public static MethodType methodType(Class<?> rtype) {
    return make(rtype, NO_TYPES);
  }

  public static MethodType methodType(Class<?> rtype, Class<?> ptype0) {
    return make(rtype, new Class<?>[] {ptype0});
  }

  public static MethodType methodType(Class<?> rtype, MethodType ptypes) {
    return make(rtype, ptypes.ptypes);
  }

  public static MethodType genericMethodType(int objectArgCount, boolean finalArray) {
    if (objectArgCount < 0 || objectArgCount > MAX_SLOTS) {
      throw new IllegalArgumentException("bad parameter count " + objectArgCount);
    }
    int count = objectArgCount + (finalArray ? 1 : 0);
    if (count > MAX_SLOTS) throw new IllegalArgumentException("bad parameter count " + count);
    Class<?>[] all = new Class<?>[count];
    Arrays.fill(all, Object.class);
    if (finalArray) all[objectArgCount] = Object[].class;
    return make(Object.class, all);
  }

  public static MethodType genericMethodType(int objectArgCount) {
    return genericMethodType(objectArgCount, false);
  }

  // ---- Derived types.

  public MethodType changeParameterType(int num, Class<?> nptype) {
    if (ptypes[num] == nptype) return this;
    Class<?>[] all = ptypes.clone();
    all[num] = nptype;
    return make(rtype, all);
  }

  public MethodType insertParameterTypes(int num, Class<?>... ptypesToInsert) {
    if (num < 0 || num > ptypes.length) throw new IndexOutOfBoundsException("bad index: " + num);
    if (ptypesToInsert.length == 0) return this;
    Class<?>[] all = new Class<?>[ptypes.length + ptypesToInsert.length];
    System.arraycopy(ptypes, 0, all, 0, num);
    System.arraycopy(ptypesToInsert, 0, all, num, ptypesToInsert.length);
    System.arraycopy(ptypes, num, all, num + ptypesToInsert.length, ptypes.length - num);
    return make(rtype, all);
  }

  public MethodType appendParameterTypes(Class<?>... ptypesToInsert) {
    return insertParameterTypes(ptypes.length, ptypesToInsert);
  }

  public MethodType insertParameterTypes(int num, List<Class<?>> ptypesToInsert) {
    return insertParameterTypes(num, ptypesToInsert.toArray(new Class<?>[ptypesToInsert.size()]));
  }

  public MethodType appendParameterTypes(List<Class<?>> ptypesToInsert) {
    return insertParameterTypes(ptypes.length, ptypesToInsert);
  }

  public MethodType dropParameterTypes(int start, int end) {
    if (start < 0 || start > end || end > ptypes.length) {
      throw new IndexOutOfBoundsException("start=" + start + " end=" + end);
    }
    if (start == end) return this;
    Class<?>[] all = new Class<?>[ptypes.length - (end - start)];
    System.arraycopy(ptypes, 0, all, 0, start);
    System.arraycopy(ptypes, end, all, start, ptypes.length - end);
    return make(rtype, all);
  }

  public MethodType changeReturnType(Class<?> nrtype) {
    if (nrtype == rtype) return this;
    return make(nrtype, ptypes);
  }

  public boolean hasPrimitives() {
    if (rtype.isPrimitive()) return true;
    for (Class<?> p : ptypes) {
      if (p.isPrimitive()) return true;
    }
    return false;
  }

  public boolean hasWrappers() {
    return unwrap() != this;
  }

  // Reference types become Object; primitive types stay.
  public MethodType erase() {
    Class<?>[] all = ptypes.clone();
    for (int i = 0; i < all.length; i++) {
      if (!all[i].isPrimitive()) all[i] = Object.class;
    }
    return make(rtype.isPrimitive() ? rtype : Object.class, all);
  }

  public MethodType generic() {
    return genericMethodType(ptypes.length);
  }

  public MethodType wrap() {
    Class<?>[] all = ptypes.clone();
    for (int i = 0; i < all.length; i++) all[i] = wrapper(all[i]);
    return make(wrapper(rtype), all);
  }

  // A Void parameter stays: no parameter is void.
  public MethodType unwrap() {
    Class<?>[] all = ptypes.clone();
    for (int i = 0; i < all.length; i++) {
      if (all[i] != Void.class) all[i] = primitive(all[i]);
    }
    return make(primitive(rtype), all);
  }

  private static final Class<?>[] PRIMITIVES = {
    boolean.class, byte.class, char.class, short.class, int.class, long.class, float.class,
    double.class, void.class
  };
  private static final Class<?>[] WRAPPERS = {
    Boolean.class, Byte.class, Character.class, Short.class, Integer.class, Long.class,
    Float.class, Double.class, Void.class
  };

  private static Class<?> wrapper(Class<?> c) {
    for (int i = 0; i < PRIMITIVES.length; i++) {
      if (PRIMITIVES[i] == c) return WRAPPERS[i];
    }
    return c;
  }

  private static Class<?> primitive(Class<?> c) {
    for (int i = 0; i < WRAPPERS.length; i++) {
      if (WRAPPERS[i] == c) return PRIMITIVES[i];
    }
    return c;
  }

  // ---- Parts.

  public Class<?> parameterType(int num) {
    return ptypes[num];
  }

  public int parameterCount() {
    return ptypes.length;
  }

  public Class<?> returnType() {
    return rtype;
  }

  public List<Class<?>> parameterList() {
    return Collections.unmodifiableList(Arrays.asList(ptypes.clone()));
  }

  public Class<?>[] parameterArray() {
    return ptypes.clone();
  }

  // ---- Identity and text.

  @Override
  public boolean equals(Object x) {
    if (x == this) return true;
    if (!(x instanceof MethodType)) return false;
    MethodType that = (MethodType) x;
    return rtype == that.rtype && Arrays.equals(ptypes, that.ptypes);
  }

  // The hash code of the list of the return type followed by the parameter types.
  @Override
  public int hashCode() {
    int h = 31 + rtype.hashCode();
    for (Class<?> p : ptypes) h = 31 * h + p.hashCode();
    return h;
  }

  @Override
  public String toString() {
    StringBuilder b = new StringBuilder("(");
    for (int i = 0; i < ptypes.length; i++) {
      if (i > 0) b.append(',');
      b.append(ptypes[i].getSimpleName());
    }
    return b.append(')').append(rtype.getSimpleName()).toString();
  }

  public String toMethodDescriptorString() {
    StringBuilder b = new StringBuilder("(");
    for (Class<?> p : ptypes) descriptorOf(p, b);
    descriptorOf(rtype, b.append(')'));
    return b.toString();
  }

  private static void descriptorOf(Class<?> c, StringBuilder b) {
    while (c.isArray()) {
      b.append('[');
      c = c.getComponentType();
    }
    if (c.isPrimitive()) {
      b.append(basicChar(c));
    } else {
      b.append('L').append(c.getName().replace('.', '/')).append(';');
    }
  }

  private static char basicChar(Class<?> c) {
    for (int i = 0; i < PRIMITIVES.length; i++) {
      if (PRIMITIVES[i] == c) return "ZBCSIJFDV".charAt(i);
    }
    throw new InternalError(c.getName());
  }

  // ---- Descriptors.

  public static MethodType fromMethodDescriptorString(String descriptor, ClassLoader loader)
      throws IllegalArgumentException, TypeNotPresentException {
    if (!descriptor.startsWith("(") || descriptor.indexOf(')') < 0
        || descriptor.indexOf('.') >= 0) {
      throw new IllegalArgumentException("not a method descriptor: " + descriptor);
    }
    ClassLoader from = loader != null ? loader : ClassLoader.getSystemClassLoader();
    int[] at = {1};
    ArrayList<Class<?>> params = new ArrayList<Class<?>>();
    while (at[0] < descriptor.length() && descriptor.charAt(at[0]) != ')') {
      Class<?> p = parseType(descriptor, at, from);
      if (p == null || p == void.class) {
        throw new IllegalArgumentException("bad signature: " + descriptor + ": bad argument type");
      }
      params.add(p);
    }
    at[0]++;
    Class<?> r = parseType(descriptor, at, from);
    if (r == null || at[0] != descriptor.length()) {
      throw new IllegalArgumentException("bad signature: " + descriptor + ": bad return type");
    }
    return make(r, params.toArray(new Class<?>[params.size()]));
  }

  // The type at at[0], which moves past it; none when the text ends first.
  private static Class<?> parseType(String d, int[] at, ClassLoader loader) {
    if (at[0] >= d.length()) return null;
    char c = d.charAt(at[0]++);
    if (c == 'L') {
      int end = d.indexOf(';', at[0]);
      if (end < 0) return null;
      String name = d.substring(at[0], end).replace('/', '.');
      at[0] = end + 1;
      return load(name, loader);
    }
    if (c == '[') {
      int dims = 1;
      while (at[0] < d.length() && d.charAt(at[0]) == '[') {
        dims++;
        at[0]++;
      }
      Class<?> element = parseType(d, at, loader);
      if (element == null) return null;
      if (element == void.class) throw new IllegalArgumentException();
      StringBuilder name = new StringBuilder();
      for (int i = 0; i < dims; i++) name.append('[');
      descriptorOf(element, name);
      return load(name.toString().replace('/', '.'), element.isPrimitive() ? null : loader);
    }
    int k = "ZBCSIJFDV".indexOf(c);
    if (k < 0) throw new IllegalArgumentException("not basic type char: " + c);
    return PRIMITIVES[k];
  }

  private static Class<?> load(String name, ClassLoader loader) {
    try {
      return Class.forName(name, false, loader);
    } catch (ClassNotFoundException e) {
      throw new TypeNotPresentException(name, e);
    }
  }
}
