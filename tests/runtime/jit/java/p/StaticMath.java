package p;

// Static methods only: arithmetic, static fields, calls between static
// methods. The run-time compiler test calls each through the kernel and
// compares with StaticMathOracle's lines on java.
public class StaticMath {
    static int counter;
    static long total;

    public static int add(int a, int b) {
        return a + b;
    }

    public static int mulAdd(int a, int b, int c) {
        return add(a * b, c);
    }

    public static long fact(int n) {
        return n <= 1 ? 1 : n * fact(n - 1);
    }

    public static int gcd(int a, int b) {
        while (b != 0) {
            int t = a % b;
            a = b;
            b = t;
        }
        return a;
    }

    public static int bump(int by) {
        counter += by;
        return counter;
    }

    public static long accumulate(long v) {
        total = total * 31 + v;
        return total;
    }

    public static int shifts(int x, int s) {
        return (x << s) ^ (x >> s) ^ (x >>> s);
    }

    public static long mixed(int a, long b, int c) {
        return a * b - c;
    }
}
