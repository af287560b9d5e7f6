/**
 * Short-lived number strings and small arrays, about a gigabyte in all, with no heap limit given:
 * the live data stays tiny, so the heap must stay small too, collected as it grows rather than
 * left to grow towards the machine's memory.
 */
public class GcUnlimitedChurn {
  public static void main(String[] args) {
    int iterations = args.length > 0 ? Integer.parseInt(args[0]) : 1000000;
    long sum = 0;
    for (int i = 0; i < iterations; i++) {
      String s = Integer.toString(i) + "x" + Double.toString(i * 0.5);
      sum += s.length();
      byte[] b = new byte[200];
      sum += b.length;
    }
    System.out.println(sum);
  }
}
