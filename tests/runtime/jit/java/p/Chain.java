package p;

// Calls between static methods, in an interface: no constructor and no
// finalizer involved. The kernel test compares with ChainOracle on java.
public interface Chain {
    static int add(int a, int b) {
        return a + b;
    }

    static int mulAdd(int a, int b, int c) {
        return add(a * b, c);
    }

    static long fact(int n) {
        return n <= 1 ? 1 : n * fact(n - 1);
    }

    static int gcd(int a, int b) {
        return b == 0 ? a : gcd(b, a % b);
    }
}
