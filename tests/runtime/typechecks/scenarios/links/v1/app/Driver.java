package app;

import lib.*;

// Each site uses one member reference; run against the v2 classes, most of
// them no longer link. A site prints its value or the error's class. (No
// lambdas: the sites' references stay in this class's own methods.)
public class Driver {
  static Object run(int n) throws Throwable {
    switch (n) {
      case 1: return A.sf;
      case 2: return new A().f;
      case 3: return A.sm();
      case 4: return A.g = "x";
      case 5: return new A().h = "x";
      case 6: return new A().p;
      case 7: return new A().pk();
      case 8: return new A().pr();
      case 9: return new A().gone();
      case 10: return K.s();
      case 11: return IK2.s2();
      case 12: return T.x;
      case 13: return new C().d();
      case 14: {
        CA c = new DA();
        return c.m();
      }
      case 15: return new R().callSuper();
      case 16: return new E1().callSuper();
      case 17: return new E2().callSuper();
      case 18: return new CS().callSuper();
      case 19: return new Peer().priv();
      case 20: return new Peer().pkg();
      case 21: return sub2() instanceof I1;
      case 22: return sub2() instanceof Base2;
      case 23: return c() instanceof I1;
      case 24: return d1() instanceof J2;
      case 25: return ((I1) sub2()).getClass().getName();
      case 26: return ((J1) d1()).getClass().getName();
      case 27: return new SuperCalls().callPackage();
      case 28: return new SuperCalls().callProtected();
      case 29: return new SuperCalls().callPrivate();
      default: return null;
    }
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
    for (int n = 1; n <= 29; n++) {
      String out;
      try {
        out = String.valueOf(run(n));
      } catch (Throwable t) {
        out = t.getClass().getName();
      }
      System.out.println("site " + n + ": " + out);
    }
  }
}
