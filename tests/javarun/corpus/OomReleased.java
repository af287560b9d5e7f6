import java.util.ArrayList;

/**
 * What a caught OutOfMemoryError leaves behind: the heap is filled through a list held only in a
 * local, the error is caught and the list dropped; after System.gc() the whole heap is free again,
 * so that half of it can be held at once. Nothing is compiled before the first System.gc(), whose
 * own first use then compiles on the full heap. Twice, so that the second round starts from a heap
 * the first one filled and released.
 */
public class OomReleased {
  public static void main(String[] args) {
    for (int round = 0; round < 2; round++) {
      ArrayList<long[]> hog = new ArrayList<long[]>();
      boolean caught = false;
      try {
        while (true) {
          hog.add(new long[1000]);
        }
      } catch (OutOfMemoryError e) {
        caught = true;
      }
      hog = null;
      System.gc();
      System.gc();
      System.gc();
      long[] small = new long[100];
      long max = Runtime.getRuntime().maxMemory();
      // Half of the heap held at once, in chunks of 8000 bytes.
      Object[] half = new Object[(int) (max / 2 / 8016)];
      for (int i = 0; i < half.length; i++) {
        half[i] = new long[1000];
      }
      System.out.println("round " + round + ": caught " + caught + ", then " + small.length
          + " words and half of the heap in " + (half.length > 100 ? "more" : "fewer")
          + " than 100 chunks");
    }
    System.out.println("done");
  }
}
