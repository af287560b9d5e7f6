package p;

// The expected results of the calls the kernel test makes on ManyArgs.
public class ManyArgsOracle {
    public static void main(String[] args) {
        System.out.println("ints " + ManyArgs.ints(1, 1L << 33, -3, 40, 5, -6, 7));
        System.out.println("mixed " + Double.doubleToLongBits(
                ManyArgs.mixed(0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5)));
        System.out.println("fourInts " + ManyArgs.fourInts(1, 2, 3, 4));
    }
}
