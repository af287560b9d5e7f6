/** Float and double text and parsing, decimal and hexadecimal. */
public class FloatText {
  public static void main(String[] args) {
    double[] doubles = {0.0, -0.0, 1.0, -1.5, 0.1, 0.2, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 100.0,
        1234567.0, 12345678.0, 1e7, 9999999.0, 0.001, 0.0001, 1e-3 - 1e-19, 123.456e300,
        Double.MAX_VALUE, Double.MIN_VALUE, Double.MIN_NORMAL, Math.PI, Math.E, 1e21, 1e22,
        5e-324, 1.7976931348623157E308, Double.NaN, Double.POSITIVE_INFINITY,
        Double.NEGATIVE_INFINITY, 0.5, 0.25, 1e-5, 3.0e10, 299792.458, 6.02214076e23};
    for (double d : doubles) {
      System.out.println(d + " " + Double.toString(-d) + " " + String.valueOf(d * 3));
    }
    float[] floats = {0.0f, 1.0f, 0.1f, 1.0f / 3, 3.4028235e38f, 1.4e-45f, 0.001f, 1e7f,
        (float) Math.PI, 2.5e-7f, 123456.79f, Float.NaN, Float.NEGATIVE_INFINITY};
    for (float f : floats) {
      System.out.println(f + " " + Float.toString(f * 7));
    }
    String[] texts = {"1", "-0", "0.1", ".5", "5.", "1e10", "1E-10", "+3.25f", "2.5d", " 42 ",
        "1e400", "-1e400", "1e-400", "4.9e-324", "2.4703282292062328e-324", "0x1p0", "0x1.8p1",
        "-0x.8p-1", "0x1.fffffffffffffp1023", "0X10P-4", "NaN", "-Infinity",
        "9007199254740993", "0.30000000000000004", "123456789012345678901234567890e-10",
        "1.00000000000000011102230246251565404236316680908203125", "abc", "1e", "0x1", "",
        "1.2.3"};
    for (String t : texts) {
      try {
        System.out.println("[" + t + "] " + Double.parseDouble(t) + " "
            + Float.parseFloat(t) + " " + Double.valueOf(t).hashCode());
      } catch (NumberFormatException e) {
        System.out.println("[" + t + "] " + e.getMessage());
      }
    }
    double sum = 0;
    for (int i = 0; i < 10; i++) {
      sum += 0.1;
    }
    System.out.println(sum + " " + (sum == 1.0) + " " + Double.compare(0.0, -0.0) + " "
        + Double.valueOf(Double.NaN).equals(Double.NaN) + " " + (float) sum);
  }
}
