package p;

// What java answers for the two uses of BadInit the kernel test makes. The
// cause is printed for the ExceptionInInitializerError only: Java 8 gives the
// later NoClassDefFoundError none (newer releases chain the first failure).
public class BadInitOracle {
    static void use(String label) {
        try {
            System.out.println(label + " returned " + BadInit.get(1));
        } catch (Throwable t) {
            String text = label + " " + t.getClass().getName();
            if (t instanceof ExceptionInInitializerError) {
                Throwable cause = t.getCause();
                text += " cause " + cause.getClass().getName() + ": " + cause.getMessage();
            }
            System.out.println(text);
        }
    }

    public static void main(String[] args) {
        use("first");
        use("again");
    }
}
