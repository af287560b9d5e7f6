import java.util.ArrayList;
import java.util.HashMap;
import java.util.LinkedList;
import java.util.List;
import java.util.Random;

/**
 * List churn: a bounded working set of lists, maps and strings that is replaced piece by piece
 * (old entries become garbage while new ones survive), with a checksum of what survives.
 */
public class ListChurn {
  public static void main(String[] args) {
    Random random = new Random(20261218L);
    List<List<String>> slots = new ArrayList<List<String>>();
    HashMap<Integer, int[]> table = new HashMap<Integer, int[]>();
    for (int i = 0; i < 256; i++) {
      slots.add(new LinkedList<String>());
    }
    long checksum = 0;
    for (int round = 0; round < 200000; round++) {
      int slot = random.nextInt(slots.size());
      List<String> list = slots.get(slot);
      if (list.size() > 40 || random.nextInt(10) == 0) {
        slots.set(slot, new LinkedList<String>());
      } else {
        list.add("item-" + round);
      }
      int key = random.nextInt(4096);
      int[] old = table.put(key, new int[1 + random.nextInt(32)]);
      if (old != null) {
        checksum += old.length;
      }
      if (round % 50000 == 0) {
        System.out.println("round " + round + " checksum " + checksum);
      }
    }
    long live = 0;
    for (List<String> list : slots) {
      for (String s : list) {
        live += s.length();
      }
    }
    System.out.println("live chars " + live + ", table " + table.size() + ", checksum " + checksum);
  }
}
