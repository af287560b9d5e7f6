package java.lang.invoke;

import java.lang.reflect.Array;

/** The handles that adapt or combine other handles, each invoking them with boxed values. */
final class Adapters {
  private Adapters() {}

  /** Element i of an array of any component type, boxed. */
  static Object arrayGet(Object a, int i) {
    if (a instanceof Object[]) return ((Object[]) a)[i];
    if (a instanceof int[]) return ((int[]) a)[i];
    if (a instanceof long[]) return ((long[]) a)[i];
    if (a instanceof double[]) return ((double[]) a)[i];
    if (a instanceof float[]) return ((float[]) a)[i];
    if (a instanceof boolean[]) return ((boolean[]) a)[i];
    if (a instanceof byte[]) return ((byte[]) a)[i];
    if (a instanceof char[]) return ((char[]) a)[i];
    if (a instanceof short[]) return ((short[]) a)[i];
    if (a == null) throw new NullPointerException();
    throw new IllegalArgumentException("Argument is not an array");
  }

  /** Stores the boxed value as element i of an array of any component type. */
  static void arraySet(Object a, int i, Object v) {
    if (a instanceof Object[]) {
      ((Object[]) a)[i] = v;
    } else if (a instanceof int[]) {
      ((int[]) a)[i] = (Integer) v;
    } else if (a instanceof long[]) {
      ((long[]) a)[i] = (Long) v;
    } else if (a instanceof double[]) {
      ((double[]) a)[i] = (Double) v;
    } else if (a instanceof float[]) {
      ((float[]) a)[i] = (Float) v;
    } else if (a instanceof boolean[]) {
      ((boolean[]) a)[i] = (Boolean) v;
    } else if (a instanceof byte[]) {
      ((byte[]) a)[i] = (Byte) v;
    } else if (a instanceof char[]) {
      ((char[]) a)[i] = (Character) v;
    } else if (a instanceof short[]) {
      ((short[]) a)[i] = (Short) v;
    } else if (a == null) {
      throw new NullPointerException();
    } else {
      throw new IllegalArgumentException("Argument is not an array");
    }
  }

  /** The target with arguments and result converted to a new type. */
  static final class AsType extends MethodHandle {
    private final MethodHandle target;

    AsType(MethodHandle target, MethodType type) {
      super(type, null);
      this.target = target;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      MethodType from = type();
      MethodType to = target.type();
      Object[] converted = new Object[args.length];
      for (int i = 0; i < args.length; i++) {
        converted[i] = Conversions.convert(args[i], from.parameterType(i), to.parameterType(i));
      }
      return Conversions.convert(target.invokeBoxed(converted), to.returnType(),
          from.returnType());
    }
  }

  /** The target with arguments and result cast as {@code explicitCastArguments} casts. */
  static final class ExplicitCast extends MethodHandle {
    private final MethodHandle target;

    ExplicitCast(MethodHandle target, MethodType type) {
      super(type, null);
      this.target = target;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      MethodType from = type();
      MethodType to = target.type();
      Object[] converted = new Object[args.length];
      for (int i = 0; i < args.length; i++) {
        converted[i] =
            Conversions.explicitCast(args[i], from.parameterType(i), to.parameterType(i));
      }
      return Conversions.explicitCast(target.invokeBoxed(converted), to.returnType(),
          from.returnType());
    }
  }

  /** The target with its trailing parameters taken from one array. */
  static final class Spreader extends MethodHandle {
    private final MethodHandle target;
    private final int length;

    Spreader(MethodHandle target, MethodType type, int length) {
      super(type, null);
      this.target = target;
      this.length = length;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      int head = args.length - 1;
      Object array = args[head];
      int actual = array == null ? 0 : Array.getLength(array);
      if (actual != length) {
        throw new IllegalArgumentException("array is not of length " + length);
      }
      Object[] all = new Object[head + length];
      System.arraycopy(args, 0, all, 0, head);
      MethodType to = target.type();
      Class<?> element = array == null ? Object.class : array.getClass().getComponentType();
      for (int i = 0; i < length; i++) {
        all[head + i] =
            Conversions.convert(arrayGet(array, i), element, to.parameterType(head + i));
      }
      return target.invokeBoxed(all);
    }
  }

  /** The target with its trailing array parameter made of the last arguments. */
  static final class Collector extends MethodHandle {
    private final MethodHandle target;
    private final Class<?> arrayType;

    Collector(MethodHandle target, MethodType type, Class<?> arrayType) {
      super(type, null);
      this.target = target;
      this.arrayType = arrayType;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      int head = target.type().parameterCount() - 1;
      int count = args.length - head;
      Object array = Array.newInstance(arrayType.getComponentType(), count);
      for (int i = 0; i < count; i++) {
        arraySet(array, i, args[head + i]);
      }
      Object[] all = new Object[head + 1];
      System.arraycopy(args, 0, all, 0, head);
      all[head] = array;
      return target.invokeBoxed(all);
    }
  }

  /** A handle of variable arity: adapted to any count, it collects the trailing arguments. */
  static final class Varargs extends MethodHandle {
    private final MethodHandle target;
    private final Class<?> arrayType;

    Varargs(MethodHandle target, Class<?> arrayType) {
      super(target.type(), null);
      this.target = target;
      this.arrayType = arrayType;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      return target.invokeBoxed(args);
    }

    @Override
    public boolean isVarargsCollector() {
      return true;
    }

    @Override
    public MethodHandle asFixedArity() {
      return target;
    }

    @Override
    public MethodHandle asType(MethodType newType) {
      MethodType own = type();
      int n = own.parameterCount();
      int count = newType.parameterCount();
      if (count == n && Conversions.canConvert(newType.parameterType(n - 1), arrayType)) {
        return target.asType(newType);
      }
      int collected = count - (n - 1);
      if (collected < 0) {
        throw new WrongMethodTypeException("cannot convert " + this + " to " + newType);
      }
      return target.asCollector(arrayType, collected).asType(newType);
    }
  }

  /** The target with values inserted at a position. */
  static final class Insert extends MethodHandle {
    private final MethodHandle target;
    private final int pos;
    private final Object[] values;

    Insert(MethodHandle target, int pos, Object[] values) {
      super(target.type().dropParameterTypes(pos, pos + values.length), null);
      this.target = target;
      this.pos = pos;
      this.values = values;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      Object[] all = new Object[args.length + values.length];
      System.arraycopy(args, 0, all, 0, pos);
      System.arraycopy(values, 0, all, pos, values.length);
      System.arraycopy(args, pos, all, pos + values.length, args.length - pos);
      return target.invokeBoxed(all);
    }
  }

  /** The target ignoring parameters inserted at a position. */
  static final class Drop extends MethodHandle {
    private final MethodHandle target;
    private final int pos;
    private final int count;

    Drop(MethodHandle target, int pos, Class<?>[] dropped) {
      super(target.type().insertParameterTypes(pos, dropped), null);
      this.target = target;
      this.pos = pos;
      this.count = dropped.length;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      Object[] kept = new Object[args.length - count];
      System.arraycopy(args, 0, kept, 0, pos);
      System.arraycopy(args, pos + count, kept, pos, kept.length - pos);
      return target.invokeBoxed(kept);
    }
  }

  /** The target's result passed through a filter. */
  static final class FilterReturn extends MethodHandle {
    private final MethodHandle target;
    private final MethodHandle filter;

    FilterReturn(MethodHandle target, MethodHandle filter) {
      super(target.type().changeReturnType(filter.type().returnType()), null);
      this.target = target;
      this.filter = filter;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      Object r = target.invokeBoxed(args);
      return filter.invokeBoxed(
          target.type().returnType() == void.class ? new Object[0] : new Object[] {r});
    }
  }

  /** The target with arguments from a position on passed through filters (null: unchanged). */
  static final class FilterArguments extends MethodHandle {
    private final MethodHandle target;
    private final int pos;
    private final MethodHandle[] filters;

    FilterArguments(MethodHandle target, MethodType type, int pos, MethodHandle[] filters) {
      super(type, null);
      this.target = target;
      this.pos = pos;
      this.filters = filters;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      Object[] all = args.clone();
      for (int i = 0; i < filters.length; i++) {
        if (filters[i] != null) {
          all[pos + i] = filters[i].invokeBoxed(new Object[] {args[pos + i]});
        }
      }
      return target.invokeBoxed(all);
    }
  }

  /** The target or the fallback, as the test answers over the leading arguments. */
  static final class Guard extends MethodHandle {
    private final MethodHandle test;
    private final MethodHandle target;
    private final MethodHandle fallback;

    Guard(MethodHandle test, MethodHandle target, MethodHandle fallback) {
      super(target.type(), null);
      this.test = test;
      this.target = target;
      this.fallback = fallback;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      Object[] leading = new Object[test.type().parameterCount()];
      System.arraycopy(args, 0, leading, 0, leading.length);
      boolean pass = ((Boolean) test.invokeBoxed(leading)).booleanValue();
      return (pass ? target : fallback).invokeBoxed(args);
    }
  }

  /** The target's arguments reordered, duplicated or dropped from the new type's. */
  static final class Permute extends MethodHandle {
    private final MethodHandle target;
    private final int[] reorder;

    Permute(MethodHandle target, MethodType type, int[] reorder) {
      super(type, null);
      this.target = target;
      this.reorder = reorder;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      Object[] all = new Object[reorder.length];
      for (int i = 0; i < reorder.length; i++) {
        all[i] = args[reorder[i]];
      }
      return target.invokeBoxed(all);
    }
  }

  /** The target given the combiner's result (when not void) before the arguments. */
  static final class Fold extends MethodHandle {
    private final MethodHandle target;
    private final MethodHandle combiner;

    Fold(MethodHandle target, MethodType type, MethodHandle combiner) {
      super(type, null);
      this.target = target;
      this.combiner = combiner;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      Object[] leading = new Object[combiner.type().parameterCount()];
      System.arraycopy(args, 0, leading, 0, leading.length);
      Object r = combiner.invokeBoxed(leading);
      if (combiner.type().returnType() == void.class) {
        return target.invokeBoxed(args);
      }
      Object[] all = new Object[args.length + 1];
      all[0] = r;
      System.arraycopy(args, 0, all, 1, args.length);
      return target.invokeBoxed(all);
    }
  }

  /** The target given, at a position, what the filter makes of the arguments there. */
  static final class Collect extends MethodHandle {
    private final MethodHandle target;
    private final int pos;
    private final MethodHandle filter;

    Collect(MethodHandle target, MethodType type, int pos, MethodHandle filter) {
      super(type, null);
      this.target = target;
      this.pos = pos;
      this.filter = filter;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      int n = filter.type().parameterCount();
      Object[] taken = new Object[n];
      System.arraycopy(args, pos, taken, 0, n);
      Object r = filter.invokeBoxed(taken);
      boolean isVoid = filter.type().returnType() == void.class;
      Object[] all = new Object[args.length - n + (isVoid ? 0 : 1)];
      System.arraycopy(args, 0, all, 0, pos);
      int at = pos;
      if (!isVoid) {
        all[at++] = r;
      }
      System.arraycopy(args, pos + n, all, at, args.length - pos - n);
      return target.invokeBoxed(all);
    }
  }

  /** The target while the switch point is valid, the fallback once it is invalidated. */
  static final class Switch extends MethodHandle {
    private final SwitchPoint point;
    private final MethodHandle target;
    private final MethodHandle fallback;

    Switch(SwitchPoint point, MethodHandle target, MethodHandle fallback) {
      super(target.type(), null);
      this.point = point;
      this.target = target;
      this.fallback = fallback;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      return (point.hasBeenInvalidated() ? fallback : target).invokeBoxed(args);
    }
  }

  /** The target, its exceptions of one class handed to a handler with the arguments. */
  static final class Catch extends MethodHandle {
    private final MethodHandle target;
    private final Class<? extends Throwable> exType;
    private final MethodHandle handler;

    Catch(MethodHandle target, Class<? extends Throwable> exType, MethodHandle handler) {
      super(target.type(), null);
      this.target = target;
      this.exType = exType;
      this.handler = handler;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      try {
        return target.invokeBoxed(args);
      } catch (Throwable t) {
        if (!exType.isInstance(t)) {
          throw t;
        }
        Object[] all = new Object[handler.type().parameterCount()];
        all[0] = t;
        System.arraycopy(args, 0, all, 1, all.length - 1);
        return handler.invokeBoxed(all);
      }
    }
  }

  /** Throws its argument. */
  static final class Thrower extends MethodHandle {
    Thrower(MethodType type) {
      super(type, null);
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      throw (Throwable) args[0];
    }
  }

  /** Answers one value. */
  static final class Constant extends MethodHandle {
    private final Object value;

    Constant(MethodType type, Object value) {
      super(type, null);
      this.value = value;
    }

    @Override
    Object invokeBoxed(Object[] args) {
      return value;
    }
  }

  /** Answers its argument. */
  static final class Identity extends MethodHandle {
    Identity(MethodType type) {
      super(type, null);
    }

    @Override
    Object invokeBoxed(Object[] args) {
      return args[0];
    }
  }

  /** Reads or writes an element of an array. */
  static final class ArrayElement extends MethodHandle {
    private final boolean setter;

    ArrayElement(MethodType type, boolean setter) {
      super(type, null);
      this.setter = setter;
    }

    @Override
    Object invokeBoxed(Object[] args) {
      int index = ((Integer) args[1]).intValue();
      if (setter) {
        arraySet(args[0], index, args[2]);
        return null;
      }
      return arrayGet(args[0], index);
    }
  }

  /** Invokes the handle it is given first with the other arguments, exactly or adapted. */
  static final class Invoker extends MethodHandle {
    private final MethodType invokedType;
    private final boolean exact;

    Invoker(MethodType invokedType, boolean exact) {
      super(invokedType.insertParameterTypes(0, MethodHandle.class), null);
      this.invokedType = invokedType;
      this.exact = exact;
    }

    @Override
    Object invokeBoxed(Object[] args) throws Throwable {
      Object[] rest = new Object[args.length - 1];
      System.arraycopy(args, 1, rest, 0, rest.length);
      return Invokers.call((MethodHandle) args[0], rest, invokedType, exact);
    }
  }
}
