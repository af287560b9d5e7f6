package a.b;

// Native methods whose JNI names javac -h writes: every method of U is
// unique (short names), every method of O is overloaded (long names).
public class U {
    native void get_x();
    native int über(String s, int i);
    native void arr(int[][] a, long j, Object[] o);
    static native void plain();
    native void \ud835\udcb3();

    public static class In$ner {
        native long m_$(String[] s);
    }
}

class O {
    native void get_x();
    native void get_x(boolean z);
    native int über(String s, int i);
    native int über(boolean z);
    native void arr(int[][] a, long j, Object[] o);
    native void arr(boolean z);
    native void semi(java.util.Map<String, int[]>[] m, char c, double d);
    native void semi(boolean z);
}
