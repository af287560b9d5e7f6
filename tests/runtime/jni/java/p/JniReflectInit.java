package p;

// A static initialiser that a reflective static call must run first.
public class JniReflectInit {
    static int value;

    static {
        value = 42;
    }

    public static int value() {
        return value;
    }
}
