package p;

// Methods of every return type, instance and static, called from C through
// the JNI call functions; JniTargetOracle makes the same calls on java. The
// failures are ones the runtime raises itself (an array index).
public class JniTarget implements JniShape {
    public static int created;
    public int base;
    public long wide;
    public JniShape shape;

    public JniTarget(int base) {
        this.base = base;
        created++;
    }

    public JniTarget(int base, long wide, float f, double d) {
        this.base = base + (int) f;
        this.wide = wide + (long) d;
        created++;
    }

    public JniTarget(boolean fail) {
        if (fail) {
            // The runtime raises ArrayIndexOutOfBoundsException.
            int[] none = new int[0];
            base = none[0];
        }
        base = 1;
        created++;
    }

    // ---- Instance methods ----
    public boolean positive(int x) {
        return x + base > 0;
    }

    public byte narrow(int x) {
        return (byte) (x + base);
    }

    public char letter(int x) {
        return (char) ('a' + x + base);
    }

    public short scaled(short x) {
        return (short) (x * base);
    }

    public int mix(int a, long b, float c, double d, boolean e, byte f, char g, short h) {
        return a + (int) b + (int) (c * 2) + (int) (d * 4) + (e ? 1000 : 0) + f + g + h + base;
    }

    public long lmul(long a, long b) {
        return a * b + base + wide;
    }

    public float fdiv(float a, float b) {
        return a / b + base;
    }

    public double dsum(double a, double b, double c, double d, double e, double f) {
        return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + base;
    }

    public Object self() {
        return this;
    }

    public Object nothing() {
        return null;
    }

    public int[] squares(int n) {
        int[] r = new int[n];
        for (int i = 0; i < n; i++) {
            r[i] = i * i + base;
        }
        return r;
    }

    public void bump(int d) {
        base += d;
    }

    public int sides() {
        return base * 2;
    }

    public int kind() {
        return 1;
    }

    public int check(int x) {
        int[] r = new int[5];
        r[x] = x;
        return r[x];
    }

    public byte minusTwo() {
        return -2;
    }

    // ---- Static methods ----
    public static boolean sIsZero(int x) {
        return x == 0;
    }

    public static byte sByte(int x) {
        return (byte) (x * 3);
    }

    public static char sChar(char c, int d) {
        return (char) (c + d);
    }

    public static short sShort(short a, short b) {
        return (short) (a - b);
    }

    public static int sInt(int a, int b, int c, int d, int e, int f, int g) {
        return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g;
    }

    public static long sLong(long a, int b, long c) {
        return a * b - c;
    }

    public static float sFloat(float a, float b, float c, float d, float e, float f) {
        return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6;
    }

    public static double sDouble(double a, int b, double c) {
        return a * b + c;
    }

    public static Object sPick(Object a, Object b, boolean first) {
        return first ? a : b;
    }

    public static void sSet(int v) {
        created = v;
    }

    public static int sGet() {
        return created;
    }

    public static int sCount(Object[] args) {
        return args.length;
    }

    public static Object sSecond(Object[] args) {
        return args[1];
    }
}
