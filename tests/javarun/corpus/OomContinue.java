import java.util.ArrayList;
import java.util.List;

/**
 * Out of memory and on: fills the heap with chunks until OutOfMemoryError, drops them, and
 * does it again; a too-large array fails at once; afterwards ordinary work succeeds.
 */
public class OomContinue {
  public static void main(String[] args) {
    for (int round = 0; round < 3; round++) {
      List<long[]> hoard = new ArrayList<long[]>();
      boolean caught = false;
      try {
        while (true) {
          hoard.add(new long[1024]);
        }
      } catch (OutOfMemoryError e) {
        int chunks = hoard.size();
        hoard = null;
        caught = true;
        System.out.println("round " + round + ": OutOfMemoryError after more than 100 chunks: "
            + (chunks > 100));
      }
      System.out.println("caught " + caught);
    }
    try {
      long[] huge = new long[Integer.MAX_VALUE - 16];
      System.out.println(huge.length);
    } catch (OutOfMemoryError e) {
      System.out.println("huge array: OutOfMemoryError");
    }
    StringBuilder text = new StringBuilder();
    for (int i = 0; i < 1000; i++) {
      text.append(i % 10);
    }
    System.out.println("work goes on: " + text.length() + " " + text.substring(995));
  }
}
