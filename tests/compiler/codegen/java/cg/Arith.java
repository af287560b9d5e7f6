package cg;

// Arithmetic, bitwise and shift operations of every type, compares and
// conversions: static methods over their parameters only.
public class Arith {
  static int iadd(int a, int b) { return a + b; }
  static int isub(int a, int b) { return a - b; }
  static int imul(int a, int b) { return a * b; }
  static int idiv(int a, int b) { return a / b; }
  static int irem(int a, int b) { return a % b; }
  static int ineg(int a) { return -a; }
  static int iand(int a, int b) { return a & b; }
  static int ior(int a, int b) { return a | b; }
  static int ixor(int a, int b) { return a ^ b; }
  static int ishl(int a, int s) { return a << s; }
  static int ishr(int a, int s) { return a >> s; }
  static int iushr(int a, int s) { return a >>> s; }
  static long ladd(long a, long b) { return a + b; }
  static long lsub(long a, long b) { return a - b; }
  static long lmul(long a, long b) { return a * b; }
  static long ldiv(long a, long b) { return a / b; }
  static long lrem(long a, long b) { return a % b; }
  static long lneg(long a) { return -a; }
  static long land(long a, long b) { return a & b; }
  static long lor(long a, long b) { return a | b; }
  static long lxor(long a, long b) { return a ^ b; }
  static long lshl(long a, int s) { return a << s; }
  static long lshr(long a, int s) { return a >> s; }
  static long lushr(long a, int s) { return a >>> s; }
  static int lcmp(long a, long b) {
    return a < b ? -1 : (a == b ? 0 : 1);
  }
  static float fadd(float a, float b) { return a + b; }
  static float fsub(float a, float b) { return a - b; }
  static float fmul(float a, float b) { return a * b; }
  static float fdiv(float a, float b) { return a / b; }
  static float frem(float a, float b) { return a % b; }
  static float fneg(float a) { return -a; }
  static double dadd(double a, double b) { return a + b; }
  static double dsub(double a, double b) { return a - b; }
  static double dmul(double a, double b) { return a * b; }
  static double ddiv(double a, double b) { return a / b; }
  static double drem(double a, double b) { return a % b; }
  static double dneg(double a) { return -a; }
  // fcmpl and fcmpg as branches and as values.
  static int fless(float a, float b) { return a < b ? 1 : 0; }
  static int fgreater(float a, float b) { return a > b ? 1 : 0; }
  static int fequal(float a, float b) { return a == b ? 1 : 0; }
  static int dless(double a, double b) { return a < b ? 1 : 0; }
  static int dgreater(double a, double b) { return a > b ? 1 : 0; }
  static int dequal(double a, double b) { return a == b ? 1 : 0; }
  static boolean fNotLess(float a, float b) { return !(a < b); }
  static boolean dNotGreater(double a, double b) { return !(a > b); }
  static int i2b(int a) { return (byte) a; }
  static int i2c(int a) { return (char) a; }
  static int i2s(int a) { return (short) a; }
  static long i2l(int a) { return a; }
  static float i2f(int a) { return a; }
  static double i2d(int a) { return a; }
  static int l2i(long a) { return (int) a; }
  static float l2f(long a) { return a; }
  static double l2d(long a) { return a; }
  static int f2i(float a) { return (int) a; }
  static long f2l(float a) { return (long) a; }
  static double f2d(float a) { return a; }
  static int d2i(double a) { return (int) a; }
  static long d2l(double a) { return (long) a; }
  static float d2f(double a) { return (float) a; }
  static char charOf(int a) { return (char) (a + 1); }
  static byte byteOf(int a) { return (byte) (a * 3); }
  static short shortOf(int a) { return (short) (a - 7); }
  static boolean isOdd(int a) { return (a & 1) != 0; }
}
