package app;

import lib.*;

// Casts, instance tests, array stores and interface and default-method
// calls, run against the v2 classes (Swap leaves IS, IOther gains a
// conflicting default, IReab makes m abstract again). Each site prints its
// value or the class of its error.
public class Driver {
  static Object nothing;

  static String bit(boolean b) {
    return b ? "1" : "0";
  }

  // The instance tests of every level of the L chain.
  static String levels(Object o) {
    return bit(o instanceof L0) + bit(o instanceof L1) + bit(o instanceof L2)
        + bit(o instanceof L3) + bit(o instanceof L4) + bit(o instanceof L5)
        + bit(o instanceof L6) + bit(o instanceof L7) + bit(o instanceof L8);
  }

  static String interfaces(Object o) {
    return bit(o instanceof I3) + bit(o instanceof I6) + bit(o instanceof Comparable)
        + bit(o instanceof IZero) + bit(o instanceof Cloneable)
        + bit(o instanceof java.io.Serializable);
  }

  static String arrays(Object o) {
    return bit(o instanceof Object) + bit(o instanceof Cloneable)
        + bit(o instanceof java.io.Serializable) + bit(o instanceof Object[])
        + bit(o instanceof L3[]) + bit(o instanceof L6[]) + bit(o instanceof I3[])
        + bit(o instanceof I6[]) + bit(o instanceof Comparable[]) + bit(o instanceof Object[][])
        + bit(o instanceof L5[][]) + bit(o instanceof Cloneable[])
        + bit(o instanceof java.io.Serializable[]) + bit(o instanceof int[]);
  }

  static String store(Object[] array, Object value) {
    array[0] = value;
    return "stored " + (array[0] == value);
  }

  static Object run(int n) throws Throwable {
    switch (n) {
      case 1: return levels(new L8());
      case 2: return levels(new L3());
      case 3: return levels(new L0());
      case 4: return levels(nothing);
      case 5: return interfaces(new L8()) + " " + interfaces(new L3()) + " " + interfaces(new L2());
      case 6: return interfaces(new Zero()) + " " + interfaces("text");
      case 7: return ((L3) (Object) new L8()).getClass().getName();
      case 8: return (L8) (Object) new L3();
      case 9: return (L8) nothing;
      case 10: return ((I6) (Object) new L7()).getClass().getName();
      case 11: return (I6) (Object) new L5();
      case 12: return ((Comparable<?>) (Object) new L6()).getClass().getName();
      case 13: return (IZero) (Object) new L0();
      case 14: return arrays(new L5[1]);
      case 15: return arrays(new L6[1][1]);
      case 16: return arrays(new int[1]);
      case 17: return arrays(new String[1]) + " " + arrays(new int[1][1]);
      case 18: return arrays(new Object[1]) + " " + arrays(new I6[1]) + " " + arrays(nothing);
      case 19: return ((Comparable[]) (Object) new L6[2]).getClass().getName();
      case 20: return (L6[]) (Object) new L5[1];
      case 21: return (Object[]) (Object) new int[1];
      case 22: return (L6[][]) nothing;
      case 23: return store(new L3[1], new L5());
      case 24: return store(new L3[1], new L1());
      case 25: return store(new L3[1], "text");
      case 26: return store(new L3[1], null);
      case 27: return store(new String[1], 1);
      case 28: return store(new I3[1], new L5());
      case 29: return store(new I6[1], new L5());
      case 30: return store(new I6[1], new L7());
      case 31: return store(new Object[1][], new int[1]);
      case 32: return store(new Object[1][], new L5[1]);
      case 33: return store(new Object[1][], "text");
      case 34: return store(new Cloneable[1], new int[1]);
      case 35: return store(new java.io.Serializable[1], new L0());
      case 36: return store(new Comparable[1], new L6());
      case 37: {
        IS s = new Swap();
        return s.m();
      }
      case 38: {
        IS s = new SwapSub();
        return s.m();
      }
      case 39: return ((IS) (Object) new Swap()).m();
      case 40: return ((Object) new Swap()) instanceof IS;
      case 41: {
        IZero z = new Zero();
        return z.toString() + " " + (z instanceof IZero);
      }
      case 42: {
        IObj o = new Obj();
        return o.toString() + " " + (o.hashCode() == System.identityHashCode(o));
      }
      case 43: {
        ID d = new Single();
        return d.m() + " " + new Single().m();
      }
      case 44: {
        ID d = new Specific();
        return d.m() + " " + new Specific().m();
      }
      case 45: {
        // (An interface call of the conflicting m is left out: java 17
        // raises AbstractMethodError there, this system
        // IncompatibleClassChangeError, a listed divergence.)
        IMore m = new Over();
        return m.m();
      }
      case 46: return new Conflict().m();
      case 47: {
        ID d = new Reab();
        return d.m();
      }
      case 48: return new Reab().m();
      case 49: {
        ID d = new Over();
        return d.m() + " " + new Over().viaSuper();
      }
      default: return null;
    }
  }

  public static void main(String[] args) {
    for (int n = 1; n <= 49; n++) {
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
