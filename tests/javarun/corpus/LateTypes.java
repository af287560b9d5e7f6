// Casts, instance tests and `new` of types that are loaded only after the
// code using them was compiled: nested classes, classes first touched late,
// classes whose static initialiser runs at the first `new` or fails, and
// arrays of all of them. Each site runs many times, so that a site that has
// learnt its type is checked again with objects that fail.
public class LateTypes {
  static class Base {
    int v;
    Base(int v) { this.v = v; }
  }

  static class Derived extends Base {
    Derived(int v) { super(v); }
  }

  static final class Leaf extends Derived {
    Leaf(int v) { super(v); }
  }

  interface Shape { int sides(); }

  static class Square implements Shape {
    public int sides() { return 4; }
  }

  static class Noisy {
    static int made;
    static {
      System.out.println("Noisy initialised");
    }
    Noisy() { made++; }
  }

  static class Fails {
    static final int X = Integer.parseInt("not a number");
    Fails() {}
  }

  static class FailsChild extends Fails {
    FailsChild() {}
  }

  static class Deep1 {}
  static class Deep2 extends Deep1 {}
  static class Deep3 extends Deep2 {}
  static class Deep4 extends Deep3 {}
  static class Deep5 extends Deep4 {}
  static class Deep6 extends Deep5 {}
  static class Deep7 extends Deep6 {}
  static class Deep8 extends Deep7 {}

  static String describe(Object o) {
    StringBuilder b = new StringBuilder();
    b.append(o instanceof Base ? 'B' : '-');
    b.append(o instanceof Derived ? 'D' : '-');
    b.append(o instanceof Leaf ? 'L' : '-');
    b.append(o instanceof Shape ? 'S' : '-');
    b.append(o instanceof Base[] ? 'b' : '-');
    b.append(o instanceof Derived[] ? 'd' : '-');
    b.append(o instanceof Leaf[] ? 'l' : '-');
    b.append(o instanceof Base[][] ? '2' : '-');
    b.append(o instanceof Shape[] ? 's' : '-');
    b.append(o instanceof Deep7 ? '7' : '-');
    b.append(o instanceof Deep8 ? '8' : '-');
    b.append(o instanceof Deep7[] ? '&' : '-');
    return b.toString();
  }

  static String cast(Object o) {
    StringBuilder b = new StringBuilder();
    try { Base x = (Base) o; b.append(x == null ? 'n' : 'B'); } catch (ClassCastException e) { b.append('-'); }
    try { Leaf x = (Leaf) o; b.append(x == null ? 'n' : 'L'); } catch (ClassCastException e) { b.append('-'); }
    try { Shape x = (Shape) o; b.append(x == null ? 'n' : 'S'); } catch (ClassCastException e) { b.append('-'); }
    try { Base[] x = (Base[]) o; b.append(x == null ? 'n' : 'b'); } catch (ClassCastException e) { b.append('-'); }
    try { Derived[] x = (Derived[]) o; b.append(x == null ? 'n' : 'd'); } catch (ClassCastException e) { b.append('-'); }
    try { Base[][] x = (Base[][]) o; b.append(x == null ? 'n' : '2'); } catch (ClassCastException e) { b.append('-'); }
    try { Deep8 x = (Deep8) o; b.append(x == null ? 'n' : '8'); } catch (ClassCastException e) { b.append('-'); }
    try { Deep7[] x = (Deep7[]) o; b.append(x == null ? 'n' : '&'); } catch (ClassCastException e) { b.append('-'); }
    return b.toString();
  }

  static void checks() {
    Object[] objects = {
      null, new Object(), "text", new Base(1), new Derived(2), new Leaf(3), new Square(),
      new Base[1], new Derived[2], new Leaf[3], new Base[1][1], new Leaf[2][2], new Object[1],
      new Object[1][1], new int[3], new int[2][2], new Shape[1], new Square[1], new Deep7(),
      new Deep8(), new Deep7[1], new Deep8[1], new Deep1[1], new String[1], new Cloneable[1]
    };
    String[] last = new String[objects.length];
    // Several rounds: the first meets every type unloaded or fresh, the
    // later ones meet sites that have already seen their types.
    for (int round = 0; round < 3; round++) {
      for (int i = 0; i < objects.length; i++) {
        String s = describe(objects[i]) + " " + cast(objects[i]);
        if (round == 0) {
          System.out.println(i + " " + s);
        } else if (!s.equals(last[i])) {
          System.out.println("round " + round + " differs at " + i + ": " + s);
        }
        last[i] = s;
      }
    }
    // A site that saw a match, then a miss of the same shape.
    Object[] pairs = {new Leaf[1], new Base[1], new Derived[1][1], new Derived[1]};
    int hits = 0;
    for (int i = 0; i < 4000; i++) {
      Object o = pairs[i & 3];
      if (o instanceof Derived[]) hits++;
      if (o instanceof Derived[][]) hits += 1000;
    }
    System.out.println("hits " + hits);
  }

  static void creation() {
    System.out.println("before the first new of Noisy");
    for (int i = 0; i < 3; i++) {
      Noisy n = new Noisy();
      System.out.println("new Noisy " + (n != null) + " made " + Noisy.made);
    }
    Noisy[] array = new Noisy[2];
    System.out.println("Noisy[] " + array.length);
    for (int round = 0; round < 3; round++) {
      try {
        Object f = new Fails();
        System.out.println("Fails made " + f);
      } catch (Throwable t) {
        System.out.println("round " + round + ": " + t.getClass().getName()
            + (t instanceof ExceptionInInitializerError ? " caused by " + t.getCause().getClass().getName() : ""));
      }
      try {
        Object f = new FailsChild();
        System.out.println("FailsChild made " + f);
      } catch (Throwable t) {
        System.out.println("child round " + round + ": " + t.getClass().getName());
      }
    }
    Fails[] failsArray = new Fails[3];
    Fails[][] failsGrid = new Fails[2][2];
    System.out.println("Fails[] " + failsArray.length + " " + failsGrid[1].length
        + " " + (failsArray instanceof Object[]) + " " + ((Object) failsGrid instanceof Fails[][]));
    Object o = failsArray;
    Fails[] back = (Fails[]) o;
    System.out.println("cast back " + back.length);
    try {
      Object bad = new Leaf[1];
      Fails[] wrong = (Fails[]) bad;
      System.out.println("wrong " + wrong);
    } catch (ClassCastException e) {
      System.out.println("ClassCastException for Fails[]");
    }
    long sum = 0;
    for (int i = 0; i < 100000; i++) {
      Leaf l = new Leaf(i);
      Base b = (i & 1) == 0 ? l : new Base(i);
      if (b instanceof Leaf) sum += ((Leaf) b).v;
    }
    System.out.println("sum " + sum);
  }

  public static void main(String[] args) {
    checks();
    creation();
  }
}
