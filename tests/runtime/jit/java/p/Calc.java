package p;

// Static methods whose bodies stay inside themselves (arithmetic, loops,
// branches, long and shift operations): what the built-in tier compiles
// today. The kernel test calls each and compares with CalcOracle on java.
public interface Calc {
    static int add(int a, int b) {
        return a + b;
    }

    static int mulAdd(int a, int b, int c) {
        return a * b + c;
    }

    static long fact(int n) {
        long f = 1;
        for (int i = 2; i <= n; i++) {
            f *= i;
        }
        return f;
    }

    static int gcd(int a, int b) {
        while (b != 0) {
            int t = a % b;
            a = b;
            b = t;
        }
        return a;
    }

    static int shifts(int x, int s) {
        return (x << s) ^ (x >> s) ^ (x >>> s);
    }

    static long mixed(int a, long b, int c) {
        return a * b - c;
    }

    static int sign(long v) {
        return v < 0 ? -1 : v == 0 ? 0 : 1;
    }
}
