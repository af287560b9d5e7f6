import java.util.function.Supplier;

/**
 * Stack traces with file names and line numbers: elements read one by one
 * (getStackTrace), printStackTrace to standard output, and uncaught
 * exceptions of a thread and of main. Frames of constructors, a factory that
 * makes its exception, a static initialiser, lambdas, a method reference,
 * recursion, hardware faults (null, division, array index) and casts.
 */
public class LineTraces {
    static class Wrapper {
        final RuntimeException made;
        Wrapper(String why) {
            made = new IllegalStateException(why);
        }
    }

    static class MyEx extends RuntimeException {
        MyEx(String m) { super(m); }
        static MyEx of(String m) {
            return new MyEx(m);
        }
    }

    static class BadInit {
        static int value = compute();
        static int compute() {
            return Integer.parseInt("x" + 1);
        }
    }

    static int depth(int n) {
        if (n == 0) {
            throw new ArithmeticException("bottom");
        }
        return depth(n - 1) + 1;
    }

    static void npe(Object o) {
        System.out.println(
            o.hashCode());
    }

    static int divide(int a, int b) {
        return a / b;
    }

    // The exception's class, its message (not for the classes whose messages
    // Java 8 and java 17 word differently) and its frames of this program,
    // element by element.
    static void show(Throwable t) {
        StackTraceElement[] trace = t.getStackTrace();
        String name = t.getClass().getName();
        boolean worded = t instanceof ArrayIndexOutOfBoundsException
                || t instanceof ClassCastException;
        System.out.println(worded || t.getMessage() == null ? name : name + ": " + t.getMessage());
        for (StackTraceElement e : trace) {
            String c = e.getClassName();
            if (c.startsWith("java.") || c.startsWith("sun.") || c.startsWith("jdk.")
                    || c.startsWith("com.corvantis.") || c.contains("$$Lambda")) {
                continue;
            }
            System.out.println("  " + e + " line=" + e.getLineNumber() + " file=" + e.getFileName()
                    + " method=" + e.getMethodName());
        }
    }

    int field;

    LineTraces(int x) {
        if (x < 0)
            throw new IllegalArgumentException("negative");
        field = x;
    }

    public static void main(String[] args) throws Exception {
        try { depth(3); } catch (ArithmeticException e) { show(e); }
        try { npe(null); } catch (NullPointerException e) { show(e); }
        try { divide(1, 0); } catch (ArithmeticException e) { show(e); }
        try { throw MyEx.of("x"); } catch (MyEx e) { show(e); }
        show(new Wrapper("w").made);
        try { new LineTraces(-1); } catch (IllegalArgumentException e) { show(e); }
        try { System.out.println(BadInit.value); } catch (ExceptionInInitializerError e) {
            show(e); show(e.getCause());
        }
        Supplier<Object> s = () -> {
            Object o = null;
            return o.toString();
        };
        try { s.get(); } catch (NullPointerException e) { show(e); }
        Runnable r = LineTraces::thrower;
        try { r.run(); } catch (UnsupportedOperationException e) { show(e); }
        StackTraceElement[] here = new Throwable().getStackTrace();
        System.out.println(here[0].getMethodName() + ":" + here[0].getLineNumber());
        int[] a = new int[2];
        try {
            a[3] = 1;
        } catch (ArrayIndexOutOfBoundsException e) { show(e); }
        try {
            Object o = "s";
            Integer i = (Integer) o;
            System.out.println(i);
        } catch (ClassCastException e) { show(e); }
        try {
            try {
                depth(1);
            } catch (ArithmeticException e) {
                throw new RuntimeException("wrapped", e);
            }
        } catch (RuntimeException e) {
            e.printStackTrace(System.out);
        }
        Thread t = new Thread(() -> {
            throw new IllegalStateException("in thread");
        });
        t.start();
        t.join();
        npe(null);
    }

    static void thrower() {
        throw new UnsupportedOperationException("ref");
    }
}
