package p;

// An abstract class: its constructor cannot make an instance reflectively.
public abstract class JniReflectAbstract {
    public int made;

    public JniReflectAbstract() {
        made = 1;
    }

    public abstract int value() throws java.io.IOException;

    public static String[] names(String[][] table, int[] which) throws Exception {
        return table[which[0]];
    }
}
