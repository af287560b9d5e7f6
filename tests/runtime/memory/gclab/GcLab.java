import java.lang.ref.WeakReference;

// The collector's laboratory: binary trees, list churn, allocation on eight
// threads and a weak-reference round. The kernel's gclab test runs the same
// algorithms with the same parameters over its own heap under a 16 MB heap
// limit; both print only what the language fixes.
public class GcLab {
  static final class Node {
    Node left, right;
    int value;
  }

  static Node tree(int depth) {
    Node n = new Node();
    if (depth > 0) {
      n.left = tree(depth - 1);
      n.right = tree(depth - 1);
    }
    return n;
  }

  static int check(Node n) {
    return n.left == null ? 1 : 1 + check(n.left) + check(n.right);
  }

  public static void main(String[] args) throws Exception {
    int max = 12;
    System.out.println("stretch tree of depth " + (max + 1) + "\t check: " + check(tree(max + 1)));
    Node longLived = tree(max);
    for (int d = 4; d <= max; d += 2) {
      int iterations = 1 << (max - d + 4);
      int sum = 0;
      for (int i = 0; i < iterations; i++) sum += check(tree(d));
      System.out.println(iterations + "\t trees of depth " + d + "\t check: " + sum);
    }
    System.out.println("long lived tree of depth " + max + "\t check: " + check(longLived));

    Node head = null;
    int size = 0;
    for (int round = 0; round < 300; round++) {
      for (int i = 0; i < 1000; i++) {
        Node n = new Node();
        n.value = round * 1000 + i;
        n.left = head;
        head = n;
        size++;
      }
      Node prev = null;
      for (Node n = head; n != null; n = n.left) {
        if (n.value % 7 == round % 7) {
          if (prev == null) head = n.left; else prev.left = n.left;
          size--;
        } else {
          prev = n;
        }
      }
    }
    long listSum = 0;
    for (Node n = head; n != null; n = n.left) listSum += n.value;
    System.out.println("list churn: " + size + " nodes, sum " + listSum);

    long[] sums = new long[8];
    Thread[] threads = new Thread[8];
    for (int t = 0; t < 8; t++) {
      final int id = t;
      threads[t] = new Thread(() -> {
        int[][] ring = new int[100][];
        for (int j = 0; j < 20000; j++) {
          int[] a = new int[j % 100 + 1];
          for (int k = 0; k < a.length; k++) a[k] = id + j + k;
          ring[j % 100] = a;
        }
        long s = 0;
        for (int[] a : ring) for (int v : a) s += v;
        sums[id] = s;
      });
      threads[t].start();
    }
    for (Thread t : threads) t.join();
    for (int t = 0; t < 8; t++) System.out.println("thread " + t + " sum " + sums[t]);

    @SuppressWarnings("unchecked")
    WeakReference<Node>[] refs = new WeakReference[1000];
    Node[] kept = new Node[500];
    for (int i = 0; i < 1000; i++) {
      Node n = new Node();
      n.value = i;
      refs[i] = new WeakReference<>(n);
      if (i % 2 == 0) kept[i / 2] = n;
    }
    System.gc();
    int cleared = 0, alive = 0;
    for (int i = 0; i < 1000; i++) {
      Node n = refs[i].get();
      if (n == null) cleared++; else if (n.value == i) alive++;
    }
    System.out.println("weak references: " + cleared + " cleared, " + alive + " kept");
    if (kept[0] == null) System.out.println("lost");
  }
}
