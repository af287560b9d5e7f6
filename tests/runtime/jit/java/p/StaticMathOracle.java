package p;

// The expected results of the calls the kernel test makes, one line each,
// printed by java.
public class StaticMathOracle {
    public static void main(String[] args) {
        System.out.println("add " + StaticMath.add(2, 3));
        System.out.println("add " + StaticMath.add(Integer.MAX_VALUE, 1));
        System.out.println("mulAdd " + StaticMath.mulAdd(7, 6, -2));
        System.out.println("fact " + StaticMath.fact(20));
        System.out.println("fact " + StaticMath.fact(0));
        System.out.println("gcd " + StaticMath.gcd(1071, 462));
        System.out.println("gcd " + StaticMath.gcd(-48, 18));
        System.out.println("bump " + StaticMath.bump(5));
        System.out.println("bump " + StaticMath.bump(-2));
        System.out.println("accumulate " + StaticMath.accumulate(7));
        System.out.println("accumulate " + StaticMath.accumulate(-1));
        System.out.println("shifts " + StaticMath.shifts(-12345, 3));
        System.out.println("shifts " + StaticMath.shifts(0x40000001, 31));
        System.out.println("mixed " + StaticMath.mixed(-3, 1L << 40, 9));
    }
}
