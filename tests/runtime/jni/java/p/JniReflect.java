package p;

// Members called reflectively (Method.invoke, Constructor.newInstance) from
// C through ToReflectedMethod; JniReflectOracle makes the same calls on
// java. Only the runtime's own failures are thrown (an array index), and no
// other class's members are used.
public class JniReflect {
    public int base;
    public static long total;
    public static final int[] NONE = new int[0];

    public JniReflect(int base) {
        this.base = base;
    }

    public JniReflect(int base, boolean fail) {
        this.base = fail ? NONE[base] : base;
    }

    public static int add(int a, int b) {
        return a + b;
    }

    public static long longOf(long x) {
        return x;
    }

    public static short shortOf(short x) {
        return x;
    }

    public static char charOf(char x) {
        return x;
    }

    public static byte byteOf(byte x) {
        return (byte) (x + 1);
    }

    public static boolean not(boolean x) {
        return !x;
    }

    public static float floatOf(float x) {
        return x;
    }

    public static double doubleOf(double x) {
        return x;
    }

    public static int noArgs() {
        return 17;
    }

    public static void store(long x) {
        total = x;
    }

    public static Object echo(Object o) {
        return o;
    }

    public static int baseOf(JniReflect r) {
        return r == null ? -1 : r.base;
    }

    public static int[] squares(int n) {
        int[] r = new int[n];
        for (int i = 0; i < n; i++) {
            r[i] = i * i;
        }
        return r;
    }

    public static int thrower(int i) {
        return NONE[i];
    }

    // Twelve arguments: the integer and floating registers overflow to the stack.
    public static double many(int a, long b, float c, double d, int e, int f, double g, double h,
            double i, double j, int k, long l) {
        return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + g * 7 + h * 8 + i * 9 + j * 10 + k * 11
                + l * 12;
    }

    public static long stored() {
        return total;
    }

    public int plus(int x) {
        return base + x;
    }

    public long mixed(byte a, short b, char c, int d, long e, float f, double g) {
        return base + a + b + c + d + e + (long) f + (long) g;
    }
}
