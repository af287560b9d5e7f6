package sig;

import java.util.List;
import java.util.Map;

public abstract class Members<T> implements Comparable<Members<T>> {
  static int counter;
  private long[][] grid;
  protected String name;
  public Map<String, List<T>> index;
  Object[][][] cube;
  char c;
  boolean flag;

  public Members() {}
  Members(String name, int[] values) {}

  public abstract int compareTo(Members<T> other);
  void run() {}
  void run(int times) {}
  void run(String label, long[] data, double ratio) {}
  void run(Object[][] rows) {}
  static String[] split(String text, char by) { return null; }
  native byte[] read(short count, float scale);
  T pick(List<? extends T> items) { return null; }
  Members<T>[] many() { return null; }
  void mxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx(boolean b) {}
  static { counter = 1; }
}
