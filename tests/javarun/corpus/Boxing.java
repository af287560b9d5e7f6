/**
 * Autoboxing identities: the caches of every wrapper, unboxing in arithmetic and comparison,
 * null unboxing, equals across types, and overload choice.
 */
public class Boxing {
  static String pick(long x) {
    return "long";
  }

  static String pick(Integer x) {
    return "Integer";
  }

  static String pick(Object x) {
    return "Object";
  }

  static String widen(double d) {
    return "double " + d;
  }

  public static void main(String[] args) {
    Integer a = 127;
    Integer b = 127;
    Integer c = 128;
    Integer d = 128;
    Integer e = -128;
    Integer f = -128;
    Integer g = -129;
    Integer h = -129;
    System.out.println((a == b) + " " + (c == d) + " " + (e == f) + " " + (g == h) + " "
        + c.equals(d) + " " + (c.intValue() == d));
    Long l1 = 127L;
    Long l2 = 127L;
    Long l3 = 128L;
    Long l4 = 128L;
    Short s1 = 100;
    Short s2 = 100;
    Byte b1 = -1;
    Byte b2 = -1;
    Character c1 = 127;
    Character c2 = 127;
    Character c3 = 128;
    Character c4 = 128;
    Boolean t1 = true;
    Boolean t2 = Boolean.valueOf("TRUE");
    System.out.println((l1 == l2) + " " + (l3 == l4) + " " + (s1 == s2) + " " + (b1 == b2) + " "
        + (c1 == c2) + " " + (c3 == c4) + " " + (t1 == t2) + " " + (t1 == Boolean.TRUE));
    System.out.println((Integer.valueOf(5) == Integer.valueOf(5)) + " "
        + (Integer.valueOf(500) == Integer.valueOf(500)) + " "
        + (Integer.valueOf(500).equals(500)) + " " + Long.valueOf(5).equals(5) + " "
        + Long.valueOf(5).equals(5L) + " " + new Integer(7).equals(Integer.valueOf(7)) + " "
        + (new Integer(7) == Integer.valueOf(7)));
    Double x = 0.0;
    Double y = -0.0;
    Double nan = Double.NaN;
    System.out.println(x.equals(y) + " " + (x.doubleValue() == y) + " " + nan.equals(Double.NaN)
        + " " + (nan.doubleValue() == nan) + " " + x.compareTo(y) + " "
        + Float.valueOf(1.5f).equals(1.5f));
    Integer sum = 0;
    for (int i = 0; i < 1000; i++) {
      sum += i;
    }
    Character ch = 'a';
    ch++;
    Long mixed = 10L + a;
    System.out.println(sum + " " + ch + " " + mixed + " " + (a < c) + " " + (a + c) + " "
        + (double) a / 2);
    Integer missing = null;
    try {
      int bad = missing;
      System.out.println(bad);
    } catch (NullPointerException npe) {
      System.out.println("unboxing null: NullPointerException");
    }
    Object o = 1;
    Object p = 1L;
    Object q = 'x';
    Object r = 1.0f;
    System.out.println(o.getClass().getName() + " " + p.getClass().getName() + " "
        + q.getClass().getName() + " " + r.getClass().getName() + " " + o.equals(p));
    System.out.println(pick(1) + " " + pick(a) + " " + pick("s") + " " + widen(3) + " "
        + widen('A'));
    boolean flag = true;
    Integer ternary = flag ? 1 : null;
    Object numeric = flag ? 1 : "s";
    Object promoted = flag ? Integer.valueOf(1) : Double.valueOf(2);
    System.out.println(ternary + " " + numeric.getClass().getSimpleName() + " " + promoted);
  }
}
