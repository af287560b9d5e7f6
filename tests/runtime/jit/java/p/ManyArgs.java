package p;

// Methods with more arguments than the compiled convention passes in
// registers (four integer, four floating): the rest travel on the stack.
public class ManyArgs {
    public static long ints(int a, long b, int c, long d, int e, long f, int g) {
        return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g;
    }

    public static double mixed(double a, int b, double c, int d, double e, int f, double g, int h,
                               double i, int j, double k) {
        return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j
                + 11 * k;
    }

    public static int fourInts(int a, int b, int c, int d) {
        return a * 1000 + b * 100 + c * 10 + d;
    }
}
