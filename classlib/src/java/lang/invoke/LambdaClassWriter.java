package java.lang.invoke;

import java.io.ByteArrayOutputStream;
import sun.reflect.ClassFileWriter;

/**
 * Writes and defines the class of one lambda site:
 *
 * <pre>
 * final synthetic class Host$$Lambda$N implements I {
 *   private final C1 arg$1; ...                 // the captured values
 *   private static final Host$$Lambda$N INSTANCE; // when nothing is captured
 *   private Host$$Lambda$N(C1 a1, ...) { arg$1 = a1; ... }
 *   public static I get$Lambda(C1 a1, ...) { return new Host$$Lambda$N(a1, ...); } // or INSTANCE
 *   public R sam(P1 p1, ...) { return (R) impl(arg$1, ..., (Q1) p1, ...); }
 * }
 * </pre>
 *
 * The body calls the implementation by the instruction of its reference kind.
 */
final class LambdaClassWriter {
  private static int counter;
  private static final String FACTORY = "get$Lambda";

  private final ClassFileWriter w = new ClassFileWriter();
  private final ByteArrayOutputStream code = new ByteArrayOutputStream();

  private Class<?> host;
  private boolean serializable;
  private Class<?>[] markers;
  private MethodType[] bridges;

  private LambdaClassWriter() {}

  static MethodHandle spin(Class<?> host, String samName, MethodType invokedType,
      MethodType samType, MethodHandle implMethod, MethodType instantiatedType)
      throws LambdaConversionException {
    return spin(host, samName, invokedType, samType, implMethod, instantiatedType, false,
        new Class<?>[0], new MethodType[0]);
  }

  /**
   * As {@link #spin(Class, String, MethodType, MethodType, MethodHandle, MethodType)}, the class
   * also implementing the marker interfaces, having one method of each bridge type that does
   * what the interface method does, and, when serializable, a {@code writeReplace} answering
   * its {@link SerializedLambda}.
   */
  static MethodHandle spin(Class<?> host, String samName, MethodType invokedType,
      MethodType samType, MethodHandle implMethod, MethodType instantiatedType,
      boolean serializable, Class<?>[] markers, MethodType[] bridges)
      throws LambdaConversionException {
    Class<?> iface = invokedType.returnType();
    if (!iface.isInterface()) {
      throw new LambdaConversionException(iface.getName() + " is not an interface");
    }
    for (Class<?> m : markers) {
      if (!m.isInterface()) {
        throw new LambdaConversionException(m.getName() + " is not an interface");
      }
    }
    if (!(implMethod instanceof DirectMethodHandle)) {
      throw new LambdaConversionException("implementation is not a direct method handle: "
          + implMethod);
    }
    DirectMethodHandle impl = (DirectMethodHandle) implMethod;
    int kind = impl.referenceKind();
    if (kind < 5 || kind > 9) {
      throw new LambdaConversionException("Unsupported MethodHandle kind: " + kind);
    }
    MethodType implType = impl.type();
    int captured = invokedType.parameterCount();
    if (captured + samType.parameterCount() != implType.parameterCount()
        || samType.parameterCount() != instantiatedType.parameterCount()) {
      throw new LambdaConversionException("Incorrect number of parameters for " + impl.member
          + "; " + captured + " captured parameters, " + samType.parameterCount()
          + " functional interface method parameters, " + implType.parameterCount()
          + " implementation parameters");
    }
    int n;
    synchronized (LambdaClassWriter.class) {
      n = ++counter;
    }
    String name = host.getName().replace('.', '/') + "$$Lambda$" + n;
    LambdaClassWriter writer = new LambdaClassWriter();
    writer.host = host;
    writer.serializable = serializable;
    writer.markers = markers;
    writer.bridges = bridges;
    byte[] bytes = writer.write(name, iface, samName, invokedType, samType, impl,
        instantiatedType);
    Class<?> lambdaClass =
        sun.misc.Unsafe.getUnsafe().defineAnonymousClass(host, bytes, null);
    if (invokedType.parameterCount() == 0) {
      // The site's one instance is made by the class's initialisation, which runs here: the
      // site calls the factory's code directly.
      try {
        java.lang.reflect.Method init = lambdaClass.getDeclaredMethod(FACTORY);
        init.setAccessible(true);
        init.invoke(null);
      } catch (ReflectiveOperationException e) {
        throw new InternalError(e);
      }
    }
    MemberName factory =
        new MemberName(lambdaClass, FACTORY, invokedType.changeReturnType(iface), 6);
    MethodHandleNatives.resolveMember(factory, host);
    return new DirectMethodHandle(invokedType, factory);
  }

  private void op(int b) {
    code.write(b);
  }

  private void op2(int b, int index) {
    code.write(b);
    code.write(index >> 8);
    code.write(index);
  }

  private byte[] takeCode() {
    byte[] b = code.toByteArray();
    code.reset();
    return b;
  }

  private static int slots(Class<?> t) {
    return t == long.class || t == double.class ? 2 : t == void.class ? 0 : 1;
  }

  private static int loadOp(Class<?> t) {
    if (!t.isPrimitive()) {
      return 0x19; // aload
    }
    char c = ClassFileWriter.primitiveCode(t);
    return c == 'J' ? 0x16 : c == 'F' ? 0x17 : c == 'D' ? 0x18 : 0x15;
  }

  private static int returnOp(Class<?> t) {
    if (t == void.class) {
      return 0xb1;
    }
    if (!t.isPrimitive()) {
      return 0xb0;
    }
    char c = ClassFileWriter.primitiveCode(t);
    return c == 'J' ? 0xad : c == 'F' ? 0xae : c == 'D' ? 0xaf : 0xac;
  }

  private void load(Class<?> t, int slot) {
    op(loadOp(t));
    op(slot);
  }

  private static String internal(Class<?> t) {
    return t.isArray() ? ClassFileWriter.descriptor(t) : t.getName().replace('.', '/');
  }

  private static String descriptorOf(MethodType t) {
    return t.toMethodDescriptorString();
  }

  private static Class<?> wrapper(Class<?> p) {
    switch (ClassFileWriter.primitiveCode(p)) {
      case 'I': return Integer.class;
      case 'J': return Long.class;
      case 'Z': return Boolean.class;
      case 'B': return Byte.class;
      case 'C': return Character.class;
      case 'S': return Short.class;
      case 'F': return Float.class;
      case 'D': return Double.class;
      default: return Void.class;
    }
  }

  private static Class<?> primitiveOf(Class<?> w) {
    Class<?>[] prims = {int.class, long.class, boolean.class, byte.class, char.class,
        short.class, float.class, double.class};
    for (Class<?> p : prims) {
      if (wrapper(p) == w) {
        return p;
      }
    }
    return null;
  }

  // Rank of a primitive in the widening order; -1 for boolean and void.
  private static int rank(Class<?> p) {
    switch (ClassFileWriter.primitiveCode(p)) {
      case 'B': return 0;
      case 'S': return 1;
      case 'C': return 1;
      case 'I': return 2;
      case 'J': return 3;
      case 'F': return 4;
      case 'D': return 5;
      default: return -1;
    }
  }

  private void widen(Class<?> from, Class<?> to) throws LambdaConversionException {
    if (from == to) {
      return;
    }
    char f = ClassFileWriter.primitiveCode(from);
    char t = ClassFileWriter.primitiveCode(to);
    boolean legal = rank(from) >= 0 && rank(to) > rank(from) && !(t == 'C')
        && !(f == 'C' && t == 'S');
    if (!legal) {
      throw new LambdaConversionException("Type mismatch: " + from + " is not convertible to "
          + to);
    }
    boolean fromInt = f != 'J' && f != 'F' && f != 'D';
    if (fromInt) {
      if (t == 'J') {
        op(0x85);
      } else if (t == 'F') {
        op(0x86);
      } else if (t == 'D') {
        op(0x87);
      }
    } else if (f == 'J') {
      op(t == 'F' ? 0x89 : 0x8a);
    } else if (f == 'F') {
      op(0x8d);
    }
  }

  // Converts the value on the stack from `from` to `to`; `hint`, when a wrapper, is the
  // reference type the value is known to have.
  private void convert(Class<?> from, Class<?> to, Class<?> hint)
      throws LambdaConversionException {
    if (from == to || to == void.class) {
      return;
    }
    if (from.isPrimitive() && to.isPrimitive()) {
      widen(from, to);
    } else if (from.isPrimitive()) {
      Class<?> w = wrapper(from);
      if (!to.isAssignableFrom(w)) {
        throw new LambdaConversionException("Type mismatch: " + from
            + " is not convertible to " + to);
      }
      op2(0xb8, boxRef(from, w));
    } else if (to.isPrimitive()) {
      Class<?> w = primitiveOf(hint) != null ? hint : primitiveOf(from) != null ? from
          : wrapper(to);
      op2(0xc0, castIndex(w));
      Class<?> p = primitiveOf(w);
      op2(0xb6, unboxRef(w, p));
      widen(p, to);
    } else if (to != Object.class) {
      op2(0xc0, castIndex(to));
    }
  }

  private int castIndex(Class<?> t) {
    return w.classEntry(internal(t));
  }

  private int boxRef(Class<?> p, Class<?> w) {
    return this.w.methodRef(internal(w), "valueOf",
        "(" + ClassFileWriter.primitiveCode(p) + ")" + ClassFileWriter.descriptor(w), false);
  }

  private int unboxRef(Class<?> w, Class<?> p) {
    return this.w.methodRef(internal(w), p.getName() + "Value",
        "()" + ClassFileWriter.primitiveCode(p), false);
  }

  private byte[] write(String name, Class<?> iface, String samName, MethodType invokedType,
      MethodType samType, DirectMethodHandle impl, MethodType instantiatedType)
      throws LambdaConversionException {
    String self = "L" + name + ";";
    int captured = invokedType.parameterCount();
    String initDescriptor = descriptorOf(invokedType.changeReturnType(void.class));

    // Fields and the constructor that stores them.
    op(0x2a);
    op2(0xb7, w.methodRef("java/lang/Object", "<init>", "()V", false));
    int slot = 1;
    int size = 1;
    for (int i = 0; i < captured; i++) {
      Class<?> t = invokedType.parameterType(i);
      String d = ClassFileWriter.descriptor(t);
      w.field(0x12, "arg$" + (i + 1), d);
      op(0x2a);
      load(t, slot);
      op2(0xb5, w.fieldRef(name, "arg$" + (i + 1), d));
      slot += slots(t);
    }
    size = slot;
    op(0xb1);
    w.method(0x0002, "<init>", initDescriptor, 3, size, takeCode());

    // The factory the site calls.
    String factoryDescriptor = descriptorOf(invokedType.changeReturnType(iface));
    if (captured == 0) {
      w.field(0x1a, "INSTANCE", self);
      op2(0xbb, w.classEntry(name));
      op(0x59);
      op2(0xb7, w.methodRef(name, "<init>", "()V", false));
      op2(0xb3, w.fieldRef(name, "INSTANCE", self));
      op(0xb1);
      w.method(0x0008, "<clinit>", "()V", 2, 0, takeCode());
      op2(0xb2, w.fieldRef(name, "INSTANCE", self));
      op(0xb0);
      w.method(0x1009, FACTORY, factoryDescriptor, 1, 0, takeCode());
    } else {
      op2(0xbb, w.classEntry(name));
      op(0x59);
      slot = 0;
      for (int i = 0; i < captured; i++) {
        Class<?> t = invokedType.parameterType(i);
        load(t, slot);
        slot += slots(t);
      }
      op2(0xb7, w.methodRef(name, "<init>", initDescriptor, false));
      op(0xb0);
      w.method(0x1009, FACTORY, factoryDescriptor, 2 + size, size, takeCode());
    }

    // The interface method and its bridges.
    forward(name, samName, samType, invokedType, impl, instantiatedType);
    java.util.HashSet<String> written = new java.util.HashSet<>();
    written.add(descriptorOf(samType));
    for (MethodType bridge : bridges) {
      if (written.add(descriptorOf(bridge))) {
        forward(name, samName, bridge, invokedType, impl, instantiatedType);
      }
    }
    if (serializable) {
      writeReplace(name, samName, samType, invokedType, impl, instantiatedType);
    }

    java.util.ArrayList<String> interfaces = new java.util.ArrayList<>();
    interfaces.add(internal(iface));
    boolean serialType = java.io.Serializable.class.isAssignableFrom(iface);
    for (Class<?> m : markers) {
      serialType |= java.io.Serializable.class.isAssignableFrom(m);
      if (!interfaces.contains(internal(m))) {
        interfaces.add(internal(m));
      }
    }
    if (serializable && !serialType) {
      interfaces.add("java/io/Serializable");
    }
    return w.toBytes(0x1030, name, "java/lang/Object", interfaces.toArray(new String[0]));
  }

  // A public method of the given type calling the implementation with the captured values and
  // its own arguments, each converted to the implementation's parameter type.
  private void forward(String name, String samName, MethodType samType, MethodType invokedType,
      DirectMethodHandle impl, MethodType instantiatedType) throws LambdaConversionException {
    int captured = invokedType.parameterCount();
    int slot;
    int kind = impl.referenceKind();
    MemberName target = impl.member;
    MethodType implType = impl.type();
    String owner = internal(target.clazz);
    int stack = 0;
    if (kind == 8) {
      op2(0xbb, w.classEntry(owner));
      op(0x59);
      stack = 2;
    }
    int k = 0;
    for (int i = 0; i < captured; i++, k++) {
      Class<?> t = invokedType.parameterType(i);
      op(0x2a);
      op2(0xb4, w.fieldRef(name, "arg$" + (i + 1), ClassFileWriter.descriptor(t)));
      convert(t, implType.parameterType(k), t);
      stack += 2;
    }
    slot = 1;
    for (int i = 0; i < samType.parameterCount(); i++, k++) {
      Class<?> t = samType.parameterType(i);
      load(t, slot);
      slot += slots(t);
      convert(t, implType.parameterType(k), instantiatedType.parameterType(i));
      stack += 2;
    }
    String implDescriptor = descriptorOf(target.methodType());
    boolean onInterface = target.clazz.isInterface();
    if (kind == 6) {
      op2(0xb8, w.methodRef(owner, target.name, implDescriptor, onInterface));
    } else if (kind == 5) {
      op2(0xb6, w.methodRef(owner, target.name, implDescriptor, false));
    } else if (kind == 9) {
      op2(0xb9, w.methodRef(owner, target.name, implDescriptor, true));
      int count = 1;
      for (Class<?> p : target.methodType().parameterArray()) {
        count += slots(p);
      }
      op(count);
      op(0);
    } else {
      op2(0xb7, w.methodRef(owner, target.name, implDescriptor, onInterface));
    }
    Class<?> result = kind == 8 ? target.clazz : target.methodType().returnType();
    Class<?> samResult = samType.returnType();
    if (samResult == void.class) {
      if (result != void.class) {
        op(slots(result) == 2 ? 0x58 : 0x57);
      }
    } else {
      if (result == void.class) {
        throw new LambdaConversionException("Type mismatch for lambda return: void is not "
            + "convertible to " + samResult);
      }
      convert(result, samResult, result);
    }
    op(returnOp(samResult));
    w.method(0x0001, samName, descriptorOf(samType), stack + 4, slot, takeCode());
  }

  // private final Object writeReplace(): the SerializedLambda of this lambda and its captured
  // values.
  private void writeReplace(String name, String samName, MethodType samType,
      MethodType invokedType, DirectMethodHandle impl, MethodType instantiatedType)
      throws LambdaConversionException {
    MemberName target = impl.member;
    op2(0xbb, w.classEntry("java/lang/invoke/SerializedLambda"));
    op(0x59);
    op2(0x13, w.classEntry(internal(host)));
    op2(0x13, w.stringEntry(internal(invokedType.returnType())));
    op2(0x13, w.stringEntry(samName));
    op2(0x13, w.stringEntry(descriptorOf(samType)));
    op2(0x11, impl.referenceKind());
    op2(0x13, w.stringEntry(internal(target.clazz)));
    op2(0x13, w.stringEntry(target.name));
    op2(0x13, w.stringEntry(descriptorOf(target.methodType())));
    op2(0x13, w.stringEntry(descriptorOf(instantiatedType)));
    int captured = invokedType.parameterCount();
    op2(0x11, captured);
    op2(0xbd, w.classEntry("java/lang/Object"));
    for (int i = 0; i < captured; i++) {
      Class<?> t = invokedType.parameterType(i);
      op(0x59);
      op2(0x11, i);
      op(0x2a);
      op2(0xb4, w.fieldRef(name, "arg$" + (i + 1), ClassFileWriter.descriptor(t)));
      convert(t, Object.class, t);
      op(0x53);
    }
    op2(0xb7, w.methodRef("java/lang/invoke/SerializedLambda", "<init>",
        "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I"
            + "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
            + "[Ljava/lang/Object;)V",
        false));
    op(0xb0);
    w.method(0x0012, "writeReplace", "()Ljava/lang/Object;", 18, 1, takeCode());
  }
}
