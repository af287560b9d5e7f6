package app;

import lib.*;

// Which use of a class initialises it, and in which order, run against the
// v2 classes. Initialisers print "init <class>"; each site prints its value
// or the class of its error (an ExceptionInInitializerError with its
// cause's class).
public class Driver {
  static Object nothing;

  static Object run(int n) throws Throwable {
    switch (n) {
      case 1: return ByNew.CONST; // a constant: no initialisation
      case 2: return ByNew.NAME;
      case 3: return ByNew.class.getName(); // a class literal: none either
      case 4: return new ByNew[2].length; // nor an array of the class
      case 5: return nothing instanceof ByNew;
      case 6: return (ByNew) nothing;
      case 7: return new ByNew().getClass().getName();
      case 8: return ByGet.f;
      case 9: return ByPut.f = "put";
      case 10: return ByCall.call();
      case 11: return ByCall.f; // initialised already: nothing printed
      case 12: return Bottom.top; // the declaring class only
      case 13: return Bottom.topCall();
      case 14: return Bottom.moved; // Mid's in v1, Top's in v2
      case 15: return new Bottom().who(); // Mid, then Bottom
      case 16: return IPlain.CONST;
      case 17: return new WithIfaces().d(); // IDef first, not IPlain
      case 18: return IPlain.F;
      case 19: return IMid.s(); // an interface alone: not IDeep
      case 20: return new ViaMid().deep(); // IDeep through IMid
      case 21: return new ChangeUser().getClass().getName(); // IChange has a default in v2
      case 22: return Turn.K; // compiled as 1; v2 computes 2
      case 23: return Turn.class.getName();
      case 24: return R1.a; // R2 sees R1.a unset
      case 25: return R2.b;
      case 26: return Single.now();
      case 27: return Bad.NAME;
      case 28: return Bad.class.getName();
      case 29: return Bad.v;
      case 30: return Bad.v;
      case 31: return Bad.call();
      case 32: return new Bad[1].length;
      case 33: return new Bad();
      case 34: return BadSub.s; // its superclass fails
      case 35: return BadSub.s;
      case 36: return BadBase.v;
      case 37: return ErrInit.s; // an Error passes unwrapped
      case 38: return ErrInit.s;
      case 39: return BadIfaceUser.s; // its default-method interface fails
      case 40: return BadIfaceUser.s;
      case 41: return new BadIfaceUser().d();
      case 42: return new Both().top2(); // IDeep2, ITop2, then Both
      case 43: return new ViaBadMid(); // IBadDeep fails
      case 44: return IBadMid.s(); // not failed itself
      case 45: return new ViaBadMid();
      default: return null;
    }
  }

  public static void main(String[] args) {
    for (int n = 1; n <= 45; n++) {
      String out;
      try {
        out = String.valueOf(run(n));
      } catch (Throwable t) {
        out = t.getClass().getName();
        if (t instanceof ExceptionInInitializerError) {
          Throwable cause = t.getCause();
          out += " caused by " + (cause == null ? "nothing" : cause.getClass().getName());
        }
      }
      System.out.println("site " + n + ": " + out);
    }
  }
}
