/**
 * Frames whose lines come from LineNumberTables that the test rewrites: each
 * method prints the element of its own frame and of its callers, element by
 * element, at calls on several lines.
 */
public class LinePatch {
    static void report(String what) {
        StackTraceElement[] trace = new Throwable().getStackTrace();
        StringBuilder b = new StringBuilder(what);
        for (int i = 1; i < trace.length && i < 4; i++) {
            b.append(" | ").append(trace[i]).append(' ').append(trace[i].getLineNumber());
        }
        System.out.println(b);
    }

    static int twice(int x) {
        report("twice a");
        int y = x * 2;
        report("twice b");
        return y;
    }

    LinePatch() {
        report("init");
    }

    static int fault(int[] a, int i) {
        return a[i];
    }

    public static void main(String[] args) {
        report("main a");
        int v = twice(3);
        report("main b " + v);
        new LinePatch();
        try {
            fault(null, 0);
        } catch (NullPointerException e) {
            StackTraceElement[] t = e.getStackTrace();
            System.out.println("npe | " + t[0] + " " + t[0].getLineNumber() + " | " + t[1] + " "
                    + t[1].getLineNumber());
        }
        for (int i = 0; i < 2; i++) {
            report("loop " + i);
        }
    }
}
