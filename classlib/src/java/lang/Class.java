package java.lang;

import java.security.ProtectionDomain;

/**
 * The run-time representation of a class, interface, array type or primitive type. The kernel
 * creates every instance and reads name, classLoader, classFileData, protectionDomain and
 * signers by layout: with the fields laid out in declaration order they sit at 0x18, 0x20, 0x60,
 * 0x68 and 0x70 from the body.
 */
public final class Class<T> implements java.io.Serializable, java.lang.reflect.Type,
    java.lang.reflect.GenericDeclaration {
  private static final int ANNOTATION = 0x00002000;
  private static final int ENUM = 0x00004000;

  /** Bumped by class redefinition; invalidates the reflection caches. */
  private transient int classRedefinedCount;
  /** The reflection caches (kept by the reflection natives). */
  private transient Object reflectionData;
  /** The constructor newInstance used last, and its caller's class. */
  private transient Object newInstanceCache;
  /** The dotted name; filled by getName from the kernel on first use. */
  private transient String name;
  private final ClassLoader classLoader;
  private transient T[] enumConstants;
  private transient Object enumConstantDirectory;
  private transient Object annotationData;
  private transient Object annotationType;
  private transient Object classValueMap;
  private transient Object genericInfo;
  /** The public methods, cached by the reflection natives. */
  private transient Object publicMethodsCache;
  /** The kernel's loading record of a class defined at run time; 0 or 1 when none. */
  private transient long classFileData;
  private transient ProtectionDomain protectionDomain;
  /** The signers its loader gave the class; read and written by the kernel's natives. */
  private transient Object[] signers;

  /** Only the kernel creates class objects. */
  private Class(ClassLoader loader) {
    classLoader = loader;
  }

  @Override
  public String toString() {
    return (isInterface() ? "interface " : (isPrimitive() ? "" : "class ")) + getName();
  }

  /** Loads and initialises the class through the loader of the caller's class. */
  public static Class<?> forName(String className) throws ClassNotFoundException {
    Class<?> caller = sun.reflect.Reflection.getCallerClass();
    return forName0(className, true, caller == null ? null : caller.getClassLoader0(), caller);
  }

  public static Class<?> forName(String name, boolean initialize, ClassLoader loader)
      throws ClassNotFoundException {
    return forName0(name, initialize, loader, null);
  }

  private static native Class<?> forName0(String name, boolean initialize, ClassLoader loader,
      Class<?> caller) throws ClassNotFoundException;

  public native boolean isInstance(Object obj);

  public native boolean isAssignableFrom(Class<?> cls);

  public native boolean isInterface();

  public native boolean isArray();

  public native boolean isPrimitive();

  public boolean isAnnotation() {
    return (getModifiers() & ANNOTATION) != 0;
  }

  public boolean isEnum() {
    return (getModifiers() & ENUM) != 0 && getSuperclass() == Enum.class;
  }

  public String getName() {
    String n = name;
    if (n == null) {
      name = n = getName0();
    }
    return n;
  }

  private native String getName0();

  /** The name in source; "" for an anonymous class. */
  public String getSimpleName() {
    if (isArray()) {
      return getComponentType().getSimpleName() + "[]";
    }
    String binary = getSimpleBinaryName();
    if (binary == null) {
      String n = getName();
      return n.substring(n.lastIndexOf('.') + 1);
    }
    // "$" and, for a local or anonymous class, the number the compiler put first.
    int i = 1;
    while (i < binary.length() && binary.charAt(i) >= '0' && binary.charAt(i) <= '9') {
      i++;
    }
    return binary.substring(i);
  }

  /** The part of the name after the enclosing class's name; null for a top-level class. */
  private String getSimpleBinaryName() {
    Class<?> enclosing = getEnclosingClass();
    return enclosing == null ? null : getName().substring(enclosing.getName().length());
  }

  /** The name in source form; null for local and anonymous classes and their arrays. */
  public String getCanonicalName() {
    if (isArray()) {
      String component = getComponentType().getCanonicalName();
      return component == null ? null : component + "[]";
    }
    if (isLocalOrAnonymousClass()) {
      return null;
    }
    Class<?> enclosing = getEnclosingClass();
    if (enclosing == null) {
      return getName();
    }
    String outer = enclosing.getCanonicalName();
    return outer == null ? null : outer + "." + getSimpleName();
  }

  public boolean isAnonymousClass() {
    return isLocalOrAnonymousClass() && getSimpleName().isEmpty();
  }

  public boolean isLocalClass() {
    return isLocalOrAnonymousClass() && !getSimpleName().isEmpty();
  }

  public boolean isMemberClass() {
    return !isLocalOrAnonymousClass() && getDeclaringClass0() != null;
  }

  private boolean isLocalOrAnonymousClass() {
    return getEnclosingMethod0() != null;
  }

  public String getTypeName() {
    if (isArray()) {
      return getComponentType().getTypeName() + "[]";
    }
    return getName();
  }

  /** The defining loader; the kernel fills the classLoader field on first need. */
  /**
   * A resource name relative to this class: a name starting with '/' loses it, any other gets
   * the class's package (an array's element class's) as its directory.
   */
  private String resolveName(String name) {
    if (name == null) {
      return null;
    }
    if (name.startsWith("/")) {
      return name.substring(1);
    }
    Class<?> c = this;
    while (c.isArray()) {
      c = c.getComponentType();
    }
    String base = c.getName();
    int dot = base.lastIndexOf('.');
    return dot < 0 ? name : base.substring(0, dot).replace('.', '/') + "/" + name;
  }

  /** The resource of that name (relative to the class) through the class's loader. */
  public java.net.URL getResource(String name) {
    name = resolveName(name);
    ClassLoader cl = getClassLoader0();
    return cl == null ? ClassLoader.getSystemResource(name) : cl.getResource(name);
  }

  public java.io.InputStream getResourceAsStream(String name) {
    name = resolveName(name);
    ClassLoader cl = getClassLoader0();
    return cl == null ? ClassLoader.getSystemResourceAsStream(name)
                      : cl.getResourceAsStream(name);
  }

  /** The package its loader defined for the class, or null. */
  public Package getPackage() {
    return Package.getPackage(this);
  }

  public ClassLoader getClassLoader() {
    return getClassLoader0();
  }

  native ClassLoader getClassLoader0();

  public native Class<? super T> getSuperclass();

  public Class<?>[] getInterfaces() {
    return getInterfaces0();
  }

  private native Class<?>[] getInterfaces0();

  public native Class<?> getComponentType();

  public native int getModifiers();

  public native Object[] getSigners();

  // ---- Generic signature ----

  /** The class's generic signature, or null when the class file records none. */
  private native String getGenericSignature0();

  private sun.reflect.generics.GenericSignatures.ClassSignature genericSignature() {
    String signature = isPrimitive() || isArray() ? null : getGenericSignature0();
    return signature == null ? null
        : sun.reflect.generics.GenericSignatures.ofClass(signature, this);
  }

  @Override
  @SuppressWarnings("unchecked")
  public java.lang.reflect.TypeVariable<Class<T>>[] getTypeParameters() {
    String signature = isPrimitive() || isArray() ? null : getGenericSignature0();
    return (java.lang.reflect.TypeVariable<Class<T>>[]) (signature == null
        ? new java.lang.reflect.TypeVariable<?>[0]
        : sun.reflect.generics.GenericSignatures.typeParametersOf(signature, this));
  }

  /** The superclass with its type arguments; as getSuperclass for a class without them. */
  public java.lang.reflect.Type getGenericSuperclass() {
    sun.reflect.generics.GenericSignatures.ClassSignature s = genericSignature();
    if (s == null || isInterface()) {
      return getSuperclass();
    }
    return s.superclass;
  }

  /** The direct interfaces with their type arguments. */
  public java.lang.reflect.Type[] getGenericInterfaces() {
    sun.reflect.generics.GenericSignatures.ClassSignature s = genericSignature();
    return s == null ? getInterfaces() : s.interfaces.clone();
  }

  /**
   * The declaration as in source: modifiers, kind, name and type parameters with their
   * bounds.
   */
  public String toGenericString() {
    if (isPrimitive()) {
      return toString();
    }
    StringBuilder sb = new StringBuilder();
    Class<?> component = this;
    int dimensions = 0;
    while (component.isArray()) {
      component = component.getComponentType();
      dimensions++;
    }
    int modifiers = getModifiers() & java.lang.reflect.Modifier.classModifiers();
    if (modifiers != 0) {
      sb.append(java.lang.reflect.Modifier.toString(modifiers)).append(' ');
    }
    if (isAnnotation()) {
      sb.append('@');
    }
    if (isInterface()) {
      sb.append("interface");
    } else if (isEnum()) {
      sb.append("enum");
    } else {
      sb.append("class");
    }
    sb.append(' ').append(getName());
    if (dimensions == 0) {
      java.lang.reflect.TypeVariable<?>[] parameters = getTypeParameters();
      if (parameters.length > 0) {
        sb.append('<');
        for (int i = 0; i < parameters.length; i++) {
          if (i > 0) {
            sb.append(',');
          }
          sb.append(sun.reflect.generics.GenericSignatures.declarationText(parameters[i]));
        }
        sb.append('>');
      }
    }
    return sb.toString();
  }

  native void setSigners(Object[] signers);

  /** The class of which this one is a member; null for other classes. */
  public Class<?> getDeclaringClass() {
    return getDeclaringClass0();
  }

  private native Class<?> getDeclaringClass0();

  /** The class in whose body this one is declared, as member, local or anonymous class. */
  public Class<?> getEnclosingClass() {
    Object[] enclosing = getEnclosingMethod0();
    return enclosing == null ? getDeclaringClass0() : (Class<?>) enclosing[0];
  }

  /** The member classes of this class, of every access. */
  public Class<?>[] getDeclaredClasses() {
    return getDeclaredClasses0();
  }

  /** The public member classes of this class and of its superclasses. */
  public Class<?>[] getClasses() {
    java.util.ArrayList<Class<?>> found = new java.util.ArrayList<>();
    for (Class<?> c = this; c != null; c = c.getSuperclass()) {
      for (Class<?> member : c.getDeclaredClasses0()) {
        if (java.lang.reflect.Modifier.isPublic(member.getModifiers())) {
          found.add(member);
        }
      }
    }
    return found.toArray(new Class<?>[found.size()]);
  }

  /** The method whose body declares this local or anonymous class, else null. */
  public java.lang.reflect.Method getEnclosingMethod() {
    Object[] enclosing = getEnclosingMethod0();
    if (enclosing == null || enclosing[1] == null || ((String) enclosing[1]).startsWith("<")) {
      return null;
    }
    Class<?> owner = (Class<?>) enclosing[0];
    for (java.lang.reflect.Method m : owner.getDeclaredMethods0(false)) {
      if (m.getName().equals(enclosing[1])
          && descriptor(m.getParameterTypes(), m.getReturnType()).equals(enclosing[2])) {
        return m;
      }
    }
    throw new InternalError("Enclosing method not found");
  }

  /** The constructor whose body declares this local or anonymous class, else null. */
  public java.lang.reflect.Constructor<?> getEnclosingConstructor() {
    Object[] enclosing = getEnclosingMethod0();
    if (enclosing == null || !"<init>".equals(enclosing[1])) {
      return null;
    }
    Class<?> owner = (Class<?>) enclosing[0];
    for (java.lang.reflect.Constructor<?> c : owner.getDeclaredConstructors0(false)) {
      if (descriptor(c.getParameterTypes(), void.class).equals(enclosing[2])) {
        return c;
      }
    }
    throw new InternalError("Enclosing constructor not found");
  }

  /** The method descriptor of these parameter and result types. */
  private static String descriptor(Class<?>[] parameters, Class<?> result) {
    StringBuilder sb = new StringBuilder("(");
    for (Class<?> p : parameters) {
      appendDescriptor(sb, p);
    }
    return appendDescriptor(sb.append(')'), result).toString();
  }

  private static StringBuilder appendDescriptor(StringBuilder sb, Class<?> type) {
    if (type.isArray()) {
      return sb.append(type.getName().replace('.', '/'));
    }
    if (!type.isPrimitive()) {
      return sb.append('L').append(type.getName().replace('.', '/')).append(';');
    }
    String codes = "IJSBCFDZV";
    String[] keywords = {"int", "long", "short", "byte", "char", "float", "double", "boolean",
        "void"};
    for (int i = 0; i < keywords.length; i++) {
      if (keywords[i].equals(type.getName())) {
        return sb.append(codes.charAt(i));
      }
    }
    throw new InternalError(type.getName());
  }

  /** The member classes (from the kernel). */
  private native Class<?>[] getDeclaredClasses0();

  /**
   * For a local or anonymous class: {enclosing class, method name, method descriptor}, the
   * last two null for a class declared in an initialiser; null for any other class.
   */
  private native Object[] getEnclosingMethod0();

  public ProtectionDomain getProtectionDomain() {
    return getProtectionDomain0();
  }

  private native ProtectionDomain getProtectionDomain0();

  public boolean desiredAssertionStatus() {
    return desiredAssertionStatus0(this);
  }

  private static native boolean desiredAssertionStatus0(Class<?> clazz);

  /** The enum constants of an enum class, null for any other class. */
  public T[] getEnumConstants() {
    T[] values = getEnumConstantsShared();
    return values == null ? null : values.clone();
  }

  /** The shared array of enum constants, taken once from the kernel. */
  T[] getEnumConstantsShared() {
    if (enumConstants == null && isEnum()) {
      enumConstants = enumValues0();
    }
    return enumConstants;
  }

  /** The enum constants in declaration order (supplied by the kernel). */
  private native T[] enumValues0();

  @SuppressWarnings("unchecked")
  public T cast(Object obj) {
    if (obj != null && !isInstance(obj)) {
      throw new ClassCastException("Cannot cast " + obj.getClass().getName() + " to "
          + getName());
    }
    return (T) obj;
  }

  @SuppressWarnings("unchecked")
  public <U> Class<? extends U> asSubclass(Class<U> clazz) {
    if (clazz.isAssignableFrom(this)) {
      return (Class<? extends U>) this;
    }
    throw new ClassCastException(this.toString());
  }

  // ---- Annotations ----

  /**
   * The kernel's bytes of the class's visible annotations and type annotations (the library's
   * self-contained form, sun.reflect.annotation.AnnotationBytes); null when it has none.
   */
  native byte[] getRawAnnotations();

  native byte[] getRawTypeAnnotations();

  /** The class's annotations, its own and those inherited, made once (in annotationData). */
  private static final class AnnotationData {
    final java.util.Map<Class<? extends java.lang.annotation.Annotation>,
        java.lang.annotation.Annotation> annotations;
    final java.util.Map<Class<? extends java.lang.annotation.Annotation>,
        java.lang.annotation.Annotation> declaredAnnotations;

    AnnotationData(java.util.Map<Class<? extends java.lang.annotation.Annotation>,
        java.lang.annotation.Annotation> annotations,
        java.util.Map<Class<? extends java.lang.annotation.Annotation>,
        java.lang.annotation.Annotation> declaredAnnotations) {
      this.annotations = annotations;
      this.declaredAnnotations = declaredAnnotations;
    }
  }

  /**
   * The superclass's inherited annotations (those whose type is @Inherited), in its order, then
   * the class's own, an own one taking the place of an inherited one of its type.
   */
  private AnnotationData annotationData() {
    Object known = annotationData;
    if (known != null) {
      return (AnnotationData) known;
    }
    java.util.Map<Class<? extends java.lang.annotation.Annotation>,
        java.lang.annotation.Annotation> declared =
        sun.reflect.annotation.AnnotationParser.parseAnnotations(getRawAnnotations(), this);
    java.util.Map<Class<? extends java.lang.annotation.Annotation>,
        java.lang.annotation.Annotation> all = declared;
    Class<?> superclass = getSuperclass();
    if (superclass != null) {
      all = new java.util.LinkedHashMap<>();
      for (java.util.Map.Entry<Class<? extends java.lang.annotation.Annotation>,
          java.lang.annotation.Annotation> e
          : superclass.annotationData().annotations.entrySet()) {
        if (sun.reflect.annotation.AnnotationType.of(e.getKey()).isInherited()) {
          all.put(e.getKey(), e.getValue());
        }
      }
      all.putAll(declared);
    }
    AnnotationData made = new AnnotationData(all, declared);
    annotationData = made;
    return made;
  }

  @Override
  @SuppressWarnings("unchecked")
  public <A extends java.lang.annotation.Annotation> A getAnnotation(Class<A> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    return (A) annotationData().annotations.get(annotationClass);
  }

  @Override
  public boolean isAnnotationPresent(
      Class<? extends java.lang.annotation.Annotation> annotationClass) {
    return getAnnotation(annotationClass) != null;
  }

  @Override
  public <A extends java.lang.annotation.Annotation> A[] getAnnotationsByType(
      Class<A> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    return sun.reflect.annotation.AnnotationSupport.associated(
        annotationData().declaredAnnotations, this, annotationClass);
  }

  @Override
  public java.lang.annotation.Annotation[] getAnnotations() {
    return sun.reflect.annotation.AnnotationParser.toArray(annotationData().annotations);
  }

  @Override
  @SuppressWarnings("unchecked")
  public <A extends java.lang.annotation.Annotation> A getDeclaredAnnotation(
      Class<A> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    return (A) annotationData().declaredAnnotations.get(annotationClass);
  }

  @Override
  public <A extends java.lang.annotation.Annotation> A[] getDeclaredAnnotationsByType(
      Class<A> annotationClass) {
    java.util.Objects.requireNonNull(annotationClass);
    return sun.reflect.annotation.AnnotationSupport.directlyAndIndirectlyPresent(
        annotationData().declaredAnnotations, annotationClass);
  }

  @Override
  public java.lang.annotation.Annotation[] getDeclaredAnnotations() {
    return sun.reflect.annotation.AnnotationParser.toArray(annotationData().declaredAnnotations);
  }

  /** The annotation machinery's way into this class's internals (registered on first use). */
  private static final class AnnotationAccess extends sun.reflect.annotation.ClassAccess {
    static {
      sun.reflect.annotation.ClassAccess.register(new AnnotationAccess());
    }

    @Override
    public byte[] rawAnnotations(Class<?> c) {
      return c.getRawAnnotations();
    }

    @Override
    public Object annotationType(Class<?> c) {
      return c.annotationType;
    }

    @Override
    public void setAnnotationType(Class<?> c, Object type) {
      c.annotationType = type;
    }

    @Override
    public Class<?> define(ClassLoader loader, String name, byte[] bytes) {
      return loader.defineClass(name, bytes, 0, bytes.length);
    }
  }

  // ---- Declared members ----

  private native java.lang.reflect.Field[] getDeclaredFields0(boolean publicOnly);

  private native java.lang.reflect.Method[] getDeclaredMethods0(boolean publicOnly);

  private native java.lang.reflect.Constructor<T>[] getDeclaredConstructors0(boolean publicOnly);

  public boolean isSynthetic() {
    return (getModifiers() & 0x1000) != 0;
  }

  /**
   * A new instance made by the class's constructor without parameters, as if by a {@code new}
   * expression in the caller: the caller must have access to the constructor, and whatever the
   * constructor throws, checked or not, is thrown as it is.
   */
  @SuppressWarnings("unchecked")
  public T newInstance() throws InstantiationException, IllegalAccessException {
    if (this == Class.class) {
      throw new IllegalAccessException(
          "Can not call newInstance() on the Class for java.lang.Class");
    }
    java.lang.reflect.Constructor<T> c;
    try {
      c = getDeclaredConstructor();
    } catch (NoSuchMethodException e) {
      throw (InstantiationException) new InstantiationException(getName()).initCause(e);
    }
    Class<?> caller = sun.reflect.Reflection.getCallerClass();
    if (caller != null) {
      sun.reflect.Reflection.ensureMemberAccess(caller, this, null, c.getModifiers());
    }
    c.setAccessible(true);
    try {
      return c.newInstance();
    } catch (java.lang.reflect.InvocationTargetException e) {
      sun.misc.Unsafe.getUnsafe().throwException(e.getTargetException());
      return null;
    }
  }

  /**
   * The public fields of this class, then of its superinterfaces (each once), then of its
   * superclasses.
   */
  public java.lang.reflect.Field[] getFields() {
    java.util.ArrayList<java.lang.reflect.Field> all = new java.util.ArrayList<>();
    addPublicFields(all, new java.util.HashSet<Class<?>>());
    return all.toArray(new java.lang.reflect.Field[0]);
  }

  private void addPublicFields(java.util.List<java.lang.reflect.Field> all,
      java.util.Set<Class<?>> interfacesSeen) {
    java.util.Collections.addAll(all, getDeclaredFields0(true));
    for (Class<?> i : getInterfaces()) {
      if (interfacesSeen.add(i)) {
        i.addPublicFields(all, interfacesSeen);
      }
    }
    Class<?> s = isInterface() ? null : getSuperclass();
    if (s != null) {
      s.addPublicFields(all, interfacesSeen);
    }
  }

  /**
   * The public methods of this class and those it inherits: its own, then those of its
   * superclasses that it does not override, then the non-static methods of its superinterfaces
   * that neither a class nor a more specific interface supplies. Methods count as the same when
   * name, parameter types and return type agree.
   */
  public java.lang.reflect.Method[] getMethods() {
    java.util.LinkedHashMap<String, java.lang.reflect.Method> found =
        new java.util.LinkedHashMap<>();
    for (java.lang.reflect.Method m : getDeclaredMethods0(true)) {
      found.put(methodKey(m), m);
    }
    if (!isInterface()) {
      Class<?> s = getSuperclass();
      if (s != null) {
        for (java.lang.reflect.Method m : s.getMethods()) {
          String key = methodKey(m);
          java.lang.reflect.Method known = found.get(key);
          if (known == null || (known.getDeclaringClass().isInterface()
              && !m.getDeclaringClass().isInterface())) {
            found.put(key, m);
          }
        }
      }
    }
    for (Class<?> i : getInterfaces()) {
      for (java.lang.reflect.Method m : i.getMethods()) {
        if (java.lang.reflect.Modifier.isStatic(m.getModifiers())) {
          continue;
        }
        String key = methodKey(m);
        java.lang.reflect.Method known = found.get(key);
        if (known == null) {
          found.put(key, m);
        } else if (known.getDeclaringClass().isInterface()
            && known.getDeclaringClass() != m.getDeclaringClass()
            && known.getDeclaringClass().isAssignableFrom(m.getDeclaringClass())) {
          found.put(key, m);
        }
      }
    }
    return found.values().toArray(new java.lang.reflect.Method[0]);
  }

  private static String methodKey(java.lang.reflect.Method m) {
    StringBuilder sb = new StringBuilder(m.getName()).append('(');
    for (Class<?> p : m.getParameterTypes()) {
      sb.append(p.getName()).append(';');
    }
    return sb.append(')').append(m.getReturnType().getName()).toString();
  }

  public java.lang.reflect.Field[] getDeclaredFields() {
    return getDeclaredFields0(false);
  }

  public java.lang.reflect.Method[] getDeclaredMethods() {
    return getDeclaredMethods0(false);
  }

  public java.lang.reflect.Constructor<?>[] getDeclaredConstructors() {
    return getDeclaredConstructors0(false);
  }

  public java.lang.reflect.Constructor<?>[] getConstructors() {
    return getDeclaredConstructors0(true);
  }

  public java.lang.reflect.Field getDeclaredField(String name) throws NoSuchFieldException {
    if (name == null) {
      throw new NullPointerException();
    }
    for (java.lang.reflect.Field f : getDeclaredFields0(false)) {
      if (f.getName().equals(name)) {
        return f;
      }
    }
    throw new NoSuchFieldException(name);
  }

  /** The public field of this class, its interfaces or its superclasses, in that order. */
  public java.lang.reflect.Field getField(String name) throws NoSuchFieldException {
    if (name == null) {
      throw new NullPointerException();
    }
    java.lang.reflect.Field f = findPublicField(name);
    if (f == null) {
      throw new NoSuchFieldException(name);
    }
    return f;
  }

  private java.lang.reflect.Field findPublicField(String name) {
    for (java.lang.reflect.Field f : getDeclaredFields0(true)) {
      if (f.getName().equals(name)) {
        return f;
      }
    }
    for (Class<?> i : getInterfaces()) {
      java.lang.reflect.Field f = i.findPublicField(name);
      if (f != null) {
        return f;
      }
    }
    Class<?> s = getSuperclass();
    return s == null ? null : s.findPublicField(name);
  }

  public java.lang.reflect.Method getDeclaredMethod(String name, Class<?>... parameterTypes)
      throws NoSuchMethodException {
    if (name == null) {
      throw new NullPointerException();
    }
    java.lang.reflect.Method m = matching(getDeclaredMethods0(false), name, parameterTypes);
    if (m == null) {
      throw new NoSuchMethodException(getName() + "." + name + argumentTypes(parameterTypes));
    }
    return m;
  }

  /** The public method of this class, its superclasses or its interfaces, in that order. */
  public java.lang.reflect.Method getMethod(String name, Class<?>... parameterTypes)
      throws NoSuchMethodException {
    if (name == null) {
      throw new NullPointerException();
    }
    java.lang.reflect.Method m = findPublicMethod(name, parameterTypes);
    if (m == null) {
      throw new NoSuchMethodException(getName() + "." + name + argumentTypes(parameterTypes));
    }
    return m;
  }

  private java.lang.reflect.Method findPublicMethod(String name, Class<?>[] parameterTypes) {
    for (Class<?> c = this; c != null; c = c.getSuperclass()) {
      java.lang.reflect.Method m = matching(c.getDeclaredMethods0(true), name, parameterTypes);
      if (m != null) {
        return m;
      }
    }
    for (Class<?> c = this; c != null; c = c.getSuperclass()) {
      for (Class<?> i : c.getInterfaces()) {
        java.lang.reflect.Method m = i.findPublicMethod(name, parameterTypes);
        if (m != null) {
          return m;
        }
      }
    }
    return null;
  }

  public java.lang.reflect.Constructor<T> getDeclaredConstructor(Class<?>... parameterTypes)
      throws NoSuchMethodException {
    return constructor(getDeclaredConstructors0(false), parameterTypes);
  }

  public java.lang.reflect.Constructor<T> getConstructor(Class<?>... parameterTypes)
      throws NoSuchMethodException {
    return constructor(getDeclaredConstructors0(true), parameterTypes);
  }

  private java.lang.reflect.Constructor<T> constructor(java.lang.reflect.Constructor<T>[] all,
      Class<?>[] parameterTypes) throws NoSuchMethodException {
    for (java.lang.reflect.Constructor<T> c : all) {
      if (sameTypes(c.getParameterTypes(), parameterTypes)) {
        return c;
      }
    }
    throw new NoSuchMethodException(getName() + ".<init>" + argumentTypes(parameterTypes));
  }

  private static java.lang.reflect.Method matching(java.lang.reflect.Method[] methods,
      String name, Class<?>[] parameterTypes) {
    java.lang.reflect.Method found = null;
    for (java.lang.reflect.Method m : methods) {
      if (m.getName().equals(name) && sameTypes(m.getParameterTypes(), parameterTypes)
          && (found == null
              || found.getReturnType().isAssignableFrom(m.getReturnType()))) {
        found = m;
      }
    }
    return found;
  }

  /** Whether the parameter types are these (null: none); classes are equal only to themselves. */
  private static boolean sameTypes(Class<?>[] declared, Class<?>[] wanted) {
    return wanted == null ? declared.length == 0 : java.util.Arrays.equals(declared, wanted);
  }

  private static String argumentTypes(Class<?>[] types) {
    StringBuilder sb = new StringBuilder("(");
    if (types != null) {
      for (int i = 0; i < types.length; i++) {
        if (i > 0) {
          sb.append(", ");
        }
        sb.append(types[i] == null ? "null" : types[i].getName());
      }
    }
    return sb.append(")").toString();
  }

  static native Class<?> getPrimitiveClass(String name);
}
