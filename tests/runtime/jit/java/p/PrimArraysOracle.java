package p;

// The expected results of the calls the kernel test makes on PrimArrays.
public class PrimArraysOracle {
    public static void main(String[] args) {
        System.out.println("sizes " + PrimArrays.sizes(5));
        System.out.println("sizes " + PrimArrays.sizes(1));
        System.out.println("squares " + PrimArrays.squares(10));
        System.out.println("squares " + PrimArrays.squares(0));
        System.out.println("bytesAndShorts " + PrimArrays.bytesAndShorts(9));
        System.out.println("doubles " + PrimArrays.doubles(7));
        System.out.println("negated " + PrimArrays.negated(6));
    }
}
