import java.util.ArrayList;
import java.util.List;

/** Out of memory that leaves main: the heap fills with reachable chunks. */
public class OomUncaught {
  public static void main(String[] args) {
    List<int[]> hoard = new ArrayList<int[]>();
    System.out.println("filling the heap");
    while (true) {
      hoard.add(new int[64 * 1024]);
    }
  }
}
