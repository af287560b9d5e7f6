package p;

// Members of every kind for the type queries: a static initialiser,
// instance and static fields, virtual, private, static and final methods,
// a superclass and an interface.
public class Shapes extends Base implements Named {
    static int count = 3;
    protected long width;
    private final double ratio = 1.5;

    public int area() {
        return (int) width;
    }

    public String name() {
        return "shapes";
    }

    private int secret() {
        return 7;
    }

    public static int twice(int x) {
        return 2 * x;
    }

    public final int fixed() {
        return count;
    }
}
