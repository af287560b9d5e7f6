import java.util.Arrays;

/**
 * Arrays: defaults, multi-dimensional shapes, covariance and System.arraycopy's edges
 * (overlap both ways, zero length at the end, every rejected argument).
 */
public class ArrayEdges {
  static String attempt(Object src, int srcPos, Object dst, int dstPos, int length) {
    try {
      System.arraycopy(src, srcPos, dst, dstPos, length);
      return "ok";
    } catch (RuntimeException e) {
      // The messages of these exceptions are the virtual machine's own: the class tells.
      return e.getClass().getSimpleName();
    }
  }

  public static void main(String[] args) {
    int[] ints = new int[3];
    long[] longs = new long[2];
    boolean[] flags = new boolean[2];
    char[] chars = new char[2];
    double[] doubles = new double[1];
    Object[] objects = new Object[2];
    System.out.println(Arrays.toString(ints) + Arrays.toString(longs) + Arrays.toString(flags)
        + (int) chars[0] + Arrays.toString(doubles) + Arrays.toString(objects));
    int[][] grid = new int[3][4];
    int[][] ragged = new int[3][];
    ragged[1] = new int[] {1, 2};
    System.out.println(grid.length + " " + grid[2].length + " " + ragged[0] + " "
        + Arrays.toString(ragged[1]) + " " + grid.getClass().getName() + " "
        + ragged.getClass().getComponentType().getName());
    long[][][] cube = new long[2][3][4];
    cube[1][2][3] = 7;
    System.out.println(cube[1][2][3] + cube[0][0][0] + " " + cube.getClass().getName());

    int[] a = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    System.arraycopy(a, 0, a, 2, 5);
    System.out.println("forward overlap " + Arrays.toString(a));
    int[] b = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    System.arraycopy(b, 3, b, 0, 7);
    System.out.println("backward overlap " + Arrays.toString(b));
    char[] text = "hello".toCharArray();
    char[] wide = new char[7];
    System.arraycopy(text, 0, wide, 2, 5);
    System.out.println("[" + new String(wide, 2, 5) + "] " + (int) wide[0]);
    System.out.println("zero at end " + attempt(a, 10, b, 10, 0) + " / zero past end "
        + attempt(a, 11, b, 0, 0));
    System.out.println("negative length " + attempt(a, 0, b, 0, -1));
    System.out.println("negative source " + attempt(a, -1, b, 0, 1));
    System.out.println("negative destination " + attempt(a, 0, b, -1, 1));
    System.out.println("source overrun " + attempt(a, 5, b, 0, 6));
    System.out.println("destination overrun " + attempt(a, 0, b, 5, 6));
    System.out.println("null source " + attempt(null, 0, b, 0, 1));
    System.out.println("null destination " + attempt(a, 0, null, 0, 1));
    System.out.println("not an array " + attempt("text", 0, b, 0, 1));
    System.out.println("int to long " + attempt(a, 0, longs, 0, 1));
    System.out.println("int to Object " + attempt(a, 0, objects, 0, 1));
    Object[] mixed = {"s", 1, "t"};
    String[] strings = new String[3];
    System.out.println("store check " + attempt(mixed, 0, strings, 0, 3) + " "
        + Arrays.toString(strings));
    Object[] covariant = new String[2];
    try {
      covariant[0] = Integer.valueOf(1);
    } catch (ArrayStoreException e) {
      System.out.println("ArrayStoreException on a covariant store");
    }
    Integer[] boxes = {3, 1, 2};
    Object[] widened = new Object[3];
    System.out.println("Integer to Object " + attempt(boxes, 0, widened, 0, 3) + " "
        + Arrays.toString(widened));
    try {
      int[] negative = new int[Integer.parseInt("-1")];
      System.out.println(negative.length);
    } catch (NegativeArraySizeException e) {
      System.out.println("NegativeArraySizeException");
    }
    int[] empty = new int[0];
    System.out.println(empty.length + " " + Arrays.toString(empty) + " "
        + Arrays.equals(empty, new int[0]) + " " + Arrays.hashCode(new int[] {1, 2}) + " "
        + Arrays.hashCode((int[]) null));
    int[] sorted = {5, -1, 3, Integer.MIN_VALUE, 0, Integer.MAX_VALUE};
    Arrays.sort(sorted);
    System.out.println(Arrays.toString(sorted) + " " + Arrays.binarySearch(sorted, 3) + " "
        + Arrays.binarySearch(sorted, 4));
    int[] filled = new int[5];
    Arrays.fill(filled, 1, 4, 9);
    System.out.println(Arrays.toString(filled) + " " + Arrays.toString(Arrays.copyOf(filled, 7))
        + " " + Arrays.toString(Arrays.copyOfRange(filled, 3, 5)));
  }
}
