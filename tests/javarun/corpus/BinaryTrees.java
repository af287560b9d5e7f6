/**
 * The binary-trees allocation workload: a long-lived tree, then many short-lived trees of every
 * depth, each checked by counting its nodes. The depth is the first argument.
 */
public class BinaryTrees {
  static final class Node {
    final Node left;
    final Node right;

    Node(Node left, Node right) {
      this.left = left;
      this.right = right;
    }

    int check() {
      return left == null ? 1 : 1 + left.check() + right.check();
    }
  }

  static Node build(int depth) {
    return depth == 0 ? new Node(null, null) : new Node(build(depth - 1), build(depth - 1));
  }

  public static void main(String[] args) {
    int maxDepth = Math.max(6, Integer.parseInt(args[0]));
    System.out.println("stretch tree of depth " + (maxDepth + 1) + "\t check: "
        + build(maxDepth + 1).check());
    Node longLived = build(maxDepth);
    for (int depth = 4; depth <= maxDepth; depth += 2) {
      int iterations = 1 << (maxDepth - depth + 4);
      long check = 0;
      for (int i = 0; i < iterations; i++) {
        check += build(depth).check();
      }
      System.out.println(iterations + "\t trees of depth " + depth + "\t check: " + check);
    }
    System.out.println("long lived tree of depth " + maxDepth + "\t check: " + longLived.check());
  }
}
