package java.lang.invoke;

import java.lang.reflect.AccessibleObject;
import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

/**
 * A handle of one member, reached by its reference kind. Invoked, it calls the member through
 * its reflective object, found on first use from the member's class, name and type.
 */
final class DirectMethodHandle extends MethodHandle {
  final MemberName member;
  private volatile AccessibleObject reflected;

  DirectMethodHandle(MethodType type, MemberName member) {
    super(type, null);
    this.member = member;
  }

  DirectMethodHandle(MethodType type, MemberName member, AccessibleObject reflected) {
    this(type, member);
    reflected.setAccessible(true);
    this.reflected = reflected;
  }

  /** A handle calling the method without virtual dispatch, through the special caller. */
  DirectMethodHandle(MethodType type, MemberName member, Method method, Method specialCall) {
    this(type, member, method);
    specialCall.setAccessible(true);
    this.accessor = specialCall;
  }

  int referenceKind() {
    return member.referenceKind();
  }

  /** The member's reflective object, made accessible. */
  AccessibleObject reflected() throws ReflectiveOperationException {
    AccessibleObject r = reflected;
    if (r == null) {
      r = find(member);
      r.setAccessible(true);
      reflected = r;
    }
    return r;
  }

  private static AccessibleObject find(MemberName m) throws ReflectiveOperationException {
    int kind = m.referenceKind();
    if (kind <= 4) {
      for (Class<?> c = m.clazz; c != null; c = c.getSuperclass()) {
        for (Field f : c.getDeclaredFields()) {
          if (f.getName().equals(m.name)) {
            return f;
          }
        }
      }
      throw new NoSuchFieldException(m.name);
    }
    MethodType t = m.methodType();
    if (kind == 8) {
      return m.clazz.getDeclaredConstructor(t.parameterArray());
    }
    Method found = MethodHandles.Lookup.findMethod(m.clazz, m.name, t, true);
    if (found == null) {
      throw new NoSuchMethodException(m.toString());
    }
    return found;
  }

  /** The member's modifiers. */
  int modifiers() throws ReflectiveOperationException {
    AccessibleObject r = reflected();
    if (r instanceof Method) {
      return ((Method) r).getModifiers();
    }
    if (r instanceof Constructor) {
      return ((Constructor<?>) r).getModifiers();
    }
    return ((Field) r).getModifiers();
  }

  @Override
  Object invokeBoxed(Object[] args) throws Throwable {
    AccessibleObject r = reflected();
    int kind = member.referenceKind();
    try {
      switch (kind) {
        case 1:
        case 3:
          receiver(args[0]);
          return fieldAccessor((Field) r).invoke(null, args);
        case 2:
        case 4:
          return fieldAccessor((Field) r).invoke(null, args);
        case 8:
          return ((Constructor<?>) r).newInstance(args);
        case 6:
          return ((Method) r).invoke(null, args);
        case 7:
          if (accessor != null) {
            receiver(args[0]);
            return accessor.invoke(null, (Object) args);
          }
          // A private method (the special constants javac writes): no dispatch to avoid.
          // fall through
        default: {
          Object[] rest = new Object[args.length - 1];
          System.arraycopy(args, 1, rest, 0, rest.length);
          Method m = (Method) r;
          if (Modifier.isStatic(m.getModifiers())) {
            return m.invoke(null, rest);
          }
          return m.invoke(receiver(args[0]), rest);
        }
      }
    } catch (InvocationTargetException e) {
      throw e.getCause();
    }
  }

  private volatile Method accessor;

  // The static method of a class spun for the field's declaring class that reads or writes the
  // field as this handle's kind says, its values boxed.
  private Method fieldAccessor(Field f) throws ReflectiveOperationException {
    Method a = accessor;
    if (a == null) {
      a = FieldAccessorWriter.spin(f, member.referenceKind());
      a.setAccessible(true);
      accessor = a;
    }
    return a;
  }

  private static Object receiver(Object r) {
    if (r == null) {
      throw new NullPointerException();
    }
    return r;
  }
}
