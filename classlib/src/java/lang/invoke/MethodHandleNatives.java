package java.lang.invoke;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

/** The kernel's entries into this package, and the kernel services this package uses. */
final class MethodHandleNatives {
  private MethodHandleNatives() {}

  /**
   * Fills the member's declaring class, flags, slot and entry point; throws when absent. The
   * kernel reads the member's type as a descriptor String.
   */
  static native MemberName resolve(MemberName self, Class<?> caller) throws LinkageError;

  /** Resolves a member name whose type is a MethodType, which it keeps. */
  static MemberName resolveMember(MemberName self, Class<?> caller) {
    Object type = self.type;
    if (type instanceof MethodType) {
      self.type = ((MethodType) type).toMethodDescriptorString();
    }
    try {
      return resolve(self, caller);
    } finally {
      self.type = type;
    }
  }

  /**
   * The method type of a descriptor, its classes loaded by the loader: a class that cannot be
   * loaded is a NoClassDefFoundError, as resolving a constant makes it.
   */
  static MethodType methodTypeOf(String descriptor, ClassLoader loader) {
    try {
      return MethodType.fromMethodDescriptorString(descriptor, loader);
    } catch (TypeNotPresentException e) {
      NoClassDefFoundError error = new NoClassDefFoundError(e.typeName().replace('.', '/'));
      error.initCause(e.getCause());
      throw error;
    }
  }

  /** The method type of a descriptor's classes. */
  static MethodType findMethodHandleType(Class<?> rtype, Class<?>[] ptypes) {
    return MethodType.methodType(rtype, ptypes);
  }

  /** The handle of a method-handle constant. */
  static MethodHandle linkMethodHandleConstant(Class<?> callerClass, int refKind,
      Class<?> defc, String name, Object type) {
    if (refKind >= 1 && refKind <= 4 && type instanceof String) {
      return fieldConstant(callerClass, refKind, defc, name, (String) type);
    }
    if (refKind < 5 || refKind > 9 || !(type instanceof MethodType)) {
      throw new LinkageError("method handle constant of reference kind " + refKind
          + " is not supported");
    }
    MethodType mt = (MethodType) type;
    MethodType handleType;
    if (refKind == 6) {
      handleType = mt;
    } else if (refKind == 8) {
      handleType = mt.changeReturnType(defc);
    } else {
      handleType = mt.insertParameterTypes(0, refKind == 7 ? callerClass : defc);
    }
    MemberName member = new MemberName(defc, name, mt, refKind);
    resolveMember(member, callerClass);
    return new DirectMethodHandle(handleType, member);
  }

  // The handle of a field constant, the field found and checked as the caller's look-up finds
  // it; failures are the linkage errors of the look-up's exceptions.
  private static MethodHandle fieldConstant(Class<?> callerClass, int refKind, Class<?> defc,
      String name, String descriptor) {
    Class<?> fieldType = methodTypeOf("()" + descriptor, callerClass.getClassLoader())
        .returnType();
    MethodHandles.Lookup lookup = new MethodHandles.Lookup(callerClass);
    try {
      switch (refKind) {
        case 1:
          return lookup.findGetter(defc, name, fieldType);
        case 2:
          return lookup.findStaticGetter(defc, name, fieldType);
        case 3:
          return lookup.findSetter(defc, name, fieldType);
        default:
          return lookup.findStaticSetter(defc, name, fieldType);
      }
    } catch (NoSuchFieldException e) {
      throw new NoSuchFieldError(e.getMessage());
    } catch (IllegalAccessException e) {
      throw new IllegalAccessError(e.getMessage());
    }
  }

  /**
   * Links a {@code MethodHandle.invokeExact} or {@code invoke} site: answers the static invoker
   * member of the site's shape, the site's type as the appendix in {@code appendixResult[0]}.
   */
  static MemberName linkMethod(Class<?> callerClass, int refKind, Class<?> defc, String name,
      Object type, Object[] appendixResult) {
    boolean exact = name.equals("invokeExact");
    if (defc != MethodHandle.class || !(exact || name.equals("invoke"))
        || !(type instanceof MethodType)) {
      throw new LinkageError("no such signature-polymorphic method: " + defc.getName() + "."
          + name);
    }
    MethodType siteType = (MethodType) type;
    appendixResult[0] = siteType;
    return Invokers.invokerMember(siteType, exact);
  }

  /**
   * Links an invokedynamic site: calls the bootstrap method and answers the static member the
   * site calls, its appendix (none here) in {@code appendixResult[0]}.
   */
  static MemberName linkCallSite(Object callerObj, Object bootstrapMethodObj, Object nameObj,
      Object typeObj, Object staticArguments, Object[] appendixResult) {
    Class<?> caller = (Class<?>) callerObj;
    MethodHandle bootstrap = (MethodHandle) bootstrapMethodObj;
    String name = (String) nameObj;
    MethodType type = (MethodType) typeObj;
    Object[] statics = (Object[]) staticArguments;
    Object site;
    try {
      site = callBootstrap(caller, bootstrap, name, type, statics);
    } catch (BootstrapMethodError e) {
      throw e;
    } catch (Throwable t) {
      throw new BootstrapMethodError("bootstrap method initialization exception", t);
    }
    if (!(site instanceof CallSite)) {
      throw new BootstrapMethodError("CallSite bootstrap method initialization exception");
    }
    MethodHandle answered = ((CallSite) site).getTarget();
    if (!answered.type().equals(type)) {
      throw new BootstrapMethodError("CallSite bootstrap method initialization exception",
          new WrongMethodTypeException(answered + " should be of type " + type));
    }
    MethodHandle target = ((CallSite) site).getTarget();
    if (site instanceof ConstantCallSite && target instanceof DirectMethodHandle
        && ((DirectMethodHandle) target).referenceKind() == 6) {
      appendixResult[0] = null;
      return ((DirectMethodHandle) target).member;
    }
    // Any other target goes through an invoker of the site's shape: a constant site's target
    // is the appendix, another site is, and the invoker calls its current target.
    appendixResult[0] = site instanceof ConstantCallSite ? target : site;
    return Invokers.siteInvokerMember(type);
  }

  private static Object callBootstrap(Class<?> caller, MethodHandle bootstrap, String name,
      MethodType type, Object[] statics) throws Throwable {
    if (!(bootstrap instanceof DirectMethodHandle)
        || ((DirectMethodHandle) bootstrap).referenceKind() != 6) {
      throw new BootstrapMethodError("bootstrap method " + bootstrap
          + " is not a static method: such bootstraps cannot be called");
    }
    MemberName member = ((DirectMethodHandle) bootstrap).member;
    Method method =
        member.clazz.getDeclaredMethod(member.name, member.methodType().parameterArray());
    method.setAccessible(true);
    int fixed = 3 + (statics == null ? 0 : statics.length);
    Object[] all = new Object[fixed];
    all[0] = new MethodHandles.Lookup(caller);
    all[1] = name;
    all[2] = type;
    if (statics != null) {
      System.arraycopy(statics, 0, all, 3, statics.length);
    }
    Class<?>[] params = method.getParameterTypes();
    if ((method.getModifiers() & 0x80) != 0 && !(params.length == fixed && (all[fixed - 1] == null
        || params[fixed - 1].isInstance(all[fixed - 1])))) {
      int head = params.length - 1;
      if (fixed < head) {
        throw new WrongMethodTypeException("too few bootstrap arguments");
      }
      Object[] tail = (Object[]) java.lang.reflect.Array.newInstance(
          params[head].getComponentType(), fixed - head);
      System.arraycopy(all, head, tail, 0, tail.length);
      Object[] packed = new Object[params.length];
      System.arraycopy(all, 0, packed, 0, head);
      packed[head] = tail;
      all = packed;
    }
    try {
      return method.invoke(null, all);
    } catch (InvocationTargetException e) {
      throw e.getCause();
    }
  }
}
