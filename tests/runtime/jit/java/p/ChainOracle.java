package p;

// The expected results of the calls the kernel test makes on Chain.
public class ChainOracle {
    public static void main(String[] args) {
        System.out.println("mulAdd " + Chain.mulAdd(7, 6, -2));
        System.out.println("fact " + Chain.fact(20));
        System.out.println("gcd " + Chain.gcd(1071, 462));
    }
}
