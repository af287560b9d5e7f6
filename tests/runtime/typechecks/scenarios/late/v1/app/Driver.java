package app;

import lib.*;

// Classes first used late, and classes gone at run time (gone.txt) whose
// uses are reached or not. Each site prints its value or the class of its
// error; initialisers print "init <class>".
public class Driver {
  static Object nothing;
  static Object text = "x";

  static Object pick(boolean make) {
    if (make) {
      return new Gone();
    }
    return "not taken";
  }

  static Object run(int n) throws Throwable {
    switch (n) {
      case 1: return pick(false);
      case 2: return Holder.g == null;
      case 3: return Holder.take(null);
      case 4:
        if (text == null) {
          return new GoneException();
        }
        return "branch not taken";
      case 5: return new Gone();
      case 6: return new Gone(); // a second use: a new error
      case 7: return Gone.sm();
      case 8: return Gone.f;
      case 9: return text instanceof Gone;
      case 10: return nothing instanceof Gone; // null: nothing to load
      case 11: return (Gone) nothing;
      case 12: return (Gone) text;
      case 13: return Gone.class;
      case 14: return new Gone[2];
      case 15: return new GoneSub();
      case 16: return new UsesIGone();
      case 17:
        try {
          throw new IllegalStateException("thrown");
        } catch (LateException e) {
          return "caught LateException";
        } catch (RuntimeException e) {
          return "caught " + e.getClass().getName();
        }
      case 18:
        try {
          Late.boom();
          return "no throw";
        } catch (LateException e) {
          return "caught " + e.getMessage();
        }
      case 19: return new Late2[2][3].getClass().getName(); // no initialisation
      case 20: return Late2[][].class.getName();
      case 21: return Late2.value();
      case 22: return pick(true); // the path finally taken
      default: return null;
    }
  }

  public static void main(String[] args) {
    for (int round = 0; round < 3; round++) {
      System.out.println("round " + round);
      if (round == 1) {
        System.out.println("late: " + Late.hello());
      }
    }
    for (int n = 1; n <= 22; n++) {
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
