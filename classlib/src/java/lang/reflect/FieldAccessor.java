package java.lang.reflect;

import sun.misc.Unsafe;

/**
 * Reads and writes one field over Unsafe for Field's get and set methods: the declaring class
 * is initialised before a static field is first reached, a volatile field uses the volatile
 * forms, primitive values widen as Java's assignment conversions allow, and a final field is
 * read-only unless it is an instance field whose Field has its access checks switched off.
 * Texts are those java prints.
 */
final class FieldAccessor {
  private static final Unsafe UNSAFE = Unsafe.getUnsafe();

  // Type codes, ordered so that a code widens only to higher codes of the numeric run
  // BYTE..DOUBLE (CHAR apart: it widens to INT and above, and nothing widens to it).
  static final int BOOLEAN = 0;
  static final int BYTE = 1;
  static final int SHORT = 2;
  static final int CHAR = 3;
  static final int INT = 4;
  static final int LONG = 5;
  static final int FLOAT = 6;
  static final int DOUBLE = 7;
  static final int REFERENCE = 8;

  private static final String[] NAMES = {"boolean", "byte", "short", "char", "int", "long",
      "float", "double"};

  private final Field field;
  private final int code;
  private final boolean isStatic;
  private final boolean isVolatile;
  private final boolean readOnly;
  private final Object base;
  private final long offset;

  FieldAccessor(Field field, boolean override) {
    this.field = field;
    this.code = codeOf(field.getType());
    int modifiers = field.getModifiers();
    this.isStatic = Modifier.isStatic(modifiers);
    this.isVolatile = Modifier.isVolatile(modifiers);
    this.readOnly = Modifier.isFinal(modifiers) && (isStatic || !override);
    if (isStatic) {
      UNSAFE.ensureClassInitialized(field.getDeclaringClass());
      this.base = UNSAFE.staticFieldBase(field);
      this.offset = UNSAFE.staticFieldOffset(field);
    } else {
      this.base = null;
      this.offset = UNSAFE.objectFieldOffset(field);
    }
  }

  static int codeOf(Class<?> t) {
    if (!t.isPrimitive()) {
      return REFERENCE;
    } else if (t == int.class) {
      return INT;
    } else if (t == long.class) {
      return LONG;
    } else if (t == boolean.class) {
      return BOOLEAN;
    } else if (t == byte.class) {
      return BYTE;
    } else if (t == char.class) {
      return CHAR;
    } else if (t == short.class) {
      return SHORT;
    } else if (t == float.class) {
      return FLOAT;
    }
    return DOUBLE;
  }

  /** The code of a wrapper object's primitive, or -1 for null and other objects. */
  static int codeOfValue(Object v) {
    if (v instanceof Integer) {
      return INT;
    } else if (v instanceof Long) {
      return LONG;
    } else if (v instanceof Boolean) {
      return BOOLEAN;
    } else if (v instanceof Byte) {
      return BYTE;
    } else if (v instanceof Character) {
      return CHAR;
    } else if (v instanceof Short) {
      return SHORT;
    } else if (v instanceof Float) {
      return FLOAT;
    } else if (v instanceof Double) {
      return DOUBLE;
    }
    return -1;
  }

  /** Whether a primitive of code from converts to code to by identity or widening. */
  static boolean widens(int from, int to) {
    if (from == to) {
      return true;
    }
    if (from == BOOLEAN || to == BOOLEAN || to == CHAR || to == REFERENCE) {
      return false;
    }
    if (from == CHAR) {
      return to >= INT;
    }
    return to > from && to != CHAR;
  }

  private String qualifiedName() {
    return field.getDeclaringClass().getName() + "." + field.getName();
  }

  private IllegalArgumentException getMismatch(String type) {
    return new IllegalArgumentException("Attempt to get " + field.getType().getName()
        + " field \"" + qualifiedName() + "\" with illegal data type conversion to " + type);
  }

  private String setMessage(String attemptedType, String attemptedValue) {
    String err = "Can not set";
    if (isStatic) {
      err += " static";
    }
    if (Modifier.isFinal(field.getModifiers())) {
      err += " final";
    }
    err += " " + field.getType().getName() + " field " + qualifiedName() + " to ";
    if (attemptedValue.length() > 0) {
      err += "(" + attemptedType + ")" + attemptedValue;
    } else if (attemptedType.length() > 0) {
      err += attemptedType;
    } else {
      err += "null value";
    }
    return err;
  }

  private IllegalArgumentException setMismatch(Object value) {
    return new IllegalArgumentException(
        setMessage(value != null ? value.getClass().getName() : "", ""));
  }

  /** The object to address: the statics for a static field, else obj checked. */
  private Object target(Object obj) {
    if (isStatic) {
      return base;
    }
    if (!field.getDeclaringClass().isAssignableFrom(obj.getClass())) {
      throw setMismatch(obj);
    }
    return obj;
  }

  // ---- Reads ----

  /** An integral field's value, sign-extended (char zero-extended). */
  private long readIntegral(Object o) {
    switch (code) {
      case BYTE:
        return isVolatile ? UNSAFE.getByteVolatile(o, offset) : UNSAFE.getByte(o, offset);
      case SHORT:
        return isVolatile ? UNSAFE.getShortVolatile(o, offset) : UNSAFE.getShort(o, offset);
      case CHAR:
        return isVolatile ? UNSAFE.getCharVolatile(o, offset) : UNSAFE.getChar(o, offset);
      case INT:
        return isVolatile ? UNSAFE.getIntVolatile(o, offset) : UNSAFE.getInt(o, offset);
      default:
        return isVolatile ? UNSAFE.getLongVolatile(o, offset) : UNSAFE.getLong(o, offset);
    }
  }

  private boolean readBoolean(Object o) {
    return isVolatile ? UNSAFE.getBooleanVolatile(o, offset) : UNSAFE.getBoolean(o, offset);
  }

  private float readFloat(Object o) {
    return isVolatile ? UNSAFE.getFloatVolatile(o, offset) : UNSAFE.getFloat(o, offset);
  }

  private double readDouble(Object o) {
    return isVolatile ? UNSAFE.getDoubleVolatile(o, offset) : UNSAFE.getDouble(o, offset);
  }

  Object get(Object obj) {
    Object o = target(obj);
    switch (code) {
      case REFERENCE:
        return isVolatile ? UNSAFE.getObjectVolatile(o, offset) : UNSAFE.getObject(o, offset);
      case BOOLEAN:
        return Boolean.valueOf(readBoolean(o));
      case BYTE:
        return Byte.valueOf((byte) readIntegral(o));
      case SHORT:
        return Short.valueOf((short) readIntegral(o));
      case CHAR:
        return Character.valueOf((char) readIntegral(o));
      case INT:
        return Integer.valueOf((int) readIntegral(o));
      case LONG:
        return Long.valueOf(readIntegral(o));
      case FLOAT:
        return Float.valueOf(readFloat(o));
      default:
        return Double.valueOf(readDouble(o));
    }
  }

  /** Checks that the field's value reads as the code wanted; the target object. */
  private Object readable(Object obj, int wanted) {
    Object o = target(obj);
    if (code == REFERENCE || !widens(code, wanted)) {
      throw getMismatch(NAMES[wanted]);
    }
    return o;
  }

  boolean getBoolean(Object obj) {
    return readBoolean(readable(obj, BOOLEAN));
  }

  long getIntegral(Object obj, int wanted) {
    return readIntegral(readable(obj, wanted));
  }

  float getFloat(Object obj) {
    Object o = readable(obj, FLOAT);
    return code == FLOAT ? readFloat(o) : (float) readIntegral(o);
  }

  double getDouble(Object obj) {
    Object o = readable(obj, DOUBLE);
    if (code == DOUBLE) {
      return readDouble(o);
    }
    return code == FLOAT ? readFloat(o) : (double) readIntegral(o);
  }

  // ---- Writes ----

  private void writeIntegral(Object o, long v) {
    switch (code) {
      case BYTE:
        if (isVolatile) {
          UNSAFE.putByteVolatile(o, offset, (byte) v);
        } else {
          UNSAFE.putByte(o, offset, (byte) v);
        }
        return;
      case SHORT:
        if (isVolatile) {
          UNSAFE.putShortVolatile(o, offset, (short) v);
        } else {
          UNSAFE.putShort(o, offset, (short) v);
        }
        return;
      case CHAR:
        if (isVolatile) {
          UNSAFE.putCharVolatile(o, offset, (char) v);
        } else {
          UNSAFE.putChar(o, offset, (char) v);
        }
        return;
      case INT:
        if (isVolatile) {
          UNSAFE.putIntVolatile(o, offset, (int) v);
        } else {
          UNSAFE.putInt(o, offset, (int) v);
        }
        return;
      default:
        if (isVolatile) {
          UNSAFE.putLongVolatile(o, offset, v);
        } else {
          UNSAFE.putLong(o, offset, v);
        }
    }
  }

  private void writeFloat(Object o, float v) {
    if (isVolatile) {
      UNSAFE.putFloatVolatile(o, offset, v);
    } else {
      UNSAFE.putFloat(o, offset, v);
    }
  }

  private void writeDouble(Object o, double v) {
    if (isVolatile) {
      UNSAFE.putDoubleVolatile(o, offset, v);
    } else {
      UNSAFE.putDouble(o, offset, v);
    }
  }

  private void writeBoolean(Object o, boolean v) {
    if (isVolatile) {
      UNSAFE.putBooleanVolatile(o, offset, v);
    } else {
      UNSAFE.putBoolean(o, offset, v);
    }
  }

  void set(Object obj, Object value) throws IllegalAccessException {
    Object o = target(obj);
    if (readOnly) {
      throw new IllegalAccessException(
          setMessage(value != null ? value.getClass().getName() : "", ""));
    }
    if (code == REFERENCE) {
      if (value != null && !field.getType().isAssignableFrom(value.getClass())) {
        throw setMismatch(value);
      }
      if (isVolatile) {
        UNSAFE.putObjectVolatile(o, offset, value);
      } else {
        UNSAFE.putObject(o, offset, value);
      }
      return;
    }
    int from = codeOfValue(value);
    if (from < 0 || !widens(from, code)) {
      throw setMismatch(value);
    }
    switch (from) {
      case BOOLEAN:
        writeBoolean(o, ((Boolean) value).booleanValue());
        return;
      case CHAR:
        storeIntegral(o, ((Character) value).charValue());
        return;
      case FLOAT:
        storeFloating(o, ((Float) value).floatValue());
        return;
      case DOUBLE:
        writeDouble(o, ((Double) value).doubleValue());
        return;
      default:
        storeIntegral(o, ((Number) value).longValue());
    }
  }

  /** Stores an integral value already checked to widen to the field's type. */
  private void storeIntegral(Object o, long v) {
    if (code == FLOAT) {
      writeFloat(o, (float) v);
    } else if (code == DOUBLE) {
      writeDouble(o, (double) v);
    } else {
      writeIntegral(o, v);
    }
  }

  private void storeFloating(Object o, float v) {
    if (code == FLOAT) {
      writeFloat(o, v);
    } else {
      writeDouble(o, v);
    }
  }

  /** Checks a typed store of code from shown as text; the target object. */
  private Object writable(Object obj, int from, String text) throws IllegalAccessException {
    Object o = target(obj);
    if (readOnly) {
      throw new IllegalAccessException(setMessage(NAMES[from], text));
    }
    if (code == REFERENCE || !widens(from, code)) {
      throw new IllegalArgumentException(setMessage(NAMES[from], text));
    }
    return o;
  }

  void setBoolean(Object obj, boolean v) throws IllegalAccessException {
    writeBoolean(writable(obj, BOOLEAN, Boolean.toString(v)), v);
  }

  void setIntegral(Object obj, int from, long v, String text) throws IllegalAccessException {
    storeIntegral(writable(obj, from, text), v);
  }

  void setFloat(Object obj, float v) throws IllegalAccessException {
    storeFloating(writable(obj, FLOAT, Float.toString(v)), v);
  }

  void setDouble(Object obj, double v) throws IllegalAccessException {
    writeDouble(writable(obj, DOUBLE, Double.toString(v)), v);
  }
}
