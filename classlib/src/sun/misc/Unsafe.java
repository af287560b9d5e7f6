package sun.misc;

import java.lang.reflect.Field;
import java.security.ProtectionDomain;
import sun.reflect.Reflection;

/**
 * Raw memory, field access by offset, atomic updates, parking, class definition and allocation
 * without constructors. Offsets come from objectFieldOffset, staticFieldOffset and
 * arrayBaseOffset; a null object makes the offset an absolute address.
 */
public final class Unsafe {
  private static final Unsafe theUnsafe = new Unsafe();

  public static final int INVALID_FIELD_OFFSET = -1;
  public static final int ARRAY_BOOLEAN_BASE_OFFSET = 32;
  public static final int ARRAY_BYTE_BASE_OFFSET = 32;
  public static final int ARRAY_SHORT_BASE_OFFSET = 32;
  public static final int ARRAY_CHAR_BASE_OFFSET = 32;
  public static final int ARRAY_INT_BASE_OFFSET = 32;
  public static final int ARRAY_LONG_BASE_OFFSET = 32;
  public static final int ARRAY_FLOAT_BASE_OFFSET = 32;
  public static final int ARRAY_DOUBLE_BASE_OFFSET = 32;
  public static final int ARRAY_OBJECT_BASE_OFFSET = 32;
  public static final int ARRAY_BOOLEAN_INDEX_SCALE = 1;
  public static final int ARRAY_BYTE_INDEX_SCALE = 1;
  public static final int ARRAY_SHORT_INDEX_SCALE = 2;
  public static final int ARRAY_CHAR_INDEX_SCALE = 2;
  public static final int ARRAY_INT_INDEX_SCALE = 4;
  public static final int ARRAY_LONG_INDEX_SCALE = 8;
  public static final int ARRAY_FLOAT_INDEX_SCALE = 4;
  public static final int ARRAY_DOUBLE_INDEX_SCALE = 8;
  public static final int ARRAY_OBJECT_INDEX_SCALE = 8;
  public static final int ADDRESS_SIZE = 8;

  private Unsafe() {}

  /** The single instance, for classes of the boot loader only. */
  public static Unsafe getUnsafe() {
    Class<?> caller = Reflection.getCallerClass();
    if (caller != null && caller.getClassLoader() != null) {
      throw new SecurityException("Unsafe");
    }
    return theUnsafe;
  }

  // ---- Object-relative access ----
  public native int getInt(Object o, long offset);
  public native void putInt(Object o, long offset, int x);
  public native Object getObject(Object o, long offset);
  public native void putObject(Object o, long offset, Object x);
  public native boolean getBoolean(Object o, long offset);
  public native void putBoolean(Object o, long offset, boolean x);
  public native byte getByte(Object o, long offset);
  public native void putByte(Object o, long offset, byte x);
  public native short getShort(Object o, long offset);
  public native void putShort(Object o, long offset, short x);
  public native char getChar(Object o, long offset);
  public native void putChar(Object o, long offset, char x);
  public native long getLong(Object o, long offset);
  public native void putLong(Object o, long offset, long x);
  public native float getFloat(Object o, long offset);
  public native void putFloat(Object o, long offset, float x);
  public native double getDouble(Object o, long offset);
  public native void putDouble(Object o, long offset, double x);

  @Deprecated
  public int getInt(Object o, int offset) {
    return getInt(o, (long) offset);
  }

  @Deprecated
  public void putInt(Object o, int offset, int x) {
    putInt(o, (long) offset, x);
  }

  @Deprecated
  public Object getObject(Object o, int offset) {
    return getObject(o, (long) offset);
  }

  @Deprecated
  public void putObject(Object o, int offset, Object x) {
    putObject(o, (long) offset, x);
  }

  @Deprecated
  public boolean getBoolean(Object o, int offset) {
    return getBoolean(o, (long) offset);
  }

  @Deprecated
  public void putBoolean(Object o, int offset, boolean x) {
    putBoolean(o, (long) offset, x);
  }

  @Deprecated
  public byte getByte(Object o, int offset) {
    return getByte(o, (long) offset);
  }

  @Deprecated
  public void putByte(Object o, int offset, byte x) {
    putByte(o, (long) offset, x);
  }

  @Deprecated
  public short getShort(Object o, int offset) {
    return getShort(o, (long) offset);
  }

  @Deprecated
  public void putShort(Object o, int offset, short x) {
    putShort(o, (long) offset, x);
  }

  @Deprecated
  public char getChar(Object o, int offset) {
    return getChar(o, (long) offset);
  }

  @Deprecated
  public void putChar(Object o, int offset, char x) {
    putChar(o, (long) offset, x);
  }

  @Deprecated
  public long getLong(Object o, int offset) {
    return getLong(o, (long) offset);
  }

  @Deprecated
  public void putLong(Object o, int offset, long x) {
    putLong(o, (long) offset, x);
  }

  @Deprecated
  public float getFloat(Object o, int offset) {
    return getFloat(o, (long) offset);
  }

  @Deprecated
  public void putFloat(Object o, int offset, float x) {
    putFloat(o, (long) offset, x);
  }

  @Deprecated
  public double getDouble(Object o, int offset) {
    return getDouble(o, (long) offset);
  }

  @Deprecated
  public void putDouble(Object o, int offset, double x) {
    putDouble(o, (long) offset, x);
  }

  // ---- Raw memory ----
  public native byte getByte(long address);
  public native void putByte(long address, byte x);
  public native short getShort(long address);
  public native void putShort(long address, short x);
  public native char getChar(long address);
  public native void putChar(long address, char x);
  public native int getInt(long address);
  public native void putInt(long address, int x);
  public native long getLong(long address);
  public native void putLong(long address, long x);
  public native float getFloat(long address);
  public native void putFloat(long address, float x);
  public native double getDouble(long address);
  public native void putDouble(long address, double x);

  public long getAddress(long address) {
    return getLong(address);
  }

  public void putAddress(long address, long x) {
    putLong(address, x);
  }

  public native long allocateMemory(long bytes);
  public native long reallocateMemory(long address, long bytes);
  public native void setMemory(Object o, long offset, long bytes, byte value);

  public void setMemory(long address, long bytes, byte value) {
    setMemory(null, address, bytes, value);
  }

  public native void copyMemory(Object srcBase, long srcOffset, Object destBase, long destOffset,
      long bytes);

  public void copyMemory(long srcAddress, long destAddress, long bytes) {
    copyMemory(null, srcAddress, null, destAddress, bytes);
  }

  public native void freeMemory(long address);

  // ---- Fields, classes and objects ----
  @Deprecated
  public int fieldOffset(Field f) {
    if (java.lang.reflect.Modifier.isStatic(f.getModifiers())) {
      return (int) staticFieldOffset(f);
    }
    return (int) objectFieldOffset(f);
  }

  @Deprecated
  public Object staticFieldBase(Class<?> c) {
    for (Field f : c.getDeclaredFields()) {
      if (java.lang.reflect.Modifier.isStatic(f.getModifiers())) {
        return staticFieldBase(f);
      }
    }
    return null;
  }

  public native long staticFieldOffset(Field f);
  public native long objectFieldOffset(Field f);
  public native Object staticFieldBase(Field f);
  public native boolean shouldBeInitialized(Class<?> c);
  public native void ensureClassInitialized(Class<?> c);
  public native int arrayBaseOffset(Class<?> arrayClass);
  public native int arrayIndexScale(Class<?> arrayClass);
  public native int addressSize();
  public native int pageSize();

  public native Class<?> defineClass(String name, byte[] b, int off, int len, ClassLoader loader,
      ProtectionDomain protectionDomain);

  /**
   * Defines a class from its bytes in the loader of {@code hostClass}, with its host's access;
   * the class is not registered with its loader, so no name finds it. Patches are not supported
   * and must be null.
   */
  public Class<?> defineAnonymousClass(Class<?> hostClass, byte[] data, Object[] cpPatches) {
    if (hostClass == null || data == null) {
      throw new NullPointerException();
    }
    if (cpPatches != null) {
      throw new IllegalArgumentException("constant-pool patches are not supported");
    }
    return defineAnonymousClass0(hostClass, data);
  }

  private native Class<?> defineAnonymousClass0(Class<?> hostClass, byte[] data);

  public native Object allocateInstance(Class<?> cls) throws InstantiationException;

  @Deprecated
  public native void monitorEnter(Object o);

  @Deprecated
  public native void monitorExit(Object o);

  public native void throwException(Throwable ee);

  // ---- Atomic updates ----
  public final native boolean compareAndSwapObject(Object o, long offset, Object expected,
      Object x);
  public final native boolean compareAndSwapInt(Object o, long offset, int expected, int x);
  public final native boolean compareAndSwapLong(Object o, long offset, long expected, long x);

  public native Object getObjectVolatile(Object o, long offset);
  public native void putObjectVolatile(Object o, long offset, Object x);
  public native int getIntVolatile(Object o, long offset);
  public native void putIntVolatile(Object o, long offset, int x);
  public native boolean getBooleanVolatile(Object o, long offset);
  public native void putBooleanVolatile(Object o, long offset, boolean x);
  public native byte getByteVolatile(Object o, long offset);
  public native void putByteVolatile(Object o, long offset, byte x);
  public native short getShortVolatile(Object o, long offset);
  public native void putShortVolatile(Object o, long offset, short x);
  public native char getCharVolatile(Object o, long offset);
  public native void putCharVolatile(Object o, long offset, char x);
  public native long getLongVolatile(Object o, long offset);
  public native void putLongVolatile(Object o, long offset, long x);
  public native float getFloatVolatile(Object o, long offset);
  public native void putFloatVolatile(Object o, long offset, float x);
  public native double getDoubleVolatile(Object o, long offset);
  public native void putDoubleVolatile(Object o, long offset, double x);
  public native void putOrderedObject(Object o, long offset, Object x);
  public native void putOrderedInt(Object o, long offset, int x);
  public native void putOrderedLong(Object o, long offset, long x);

  public final int getAndAddInt(Object o, long offset, int delta) {
    int v;
    do {
      v = getIntVolatile(o, offset);
    } while (!compareAndSwapInt(o, offset, v, v + delta));
    return v;
  }

  public final long getAndAddLong(Object o, long offset, long delta) {
    long v;
    do {
      v = getLongVolatile(o, offset);
    } while (!compareAndSwapLong(o, offset, v, v + delta));
    return v;
  }

  public final int getAndSetInt(Object o, long offset, int newValue) {
    int v;
    do {
      v = getIntVolatile(o, offset);
    } while (!compareAndSwapInt(o, offset, v, newValue));
    return v;
  }

  public final long getAndSetLong(Object o, long offset, long newValue) {
    long v;
    do {
      v = getLongVolatile(o, offset);
    } while (!compareAndSwapLong(o, offset, v, newValue));
    return v;
  }

  public final Object getAndSetObject(Object o, long offset, Object newValue) {
    Object v;
    do {
      v = getObjectVolatile(o, offset);
    } while (!compareAndSwapObject(o, offset, v, newValue));
    return v;
  }

  // ---- Parking ----
  public void unpark(Object thread) {
    unpark0((Thread) thread);
  }

  private native void unpark0(Thread thread);

  public native void park(boolean isAbsolute, long time);

  public native int getLoadAverage(double[] loadavg, int nelems);

  /** Loads before the fence are not reordered with loads and stores after it (nothing on x86). */
  public void loadFence() {}

  /** Stores before the fence are not reordered with loads and stores after it (nothing on x86). */
  public void storeFence() {}

  public native void fullFence();
}
