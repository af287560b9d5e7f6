package p;

// The expected results of the calls the kernel test makes on Calc, one
// line each, printed by java.
public class CalcOracle {
    public static void main(String[] args) {
        System.out.println("add " + Calc.add(2, 3));
        System.out.println("add " + Calc.add(Integer.MAX_VALUE, 1));
        System.out.println("mulAdd " + Calc.mulAdd(7, 6, -2));
        System.out.println("fact " + Calc.fact(20));
        System.out.println("fact " + Calc.fact(0));
        System.out.println("gcd " + Calc.gcd(1071, 462));
        System.out.println("gcd " + Calc.gcd(-48, 18));
        System.out.println("shifts " + Calc.shifts(-12345, 3));
        System.out.println("shifts " + Calc.shifts(0x40000001, 31));
        System.out.println("mixed " + Calc.mixed(-3, 1L << 40, 9));
        System.out.println("sign " + Calc.sign(Long.MIN_VALUE));
        System.out.println("sign " + Calc.sign(0));
    }
}
