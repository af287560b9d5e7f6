package p;

// The expected results of the calls the kernel test makes on Throws (run
// with -XX:-ShowCodeDetailsInExceptionMessages, as Java 8 words its
// messages).
public class ThrowsOracle {
    static void uncaught(String label, int x) {
        try {
            switch (label) {
                case "uncaught":
                    Throws.uncaught(x);
                    break;
                case "uncaughtMessage":
                    Throws.uncaughtMessage(x);
                    break;
                case "uncaughtFromLibrary":
                    Throws.uncaughtFromLibrary(x);
                    break;
                case "uncaughtDivide":
                    Throws.uncaughtDivide(x);
                    break;
                default:
                    Throws.uncaughtNull(x);
            }
            System.out.println(label + " returned");
        } catch (Throwable t) {
            System.out.println(label + " " + t.getClass().getName() + ": " + t.getMessage());
        }
    }

    public static void main(String[] args) {
        System.out.println("catchHere " + Throws.catchHere(5));
        System.out.println("catchHere " + Throws.catchHere(-1));
        System.out.println("acrossFrames " + Throws.acrossFrames(0));
        System.out.println("acrossFrames " + Throws.acrossFrames(4));
        System.out.println("withFinally " + Throws.withFinally(1));
        System.out.println("withFinally " + Throws.withFinally(-1));
        System.out.println("finallyOnTheWayOut " + Throws.finallyOnTheWayOut(1));
        System.out.println("finallyOnTheWayOut " + Throws.finallyOnTheWayOut(-1));
        System.out.println("rethrow " + Throws.rethrow(1));
        System.out.println("rethrow " + Throws.rethrow(-3));
        System.out.println("wrapped " + Throws.wrapped(0));
        System.out.println("wrapped " + Throws.wrapped(2));
        System.out.println("otherClass " + Throws.otherClass(-8));
        System.out.println("otherClass " + Throws.otherClass(8));
        System.out.println("nullArray " + Throws.nullArray(3));
        System.out.println("nullArray " + Throws.nullArray(0));
        System.out.println("nullField " + Throws.nullField(9));
        System.out.println("nullField " + Throws.nullField(0));
        System.out.println("nullInCallee " + Throws.nullInCallee(6));
        System.out.println("nullInCallee " + Throws.nullInCallee(0));
        System.out.println("divide " + Throws.divide(17, 5));
        System.out.println("divide " + Throws.divide(17, 0));
        System.out.println("divide " + Throws.divide(Integer.MIN_VALUE, -1));
        System.out.println("remainder " + Throws.remainder(-17L, 5L));
        System.out.println("remainder " + Throws.remainder(17L, 0L));
        System.out.println("divideInCallee " + Throws.divideInCallee(40, 8));
        System.out.println("divideInCallee " + Throws.divideInCallee(40, 0));
        for (int k = 0; k <= 5; ++k) System.out.println("which " + Throws.which(k));
        for (int k = 0; k <= 6; ++k) System.out.println("arrays " + Throws.arrays(k));
        uncaught("uncaught", -1);
        uncaught("uncaught", 5);
        uncaught("uncaughtMessage", 3);
        uncaught("uncaughtFromLibrary", 3);
        uncaught("uncaughtDivide", 3);
        uncaught("uncaughtNull", 3);
    }
}
