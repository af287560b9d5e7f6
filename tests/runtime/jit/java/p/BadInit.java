package p;

// A class whose static initializer throws: the first use fails with
// ExceptionInInitializerError (its cause the thrown exception), every later
// use with NoClassDefFoundError.
public class BadInit {
    static int value = fail();

    static int fail() {
        throw new IllegalStateException("static");
    }

    public static int get(int x) {
        return value + x;
    }
}
