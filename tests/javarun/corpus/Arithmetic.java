/** Integer and long arithmetic at the edges: overflow, division, shifts, exact operations. */
public class Arithmetic {
  static int[] INTS = {0, 1, -1, 7, -7, 46341, Integer.MAX_VALUE, Integer.MIN_VALUE};
  static long[] LONGS = {0L, 1L, -1L, 3037000500L, Long.MAX_VALUE, Long.MIN_VALUE};

  public static void main(String[] args) {
    for (int a : INTS) {
      for (int b : INTS) {
        StringBuilder sb = new StringBuilder();
        sb.append(a).append(' ').append(b).append(": ").append(a + b).append(' ').append(a - b)
            .append(' ').append(a * b);
        if (b != 0) {
          sb.append(' ').append(a / b).append(' ').append(a % b).append(' ')
              .append(Math.floorDiv(a, b)).append(' ').append(Math.floorMod(a, b));
        }
        sb.append(' ').append(a << (b & 31)).append(' ').append(a >> b).append(' ').append(a >>> b);
        try {
          sb.append(' ').append(Math.addExact(a, b));
        } catch (ArithmeticException e) {
          sb.append(" add:").append(e.getMessage());
        }
        try {
          sb.append(' ').append(Math.multiplyExact(a, b));
        } catch (ArithmeticException e) {
          sb.append(" mul:").append(e.getMessage());
        }
        System.out.println(sb);
      }
    }
    for (long a : LONGS) {
      for (long b : LONGS) {
        String line = a + " " + b + ": " + (a + b) + " " + (a * b);
        if (b != 0) {
          line += " " + (a / b) + " " + (a % b) + " " + Long.divideUnsigned(a, b) + " "
              + Long.remainderUnsigned(a, b);
        }
        line += " " + Long.compareUnsigned(a, b);
        try {
          line += " " + Math.multiplyExact(a, b);
        } catch (ArithmeticException e) {
          line += " mul:" + e.getMessage();
        }
        System.out.println(line);
      }
    }
    try {
      System.out.println(1 / (INTS[0]));
    } catch (ArithmeticException e) {
      System.out.println("caught " + e.getMessage());
    }
    System.out.println(Math.abs(Integer.MIN_VALUE) + " " + Math.abs(-5L) + " " + Math.max(3, 9)
        + " " + Math.min(-3L, 9L) + " " + Math.toIntExact(123L));
    System.out.println((byte) 200 + " " + (short) 70000 + " " + (char) 65 + " " + (int) 'z');
  }
}
