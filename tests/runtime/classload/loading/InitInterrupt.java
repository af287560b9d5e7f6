// A thread that waits for another thread's class initialisation and is
// interrupted meanwhile: it still sees the initialised class, and its
// interrupt status is kept.
public class InitInterrupt {
    static volatile boolean started;

    static class Slow {
        static int value;
        static {
            started = true;
            try {
                Thread.sleep(500);
            } catch (InterruptedException e) {
                throw new RuntimeException(e);
            }
            value = 42;
        }
    }

    public static void main(String[] args) throws Exception {
        Thread t1 = new Thread(() -> { int v = Slow.value; });
        t1.start();
        while (!started) Thread.sleep(1);
        String[] out = new String[1];
        Thread t2 = new Thread(() -> {
            int v = Slow.value;
            out[0] = "t2 " + v + " interrupted=" + Thread.currentThread().isInterrupted();
        });
        t2.start();
        Thread.sleep(100);
        t2.interrupt();
        t1.join();
        t2.join();
        System.out.println(out[0]);
    }
}
