package p;

// A constructor and instance methods, reached from a static method.
public class Objects {
    private int value;

    public Objects(int start) {
        value = start;
    }

    public int next() {
        value += 3;
        return value;
    }

    public static int viaInstance(int start) {
        Objects o = new Objects(start);
        o.next();
        return o.next();
    }
}
