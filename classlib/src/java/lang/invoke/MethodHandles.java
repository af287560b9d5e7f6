package java.lang.invoke;

import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.Member;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.List;

/** Factories of method handles and their look-up contexts. */
public class MethodHandles {
  private MethodHandles() {}

  /** A look-up context of the caller, with all its access. */
  public static Lookup lookup() {
    return new Lookup(sun.reflect.Reflection.getCallerClass());
  }

  /** A look-up context that reaches public members of public classes alone. */
  public static Lookup publicLookup() {
    return new Lookup(Object.class, Lookup.PUBLIC);
  }

  /** A look-up context: the class whose access the look-ups use. */
  public static final class Lookup {
    public static final int PUBLIC = 1;
    public static final int PRIVATE = 2;
    public static final int PROTECTED = 4;
    public static final int PACKAGE = 8;
    private static final int ALL_MODES = PUBLIC | PRIVATE | PROTECTED | PACKAGE;

    private final Class<?> lookupClass;
    private final int allowedModes;

    Lookup(Class<?> lookupClass) {
      this(lookupClass, ALL_MODES);
    }

    private Lookup(Class<?> lookupClass, int allowedModes) {
      this.lookupClass = lookupClass;
      this.allowedModes = allowedModes;
    }

    /** The class whose access the look-ups use. */
    public Class<?> lookupClass() {
      return lookupClass;
    }

    /** The access modes of this context. */
    public int lookupModes() {
      return allowedModes;
    }

    /** A context of another class, with no more access than this one has there. */
    public Lookup in(Class<?> requestedLookupClass) {
      if (requestedLookupClass == null) {
        throw new NullPointerException();
      }
      if (requestedLookupClass == lookupClass) {
        return this;
      }
      int modes = allowedModes & ~PRIVATE & ~PROTECTED;
      if (!samePackage(lookupClass, requestedLookupClass)) {
        modes &= ~PACKAGE;
      }
      if (!Modifier.isPublic(requestedLookupClass.getModifiers())
          && !samePackage(lookupClass, requestedLookupClass)) {
        modes = 0;
      }
      return new Lookup(requestedLookupClass, modes);
    }

    @Override
    public String toString() {
      String name = lookupClass.getName();
      switch (allowedModes) {
        case 0:
          return name + "/noaccess";
        case PUBLIC:
          return name + "/public";
        case PUBLIC | PACKAGE:
          return name + "/package";
        case ALL_MODES & ~PROTECTED:
          return name + "/private";
        default:
          return name;
      }
    }

    // ---- Look-ups.

    /** The handle of a static method. */
    public MethodHandle findStatic(Class<?> refc, String name, MethodType type)
        throws NoSuchMethodException, IllegalAccessException {
      Method m = resolveMethod(refc, name, type, 6);
      return methodHandle(refc, m, 6);
    }

    /** The handle of an instance method: the receiver first. */
    public MethodHandle findVirtual(Class<?> refc, String name, MethodType type)
        throws NoSuchMethodException, IllegalAccessException {
      if (refc == MethodHandle.class && (name.equals("invokeExact") || name.equals("invoke"))) {
        return new Adapters.Invoker(type, name.equals("invokeExact"));
      }
      int kind = refc.isInterface() ? 9 : 5;
      Method m = resolveMethod(refc, name, type, kind);
      return methodHandle(refc, m, kind);
    }

    /**
     * The handle of an instance method called without virtual dispatch, as {@code super.m()}
     * or a private method is: the receiver, of the special caller's type, first.
     */
    public MethodHandle findSpecial(Class<?> refc, String name, MethodType type,
        Class<?> specialCaller) throws NoSuchMethodException, IllegalAccessException {
      checkSpecialCaller(specialCaller);
      Method m = resolveMethod(refc, name, type, 7);
      return specialHandle(m, specialCaller);
    }

    /** The handle of a reflected method called without virtual dispatch. */
    public MethodHandle unreflectSpecial(Method m, Class<?> specialCaller)
        throws IllegalAccessException {
      checkSpecialCaller(specialCaller);
      Class<?> c = m.getDeclaringClass();
      if (Modifier.isStatic(m.getModifiers())) {
        throw new IllegalAccessException("no such method: " + describe(c, m.getName(),
            MethodType.methodType(m.getReturnType(), m.getParameterTypes()), 7));
      }
      if (!m.isAccessible()) {
        checkAccess(c, c, m.getModifiers(), "no such method: " + describe(c, m.getName(),
            MethodType.methodType(m.getReturnType(), m.getParameterTypes()), 7));
      }
      return specialHandle(m, specialCaller);
    }

    private void checkSpecialCaller(Class<?> specialCaller) throws IllegalAccessException {
      if ((allowedModes & PRIVATE) == 0 || specialCaller != lookupClass) {
        throw new IllegalAccessException("no private access for invokespecial: "
            + specialCaller + ", from " + this);
      }
    }

    private static MethodHandle specialHandle(Method m, Class<?> caller)
        throws IllegalAccessException {
      MethodType type = MethodType.methodType(m.getReturnType(), m.getParameterTypes());
      MemberName member = new MemberName(m.getDeclaringClass(), m.getName(), type, 7);
      Method call;
      try {
        call = SpecialCallWriter.spin(m, caller);
      } catch (ReflectiveOperationException e) {
        throw new InternalError(e);
      }
      MethodHandle h = new DirectMethodHandle(type.insertParameterTypes(0, caller), member, m,
          call);
      if (m.isVarArgs()) {
        h = h.asVarargsCollector(type.parameterType(type.parameterCount() - 1));
      }
      return h;
    }

    /** The handle of a constructor: it answers the new object. */
    public MethodHandle findConstructor(Class<?> refc, MethodType type)
        throws NoSuchMethodException, IllegalAccessException {
      String text = describe(refc, "<init>", type, 8);
      if (type.returnType() != void.class || refc.isInterface() || refc.isArray()
          || refc.isPrimitive()) {
        throw new NoSuchMethodException("no such constructor: " + text);
      }
      Constructor<?> c;
      try {
        c = refc.getDeclaredConstructor(type.parameterArray());
      } catch (NoSuchMethodException e) {
        throw new NoSuchMethodException("no such constructor: " + text);
      }
      if (Modifier.isAbstract(refc.getModifiers())) {
        throw new IllegalAccessException("no such constructor: " + text);
      }
      checkAccess(refc, c.getDeclaringClass(), c.getModifiers(), "no such constructor: " + text);
      return constructorHandle(c);
    }

    /** The handle reading an instance field: the object first. */
    public MethodHandle findGetter(Class<?> refc, String name, Class<?> type)
        throws NoSuchFieldException, IllegalAccessException {
      return fieldHandle(refc, resolveField(refc, name, type, 1), 1);
    }

    /** The handle writing an instance field. */
    public MethodHandle findSetter(Class<?> refc, String name, Class<?> type)
        throws NoSuchFieldException, IllegalAccessException {
      return fieldHandle(refc, resolveField(refc, name, type, 3), 3);
    }

    /** The handle reading a static field. */
    public MethodHandle findStaticGetter(Class<?> refc, String name, Class<?> type)
        throws NoSuchFieldException, IllegalAccessException {
      return fieldHandle(refc, resolveField(refc, name, type, 2), 2);
    }

    /** The handle writing a static field. */
    public MethodHandle findStaticSetter(Class<?> refc, String name, Class<?> type)
        throws NoSuchFieldException, IllegalAccessException {
      return fieldHandle(refc, resolveField(refc, name, type, 4), 4);
    }

    /** The handle of a reflected method: static, or the receiver first. */
    public MethodHandle unreflect(Method m) throws IllegalAccessException {
      boolean isStatic = Modifier.isStatic(m.getModifiers());
      Class<?> c = m.getDeclaringClass();
      int kind = isStatic ? 6 : c.isInterface() ? 9 : 5;
      if (!m.isAccessible()) {
        checkAccess(c, c, m.getModifiers(), "no such method: "
            + describe(c, m.getName(), MethodType.methodType(m.getReturnType(),
                m.getParameterTypes()), kind));
      }
      return methodHandle(c, m, kind);
    }

    /** The handle of a reflected constructor. */
    public MethodHandle unreflectConstructor(Constructor<?> c) throws IllegalAccessException {
      Class<?> d = c.getDeclaringClass();
      if (!c.isAccessible()) {
        checkAccess(d, d, c.getModifiers(), "no such constructor: "
            + describe(d, "<init>", MethodType.methodType(void.class, c.getParameterTypes()),
                8));
      }
      return constructorHandle(c);
    }

    /** The handle reading a reflected field. */
    public MethodHandle unreflectGetter(Field f) throws IllegalAccessException {
      int kind = Modifier.isStatic(f.getModifiers()) ? 2 : 1;
      if (!f.isAccessible()) {
        checkAccess(f.getDeclaringClass(), f.getDeclaringClass(), f.getModifiers(),
            "no such field: " + describeField(f.getDeclaringClass(), f, kind));
      }
      return fieldHandle(f.getDeclaringClass(), f, kind);
    }

    /** The handle writing a reflected field. */
    public MethodHandle unreflectSetter(Field f) throws IllegalAccessException {
      int kind = Modifier.isStatic(f.getModifiers()) ? 4 : 3;
      if (Modifier.isFinal(f.getModifiers())) {
        throw new IllegalAccessException("member is final: "
            + describeField(f.getDeclaringClass(), f, kind) + ", from " + this);
      }
      if (!f.isAccessible()) {
        checkAccess(f.getDeclaringClass(), f.getDeclaringClass(), f.getModifiers(),
            "no such field: " + describeField(f.getDeclaringClass(), f, kind));
      }
      return fieldHandle(f.getDeclaringClass(), f, kind);
    }

    /** The handle of the receiver's virtual method, bound to the receiver. */
    public MethodHandle bind(Object receiver, String name, MethodType type)
        throws NoSuchMethodException, IllegalAccessException {
      Class<?> refc = receiver.getClass();
      return findVirtual(refc, name, type).bindTo(receiver);
    }

    /** What a direct handle of this context's access was made from. */
    public MethodHandleInfo revealDirect(MethodHandle target) {
      MethodHandle t = target.asFixedArity();
      if (!(t instanceof DirectMethodHandle)) {
        throw new IllegalArgumentException("not a direct method handle");
      }
      return new Info((DirectMethodHandle) t);
    }

    // ---- Resolution and access.

    private Method resolveMethod(Class<?> refc, String name, MethodType type, int kind)
        throws NoSuchMethodException, IllegalAccessException {
      String text = describe(refc, name, type, kind);
      if (name.equals("<init>") || name.equals("<clinit>")) {
        throw new NoSuchMethodException("no such method: " + text);
      }
      Method m = findMethod(refc, name, type, kind != 6);
      if (m == null) {
        throw new NoSuchMethodException("no such method: " + text);
      }
      if (Modifier.isStatic(m.getModifiers()) != (kind == 6)) {
        throw new IllegalAccessException("no such method: " + text);
      }
      if (kind == 7 && !m.getDeclaringClass().isAssignableFrom(lookupClass)) {
        throw new IllegalAccessException("no such method: " + text);
      }
      checkAccess(refc, m.getDeclaringClass(), m.getModifiers(), "no such method: " + text);
      return m;
    }

    private Field resolveField(Class<?> refc, String name, Class<?> type, int kind)
        throws NoSuchFieldException, IllegalAccessException {
      Field f = null;
      search:
      for (Class<?> c = refc; c != null; c = c.getSuperclass()) {
        for (Field g : c.getDeclaredFields()) {
          if (g.getName().equals(name) && g.getType() == type) {
            f = g;
            break search;
          }
        }
      }
      String text = refc.getName() + "." + name + "/" + type.getName() + "/"
          + MethodHandleInfo.referenceKindToString(kind <= 2 ? kind : kind - 2);
      if (f == null) {
        throw new NoSuchFieldException("no such field: " + text);
      }
      boolean isStatic = Modifier.isStatic(f.getModifiers());
      boolean wantsStatic = kind == 2 || kind == 4;
      if (isStatic != wantsStatic) {
        throw new IllegalAccessException((wantsStatic ? "expected a static field: "
            : "expected a non-static field: ") + describeField(refc, f, isStatic ? 2 : 1)
            + ", from " + this);
      }
      checkAccess(refc, f.getDeclaringClass(), f.getModifiers(), "no such field: " + text);
      if ((kind == 3 || kind == 4) && Modifier.isFinal(f.getModifiers())) {
        throw new IllegalAccessException("member is final: " + describeField(refc, f, kind)
            + ", from " + this);
      }
      return f;
    }

    private static String describeField(Class<?> refc, Field f, int kind) {
      return refc.getName() + "." + f.getName() + "/" + f.getType().getName() + "/"
          + MethodHandleInfo.referenceKindToString(kind);
    }

    private static String describe(Class<?> refc, String name, MethodType type, int kind) {
      return refc.getName() + "." + name + type + "/"
          + MethodHandleInfo.referenceKindToString(kind);
    }

    /** The method of this name and type {@code c} declares or inherits. */
    static Method findMethod(Class<?> c, String name, MethodType type, boolean interfaces) {
      for (Class<?> k = c; k != null; k = k.getSuperclass()) {
        Method m = declared(k, name, type);
        if (m != null) {
          return m;
        }
      }
      if (interfaces) {
        Method m = inInterfaces(c, name, type);
        if (m != null) {
          return m;
        }
        if (c.isInterface()) {
          return declared(Object.class, name, type);
        }
      }
      return null;
    }

    private static Method inInterfaces(Class<?> c, String name, MethodType type) {
      for (Class<?> k = c; k != null; k = k.getSuperclass()) {
        for (Class<?> i : k.getInterfaces()) {
          Method m = declared(i, name, type);
          if (m == null) {
            m = inInterfaces(i, name, type);
          }
          if (m != null) {
            return m;
          }
        }
      }
      return null;
    }

    private static Method declared(Class<?> k, String name, MethodType type) {
      for (Method m : k.getDeclaredMethods()) {
        if (m.getName().equals(name) && m.getReturnType() == type.returnType()
            && java.util.Arrays.equals(m.getParameterTypes(), type.parameterArray())) {
          return m;
        }
      }
      return null;
    }

    private static boolean samePackage(Class<?> a, Class<?> b) {
      if (a.getClassLoader() != b.getClassLoader()) {
        return false;
      }
      String x = a.getName();
      String y = b.getName();
      int i = x.lastIndexOf('.');
      int j = y.lastIndexOf('.');
      return i == j && (i < 0 || x.regionMatches(0, y, 0, i));
    }

    // Whether this context reaches a member of `declaring` with the modifiers, named through
    // `refc`; throws IllegalAccessException with the text when not.
    private void checkAccess(Class<?> refc, Class<?> declaring, int mods, String text)
        throws IllegalAccessException {
      boolean classOk = (allowedModes & PUBLIC) != 0 && Modifier.isPublic(refc.getModifiers())
          || (allowedModes & PACKAGE) != 0 && samePackage(lookupClass, refc)
          || refc == lookupClass;
      boolean ok;
      if (!classOk) {
        ok = false;
      } else if (Modifier.isPublic(mods)) {
        ok = (allowedModes & PUBLIC) != 0;
      } else if (Modifier.isPrivate(mods)) {
        ok = (allowedModes & PRIVATE) != 0 && declaring == lookupClass;
      } else if (Modifier.isProtected(mods)) {
        ok = (allowedModes & PACKAGE) != 0 && samePackage(lookupClass, declaring)
            || (allowedModes & PROTECTED) != 0 && declaring.isAssignableFrom(lookupClass);
      } else {
        ok = (allowedModes & PACKAGE) != 0 && samePackage(lookupClass, declaring);
      }
      if (!ok) {
        throw new IllegalAccessException(text);
      }
    }

    private static MethodHandle methodHandle(Class<?> refc, Method m, int kind) {
      MethodType type = MethodType.methodType(m.getReturnType(), m.getParameterTypes());
      MethodType handleType = kind == 6 ? type : type.insertParameterTypes(0, refc);
      MemberName member = new MemberName(m.getDeclaringClass(), m.getName(), type, kind);
      MethodHandle h = new DirectMethodHandle(handleType, member, m);
      if (m.isVarArgs()) {
        h = h.asVarargsCollector(type.parameterType(type.parameterCount() - 1));
      }
      return h;
    }

    private static MethodHandle constructorHandle(Constructor<?> c) {
      Class<?> d = c.getDeclaringClass();
      MethodType type = MethodType.methodType(void.class, c.getParameterTypes());
      MemberName member = new MemberName(d, "<init>", type, 8);
      MethodHandle h = new DirectMethodHandle(type.changeReturnType(d), member, c);
      if (c.isVarArgs()) {
        h = h.asVarargsCollector(type.parameterType(type.parameterCount() - 1));
      }
      return h;
    }

    private static MethodHandle fieldHandle(Class<?> refc, Field f, int kind) {
      Class<?> t = f.getType();
      MethodType type;
      switch (kind) {
        case 1:
          type = MethodType.methodType(t, refc);
          break;
        case 2:
          type = MethodType.methodType(t);
          break;
        case 3:
          type = MethodType.methodType(void.class, refc, t);
          break;
        default:
          type = MethodType.methodType(void.class, t);
          break;
      }
      MemberName member = new MemberName(f.getDeclaringClass(), f.getName(), t, kind);
      return new DirectMethodHandle(type, member, f);
    }
  }

  /** What a direct handle was made from. */
  private static final class Info implements MethodHandleInfo {
    private final DirectMethodHandle handle;

    Info(DirectMethodHandle handle) {
      this.handle = handle;
    }

    @Override
    public int getReferenceKind() {
      return handle.referenceKind();
    }

    @Override
    public Class<?> getDeclaringClass() {
      return handle.member.clazz;
    }

    @Override
    public String getName() {
      return handle.member.name;
    }

    @Override
    public MethodType getMethodType() {
      MemberName m = handle.member;
      if (m.type instanceof MethodType) {
        return (MethodType) m.type;
      }
      Class<?> t = (Class<?>) m.type;
      int kind = m.referenceKind();
      return kind == 1 || kind == 2 ? MethodType.methodType(t)
          : MethodType.methodType(void.class, t);
    }

    @Override
    public int getModifiers() {
      try {
        return handle.modifiers();
      } catch (ReflectiveOperationException e) {
        throw new InternalError(e);
      }
    }

    @Override
    public <T extends Member> T reflectAs(Class<T> expected, Lookup lookup) {
      try {
        return expected.cast(handle.reflected());
      } catch (ReflectiveOperationException e) {
        throw new InternalError(e);
      }
    }

    @Override
    public String toString() {
      return MethodHandleInfo.toString(getReferenceKind(), getDeclaringClass(), getName(),
          getMethodType());
    }
  }

  /** The member a direct handle was made from, as a reflective object of the expected kind. */
  public static <T extends Member> T reflectAs(Class<T> expected, MethodHandle target) {
    MethodHandle t = target.asFixedArity();
    if (!(t instanceof DirectMethodHandle)) {
      throw new IllegalArgumentException("not a direct method handle");
    }
    try {
      return expected.cast(((DirectMethodHandle) t).reflected());
    } catch (ReflectiveOperationException e) {
      throw new InternalError(e);
    }
  }

  // ---- Combinators.

  /**
   * A handle of type {@code (MethodHandle, leading..., Object[])} invoking its first argument
   * with the leading arguments and the array's elements, adapted as {@code invoke} adapts.
   */
  public static MethodHandle spreadInvoker(MethodType type, int leadingArgCount) {
    if (leadingArgCount < 0 || leadingArgCount > type.parameterCount()) {
      throw new IllegalArgumentException("bad argument count " + leadingArgCount);
    }
    return invoker(type).asSpreader(Object[].class, type.parameterCount() - leadingArgCount);
  }

  /**
   * The target with the parameters at {@code pos} replaced by the filter's: the filter's result
   * (none when void) is the target's argument there.
   */
  public static MethodHandle collectArguments(MethodHandle target, int pos,
      MethodHandle filter) {
    MethodType t = target.type();
    MethodType f = filter.type();
    boolean isVoid = f.returnType() == void.class;
    if (pos < 0 || pos > t.parameterCount() || !isVoid
        && (pos == t.parameterCount() || t.parameterType(pos) != f.returnType())) {
      throw new IllegalArgumentException("target and filter types do not match: " + t + ", "
          + f);
    }
    MethodType type = (isVoid ? t : t.dropParameterTypes(pos, pos + 1))
        .insertParameterTypes(pos, f.parameterArray());
    return new Adapters.Collect(target, type, pos, filter);
  }

  /**
   * The target with arguments and result converted as Java casts convert them: primitives
   * narrowed or widened, boolean as the low bit, null unboxed to zero, primitives boxed and
   * references cast (to an interface too: java passes those unchecked).
   */
  public static MethodHandle explicitCastArguments(MethodHandle target, MethodType newType) {
    MethodType t = target.type();
    if (t.parameterCount() != newType.parameterCount()) {
      throw new WrongMethodTypeException("cannot explicitly cast " + target + " to " + newType);
    }
    if (t.equals(newType)) {
      return target;
    }
    return new Adapters.ExplicitCast(target, newType);
  }

  /** A handle of type {@code ()type} answering the value. */
  public static MethodHandle constant(Class<?> type, Object value) {
    if (type == void.class) {
      throw new IllegalArgumentException("void type");
    }
    return new Adapters.Constant(MethodType.methodType(type), Conversions.valueOf(type, value));
  }

  /** A handle of type {@code (type)type} answering its argument. */
  public static MethodHandle identity(Class<?> type) {
    if (type == void.class) {
      throw new IllegalArgumentException("void type");
    }
    return new Adapters.Identity(MethodType.methodType(type, type));
  }

  /** The target with values bound to the parameters from {@code pos} on. */
  public static MethodHandle insertArguments(MethodHandle target, int pos, Object... values) {
    MethodType t = target.type();
    if (pos < 0 || pos + values.length > t.parameterCount()) {
      throw new IllegalArgumentException("no argument type to append");
    }
    Object[] bound = new Object[values.length];
    for (int i = 0; i < values.length; i++) {
      bound[i] = Conversions.valueOf(t.parameterType(pos + i), values[i]);
    }
    return new Adapters.Insert(target, pos, bound);
  }

  /** The target ignoring parameters of the types inserted at {@code pos}. */
  public static MethodHandle dropArguments(MethodHandle target, int pos, Class<?>... valueTypes) {
    if (pos < 0 || pos > target.type().parameterCount()) {
      throw new IllegalArgumentException("bad argument position " + pos);
    }
    if (valueTypes.length == 0) {
      return target;
    }
    return new Adapters.Drop(target, pos, valueTypes.clone());
  }

  /** {@link #dropArguments(MethodHandle, int, Class[])} over the list. */
  public static MethodHandle dropArguments(MethodHandle target, int pos,
      List<Class<?>> valueTypes) {
    return dropArguments(target, pos, valueTypes.toArray(new Class<?>[0]));
  }

  /** The target's result passed through the filter. */
  public static MethodHandle filterReturnValue(MethodHandle target, MethodHandle filter) {
    MethodType t = target.type();
    MethodType f = filter.type();
    Class<?> r = t.returnType();
    boolean fits = r == void.class ? f.parameterCount() == 0
        : f.parameterCount() == 1 && f.parameterType(0) == r;
    if (!fits) {
      throw new IllegalArgumentException("target and filter types do not match: " + t + ", "
          + f);
    }
    return new Adapters.FilterReturn(target, filter);
  }

  /** The target with the arguments from {@code pos} on passed through the filters. */
  public static MethodHandle filterArguments(MethodHandle target, int pos,
      MethodHandle... filters) {
    MethodType t = target.type();
    if (pos < 0 || pos + filters.length > t.parameterCount()) {
      throw new IllegalArgumentException("too many filters");
    }
    MethodType type = t;
    for (int i = 0; i < filters.length; i++) {
      MethodHandle f = filters[i];
      if (f == null) {
        continue;
      }
      MethodType ft = f.type();
      if (ft.parameterCount() != 1 || ft.returnType() != t.parameterType(pos + i)) {
        throw new IllegalArgumentException("target and filter types do not match: " + t + ", "
            + ft);
      }
      type = type.changeParameterType(pos + i, ft.parameterType(0));
    }
    return new Adapters.FilterArguments(target, type, pos, filters.clone());
  }

  /** A handle calling the target when the test passes over the leading arguments, else the
   * fallback. */
  public static MethodHandle guardWithTest(MethodHandle test, MethodHandle target,
      MethodHandle fallback) {
    MethodType g = test.type();
    MethodType t = target.type();
    MethodType f = fallback.type();
    if (!t.equals(f)) {
      throw new IllegalArgumentException("target and fallback types must match: " + t + " != "
          + f);
    }
    boolean fits = g.returnType() == boolean.class && g.parameterCount() <= t.parameterCount();
    for (int i = 0; fits && i < g.parameterCount(); i++) {
      fits = g.parameterType(i) == t.parameterType(i);
    }
    if (!fits) {
      throw new IllegalArgumentException("target and test types must match: " + g + " != "
          + t);
    }
    return new Adapters.Guard(test, target, fallback);
  }

  /** A handle of the new type calling the target with its arguments reordered. */
  public static MethodHandle permuteArguments(MethodHandle target, MethodType newType,
      int... reorder) {
    MethodType t = target.type();
    if (reorder.length != t.parameterCount() || newType.returnType() != t.returnType()) {
      throw new IllegalArgumentException("bad reorder array: " + java.util.Arrays.toString(
          reorder));
    }
    for (int i = 0; i < reorder.length; i++) {
      int j = reorder[i];
      if (j < 0 || j >= newType.parameterCount()) {
        throw new IllegalArgumentException("index is out of bounds for new type: " + j + " "
            + newType);
      }
      if (newType.parameterType(j) != t.parameterType(i)) {
        throw new IllegalArgumentException("parameter types do not match after reorder: " + t
            + ", " + newType);
      }
    }
    return new Adapters.Permute(target, newType, reorder.clone());
  }

  /** A handle calling the combiner over the leading arguments, then the target with its
   * result (when not void) first. */
  public static MethodHandle foldArguments(MethodHandle target, MethodHandle combiner) {
    MethodType t = target.type();
    MethodType c = combiner.type();
    boolean isVoid = c.returnType() == void.class;
    MethodType type = isVoid ? t : t.dropParameterTypes(0, 1);
    boolean fits = isVoid || t.parameterCount() > 0 && t.parameterType(0) == c.returnType();
    fits = fits && c.parameterCount() <= type.parameterCount();
    for (int i = 0; fits && i < c.parameterCount(); i++) {
      fits = c.parameterType(i) == type.parameterType(i);
    }
    if (!fits) {
      throw new IllegalArgumentException("target and combiner types do not match: " + t
          + " != " + c);
    }
    return new Adapters.Fold(target, type, combiner);
  }

  /** The target, its exceptions of {@code exType} handed to the handler with the arguments. */
  public static MethodHandle catchException(MethodHandle target,
      Class<? extends Throwable> exType, MethodHandle handler) {
    MethodType t = target.type();
    MethodType h = handler.type();
    boolean fits = h.returnType() == t.returnType() && h.parameterCount() >= 1
        && h.parameterType(0).isAssignableFrom(exType)
        && h.parameterCount() - 1 <= t.parameterCount();
    for (int i = 1; fits && i < h.parameterCount(); i++) {
      fits = h.parameterType(i) == t.parameterType(i - 1);
    }
    if (!fits) {
      throw new IllegalArgumentException("target and handler types must match: " + t + " != "
          + h);
    }
    return new Adapters.Catch(target, exType, handler);
  }

  /** A handle of type {@code (exType)returnType} throwing its argument. */
  public static MethodHandle throwException(Class<?> returnType,
      Class<? extends Throwable> exType) {
    return new Adapters.Thrower(MethodType.methodType(returnType, exType));
  }

  /** A handle of type {@code (A[], int)A} reading an element. */
  public static MethodHandle arrayElementGetter(Class<?> arrayClass) {
    if (!arrayClass.isArray()) {
      throw new IllegalArgumentException("not an array class: " + arrayClass.getName());
    }
    return new Adapters.ArrayElement(MethodType.methodType(arrayClass.getComponentType(),
        arrayClass, int.class), false);
  }

  /** A handle of type {@code (A[], int, A)void} writing an element. */
  public static MethodHandle arrayElementSetter(Class<?> arrayClass) {
    if (!arrayClass.isArray()) {
      throw new IllegalArgumentException("not an array class: " + arrayClass.getName());
    }
    return new Adapters.ArrayElement(MethodType.methodType(void.class, arrayClass, int.class,
        arrayClass.getComponentType()), true);
  }

  /** A handle of type {@code (MethodHandle, type...)} invoking its first argument exactly. */
  public static MethodHandle exactInvoker(MethodType type) {
    return new Adapters.Invoker(type, true);
  }

  /** A handle of type {@code (MethodHandle, type...)} invoking its first argument adapted. */
  public static MethodHandle invoker(MethodType type) {
    return new Adapters.Invoker(type, false);
  }
}
