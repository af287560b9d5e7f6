// Bytecode fixture: javac turns these methods into every instruction it can
// emit (the reader and walk are compared with javap over them).
package bc;

import java.util.function.IntSupplier;

public class Ops {
  interface Shape {
    int sides();
  }

  static long sl;
  static double sd;
  int fi;
  long fl;
  Object fo;

  static int ints(int a, int b) {
    int r = a + b - a * b;
    r += a / (b | 1) + a % (b | 1);
    r = -r ^ (r << 3) ^ (r >> 2) ^ (r >>> 1) & a | b;
    r += 100 + 1000 + 100000;
    return r;
  }

  static long longs(long a, long b, int s) {
    long r = a + b - a * b + a / (b | 1) + a % (b | 1);
    r = -r ^ (r << s) ^ (r >> s) ^ (r >>> s) & a | b;
    return r + 0L + 1L + 123456789012L + (a < b ? 1 : 0);
  }

  static float floats(float a, float b) {
    float r = a + b - a * b + a / b + a % b - (-a);
    return r + 0f + 1f + 2f + 3.5f + (a < b ? 1 : 0) + (a > b ? 1 : 0);
  }

  static float floatParameter(float a) {
    a = a * 2;
    return a;
  }

  static double doubles(double a, double b) {
    double r = a + b - a * b + a / b + a % b - (-a);
    return r + 0d + 1d + 2.25d + (a < b ? 1 : 0) + (a > b ? 1 : 0);
  }

  static int conversions(int i, long l, float f, double d) {
    long a = i;
    float b = i;
    double c = i;
    int e = (int) l;
    float g = l;
    double h = l;
    int j = (int) f;
    long k = (long) f;
    double m = f;
    int n = (int) d;
    long o = (long) d;
    float p = (float) d;
    byte q = (byte) i;
    char r = (char) i;
    short s = (short) i;
    return (int) (a + b + c + e + g + h + j + k + m + n + o + p + q + r + s);
  }

  static int branches(int a, int b, Object x, Object y) {
    int r = 0;
    if (a == 0) r++;
    if (a != 0) r++;
    if (a < 0) r++;
    if (a >= 0) r++;
    if (a > 0) r++;
    if (a <= 0) r++;
    if (a == b) r++;
    if (a != b) r++;
    if (a < b) r++;
    if (a >= b) r++;
    if (a > b) r++;
    if (a <= b) r++;
    if (x == y) r++;
    if (x != y) r++;
    if (x == null) r++;
    if (x != null) r++;
    while (r < 100) r += 7;
    return r;
  }

  static int switches(int k) {
    int r = 0;
    switch (k) {
      case -2:
        r = 1;
        break;
      case -1:
        r = 2;
        break;
      case 0:
        r = 3;
        break;
      default:
        r = 4;
    }
    switch (k) {
      case 7:
        r += 10;
        break;
      default:
        r += 11;
    }
    switch (k) {
      case -1000:
        r += 1;
        break;
      case 5:
        r += 2;
        break;
      case 1 << 20:
        r += 3;
        break;
      default:
    }
    switch (k) {
      default:
        r += 5;
    }
    return r;
  }

  static int arrays(int n) {
    boolean[] z = new boolean[n];
    byte[] b = new byte[n];
    char[] c = new char[n];
    short[] s = new short[n];
    int[] i = new int[n];
    long[] l = new long[n];
    float[] f = new float[n];
    double[] d = new double[n];
    String[] o = new String[n];
    int[][][] m = new int[n][n][];
    z[0] = true;
    b[0] = 1;
    c[0] = 'c';
    s[0] = 2;
    i[0] = 3;
    l[0] = 4;
    f[0] = 5;
    d[0] = 6;
    o[0] = "s";
    m[0][0] = i;
    l[1] += l[0]++;
    d[1] += d[0]++;
    return (z[0] ? 1 : 0) + b[0] + c[0] + s[0] + i[0] + (int) l[0] + (int) f[0] + (int) d[0]
        + o[0].length() + m[0][0].length + o.length;
  }

  int fields(Ops other) {
    sl += fl++;
    sd = sl;
    fi = other.fi;
    fo = this;
    long t = other.fl++;
    return (int) (t + sl);
  }

  static Object objects(Object o, Shape s) throws Exception {
    synchronized (o) {
      if (o instanceof String) return (String) o;
    }
    IntSupplier sup = () -> s.sides();
    Class<?> c = Ops.class;
    Object n = new Ops();
    if (sup.getAsInt() < 0) throw new Exception("negative");
    try {
      return n.toString() + c + s.sides();
    } catch (RuntimeException e) {
      return null;
    } finally {
      sl++;
    }
  }

  static long locals(long a, double b) {
    int x0 = 0, x1 = 1, x2 = 2, x3 = 3;
    long y = a;
    double z = b;
    float w = 1.5f;
    Object v = null;
    x3 += -200;
    x2 -= 1;
    return x0 + x1 + x2 + x3 + y + (long) z + (long) w + (v == null ? 0 : 1);
  }
}
