package p;

// What the class library's static methods answer on java, one line per
// call the core-classes test makes through the kernel (the same labels).
public class CoreCallsOracle {
    public static void main(String[] args) {
        System.out.println("max " + Math.max(7, -3));
        System.out.println("max " + Math.max(Integer.MIN_VALUE, Integer.MAX_VALUE));
        System.out.println("min " + Math.min(1L << 40, -(1L << 33)));
        System.out.println("abs " + Math.abs(-12345));
        System.out.println("abs " + Math.abs(Integer.MIN_VALUE));
        System.out.println("floorMod " + Math.floorMod(-7, 3));
        System.out.println("floorMod " + Math.floorMod(7, -3));
        System.out.println("floorDiv " + Math.floorDiv(-7L, 2L));
        System.out.println("floorDiv " + Math.floorDiv(Long.MIN_VALUE, -1L));
        System.out.println("multiplyExact " + Math.multiplyExact(-(1L << 31), 3L));
        System.out.println("negateExact " + Math.negateExact(Integer.MAX_VALUE));
        System.out.println("toIntExact " + Math.toIntExact(-(1L << 31)));
    }
}
