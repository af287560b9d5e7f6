/**
 * Chains of causes and suppressed exceptions whose shared frames fold into
 * "... n more" only where the lines agree, Thread.getStackTrace of the
 * current thread, a waiting thread's InterruptedException, and an uncaught
 * exception with a cause.
 */
public class LineTraceChains {
    static class Res implements AutoCloseable {
        final String name;
        Res(String name) { this.name = name; }
        public void close() {
            throw new IllegalStateException("close " + name);
        }
    }

    static void level3() {
        throw new RuntimeException("deep");
    }
    static void level2() {
        try {
            level3();
        } catch (RuntimeException e) {
            throw new IllegalArgumentException("mid", e);
        }
    }
    static void level1() {
        level2();
    }

    static void withResources() throws Exception {
        try (Res a = new Res("a"); Res b = new Res("b")) {
            throw new Exception("body");
        }
    }

    public static void main(String[] args) throws Exception {
        StackTraceElement[] st = Thread.currentThread().getStackTrace();
        System.out.println(st[0].getClassName() + "." + st[0].getMethodName());
        System.out.println(st[1] + " " + st[1].getLineNumber());
        try {
            level1();
        } catch (IllegalArgumentException e) {
            e.printStackTrace(System.out);
        }
        try {
            withResources();
        } catch (Exception e) {
            e.printStackTrace(System.out);
        }
        Object lock = new Object();
        Thread sleeper = new Thread(() -> {
            synchronized (lock) {
                try {
                    lock.wait();
                } catch (InterruptedException e) {
                    System.out.println(e.getClass().getName());
                    for (StackTraceElement f : e.getStackTrace()) {
                        if (f.getClassName().startsWith("LineTraceChains")
                                && !f.getClassName().contains("$$Lambda")) {
                            System.out.println("  " + f);
                        }
                    }
                }
            }
        });
        sleeper.start();
        Thread.sleep(200);
        sleeper.interrupt();
        sleeper.join();
        level1();
    }
}
