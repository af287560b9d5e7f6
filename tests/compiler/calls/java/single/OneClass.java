import java.io.Serializable;

/**
 * The code generator's object, array, type-test, call, lock, exception and literal paths in a
 * program of one application class (the class library supplies the other types), so that it
 * takes the whole per-class road under qrun. Results print as integers (floating values as
 * their bit patterns).
 */
public class OneClass implements Runnable {
  static int staticInt = 7;
  static long staticLong = -1L << 40;
  static double staticDouble = 0.1;
  static float staticFloat = -2.5f;
  static byte staticByte = (byte) 0x80;
  static short staticShort = (short) 0xFFFF;
  static char staticChar = '\uFFFF';
  static boolean staticBoolean = true;
  static volatile long volatileLong;
  static Object staticRef = "literal in <clinit>";
  static final Object LOCK = new Object();
  static int shared;

  int instanceInt;
  long instanceLong;
  double instanceDouble;
  float instanceFloat;
  byte instanceByte;
  short instanceShort;
  char instanceChar;
  boolean instanceBoolean;
  CharSequence interfaceTyped;
  private final int rounds;

  OneClass(int rounds) {
    this.rounds = rounds;
  }

  static void show(String what, long value) {
    System.out.println(what + " = " + value);
  }

  static void fields() {
    OneClass o = new OneClass(0);
    o.instanceInt = staticInt * 3;
    o.instanceLong = staticLong + 1;
    o.instanceDouble = staticDouble * 3;
    o.instanceFloat = staticFloat / 3;
    o.instanceByte = (byte) (staticByte - 1);
    o.instanceShort = (short) (staticShort * 2);
    o.instanceChar = (char) (staticChar + 2);
    o.instanceBoolean = !staticBoolean;
    o.interfaceTyped = new StringBuilder("interface-typed");
    volatileLong = o.instanceLong ^ 0x5555;
    show("int", o.instanceInt);
    show("long", o.instanceLong);
    show("double bits", Double.doubleToLongBits(o.instanceDouble));
    show("float bits", Float.floatToIntBits(o.instanceFloat));
    show("byte", o.instanceByte);
    show("short", o.instanceShort);
    show("char", o.instanceChar);
    show("boolean", o.instanceBoolean ? 1 : 0);
    show("interface-typed length", o.interfaceTyped.length());
    show("volatile", volatileLong);
    show("literal in <clinit> is the same object", staticRef == "literal in <clinit>" ? 1 : 0);
  }

  // The arrays and values the checked actions use.
  static int[] ints;
  static String[] strings;
  static Object boxed = Integer.valueOf(1);
  static Object stringArray = new String[1];
  static int a = 3;
  static int b = 5;

  // Runs action `which`: 0, or the exception it raised as a number.
  static int outcome(int which) {
    try {
      act(which);
      return 0;
    } catch (NegativeArraySizeException e) {
      return 1;
    } catch (ArrayIndexOutOfBoundsException e) {
      return 2;
    } catch (NullPointerException e) {
      return 3;
    } catch (ArrayStoreException e) {
      return 4;
    } catch (ClassCastException e) {
      return 5;
    } catch (OutOfMemoryError e) {
      return 6;
    }
  }

  static void act(int which) {
    switch (which) {
      case 0: {
        int[] x = new int[length(-1)];
        break;
      }
      case 1: {
        long[] x = new long[a - b];
        break;
      }
      case 2: {
        int[][] x = new int[2][a - b];
        break;
      }
      case 3: {
        long[] x = new long[Integer.MAX_VALUE];
        break;
      }
      case 4: {
        ints[length(-1)] = 1;
        break;
      }
      case 5: {
        ints[ints.length] = 1;
        break;
      }
      case 6: {
        int[] n = null;
        n[0] = 1;
        break;
      }
      case 7: {
        int[] n = null;
        show("?", n.length);
        break;
      }
      case 8: {
        Object[] o = strings;
        o[0] = Integer.valueOf(1);
        break;
      }
      case 9: {
        Object[] o = strings;
        o[0] = "fine";
        break;
      }
      case 10: {
        Number x = (Number) boxed;
        break;
      }
      case 11: {
        String x = (String) boxed;
        break;
      }
      case 12: {
        Comparable<?> x = (Comparable<?>) boxed;
        break;
      }
      case 13: {
        Runnable x = (Runnable) boxed;
        break;
      }
      case 14: {
        Object[] x = (Object[]) stringArray;
        break;
      }
      case 15: {
        Cloneable x = (Cloneable) stringArray;
        break;
      }
      case 16: {
        Integer[] x = (Integer[]) stringArray;
        break;
      }
      case 17: {
        String x = (String) (Object) null;
        break;
      }
      default:
        throw new IllegalArgumentException("no action " + which);
    }
  }

  static int length(int n) {
    return n;
  }

  static void arrays() {
    ints = new int[3];
    long[] longs = new long[2];
    double[] doubles = new double[2];
    float[] floats = new float[2];
    byte[] bytes = new byte[2];
    short[] shorts = new short[2];
    char[] chars = new char[2];
    boolean[] booleans = new boolean[2];
    strings = new String[2];
    ints[2] = -5;
    longs[1] = Long.MIN_VALUE;
    doubles[1] = -0.0;
    floats[1] = Float.NaN;
    bytes[1] = (byte) 200;
    shorts[1] = (short) 40000;
    chars[1] = (char) 65535;
    booleans[1] = true;
    strings[1] = "s";
    show("int[]", ints[2] + ints.length);
    show("long[]", longs[1]);
    show("double[] bits", Double.doubleToLongBits(doubles[1]));
    show("float[] bits", Float.floatToIntBits(floats[1]));
    show("byte[]", bytes[1]);
    show("short[]", shorts[1]);
    show("char[]", chars[1]);
    show("boolean[]", booleans[1] ? 1 : 0);
    show("String[]", strings[1].length() + strings.length);
    int[][] two = new int[2][3];
    long[][][] three = new long[2][3][4];
    double[][][][] four = new double[1][2][3][4];
    int[][][] partial = new int[2][3][];
    two[1][2] = 9;
    three[1][2][3] = 11;
    four[0][1][2][3] = 1.5;
    show("int[][]", two[1][2] + two.length * 10 + two[0].length * 100);
    show("long[][][]", three[1][2][3] + three[1][2].length * 100);
    show("double[][][][] bits", Double.doubleToLongBits(four[0][1][2][3]));
    show("partial", (partial[1][2] == null ? 1 : 0) + partial[1].length * 10);
    // 255 dimensions, the most a class file can name: walked down to the int[] at the bottom.
    Object deep = new int[1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1][1];
    show("255 dimensions", deep instanceof int[][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][][] ? 1 : 0);
    int depth = 1;
    for (Object o = deep; o instanceof Object[]; o = ((Object[]) o)[0]) {
      depth++;
    }
    show("255 dimensions walked", depth);
    show("empty", new int[0].length + new Object[0][0].length);
  }

  static void failures() {
    ints = new int[3];
    strings = new String[2];
    show("negative", outcome(0));
    show("negative a - b", outcome(1));
    show("negative inner", outcome(2));
    show("huge", outcome(3));
    show("index -1", outcome(4));
    show("index length", outcome(5));
    show("null array", outcome(6));
    show("null length", outcome(7));
    show("covariant store", outcome(8));
    show("covariant store ok", outcome(9));
  }

  static int types(Object o) {
    int r = 0;
    r |= o instanceof Object ? 1 : 0;
    r |= o instanceof Number ? 2 : 0;
    r |= o instanceof Integer ? 4 : 0;
    r |= o instanceof Comparable ? 8 : 0;
    r |= o instanceof Throwable ? 16 : 0;
    r |= o instanceof RuntimeException ? 32 : 0;
    r |= o instanceof NumberFormatException ? 64 : 0;
    r |= o instanceof Object[] ? 128 : 0;
    r |= o instanceof Cloneable ? 256 : 0;
    r |= o instanceof Serializable ? 512 : 0;
    r |= o instanceof String[] ? 1024 : 0;
    r |= o instanceof int[] ? 2048 : 0;
    r |= o instanceof Runnable ? 4096 : 0;
    r |= o instanceof CharSequence ? 8192 : 0;
    return r;
  }

  static void typeTests() {
    Object[] values = {new Object(), Integer.valueOf(1), new NumberFormatException(), "s",
        new String[0], new int[0], new Object[0][0], new OneClass(0), null};
    for (int i = 0; i < values.length; i++) {
      show("types " + i, types(values[i]));
    }
  }

  static void casts() {
    show("cast Number", outcome(10));
    show("cast String", outcome(11));
    show("cast Comparable", outcome(12));
    show("cast Runnable", outcome(13));
    show("cast Object[]", outcome(14));
    show("cast Cloneable", outcome(15));
    show("cast Integer[]", outcome(16));
    show("cast null", outcome(17));
  }

  private int twice(int x) {
    return x * 2;
  }

  static int viaFinally(int x) {
    int r = 0;
    try {
      r = 100 / x;
    } catch (ArithmeticException e) {
      r = -1;
    } finally {
      r += 1000;
    }
    return r;
  }

  static int thrower(int depth) {
    if (depth == 0) throw new IllegalStateException("deep");
    return thrower(depth - 1) + 1;
  }

  static synchronized int lockedStatic(int x) {
    return x + 1;
  }

  synchronized int lockedInstance(int x) {
    synchronized (this) {
      synchronized (LOCK) {
        return x + 2;
      }
    }
  }

  static int releasedByException() {
    try {
      synchronized (LOCK) {
        thrower(3);
      }
    } catch (IllegalStateException e) {
      // The monitor was released: another thread can take it.
    }
    Thread t = new Thread(new OneClass(1));
    t.start();
    try {
      t.join();
    } catch (InterruptedException e) {
      return -1;
    }
    return shared;
  }

  public void run() {
    for (int i = 0; i < rounds; i++) {
      synchronized (LOCK) {
        shared++;
      }
    }
  }

  static void calls() throws InterruptedException {
    show("private", new OneClass(0).twice(21));
    show("finally", viaFinally(4) + viaFinally(0));
    int caught;
    try {
      caught = thrower(5);
    } catch (IllegalStateException e) {
      caught = e.getMessage().length();
    }
    show("across calls", caught);
    show("static synchronized", lockedStatic(41));
    show("synchronized", new OneClass(0).lockedInstance(40));
    show("released by an exception", releasedByException());
    shared = 0;
    Thread first = new Thread(new OneClass(1000000));
    Thread second = new Thread(new OneClass(1000000));
    first.start();
    second.start();
    first.join();
    second.join();
    show("two threads", shared);
    show("literals", ("abc" == "ab" + "c" ? 1 : 0) + ("abc".equals(new String("abc")) ? 2 : 0));
  }

  // The named parts, in order; all of them without arguments.
  public static void main(String[] args) throws Exception {
    String[] parts = args.length > 0 ? args
        : new String[] {"fields", "arrays", "failures", "types", "casts", "calls"};
    for (String part : parts) {
      System.out.println("== " + part);
      if (part.equals("fields")) {
        fields();
      } else if (part.equals("arrays")) {
        arrays();
      } else if (part.equals("failures")) {
        failures();
      } else if (part.equals("types")) {
        typeTests();
      } else if (part.equals("casts")) {
        casts();
      } else if (part.equals("calls")) {
        calls();
      } else {
        throw new IllegalArgumentException("no part " + part);
      }
    }
  }
}
