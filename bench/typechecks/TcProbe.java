// The interpreter's side of the interface-cast benchmark: times
// ((I) objs[i & 3]).m() over a monomorphic array with System.nanoTime and
// prints the nanoseconds of one operation (the fastest of the rounds asked).
public class TcProbe {
    interface I {
        int m();
    }

    static final class A implements I {
        public int m() {
            return 1;
        }
    }

    public static void main(String[] args) {
        final int ops = Integer.parseInt(args[0]);
        final int rounds = Integer.parseInt(args[1]);
        final Object[] objs = {new A(), new A(), new A(), new A()};
        long sum = 0;
        double best = Double.MAX_VALUE;
        for (int r = 0; r < rounds; r++) {
            final long start = System.nanoTime();
            for (int i = 0; i < ops; i++) {
                sum += ((I) objs[i & 3]).m();
            }
            best = Math.min(best, (double) (System.nanoTime() - start) / ops);
        }
        if (sum != (long) ops * rounds) throw new AssertionError(sum);
        System.out.println(best);
    }
}
