// `instanceof` and a cast against an array of a nested class, which is not
// loaded when main is compiled: matches (also of a subclass) and misses of
// every shape, taking turns at one site.
public class ArrayChecks {
  static class Item {
    int v;

    Item(int v) {
      this.v = v;
    }
  }

  static class Sub extends Item {
    Sub(int v) {
      super(v);
    }
  }

  public static void main(String[] args) {
    int n = Integer.parseInt(args[0]);
    Object[] objects = {new Item[1], new Sub[2], new Object[3], new Item[4][1]};
    long sum = 0;
    for (int i = 0; i < n; i++) {
      Object o = objects[i & 3];
      if (o instanceof Item[]) {
        Item[] a = (Item[]) o;
        sum += a.length;
      }
    }
    System.out.println(sum);
  }
}
