import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;

/**
 * Clone and hash stability: identity hash codes stay the same across collections and do not
 * depend on contents; value hash codes are the documented ones; clone is shallow and keeps the
 * class; a class without Cloneable refuses.
 */
public class Identity {
  static class Point implements Cloneable {
    int x;
    int[] tags = {1, 2};

    Point(int x) {
      this.x = x;
    }

    @Override
    public Point clone() {
      try {
        return (Point) super.clone();
      } catch (CloneNotSupportedException e) {
        throw new AssertionError(e);
      }
    }
  }

  static class NotCloneable {
    Object tryClone() throws CloneNotSupportedException {
      return super.clone();
    }
  }

  public static void main(String[] args) {
    Object[] objects = new Object[100];
    int[] hashes = new int[objects.length];
    for (int i = 0; i < objects.length; i++) {
      objects[i] = i % 2 == 0 ? new Object() : new Point(i);
      hashes[i] = System.identityHashCode(objects[i]);
    }
    List<byte[]> garbage = new ArrayList<byte[]>();
    for (int round = 0; round < 3; round++) {
      for (int i = 0; i < 2000; i++) {
        garbage.add(new byte[1024]);
      }
      garbage.clear();
      System.gc();
    }
    boolean stable = true;
    for (int i = 0; i < objects.length; i++) {
      stable &= hashes[i] == System.identityHashCode(objects[i])
          && (i % 2 == 1 || hashes[i] == objects[i].hashCode());
    }
    System.out.println("identity hashes stable across collections: " + stable);
    Point p = new Point(5);
    int before = System.identityHashCode(p);
    p.x = 99;
    System.out.println("independent of contents: " + (before == System.identityHashCode(p))
        + ", null hashes to " + System.identityHashCode(null));
    HashMap<Object, String> byIdentity = new HashMap<Object, String>();
    for (int i = 0; i < objects.length; i++) {
      byIdentity.put(objects[i], "v" + i);
    }
    System.gc();
    System.out.println("found after a collection: " + byIdentity.get(objects[42]) + " "
        + byIdentity.get(objects[77]) + " " + byIdentity.size());
    System.out.println("".hashCode() + " " + "a".hashCode() + " " + "hello world".hashCode() + " "
        + "\u00ff\u00e9".hashCode() + " " + Integer.valueOf(-7).hashCode() + " "
        + Long.valueOf(1L << 40).hashCode() + " " + Double.valueOf(1.5).hashCode() + " "
        + Float.valueOf(-0.0f).hashCode() + " " + Boolean.TRUE.hashCode() + " "
        + Character.valueOf('x').hashCode() + " " + Arrays.hashCode(new long[] {1, 2, 3}) + " "
        + Arrays.asList("a", "b").hashCode());
    Point copy = p.clone();
    System.out.println((copy != p) + " " + (copy.getClass() == Point.class) + " " + copy.x + " "
        + (copy.tags == p.tags) + " "
        + (System.identityHashCode(copy) == System.identityHashCode(p) ? "same" : "own")
        + " identity");
    int[][] nested = {{1}, {2}};
    int[][] shallow = nested.clone();
    shallow[0][0] = 10;
    shallow[1] = new int[] {20};
    System.out.println(nested[0][0] + " " + nested[1][0] + " " + shallow.length);
    try {
      new NotCloneable().tryClone();
      System.out.println("cloned");
    } catch (CloneNotSupportedException e) {
      System.out.println(e);
    }
    String s1 = new String("same");
    String s2 = new String("same");
    System.out.println((s1.hashCode() == s2.hashCode()) + " " + (s1 == s2) + " "
        + (s1.intern() == s2.intern()) + " " + (s1.intern() == "same"));
  }
}
