package app;

import lib.*;

// Each site uses one member reference; run against the v2 classes, most of
// them no longer link. A site prints its value or the error's class.
public class Driver {
  interface Site {
    Object run() throws Throwable;
  }

  static void site(int n, Site s) {
    String out;
    try {
      out = String.valueOf(s.run());
    } catch (Throwable t) {
      out = t.getClass().getName();
    }
    System.out.println("site " + n + ": " + out);
  }

  static Object sub2() {
    return new Sub2();
  }

  static Object c() {
    return new C();
  }

  static Object d1() {
    return new D1();
  }

  public static void main(String[] args) {
    site(1, () -> A.sf);
    site(2, () -> new A().f);
    site(3, () -> A.sm());
    site(4, () -> A.g = "x");
    site(5, () -> new A().h = "x");
    site(6, () -> new A().p);
    site(7, () -> new A().pk());
    site(8, () -> new A().pr());
    site(9, () -> new A().gone());
    site(10, () -> K.s());
    site(11, () -> IK2.s2());
    site(12, () -> T.x);
    site(13, () -> new C().d());
    site(14, () -> {
      CA c = new DA();
      return c.m();
    });
    site(15, () -> new R().callSuper());
    site(16, () -> new E1().callSuper());
    site(17, () -> new E2().callSuper());
    site(18, () -> new CS().callSuper());
    site(19, () -> new Peer().priv());
    site(20, () -> new Peer().pkg());
    site(21, () -> sub2() instanceof I1);
    site(22, () -> sub2() instanceof Base2);
    site(23, () -> c() instanceof I1);
    site(24, () -> d1() instanceof J2);
    site(25, () -> ((I1) sub2()).getClass().getName());
    site(26, () -> ((J1) d1()).getClass().getName());
  }
}
